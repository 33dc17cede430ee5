// Shared by the tests of finding and loading VI files, of file refnums and
// of posted requests: new paths and the text of a path, and a clock that
// moves on every reading, so that the waits of a search end without real
// time passing.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbtime.h"

// What PathText gives for the not-a-path value.
inline const std::string kNotAPathText = "<Not A Path>";

// The text of a path; "<none>" when it has none.
inline std::string PathText(FPath p) {
    UHandle h = PathToCString(p);
    if (!h) return "<none>";
    std::string s(reinterpret_cast<const char *>(*h));
    AZDisposeHandle(h);
    return s;
}

// A new path of the text, for the routines that take their path over.
inline FPath NewPath(const std::string &text) {
    FPath p = nullptr;
    EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr) << text;
    return p;
}

// Puts a clock that moves 100 ms on every reading behind MilliSecs for one
// scope.
struct SteppingClock {
    static inline uint32 sNow = 0;
    static uint32 Read() { return sNow += 100; }
    MilliSecsSource saved = SetMilliSecsSource(Read);
    SteppingClock() = default;
    ~SteppingClock() { SetMilliSecsSource(saved); }
    SteppingClock(const SteppingClock &) = delete;
    SteppingClock &operator=(const SteppingClock &) = delete;
};

// One line of a variants list: a VI file made from a text and the load error
// that loading it gives.
struct Variant {
    std::string name;
    int32 loadError;
};

// The lines of the variants list at file ("name | error"), without blank
// lines and lines starting with '#'; fails the test when there are not more
// than atLeast of them (a list cut short or not found).
inline std::vector<Variant> ReadVariants(const char *file, size_t atLeast) {
    std::vector<Variant> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Variant v;
        char bar = 0;
        fields >> v.name >> bar >> v.loadError;
        out.push_back(v);
    }
    EXPECT_GT(out.size(), atLeast) << file;
    return out;
}
