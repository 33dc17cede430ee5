// How long a test waits for something that must come (a reply, a window, a
// line, a drawing) before it takes the program for hung. The sanitized
// build on a machine with two busy processes per core takes many times as
// long for every step as alone, so the bound is long enough that only a
// real hang runs it out; a wait that ends costs no more than its event
// takes. A wait for something that must not happen keeps a short bound of
// its own.
#pragma once

#include <chrono>

inline constexpr int kHangMs = 60000;
inline constexpr std::chrono::milliseconds kHangTime{kHangMs};
