// Tests of numerics, rings and time displays stepped by their increment
// through the numeric services the controls register: the step procedures
// by representation (limits, wrap, 64-bit integers), rings skipping
// disabled items, Shift repeats growing the step, digit steps at the text
// cursor, relative times and calendar steps, and the pacing of repeats on
// the stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "controls/numeric.h"
#include "controls/operate.h"
#include "objects/incdec.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

class SteppingTest : public OperatedPanelTest {
protected:
    // Prepares and takes one step of the control as a press (state 1 up, 2
    // down) or a held arrow (3, 4) would; kind 0 numeric, 1 ring.
    int32 Step(const TypedPanel::Control &c, int16 state, int16 kind = 0, uint32 mods = 0, bool cursor = false) {
        rec.inc.state = state;
        rec.inc.kind = kind;
        rec.event.modifiers = int32(mods);
        if (state == 1 || state == 2) {
            if (!gNumericServices.incDecArgs(p.heap, c.ddo, &rec, cursor ? 1 : 0)) return -1;
        }
        return gNumericServices.incDecUpdateSNum(p.heap, c.ddo, &rec, nullptr, rec.inc.repr);
    }
    // A held arrow: the first step, then one call per interval.
    void Hold(const TypedPanel::Control &c, bool up, int32 repeats, uint32 interval, uint32 mods,
              const std::function<void(int32 call)> &after) {
        Step(c, up ? 1 : 2, 0, mods);
        after(0);
        for (int32 i = 1; i <= repeats; i++) {
            gClock += interval;
            Step(c, up ? 3 : 4, 0, mods);
            after(i);
        }
    }
    ActionRec rec;
};

// A numeric of the type at a fixed place, without a range unless given.
TypedPanel::Control NumericOf(TypedPanel &t, const char *type) { return t.Numeric(type, Rect{10, 10, 30, 110}); }

TEST_F(SteppingTest, IntegersStepWithinTheirLimitsAndTypes) {
    // int16 0..100 by 10 from 95: 105 is refused, the step becomes 1.
    auto i16 = NumericOf(*t, "i16");
    SetRange<int16>(i16.ddo, 0, 100, 10);
    t->Set<int16>(i16, 95);
    std::vector<int16> seen;
    Hold(i16, true, 6, kIncRepeatMs, 0, [&](int32) { seen.push_back(Get<int16>(i16)); });
    EXPECT_EQ(seen, (std::vector<int16>{96, 96, 97, 98, 99, 100, 100}));

    struct Case {
        const char *what;
        const char *type;
        int64_t start;
        bool up;
        int64_t expected;
        int32 reply;
    } cases[] = {
        {"int32 at its maximum wraps: every reduced step refused", "i32", 2147483647, true, 2147483647, 0},
        {"int32 steps by one", "i32", -5, false, -6, kReplyValueChanged},
        {"uint8 at 0 does not go below", "u8", 0, false, 0, 0},
        {"uint8 at 255 does not wrap", "u8", 255, true, 255, 0},
        {"int64 steps by one, not by 2^32", "i64", int64_t(1) << 40, true, (int64_t(1) << 40) + 1, kReplyValueChanged},
        {"int64 small values", "i64", 5, false, 4, kReplyValueChanged},
        {"int64 at its maximum stays", "i64", INT64_MAX, true, INT64_MAX, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        auto c = NumericOf(*t, k.type);
        SetRangeFlags(c.ddo, kRangeFlagsMask);
        const int32 size = std::string(k.type) == "i64" ? 8 : std::string(k.type) == "u8" ? 1 : 4;
        std::memcpy(t->Operand(c), &k.start, size_t(size));
        gClock += 10000;
        EXPECT_EQ(Step(c, k.up ? 1 : 2) & kReplyValueChanged, k.reply);
        int64_t v = 0;
        std::memcpy(&v, t->Operand(c), size_t(size));
        if (size == 1) v = uint8(v);
        if (size == 4) v = int32(v);
        EXPECT_EQ(v, k.expected);
    }
}

TEST_F(SteppingTest, RingsSkipDisabledItemsAndWrapRound) {
    auto ring = t->Ring("u16", {"a", "b", "c", "d"}, Rect{10, 10, 30, 110});
    SetRangeFlags(ring.ddo, kRangeFlagsMask);
    t->RingTable(ring.ddo, {0, 0, 1, 0});
    struct Case {
        uint16 start;
        bool up;
        uint16 expected;
    } cases[] = {
        {1, true, 3},   // item 2 is disabled
        {3, true, 0},   // wraps to the first
        {0, false, 3},  // and back to the last
        {3, false, 1},  // skipping 2 downwards
        {7, false, 3},  // a value beyond the items becomes the maximum
        {7, true, 0},   // or the minimum
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.start << (k.up ? " up" : " down"));
        t->Set<uint16>(ring, k.start);
        gClock += 10000;
        EXPECT_TRUE(Step(ring, k.up ? 1 : 2, kIncRing) & kReplyValueChanged);
        EXPECT_EQ(Get<uint16>(ring), k.expected);
    }
    // Every item disabled: nothing changes.
    t->RingTable(ring.ddo, {1, 1, 1, 1});
    t->Set<uint16>(ring, 1);
    EXPECT_EQ(Step(ring, 1, kIncRing), 0);
    EXPECT_EQ(Get<uint16>(ring), 1);
}

