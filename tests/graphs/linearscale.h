// A scale record for the graphs layer's tests: linear, from min to max over
// the pixels pixStart to pixEnd, its first label at min, an increment and a
// label multiplier of 1.
#pragma once

#include "graphs/linmap.h"

inline ScaleData LinearScale(float64 min, float64 max, int16 pixStart, int16 pixEnd) {
    ScaleData s{};
    s.min = s.start = min;
    s.max = max;
    s.inc = 1;
    s.mult = 1;
    s.pixStart = pixStart;
    s.pixEnd = pixEnd;
    return s;
}
