// Tip strips: where a tip goes beside its object, the floating window it
// lives in on the test server, changing its text, hiding it, and keys that
// reach it going on to the active document window.
#include "windows/tipstrip.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/windgeom.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"

namespace {

// Spells a rectangle as top, left, bottom, right, so that a failed EXPECT_EQ on two rectangles
// prints their coordinates.
std::string Text(const Rect &r) {
    return "{" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) + ", " +
           std::to_string(r.right) + "}";
}

// The desktop of a 1280 x 1024 screen less the 3-pixel margin.
constexpr Rect kBounds = {3, 3, 1021, 1277};

// Each case rules out the sides tried earlier. An object ending at 1015 puts a tip below at 1025,
// past the limit of 1021, so the tip goes above: bottom 1000 - 10 = 990, top 990 - 15 = 975. In
// the corner case the space above would end at 5 - 10 and the right side would start at 1280, past
// 1277, which leaves the left: right edge 1200 - 10 = 1190. Centring rounds down: (0 + 1024 - 15)
// / 2 = 504. A tip of width 1400 would start at 640 - 700 = -60, so it is pinned at 3 and runs
// past the right limit to 1403.
TEST(TipPlacement, FirstSideThatLeavesTheObjectClear) {
    struct Case {
        const char *what;
        Rect object;
        int32 height, width;
        Rect expected;
    };
    const Case cases[] = {
        {"room below: 10 pixels under the object, centred across it", {100, 100, 120, 200}, 15, 60,
         {130, 120, 145, 180}},
        {"near the bottom: above it", {1000, 100, 1015, 200}, 15, 60, {975, 120, 990, 180}},
        {"below, pinned to the left edge without touching the object", {100, 0, 120, 20}, 15, 60,
         {130, 3, 145, 63}},
        {"a tall column at the left: to its right", {0, 10, 1024, 50}, 15, 60, {504, 60, 519, 120}},
        {"bottom-right corner, no room above: to its left", {5, 1200, 1015, 1270}, 15, 60,
         {502, 1130, 517, 1190}},
        {"the whole screen: centred and pinned inside, over the object", {0, 0, 1024, 1280}, 15, 60,
         {504, 610, 519, 670}},
        {"a tip wider than the desktop, object covering it: aligned to the left edge", {0, 0, 1024, 1280},
         15, 1400, {504, 3, 519, 1403}},
    };
    for (const Case &c : cases) {
        Rect out{};
        PlaceTipStrip(c.height, c.width, &c.object, &kBounds, &out);
        EXPECT_EQ(Text(out), Text(c.expected)) << c.what;
    }
}

// The whole platform start-up and the text manager on screen 0 (1280 x 1024).
class TipStrip : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        // A failed ASSERT leaves SetUp at once with started_ still false, and TearDown, which runs
        // all the same, then skips TFinishText.
        ASSERT_EQ(TInitText(), mgNoErr);
        started_ = true;
    }
    void TearDown() override {
        // Runs before the text manager and the loop are shut down, as a test may end with its tip
        // still showing. With no tip it just returns 0.
        HideTipStrip();
        if (started_) TFinishText();
        LoopTest::TearDown();
    }
    // The content size a text's tip needs: {height, width}.
    static Point TipSize(const std::string &text) {
        int16 size[2];
        TTextSize(text.data(), int32(text.size()), gMGConfigSettings.appFont, size);
        // The tip is 2 pixels higher and 4 wider than its text; the ink check in the drawing test
        // takes the same 4 off again.
        return Point{int16(size[0] + 2), int16(size[1] + 4)};
    }
    // The tip's rectangle as it is now. It needs a tip window, so tests call it only while one
    // exists.
    static Rect Bounds() {
        Rect r{};
        WGetBounds(TipStripWindow(), &r);
        return r;
    }
    static int Width() {
        const Rect r = Bounds();
        return RectWidth(&r);
    }
    static Point Centre(const Rect &r) {
        Point p;
        RectCentroid(&r, &p);
        return p;
    }
    // Shows the tip and serves the loop until nothing is left to do.
    int32 Show(const std::string &text, Rect object) {
        const int32 result = ShowTipStrip(TempCToPStr(text.c_str()), &object);
        // Serving the loop here means a later WAnyInvalid or pixel check starts from a tip with no
        // drawing left over from showing it.
        Settle();
        return result;
    }
    // The tip window's pixels, row by row, as 0xRRGGBB.
    std::vector<uint32_t> TipPixels() {
        // Waits until the server has carried out the drawing requests already sent; without it the
        // pixels could be read too early.
        XSync(gDisplay, False);
        const Rect r = Bounds();
        return Pixels((*TipStripWindow())->xWindow, 0, 0, unsigned(Width()), unsigned(RectHeight(&r)));
    }
    // The leftmost and rightmost columns holding a black pixel; {-1, -1}
    // when none does. Every other pixel must be the tip colour.
    std::pair<int, int> InkColumns() {
        // Pixels come row by row, so the index modulo the width is the column: with a width of 80,
        // pixel 165 lies in column 5 of the third row. The caller must have opened the pixel
        // reader.
        const std::vector<uint32_t> pixels = TipPixels();
        const int width = Width();
        std::pair<int, int> ink{-1, -1};
        for (size_t i = 0; i < pixels.size(); i++) {
            const int column = int(i) % width;
            if (pixels[i] == 0x000000) {
                // A first of -1 means no ink yet, so the test for it must come before the
                // comparison, as no column is below -1.
                if (ink.first < 0 || column < ink.first) ink.first = column;
                ink.second = std::max(ink.second, column);
            } else {
                EXPECT_EQ(pixels[i], 0xFFFF80u) << "pixel " << i;
            }
        }
        return ink;
    }
    bool started_ = false;
};

