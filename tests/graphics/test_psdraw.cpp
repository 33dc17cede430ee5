// Tests of PostScript pages without a display: the document header and
// page transforms, later pages, the clip lines, scaled sections, pen
// settings written once, the shape statements, fonts and escaped text,
// icons and bits records as hexadecimal samples, full disks and unreadable
// files, a comma locale, and every page read by Ghostscript. Pages are
// written into files of the test's own through the port (ISetGPort, PSOpen
// and PSClose as IOpen and IClose call them).
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <string>

#include "fuzz/pstokens.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/psdraw.h"
#include "platform/mgconfig.h"
#include "platform/qbfile_sys.h"
#include "tests/graphics/imagetest.h"
#include "tests/graphics/pstest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedlocale.h"

// Draws on PostScript pages through the ordinary drawing calls, reads the page files back and
// compares their text, mostly statement by statement. The PSPage fixture ties a print record, a
// file and a page image together and makes the page the port; from then on drawing goes through
// gQBPSDrawableFuncTab, whose clip rectangles the fixture also sets by hand. A typical test calls
// MakePage, Open, the drawing calls and then Body, which ends the page and returns just the
// statements written since Open. Tests about page starts, later pages and failures call PSOpen and
// PSClose themselves. The port, the error code and the settings are process-wide, so SetUp and
// TearDown save, reset and restore them.
QB_PLATFORM_TESTS(files);

namespace {

// The page's window, as drawing's hooks see it.
int gWindow;
// The address of an int serves as the handle. The hooks below ignore their argument, so they never
// read a window through it.
WindHandle Window() { return reinterpret_cast<WindHandle>(&gWindow); }

// Hooks that are not set here stay null. The depth of 24 does not decide a page's depth: a page
// created with depth 1 reports 1 from DGetDepth although this hook says 24.
DWindowHooks PageHooks() {
    DWindowHooks h{};
    h.style = [](WindHandle) { return 0; };
    h.visible = [](WindHandle) { return 1; };
    h.depth = [](WindHandle) { return 24; };
    return h;
}

// The page transform follows these bytes directly, so tests look for it at offset strlen(kHeader).
// A file that already holds a page does not get them again.
const char kHeader[] = "%!PS-Adobe-3.0\n/mydict 250 dict def mydict begin\n";
// Written at the start of first and later pages alike, after the transform.
const char kLineSettings[] = "2 setmiterlimit 1 setlinejoin\n";
// Belongs to the document's start: it follows the line settings on the first page, and a later
// page goes from the line settings straight to its pen.
const char kStrokeAdjust[] =
    "systemdict /languagelevel known {languagelevel 2 ge {true setstrokeadjust}if }if\n";

// A record of the page rectangle with the effective top and left margins.
UHandle Record(const Rect &page, float32 top, float32 left) {
    // The margins are in inches, at 72 points each. A null handle from TestPrintRecord is passed
    // on as null; otherwise the caller owns the handle and disposes it.
    UHandle h = TestPrintRecord(page);
    if (h) {
        PrintRecord *r = reinterpret_cast<PrintRecord *>(*h);
        r->effectiveMargins[0] = top;
        r->effectiveMargins[1] = left;
    }
    return h;
}

// Holds what one page needs. The record, the file and the page image are released in TearDown, so
// a test that fills these members must not release them itself.
class PSPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are saved first and restored near the end of TearDown, so the window handle is
        // answered by PageHooks for as long as the page can be the port.
        savedHooks_ = DSetWindowHooks(PageHooks());
        IInit(20);
        DInitDraw();
        gPError = mgNoErr;
        // The test of bits records changes this setting, and later tests in the process would
        // inherit the change.
        savedLevel2_ = gMGConfigSettings.postScriptLevel2;
        // A fatal failure here skips the test's body, but TearDown still runs, which is why it
        // checks each member before releasing it.
        ASSERT_FALSE(folder_.dir().empty());
    }
    void TearDown() override {
        // The port is cleared before the page is released, so that it never refers to a dead
        // image. The page goes before its file and record, which releasing it does not close or
        // dispose.
        ISetGPort(0, nullptr);
        if (page_) IRelease(page_);
        if (file_) FMClose(file_);
        if (record_) AZDisposeHandle(record_);
        DFinishDraw();
        IFinish();
        gQBDrawable = nullptr;
        gPort = GPort{};
        gMGConfigSettings.postScriptLevel2 = savedLevel2_;
        DRestoreWindowHooks(savedHooks_);
        // The folder of a failed test is kept, so that the page file can be looked at.
        if (HasFailure()) folder_.keep();
    }

    // Makes a page of depth over a new file with the record (null: a 612 x
    // 792 portrait page) and makes it the port.
    void MakePage(int32 depth = 24, UHandle record = nullptr) {
        // The record is stored before anything can fail, so TearDown disposes it even when a later
        // ASSERT leaves this function. A record passed in belongs to the fixture from here on.
        // Rect is top, left, bottom, right, so the default is 612 wide and 792 high.
        record_ = record ? record : Record(Rect{0, 0, 792, 612}, 0, 0);
        file_ = PSCreatePageFile(path_);
        ASSERT_NE(file_, nullptr);
        ASSERT_EQ(ICreatePostScript(nullptr, depth, file_, &page_, record_), mgNoErr);
        ISetGPort(page_, Window());
    }
    // Starts a page; what the file holds so far is its start.
    void Open() {
        // Guards the tests that follow: if ISetGPort had not installed the PostScript table, the
        // drawing calls would go elsewhere and leave the file unchanged.
        ASSERT_EQ(gQBDrawable, &gQBPSDrawableFuncTab);
        PSOpen(page_);
        PSClose(page_);  // written out, so that the start can be read
        start_ = PSReadFile(path_);
        // PSClose ended the page with showpage. It is cut from the remembered start and, by
        // FSetEOF, from the file, and the position moves to the new end, so that later statements
        // continue the same page.
        start_.resize(start_.size() - strlen("showpage\n"));
        FSetEOF(file_, int32(start_.size()));
        FMSeek(file_, 0, fEnd);
        // clipRects[0] is the clip last written and clipRects[1] the clip in force. Emptying the
        // first makes the next drawing call write a clip line, unless ClipWritten is called after
        // Open.
        gQBPSDrawableFuncTab.clipRects[0] = Rect{};
    }
    // The page's statements since Open, the page ended.
    std::string Body() {
        // PSClose has to come first, as it writes out pending statements. The start is compared
        // again to show that drawing only added to the file, and the 9 characters taken off are
        // "showpage" and its newline.
        PSClose(page_);
        const std::string all = PSReadFile(path_);
        EXPECT_EQ(all.compare(0, start_.size(), start_), 0);
        std::string body = all.substr(start_.size());
        EXPECT_EQ(body.substr(body.size() - 9), "showpage\n");
        return body.substr(0, body.size() - 9);
    }
    // The page through the tokenizer and Ghostscript.
    void ExpectReadable() {
        // Reads the file from disk, so the page must have been ended with Body or PSClose before.
        // An empty string from the tokenizer means it found nothing wrong.
        const std::string all = PSReadFile(path_);
        EXPECT_EQ(PSCheckTokens(all), "");
        EXPECT_TRUE(PSRender(path_, 612, 792, folder_.Path("page.png")));
    }
    // Marks the clip as written, so that drawing writes no clip line.
    void ClipWritten() { gQBPSDrawableFuncTab.clipRects[0] = gQBPSDrawableFuncTab.clipRects[1]; }

    PSTestFolder folder_;
    // Initialised from folder_, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::string path_ = folder_.Path("page.ps");
    DWindowHooks savedHooks_;
    UHandle record_ = nullptr;
    File file_ = nullptr;
    ImageID page_ = 0;
    std::string start_;
    int32 savedLevel2_ = 0;
};

