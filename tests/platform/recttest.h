// Rectangles compared and printed by GoogleTest's EXPECT_EQ, for the tests
// of every layer that works on Rect.
#pragma once

#include <ostream>

#include "platform/qbrect.h"

inline bool operator==(const Rect &a, const Rect &b) { return DEqualRect(&a, &b); }
inline void PrintTo(const Rect &r, std::ostream *os) {
    *os << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}
