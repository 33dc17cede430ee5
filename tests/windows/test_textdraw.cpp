// Text drawing on the test server's screens at 24, 16 and 8 bits and on a
// one-bit pixmap: boxes (transparent labels, empty boxes, centring, dimmed
// text, underline and strike-out) and records (drawn by lines once
// scrolled, coloured runs, a highlight that survives the redraw), and the
// recording of both slots while the port records a picture.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/drawrecord.h"
#include "graphics/drawtext.h"
#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/fontmgr.h"
#include "windows/scrollbar.h"
#include "windows/textdraw.h"
#include "windows/textedit.h"
#include "windows/textedit_internal.h"
#include "windows/textint.h"
#include "windows/textrec.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/sbartest.h"
#include "tests/windows/textfixture.h"
#include "tests/windows/textport.h"

QB_PLATFORM_TESTS(occurrences);

namespace {

// The pixels of one colour inside an area: how many, and their bounds.
struct Ink {
    int32 count = 0;
    Rect bounds = {INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
};

class TextDraw : public WithTextPort<XPortScreens>, protected TextRecords {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTextPort(GetParam()));
        int16 size[2];
        TTextSize("M", 1, gMonoFont, size);
        charW_ = size[1];
        ASSERT_GT(charW_, 0);
        ASSERT_EQ(TGetFontSizes(gMonoFont, &ascent_, &descent_, &leading_), 0);
    }
    void TearDown() override {
        DisposeRecords();
        for (FontId f : fonts_) TDisposeFont(f);
        FinishTextPort();
    }
    bool OneBit() const { return GetParam().oneBit; }

    Ink InkOf(const Rect &area, DColor colour) {
        const uint32_t want = Reading(colour);
        const std::vector<uint32_t> px = Read(area);
        const int32 w = area.right - area.left;
        Ink ink;
        for (int32 i = 0; i < int32(px.size()); i++) {
            if (px[size_t(i)] != want) continue;
            const int16 h = int16(area.left + i % w), v = int16(area.top + i / w);
            ink.count++;
            ink.bounds = Rect{std::min(ink.bounds.top, v), std::min(ink.bounds.left, h),
                              std::max(ink.bounds.bottom, int16(v + 1)), std::max(ink.bounds.right, int16(h + 1))};
        }
        return ink;
    }
    // Whether every pixel of the area reads as the colour.
    bool All(const Rect &area, DColor colour) {
        return InkOf(area, colour).count == (area.right - area.left) * (area.bottom - area.top);
    }
    FontId Styled(int32 style) {
        const FontId f = TModifyFont(gMonoFont, nullptr, 0, style, 0, kFontModStyleAdd);
        fonts_.push_back(f);
        return f;
    }
    TH Record(const std::string &text, int32 mode, Rect view, DColor background = kWhite, FontId font = -1) {
        return MakeRecord(view, mode, text, font < 0 ? gMonoFont : font, kBlack, background);
    }

    static constexpr Rect kPort = {0, 0, kHeight, kWidth};
    int32 charW_ = 0;
    int16 ascent_ = 0, descent_ = 0, leading_ = 0;
    std::vector<FontId> fonts_;
};

const Rect kBox = {10, 10, 40, 90};

// A transparent label draws its glyphs only: the pixels around and between
// them keep what was there.
TEST_P(TextDraw, ATransparentLabelDrawsGlyphsOnly) {
    const DColor under = OneBit() ? kBlack : kRed;
    const DColor glyphs = OneBit() ? kWhite : kBlack;
    FillRaw(kPort, under);
    const DColorBlock colours = {kBlack, kDColorNone, kWhite, kDColorNone};
    TBox(&kBox, kTextKindBox, "HHH", 3, gMonoFont, &colours);
    const Ink ink = InkOf(kBox, glyphs);
    EXPECT_GT(ink.count, 0);
    EXPECT_EQ(InkOf(kBox, under).count + ink.count, (kBox.right - kBox.left) * (kBox.bottom - kBox.top));
    // Between the strokes of the letters the label left the red.
    EXPECT_GT(InkOf(ink.bounds, under).count, 0);
    EXPECT_TRUE(All(Rect{0, 0, 10, kPort.right}, under));
    EXPECT_EQ(ink.bounds.left, kBox.left + 1);
}