// ---- Pages ----

TEST_F(PSPage, TheFirstPageWritesTheHeaderAndThePrologThatGhostscriptReads) {
    MakePage();
    PSOpen(page_);
    // The encoding vector as the prolog builds it, checked by the page.
    PSWriteText(
        "ANSIEncoding length 256 eq ANSIEncoding 0 get /grave eq and ANSIEncoding 13 get /dotlessi eq and\n"
        "ANSIEncoding 14 get /bullet eq and ANSIEncoding 39 get /quotesingle eq and ANSIEncoding 65 get /A eq and\n"
        "ANSIEncoding 96 get /grave eq and ANSIEncoding 130 get /quotesinglbase eq and\n"
        "ANSIEncoding 159 get /Ydieresis eq and ANSIEncoding 160 get /space eq and\n"
        "ANSIEncoding 173 get /hyphen eq and ANSIEncoding 255 get /ydieresis eq and\n"
        "not {1 0 div} if\n");
    PSClose(page_);
    const std::string all = PSReadFile(path_);
    // The matrix turns the page's y axis over: x stays and y becomes 792 - y, so v = 0 lies at the
    // top edge and v grows downwards as in the drawing calls.
    const std::string start = std::string(kHeader) + "[1 0 0 -1 0 792] concat\n/bdf{bind def}bind def\n";
    EXPECT_EQ(all.compare(0, start.size(), start), 0) << all.substr(0, 200);
    for (const char *line :
         {"\n/graypatd <aa55aa55aa55aa55> def\n", "\n/selectpatd <3355aacc3355aacc> def\n",
          "\n/tLeft 0 def /tRight 16 def /tCenter 32 def\n/tOutline 8 def /tUnderline 4 def /tStrikeout 1 def\n"
          "/gUnique 0 def /gCurFont 0 def /gFontIsOutline false def\n"
          "/|/def load def /,/load load | /@/dup , | /b{bind |}bind | /!/pop , |\n",
          "\n/makeoutlinedict 7 dict def\n"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
    // The two strings are joined before the search, which also proves that nothing is written
    // between them.
    const std::string end = std::string(kLineSettings) + kStrokeAdjust;
    EXPECT_NE(all.find(end), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - 9), "showpage\n");
    EXPECT_EQ(gPError, mgNoErr);
    // This also runs the encoding checks written above. If one comparison is false the page
    // divides by zero, which is a PostScript error.
    ExpectReadable();
}

TEST_F(PSPage, PageTransformsFollowTheRectangleAndTheMargins) {
    struct Case {
        const char *what;
        Rect page;
        float32 top, left;
        const char *line;
    };
    // A square page takes the landscape form. With margins of 0.01 and 0.02, 792.72 becomes 792
    // and 1.44 becomes 1. An infinite left margin is held at the largest int32, and a top margin
    // that is no number makes the whole sum 0, not 792.
    const Case cases[] = {
        {"portrait", {0, 0, 792, 612}, 0, 0, "[1 0 0 -1 0 792] concat\n"},
        {"portrait with margins", {0, 0, 792, 612}, 0.5f, 0.25f, "[1 0 0 -1 18 828] concat\n"},
        {"landscape with margins", {0, 0, 612, 792}, 0.5f, 0.25f, "[0 1 1 0 36 18] concat\n"},
        {"square", {0, 0, 500, 500}, 1, 2, "[0 1 1 0 72 144] concat\n"},
        {"fractions truncated", {0, 0, 792, 612}, 0.01f, 0.02f, "[1 0 0 -1 1 792] concat\n"},
        {"margins that are no numbers", {0, 0, 792, 612}, NAN, INFINITY, "[1 0 0 -1 2147483647 0] concat\n"},
    };
    for (const Case &c : cases) {
        // Each case needs an empty file of its own, because a file that already holds a page gets
        // no header and the offset of the transform would be wrong. The fixture's members stay
        // unset, so the loop releases its own page, file and record.
        PSTestFolder folder;
        const std::string path = folder.Path("t.ps");
        File f = PSCreatePageFile(path);
        ASSERT_NE(f, nullptr);
        UHandle record = Record(c.page, c.top, c.left);
        ImageID page = 0;
        ASSERT_EQ(ICreatePostScript(nullptr, 24, f, &page, record), mgNoErr);
        ISetGPort(page, Window());
        PSOpen(page);
        PSClose(page);
        const std::string all = PSReadFile(path);
        EXPECT_EQ(all.compare(strlen(kHeader), strlen(c.line), c.line), 0) << c.what << ": " << all.substr(0, 80);
        ISetGPort(0, nullptr);
        IRelease(page);
        FMClose(f);
        AZDisposeHandle(record);
    }
}

TEST_F(PSPage, ARecordTooShortGivesALandscapeTransformAtTheOrigin) {
    UHandle shortRecord = AZNewHClr(100);
    // MakePage takes the handle over, so TearDown disposes it.
    MakePage(24, shortRecord);
    PSOpen(page_);
    PSClose(page_);
    const std::string all = PSReadFile(path_);
    // 21 is the length of the expected line with its newline. The result is the one a page of 0 x
    // 0 without margins gives, since equal sides count as landscape.
    EXPECT_EQ(all.substr(strlen(kHeader), 21), "[0 1 1 0 0 0] concat\n");
}

// showpage resets PostScript's graphics state, so neither the transform nor the pen survives it.
// The writer has to forget which settings it wrote, or the second page would draw in the defaults.
TEST_F(PSPage, ALaterPageWritesOnlyItsTransformAndAllPenSettingsAgain) {
    MakePage();
    PSOpen(page_);
    DSelectNormPen(0, 0);
    DSelectNormPen(0, 0);
    PSClose(page_);
    const size_t first = PSReadFile(path_).size();
    PSOpen(page_);
    DSelectNormPen(0, 0);
    PSClose(page_);
    const std::string all = PSReadFile(path_);
    EXPECT_EQ(all.substr(first), std::string("[1 0 0 -1 0 792] concat\n") + kLineSettings +
                                     "0 setgray [] 0 setdash 1 setlinecap 1 setlinewidth \nshowpage\n");
    // The first page selected its pen once.
    EXPECT_EQ(all.find("0 setgray [] 0 setdash"), all.rfind("0 setgray [] 0 setdash", first - 1));
    ExpectReadable();
}

// ---- Clip lines and sections ----

TEST_F(PSPage, TheClipIsWrittenWhenItChangesWithInitclipOnlyToWiden) {
    MakePage();
    Open();
    const Rect r = {1, 1, 2, 2};
    // Open left the written clip empty, so the first paint writes the page's own rectangle. The
    // second paint finds it unchanged and adds only its fill.
    DPaintRect(&r);
    DPaintRect(&r);
    const Rect narrow = {10, 20, 100, 200};
    DSetClipRect(&narrow);
    DPaintRect(&r);
    // PostScript's clip operator can only shrink the current clip. The narrow rectangle lay inside
    // the page and needed a plain clip; this one reaches outside the narrow one, so initclip must
    // come first.
    const Rect wide = {0, 0, 300, 300};
    DSetClipRect(&wide);
    DPaintRect(&r);
    // Setting an equal rectangle again writes no clip line, as what counts is the difference from
    // the clip last written.
    DSetClipRect(&wide);
    DPaintRect(&r);
    DSetClipRect(&narrow);
    DMoveTo(5, 5);  // moving writes nothing, not even the clip
    EXPECT_EQ(Body(),
              "initclip 0 0 612 792 rect clip\n"
              "1 1 2 2 rect fill\n"
              "1 1 2 2 rect fill\n"
              "20 10 200 100 rect clip\n"
              "1 1 2 2 rect fill\n"
              "initclip 0 0 300 300 rect clip\n"
              "1 1 2 2 rect fill\n"
              "1 1 2 2 rect fill\n");
}

// The point given, h = 100 and v = 200, stays in place under the scale: the translation is the
// point times 1 - factor, so 0.5 gives 50 and 100, and 2 gives -100 and -200. A factor that is
// zero, negative, infinite or not a number is taken as 1.
TEST_F(PSPage, ScaledSectionsTranslateScaleAndClipToThePageInTheirCoordinates) {
    struct Case {
        const char *what;
        float32 factor;
        const char *line;
        Rect clip;
    };
    // The clip is the page seen from inside the section. At 0.5 its top is (0 - 100) / 0.5 = -200
    // and its bottom (792 - 100) / 0.5 = 1384; its left is (0 - 50) / 0.5 = -100 and its right
    // (612 - 50) / 0.5 = 1124.
    const Case cases[] = {
        {"half", 0.5f, "gsave 50.0 100.0 translate 0.5000 0.5000 scale  % scale this section\n",
         {-200, -100, 1384, 1124}},
        {"double", 2.0f, "gsave -100.0 -200.0 translate 2.0000 2.0000 scale  % scale this section\n",
         {100, 50, 496, 356}},
        {"zero", 0.0f, "gsave 0.0 0.0 translate 1.0000 1.0000 scale  % scale this section\n", {0, 0, 792, 612}},
        {"negative", -2.0f, "gsave 0.0 0.0 translate 1.0000 1.0000 scale  % scale this section\n",
         {0, 0, 792, 612}},
        {"not a number", NAN, "gsave 0.0 0.0 translate 1.0000 1.0000 scale  % scale this section\n",
         {0, 0, 792, 612}},
        {"infinite", INFINITY, "gsave 0.0 0.0 translate 1.0000 1.0000 scale  % scale this section\n",
         {0, 0, 792, 612}},
    };
    MakePage();
    for (const Case &c : cases) {
        Open();
        const Rect before = gQBPSDrawableFuncTab.clipRects[1];
        // PSScaleSet takes a pointer to the factor, and the cases are const, so it gets a copy.
        float32 f = c.factor;
        PSScaleSet(&f, 100, 200);
        const Rect clip = gQBPSDrawableFuncTab.clipRects[1];
        EXPECT_TRUE(DEqualRect(&clip, &c.clip))
            << c.what << ": " << clip.top << " " << clip.left << " " << clip.bottom << " " << clip.right;
        PSScaleReset();
        // The reset must bring back the clip from before the section, or later drawing would be
        // clipped in the section's coordinates.
        EXPECT_TRUE(DEqualRect(&gQBPSDrawableFuncTab.clipRects[1], &before)) << c.what;
        EXPECT_EQ(Body(), std::string(c.line) + "grestore   % reset the section scale\n") << c.what;
    }
}

// In such a locale the C library's formatting writes 0,5000, which PostScript does not read as a
// number. The test covers the section, coordinate and colour formats, and is skipped where none of
// the locales is installed.
TEST_F(PSPage, NumbersKeepTheirPointInACommaLocale) {
    ScopedLocale comma(LC_NUMERIC, {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"});
    if (comma.found().empty()) GTEST_SKIP() << "no locale with a decimal comma";
    MakePage();
    Open();
    float32 f = 0.5f;
    PSScaleSet(&f, 100, 200);
    // This must follow PSScaleSet, which changes the clip in force; marked earlier, the frame
    // would write a clip line.
    ClipWritten();
    const Rect r = {0, 0, 10, 10};
    DFrameRect(&r);
    // Each component is divided by 255: 0x33 is 51 / 255 = 0.2, 0x66 is 0.4 and 0x99 is 0.6.
    DSelectNormPen(0x336699, 0);
    PSScaleReset();
    EXPECT_EQ(Body(),
              "gsave 50.0 100.0 translate 0.5000 0.5000 scale  % scale this section\n"
              "0.50 0.50 9.50 9.50 rect stroke\n"
              "0.2000 0.4000 0.6000 setrgbcolor [] 0 setdash 1 setlinecap 1 setlinewidth \n"
              "grestore   % reset the section scale\n");
}

// ---- Pens ----

TEST_F(PSPage, PenSettingsAreWrittenOnceAndThenOnlyWhatDiffers) {
    MakePage();
    Open();
    ClipWritten();
    PenState red{};
    red.fore = 0xFF0000;
    red.back = 0xFFFFFF;
    memcpy(red.pattern, gDBlackPat, 8);
    red.width = 3;
    red.lineStyle = kDLineDash44;
    const int32 dashed = DNewPen(-1, kPenAll, &red);
    // Differs from the first pen in width and line style only, so selecting it after the dashed
    // pen must write no colour. Width 0 comes out as .2, a hairline, and line style 3 as the
    // dashes [1 3 4 3].
    PenState thin = red;
    thin.width = 0;
    thin.lineStyle = 3;
    thin.fore = 0xFF0000;
    const int32 hairline = DNewPen(-1, kPenAll, &thin);
    ASSERT_GT(dashed, 1);
    ASSERT_GT(hairline, 1);

    DSelectNormPen(0, 0);
    DSelectNormPen(0, 0);
    DSelectPen(dashed, 0, 0xFFFFFF);
    DSelectPen(dashed, 0, 0xFFFFFF);
    DSelectPen(hairline, 0, 0xFFFFFF);
    // Colours with equal components are written with setgray and others with setrgbcolor. Going
    // from black to white on the next line changes just the gray, so dash, cap and width are not
    // repeated.
    DSelectNormPen(0, 0);
    DSelectNormPen(0xFFFFFF, 0);
    DSelectNormPen(kDColorNone, 0);
    const Rect r = {1, 1, 2, 2};
    DPaintRect(&r);  // transparent: nothing
    DLineTo(7, 8);   // transparent: only the pen moves
    // Selecting -2 writes nothing either, and the pen position that DLineTo reached, h = 7 and v =
    // 8, stays.
    DSelectPen(-2, 0, 0);
    EXPECT_EQ(gQBPSDrawableFuncTab.pen.h, 7);
    EXPECT_EQ(gQBPSDrawableFuncTab.pen.v, 8);
    EXPECT_EQ(Body(),
              "0 setgray [] 0 setdash 1 setlinecap 1 setlinewidth \n"
              "1.0000 0.0000 0.0000 setrgbcolor [4 4] 0 setdash 0 setlinecap 3 setlinewidth \n"
              "[1 3 4 3] 0 setdash 0 setlinecap .2 setlinewidth \n"
              "0 setgray [] 0 setdash 1 setlinecap 1 setlinewidth \n"
              "1 setgray \n");
    DDestroyPen(dashed);
    DDestroyPen(hairline);
}

// The operands of fillpat are the fore colour, the back colour, a flag and the pattern. The flag
// is true for copy, which paints the background too, and false for the or and xor modes.
TEST_F(PSPage, PatternedPensFillThroughFillpatWithTheirOperands) {
    struct Case {
        const char *what;
        const uint8 *pattern;
        int16 mode;
        DColor fore, back;
        const char *operand;
    };
    // Matches none of the patterns the prolog has a name for, so its 8 bytes are written out as a
    // hexadecimal string.
    const uint8 own[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {"gray, copy", gDGrayPat, kDModeCopy, 0xFF0000, 0xFFFFFF, "[1.00 0.00 0.00] [1.00 1.00 1.00] true graypatd"},
        {"light gray, or", gDLtGrayPat, kDModeOr, 0x000000, 0xFFFFFF,
         "[0.00 0.00 0.00] [1.00 1.00 1.00] false ltgraypatd"},
        {"dark gray", gDDkGrayPat, kDModeCopy, 0, 0x808080, "[0.00 0.00 0.00] [0.50 0.50 0.50] true dkgraypatd"},
        {"diagonal 4x4", gDLeftDiag4x4, kDModeCopy, 0, 0xFFFFFF, "[0.00 0.00 0.00] [1.00 1.00 1.00] true diag44patd"},
        {"diagonal 2x2", gDLeftDiag2x2, kDModeCopy, 0, 0xFFFFFF, "[0.00 0.00 0.00] [1.00 1.00 1.00] true diag22patd"},
        {"diagonal 5x3", gDLeftDiag5x3, kDModeCopy, 0, 0xFFFFFF, "[0.00 0.00 0.00] [1.00 1.00 1.00] true diag53patd"},
        {"xor diagonal", gDLeftDiagXor5x3, kDModeXor, 0, 0xFFFFFF,
         "[0.00 0.00 0.00] [1.00 1.00 1.00] false diagX53patd"},
        {"selection", gDSelectPat, kDModeCopy, 0, 0xFFFFFF, "[0.00 0.00 0.00] [1.00 1.00 1.00] true selectpatd"},
        {"its own", own, kDModeCopy, 0x0000FF, 0xFFFFFF, "[0.00 0.00 1.00] [1.00 1.00 1.00] true <0102030405060708>"},
    };
    MakePage();
    for (const Case &c : cases) {
        Open();
        ClipWritten();
        PenState state{};
        state.fore = c.fore;
        state.back = c.back;
        memcpy(state.pattern, c.pattern, 8);
        state.width = 1;
        state.mode = c.mode;
        const int32 pen = DNewPen(-1, kPenAll, &state);
        ASSERT_GT(pen, 1);
        DSelectPen(pen, 0, 0xFFFFFF);
        const Rect r = {20, 10, 40, 30};
        DPaintRect(&r);
        const std::string body = Body();
        const std::string fill = std::string("10 20 30 40 ") + c.operand + " fillpat\n";
        // The first line holds the pen's settings and is skipped. The rectangle is top 20, left
        // 10, bottom 40, right 30, and is written with h before v: 10 20 30 40.
        EXPECT_EQ(body.substr(body.find('\n') + 1), fill) << c.what;
        DDestroyPen(pen);
    }
}

// At depth 1 the two colours passed to the select call replace the pen's own. The normal pen asked
// for in red comes out white, and the patterned pen is drawn in black on white in place of
// 0x123456 on 0x654321.
TEST_F(PSPage, OneBitPagesDrawPensInTheirBlackAndWhiteColours) {
    MakePage(1);
    Open();
    ClipWritten();
    PenState state{};
    state.fore = 0x123456;
    state.back = 0x654321;
    memcpy(state.pattern, gDGrayPat, 8);
    state.width = 1;
    const int32 pen = DNewPen(-1, kPenAll, &state);
    DSelectNormPen(0xFF0000, 0xFFFFFF);
    DSelectPen(pen, 0x000000, 0xFFFFFF);
    const Rect r = {0, 0, 8, 8};
    DPaintRect(&r);
    EXPECT_EQ(DIsBW(), 1);
    EXPECT_EQ(DGetDepth(), 1);
    EXPECT_EQ(DIsBitmap(), 0);
    EXPECT_EQ(Body(),
              "1 setgray [] 0 setdash 1 setlinecap 1 setlinewidth \n"
              "0 setgray \n"
              "0 0 8 8 [0.00 0.00 0.00] [1.00 1.00 1.00] true graypatd fillpat\n");
    // The pen keeps its own colours, and has them back on a deeper page.
    const DPenEntry *e = DPenEntryOf(pen);
    // The replacement must not overwrite the pen's definition: the entry still holds the colour it
    // was made with.
    EXPECT_EQ(e->savedFore, 0x123456);
    DDestroyPen(pen);
}

// ---- Shapes ----

TEST_F(PSPage, ShapesWriteTheirStatements) {
    struct Case {
        const char *what;
        void (*draw)();
        const char *text;
    };
    // Static because the lambdas below become plain function pointers, which is possible only
    // without captures.
    static const Rect r = {0, 0, 100, 100};
    // The counts passed are segments, one less than the points. A point in the middle of a
    // straight run is dropped: h 0, v 5 lies between its neighbours, so the polyline is written as
    // 0 0 and then [0 10][5 10].
    static const Point path[] = {{0, 0}, {5, 0}, {10, 0}, {10, 5}};          // v, h
    static const Point corner[] = {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}};
    // Frames run along the middle of a pen of width 1, so 0 to 100 becomes 0.50 to 99.50.
    // Drawing's angles start at the top and PostScript's at the right, so 90 is subtracted: start
    // 90 with sweep 45 becomes 0 45. Negative sweeps use the arcn forms. A pixel is a tiny box
    // around its centre: h = 3 gives 3.48 to 3.52.
    const Case cases[] = {
        {"pixel", [] { DSetPixel(3, -4); }, "3.48 -3.52 3.52 -3.48 rect stroke  %SetPixel\n"},
        {"line", [] { DMoveTo(1, 2); DLine(3, 4); }, "newpath 1 2 moveto 4 6 lineto stroke\n"},
        {"corner line, horizontal first", [] { DMoveTo(0, 0); DMHLineTo(5, 6, 0); },
         "newpath 0 0 moveto 5 0 lineto stroke\nnewpath 5 0 moveto 5 6 lineto stroke\n"},
        {"corner line, vertical first", [] { DMoveTo(0, 0); DMHLine(5, 6, 1); },
         "newpath 0 0 moveto 0 6 lineto stroke\nnewpath 0 6 moveto 5 6 lineto stroke\n"},
        {"polyline", [] { DPolyLine(path, 3); }, "0 0[[0 10][5 10]] polyLine\n"},
        {"polyline of one segment", [] { DPolyLine(path, 1); }, "newpath 0 0 moveto 0 5 lineto stroke\n"},
        {"polygon", [] { DPaintPoly(corner, 4, 0); }, "0 0[[10 0][10 10][0 10]] paintPoly\n"},
        {"frame", [] { DFrameRect(&r); }, "0.50 0.50 99.50 99.50 rect stroke\n"},
        {"paint", [] { DPaintRect(&r); }, "0 0 100 100 rect fill\n"},
        {"oval frame", [] { DFrameOval(&r); }, "50.00 50.00 49.50 49.50 0 360 arcStroke\n"},
        {"oval paint", [] { DPaintOval(&r); }, "50.00 50.00 50.00 50.00 0 360 ovalFill\n"},
        {"arc clockwise", [] { DFrameArc(&r, 0, 90); }, "50.00 50.00 49.50 49.50 -90 0 arcStroke\n"},
        {"arc counter-clockwise", [] { DFrameArc(&r, 0, -90); }, "50.00 50.00 49.50 49.50 -90 -180 arcnStroke\n"},
        {"wedge", [] { DPaintArc(&r, 90, 45); }, "50.00 50.00 2 copy 50.00 50.00 0 45 arcFill\n"},
        {"wedge back", [] { DPaintArc(&r, 90, -45); }, "50.00 50.00 2 copy 50.00 50.00 0 -45 arcnFill\n"},
        {"rounded frame", [] { DFrameRoundRect(&r, 20, 10); },
         "newpath 0.50 5.50 moveto 0.50 2.50 4.50 0.50 10.50 0.50 curveto 89.50 0.50 lineto\n"
         "95.50 0.50 99.50 2.50 99.50 5.50 curveto 99.50 94.50 lineto\n"
         "99.50 97.50 95.50 99.50 89.50 99.50 curveto 10.50 99.50 lineto\n"
         "4.50 99.50 0.50 97.50 0.50 94.50 curveto closepath stroke\n"},
        {"rounded paint, corners cut to the rectangle", [] {
             // The outline runs from 0.5 to 10.5, so half its side is 5. Corners of 40 would have
             // a radius of 20 and are cut to 5, which leaves straight edges of length zero: each
             // lineto ends where its curve did.
             const Rect small = {0, 0, 11, 11};
             DPaintRoundRect(&small, 40, 40);
         },
         "newpath 0.50 5.50 moveto 0.50 2.50 2.50 0.50 5.50 0.50 curveto 5.50 0.50 lineto\n"
         "8.50 0.50 10.50 2.50 10.50 5.50 curveto 10.50 5.50 lineto\n"
         "10.50 8.50 8.50 10.50 5.50 10.50 curveto 5.50 10.50 lineto\n"
         "2.50 10.50 0.50 8.50 0.50 5.50 curveto closepath fill\n"},
    };
    MakePage();
    for (const Case &c : cases) {
        Open();
        ClipWritten();
        DSelectNormPen(0, 0);
        // Open starts the page anew, so the pen is written again for each shape and has to be part
        // of each expected text.
        const std::string pen = "0 setgray [] 0 setdash 1 setlinecap 1 setlinewidth \n";
        c.draw();
        EXPECT_EQ(Body(), pen + c.text) << c.what;
    }
}

// Shapes other than straight lines and rectangles become a clip inside gsave and grestore, and the
// pattern then fills their bounding box. Without the grestore the clip would stay in force for
// later statements.
TEST_F(PSPage, PatternedShapesClipAndFillWithTheirPattern) {
    struct Case {
        const char *what;
        void (*draw)();
        const char *text;
    };
    static const Rect r = {0, 0, 100, 100};
    static const Point tri[] = {{0, 0}, {0, 10}, {10, 10}};
    const Case cases[] = {
        {"line", [] { DMoveTo(1, 2); DLineTo(9, 2); }, "1 2 9 2 P fillpat\n"},
        {"polygon", [] { DPaintPoly(tri, 2, 0); }, "gsave 0 0[[10 0][10 10]] clipPoly\n0 0 10 10 P fillpat grestore\n"},
        {"oval", [] { DPaintOval(&r); }, "gsave 50.00 50.00 50.00 50.00 0 360 ovalClip\n0 0 100 100 P fillpat grestore\n"},
        {"arc frame", [] { DFrameArc(&r, 0, -90); },
         "gsave 50.00 50.00 49.50 49.50 -90 -180 0.50 true arcStrokeClip\n0 0 100 100 P fillpat\ngrestore\n"},
        {"wedge", [] { DPaintArc(&r, 0, 90); },
         "gsave 50.00 50.00 2 copy 50.00 50.00 -90 0 arcFillClip\n0 0 100 100 P fillpat\ngrestore\n"},
        {"frame ignores the pattern", [] { DFrameRect(&r); }, "0.50 0.50 99.50 99.50 rect stroke\n"},
    };
    MakePage();
    PenState state{};
    state.fore = 0;
    state.back = 0xFFFFFF;
    memcpy(state.pattern, gDGrayPat, 8);
    state.width = 1;
    const int32 pen = DNewPen(-1, kPenAll, &state);
    for (const Case &c : cases) {
        Open();
        ClipWritten();
        DSelectPen(pen, 0, 0xFFFFFF);
        c.draw();
        std::string expected = c.text;
        // P in the table stands for the pen's operands. The inserted text holds no P between
        // spaces, so the loop ends once each one is replaced.
        for (size_t at; (at = expected.find(" P ")) != std::string::npos;)
            expected.replace(at, 3, " [0.00 0.00 0.00] [1.00 1.00 1.00] true graypatd ");
        const std::string body = Body();
        EXPECT_EQ(body.substr(body.find('\n') + 1), expected) << c.what;
    }
    DDestroyPen(pen);
}

// Lines are broken between points, and the test doesn't fix where: it joins the lines again and
// compares the points as one string, then checks the longest line by itself.
TEST_F(PSPage, LongPolygonsAreWrittenInLinesAndNeverCut) {
    MakePage();
    Open();
    ClipWritten();
    DSelectNormPen(0, 0);
    std::vector<Point> zigzag;
    // 301 points make 300 segments. v jumps between 10 and 700 while h grows by 2, so no three
    // neighbours lie on a line and none may be dropped as redundant.
    for (int i = 0; i <= 300; i++) zigzag.push_back(Point{int16(i % 2 ? 700 : 10), int16(i * 2)});
    DPolyLine(zigzag.data(), 300);
    const std::string body = Body();
    // Every point is there, in order, and no line is long.
    std::string points;
    for (char ch : body.substr(body.find('\n') + 1))
        if (ch != '\n') points += ch;
    std::string expected = "0 10[";
    for (int i = 1; i <= 300; i++) expected += "[" + std::to_string(i * 2) + " " + (i % 2 ? "700" : "10") + "]";
    expected += "] polyLine";
    EXPECT_EQ(points, expected);
    size_t longest = 0, at = 0;
    for (size_t nl; (nl = body.find('\n', at)) != std::string::npos; at = nl + 1) longest = std::max(longest, nl - at);
    EXPECT_LT(longest, 250u);
    ExpectReadable();
}

// Graying out uses another pen for a moment. The normal pen is still selected as far as the caller
// knows, so its colour has to be written again before the next paint, or that paint would come out
// gray.
TEST_F(PSPage, GrayOutPaintsThroughTheGrayOutPenAndKeepsTheSelection) {
    MakePage();
    Open();
    ClipWritten();
    DSelectNormPen(0x0000FF, 0);
    const Rect r = {0, 0, 16, 16};
    DGrayOutRect(&r, 0x808080);
    DPaintRect(&r);
    const std::string body = Body();
    EXPECT_NE(body.find("%GrayOutRect\n"), std::string::npos) << body;
    EXPECT_NE(body.find("0 0 16 16 [0.50 0.50 0.50] [0.00 0.00 0.00] false graypatd fillpat\n"), std::string::npos)
        << body;
    // The blue normal pen is selected again for the paint that follows.
    const size_t fill = body.find("graypatd fillpat\n");
    ASSERT_NE(fill, std::string::npos);
    // 17 is the length of the text searched for, newline included. What follows must begin with
    // blue's setrgbcolor and end with the plain fill, whose last 20 characters are compared.
    const std::string after = body.substr(fill + 17);
    EXPECT_EQ(after.find("0.0000 0.0000 1.0000 setrgbcolor "), 0u) << after;
    EXPECT_EQ(after.substr(after.size() - 20), "0 0 16 16 rect fill\n");
    ExpectReadable();
}

// ---- Text ----

TEST_F(PSPage, TextIsEscaped) {
    struct Case {
        std::string in, out;
    };
    // Bytes above ASCII become three octal digits: 0xE9 is 233, or 351 in octal. Parentheses and
    // backslashes get a backslash, since they would otherwise end or change a PostScript string,
    // and a tab becomes a space.
    const Case cases[] = {
        {"a(b)c", "a\\(b\\)c"}, {"\xE9", "\\351"}, {"a\tb", "a b"}, {"back\\slash", "back\\\\slash"},
        {"\x80\xFF", "\\200\\377"}, {"", ""},
    };
    for (const Case &c : cases) {
        // The length goes in as the source's and comes back as that of the escaped text. The
        // returned block is the caller's to dispose, and even an empty input gives a block that is
        // not null.
        int32 len = int32(c.in.size());
        UPtr out = PSEscapeText(c.in.data(), &len);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), size_t(len)), c.out);
        DSDisposePtr(out);
    }
}

