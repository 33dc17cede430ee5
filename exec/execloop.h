// Running clumps: the Exec loop of an execution context, the entry into
// compiled code and the return from it, the C routine of normal VIs and the
// clump trigger.
#pragma once

#include <atomic>

#include "exec/execrecords.h"

extern "C" {
// Set by the main loop's background step while the user-interface context
// runs Exec.
extern int32 gInExec;

// Runs the context's loop: a worker until it is told to stop, the
// user-interface context for one slice. Returns 0.
int32 Exec(EC *ec);

// Enters compiled code at entry with the data-space register loaded with ds
// and qe as the first argument; a4..a6 follow as the code's further
// arguments. Returns the clump's resume address, 0 when it ended.
QBCodeAddr CallCode(QBCodeAddr entry, DataSpace *ds, QE *qe, intptr_t a4, intptr_t a5,
                    intptr_t a6);
// The return point of compiled code: calls the C-routine slot of the data
// space in the data-space register with (ds, qe) and returns its result.
QBCodeAddr Skidoodle(QE *qe);
// The data-space register as it is at the call. Only code that never uses
// that register for itself (clump code, built to keep it free) sees its data
// space this way; the engine's own routines take the data space as an
// argument.
DataSpace *CurrentCodeDataSpace(void);

QBCodeAddr VINormalCRoutine(DataSpace *ds, QE *qe);
void CondSchedClmp(QE *qe, int32 system);
intptr_t BreakOutUIExec(intptr_t value);
int32 SingleNodeExec(void);
intptr_t CallCINSparc(intptr_t (*proc)(intptr_t), intptr_t arg);
}