// An empty text in an opaque box paints the box in its background.
TEST_P(TextDraw, AnEmptyTextPaintsAnOpaqueBox) {
    const DColorBlock colours = {kBlack, kBlue, kWhite, kBlack};
    TBox(&kBox, 0, "", 0, gMonoFont, &colours);
    const DColor painted = OneBit() ? kBlack : kBlue;
    EXPECT_TRUE(All(kBox, painted));
    EXPECT_EQ(InkOf(kPort, painted).count, (kBox.right - kBox.left) * (kBox.bottom - kBox.top));
}

// A centred box centres the string without its trailing blanks; the rest of
// an opaque box is painted around the glyphs' cells.
TEST_P(TextDraw, CentringIgnoresTrailingBlanks) {
    const DColorBlock colours = {kBlack, kWhite, kBlack, kWhite};
    const DColor back = OneBit() ? kWhite : kGreen;
    const DColorBlock green = {kBlack, back, kBlack, kWhite};
    std::vector<std::vector<uint32_t>> pictures;
    for (const char *text : {"ab", "ab \t "}) {
        FillRaw(kPort, kRed);
        TBox(&kBox, kTextJustCenter, text, int32(strlen(text)), gMonoFont, &colours);
        pictures.push_back(Read(kBox));
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    FillRaw(kPort, kRed);
    TBox(&kBox, kTextJustCenter, "ab", 2, gMonoFont, &green);
    const Ink ink = InkOf(kBox, kBlack);
    ASSERT_GT(ink.count, 0);
    const int32 x = kBox.left + (kBox.right - kBox.left - 2 * charW_) / 2;
    EXPECT_GE(ink.bounds.left, x);
    EXPECT_LE(ink.bounds.right, x + 2 * charW_);
    if (!OneBit()) {
        EXPECT_EQ(InkOf(kBox, kRed).count, 0);
    }
}

// A one-line record at rest is drawn as a box one pixel in from the view's
// left; scrolled by a pixel it is laid out and drawn by lines at the
// destination's left edge.
TEST_P(TextDraw, ARecordScrolledByOnePixelIsDrawnByLines) {
    const Rect view = {10, 10, 30, 90};
    TH t = Record("HIH", kTextKindOneLine, view);
    CountXDoorCalls();
    TDraw(t);
    const Ink atRest = InkOf(view, kBlack);
    ASSERT_GT(atRest.count, 0);
    EXPECT_EQ(atRest.bounds.left, view.left + 1);
    const int32 strings = gXDoorCounts[kXDoor_XDrawImageString];
    EXPECT_EQ(strings, 1);

    Recalc(t);
    (*t)->dest.left -= 1;
    (*t)->dest.right -= 1;
    FillRaw(kPort, kWhite);
    TDraw(t);
    const Ink scrolled = InkOf(view, kBlack);
    EXPECT_EQ(scrolled.count, atRest.count);
    EXPECT_EQ(scrolled.bounds.left, atRest.bounds.left - 1);
    EXPECT_EQ(scrolled.bounds.top, atRest.bounds.top);
    EXPECT_EQ(gXDoorCounts[kXDoor_XDrawImageString], strings + 1);
}

// Dimmed text: grey 0xCCCCCC on colour displays; black through a grey
// stipple on black-and-white ones and where the grey is the background's
// pixel. The text pen's pattern is black again afterwards.
TEST_P(TextDraw, DimmedTextIsGreyOrStippled) {
    const DColorBlock colours = {kBlack, kWhite, kBlack, kWhite};
    TBox(&kBox, 0, "HHHH", 4, gMonoFont, &colours);
    const int32 solid = InkOf(kBox, kBlack).count;
    ASSERT_GT(solid, 0);
    FillRaw(kPort, kWhite);
    TBox(&kBox, kTextEditDimmed, "HHHH", 4, gMonoFont, &colours);
    if (OneBit()) {
        const int32 stippled = InkOf(kBox, kBlack).count;
        EXPECT_GT(stippled, 0);
        EXPECT_LT(stippled, solid);
    } else {
        EXPECT_EQ(InkOf(kBox, kBlack).count, 0);
        EXPECT_EQ(InkOf(kBox, 0xCCCCCC).count, solid);
        // On a background of the grey itself the glyphs are stippled black.
        const DColorBlock grey = {kBlack, 0xCCCCCC, kBlack, kWhite};
        FillRaw(kPort, kWhite);
        TBox(&kBox, kTextEditDimmed, "HHHH", 4, gMonoFont, &grey);
        const int32 stippled = InkOf(kBox, kBlack).count;
        EXPECT_GT(stippled, 0);
        EXPECT_LT(stippled, solid);
        EXPECT_EQ(InkOf(kBox, kWhite).count, 0);
    }
    PenState pen{};
    ASSERT_EQ(DGetPenState(gTextPen, kPenPattern, &pen), mgNoErr);
    EXPECT_TRUE(EqualPattern(pen.pattern, gDBlackPat));
}

// Underline one pixel below the baseline (plus leading) as long as the
// string, strike-out through the middle of the ascent; by lines the rules
// are one pixel shorter than each piece.
TEST_P(TextDraw, UnderlineAndStrikeOutPositions) {
    const DColorBlock colours = {kBlack, kWhite, kBlack, kWhite};
    const int32 w = 2 * charW_;
    struct Case {
        int32 style;
        int32 row;  // below the box's or line's top
    };
    const Case cases[] = {{kFontStyleUnderline, ascent_ + leading_ + 1}, {kFontStyleStrike, (ascent_ + leading_) / 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const FontId font = Styled(c.style);
        FillRaw(kPort, kWhite);
        TBox(&kBox, 0, "ab", 2, font, &colours);
        const int16 y = int16(kBox.top + c.row);
        EXPECT_TRUE(All(Rect{y, kBox.left, int16(y + 1), int16(kBox.left + w)}, kBlack));
        EXPECT_TRUE(All(Rect{y, int16(kBox.left + w), int16(y + 1), kBox.right}, kWhite));
    }
    // A record of two lines is drawn by lines: the rule of "ab" on the
    // first line ends a pixel before the string's width.
    const FontId underline = Styled(kFontStyleUnderline);
    const Rect view = {10, 10, 50, 90};
    FillRaw(kPort, kWhite);
    TH t = Record("ab\ncd", kTextKindLineEnds, view, kWhite, underline);
    TDraw(t);
    const int16 y = int16(view.top + ascent_ + leading_ + 1);
    const int16 left = int16((*t)->dest.left);
    EXPECT_TRUE(All(Rect{y, left, int16(y + 1), int16(left + w - 1)}, kBlack));
    EXPECT_TRUE(All(Rect{y, int16(left + w - 1), int16(y + 1), view.right}, kWhite));
}

// A box's text drawn under a clip around its box (a table column's band, a
// pixel or two wider or narrower) shows, on seeded random boxes, texts, fonts, styles,
// justifications, colours and bands, what the box's own clipping shows:
// inside the band the pixels of the text drawn with the port unclipped,
// outside it the port as it was. Texts wider and taller than their boxes,
// with letters reaching above and below the font's lines.
TEST_P(TextDraw, ABandAroundTheBoxClipsAsTheBoxWould) {
    std::mt19937 random(1218);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(random); };
    const FontId fonts[] = {gMonoFont, gMGConfigSettings.appFont, Styled(kFontStyleItalic),
                            Styled(kFontStyleUnderline), Styled(kFontStyleStrike), Styled(kFontStyleOutline)};
    const char *const texts[] = {"1", "2,3", "gjy", "12345678901234", "x\xC5\xE7_|", "Mixed Text", "a\tb", "W"};
    const int32 justs[] = {0, kTextJustRight, kTextJustCenter};
    const DColor under = OneBit() ? kBlack : kRed;
    const DColorBlock opaque = {kBlack, kWhite, kBlack, kWhite}, clear = {kBlack, kDColorNone, kBlack, kWhite};
    for (int32 i = 0; i < 200; i++) {
        const int16 top = int16(pick(0, 40)), left = int16(pick(0, 60));
        const Rect box{top, left, int16(top + pick(1, 20)), int16(left + pick(1, 34))};
        const Rect band{int16(pick(0, 1) ? 0 : box.top + pick(-3, 3)), int16(box.left + pick(-2, 2)),
                        int16(pick(0, 1) ? kPort.bottom : box.bottom + pick(-3, 3)), int16(box.right + pick(-2, 2))};
        const char *text = texts[pick(0, 7)];
        const int32 flags = justs[pick(0, 2)] | (pick(0, 1) ? kTextKindBox : kTextKindOneLine);
        const FontId font = fonts[pick(0, 5)];
        const DColorBlock &colours = pick(0, 1) ? opaque : clear;
        SCOPED_TRACE("box " + std::to_string(i) + ": \"" + text + "\"");
        FillRaw(kPort, under);
        DSetClipRect(nullptr);
        TBox(&box, flags, text, int32(strlen(text)), font, &colours);
        const std::vector<uint32_t> whole = Read(kPort);
        FillRaw(kPort, under);
        DSetClipRect(&band);
        TBox(&box, flags, text, int32(strlen(text)), font, &colours);
        DSetClipRect(nullptr);
        const std::vector<uint32_t> banded = Read(kPort);
        const uint32_t was = Reading(under);
        for (int32 v = 0; v < kPort.bottom; v++)
            for (int32 h = 0; h < kPort.right; h++) {
                const size_t at = size_t(v * kPort.right + h);
                const bool inBand = v >= band.top && v < band.bottom && h >= band.left && h < band.right;
                ASSERT_EQ(banded[at], inBand ? whole[at] : was) << "at h " << h << ", v " << v;
            }
    }
}

// A box's text drawn with the text pen already in force, in whatever
// colours and pattern the box before left it, shows what it shows with no
// pen in force: on a seeded random run of boxes in random colours (none
// among them), fonts and dimming, each drawn both ways.
TEST_P(TextDraw, ABoxDrawsTheSameWhateverPenIsInForce) {
    std::mt19937 random(20261218);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(random); };
    const FontId fonts[] = {gMonoFont, gMGConfigSettings.appFont, Styled(kFontStyleUnderline)};
    const DColor colours[] = {kBlack, kWhite, kRed, kBlue, 0xCCCCCC, 0x123456, kDColorNone};
    const Rect box{10, 10, 30, 80};
    for (int32 i = 0; i < 200; i++) {
        // Transparent boxes half the time: an opaque one paints its
        // background in the normal pen first.
        const DColorBlock c{colours[pick(0, 6)], pick(0, 1) ? kDColorNone : colours[pick(0, 6)],
                            pick(0, 1) ? kBlack : kWhite, pick(0, 1) ? kWhite : kBlack};
        const int32 flags = (pick(0, 1) ? kTextEditDimmed : 0) | (pick(0, 1) ? kTextKindBox : 0);
        const FontId font = fonts[pick(0, 2)];
        SCOPED_TRACE("box " + std::to_string(i));
        FillRaw(kPort, kGreen);
        DInvalPen(0);
        TBox(&box, flags, "Wg,1", 4, font, &c);
        const std::vector<uint32_t> fresh = Read(kPort);
        FillRaw(kPort, kGreen);
        if (pick(0, 1)) {
            // The text pen as another box might have left it.
            PenState left{};
            left.fore = colours[pick(0, 5)];
            left.back = colours[pick(0, 5)];
            std::memcpy(left.pattern, pick(0, 1) ? gDBlackPat : gDGrayPat, sizeof(DPattern));
            if (pick(0, 1)) DSetPenState(gTextPen, kPenFore | kPenBack | kPenPattern, &left);
            DSelectPen(gTextPen, c.bwFore, c.bwBack);
        }
        TBox(&box, flags, "Wg,1", 4, font, &c);
        ASSERT_EQ(Read(kPort), fresh);
    }
}

