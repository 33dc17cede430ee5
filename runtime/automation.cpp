// Automation types of object-manager ids and their comparison.
#include "runtime/automation.h"

extern "C" int32 AMGetAutoTypeFromOMId(const uint8 *id) { return (id[3] & 0x11) ? 1 : 0; }

extern "C" int32 AMCmpOMId(const uint8 *left, const uint8 *right) {
    int32 ta = AMGetAutoTypeFromOMId(left), tb = AMGetAutoTypeFromOMId(right);
    if (ta != tb) return ta - tb;
    return ta == 1 ? kAutomationNotAvailable : 1;
}