TEST_F(PSPage, FontsMapThroughTheTwoTablesAndAreAssignedOnce) {
    struct Case {
        const char *name;
        int32 size, style, weight, flags;
        const char *line;  // "" when nothing is written
    };
    // The cases share one page, so their order matters: an empty line means the font before it is
    // still assigned. Style 2 chooses the italic or oblique face, 8 adds an outline name, and
    // weights of 500 and 1000 choose bold where the family has it. Unknown names fall back to
    // Helvetica, and size 0 is written as 1.
    const Case cases[] = {
        {"Helvetica", 12, 0, 1000, 0, "/Helvetica-Bold-ISO () 12 AssignFont\n"},
        {"Helvetica", 12, 0, 1000, 0, ""},
        {"Helvetica", 12, 0, 1000, 1, ""},  // the same PostScript font
        {"Helvetica", 14, 0, 1000, 1, ""},  // only the outline operand tells sizes apart
        {"Lucida Typewriter", 10, 2, 0, 0, "/Courier-Oblique-ISO () 10 AssignFont\n"},
        {"-misc-nosuchfont-medium-r-normal--12-120-75-75-p-0-iso8859-1", 12, 0, 0, 0,
         "/Helvetica-ISO () 12 AssignFont\n"},
        {"*-times", 9, 2, 500, 0, "/Times-BoldItalic-ISO () 9 AssignFont\n"},
        {"times", 10, 8, 0, 0, "/Times-Roman-ISO (-Outline10) 10 AssignFont\n"},
        {"New York", 10, 0, 0, 0, "/NewCenturySchlbk-Roman-ISO () 10 AssignFont\n"},
        {"system", 10, 2, 0, 0, "/Helvetica-BoldOblique-ISO () 10 AssignFont\n"},
        {"ms serif", 10, 0, 0, 0, "/Times-Bold-ISO () 10 AssignFont\n"},
        {"zapf chancery", 10, 0, 1000, 0, "/ZapfChancery-MediumItalic-ISO () 10 AssignFont\n"},
        {"trailing-", 10, 0, 0, 0, "/Helvetica-ISO () 10 AssignFont\n"},
        {"symbol", 0, 0, 0, 1, "/Symbol () 1 AssignFont\n"},
    };
    MakePage();
    Open();
    std::string expected;
    for (const Case &c : cases) {
        // The name is a length byte followed by the characters without a terminator, so it can
        // hold at most 255.
        uint8 name[256];
        name[0] = uint8(strlen(c.name));
        memcpy(name + 1, c.name, name[0]);
        const PSFontDesc font = {name, c.size, c.style, c.weight, c.flags};
        PSAssignFont(&font);
        expected += c.line;
    }
    EXPECT_EQ(Body(), expected);
    // A new document forgets the assignment.
    FSetEOF(file_, 0);
    FMSeek(file_, 0, fStart);
    // The emptied file gets the whole prolog again, and the fonts set up in the old text are gone
    // with it. A font remembered from before would leave the text below without one.
    PSOpen(page_);
    uint8 helvetica[] = "\x09Helvetica";
    const PSFontDesc again = {helvetica, 12, 0, 1000, 0};
    PSAssignFont(&again);
    PSWriteText("(A) 120 12 13 13 11 0 0 100 20 0 0 0 drawText\n");
    PSClose(page_);
    EXPECT_NE(PSReadFile(path_).find("/Helvetica-Bold-ISO () 12 AssignFont\n"), std::string::npos);
    ExpectReadable();
}

