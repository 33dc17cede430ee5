// PostScript pages against the screen: each test picture is recorded, then
// played into a pixmap port of screen 0 and into a PostScript page that
// Ghostscript renders at 72 dots per inch, and the two are compared: fills
// equal, edges within one pixel, text by the bounding boxes of its ink
// within two pixels. A failing pair keeps both images (the test's folder is
// named in the failure). The text manager draws text on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/colormap.h"
#include "graphics/image.h"
#include "graphics/imageconv.h"
#include "graphics/pens.h"
#include "graphics/pictplay.h"
#include "graphics/psdraw.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
// X last: its macros must not reach the project's headers.
#include "fuzz/pstokens.h"
#include "tests/graphics/picttest.h"
#include "tests/graphics/pstest.h"
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/textfixture.h"
#include "tests/windows/textport.h"

QB_PLATFORM_TESTS(occurrences);

namespace {

// Ghostscript renders at 72 dots per inch, so one unit of the page is one pixel and the rendered
// image has to come out at exactly this size. The height also has to stay a multiple of 40,
// because CompareInk walks the page in bands of 40 rows.
constexpr int16 kPageW = 160;
constexpr int16 kPageH = 240;
constexpr Rect kFrame = {0, 0, kPageH, kPageW};

// How two renderings of one picture are compared.
enum class Compare { kPixels, kInk };

// The fixture of the tests below. A test calls StartOn first, makes its pens and fonts with Pen
// and Font, and then hands its drawing to Check. Pens, fonts and text records live until TearDown,
// so they outlast the recording and both playbacks of the picture.
class PSScreen : public WithTextPort<XPortTest>, protected TextRecords {
protected:
    // The port starts on the screen each test names (StartOn).
    void SetUp() override {}
    // Text records go before the fonts they were made with, and the text port is finished only
    // after everything created on it is gone. The folder is kept last, once a failure from any
    // earlier step has been counted.
    void TearDown() override {
        DisposeRecords();
        for (int32 pen : pens_) DDestroyPen(pen);
        for (FontId f : fonts_) TDisposeFont(f);
        gMGConfigSettings.postScriptLevel2 = level2_;
        FinishTextPort();
        if (HasFailure()) folder_.keep();
    }
    // A fatal assertion here leaves only this function, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE: without that they would go on drawing with no port set up.
    void StartOn(const XPortScreen &s) {
        ASSERT_NO_FATAL_FAILURE(StartTextPort(s));
        // As the application start-up's colour step does: pixels read back
        // from pixmaps map to palette indexes.
        MapXColorsToDColorIndex();
        // The setting is global to the program, so the value found here is saved and TearDown puts
        // it back for the tests that follow. The tests start with it on, whatever it was before.
        level2_ = gMGConfigSettings.postScriptLevel2;
        gMGConfigSettings.postScriptLevel2 = 1;
        // A port of the page's size.
        // The image owns the pixmap.
        const Pixmap pixmap = XCreatePixmap(display(), XDefaultRootWindow(display()), kPageW, kPageH, unsigned(depth_));
        const ImageID port = TestPixmapImage(kFrame, depth_, pixmap);
        ASSERT_NE(port, 0);
        pixmap_ = pixmap;
        portImage_ = port;
        // From here on drawing goes to the pixmap. Check relies on this when it plays the picture
        // for the screen side.
        ISetGPort(port, Handle());
    }
    // Builds the length-prefixed name TNewFont is given: "*-courier" becomes the byte 9 followed
    // by its nine characters, with no terminating zero. The buffer holds 64 bytes, so a name may
    // have at most 63 characters. The font is disposed of in TearDown, not by the caller.
    FontId Font(const char *name, int32 size, int32 style = 0, int32 weight = 0) {
        uint8 p[64];
        p[0] = uint8(strlen(name));
        memcpy(p + 1, name, p[0]);
        const FontId f = TNewFont(p, size, style, weight);
        fonts_.push_back(f);
        return f;
    }
    // Makes a pen from a complete state and remembers it for TearDown. Exactly eight bytes are
    // read from pattern, so it must point to at least that many. The check of the new pen's number
    // is not fatal: a test goes on after it and is reported as failed.
    int32 Pen(DColor fore, DColor back, const uint8 *pattern, int16 mode = kDModeCopy, int16 width = 1,
              int32 style = 0) {
        PenState s{};
        s.fore = fore;
        s.back = back;
        memcpy(s.pattern, pattern, 8);
        s.mode = mode;
        s.width = width;
        s.lineStyle = style;
        const int32 pen = DNewPen(-1, kPenAll, &s);
        EXPECT_GT(pen, 1);
        pens_.push_back(pen);
        return pen;
    }

