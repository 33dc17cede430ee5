// Text layout, offsets, points and scrolling on fixed font metrics: line
// ends, wrapping by kind, justification, hexadecimal display, soft breaks,
// scrolling parts; and the relayout after edits, which must give the table
// a full layout gives while measuring only the lines about the edit.
#include <algorithm>
#include <random>
#include <set>

#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"

#include "graphics/recorddraw.h"

QB_PLATFORM_TESTS(complete);

using namespace texttest;

namespace {

class Layouts : public TextTest {
protected:
    int32 W(const std::string &s, FontId f = -2) {
        int16 out[2];
        TTextSize(s.data(), int32(s.size()), f == -2 ? app_ : f, out);
        return out[1];
    }
};

TEST_F(Layouts, AnEmptyTextHasOneEmptyLineInEveryKind) {
    for (int32 kind = 0; kind <= 5; ++kind) {
        TH t = Make("", kind, Rect{0, 0, 50, 100}, mono_);
        std::vector<TextLine> l = Lines(t);
        ASSERT_EQ(l.size(), 1u) << kind;
        EXPECT_EQ(l[0].start, 0);
        EXPECT_EQ(l[0].width, 0);
        EXPECT_EQ(l[0].height, 11);
        EXPECT_EQ(l[0].ascent, 8);
    }
}

TEST_F(Layouts, LineEndsBreakLinesInKindTwo) {
    struct Case {
        std::string text;
        std::vector<int32> starts;
    } cases[] = {
        {"ab\r\nc", {0, 4}},      {"ab\n", {0, 3}},      {"a\n\rb", {0, 3}}, {"a\r\rb", {0, 2, 3}},
        {"a\n\nb", {0, 2, 3}},    {"\n", {0, 1}},        {"abc", {0}},       {"a\r\n\r\nb", {0, 3, 5}},
    };
    for (const Case &c : cases) EXPECT_EQ(Starts(Make(c.text, 2)), c.starts) << c.text;
    // Widths leave out the line end; the trimmed width the blanks before it.
    std::vector<TextLine> l = Lines(Make("ab  \ncd", 2));
    EXPECT_EQ(l[0].width, W("ab  "));
    EXPECT_EQ(l[0].trimmedWidth, W("ab"));
    // Kind 0 keeps one line over everything.
    EXPECT_EQ(Starts(Make("ab\ncd\n", 0)), std::vector<int32>{0});
}

TEST_F(Layouts, WrappingByKind) {
    const std::string five = "aaaaa bbbbb ccccc ddddd eeeee";  // words of 25 pixels, spaces of 3
    struct Case {
        const char *what;
        std::string text;
        int32 mode;
        int32 width;
        std::vector<int32> starts;
    } cases[] = {
        {"words", five, 4, 100, {0, 18}},
        {"characters", five, 1, 100, {0, 21}},
        {"right-justified words", five + " fffff ggggg", 0x14, 100, {0, 18, 35}},
        {"a path breaks after a slash", "/usr/local/share", 4, 40, {0, 5, 11}},
        {"a long word is split", std::string(25, 'a'), 4, 100, {0, 20}},
        {"a long word after others moves down first", "ab " + std::string(25, 'a'), 4, 100, {0, 3, 23}},
        {"commas and colons break after them", "aaaa,bbbb:cccc", 4, 40, {0, 5, 10}},
        {"a line end ends a line", "ab\ncd", 4, 100, {0, 3}},
        {"a pair is one line end", "ab\r\ncd\n\r", 1, 100, {0, 4, 8}},
        {"a column too narrow for a character", "abc", 4, 3, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TH t = Make(c.text, c.mode, Rect{0, 0, 100, int16(c.width)});
        EXPECT_EQ(Starts(t), c.starts);
    }
    // The left-justified line keeps the blanks before the wrapped word; the
    // right-justified one gives them to no line.
    std::vector<TextLine> left = Lines(Make(five, 4, Rect{0, 0, 100, 100}));
    EXPECT_EQ(left[0].width, W("aaaaa bbbbb ccccc "));
    std::vector<TextLine> right = Lines(Make(five + " fffff ggggg", 0x14, Rect{0, 0, 100, 100}));
    EXPECT_EQ(right[0].width, W("aaaaa bbbbb ccccc"));
    EXPECT_EQ(right[1].width, W("ddddd eeeee fffff"));
    EXPECT_EQ(right[2].width, W(" ggggg"));  // the last line takes its blanks back
    // Kind 1 fills each line to the last character that fits.
    std::vector<TextLine> chars = Lines(Make(five, 1, Rect{0, 0, 100, 100}));
    EXPECT_EQ(chars[0].width, W("aaaaa bbbbb ccccc ddd"));
}

TEST_F(Layouts, MonospacedWrappingCountsColumns) {
    // 16 columns of 6 pixels in 100.
    struct Case {
        std::string text;
        int32 mode;
        std::vector<int32> starts;
    } cases[] = {
        {"aaaa bbbb cccc dddd", 4, {0, 15}},
        {"aaaa bbbb cccc dddd", 1, {0, 16}},
        {std::string(40, 'x'), 4, {0, 16, 32}},
        {"   aaaa bbbb cccc dd", 0x14, {0, 17}},   // leading blanks do not count
    };
    for (const Case &c : cases) EXPECT_EQ(Starts(Make(c.text, c.mode, Rect{0, 0, 100, 100}, mono_)), c.starts) << c.text;
}

TEST_F(Layouts, HexadecimalDisplay) {
    // 12 character widths of 6 pixels: two groups of two bytes a line.
    TH t = Make("ABCDEFG", 0x40004, Rect{0, 0, 100, 72}, mono_);
    std::vector<TextLine> l = Lines(t);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].start, 0);
    EXPECT_EQ(l[0].width, 60);            // "4142 4344 "
    EXPECT_EQ(l[1].start, 4);
    EXPECT_EQ(l[1].width, 42);            // "4546 47"
    // One byte more than a line's count still fits on it when the width allows.
    EXPECT_EQ(Starts(Make("ABCDE", 0x40004, Rect{0, 0, 100, 72}, mono_)), std::vector<int32>{0});
    // Line ends mean nothing, and no empty last line follows one.
    EXPECT_EQ(Starts(Make("a\nb\n", 0x40004, Rect{0, 0, 100, 72}, mono_)), std::vector<int32>{0});
    EXPECT_EQ(Starts(Make("a\nb\n", 0x40002, Rect{0, 0, 100, 72}, mono_)), std::vector<int32>{0});
    // A proportional font takes as many pairs as fit.
    std::string bytes = "0123456789abcdefghij";
    TH p = Make(bytes, 0x40004, Rect{0, 0, 100, 80});
    std::vector<TextLine> pl = Lines(p);
    for (size_t i = 0; i < pl.size(); ++i) {
        int32 end = i + 1 < pl.size() ? pl[i + 1].start : int32(bytes.size());
        int32 n = end - pl[i].start;
        EXPECT_LE(pl[i].width, 80);
        if (i + 1 < pl.size()) {
            EXPECT_EQ(n % 2, 0);
        }
        int32 len = n;
        UPtr shown = TXSpecialString(0x40000, bytes.data() + pl[i].start, &len, app_);
        EXPECT_EQ(pl[i].width, W(std::string(reinterpret_cast<char *>(shown), size_t(len))));
        AZDisposePtr(shown);
    }
}