// Two runs of a line are drawn in their own colours.
TEST_P(TextDraw, TwoColouredRunsKeepTheirColours) {
    const Rect view = {10, 4, 40, 92};
    TH t = Record("HHHH HHHH", kTextKindLineEnds, view);
    TSelectText(t, 5, 9);
    TXSetSelectionColour(t, kRed);
    TSelectText(t, 0, 0);
    ASSERT_EQ((*t)->runCount, 2);
    TDraw(t);
    const int16 left = int16((*t)->dest.left);
    const Rect first = {view.top, left, view.bottom, int16(left + 4 * charW_)};
    const Rect second = {view.top, int16(left + 5 * charW_), view.bottom, int16(left + 9 * charW_)};
    if (OneBit()) {
        EXPECT_GT(InkOf(first, kBlack).count, 0);
        EXPECT_EQ(InkOf(second, kBlack).count, InkOf(first, kBlack).count);
        return;
    }
    EXPECT_GT(InkOf(first, kBlack).count, 0);
    EXPECT_EQ(InkOf(first, kRed).count, 0);
    EXPECT_EQ(InkOf(second, kRed).count, InkOf(first, kBlack).count);
    EXPECT_EQ(InkOf(second, kBlack).count, 0);
}

// An opaque record drawn by lines leaves nothing of what was under its view:
// beside the glyphs' cells, after short lines, under trailing blanks and
// below the last line, scrolled or not.
TEST_P(TextDraw, AnOpaqueRecordCoversItsView) {
    const Rect view = {6, 4, 60, 92};
    TH t = Record("HHHH   \nH\n\nHHHHHHHHHHHHHHHHHHHH", kTextKindLineEnds, view, kBlue);
    Recalc(t);
    for (int32 dh : {0, -7}) {
        SCOPED_TRACE(dh);
        (*t)->dest.left += dh;
        (*t)->dest.right += dh;
        std::vector<std::vector<uint32_t>> pictures;
        for (DColor under : {kBlack, kRed, kWhite}) {
            FillRaw(kPort, under);
            TDraw(t);
            pictures.push_back(Read(view));
            EXPECT_TRUE(All(Rect{0, 0, view.top, kPort.right}, under));
        }
        EXPECT_EQ(pictures[0], pictures[1]);
        EXPECT_EQ(pictures[0], pictures[2]);
        EXPECT_GT(InkOf(view, OneBit() ? kWhite : kBlue).count, 0);
    }
}

