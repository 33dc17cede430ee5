// Tick counts and the high-resolution clock, both from the monotonic clock.
#include "qbtime.h"

#include <ctime>

namespace {
uint64 MonotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64(ts.tv_sec) * 1000000000u + uint64(ts.tv_nsec);
}
}  // namespace

extern "C" uint32 MilliSecs(void) {
    // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
    return static_cast<uint32>(MonotonicNanoseconds() / 1000000u);
}

extern "C" int32 MillisecCmp(uint32 a, uint32 b) {
    // Subtracting modulo 2^32 keeps the order across a wrap, 5 against 0xFFFFFFFB giving 10, while
    // the counts lie under 2^31 ms apart.
    return static_cast<int32>(a - b);
}

extern "C" HRTime *HRWallClockTime(HRTime *t) {
    uint64 ns = MonotonicNanoseconds();
    // Units are nanoseconds, so high steps about every 4.29 seconds.
    t->high = static_cast<uint32>(ns >> 32);
    t->low = static_cast<uint32>(ns);
    return t;
}