TEST_F(Layouts, DisplayForms) {
    struct Case {
        int32 mode;
        std::string in, out;
    } cases[] = {
        {0x20000, "ab\ncd", "**\n**"},
        {0x60000, "ab", "**"},
        {0x40000, "AB", "4142 "},
        {0x40000, "ABC", "4142 43"},
        {0x40000, std::string("\0\xff", 2), "00FF "},
    };
    for (const Case &c : cases) {
        int32 len = int32(c.in.size());
        UPtr p = TXSpecialString(c.mode, c.in.data(), &len, app_);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(p), size_t(len)), c.out);
        AZDisposePtr(p);
    }
    int32 len = 2;
    EXPECT_EQ(TXSpecialString(0x4, "ab", &len, app_), nullptr);
    // Password display measures stars.
    std::vector<TextLine> l = Lines(Make("mmm", 0x20002));
    EXPECT_EQ(l[0].width, W("***"));
}

TEST_F(Layouts, WideLinesArePinnedWhileTheDestinationKeepsTheirWidth) {
    std::string wide(7000, 'm');  // 63,000 pixels
    TH t = Make(wide, 0x2, Rect{0, 0, 50, 100});
    std::vector<TextLine> l = Lines(t);
    EXPECT_EQ(l[0].width, kTextMaxLineWidth);
    EXPECT_EQ((**t).dest.right - (**t).dest.left, 63000);
    // The end of the text lies at its true distance.
    EXPECT_EQ(TXGetPoint(t, 7000, 0, nullptr).h, (**t).dest.left + 63000);
    // Justified, the line never starts left of the destination.
    TH r = Make(wide, 0x12, Rect{0, 0, 50, 100});
    EXPECT_EQ(Lines(r)[0].width, kTextMaxLineWidth);
    EXPECT_GE(TXGetPoint(r, 0, 0, nullptr).h, (**r).dest.left);
}