// A chiselled box draws as TBox does; the hints are black on white, white on
// black while black-and-white text is inverted.
TEST_P(TextDraw, AChiselledBoxAndTheHints) {
    DColorBlock colours = {kRed, kWhite, 0x123456, 0x654321};
    EXPECT_EQ(GetHints(&colours), &colours);
    EXPECT_EQ(colours.bwFore, gBlackHint);
    EXPECT_EQ(colours.bwBack, gWhiteHint);
    gInvertBWText = 1;
    GetHints(&colours);
    gInvertBWText = 0;
    EXPECT_EQ(colours.bwFore, gWhiteHint);
    EXPECT_EQ(colours.bwBack, gBlackHint);
    GetHints(&colours);
    TBox(&kBox, kTextJustRight, "Hello", 5, gMonoFont, &colours);
    const std::vector<uint32_t> box = Read(kBox);
    FillRaw(kPort, kWhite);
    TChiselBox(&kBox, kTextJustRight, "Hello", 5, gMonoFont, &colours);
    EXPECT_EQ(Read(kBox), box);
    EXPECT_FALSE(All(kBox, kWhite));
}

// An active record whose highlight is shown keeps it across a redraw.
TEST_P(TextDraw, TheHighlightIsKeptByARedraw) {
    const Rect view = {10, 4, 40, 92};
    TH t = Record("HHHH\nHHHH", kTextKindLineEnds | kTextEditBlink, view);
    TSelectText(t, 0, 3);
    (*t)->state |= kTextStateActive;
    TDraw(t);
    TXToggleHilite(t);
    ASSERT_TRUE((*t)->state & kTextStateHilited);
    const int16 left = int16((*t)->dest.left);
    int16 size[2];
    TTextSize("M", 1, gMonoFont, size);
    const Rect selected = {view.top, left, int16(view.top + size[0]), int16(left + 3 * charW_)};
    const int32 inverted = InkOf(selected, kBlack).count;
    EXPECT_GT(inverted, (selected.bottom - selected.top) * (selected.right - selected.left) / 2);
    FillRaw(kPort, kWhite);
    TDraw(t);
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    EXPECT_EQ(InkOf(selected, kBlack).count, inverted);
    (*t)->state &= ~(kTextStateActive | kTextStateHilited);
}