    // Records draw as a picture, plays it on the screen port and into a
    // page (scaled by factor about the origin through a section when not
    // 1), and compares the two in how.
    // Curved edges (tolerance 2) differ by one pixel more: the screen fills
    // ovals and arcs one pixel inside their rectangle.
    void Check(const char *name, const std::function<void()> &draw, Compare how, int32 pageDepth = 24,
               float32 factor = 1.0f, int tolerance = 1) {
        SCOPED_TRACE(name);
        // A new pixmap has undefined contents, and an earlier Check may have drawn on this one.
        // White matches the blank paper the page starts from.
        FillRaw(kFrame, kWhite);
        // The drawing is recorded rather than run once per device, so that both sides play back
        // the same operations and a difference can only come from how they are drawn.
        const ImageID picture = RecordPicture(kFrame, 0, draw);
        ASSERT_NE(picture, 0);
        Rect screenDest = kFrame;
        // The two sides are scaled in different ways. At 0.5 the screen plays the picture into a
        // rectangle 120 high and 80 wide, while the page plays it at full size inside a section
        // scaled by PSScaleSet.
        if (factor != 1.0f) screenDest = Rect{0, 0, int16(kPageH * factor), int16(kPageW * factor)};
        IDrawPicture(picture, 0, &screenDest);
        std::vector<uint32_t> screen = Read(kFrame);
        if (depth_ == 1) {
            // One-bit pixels read back as the colours they stand for.
            const uint32_t white = Reading(kWhite);
            // The rendered page is read as RRGGBB values, so the screen's pixels are brought to
            // the same form: the reading of white becomes FFFFFF and every other reading 000000.
            for (uint32_t &p : screen) p = p == white ? 0xFFFFFF : 0x000000;
        }

        // The name of the check is also the stem of its files, so two checks in one test need
        // different names or the second overwrites the first's output.
        const std::string ps = folder_.Path(std::string(name) + ".ps");
        File file = PSCreatePageFile(ps);
        ASSERT_NE(file, nullptr);
        UHandle record = TestPrintRecord(kFrame);
        ImageID page = 0;
        ASSERT_EQ(ICreatePostScript(Handle(), pageDepth, file, &page, record), mgNoErr);
        IPortSave save{};
        // Cleared just before the page is drawn, so that the check after closing reports an error
        // of this page and not one left by earlier work.
        gPError = mgNoErr;
        // IOpen fills save and IClose takes it back, so the two must stay paired. The scaled
        // section is opened and ended between them, while the page is the port being drawn to.
        IOpen(page, &save);
        if (factor != 1.0f) PSScaleSet(&factor, 0, 0);
        IDrawPicture(picture, 0, &kFrame);
        if (factor != 1.0f) PSScaleReset();
        IClose(page, &save);
        // The order matters: the page is closed and released while its file is still open, and the
        // file is closed before it is read back and rendered, so that nothing written is still
        // waiting in a buffer.
        IRelease(page);
        IRelease(picture);
        FMClose(file);
        AZDisposeHandle(record);
        EXPECT_EQ(gPError, mgNoErr);
        // Not fatal on purpose of the result: a page with a bad token is still rendered and
        // compared, so one run shows both findings.
        EXPECT_EQ(PSCheckTokens(PSReadFile(ps)), "");
        const std::string png = folder_.Path(std::string(name) + ".png");
        ASSERT_TRUE(PSRender(ps, kPageW, kPageH, png));
        int w = 0, h = 0;
        const std::vector<uint32_t> printed = PSReadPng(png, &w, &h);
        // The comparisons index both images as kPageW by kPageH without looking at their sizes, so
        // a page of another size must stop the check here.
        ASSERT_EQ(w, kPageW);
        ASSERT_EQ(h, kPageH);
        const std::string differs = how == Compare::kPixels ? ComparePixels(screen, printed, tolerance) : CompareInk(screen, printed);
        if (!differs.empty()) {
            PSWritePng(folder_.Path(std::string(name) + "-screen.png"), screen, kPageW, kPageH);
            // The marked copy shows every unequal pixel in magenta, including those within the
            // tolerance. It can therefore show more pixels than the count in the message, which
            // covers only the ones beyond it.
            std::vector<uint32_t> marked = screen;
            for (size_t i = 0; i < marked.size(); i++)
                if (screen[i] != printed[i]) marked[i] = 0xFF00FF;
            PSWritePng(folder_.Path(std::string(name) + "-differences.png"), marked, kPageW, kPageH);
            ADD_FAILURE() << differs << "; the screen and the page are in " << folder_.dir();
        }
    }