TEST_F(Layouts, KindThreeSizesTheViewToTheText) {
    struct Case {
        int32 mode;
        int16 left, right;
        const char *text;
    } cases[] = {{3, 10, 10 + 21, "ab\ncdef"},   {0x13, 79, 100, "ab\ncdef"}, {0x23, 44, 65, "ab\ncdef"},
                 {0x23, 47, 63, "ab\ncde"},      {0x13, 84, 100, "ab\ncde"}};
    for (const Case &c : cases) {
        TH t = Make(c.text, c.mode, Rect{5, 10, 100, 100});
        Rect outer, dest;
        TGetRect(t, &outer, &dest);
        EXPECT_EQ(outer.top, 5);
        EXPECT_EQ(outer.bottom, 5 + 22);
        EXPECT_EQ(outer.left, c.left) << c.mode;
        EXPECT_EQ(outer.right, c.right) << c.mode;
        EXPECT_EQ(dest.left, outer.left + 1);
        // Laid out again, it stays.
        TRecalc(t);
        Rect again;
        TGetRect(t, &again, nullptr);
        EXPECT_TRUE(DEqualRect(&outer, &again));
    }
}

TEST_F(Layouts, LinesWithRunsTakeTheirTallestFont) {
    FontId big = TNewFont("*-helvetica"_ps, 18, 0, 0);   // ascent 14, height 19
    TH t = Make("small\nBIG small\nsmall", 2, Rect{0, 0, 100, 100});
    ASSERT_EQ(DSSetHandleSize(reinterpret_cast<UHandle>(t), kTextRecHead + 3 * 12), mgNoErr);
    (**t).runCount = 3;
    (**t).runs[0] = TextRun{0, TModifyFont(app_, nullptr, 0, 0, 0, 0), 0};
    (**t).runs[1] = TextRun{6, big, 0};
    (**t).runs[2] = TextRun{9, TModifyFont(app_, nullptr, 0, 0, 0, 0), 0};
    TSelectText(t, 16, 16);
    TRecalc(t);
    std::vector<TextLine> l = Lines(t);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].height, 11);
    EXPECT_EQ(l[1].height, 19);
    EXPECT_EQ(l[1].ascent, 14);
    EXPECT_EQ(l[1].width, W("BIG", big) + W(" small"));
    EXPECT_EQ(l[2].height, 11);
    EXPECT_EQ((**t).dest.bottom - (**t).dest.top, 41);
}

TEST_F(Layouts, ColourRunsDoNotMoveLineBreaks) {
    // Right-justified monospaced text keeps blanks at line starts; hexadecimal
    // display takes one more byte on its last line: both as without runs.
    struct Case {
        std::string text;
        int32 mode;
        int16 width;
    } cases[] = {{"  aaaa bbbb cccc dddd eeee", 0x14, 60}, {"ABCDE", 0x40004, 72}};
    for (const Case &c : cases) {
        TH t = Make(c.text, c.mode, Rect{0, 0, 100, c.width}, mono_);
        std::vector<int32> plain = Starts(t);
        ASSERT_EQ(DSSetHandleSize(reinterpret_cast<UHandle>(t), kTextRecHead + 2 * 12), mgNoErr);
        (**t).runCount = 2;
        (**t).runs[0] = TextRun{0, TModifyFont(mono_, nullptr, 0, 0, 0, 0), 0};
        (**t).runs[1] = TextRun{3, TModifyFont(mono_, nullptr, 0, 0, 0, 0), 0xff0000};
        TRecalc(t);
        EXPECT_EQ(Starts(t), plain) << c.text;
    }
}

// ---- Points and offsets ----

