// The recording hook of host drawing: while the port records a picture, each
// host drawing operation hands its opcode and arguments to the hook
// registered here instead of drawing. The picture recorder registers its own;
// until it does, the default writes one debug line per operation. Used by the
// host drawing operations; user-interface thread only.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"

// One operation to record. args holds its scalar arguments in their order
// (a rectangle as top, left, bottom, right); data the bytes of its variable
// part in native order (a point list as its Points; DPolyPatt's h values
// followed by its v values, int16 each), null with size 0 when it has none.
struct DRecordedOp {
    int32 opcode;
    const int32 *args;
    int32 nArgs;
    const void *data;
    int32 dataSize;
};

// Every member is always set: the default stands in until the picture
// recorder registers.
#define QB_DRECORD_HOOKS(X)                                                   \
    /* Records one operation of a port that records a picture. Default: a */ \
    /* debug line, "record opcode 9 {10, 10, 20, 30} + 0 bytes". */          \
    X(void, recordOp, (const DRecordedOp *op))

QB_HOOK_STRUCT(DRecordHooks, QB_DRECORD_HOOKS);

// gDRecordHooks, the hooks in force (read them, never write them directly);
// DRecordSetHooks registers the non-null members over them and returns the
// table in force before, for DRecordRestoreHooks; DRecordDefaultHooks, the
// defaults.
QB_HOOK_DECLARE(DRecordHooks, DRecord);

extern "C" {
// Hands op to the recording hook in force.
void DRecordOp(const DRecordedOp *op);
}