TEST_F(PSPage, OutlineFontsAndStyledTextAreDrawnByGhostscript) {
    MakePage();
    Open();
    uint8 times[] = "\x05times";
    const PSFontDesc outline = {times, 24, 8, 0, 0};
    PSAssignFont(&outline);
    // 24 * 60 is written as 1440. The styles 8, 4 and 1 are the prolog's outline, underline and
    // strikeout, together 13, and the last number, 16, is its right alignment.
    const int32 numbers[12] = {24 * 60, 24, 28, 30, 22, 10, 10, 300, 40, 1, 8 | 4 | 1, 16};
    // The text is passed already escaped, and 16 counts the escaped characters, backslashes and
    // octal digits included; it has nothing to do with the alignment above.
    PSWriteDrawText("Out\\(l\\)ine \\351", 16, numbers);
    const std::string body = Body();
    EXPECT_EQ(body,
              "/Times-Roman-ISO (-Outline24) 24 AssignFont\n"
              "(Out\\(l\\)ine \\351) 1440 24 28 30 22 10 10 300 40 1 13 16 drawText\n");
    ExpectReadable();
}

// ---- Images ----

TEST_F(PSPage, AnIconIsWrittenAsRowsOfHexadecimalSamples) {
    MakePage();
    Open();
    ClipWritten();
    uint8 rows[kIconDataSize];
    // Sets the left 8 columns in each of the 32 rows, so a row of 4 bytes reads FF000000.
    TestIconRows(rows, 0, 0, 32, 8);
    const ImageID icon = TestIconImage(kImageICON, rows);
    ASSERT_NE(icon, 0);
    const Rect dest = {40, 30, 72, 62};
    const DColorBlock colours = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    IDraw(icon, nullptr, &dest, &colours);
    // The back colour fills the unit square first, because imagemask paints only the set bits and
    // leaves the others as they were. The destination, 32 x 32 at h = 30 and v = 40, gives the
    // translate and scale.
    std::string expected =
        "gsave\n/pictstr 4 string def\n30 40 translate 32 32 scale\n"
        "1 setgray 0 0 1 1 rect fill\n"
        "0 setgray 32 32 true [32 0 0 32 0 0]\n{currentfile pictstr readhexstring pop} imagemask\n";
    for (int line = 0; line < 4; line++) {
        for (int row = 0; row < 8; row++) expected += "FF000000";
        expected += "\n";
    }
    expected += "grestore\n";
    EXPECT_EQ(Body(), expected);
    IRelease(icon);
    ExpectReadable();
}

