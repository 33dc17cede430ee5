// Shared by the tests that draw on the recording drawable: the recorded
// calls of one drawing entry, picked out by the entry's slot name.
#pragma once

#include <string>
#include <vector>

#include "graphics/recorddraw.h"

// The arguments of the calls among calls whose slot is named name, in order.
inline std::vector<std::vector<int64>> CallsNamed(const std::vector<DrawCall> &calls, const char *name) {
    std::vector<std::vector<int64>> out;
    for (const DrawCall &c : calls)
        if (std::string(QBDrawableSlotName(c.op)) == name) out.push_back(c.args);
    return out;
}