TEST_F(Layouts, PointsOfOffsetsAndSoftBreaks) {
    const std::string five = "aaaaa bbbbb ccccc ddddd eeeee";
    TH t = Make(five, 4, Rect{0, 0, 100, 100});
    int32 left = (**t).dest.left;
    int32 line = -1;
    // At the soft break: the end of line 0, or the start of line 1.
    Point32 end = TXGetPoint(t, 18, 0, &line);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(end.h, left + W("aaaaa bbbbb ccccc "));
    EXPECT_EQ(end.v, 8);
    Point32 start = TXGetPoint(t, 18, 1, &line);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(start.h, left);
    EXPECT_EQ(start.v, 11 + 8);
    EXPECT_EQ(TXGetPoint(t, 20, 0, nullptr).h, left + W("dd"));
    // After a line feed the offset always starts the next line.
    TH u = Make("ab\ncd", 4, Rect{0, 0, 100, 100});
    EXPECT_EQ(TXGetPoint(u, 3, 0, &line).h, (**u).dest.left);
    EXPECT_EQ(line, 1);
    // Justification shifts points.
    TH r = Make("ab", 0x14, Rect{0, 0, 100, 100});
    EXPECT_EQ(TXGetPoint(r, 0, 0, nullptr).h, (**r).dest.left + 100 - W("ab"));
    TH c = Make("ab  \n", 0x22, Rect{0, 0, 100, 100});
    Recalc(c);
    int32 destW = (**c).dest.right - (**c).dest.left;
    EXPECT_EQ(TXGetPoint(c, 0, 0, nullptr).h, (**c).dest.left + (destW - W("ab")) / 2);
}

TEST_F(Layouts, OffsetsOfPoints) {
    TH t = Make("mm\nabc\n", 2, Rect{0, 0, 100, 100}, mono_);  // 6 pixels a character
    int32 left = (**t).dest.left;
    struct Case {
        int16 v, h;
        int32 offset;
    } cases[] = {
        {-5, 50, 0},                                   // above the text
        {5, int16(left + 2), 0},                       // nearer the left boundary
        {5, int16(left + 3), 1},                       // a tie goes right
        {5, int16(left + 4), 1},
        {5, int16(left + 90), 2},                      // right of the line: before its line end
        {5, -50, 0},
        {15, int16(left + 17), 6},
        {15, int16(left + 200), 6},
        {25, int16(left + 50), 7},                     // the empty last line
        {40, 0, 7},                                    // below the text
    };
    for (const Case &c : cases) {
        Point pt{c.v, c.h};
        EXPECT_EQ(TXGetOffset(t, &pt, 0), c.offset) << c.v << "," << c.h;
    }
    // Flags 1 records whether the caret belongs to the start of its line.
    Point atStart{5, int16(left + 1)}, inside{5, int16(left + 10)};
    TXGetOffset(t, &atStart, 1 | kTextStateCaretNext);
    EXPECT_TRUE((**t).state & kTextStateCaretNext);
    TXGetOffset(t, &inside, 1 | kTextStateCaretNext | kTextStateAnchorNext);
    EXPECT_FALSE((**t).state & (kTextStateCaretNext | kTextStateAnchorNext));
    // Flags 2 drags to line starts above the view and line ends below it.
    (**t).view.top = 12;
    (**t).view.bottom = 20;
    Point above{5, int16(left + 10)}, below{15, int16(left + 10)};
    (**t).view.bottom = 14;
    EXPECT_EQ(TXGetOffset(t, &above, 2), 0);
    EXPECT_EQ(TXGetOffset(t, &below, 2), 6);
    EXPECT_EQ(TXGetOffset(t, &below, 0), 5);
}

TEST_F(Layouts, CharacterSteps) {
    TH t = Make("abc", 4);
    struct Case {
        int32 offset, dir, want;
    } cases[] = {{0, -1, 0}, {1, -1, 0}, {3, 1, 3}, {2, 1, 3}, {9, -1, 3}, {-4, 1, 0}, {9, 1, 3}, {-4, -1, 0}};
    for (const Case &c : cases) EXPECT_EQ(TXPrevNextChar(t, c.offset, c.dir), c.want) << c.offset << " " << c.dir;
}

// ---- Scrolling ----

class Scrolling : public Layouts {
protected:
    // Twenty lines of 11 pixels in a view 50 high.
    TH Tall() {
        std::string s;
        for (int i = 0; i < 20; ++i) s += "line\n";
        s.pop_back();
        return Make(s, 0x1402, Rect{0, 0, 50, 116}, mono_);
    }
    int32 Scrolled(TH t) { return (**t).view.top - (**t).dest.top; }
};

