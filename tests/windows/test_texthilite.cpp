// The selection highlight on screen 0 of the test server: the text manager
// started on the display (its fonts from the server), and the pixels of a
// selection over two lines inverted and inverted back on a pixmap port.
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "platform/qberrors.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/textrec.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/textfixture.h"
#include "tests/windows/textport.h"

QB_PLATFORM_TESTS(occurrences);

namespace {

class TextHilite : public WithTextPort<XPortTest>, protected TextRecords {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTextPort(kXPortScreens[0]));
    }
    void TearDown() override {
        DisposeRecords();
        FinishTextPort();
    }
    TH Make(const std::string &text, DColor colour, DColor background) {
        Rect view = {4, 4, 60, 92};
        return MakeRecord(view, kTextKindLineEnds | kTextEditBlink, text, gMonoFont, colour, background);
    }
    // One character per pixel of the view: '#' black, '.' white, '?' other.
    std::vector<std::string> Picture(const Rect &area) {
        std::vector<uint32_t> px = Read(area);
        std::vector<std::string> rows;
        const int32 w = area.right - area.left;
        for (int32 v = 0; v < area.bottom - area.top; v++) {
            std::string row;
            for (int32 h = 0; h < w; h++) {
                uint32_t p = px[size_t(v * w + h)];
                row += p == 0 ? '#' : p == 0xFFFFFF ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    static std::vector<std::string> Expected(const Rect &area, const std::vector<Rect> &black) {
        std::vector<std::string> rows(size_t(area.bottom - area.top),
                                      std::string(size_t(area.right - area.left), '.'));
        for (const Rect &r : black)
            for (int32 v = r.top; v < r.bottom; v++)
                for (int32 h = r.left; h < r.right; h++) rows[size_t(v - area.top)][size_t(h - area.left)] = '#';
        return rows;
    }

};

TEST_F(TextHilite, TheFontsComeFromTheDisplay) {
    EXPECT_NE(gFtab, nullptr);
    EXPECT_NE(gTextPen, 0);
    PenState pen{};
    ASSERT_EQ(DGetPenState(gScrollPen, kPenAll, &pen), mgNoErr);
    EXPECT_EQ(pen.fore, 0x666666);
    EXPECT_EQ(pen.back, 0xB3B3B3);
    EXPECT_TRUE(EqualPattern(pen.pattern, gDLtGrayPat));
    ASSERT_EQ(DGetPenState(gTextPen, kPenPattern, &pen), mgNoErr);
    EXPECT_TRUE(EqualPattern(pen.pattern, gDBlackPat));
}

TEST_F(TextHilite, ASelectionOverTwoLinesIsInvertedAndBack) {
    int16 size[2];
    TTextSize("M", 1, gMonoFont, size);
    const int32 h = size[0], w = size[1];
    ASSERT_GT(w, 0);
    ASSERT_LE(2 * h + 4, 60);
    const Rect view = {4, 4, 60, 92};
    // Black on white, and dark text on a transparent background (white
    // behind it): both invert to black.
    for (DColor background : {DColor(0xFFFFFF), kDColorNone}) {
        SCOPED_TRACE(background);
        TH t = Make("abcdef\nghijkl", 0x000000, background);
        TSelectText(t, 2, 9);
        TXToggleHilite(t);
        EXPECT_TRUE((*t)->state & kTextStateHilited);
        // The first line from after "ab" to the view's right edge, the second
        // from the view's left edge to after "gh".
        const int32 x1 = 5 + 2 * w, x2 = 5 + 2 * w;
        std::vector<Rect> black = {
            Rect{4, int16(x1), int16(4 + h), 92},
            Rect{int16(4 + h), 4, int16(4 + 2 * h), int16(x2)},
        };
        EXPECT_EQ(Picture(view), Expected(view, black));
        TXToggleHilite(t);
        EXPECT_FALSE((*t)->state & kTextStateHilited);
        EXPECT_EQ(Picture(view), Expected(view, {}));
    }
}

TEST_F(TextHilite, ACaretIsOnePixelWideOverItsLine) {
    int16 size[2];
    TTextSize("M", 1, gMonoFont, size);
    const int32 h = size[0], w = size[1];
    const Rect view = {4, 4, 60, 92};
    TH t = Make("abcdef\nghijkl", 0x000000, 0xFFFFFF);
    TSelectText(t, 9, 9);
    TXToggleHilite(t);
    const int32 x = 5 + 2 * w;
    EXPECT_EQ(Picture(view), Expected(view, {Rect{int16(4 + h), int16(x - 1), int16(4 + 2 * h), int16(x)}}));
    TXToggleHilite(t);
    EXPECT_EQ(Picture(view), Expected(view, {}));
}

}  // namespace
