// The recording hook of host drawing and its default, which describes each
// operation in a debug line while no picture recorder is registered.
#include "graphics/drawrecord.h"

#include <cstdio>

#include "platform/qbdebug.h"

namespace drecord_defaults {

// "record opcode 9 {10, 10, 20, 30} + 0 bytes"
void recordOp(const DRecordedOp *op) {
    char text[256];
    size_t used = size_t(snprintf(text, sizeof text, "record opcode %d {", int(op->opcode)));
    for (int32 i = 0; i < op->nArgs && used < sizeof text; i++)
        used += size_t(snprintf(text + used, sizeof text - used, i ? ", %d" : "%d", int(op->args[i])));
    if (used < sizeof text) snprintf(text + used, sizeof text - used, "} + %d bytes", int(op->dataSize));
    DBPrintf("%s", text);
}

}  // namespace drecord_defaults

QB_HOOK_DEFINE(DRecordHooks, DRecord, QB_DRECORD_HOOKS, drecord_defaults)

extern "C" void DRecordOp(const DRecordedOp *op) {
    if (op) gDRecordHooks.recordOp(op);
}
