// The type layer's start-up and shut-down, run by the engine's start-up
// before the engine itself: the settings that the unit manager will own
// (the number of base units, the data-space alignment limit), the type heap
// and the tag list.
#pragma once

#include "platform/manager.h"

extern "C" {
// Sets gTotalUnitBases to 9 (rad, sr, s, m, kg, A, K, mol, cd) and the
// data-space builder's alignment limit to 8, then makes the type heap and
// the tag list (InitTags).
// Returns: mgNoErr; mgErrMemFull when the type heap or the tag list cannot
// be made.
MgErr InitTypes(void);
// Ends the tag list (UnInitTags), disposes of the type heap and puts both
// settings back to 0; safe after a failed or missing InitTypes.
void FinishTypes(void);
}
