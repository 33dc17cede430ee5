// The type layer's start-up and shut-down, run by the engine's start-up
// before the engine itself: the unit manager (the number of base units, the
// data-space alignment limit), the type heap and the tag list.
#pragma once

#include "platform/manager.h"

extern "C" {
// Starts the unit manager through the type layer's hook initUnitManager
// (which sets gTotalUnitBases, 9 with the built-in table, and the
// data-space builder's alignment limit, 8), then makes the type heap and
// the tag list (InitTags).
// Returns: mgNoErr; the unit manager's error; mgErrMemFull when the type
// heap or the tag list cannot be made.
MgErr InitTypes(void);
// Ends the tag list (UnInitTags), disposes of the type heap, releases the
// unit manager (hook disposeUnitManager) and puts both settings back to 0;
// safe after a failed or missing InitTypes.
void FinishTypes(void);
}