    // Every pixel that differs has its colour on the other side within the
    // tolerance, both ways.
    static std::string ComparePixels(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance) {
        // Looks for the exact colour c in the square around (x, y): 9 pixels at tolerance 1, 25 at
        // tolerance 2, fewer at the page's border. The tolerance is one of place only, so a
        // slightly different shade does not match.
        auto near = [tolerance](const std::vector<uint32_t> &img, int x, int y, uint32_t c) {
            for (int dy = -tolerance; dy <= tolerance; dy++)
                for (int dx = -tolerance; dx <= tolerance; dx++) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < kPageW && yy < kPageH && img[size_t(yy * kPageW + xx)] == c)
                        return true;
                }
            return false;
        };
        int bad = 0;
        std::string first;
        for (int y = 0; y < kPageH; y++)
            for (int x = 0; x < kPageW; x++) {
                const uint32_t s = a[size_t(y * kPageW + x)], p = b[size_t(y * kPageW + x)];
                // Both directions are needed. If an edge sits one column further left on the page,
                // each side's colour is found one pixel away on the other and the pixel passes. A
                // stray dot on a white page is caught only by the second search: the screen's
                // white is found all around the dot, but the dot's colour is nowhere near on the
                // screen.
                if (s == p || (near(b, x, y, s) && near(a, x, y, p))) continue;
                // All bad pixels are counted, but only the first, going row by row from the top,
                // is described.
                if (!bad++) {
                    char text[96];
                    snprintf(text, sizeof text, "(%d, %d): screen %06X, page %06X", x, y, s, p);
                    first = text;
                }
            }
        return bad ? std::to_string(bad) + " pixels differ beyond an edge, the first at " + first : std::string();
    }

    // The ink (pixels that are not white) of each 40-pixel band of rows has
    // the same bounding box within two pixels.
    static std::string CompareInk(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
        // Bands keep one line of text from hiding another: with a single box for the whole page, a
        // shifted line in the middle would leave the outer bounds unchanged. Tests using this
        // comparison therefore place their texts in bands of their own. The first band that
        // differs ends the search.
        for (int band = 0; band < kPageH; band += 40) {
            auto box = [&](const std::vector<uint32_t> &img) {
                // Starts inside out, so that the first ink pixel sets all four sides; bottom and
                // right are the last inked row and column, not one past them. A band with no ink
                // keeps these values: two blank bands agree, while a blank one against an inked
                // one differs by far more than two pixels.
                Rect r = {kPageH, kPageW, -1, -1};
                for (int y = band; y < band + 40; y++)
                    for (int x = 0; x < kPageW; x++)
                        if (img[size_t(y * kPageW + x)] != 0xFFFFFF) {
                            r.top = int16(std::min<int>(r.top, y)), r.bottom = int16(std::max<int>(r.bottom, y));
                            r.left = int16(std::min<int>(r.left, x)), r.right = int16(std::max<int>(r.right, x));
                        }
                return r;
            };
            const Rect s = box(a), p = box(b);
            // Only the extents are compared, not the shapes, since the two sides may rasterise the
            // same letters differently.
            if (std::abs(s.top - p.top) > 2 || std::abs(s.left - p.left) > 2 || std::abs(s.bottom - p.bottom) > 2 ||
                std::abs(s.right - p.right) > 2)
                return "the ink of rows " + std::to_string(band) + "-" + std::to_string(band + 39) +
                       " differs: screen " + std::to_string(s.left) + "," + std::to_string(s.top) + " to " +
                       std::to_string(s.right) + "," + std::to_string(s.bottom) + ", page " + std::to_string(p.left) +
                       "," + std::to_string(p.top) + " to " + std::to_string(p.right) + "," +
                       std::to_string(p.bottom);
        }
        return {};
    }

    PSTestFolder folder_;
    std::vector<int32> pens_;
    std::vector<FontId> fonts_;
    // The "postScriptLevel2" setting as StartOn found it.
    int32 level2_ = 0;
};

