// Object-manager ids: the refnum-class part of a refnum descriptor, used
// wherever refnum types are matched (descriptor comparison, linking, the VI
// server). An id lies at the descriptor's byte 4: be16 refnum kind, then for
// kind 1 a descriptor; for kinds 6, 7 and 10 a Pascal string padded to an
// even length; for kind 8 a be16 sub-kind (1 application, 2 VI) and, for
// sub-kind 2, the VI's connector-pane descriptor, else one be16.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// Results of OMIdCmp besides 0 (equal).
constexpr int32 kOMIdKindsDiffer = 0x4000;
constexpr int32 kOMIdDiffer = 64;

extern "C" {
// The address of the id inside a refnum descriptor: td + 4.
const uint8 *OMGetOMIdFromTDPtr(ConstTDPtr td);
// Compares two ids of descriptors that passed the descriptor check.
// Returns: 0 when equal; kOMIdKindsDiffer when the kinds differ; for kinds 6
// and 10 kOMIdDiffer unless the kind word and name are equal byte for byte;
// for kind 7 AMCmpOMId's result (never 0); for kind 8 0 when both are
// sub-kind 1, or both sub-kind 2 with connector panes of the same type code
// that CompareTDVIRefFunction finds equal, else kOMIdDiffer; kOMIdDiffer for
// every other kind.
// Side effects: an unknown kind or kind-8 sub-kind prints a debug line.
int32 OMIdCmp(const uint8 *left, const uint8 *right);
// Standardises an id for memory (mode 0) or storing (mode 1): the
// connector-pane descriptor of a VI reference (kind 8, sub-kind 2) goes
// through TDStandardize with the mode; other ids stay as they are (stored ids
// are already in this machine's form, so no byte changes).
// Returns: TDStandardize's result for a VI reference; else mgNoErr.
MgErr OMIdStandardize(uint8 *id, int32 mode);
// A copy of id in a new cleared AZ pointer block: for kind 8 the kind and
// sub-kind words and the connector-pane descriptor of sub-kind 2 (else one
// more word); for kinds 6, 7 and 10 the kind word and the Pascal string; for
// any other kind the whole id. id must be a descriptor's own id (as
// OMGetOMIdFromTDPtr gives it): the copy never reaches past the end that
// the descriptor's size word gives.
// Returns: the block; null when memory is short or the descriptor is too
// small to hold a kind word.
uint8 *OMIdDup(const uint8 *id);
}
