// Loading and storing the operands and results of the real numeric
// primitives in one spelling for the three precisions: float32 and float64
// directly, extended through LoadExt/StoreExt (only 8-aligned in a data
// space). Internal to the primitives' sources.
#pragma once

#include "platform/extended.h"

inline float32 RealLoad(const float32 *p) { return *p; }
inline float64 RealLoad(const float64 *p) { return *p; }
inline floatExt RealLoad(const floatExt *p) { return LoadExt(p); }

inline void RealStore(float32 *p, float32 v) { *p = v; }
inline void RealStore(float64 *p, float64 v) { *p = v; }
inline void RealStore(floatExt *p, floatExt v) { StoreExt(p, v); }