TEST_F(SteppingTest, FloatsStepByATenthAndShiftRepeatsGrowTheStep) {
    auto d = NumericOf(*t, "dbl");
    SetRangeFlags(d.ddo, kRangeFlagsMask);
    t->Set<double>(d, 0);
    std::vector<double> seen;
    Hold(d, true, 11, kIncShiftRepeatMs, kWModShift, [&](int32) { seen.push_back(Get<double>(d)); });
    const std::vector<double> expected{0.1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 2.0};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); i++) EXPECT_NEAR(seen[i], expected[i], 1e-9) << "call " << i;
    // Shift let go: the step falls back to a tenth at the next step.
    gClock += kIncRepeatMs;
    Step(d, 3, 0, 0);
    EXPECT_NEAR(Get<double>(d), 2.1, 1e-9);
}

TEST_F(SteppingTest, RepeatsShowOnceEveryIntervalOnTheClock) {
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift" : "plain");
        const uint32 interval = shift ? kIncShiftRepeatMs : kIncRepeatMs;
        const uint32 mods = shift ? kWModShift : 0;
        auto c = NumericOf(*t, "i32");
        SetRangeFlags(c.ddo, kRangeFlagsMask);
        t->Set<int32>(c, 0);
        gClock += 10000;
        EXPECT_TRUE(Step(c, 1, 0, mods) & kReplyValueChanged) << "the press shows at once";
        EXPECT_EQ(Get<int32>(c), 1);
        gClock += interval - 1;
        EXPECT_EQ(Step(c, 3, 0, mods), 0) << "too early";
        gClock += 1;
        EXPECT_TRUE(Step(c, 3, 0, mods) & kReplyValueChanged) << "the same value again after one interval";
        EXPECT_EQ(Get<int32>(c), 1);
        gClock += interval;
        Step(c, 3, 0, mods);
        EXPECT_EQ(Get<int32>(c), 2);
    }
}

TEST_F(SteppingTest, TheCursorsDigitIsTheStep) {
    struct Case {
        const char *text;
        int32 cursor;
        int32 fmt;
        double expected;
    } cases[] = {
        {"12.5", 2, kNumFmtNone, 1},        // after the 2
        {"12.5", 4, kNumFmtNone, 0.1},      // after the 5
        {"12.5", 3, kNumFmtNone, 0.1},      // right after the point
        {"1.5E3", 4, kNumFmtNone, 100},     // after the exponent mark
        {"1:30:00", 3, 200, 600},           // relative time: the tens of minutes
        {"1:30:00", 1, 200, 3600},          // the hours
        {"1:30:05", 7, 200, 1},             // the seconds
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.text << " at " << k.cursor);
        auto c = NumericOf(*t, "dbl");
        SetRangeFlags(c.ddo, kRangeFlagsMask);
        ObjField<be16>(p.heap, c.ddo, kNumFmtCodeAt) = int16(k.fmt);
        const int32 text = FindPart(p.heap, c.ddo, kPartNumText, 0);
        ASSERT_EQ(TReplaceText(t->Record(text), k.text, int32(std::strlen(k.text))), mgNoErr);
        TSelectText(t->Record(text), k.cursor, k.cursor);
        t->Set<double>(c, 1000);
        gClock += 10000;
        Step(c, 1, 0, 0, true);
        EXPECT_NEAR(Get<double>(c), 1000 + k.expected, 1e-9);
    }
}

