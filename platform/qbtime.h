// Time: millisecond tick counts and the high-resolution clock.
#pragma once

#include "manager.h"

// A 64-bit count of nanoseconds, high word first.
struct HRTime {
    uint32 high;
    uint32 low;
};

extern "C" {
// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32 MilliSecs(void);
// The signed difference a - b of two tick counts, valid across the wrap.
int32 MillisecCmp(uint32 a, uint32 b);
// The high-resolution clock in nanoseconds.
HRTime *HRWallClockTime(HRTime *t);
}