TEST_F(Scrolling, VerticalParts) {
    TH t = Tall();
    Recalc(t);
    struct Step {
        int32 part;
        int32 after;  // view top - destination top afterwards
    } steps[] = {
        {2, 0},                       // line up at the top: nothing
        {3, 11},                      // line down
        {int32(0x80000000u) + 5, 5},  // to an absolute position
        {2, 0},                       // up to the line's top
        {int32(0x80000000u) + 5, 5},
        {3, 22},                      // the line after the first whose top is below
        {7, 55},                      // page down: the last whole line comes to the top
        {6, 16},                      // page up: line 5's bottom to the view's bottom
        {int32(0x80000000u) + 9999, 170},  // pinned to the range
        {3, 170},                     // at the bottom: nothing
        {7, 170},
        {6, 137},
    };
    for (const Step &s : steps) {
        DoTScroll(t, s.part, 0);
        EXPECT_EQ(Scrolled(t), s.after) << std::hex << s.part;
    }
    // A text shorter than its view does not scroll.
    TH small = Make("a\nb", 0x1402, Rect{0, 0, 50, 116}, mono_);
    DoTScroll(small, 7, 0);
    DoTScroll(small, 3, 0);
    EXPECT_EQ(Scrolled(small), 0);
}

TEST_F(Scrolling, HorizontalPartsAndScrollingToOffsets) {
    std::string wide(50, 'x');  // 300 pixels in a view 100 wide
    TH t = Make(wide + "\nx", 0x2402, Rect{0, 0, 50, 100}, mono_);
    Recalc(t);
    auto shift = [&] { return (**t).view.left - (**t).dest.left + 1; };
    DoTScroll(t, 4, 0);
    EXPECT_EQ(shift(), 0);
    DoTScroll(t, 5, 0);
    EXPECT_EQ(shift(), 6);        // one "M" of the typing font
    DoTScroll(t, 9, 0);
    EXPECT_EQ(shift(), 106);      // a page
    DoTScroll(t, int32(0x80000000u | 0x40000000u) + 9999, 0);
    EXPECT_EQ(shift(), 201);      // the range: width + 1 - view width
    DoTScroll(t, 8, 0);
    EXPECT_EQ(shift(), 101);
    DoTScroll(t, int32(0x80000000u | 0x40000000u), 0);
    EXPECT_EQ(shift(), 0);
    // The last character of the long line scrolls into view; the start again.
    EXPECT_EQ(TScrollToOffset(t, 49, 0), 1);
    EXPECT_GE((**t).view.right, TXGetPoint(t, 50, 0, nullptr).h);
    EXPECT_EQ(TScrollToOffset(t, 49, 0), 0);
    EXPECT_EQ(TScrollToOffset(t, 51, 0), 1);
    EXPECT_EQ(shift(), 0);
    // Wrapped text never scrolls sideways.
    TH w = Make(wide, 0x1401, Rect{0, 0, 20, 100}, mono_);
    EXPECT_EQ(TScrollToOffset(w, 49, 0), 1);
    EXPECT_EQ((**w).dest.left, 1);
    EXPECT_LT((**w).dest.top, 0);
}

TEST_F(Scrolling, ASoftBreakBelongsToTheLineChosenByTheCaretState) {
    // Line 1 starts at 18 inside the paragraph; the view shows line 0 only.
    const std::string five = "aaaaa bbbbb ccccc ddddd eeeee";
    for (bool next : {false, true}) {
        TH t = Make(five, 0x1404, Rect{0, 0, 11, 116});
        if (next) (**t).state |= kTextStateCaretNext;
        EXPECT_EQ(TScrollToOffset(t, 18, 0), next ? 1 : 0) << next;
        EXPECT_EQ(Scrolled(t), next ? 11 : 0);
    }
    // After a line feed the next line is meant either way.
    TH t = Make("ab\ncd", 0x1404, Rect{0, 0, 11, 116});
    EXPECT_EQ(TScrollToOffset(t, 3, 0), 1);
}

TEST_F(Scrolling, LinesToTheTopOrBottomAndTheTopLine) {
    TH t = Tall();
    int32 line = -1;
    EXPECT_EQ(TScrollLineTo(t, 5, 1, 0), -55);
    EXPECT_EQ(TGetTopLine(t, &line), -11);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(TScrollLineTo(t, 0, 1, 0), 55);  // back to the top
    EXPECT_EQ(Scrolled(t), 0);
    EXPECT_EQ(TScrollLineTo(t, 2, 3, 0), 0);   // already in view
    EXPECT_EQ(TScrollLineTo(t, 10, 3, 0), 50 - 121);    // line 9's bottom to the view's bottom
    EXPECT_EQ(TScrollLineTo(t, 19, 1, 0), 50 - 149);    // limited at the bottom
    EXPECT_EQ((**t).dest.bottom, (**t).view.bottom);
    EXPECT_EQ(TScrollLineTo(t, 0, 9, 0), 0);
}

