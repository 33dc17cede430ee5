// The stand-in table of menu ids: the lowest free id from 124 up.
#include "objects/menuids.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuIDs, LowestFreeIdFrom124) {
    EXPECT_EQ(AllocMenuID(), 124);
    EXPECT_EQ(AllocMenuID(), 125);
    EXPECT_EQ(AllocMenuID(), 126);
    ReleaseMenuID(125);
    ReleaseMenuID(7);    // never handed out: ignored
    ReleaseMenuID(300);  // not in use: ignored
    EXPECT_EQ(AllocMenuID(), 125);
    EXPECT_EQ(AllocMenuID(), 127);
    for (int32 id : {124, 125, 126, 127}) ReleaseMenuID(id);
    EXPECT_EQ(AllocMenuID(), 124);
    ReleaseMenuID(124);
}

}  // namespace
