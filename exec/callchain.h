// The caller chain of running data spaces (who called a data space, which
// top-level run it belongs to), the debug state of a VI's abort button and
// the highlight rectangle of a panel object, and the application's
// permanent start-up allocations. Run control, clean-up registration and
// the window layer use it.
#pragma once

#include "exec/execrecords.h"
#include "platform/qbrect.h"

// The abort button's part id in the panel's state area.
constexpr int32 kAbortButtonPart = 37;
// Debug tip strips: item 8 names the top-level VI the abort button stops.
constexpr int32 kDebugTipStringsID = 11720;
constexpr int32 kDebugTipAbortItem = 8;
// A dimmed state button.
constexpr int32 kStateButtonDimmed = 2;

extern "C" {
// Whether another data space's clump owns ds's entry (ds is then called).
// *outVI gets the caller's VI (null when not called); *outSecond gets 0.
// Either output may be null. Holds ds's "dsRights" only.
// Returns: 1 when called, else 0.
int32 GetCaller(DataSpace *ds, UHandle *outVI, intptr_t *outSecond);
int32 SafeGetCaller(DataSpace *ds, UHandle *outVI);
// The data space whose clump owns ds's entry; null when ds is not called (or
// null). Holds ds's "dsRights" only: a caller cannot leave while its callee
// is entered, so the answer stays valid while ds is entered.
DataSpace *SafeGetCallerDS(DataSpace *ds);
// The top-level data space that runs dsh: null when dsh is not in use;
// else the owners of the entry locks are followed up to the top-level run,
// stopping early, when stopAtRetrying is set, at the first data space whose
// VI is retrying. Holds dsh's "dsRights" only: a caller cannot leave while
// its callee is entered.
UHandle GetTopLevelExecVIDS(UHandle dsh, int32 stopAtRetrying);

// Whether the abort button applies to vi: always while active, suspended,
// retrying or resuming; for a reentrant VI when the data space its panel
// shows is in use; otherwise only when its panel shows its own data space
// and it is idle while running continuously.
int32 CanReset(UHandle vi);
// The tip strip of a state-area part: for the abort button of a VI that
// CanReset and has a top-level run, item 8 of STR# 11720 formatted with the
// top-level VI's name, into text (256 bytes).
// Returns: 1 when text was made; 0 otherwise (text untouched).
int32 GetDebugButtonTipStrip(UHandle panelHeap, int32 part, PStr text);
// Returns: 2 (dimmed) for the run button of a VI suspended with an
// indicator in range error and for the abort button of a VI that cannot be
// reset; else 0.
int32 GetDebugStateButtonStyle(UHandle vi, int32 button);
// The rectangle to highlight for a panel object; *exact says whether it is
// the object's own shape. *exact is cleared first.
// Returns: 0 when there is nothing to highlight (no heap, no object, no
// panel window); 1 otherwise (a heap that is not a front panel sets
// nothing).
int32 GetObjHiliteRect(UHandle panelHeap, int32 object, Rect *rect, int32 *exact);

// Diagram breakpoint entries of compiled code: they return their argument.
intptr_t PrimeDiagNodes(intptr_t arg);
intptr_t SetNodeTmpBreak(intptr_t arg);

// The application's permanent allocations, made by the memory manager's
// set-up at every start-up once the zones exist: the linker's buckets and
// link classes, then the upper layers' tables (gEngineHooks.appPermAlloc).
// A failure of the linker's allocation is a broken invariant.
void AppAZPermAlloc(void);
// Registers AppAZPermAlloc with the platform's start-up; the engine's
// start-up and the program call it before the platform starts.
void ExecInstallPlatformHooks(void);
}