TEST_F(PSPage, BitsRecordsWriteGreyOrColourSamplesByTheLevel2Setting) {
    struct Case {
        const char *what;
        int32 level2;
        const char *op;
        const char *samples;
    };
    const Case cases[] = {
        {"grey", 0, "image\n", "00FC1F\n5E7FFC\n"},
        {"colour", 1, "false 3 colorimage\n", "000000FFFFFF0000FF\nFF000000FF00FFFFFF\n"},
    };
    // 3 x 2 pixels of 8 bits through a table of 5 colours: black, white,
    // blue, red, green (rows padded to 4 bytes).
    const uint8 pixels[] = {0, 1, 2, 0, 3, 4, 1, 0};
    // Components have 16 bits. In the gray samples red is 5E, green 7F and blue 1F, and white is
    // their sum, FC, not FF.
    const DBitsColor table[] = {{0, 0, 0, 0},
                                {1, 0xFFFF, 0xFFFF, 0xFFFF},
                                {2, 0, 0, 0xFFFF},
                                {3, 0xFFFF, 0, 0},
                                {4, 0, 0xFFFF, 0}};
    // A row of 3 pixels takes 4 bytes, so two rows take the 8 given first. The destination is 30
    // wide and 20 high at h = 20 and v = 10.
    const DBitsRec bits = {8, {0, 0, 2, 3}, {10, 20, 30, 50}, 8, 0, 0xFFFFFF, 5, 0};
    MakePage();
    for (const Case &c : cases) {
        gMGConfigSettings.postScriptLevel2 = c.level2;
        Open();
        ClipWritten();
        DDrawBits(&bits, table, pixels);
        // The string holds one row of samples without the padding: 3 bytes in gray, 3 * 3 = 9 in
        // colour.
        const std::string pictstr = c.level2 ? "9" : "3";
        EXPECT_EQ(Body(), "gsave\n/pictstr " + pictstr +
                              " string def\n20 10 translate 30 20 scale\n3 2 8 [3 0 0 2 0 0] "
                              "{currentfile pictstr readhexstring pop} " +
                              c.op + c.samples + "grestore\n")
            << c.what;
        ExpectReadable();
    }
}