// Fills in the standard patterns, copying and or-ing, and a solid fill.
void DrawPatterns(const std::vector<int32> &pens) {
    // Squares of 32 pixels on a 40-pixel grid, four to a row. Pen 5, for example, lands in the
    // second row and second column, at top 48 and left 48. The fourth column ends at 160, exactly
    // the page's width, and six rows would be the most that fit.
    int16 top = 8;
    for (size_t i = 0; i < pens.size(); i++) {
        const int16 left = int16(8 + (i % 4) * 40);
        // Index 0 is also divisible by four; without the first test the grid would start one row
        // too low.
        if (i && i % 4 == 0) top += 40;
        DSelectPen(pens[i], kBlack, kWhite);
        const Rect r = {top, left, int16(top + 32), int16(left + 32)};
        DPaintRect(&r);
    }
}

TEST_F(PSScreen, PatternsInEachModeFillAsOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    std::vector<int32> pens;
    const uint8 *patterns[] = {gDGrayPat, gDLtGrayPat, gDDkGrayPat, gDLeftDiag4x4, gDLeftDiag2x2,
                               gDLeftDiag5x3, gDLeftDiagXor5x3, gDSelectPat};
    // Red and blue rather than black and white: neither is the paper's colour, so the pixels of
    // the pattern and those between them can both be told from places left unpainted.
    for (const uint8 *p : patterns) pens.push_back(Pen(kRed, kBlue, p));
    for (const uint8 *p : {gDGrayPat, gDLeftDiag4x4, gDSelectPat}) pens.push_back(Pen(kGreen, kBlue, p, kDModeOr));
    pens.push_back(Pen(0x336699, kWhite, gDBlackPat));
    Check("patterns", [&] { DrawPatterns(pens); }, Compare::kPixels);
}

TEST_F(PSScreen, ShapesArcsAndPolygonsDrawAsOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    const int32 gray = Pen(kBlack, kWhite, gDGrayPat);
    Check("shapes",
          [&] {
              DSelectNormPen(kRed, kBlack);
              const Rect a = {10, 10, 50, 70};
              DPaintRect(&a);
              DSelectNormPen(kBlack, kBlack);
              const Rect b = {10, 80, 50, 150};
              DFrameRect(&b);
              const Rect c = {60, 10, 100, 70};
              DPaintOval(&c);
              DSelectNormPen(kBlue, kBlack);
              const Rect d = {60, 80, 100, 150};
              DPaintArc(&d, 0, 90);
              // The second angle is negative here and positive above, so arcs in both directions
              // are covered.
              DPaintArc(&d, 180, -45);
              DSelectNormPen(kGreen, kBlack);
              const Rect e = {110, 10, 150, 70};
              DPaintRoundRect(&e, 16, 16);
              // The count passed with a polygon is that of its sides, one less than the points in
              // the array, whose last point repeats the first: 3 for these four points, 4 for the
              // five of quad below.
              const Point tri[] = {{110, 80}, {150, 80}, {150, 150}, {110, 80}};
              DPaintPoly(tri, 3, 0);
              DSelectPen(gray, kBlack, kWhite);
              const Rect f = {160, 10, 200, 70};
              DPaintOval(&f);
              const Point quad[] = {{160, 80}, {160, 150}, {200, 150}, {200, 80}, {160, 80}};
              DPaintPoly(quad, 4, 0);
              DSelectNormPen(kBlack, kBlack);
              // Moves, lines and single pixels take the horizontal position first, while Rect and
              // Point list the vertical one first. This is a horizontal line at row 220; read the
              // other way round, it would lie outside the page's 160 columns.
              DMoveTo(10, 220);
              DLineTo(150, 220);
              DMoveTo(10, 210);
              DLineTo(10, 236);
              DSetPixel(100, 230);
          },
          Compare::kPixels, 24, 1.0f, 2);
}

