// Tests of unit labels on numerics through the services the controls
// register: a value shown in the label's unit, a typed number and a step
// taken in it into base units, and a unit edit that keeps the slide's scale
// showing the same quantities (or, for other dimensions, puts the type's
// unit back).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/ctldrawhooks.h"
#include "controls/numeric.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/unitlabel.h"
#include "runtime/units.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

constexpr const char *kMetres = "dbl unit 3^1";

class UnitLabelTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        ASSERT_EQ(InitUnitManager(), mgNoErr);
    }
    void TearDown() override {
        DisposeOldUnitTextHandle();
        DisposeUnitManager();
        OperatedPanelTest::TearDown();
    }
    // A numeric of metres with its digits and a unit label saying unit.
    TypedPanel::Control Numeric(const std::string &unit, DpID cls = kClassNumeric) {
        auto c = t->Add(cls, kMetres, Rect{10, 10, 30, 110});
        t->TextPart(c.ddo, kPartNumText, Rect{10, 10, 30, 80});
        label = t->TextPart(c.ddo, kPartUnitLabel, Rect{10, 82, 30, 110});
        SetUnit(unit);
        return c;
    }
    void SetUnit(const std::string &unit) {
        ASSERT_EQ(TReplaceText(t->Record(label), unit.data(), int32(unit.size())), mgNoErr);
    }
    int32 label = 0;
};

TEST_F(UnitLabelTest, ValuesShowAndAreTakenInTheLabelsUnit) {
    auto c = Numeric("km");
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({c.dco});
    const double metres = 1500;
    double shown = 0;
    ASSERT_EQ(gCtlDrawHooks.unitConversion(p.heap, c.ddo, &metres, &shown), 1);
    EXPECT_DOUBLE_EQ(shown, 1.5);
    // A label of other dimensions, or no label text that parses, names no unit.
    for (const char *other : {"s", "kg m", "blorp"}) {
        SetUnit(other);
        EXPECT_EQ(gCtlDrawHooks.unitConversion(p.heap, c.ddo, &metres, &shown), 0) << other;
    }
    SetUnit("km");
    // A typed 2 is 2 km.
    Click(20, 40);
    ASSERT_EQ(p.RootExt()->installedTextObj, c.ddo);
    const int32 text = FindPart(p.heap, c.ddo, kPartNumText, 0);
    TSelectText(t->Record(text), 0, kSelAll);
    Key(vkAscii, '2');
    Key(vkEnter);
    EXPECT_DOUBLE_EQ(Get<double>(c), 2000);
    // A step of a tenth of the label's unit: 100 m.
    SetRangeFlags(c.ddo, kRangeFlagsMask);
    ActionRec rec;
    rec.inc.state = 1;
    ASSERT_EQ(gNumericServices.incDecArgs(p.heap, c.ddo, &rec, 0), 1);
    gClock += 10000;
    gNumericServices.incDecUpdateSNum(p.heap, c.ddo, &rec, nullptr, rec.inc.repr);
    EXPECT_NEAR(Get<double>(c), 2100, 1e-9);
}

TEST_F(UnitLabelTest, AUnitEditKeepsTheScaleShowingTheSameQuantities) {
    auto s = Numeric("m", kClassSlide);
    const int32 scale = p.Part(s.ddo, kClassScale, kPartScale);
    const int32 at = t->Private(kScaleRecordSize, 8);
    const double mult = 1, off = 0;
    std::memcpy(t->At(at + kScaleMultAt), &mult, 8);
    std::memcpy(t->At(at + kScaleOffAt), &off, 8);
    ObjField<be32>(p.heap, scale, kScaleValueAt) = at;
    auto scaleMult = [&] {
        double m;
        std::memcpy(&m, t->At(at + kScaleMultAt), 8);
        return m;
    };
    // The edit of "m" into "km": the scale's labels are a thousandth.
    gNumericServices.saveUnitText(p.heap, label);
    SetUnit("km");
    EXPECT_EQ(gNumericServices.unitChange(p.heap, s.ddo, label) & kReplyRedrawObject, kReplyRedrawObject);
    gNumericServices.disposeUnitText();
    EXPECT_DOUBLE_EQ(scaleMult(), 0.001);
    // From "km" to "mm": the same quantities in millimetres, a thousand each.
    gNumericServices.saveUnitText(p.heap, label);
    SetUnit("mm");
    gNumericServices.unitChange(p.heap, s.ddo, label);
    gNumericServices.disposeUnitText();
    EXPECT_DOUBLE_EQ(scaleMult(), 1000);
    // Other dimensions: the type's unit comes back and nothing else changes.
    gNumericServices.saveUnitText(p.heap, label);
    SetUnit("s");
    EXPECT_EQ(gNumericServices.unitChange(p.heap, s.ddo, label), 0);
    gNumericServices.disposeUnitText();
    EXPECT_EQ(t->TextOf(label), "m");
    EXPECT_DOUBLE_EQ(scaleMult(), 1000);
    // A text that does not parse: the same.
    SetUnit("m/");
    EXPECT_EQ(gNumericServices.unitChange(p.heap, s.ddo, label), 0);
    EXPECT_EQ(t->TextOf(label), "m");
}

}  // namespace
