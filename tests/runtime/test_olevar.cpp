// OLE variants: the stand-ins keep their results, touch no bytes of the
// value or of the flattened data, and a copy or conversion of a variant fails
// as unsupported.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/qberrors.h"
#include "runtime/olevar.h"
#include "tests/types/typestest.h"

namespace {

TEST(OleVariant, StandInsKeepTheirResultsAndTouchNothing) {
    Bytes td = TD("variant(1)");
    uint8 value[16], flat[16];
    memset(value, 0x5A, sizeof value);
    memset(flat, 0xC3, sizeof flat);

    EXPECT_EQ(OleVariantDataShape(td.data()), 1);
    EXPECT_EQ(OleVariantDataSize(td.data()), 16);
    EXPECT_EQ(OleVariantInflateDefData(td.data(), value), mgNoErr);
    EXPECT_EQ(OleVariantShrinkData(td.data(), value), 0);
    EXPECT_EQ(OleVariantUnFlattenData(td.data(), flat, value), 16);
    EXPECT_EQ(OleVariantFlatSize(td.data(), value), 16);
    EXPECT_EQ(OleVariantFlattenData(td.data(), value, flat), 16);
    EXPECT_EQ(CopyOleVariant(flat, value), mgErrArg);
    EXPECT_EQ(OleVariantCopyDataConvert(td.data(), td.data(), flat, value), mgErrArg);

    for (uint8 b : value) EXPECT_EQ(b, 0x5A);
    for (uint8 b : flat) EXPECT_EQ(b, 0xC3);
}

}  // namespace