TEST_F(PSScreen, FramesAndArcsStrokeWithinAPixelOfTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    // Three pixels wide, so the last two frames show whether a thick line falls on the same side
    // of its rectangle on the page as on the screen.
    const int32 wide = Pen(kBlue, kWhite, gDBlackPat, kDModeCopy, 3);
    Check("frames",
          [&] {
              DSelectNormPen(kBlack, kBlack);
              const Rect a = {10, 10, 60, 70};
              DFrameOval(&a);
              const Rect b = {10, 80, 60, 150};
              DFrameRoundRect(&b, 20, 20);
              const Rect c = {70, 10, 130, 70};
              DFrameArc(&c, 0, 90);
              DFrameArc(&c, 180, -90);
              // An open line: four points give three segments, and the last point is not joined to
              // the first.
              const Point zig[] = {{70, 80}, {100, 100}, {70, 120}, {100, 140}};
              DPolyLine(zig, 3);
              DSelectPen(wide, kBlack, kWhite);
              const Rect d = {140, 10, 200, 70};
              DFrameRect(&d);
              const Rect e = {140, 80, 200, 150};
              DFrameOval(&e);
          },
          Compare::kPixels, 24, 1.0f, 2);
}

TEST_F(PSScreen, IconsMasksPixmapsAndBitsDrawAsOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    uint8 icon[kIconDataSize], mask[kIconDataSize], icl8[kIcl8DataSize];
    TestIconRows(icon, 4, 4, 28, 28);
    TestIconRows(mask, 0, 0, 32, 16);
    // Gives each of the 256 palette indexes a run of four pixels: each row holds eight indexes,
    // from 0 in the top left corner to 31 * 8 + 7 = 255 in the bottom right.
    for (int i = 0; i < kIcl8DataSize; i++) icl8[i] = uint8((i / 32) * 8 + (i % 32) / 4);
    const ImageID plain = TestIconImage(kImageICON, icon);
    const ImageID family = TestIconFamily(icon, mask);
    const ImageID colour = TestIconImage(kImageIcl8, icl8);
    // A 24-bit pixmap of colour bands.
    const Rect pixRect = {0, 0, 20, 40};
    ImageID pixmap = 0;
    ASSERT_EQ(ICreatePixmap(Handle(), &pixRect, 24, &pixmap), mgNoErr);
    // Three bytes a pixel with no padding between rows, so a row takes 40 * 3 = 120 bytes, the row
    // length given to IPutHostBits below. The largest values, 39 * 6 = 234 and 19 * 12 = 228,
    // still fit a byte.
    std::vector<uint8> rgb(size_t(40 * 20 * 3));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) {
            uint8 *p = &rgb[size_t((y * 40 + x) * 3)];
            p[0] = uint8(x * 6), p[1] = uint8(y * 12), p[2] = uint8(x < 20 ? 0x20 : 0xE0);
        }
    ASSERT_EQ(IPutHostBits(pixmap, 0, 24, &pixRect, 120, rgb.data(), 0), 0);
    // Bits records of 1, 8 and 24 bits, the 8-bit one through a table.
    static const uint8 oneBit[] = {0xF0, 0x00, 0x0F, 0x00, 0xAA, 0x00, 0x55, 0x00};
    static const uint8 eight[] = {0, 1, 2, 3, 3, 2, 1, 0};
    static const DBitsColor table[] = {{0, 0, 0, 0}, {1, 0xFFFF, 0, 0}, {2, 0, 0xFFFF, 0}, {3, 0, 0, 0xFFFF}};
    static const uint8 deep[] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0x80, 0x80, 0x80, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0};
    const DColorBlock colours = {kBlack, kWhite, kBlack, kWhite};
    const DColorBlock tinted = {kRed, 0xFFFF00, kBlack, kWhite};
    Check("images",
          [&] {
              const Rect a = {8, 8, 40, 40};
              IDraw(plain, nullptr, &a, &tinted);
              const Rect b = {8, 56, 40, 88};
              IDraw(family, nullptr, &b, &colours);
              const Rect c = {8, 104, 40, 136};
              IDraw(colour, nullptr, &c, &colours);
              const Rect d = {56, 8, 76, 48};
              IDraw(pixmap, nullptr, &d, &colours);
              // The first field matches the size of the data in bytes: 8 here, 8 for the next
              // record and 18 for the last. The small sources are enlarged 8 times here and 20
              // times below, so every source pixel becomes a block much larger than the one-pixel
              // tolerance and a wrong one cannot pass as an edge.
              const DBitsRec bits1 = {8, {0, 0, 4, 8}, {96, 8, 128, 72}, 1, kBlue, kWhite, 0, 0};
              DDrawBits(&bits1, nullptr, oneBit);
              // The 4 near the end matches the number of entries in the colour table; the two
              // records drawn without a table have 0 there.
              const DBitsRec bits8 = {8, {0, 0, 2, 4}, {96, 80, 136, 160}, 8, kBlack, kWhite, 4, 0};
              DDrawBits(&bits8, table, eight);
              const DBitsRec bits24 = {18, {0, 0, 2, 3}, {150, 8, 190, 68}, 24, kBlack, kWhite, 0, 0};
              DDrawBits(&bits24, nullptr, deep);
          },
          Compare::kPixels);
}