// 1904-based seconds of a UTC date.
double SystemSecs(int year, int month, int day) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return double(timegm(&tm)) + 2082844800.0;
}

class CalendarStepTest : public SteppingTest {
protected:
    void SetUp() override {
        SteppingTest::SetUp();
        const char *tz = std::getenv("TZ");
        savedTZ_ = tz ? tz : "";
        hadTZ_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTZ_) setenv("TZ", savedTZ_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        SteppingTest::TearDown();
    }

private:
    std::string savedTZ_;
    bool hadTZ_ = false;
};

TEST_F(CalendarStepTest, MonthAndYearStepsKeepTheDayInTheTargetMonth) {
    struct Case {
        const char *what;
        const char *text;
        int32 cursor;
        bool up;
        double from, to;
    } cases[] = {
        {"31 January plus a month is the end of February", "1/31/2026", 1, true, SystemSecs(2026, 1, 31),
         SystemSecs(2026, 2, 28)},
        {"a leap year's February", "1/31/2024", 1, true, SystemSecs(2024, 1, 31), SystemSecs(2024, 2, 29)},
        {"31 March less a month", "3/31/2026", 1, false, SystemSecs(2026, 3, 31), SystemSecs(2026, 2, 28)},
        {"January less a month is December of the year before", "1/15/2026", 1, false, SystemSecs(2026, 1, 15),
         SystemSecs(2025, 12, 15)},
        {"29 February plus a year", "2/29/2024", 6, true, SystemSecs(2024, 2, 29), SystemSecs(2025, 2, 28)},
        {"the day field steps a day", "1/31/2026", 4, true, SystemSecs(2026, 1, 31), SystemSecs(2026, 2, 1)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        auto c = NumericOf(*t, "dbl");
        SetRangeFlags(c.ddo, kRangeFlagsMask);
        // A date without a time: option bit 0x4 clear.
        ObjField<be16>(p.heap, c.ddo, kNumFmtCodeAt) = int16(kNumFmtAbsTimeFirst);
        const int32 text = FindPart(p.heap, c.ddo, kPartNumText, 0);
        ASSERT_EQ(TReplaceText(t->Record(text), k.text, int32(std::strlen(k.text))), mgNoErr);
        TSelectText(t->Record(text), k.cursor, k.cursor);
        t->Set<double>(c, k.from);
        gClock += 10000;
        Step(c, k.up ? 1 : 2, 0, 0, true);
        EXPECT_DOUBLE_EQ(Get<double>(c), k.to);
    }
}

TEST_F(SteppingTest, UpAndDownKeysStepTheNumericThroughTheProgramsServices) {
    auto c = NumericOf(*t, "i32");
    SetRange<int32>(c.ddo, 0, 10, 3);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({c.dco});
    const int32 text = FindPart(p.heap, c.ddo, kPartNumText, 0);
    t->Set<int32>(c, 5);
    ASSERT_EQ(TReplaceText(t->Record(text), "5", 1), mgNoErr);
    Click(20, 50);
    ASSERT_EQ(p.RootExt()->installedTextObj, c.ddo);
    TSelectText(t->Record(text), 0, 0);
    struct Step {
        int32 vkey;
        int32 expected;
        const char *shown;
    } steps[] = {
        {vkUp, 8, "8"},
        {vkUp, 8, "8"},  // 11 is refused and a step of 3 cannot shrink to a tenth
        {vkDown, 5, "5"},
        {vkDown, 2, "2"},
        {vkDown, 2, "2"},  // -1 is refused
    };
    for (const Step &k : steps) {
        gClock += 10000;
        Key(k.vkey);
        EXPECT_EQ(Get<int32>(c), k.expected);
        EXPECT_EQ(t->TextOf(text), k.shown);
        TSelectText(t->Record(text), 0, 0);
    }
}

}  // namespace