TEST_F(TipStrip, DrawsTheTextCentredInBlackOnThePaleTipColour) {
    ASSERT_TRUE(OpenPixelReader());
    ASSERT_EQ(Show("MMMM", Rect{400, 400, 420, 600}), 0);
    const int width = Width();
    const std::pair<int, int> ink = InkColumns();
    ASSERT_GE(ink.first, 0) << "the text is drawn";
    // Compares the blank columns on both sides. With a width of 60 and ink from 10 to 48 they are
    // 10 and 11; the tolerance of 1 allows for such an odd remainder.
    EXPECT_NEAR(ink.first, width - 1 - ink.second, 1) << "centred";

    // A narrower text leaves no trace of the wider one: its ink is as narrow
    // as its own, in the middle of the window kept at the old size.
    ChangeTipText("i"_ps);
    // ChangeTipText only marks the window invalid; the new text is on screen after the loop has
    // served the redraw.
    Settle();
    EXPECT_EQ(Width(), width);
    const std::pair<int, int> narrow = InkColumns();
    ASSERT_GE(narrow.first, 0);
    // Both ink columns are inclusive, hence the + 1. Any column left over from the wide text would
    // make the span too large.
    EXPECT_LE(narrow.second - narrow.first + 1, TipSize("i").h - 4);
    EXPECT_NEAR(narrow.first, width - 1 - narrow.second, 1) << "centred";
}

TEST_F(TipStrip, ShowsAFloatingWindowOfTheTextsSizeBesideTheObject) {
    // With its bottom at 1015, a tip below would start at 1025, under the limit of 1021 whatever
    // the height of the font.
    const Rect object = {1000, 600, 1015, 700};
    ASSERT_EQ(Show("Run the VI", object), 0);
    WindHandle tip = TipStripWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(WIsVisible(tip));
    EXPECT_EQ(WGetStyle(tip), kWStyleTipStrip);

    const Point size = TipSize("Run the VI");
    Rect expected;
    PlaceTipStrip(size.v, size.h, &object, &kBounds, &expected);
    EXPECT_EQ(Text(Bounds()), Text(expected));
    EXPECT_EQ(expected.bottom, object.top - 10) << "no room below: above the object";
    EXPECT_FALSE(WAnyInvalid()) << "drawn at once";
}

TEST_F(TipStrip, AnotherTipReplacesTheFirstAndHidingReportsIt) {
    ASSERT_EQ(Show("one", Rect{100, 100, 120, 200}), 0);
    WindHandle first = TipStripWindow();
    const Rect secondObject = {300, 300, 320, 400};
    // Called directly and not through Show, so the loop is not served before the first window's
    // record is read through its old handle.
    ASSERT_EQ(ShowTipStrip("two"_ps, &secondObject), 0);
    EXPECT_NE((*first)->dying, 0);
    WindHandle second = TipStripWindow();
    ASSERT_NE(second, first);
    EXPECT_TRUE(WIsVisible(second));

    EXPECT_EQ(HideTipStrip(), 1);
    EXPECT_EQ(TipStripWindow(), nullptr);
    EXPECT_EQ(HideTipStrip(), 0);
    // With no tip showing, a change of text returns 0 and must not bring a window back.
    EXPECT_EQ(ChangeTipText("three"_ps), 0);
    EXPECT_EQ(TipStripWindow(), nullptr);
}