TEST_F(PSScreen, AnEightBitPixmapIsReadBackAndWrittenInColourOrGrey) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[2]));
    // Stripes of the system palette's white (0) and black (255), 4 wide.
    const Rect pixRect = {0, 0, 16, 32};
    ImageID pixmap = 0;
    ASSERT_EQ(ICreatePixmap(Handle(), &pixRect, 8, &pixmap), mgNoErr);
    std::vector<uint8> indexes(32 * 16);
    for (size_t i = 0; i < indexes.size(); i++) indexes[i] = (i % 32) / 4 % 2 ? 255 : 0;
    ASSERT_EQ(IPutHostBits(pixmap, 0, 8, &pixRect, 32, indexes.data(), 0), 0);
    const DColorBlock colours = {kBlack, kWhite, kBlack, kWhite};
    const Rect dest = {20, 20, 36, 52};
    // StartOn has left "postScriptLevel2" on, so this first pass covers the colour output; the
    // second pass below draws the same pixmap with it off.
    Check("pixmap8", [&] { IDraw(pixmap, nullptr, &dest, &colours); }, Compare::kPixels);

    // With "postScriptLevel2" off: grey samples, two digits a pixel.
    gMGConfigSettings.postScriptLevel2 = 0;
    const std::string ps = folder_.Path("grey.ps");
    File file = PSCreatePageFile(ps);
    ASSERT_NE(file, nullptr);
    UHandle record = TestPrintRecord(kFrame);
    ImageID page = 0;
    ASSERT_EQ(ICreatePostScript(Handle(), 8, file, &page, record), mgNoErr);
    IPortSave save{};
    IOpen(page, &save);
    IDraw(pixmap, nullptr, &dest, &colours);
    IClose(page, &save);
    IRelease(page);
    FMClose(file);
    AZDisposeHandle(record);
    const std::string text = PSReadFile(ps);
    std::string row;
    // The expected digits of one row: FC four times, 00 four times, and so on, 64 digits for 32
    // pixels. White is expected as FC, not FF.
    for (int x = 0; x < 32; x++) row += (x / 4) % 2 ? "00" : "FC";
    std::string rows;
    for (int y = 0; y < 16; y++) rows += row + "\n";
    // The operator line, the sixteen rows and the closing grestore must follow each other
    // directly. An extra, missing or differently broken row makes the search fail.
    EXPECT_NE(text.find("32 16 8 [32 0 0 16 0 0] {currentfile pictstr readhexstring pop} image\n" + rows + "grestore\n"),
              std::string::npos)
        << text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
    // Only checks that Ghostscript can render the grey page; the picture itself is not compared.
    ASSERT_TRUE(PSRender(ps, kPageW, kPageH, folder_.Path("grey.png")));
}

