// Placeholder replaced below.
#include <gtest/gtest.h>
TEST(RTMenu, Placeholder) {}
