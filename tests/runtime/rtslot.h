// Shared by the tests of the numeric primitives: a routine of the run-time
// routine table found by its name in the slot list and called through its
// slot of the engine's table, the way compiled code calls it. The tests link
// the generated table, installed as the engine's before they run
// (tests/app/rtslot_install.cpp).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "exec/codeblock.h"

namespace rtslot {

// Routine name -> slot, from every "<slot> <name>[|<name>...]" line of the
// slot list.
inline const std::map<std::string, int32> &Slots() {
    static const std::map<std::string, int32> slots = [] {
        std::map<std::string, int32> out;
        std::ifstream in(QB_RTSLOTS_PATH);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            int32 slot = -1;
            std::string names;
            if (!(fields >> slot >> names)) continue;
            std::istringstream alternatives(names);
            for (std::string name; std::getline(alternatives, name, '|');) out.emplace(name, slot);
        }
        return out;
    }();
    return slots;
}

}  // namespace rtslot

// The routine in the slot of name, typed as compiled code calls it; null
// (and a test failure) when the list has no such name or no table is
// installed. An absent routine's slot holds the stand-in, which asserts.
template <typename F>
F *RTSlot(const char *name) {
    const auto &slots = rtslot::Slots();
    auto it = slots.find(name);
    if (it == slots.end()) {
        ADD_FAILURE() << name << " has no slot";
        return nullptr;
    }
    if (!gAppRTTable) {
        ADD_FAILURE() << "no run-time routine table is installed";
        return nullptr;
    }
    return reinterpret_cast<F *>(gAppRTTable[it->second]);
}