TEST_F(PSPage, BitsTooShortForTheirRowsWriteNothing) {
    MakePage();
    Open();
    ClipWritten();
    const uint8 pixels[4] = {};
    // Two rows of 3 pixels need 4 bytes each, 8 in all, and the record gives 4. The second record
    // has enough bytes for its single pixel, so it is its depth of 12 that is refused. Neither may
    // leave as much as a gsave behind.
    const DBitsRec bits = {4, {0, 0, 2, 3}, {10, 20, 30, 50}, 8, 0, 0xFFFFFF, 0, 0};
    const DBitsRec deep = {4, {0, 0, 1, 1}, {10, 20, 30, 50}, 12, 0, 0xFFFFFF, 0, 0};
    DDrawBits(&bits, nullptr, pixels);
    DDrawBits(&deep, nullptr, pixels);
    EXPECT_EQ(Body(), "");
}

// ---- Failures ----

TEST_F(PSPage, AFullDiskEndsThePageWithPrintError35AndWritesNoMore) {
    MakePage();
    PSOpen(page_);
    ClipWritten();
    DSelectNormPen(0, 0);
    // Enough statements for the writer to hand some to the file: the first
    // write goes through, the second finds the disk full.
    FSysFailNth(2, ENOSPC, kSysWrite);
    const Rect r = {1000, 1000, 1010, 1010};
    // Each statement here takes 30 bytes, about 600,000 in all. The error must stay in force for
    // the paints that come after the failed write.
    for (int i = 0; i < 20000; i++) DPaintRect(&r);
    PSClose(page_);
    FSysDisarm();
    // Without this check the test could pass or fail for another reason, should the writer never
    // make a second write.
    EXPECT_TRUE(FSysFaultHappened(nullptr));
    EXPECT_EQ(gPError, kPrintErrGeneric);
    const std::string cut = PSReadFile(path_);
    EXPECT_GT(cut.size(), 0u);
    // A page cut short must not get a showpage, or it would be printed as if it were whole.
    EXPECT_EQ(cut.find("showpage"), std::string::npos);
    // A later page of the same document stays unwritten and fails too.
    gPError = mgNoErr;
    // The error code was cleared, so the code found below comes from this page. The unchanged file
    // size shows that nothing was added after the cut.
    PSOpen(page_);
    DPaintRect(&r);
    PSClose(page_);
    EXPECT_EQ(gPError, kPrintErrGeneric);
    EXPECT_EQ(PSReadFile(path_).size(), cut.size());
    // An empty file starts a new document that is whole again.
    gPError = mgNoErr;
    // The failure belongs to the document, not to the process: a page opened over an empty file
    // starts with a new header and no error.
    FSetEOF(file_, 0);
    FMSeek(file_, 0, fStart);
    PSOpen(page_);
    DPaintRect(&r);
    PSClose(page_);
    EXPECT_EQ(gPError, mgNoErr);
    ExpectReadable();
}

