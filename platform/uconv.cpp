// The saturating unsigned conversions of the run-time routine table.
#include "platform/uconv.h"

#include "platform/numeric.h"

uint32 __ftou(float32 x) { return TruncToInt<uint32>(x); }
uint32 __dtou(float64 x) { return TruncToInt<uint32>(x); }
floatExt _Q_utoq(uint32 x) { return floatExt(x); }
uint32 _Q_qtou(floatExt x) { return TruncToInt<uint32>(x); }
