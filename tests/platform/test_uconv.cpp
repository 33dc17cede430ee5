// Tests of the saturating unsigned conversions of the run-time routine table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/uconv.h"

TEST(UnsignedConversions, TruncateAndSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        uint32 expected;
    };
    const Case cases[] = {
        {0.0, 0},           {2.9, 2},           {-0.9, 0},          {-5.0, 0},
        {4294967295.0, 0xFFFFFFFFu},            {4294967296.0, 0xFFFFFFFFu},
        {1e30, 0xFFFFFFFFu}, {inf, 0xFFFFFFFFu}, {-inf, 0},          {nan, 0x7FFFFFFFu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(__dtou(c.x), c.expected);
        EXPECT_EQ(_Q_qtou(floatExt(c.x)), c.expected);
        // float32 cannot hold 4294967295 exactly: it rounds up past the range.
        if (c.x != 4294967295.0) {
            EXPECT_EQ(__ftou(float32(c.x)), c.expected);
        }
    }
    EXPECT_EQ(_Q_utoq(0xFFFFFFFFu), floatExt(4294967295.0));
    EXPECT_EQ(_Q_qtou(_Q_utoq(123456789u)), 123456789u);
}