TEST_F(TipStrip, ChangingTheTextGrowsTheWindowAroundItsCentreAndNeverShrinksIt) {
    struct Case {
        const char *what;
        std::string text;
        bool grows;
        bool redrawn;
    };
    const std::string start = "Abort execution";
    const Case cases[] = {
        {"the same text: nothing", start, false, false},
        {"a shorter text: the same size, redrawn", "Abort", false, true},
        {"a longer text: grown about its centre, redrawn", start + " of this VI now", true, true},
    };
    for (const Case &c : cases) {
        // Every case starts from a new tip, because a window that has grown would keep its size
        // into the next case.
        ASSERT_EQ(Show(start, Rect{400, 400, 420, 600}), 0);
        const Rect before = Bounds();
        ASSERT_FALSE(WAnyInvalid());

        EXPECT_EQ(ChangeTipText(TempCToPStr(c.text.c_str())), 0) << c.what;
        const Rect after = Bounds();
        Rect inval{};
        // Must be read before the Settle below, which draws the invalid area and so empties it.
        const bool invalid = WGetInvalBounds(TipStripWindow(), &inval);
        EXPECT_EQ(invalid, c.redrawn) << c.what;
        if (c.redrawn) {
            Rect local;
            WGetRect(TipStripWindow(), &local);
            EXPECT_EQ(Text(inval), Text(local)) << c.what << ": all of it";
        }
        if (c.grows) {
            const Point size = TipSize(c.text);
            EXPECT_EQ(RectWidth(&after), size.h) << c.what;
            EXPECT_EQ(RectHeight(&after), RectHeight(&before)) << c.what;
            // Growth is shared between both sides, so the centre stays put while the width becomes
            // exactly what the new text needs.
            EXPECT_EQ(Centre(after).h, Centre(before).h) << c.what;
            EXPECT_EQ(Centre(after).v, Centre(before).v) << c.what;
        } else {
            EXPECT_EQ(Text(after), Text(before)) << c.what;
        }
        Settle();
        EXPECT_FALSE(WAnyInvalid()) << c.what;
    }
}

// The size to keep is that of the window as it stands, not the one the tip was first shown with.
TEST_F(TipStrip, AShorterTextAfterALongerOneKeepsTheGrownSize) {
    ASSERT_EQ(Show("x", Rect{400, 400, 420, 600}), 0);
    ChangeTipText("a much longer tip text!!"_ps);
    const Rect grown = Bounds();
    ChangeTipText("y"_ps);
    EXPECT_EQ(Text(Bounds()), Text(grown));
}

TEST_F(TipStrip, AKeyThatReachesTheTipGoesToTheActiveDocumentWindow) {
    WindHandle doc = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 400});
    ASSERT_EQ(WActiveDocWind(), doc);
    ASSERT_EQ(Show("tip", Rect{150, 150, 170, 250}), 0);
    WindHandle tip = TipStripWindow();

    WEvent key{};
    key.what = weKey;
    // The event is addressed to the tip by hand, its handle stored as an integer, so the test does
    // not depend on where the server sends real keys.
    key.window = reinterpret_cast<intptr_t>(tip);
    key.ch = 'q';
    EXPECT_EQ(WSendEvent(&key), 0);
    const std::vector<WEvent> seen = Seen(weKey, doc);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ch, 'q');
    // The key is not just passed along: its window field now names the document window.
    EXPECT_EQ(seen[0].window, reinterpret_cast<intptr_t>(doc));
}

TEST_F(TipStrip, AKeyWithNoDocumentWindowIsDropped) {
    ASSERT_EQ(WActiveDocWind(), nullptr);
    ASSERT_EQ(Show("tip", Rect{150, 150, 170, 250}), 0);
    WEvent key{};
    key.what = weKey;
    key.window = reinterpret_cast<intptr_t>(TipStripWindow());
    key.ch = 'q';
    EXPECT_EQ(WSendEvent(&key), 0);
    // Looks for a key event in any window, since here there is no document window to ask about.
    EXPECT_FALSE(Saw(weKey));
}

TEST_F(TipStrip, AWindowThatCannotBeMadeReturns2AndStillCountsAsShown) {
    const Rect object = {100, 100, 120, 200};
    MMInjectAllocFailure(kMMZoneAZ, 1);
    const int32 result = ShowTipStrip("tip"_ps, &object);
    const bool failed = MMInjectedAllocFailureHappened();
    // The injection is switched off before the first ASSERT, which would otherwise leave the test
    // with it still armed for later ones. The flag is read first, ahead of this reset.
    MMInjectAllocFailure(0, 0);
    // Unless an allocation really failed, the result of 2 checked next would prove nothing.
    ASSERT_TRUE(failed);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(TipStripWindow(), nullptr);
    // Changing the text of a tip without a window only keeps the text.
    EXPECT_EQ(ChangeTipText("new text"_ps), 0);
    // Being shown is kept apart from having a window: the first hide reports 1 although
    // TipStripWindow is null, and the second finds nothing to hide.
    EXPECT_EQ(HideTipStrip(), 1);
    EXPECT_EQ(HideTipStrip(), 0);
}

}  // namespace