// Opening a page needs the file's size to tell a new document from a later page. If it can't be
// read, neither start would be sure to be right, so nothing is written.
TEST_F(PSPage, AFileWhoseSizeCannotBeReadWritesNothing) {
    MakePage();
    FSysFailNth(1, EIO, kSysFstat);
    const std::string lines = DebugLinesOf([&] { PSOpen(page_); });
    // The fault is disarmed before the drawing and the close, so the empty file proves that the
    // failure at PSOpen is remembered, not met again.
    FSysDisarm();
    EXPECT_TRUE(FSysFaultHappened(nullptr));
    EXPECT_NE(lines.find("PSFlushFileToPrinter: FGetEOF error"), std::string::npos) << lines;
    EXPECT_EQ(gPError, kPrintErrGeneric);
    const Rect r = {0, 0, 10, 10};
    DPaintRect(&r);
    PSClose(page_);
    EXPECT_EQ(PSReadFile(path_), "");
}

TEST_F(PSPage, APageWithoutAFileFailsQuietly) {
    // MakePage would create a file, so the page is made by hand here. The members are used so that
    // TearDown releases the page and the record, and file_ stays null.
    record_ = Record(Rect{0, 0, 792, 612}, 0, 0);
    ASSERT_EQ(ICreatePostScript(nullptr, 24, nullptr, &page_, record_), mgNoErr);
    ISetGPort(page_, Window());
    const Rect r = {0, 0, 10, 10};
    // An empty string means that opening, drawing and closing raised no assertion; the failure is
    // reported through gPError alone.
    EXPECT_EQ(AssertionsOf([&] {
                  PSOpen(page_);
                  DPaintRect(&r);
                  PSClose(page_);
              }),
              "");
    EXPECT_EQ(gPError, kPrintErrGeneric);
}

}  // namespace
