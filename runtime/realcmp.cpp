// The real numeric primitives that answer a flag (the NaN test, the tests
// against zero and the comparisons of two values) and the maximum and
// minimum of two values, in float32 (S), float64 (D) and extended (X).
// Compiled code calls them through the run-time routine table.
#include "platform/numeric.h"
#include "platform/qbsupport.h"
#include "runtime/numprims.h"
#include "runtime/realval.h"

// The three precisions of a test of one value: name, and the flag as an
// expression of v, the loaded operand. IEEE comparisons: +0 equals -0 and a
// NaN makes every comparison but != false.
#define QB_REAL_TEST(name, flag)                                                  \
    int32 RTf##name##S(const float32 *x) {                                        \
        const float32 v = RealLoad(x);                                            \
        return (flag) ? 1 : 0;                                                    \
    }                                                                             \
    int32 RTf##name##D(const float64 *x) {                                        \
        const float64 v = RealLoad(x);                                            \
        return (flag) ? 1 : 0;                                                    \
    }                                                                             \
    int32 RTf##name##X(const floatExt *x) {                                       \
        const floatExt v = RealLoad(x);                                           \
        return (flag) ? 1 : 0;                                                    \
    }

// The three precisions of a comparison of a with b by the operator op.
#define QB_REAL_COMPARE(name, op)                                                 \
    int32 RTf##name##S(const float32 *a, const float32 *b) {                      \
        return RealLoad(a) op RealLoad(b) ? 1 : 0;                                \
    }                                                                             \
    int32 RTf##name##D(const float64 *a, const float64 *b) {                      \
        return RealLoad(a) op RealLoad(b) ? 1 : 0;                                \
    }                                                                             \
    int32 RTf##name##X(const floatExt *a, const floatExt *b) {                    \
        return RealLoad(a) op RealLoad(b) ? 1 : 0;                                \
    }

extern "C" {

int32 RTfIsNanS(const float32 *x) { return ClassifyFloatNumber(x, numFloat32) == floatNaN; }
int32 RTfIsNanD(const float64 *x) { return ClassifyFloatNumber(x, numFloat64) == floatNaN; }
int32 RTfIsNanX(const floatExt *x) { return ClassifyFloatNumber(x, numFloatExt) == floatNaN; }

QB_REAL_TEST(EQ0, v == 0)
QB_REAL_TEST(NE0, v != 0)
QB_REAL_TEST(GE0, v >= 0)
QB_REAL_TEST(LE0, v <= 0)
QB_REAL_TEST(GT0, v > 0)
QB_REAL_TEST(LT0, v < 0)

QB_REAL_COMPARE(EQ, ==)
QB_REAL_COMPARE(NE, !=)
QB_REAL_COMPARE(GE, >=)
QB_REAL_COMPARE(LE, <=)
QB_REAL_COMPARE(GT, >)
QB_REAL_COMPARE(LT, <)

}  // extern "C"

#undef QB_REAL_TEST
#undef QB_REAL_COMPARE

namespace {

// maximum: a when a >= b, else b when b > a, else (a NaN operand) nan;
// minimum the same with <= and <. Equal operands give a for both, so the
// maximum of -0 and +0 is the first operand. A null pointer skips its
// result; both operands are read before either result is written.
template <typename T>
void MaxMin(const T *a, const T *b, T *maximum, T *minimum, T nan) {
    const T av = RealLoad(a), bv = RealLoad(b);
    if (maximum) RealStore(maximum, av >= bv ? av : bv > av ? bv : nan);
    if (minimum) RealStore(minimum, av <= bv ? av : bv < av ? bv : nan);
}

}  // namespace

extern "C" {

void RTfMaxMinS(const float32 *a, const float32 *b, float32 *maximum, float32 *minimum) {
    MaxMin(a, b, maximum, minimum, float32(DNaN));
}
void RTfMaxMinD(const float64 *a, const float64 *b, float64 *maximum, float64 *minimum) {
    MaxMin(a, b, maximum, minimum, DNaN);
}
void RTfMaxMinX(const floatExt *a, const floatExt *b, floatExt *maximum, floatExt *minimum) {
    MaxMin(a, b, maximum, minimum, ENaN);
}

}  // extern "C"