TEST_F(Scrolling, ScrollingRedrawsAndAsksForTheBars) {
    static int32 bars;
    bars = 0;
    TextEditServices s{};
    s.drawScrollBars = [](TH) { ++bars; };
    TextEditSetHooks(s);
    TH t = Tall();
    DrawRecorder rec;
    DoTScroll(t, 3, 1);
    int32 d[2] = {0, 0};
    TXScroll(t, d, 1);  // nothing
    EXPECT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].op, kQBDDrawText);
    EXPECT_EQ(bars, 1);
    // Dragging below the view scrolls a line and reports the point outside.
    Point below{60, 10}, inside{10, 10};
    EXPECT_EQ(ScrollToPoint(t, &inside), 0);
    EXPECT_EQ(ScrollToPoint(t, &below), 1);
    EXPECT_EQ(Scrolled(t), 22);
}

// ---- Relayout after edits ----

struct Config {
    int32 mode;
    bool mono;
    int16 width;
};

std::string RandomBytes(std::mt19937 &rng, int n) {
    static const char alphabet[] = "aaaaabbbmw   \t\n\r/,:.iiMW";
    std::string s;
    for (int i = 0; i < n; ++i) s += alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

class Relayout : public Layouts {
protected:
    // The table and destination a full layout of the same record gives.
    void ExpectFull(TH t, const char *what) {
        std::vector<TextLine> have = Lines(t);
        TH full = Keep(TDuplicate(t, nullptr));
        std::vector<TextLine> want = Lines(full);
        ASSERT_EQ(have.size(), want.size()) << what;
        for (size_t i = 0; i < have.size(); ++i) {
            ASSERT_EQ(have[i].start, want[i].start) << what << " line " << i;
            ASSERT_EQ(have[i].height, want[i].height) << what << " line " << i;
            ASSERT_EQ(have[i].ascent, want[i].ascent) << what << " line " << i;
            ASSERT_EQ(have[i].width, want[i].width) << what << " line " << i;
            ASSERT_EQ(have[i].trimmedWidth, want[i].trimmedWidth) << what << " line " << i;
        }
        ASSERT_TRUE(DEqualRect32(&(**t).dest, &(**full).dest)) << what;
        Forget(full);
        TDispose(full);
    }
};

TEST_F(Relayout, SeededEditsGiveTheFullLayout) {
    const Config configs[] = {
        {4, false, 120},      {1, false, 120},     {0x14, false, 90},  {0x24, false, 150},
        {4, true, 100},       {0x11, true, 77},    {0x40004, true, 80}, {0x40004, false, 80},
        {0x20004, false, 90}, {0x20011, true, 60},
    };
    std::mt19937 rng(20261215);
    for (const Config &c : configs) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode << std::dec << " width " << c.width);
        TH t = Make(RandomBytes(rng, 400), c.mode, Rect{0, 0, 200, c.width}, c.mono ? mono_ : app_);
        Recalc(t);
        for (int n = 0; n < 40; ++n) {
            int edits = rng() % 5 == 0 ? 2 : 1;
            for (int e = 0; e < edits; ++e) {
                int32 len = int32(Text(t).size());
                int32 at = len ? int32(rng() % uint32(len + 1)) : 0;
                int32 removed = rng() % 3 == 0 ? int32(rng() % 6) : 0;
                if (at + removed > len) removed = len - at;
                std::string in = rng() % 4 == 0 ? "" : RandomBytes(rng, 1 + int(rng() % 4));
                Edit(t, at, removed, in);
            }
            ExpectFull(t, ("edit " + std::to_string(n)).c_str());
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Relayout, EditsFarApartBeforeOneLayoutAreBothLaidOut) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "aaaa bbbb cccc ";
    TH t = Make(text, 4, Rect{0, 0, 200, 100});
    Recalc(t);
    Edit(t, 5, 0, "xxxxxxxxxxxxxxx ");
    Edit(t, 700, 4, "");
    ExpectFull(t, "a later edit past the first");
    Edit(t, 600, 0, "yyyyyyyyyy ");
    Edit(t, 20, 0, "zz ");
    ExpectFull(t, "an earlier edit before the first");
    Edit(t, 100, 50, "q");
    Edit(t, 90, 30, "rrrrrrrrrrrr ");
    ExpectFull(t, "a deletion over the first's end");
}

