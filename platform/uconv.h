// The unsigned conversions between floats and 32-bit integers that compiled
// code calls through the run-time routine table, under the names its
// compiler gives them. Unlike a C cast they never leave the range.
#pragma once

#include "platform/extended.h"
#include "platform/manager.h"

extern "C" {
// float32 or float64 to uint32, truncated toward zero: negative values give
// 0, values beyond the range 0xFFFFFFFF, NaN 0x7FFFFFFF.
uint32 __ftou(float32 x);
uint32 __dtou(float64 x);
// uint32 to extended (exact).
floatExt _Q_utoq(uint32 x);
// Extended to uint32, truncated and saturated as __dtou.
uint32 _Q_qtou(floatExt x);
}
