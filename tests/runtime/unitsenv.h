// Shared by the run-time library's tests that read or write values with
// units: the type layer's test settings with the unit manager started, and
// released after the last test.
#pragma once

#include <gtest/gtest.h>

#include "platform/qberrors.h"
#include "runtime/units.h"
#include "tests/types/datatest.h"

class UnitsEnvironment : public DataTestEnvironment {
public:
    void SetUp() override {
        DataTestEnvironment::SetUp();
        ASSERT_EQ(InitUnitManager(), mgNoErr);
    }
    void TearDown() override {
        DisposeUnitManager();
        DataTestEnvironment::TearDown();
    }
};

// QB_UNITS_TESTS(): registers that start-up for this test program.
#define QB_UNITS_TESTS()                                                      \
    [[maybe_unused]] static ::testing::Environment *const gUnitsEnvironment = \
        ::testing::AddGlobalTestEnvironment(new UnitsEnvironment())