// Right-justified character wrapping: a line that took the blanks before a
// word leaves the next line starting at that word; a line ending at a line
// end is followed by one that wrapped and starts past its own blank. An edit
// that makes the first line give back a blank must let the next line keep
// that blank, since it ends at a line end, not meet the old line one byte on.
TEST_F(Relayout, ALineEndingAtALineEndKeepsABlankGivenBack) {
    struct Case {
        const char *text;
        std::vector<int32> before;
    } cases[] = {
        {"aaaa  bbbb\n cccccccccc", {0, 6, 12, 18}},
        {"aaaa  bbbb\r\n cccccccccc", {0, 6, 13, 19}},
        {"aaaa  bbbb\n\t\tcccccccccc", {0, 6, 13, 19}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.text)));
        TH t = Make(c.text, 0x11, Rect{0, 0, 200, 30});
        ASSERT_EQ(Starts(t), c.before);
        Edit(t, 0, 0, "a");
        ExpectFull(t, "a blank given back before a line end");
        EXPECT_EQ(Starts(t)[1], 6);
    }
}

TEST_F(Relayout, OnlyTheLinesAboutAnEditAreMeasured) {
    static const uint8 *base;
    static int32 lo, hi, calls;
    gTextMeasure = [](const char *text, int32 len, FontId font, int16 out[2]) {
        const uint8 *p = reinterpret_cast<const uint8 *>(text);
        if (base && p >= base && p < base + 1000000) {
            int32 at = int32(p - base);
            lo = std::min(lo, at);
            hi = std::max(hi, at + len);
        }
        ++calls;
        TTextSize(text, len, font, out);
    };
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < 300; ++i) text += RandomBytes(rng, 12) + " ";
    for (int32 mode : {4, 1, 0x14}) {
        SCOPED_TRACE(mode);
        TH t = Make(text, mode, Rect{0, 0, 200, 120});
        Recalc(t);
        for (int n = 0; n < 100; ++n) {
            std::vector<TextLine> old = Lines(t);
            int32 len = int32(Text(t).size());
            int32 at = int32(rng() % uint32(len));
            int32 removed = rng() % 2 ? 1 : 0;
            if (at + removed > len) removed = len - at;
            std::string in = rng() % 3 ? RandomBytes(rng, 1) : "";
            Edit(t, at, removed, in);
            int32 delta = int32(in.size()) - removed;
            // Lines from two before the edit's line to the first old line that
            // starts where a new one does after the edit, and no further.
            int32 i = 0;
            while (i < int32(old.size()) && old[size_t(i)].start <= at) ++i;
            int32 k = std::max(i - 2, 0);
            int32 from = k == 0 ? 0 : old[size_t(k)].start;
            base = TTextBytes(t);
            lo = INT32_MAX;
            hi = -1;
            calls = 0;
            Recalc(t);
            base = nullptr;
            std::set<int32> oldStarts;
            for (const TextLine &l : old)
                if (l.start > at + removed) oldStarts.insert(l.start + delta);
            // The first unchanged line is measured as far as deciding where the
            // line before it ends takes: its first word.
            int32 to = int32(Text(t).size());
            std::vector<TextLine> now = Lines(t);
            for (size_t q = 0; q < now.size(); ++q)
                if (now[q].start > at + int32(in.size()) && oldStarts.count(now[q].start) && now[q].start < to) {
                    to = q + 1 < now.size() ? now[q + 1].start : to;
                    break;
                }
            // A right-justified line that takes back its leading blanks is laid
            // out from the line before it.
            for (size_t q = 1; q < now.size() && q < old.size(); ++q)
                if (now[q].start != old[q].start) {
                    from = std::min(from, now[q - 1].start);
                    break;
                }
            if (calls) {
                EXPECT_GE(lo, from) << "edit " << n << " at " << at;
                EXPECT_LE(hi, to) << "edit " << n << " at " << at;
            }
            EXPECT_LE(hi - lo, 4 * 120) << "edit " << n;  // a few lines, not the text
        }
    }
}

}  // namespace