// The bars right of and below the view show where the view lies in the
// destination; a hidden record draws none.
TEST_P(TextDraw, ScrollBarsShowTheViewInTheDestination) {
    const MGSystemSizeSettings sizes = gMGSystemSizeSettings;
    gMGSystemSizeSettings.vScrollWidth = 16;
    gMGSystemSizeSettings.hScrollHeight = 15;
    ASSERT_EQ(MakeTestArrows(), mgNoErr);
    const Rect outer = {4, 4, 60, 92};
    TH t = Record("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine", kTextKindLineEnds | kTextVScroll | kTextHScroll,
                  outer);
    Recalc(t);
    const int32 lineHeight = (*TLinesOf(t))->line[0].height;
    (*t)->dest.top -= 2 * lineHeight;
    (*t)->dest.bottom -= 2 * lineHeight;
    (*t)->dest.left -= 3;
    (*t)->dest.right -= 3;
    TDraw(t);
    const Rect view = (*t)->view;
    const Rect32 dest = (*t)->dest;
    const Rect vbar = {view.top, view.right, view.bottom, outer.right};
    const Rect hbar = {view.bottom, view.left, outer.bottom, view.right};
    ASSERT_EQ(vbar.right - vbar.left, 16);
    ASSERT_EQ(hbar.bottom - hbar.top, 15);
    const std::vector<uint32_t> drawnV = Read(vbar), drawnH = Read(hbar);
    FillRaw(kPort, kWhite);
    DrawSBar(&vbar, 2 * lineHeight, view.bottom - view.top, dest.bottom - dest.top, nullptr, nullptr, 1);
    DrawSBar(&hbar, view.left - dest.left, view.right - view.left, dest.right - dest.left, nullptr, nullptr, 0);
    EXPECT_EQ(Read(vbar), drawnV);
    EXPECT_EQ(Read(hbar), drawnH);
    EXPECT_FALSE(All(vbar, kWhite));

    FillRaw(kPort, kWhite);
    (*t)->state |= kTextStateHidden;
    DrawScroll(t);
    EXPECT_TRUE(All(kPort, kWhite));
    (*t)->state &= ~kTextStateHidden;
    ReleaseTestArrows();
    gMGSystemSizeSettings = sizes;
}

