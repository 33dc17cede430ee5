// The two drawings of random tables compared (tests/controls/randomtables.h)
// on the 24, 16 and 8-bit screens of tests/withx.sh and on a one-bit pixmap,
// in the server's own fonts, over the whole port.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/ctlservices.h"
#include "objects/dispatch.h"
#include "windows/textedit.h"
#include "tests/platform/platformtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/textport.h"
#include "tests/controls/randomtables.h"

QB_PLATFORM_TESTS(complete);

namespace {

using tabletest::RandomTables;

// On the screens' pixmap ports.
class TablePixels : public RandomTables<WithTextPort<XPortScreens>> {
protected:
    void SetUp() override {
        static_assert(kPortWidth == kWidth && kPortHeight == kHeight);
        ASSERT_NO_FATAL_FAILURE(StartTextPort(GetParam()));
        CtlInstallServices();
        MakeFonts();
    }
    void TearDown() override {
        ReleaseTables();
        DPForgetRegisteredMethods();
        FinishTextPort();
    }
    void FillPort(DColor colour) override { FillRaw(Rect{0, 0, kHeight, kWidth}, colour); }
    std::vector<uint32_t> ReadPort() override { return Read(Rect{0, 0, kHeight, kWidth}); }
    void OnPort(const std::function<void()> &draw) override { draw(); }
};

TEST_P(TablePixels, DrawingMatchesCellByCellOnRandomTables) { CompareRandomTables(20261218, 60); }

INSTANTIATE_TEST_SUITE_P(Screens, TablePixels, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

}  // namespace