TEST_F(PSScreen, TextBoxesAndStyledRunsLandWhereTheScreenPutsThem) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    const FontId helvetica = Font("*-helvetica", 14);
    const FontId times = Font("*-times", 18, 0, 1000);
    const FontId courier = Font("*-courier", 12, kFontStyleUnderline);
    const DColorBlock colours = {kBlack, kDColorNone, kBlack, kWhite};
    Check("text",
          [&] {
              // The boxes start 40 rows apart, at 4, 44, 84, 124 and 164, so each text falls in
              // its own band of CompareInk. The last is tall enough for two lines and reaches into
              // a sixth band.
              const Rect left = {4, 4, 24, 156};
              TBox(&left, 0, "Left side", 9, helvetica, &colours);
              const Rect centre = {44, 4, 64, 156};
              TBox(&centre, kTextJustCenter, "Centred", 7, helvetica, &colours);
              const Rect right = {84, 4, 104, 156};
              // Parentheses delimit strings in PostScript, so this text also shows that they are
              // written in a form that keeps the string whole.
              TBox(&right, kTextJustRight, "Right (side)", 12, helvetica, &colours);
              TH t = MakeRecord(Rect{124, 4, 160, 156}, kTextKindLineEnds, "Bold and under", times, kBlack,
                                kDColorNone);
              // Characters 9 to 14 are the word "under". Giving it another font makes a record of
              // two styled runs, the second of which must start where the first ends.
              TSelectText(t, 9, 14);
              TSetFont(t, courier, kFontModAll, 0);
              TDraw(t);
              TH two = MakeRecord(Rect{164, 4, 236, 156}, kTextKindWordWrap, "Two lines of words wrapped here",
                                  helvetica, kBlue, kDColorNone);
              TDraw(two);
          },
          Compare::kInk);
}

// Texts drawn after a fill under a narrower clip, the clip widened again
// between them (as a graph draws its plots clipped to the plot area, then
// the labels around it): a text box and a text record, each left of the
// fill and outside its clip, show on the page as on the screen.
TEST_F(PSScreen, TextAfterANarrowerClipIsDrawnUnderTheClipInForce) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    const FontId helvetica = Font("*-helvetica", 14);
    const DColorBlock colours = {kBlack, kDColorNone, kBlack, kWhite};
    Check("cliptext",
          [&] {
              DSelectNormPen(kBlue, kBlack);
              const Rect plot = {4, 80, 36, 156};
              DSetClipRect(&plot);
              // Paints the whole frame, but the clip limits it to columns 80 to 156 of this band.
              // If that clip were still in force for the label, the band's ink would begin at
              // column 80 instead of near 4, and CompareInk would report it.
              DPaintRect(&kFrame);
              DSetClipRect(&kFrame);
              const Rect label = {10, 4, 30, 76};
              TBox(&label, 0, "Label", 5, helvetica, &colours);
              const Rect plot2 = {44, 80, 76, 156};
              DSetClipRect(&plot2);
              DPaintRect(&kFrame);
              DSetClipRect(&kFrame);
              TDraw(MakeRecord(Rect{50, 4, 70, 76}, kTextKindOneLine, "Record", helvetica, kBlack, kDColorNone));
          },
          Compare::kInk);
}

TEST_F(PSScreen, AOneBitPageDrawsInBlackAndWhite) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[3]));
    const int32 gray = Pen(kRed, kWhite, gDGrayPat);
    // The page is made with depth 1 as well. Screen readings of depth 1 are reduced to black and
    // white and colours are compared exactly, so any red or blue left on the page would fail.
    Check("onebit",
          [&] {
              DSelectNormPen(kRed, kBlack);
              const Rect a = {10, 10, 50, 70};
              DPaintRect(&a);
              DSelectPen(gray, kBlack, kWhite);
              const Rect b = {10, 80, 50, 150};
              DPaintRect(&b);
              DSelectNormPen(kBlue, kBlack);
              const Rect c = {60, 10, 100, 70};
              DPaintOval(&c);
          },
          Compare::kPixels, 1, 1.0f, 2);
}

TEST_F(PSScreen, AScaledSectionDrawsAtItsScale) {
    ASSERT_NO_FATAL_FAILURE(StartOn(kXPortScreens[0]));
    Check("scaled",
          [&] {
              DSelectNormPen(kRed, kBlack);
              // At half scale this lands on {10, 10, 50, 50} and the second rectangle on {60, 10,
              // 100, 70}. All coordinates are even, so halving them involves no rounding.
              const Rect a = {20, 20, 100, 100};
              DPaintRect(&a);
              DSelectNormPen(kBlue, kBlack);
              const Rect b = {120, 20, 200, 140};
              DPaintRect(&b);
          },
          Compare::kPixels, 24, 0.5f);
}

}  // namespace
