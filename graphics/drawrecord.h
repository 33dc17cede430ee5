// The recording hook of host drawing: while the port records a picture, each
// host drawing operation hands its opcode and arguments to the procedure
// registered here instead of drawing. The picture recorder registers its own;
// until it does, the default writes one debug line per operation. Used by the
// host drawing operations; user-interface thread only.
#pragma once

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

typedef void (*DRecordProc)(const DRecordedOp *op);

extern "C" {
// Registers proc as the recording procedure (null puts back the default).
// Returns the procedure in force before.
DRecordProc DSetRecordProc(DRecordProc proc);
// Hands op to the recording procedure in force.
void DRecordOp(const DRecordedOp *op);
}
