// Reentrant VIs and cloned data spaces: a VI's data space is a 'VIDS' public
// under the VI's name, and callers refer to it through 'VIDS' externs whose
// call sites are slots of the caller's data space. A shared VI's callers all
// get its own data space; a reentrant VI with code gets a clone per call
// site, made from its current defaults and registered in the public's clone
// list. The linker calls the 'VIDS' class methods (exec/linker_internal.h);
// the loader and VI references call the routines below. User-interface
// thread only.
#pragma once

#include "platform/manager.h"

// The line written to standard error when a call site of a reentrant VI has
// to run on the VI's own data space because no clone could be made.
constexpr char kCloneFailedText[] = "*Reentrant data space could not be Cloned!!";

extern "C" {
// A new data space of the VI built from its current default data, owned by
// the VI; not registered anywhere and not initialised.
// Returns: the DS handle; null when the defaults or the data space cannot be
// built (memory), with nothing left allocated.
UHandle CloneDS(UHandle vi);
// A clone of the VI registered with its 'VIDS' public (publicRow; 0 looks it
// up by the VI's name) and ready to run: appended to the clone list, its own
// references patched (a reentrant subVI gets one more clone for each of its
// call sites), initialised, and its code given the init messages.
// Returns: the clone; null when there is no such public, memory fails (the
// clone list included; nothing is then left made), the VI's clone is
// already being made further up (a VI that calls itself), or the code left
// a slot of the clone empty (CodeInstalledWhole; the clone is disposed of
// without a message to its code).
UHandle NewParallelDS(UHandle vi, int32 publicRow);
// Disposes of a clone registered with the 'VIDS' public (publicRow; 0 looks
// it up by the clone's VI, its absence a broken invariant): off the clone
// list, its own references unpatched (which disposes of its reentrant
// subVIs' clones), then the data space itself, whose code hears the dispose
// message once. A data space that is not in the clone list is left alone.
void DisposeParallelDS(UHandle dsh, int32 publicRow);
// Switches the VI between shared (0) and reentrant (1) and patches every
// caller slot again, every clone of each caller included: going shared
// disposes of every clone and stores the own data space; going reentrant
// makes a new clone per call site from the current defaults. A VI without
// its own data space is left alone; one without its 'VIDS' public, or going
// reentrant while clones of it exist, is a broken invariant (nothing changes).
void ChangeVIReentrancy(UHandle vi, int32 reentrant);
}