INSTANTIATE_TEST_SUITE_P(Screens, TextDraw, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

// ---- Recording ----

std::vector<std::vector<int32>> gRecorded;
std::vector<std::string> gRecordedText;

void RecordInto(const DRecordedOp *op) {
    std::vector<int32> r = {op->opcode};
    r.insert(r.end(), op->args, op->args + op->nArgs);
    gRecorded.push_back(r);
    gRecordedText.emplace_back(static_cast<const char *>(op->data), size_t(op->dataSize));
}

class TextDrawRecording : public TextDraw {};

// While the port records a picture both slots record themselves: the box
// with its length, rectangle, flags, text, font and colours; the record by
// its handle. Nothing reaches X.
TEST_P(TextDrawRecording, BothSlotsRecord) {
    TH t = Record("abc", kTextKindLineEnds, Rect{0, 0, 20, 50});
    const Rect frame = {0, 0, 100, 100};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
    ISetGPort(picture, Handle());
    ASSERT_TRUE(gPort.recording);
    DRecordHooks hooks{};
    hooks.recordOp = RecordInto;
    const DRecordHooks saved = DRecordSetHooks(hooks);
    gRecorded.clear();
    gRecordedText.clear();
    CountXDoorCalls();
    const DColorBlock colours = {kRed, kDColorNone, kBlack, kWhite};
    TBox(&kBox, kTextJustCenter, "xyz", 3, gMonoFont, &colours);
    TDraw(t);
    DRecordRestoreHooks(saved);
    const std::vector<std::vector<int32>> want = {
        {kDOpTextBox, 3, 10, 10, 40, 90, kTextJustCenter, gMonoFont, kRed, kDColorNone, kBlack, kWhite},
        {kDOpText, int32(uint32_t(uintptr_t(t)))},
    };
    EXPECT_EQ(gRecorded, want);
    EXPECT_EQ(gRecordedText, (std::vector<std::string>{"xyz", ""}));
    EXPECT_EQ(gXDoorCounts[kXDoor_XDrawImageString] + gXDoorCounts[kXDoor_XDrawString], 0);
    ISetGPort(portImage_, Handle());
}

INSTANTIATE_TEST_SUITE_P(Screens, TextDrawRecording, ::testing::Values(kXPortScreens[0]), ScreenParamName);

}  // namespace
