// Tests of the drawable tables and the port without a display: the choice of
// table for each target, the hidden-window table, the entry points as the
// recording drawable sees them (arguments unchanged, colour blocks copied),
// IDraw, TBox and DSetClipRect, the host table's answers about the port, and
// ISetGPort on each kind of target image. Windows are fakes behind drawing's
// window hooks.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/hostdraw.h"
#include "graphics/image.h"
#include "tests/graphics/imagetest.h"
#include "graphics/recorddraw.h"
#include "platform/qberrors.h"
#include "tests/exec/exectest.h"
#include "tests/graphics/drawtest.h"
#include "tests/platform/recttest.h"

// Pens live in handles.
QB_PLATFORM_TESTS(memory);

namespace {

// A window as drawing's hooks see it.
struct FakeWindow {
    // The initial values describe a hidden window of ordinary style; a test changes the fields it
    // cares about before it makes the window the port.
    int32 style = 0;
    int32 visible = 0;
    int32 depth = 24;
    // Rectangles run top, left, bottom, right, so this one is 200 high and 300 wide, the same size
    // as visRect, which starts at (0, 0).
    Rect bounds = {100, 200, 300, 500};
    // An arbitrary nonzero id; the port tests look for this number again in gPort.drawable. Zero
    // stands for a window without an X window.
    unsigned long xWindow = 0x4242;
    int32 dying = 0;
    // Points are written vertical first: {-20, 30} means v = -20 and h = 30.
    Point origin = {0, 0};
    Rect visRect = {0, 0, 200, 300};
    // Keeps the origins handed to the setOrigin hook in call order, so a test can check how often
    // the hook ran as well as the last value.
    std::vector<Point> originsSet;
};

// A handle here is just the address of a FakeWindow, so it may be dereferenced through this cast
// alone, and the fake has to outlive each port or image that refers to it.
FakeWindow &Fake(WindHandle w) { return *reinterpret_cast<FakeWindow *>(w); }
WindHandle Handle(FakeWindow &w) { return reinterpret_cast<WindHandle>(&w); }

// The fake's window hooks; the members left null keep drawing's defaults
// (the clip to the visible rectangle, the clip limit, cursors, the own
// image, the update region, the clip rectangle, invalidation).
DWindowHooks FakeHooks() {
    // Value-initialisation sets the members not assigned below to null.
    DWindowHooks h{};
    h.style = [](WindHandle w) { return Fake(w).style; };
    h.visible = [](WindHandle w) { return Fake(w).visible; };
    // A null handle has no fake behind it, so it gets the fixed depth 16 instead of a read through
    // a null pointer.
    h.depth = [](WindHandle w) { return w ? Fake(w).depth : 16; };
    h.bounds = [](WindHandle w, Rect *r) { *r = Fake(w).bounds; };
    h.xWindow = [](WindHandle w) { return Fake(w).xWindow; };
    h.dying = [](WindHandle w) { return Fake(w).dying; };
    h.origin = [](WindHandle w, Point *p) { *p = Fake(w).origin; };
    // Stores the origin as well as logging it, so a later call of the origin hook returns what was
    // set here.
    h.setOrigin = [](WindHandle w, Point p) {
        Fake(w).origin = p;
        Fake(w).originsSet.push_back(p);
    };
    h.visibleRect = [](WindHandle w, Rect *r) { *r = Fake(w).visRect; };
    h.clipRgns = [](WindHandle, struct _XRegion **draw, struct _XRegion **clip) { *draw = *clip = nullptr; };
    return h;
}

// What a drawing operation asserted, by the source that reported it.
constexpr Rect kPixmapRect = {50, 100, 150, 260};
// The recorder prints these in decimal: 0x112233 is 1122867, 0x445566 is 4478310 and 0xFFFFFF is
// 16777215, which are the numbers to look for in the expected texts.
constexpr DColorBlock kColours = {0x112233, 0x445566, 0x000000, 0xFFFFFF};

// Gives each test one image of each target kind: a window image, an 8-bit pixmap, a 24-bit picture
// and a PostScript page. SetUp leaves gQBDrawable alone, so a test starts with no table until it
// sets a port or a drawable.
class Drawable : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks go in before any image is made, because the handle of window_ makes sense to
        // the fake hooks alone.
        savedHooks_ = DSetWindowHooks(FakeHooks());
        IInit(20);
        ASSERT_EQ(ICreateWindowImage(&windowImage_, Handle(window_)), mgNoErr);
        // 0x777 is the X pixmap id that the port is later expected to carry. This is the second
        // image created after IInit, so its id is 2, and one expected text below relies on that.
        pixmap_ = TestPixmapImage(kPixmapRect, 8, 0x777);
        ASSERT_NE(pixmap_, 0);
        Rect frame = {0, 0, 40, 60};
        ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture_), mgNoErr);
        printRecord_ = TestPrintRecord(Rect{0, 0, 792, 612});
        ASSERT_EQ(ICreatePostScript(nullptr, 1, nullptr, &page_, printRecord_), mgNoErr);
        // The recorder's answers are global, so they are reset here; otherwise a test that sets
        // them, for instance to 8, 1, 1, would affect the ones after it.
        RecordDrawSetAnswers(0, 0, 0);
    }
    void TearDown() override {
        // Clearing the port selects the hidden-window table, so gQBDrawable can be nulled only
        // after this call. The other way round, the next test would start with a table already in
        // place.
        ISetGPort(0, nullptr);
        gQBDrawable = nullptr;
        gPort = GPort{};
        IFinish();
        // The page image was created on this record, so the record is freed only after IFinish has
        // shut the image table down.
        AZDisposeHandle(printRecord_);
        DRestoreWindowHooks(savedHooks_);
    }
    // Makes the window image of window_ the port.
    void WindowPort() { ISetGPort(windowImage_, Handle(window_)); }

    DWindowHooks savedHooks_;
    FakeWindow window_;
    ImageID windowImage_ = 0, pixmap_ = 0, picture_ = 0, page_ = 0;
    UHandle printRecord_ = nullptr;
};

// ---- Choosing the table ----

TEST_F(Drawable, TheTargetChoosesTheTable) {
    struct Case {
        const char *what;
        int32 style, visible;
        bool windowTarget;
        QBDrawable *table;
    };
    // The last case adds 0x4 to the style and falls back to the hidden table, so a test for the
    // kDStyleOutsideList bits alone would be wrong: the style has to match as a whole.
    const Case cases[] = {
        {"hidden window", 0, 0, true, &gQBHiddenDrawableFuncTab},
        {"shown window", 0, 1, true, &gQBHostDrawableFuncTab},
        {"hidden window outside the list", kDStyleOutsideList, 0, true, &gQBHostDrawableFuncTab},
        {"hidden window with more style bits", kDStyleOutsideList | 0x4, 0, true, &gQBHiddenDrawableFuncTab},
    };
    for (const Case &c : cases) {
        window_.style = c.style;
        window_.visible = c.visible;
        // A nonzero pen position makes the clearing visible; with h already 0 the check below
        // would pass even if nothing had been cleared.
        gQBHostDrawableFuncTab.pen = Point{3, 4};
        DSetQBDrawable(windowImage_);
        EXPECT_EQ(gQBDrawable, c.table) << c.what;
        EXPECT_EQ(gQBDrawable->image, windowImage_) << c.what;
        // The host table's slot 31 clears its pen position.
        if (c.table == &gQBHostDrawableFuncTab) {
            EXPECT_EQ(gQBHostDrawableFuncTab.pen.h, 0) << c.what;
        }
    }

    // Id 0 is accepted here: it selects the hidden table and leaves that table's image at 0.
    DSetQBDrawable(0);
    EXPECT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
    EXPECT_EQ(gQBDrawable->image, 0);
    DSetQBDrawable(pixmap_);
    EXPECT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    DSetQBDrawable(picture_);
    EXPECT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    DSetQBDrawable(page_);
    EXPECT_EQ(gQBDrawable, &gQBPSDrawableFuncTab);
    EXPECT_EQ(gQBDrawable->image, page_);

    // A window image that points at no window yet has nothing shown.
    ImageID unpointed = 0;
    ASSERT_EQ(ICreateWindowImage(&unpointed, 0), mgNoErr);
    DSetQBDrawable(unpointed);
    EXPECT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
}

// What is drawn reaches no pixels through the hidden-window table, and
// through the host table on a window outside the list, which has no X
// window; every other port shows it, a recording table too.
TEST_F(Drawable, ThePortsThatShowNothing) {
    struct Case {
        const char *what;
        int32 style, visible;
        unsigned long xWindow;
        int32 nowhere;
    };
    // The two cases outside the list differ only in xWindow, which shows that under the host table
    // it is the missing X window, not the style, that makes drawing go nowhere.
    const Case cases[] = {
        {"hidden window", 0, 0, 0x4242, 1},
        {"shown window", 0, 1, 0x4242, 0},
        {"window outside the list", kDStyleOutsideList, 0, 0, 1},
        {"window outside the list with an X window", kDStyleOutsideList, 0, 0x4242, 0},
    };
    for (const Case &c : cases) {
        window_.style = c.style;
        window_.visible = c.visible;
        window_.xWindow = c.xWindow;
        WindowPort();
        EXPECT_EQ(DDrawsNowhere(), c.nowhere) << c.what;
    }
    ISetGPort(pixmap_, Handle(window_));
    EXPECT_EQ(DDrawsNowhere(), 0) << "pixmap";
    ISetGPort(picture_, Handle(window_));
    EXPECT_EQ(DDrawsNowhere(), 0) << "picture";
    ISetGPort(page_, Handle(window_));
    EXPECT_EQ(DDrawsNowhere(), 0) << "page";
    window_.style = kDStyleOutsideList;
    window_.xWindow = 0;
    WindowPort();
    // Created after WindowPort, since setting the port installs a table and would replace the
    // recorder's. The same window without the recorder gave 1 in the third case above.
    DrawRecorder recorder;
    EXPECT_EQ(DDrawsNowhere(), 0) << "recording table";
}

// ---- The hidden-window table ----

TEST_F(Drawable, AHiddenWindowDrawsNothingAndHasDepthZero) {
    // A nonzero window depth shows that the 0 below is the hidden table's own answer and not the
    // window's.
    window_.depth = 24;
    WindowPort();
    ASSERT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
    EXPECT_EQ(DGetDepth(), 0);
    EXPECT_EQ(DIsBW(), 0);
    EXPECT_EQ(DIsBitmap(), 0);
    EXPECT_EQ(AssertionsOf([this] { DrawEverything(pixmap_); }), "");
}

TEST_F(Drawable, TheHiddenTableAssertsForAnyOtherTarget) {
    WindowPort();
    ASSERT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
    // The window is shown while the hidden table is still current.
    window_.visible = 1;
    Rect r = {0, 0, 5, 5};
    EXPECT_TRUE(AssertsIn("drawmgr2", [&] { DFrameRect(&r); }));
    // A failed check still returns a value: the query asserts and then answers 0.
    EXPECT_TRUE(AssertsIn("drawmgr2", [&] { EXPECT_EQ(DIsBW(), 0); }));
    // The port cleared: the hidden table without a target.
    ISetGPort(0, nullptr);
    EXPECT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
    EXPECT_TRUE(AssertsIn("drawmgr2", [&] { DPaintRect(&r); }));
    // Depth and flushing never check.
    EXPECT_EQ(AssertionsOf([] {
                  EXPECT_EQ(DGetDepth(), 0);
                  DFlush();
              }),
              "");
}

TEST_F(Drawable, StyleOutsideTheListUsesTheHostTableEvenHidden) {
    window_.style = kDStyleOutsideList;
    // Differs from the fake's initial 24, so the 16 read back must have come from this window.
    window_.depth = 16;
    WindowPort();
    ASSERT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    EXPECT_EQ(gPort.unlisted, 1);
    EXPECT_EQ(DGetDepth(), 16);
    EXPECT_EQ(DIsBitmap(), 0);  // no X drawable of its own
    // Pens exist; without a display nothing reaches X.
    DInitDraw();
    EXPECT_EQ(AssertionsOf([this] { DrawEverything(pixmap_); }), "");
    DFinishDraw();

    // Changing the style does not touch the port by itself; unlisted goes back to 0 through the
    // WindowPort call that follows.
    window_.style = 0;
    window_.visible = 1;
    WindowPort();
    EXPECT_EQ(gPort.unlisted, 0);
    EXPECT_EQ(DIsBitmap(), 1);
}

// ---- Entry points through the recording drawable ----

TEST_F(Drawable, EntryPointsPassTheirArgumentsUnchanged) {
    // The recorder is in place of the real table for the whole test, so the calls below are logged
    // and not drawn.
    DrawRecorder rec(pixmap_);
    RecordDrawSetAnswers(8, 1, 1);
    Rect r = {10, 20, 30, 40};
    Point pts[3] = {{1, 2}, {3, 4}, {5, 6}};
    DBitsColor table[2] = {{0, 1, 2, 3}, {1, 0xFFFF, 0, 0}};
    DBitsRec bits = {12, {0, 0, 2, 3}, {5, 6, 7, 9}, 8, 0x10, 0x20, 2, 0};
    // Not a real text handle: it is passed along as a number and logged as 4660, which is 0x1234,
    // so nothing may dereference it.
    TH text = reinterpret_cast<TH>(intptr_t(0x1234));

    EXPECT_EQ(DGetDepth(), 8);
    EXPECT_EQ(DIsBW(), 1);
    EXPECT_EQ(DIsBitmap(), 1);
    DSelectNormPen(0xFF0000, 0x000000);
    DSelectPen(3, 0xFFFFFF, 0x000000);
    DSetPixel(-5, 7);
    DMove(1, -2);
    DMoveTo(3, 4);
    DLine(-5, 6);
    DLineTo(7, 8);
    DMHLine(9, 10, 1);
    DMHLineTo(11, 12, 0);
    // The count is of line segments, not points: 2 makes the recorder log three points. In the
    // next call a count of 1 likewise logs two points, followed by the 1 and the mode 2.
    DPolyLine(pts, 2);
    DPaintPoly(pts, 1, 2);
    DFrameRect(&r);
    DPaintRect(&r);
    DFrameRoundRect(&r, 6, 8);
    DPaintRoundRect(&r, 8, 6);
    DFrameOval(&r);
    DPaintOval(&r);
    DFrameArc(&r, 0, 90);
    DPaintArc(&r, 45, -30);
    DGrayOutRect(&r, 0x808080);
    // A null source rectangle is logged as 0 0 0 0, ahead of the destination.
    IDraw(pixmap_, nullptr, &r, &kColours);
    DDrawBits(&bits, table, nullptr);
    TBox(&r, 8, "Hi", 2, 3, &kColours);
    TDraw(text);
    DHiliteRect(&r, &kColours, 77);
    DScrollRect(&r, 0, -10, 1, 0xFFFFFF, 0x000000);
    DFlush();
    // Compares the whole log at once, so a missing, extra or reordered call fails as surely as a
    // changed argument. The image id 2 in the DrawImage line follows from the order in which SetUp
    // creates its images.
    EXPECT_EQ(rec.Text(),
              "GetPixelDepth\n"
              "IsBW\n"
              "IsBitmap\n"
              "SelectNormPen 16711680 0\n"
              "SelectPen 3 16777215 0\n"
              "SetPixel -5 7\n"
              "Move 1 -2\n"
              "MoveTo 3 4\n"
              "Line -5 6\n"
              "LineTo 7 8\n"
              "MHLine 9 10 1\n"
              "MHLineTo 11 12 0\n"
              "PolyLine 1 2 3 4 5 6 2\n"
              "PaintPoly 1 2 3 4 1 2\n"
              "FrameRect 10 20 30 40\n"
              "PaintRect 10 20 30 40\n"
              "FrameRoundRect 10 20 30 40 6 8\n"
              "PaintRoundRect 10 20 30 40 8 6\n"
              "FrameOval 10 20 30 40\n"
              "PaintOval 10 20 30 40\n"
              "FrameArc 10 20 30 40 0 90\n"
              "PaintArc 10 20 30 40 45 -30\n"
              "GrayOutRect 10 20 30 40 8421504\n"
              "DrawImage 2 0 0 0 0 10 20 30 40 1122867 4478310 0 16777215\n"
              "DrawBits 12 0 0 2 3 5 6 7 9 8 16 32 2 0 0 1 2 3 1 65535 0 0\n"
              "DrawTextBox 10 20 30 40 8 2 3 1122867 4478310 0 16777215 \"Hi\"\n"
              "DrawText 4660\n"
              "HiliteRect 10 20 30 40 1122867 4478310 0 16777215 77\n"
              "ScrollRect 10 20 30 40 0 -10 1 16777215 0\n"
              "Flush\n");
    // Stops the test if the count is off, because the next line indexes the list. FrameRect is the
    // fifteenth call, hence index 14.
    ASSERT_EQ(rec.Calls().size(), 30u);
    EXPECT_EQ(rec.Calls()[14], (DrawCall{kQBDFrameRect, {10, 20, 30, 40}, ""}));
}

TEST_F(Drawable, TheRecorderComesAndGoesAroundTheCurrentTable) {
    DSetQBDrawable(pixmap_);
    {
        // The inner scope ends the recorder's life, and its destructor puts back the table that
        // was current when it was created.
        DrawRecorder rec(picture_);
        EXPECT_EQ(gQBDrawable, &gQBRecordDrawable);
        EXPECT_EQ(gQBRecordDrawable.image, picture_);
        EXPECT_TRUE(rec.Calls().empty());
        DFlush();
        EXPECT_EQ(rec.Text(), "Flush\n");
    }
    EXPECT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    // The log outlives the recorder and stays readable until RecordDrawClear empties it.
    EXPECT_EQ(RecordedDrawText(), "Flush\n");
    RecordDrawClear();
    EXPECT_TRUE(RecordedDrawCalls().empty());
    EXPECT_STREQ(QBDrawableSlotName(kQBDGetRect), "GetRect");
    // kQBDrawableSlots is one past the last slot, and a number out of range gets the name "?"
    // instead of a read beyond the names.
    EXPECT_STREQ(QBDrawableSlotName(kQBDrawableSlots), "?");
}

// ---- IDraw ----

TEST_F(Drawable, IDrawSkipsTransparentBlocksAndKeepsTheId) {
    DrawRecorder rec(pixmap_);
    Rect dst = {0, 0, 10, 10};
    // Both colours transparent: nothing, even with a black-and-white pair.
    DColorBlock none = {kDColorNone, kDColorNone, 0x000000, 0xFFFFFF};
    IDraw(pixmap_, nullptr, &dst, &none);
    EXPECT_EQ(rec.Text(), "");
    // One transparent colour still draws; only the low 16 bits of the id count.
    DColorBlock half = {kDColorNone, 0xFFFFFF, 0, 0};
    // The entry is looked up by the low 16 bits, but the slot receives the id as the caller gave
    // it, high bits included. The transparent colour shows up in the log as 16777216.
    IDraw(0x70000 | pixmap_, &dst, &dst, &half);
    EXPECT_EQ(rec.Text(), "DrawImage " + std::to_string(0x70000 | pixmap_) +
                              " 0 0 10 10 0 0 10 10 16777216 16777215 0 0\n");
}

TEST_F(Drawable, IDrawOfABadIdAssertsAndDrawsNothing) {
    DrawRecorder rec(pixmap_);
    Rect dst = {0, 0, 10, 10};
    // This id lies inside the table but its entry has been freed, a case that a plain range check
    // would let through.
    const ImageID released = TestPixmapImage(dst, 8, 0);
    ASSERT_NE(released, 0);
    IRelease(released);
    // The four ids are zero, one whose low 16 bits are zero, one past the end of the table, and
    // the freed one.
    for (ImageID bad : {ImageID(0), ImageID(0x10000), ImageID(gNImages + 1), released}) {
        EXPECT_TRUE(AssertsIn("drawmgr2", [&] { IDraw(bad, nullptr, &dst, &kColours); })) << bad;
    }
    EXPECT_EQ(rec.Text(), "");
}

TEST_F(Drawable, IDrawAndDSetClipRectWaitForTheFirstTable) {
    // Holds because TearDown nulls the pointer and SetUp never sets a table.
    ASSERT_EQ(gQBDrawable, nullptr);
    gPort.clipRect = Rect{1, 2, 3, 4};
    Rect r = {0, 0, 10, 10};
    EXPECT_EQ(AssertionsOf([&] {
                  // Image id 0 asserts once a table is set, so the silence here shows that IDraw
                  // looks for a table before it checks the id.
                  IDraw(0, nullptr, &r, &kColours);
                  DSetClipRect(&r);
              }),
              "");
    EXPECT_EQ(gPort.clipRect, (Rect{1, 2, 3, 4}));
    // Any other entry point before the first table is a broken invariant
    // that draws nothing.
    EXPECT_TRUE(AssertsIn("drawmgr2", [&] { DFrameRect(&r); }));
    EXPECT_TRUE(AssertsIn("drawmgr2", [&] { EXPECT_EQ(DGetDepth(), 0); }));
}

// ---- TBox ----

TEST_F(Drawable, TBoxOfAnEmptyBoxResetsTheStatusAndDrawsNothing) {
    DrawRecorder rec(pixmap_);
    // The first box has no height, with top and bottom both 10; the second is inverted, with left
    // 50 beyond right 40.
    const Rect empties[] = {{10, 10, 10, 50}, {10, 50, 30, 40}};
    for (const Rect &box : empties) {
        gTextStatus = 0x10;
        TBox(&box, 0, "text", 4, 0, &kColours);
        EXPECT_EQ(gTextStatus, 0);
    }
    gTextStatus = 0x10;
    TBox(nullptr, 0, "text", 4, 0, &kColours);
    EXPECT_EQ(gTextStatus, 0);
    EXPECT_EQ(rec.Text(), "");

    gTextStatus = 0x10;
    Rect box = {0, 0, 12, 40};
    // A box with an area resets the status too, and is then passed on; the 0x20 appears in the log
    // as 32.
    TBox(&box, 0x20, "text", 4, 5, &kColours);
    EXPECT_EQ(gTextStatus, 0);
    EXPECT_EQ(rec.Text(), "DrawTextBox 0 0 12 40 32 4 5 1122867 4478310 0 16777215 \"text\"\n");
}

// ---- DSetClipRect ----

TEST_F(Drawable, ANullClipOnAPixmapPortIsThePixmapsRectangle) {
    ISetGPort(pixmap_, Handle(window_));
    ASSERT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    // Given in the pixmap's own coordinates, which start at top 50 and left 100, so this rectangle
    // lies inside it.
    Rect small = {60, 110, 70, 130};
    DSetClipRect(&small);
    EXPECT_EQ(gPort.clipRect, small);
    DSetClipRect(nullptr);
    EXPECT_EQ(gPort.clipRect, kPixmapRect);

    // The slots see the whole rectangle asked of slot 32.
    DrawRecorder rec(pixmap_);
    // With a null rectangle the current table is asked for its rectangle first, and the answer is
    // then handed to the clip slot, hence the order of the two logged calls.
    DSetClipRect(nullptr);
    EXPECT_EQ(rec.Text(), "GetRect\nSetClipRect 50 100 150 260\n");
    EXPECT_EQ(gPort.clipRect, kPixmapRect);
}

TEST_F(Drawable, AWindowImageHasNoRectangleOfItsOwn) {
    window_.visible = 1;
    WindowPort();
    EXPECT_TRUE(AssertsIn("drawmgr2", [] { DSetClipRect(nullptr); }));
    // Filled with a value no rectangle here has, so that a failed call writing to the output would
    // be noticed.
    Rect out = {9, 9, 9, 9};
    DSetQBDrawable(0);
    EXPECT_TRUE(AssertsIn("drawmgr2", [&] { QBDrawable_GetRect(&out); }));
    EXPECT_EQ(out, (Rect{9, 9, 9, 9}));
}

// ---- Colour blocks ----

// Slots that change the block they are given.
DColorBlock gSeen;
// Saves the block as it arrived before overwriting its own by-value copy, so the test can check
// both what the slot received and what the caller still has.
void ScribbleImage(ImageID, const Rect *, const Rect *, DColorBlock c) {
    gSeen = c;
    c.fore = c.back = c.bwFore = c.bwBack = 0x0BAD;
}
void ScribbleText(const Rect *, int32, const char *, int32, FontId, DColorBlock c) {
    gSeen = c;
    c.fore = 0x0BAD;
}
void ScribbleHilite(const Rect *, DColorBlock c, int32) {
    gSeen = c;
    c.back = 0x0BAD;
}

TEST_F(Drawable, ASlotChangingItsColourBlockLeavesTheCallersIntact) {
    // A copy of the recording table with three slots replaced, which leaves the shared table as it
    // was for other tests.
    QBDrawable scribbler = gQBRecordDrawable;
    scribbler.procs.drawImage = ScribbleImage;
    scribbler.procs.drawTextBox = ScribbleText;
    scribbler.procs.hiliteRect = ScribbleHilite;
    DSetQBDrawable(pixmap_);
    QBDrawable *saved = gQBDrawable;
    gQBDrawable = &scribbler;

    struct Op {
        const char *what;
        void (*draw)(const DColorBlock *);
    };
    // These lambdas capture nothing, as conversion to a plain function pointer requires, so they
    // cannot reach the fixture; IDraw uses id 1, the window image that SetUp creates first.
    const Op ops[] = {
        {"IDraw", [](const DColorBlock *c) { Rect r = {0, 0, 4, 4}; IDraw(1, nullptr, &r, c); }},
        {"TBox", [](const DColorBlock *c) { Rect r = {0, 0, 4, 4}; TBox(&r, 0, "a", 1, 0, c); }},
        {"DHiliteRect", [](const DColorBlock *c) { Rect r = {0, 0, 4, 4}; DHiliteRect(&r, c, 0); }},
    };
    for (const Op &op : ops) {
        DColorBlock mine = kColours;
        // Cleared for each operation, so that colours left by the previous one cannot satisfy the
        // checks if a slot is not reached.
        gSeen = DColorBlock{};
        op.draw(&mine);
        EXPECT_EQ(gSeen.fore, kColours.fore) << op.what;
        EXPECT_EQ(gSeen.bwBack, kColours.bwBack) << op.what;
        EXPECT_EQ(mine.fore, kColours.fore) << op.what;
        EXPECT_EQ(mine.back, kColours.back) << op.what;
        EXPECT_EQ(mine.bwFore, kColours.bwFore) << op.what;
        EXPECT_EQ(mine.bwBack, kColours.bwBack) << op.what;
    }
    // scribbler is a local variable, so its address must not stay in gQBDrawable when the test
    // returns and TearDown runs.
    gQBDrawable = saved;
}

// ---- The host table's answers ----

TEST_F(Drawable, HostAnswersFollowThePort) {
    ISetGPort(pixmap_, Handle(window_));
    EXPECT_EQ(HostGetPixelDepth(), 8);
    EXPECT_EQ(HostIsBitmap(), 1);
    EXPECT_EQ(HostIsBW(), 0);
    ISetGPort(picture_, Handle(window_));
    EXPECT_EQ(HostGetPixelDepth(), 24);
    EXPECT_EQ(HostIsBitmap(), 0);
    // A pixmap one bit deep counts as black and white, while the 8-bit one above does not.
    const ImageID bwPixmap = TestPixmapImage(kPixmapRect, 1, 0x778);
    ASSERT_NE(bwPixmap, 0);
    ISetGPort(bwPixmap, Handle(window_));
    EXPECT_EQ(HostIsBW(), 1);

    // Without a port the two queries checked for a value assert and answer 0.
    ISetGPort(0, nullptr);
    EXPECT_TRUE(AssertsIn("drawmgr2", [] { EXPECT_EQ(HostGetPixelDepth(), 0); }));
    EXPECT_TRUE(AssertsIn("drawmgr2", [] { EXPECT_EQ(HostIsBitmap(), 0); }));
    EXPECT_TRUE(AssertsIn("drawmgr2", [] { HostIsBW(); }));
    // No display: flushing does nothing.
    EXPECT_EQ(AssertionsOf([] { HostFlush(); }), "");
}

// ---- The port ----

TEST_F(Drawable, ISetGPortFillsThePortByKind) {
    // A pixmap: its X pixmap, and window coordinates address it.
    window_.origin = Point{5, 6};
    ISetGPort(pixmap_, Handle(window_));
    EXPECT_EQ(gPort.image, pixmap_);
    EXPECT_EQ(gPort.drawable, 0x777u);
    EXPECT_EQ(gPort.depth, 8);
    // The port's origin is the pixmap's top left corner: left 100 gives h and top 50 gives v. The
    // window's own origin of (5, 6) is replaced by it through the setOrigin hook.
    EXPECT_EQ(gPort.originH, 100);
    EXPECT_EQ(gPort.originV, 50);
    // Exactly one call is expected, and the test must stop here if there was none, since the next
    // lines read the first element.
    ASSERT_EQ(window_.originsSet.size(), 1u);
    EXPECT_EQ(window_.originsSet[0].h, 100);
    EXPECT_EQ(window_.originsSet[0].v, 50);
    EXPECT_EQ(gPort.clipRect, kPixmapRect);
    EXPECT_EQ(gPort.recording, 0);
    ImageID id = 0;
    WindHandle w = nullptr;
    IGetGPort(&id, &w);
    EXPECT_EQ(id, pixmap_);
    EXPECT_EQ(w, Handle(window_));

    // A recorded picture records and has no X drawable.
    ISetGPort(picture_, Handle(window_));
    EXPECT_EQ(gPort.recording, 1);
    EXPECT_EQ(gPort.drawable, 0u);
    EXPECT_EQ(gPort.originH, 0);
    EXPECT_EQ(gPort.clipRect, (Rect{0, 0, 40, 60}));

    // A window image: the window's X window, origin and visible rectangle.
    window_.origin = Point{-20, 30};
    window_.visible = 1;
    WindowPort();
    // The picture port before this one had set recording, so this shows that setting a new port
    // clears it.
    EXPECT_EQ(gPort.recording, 0);
    EXPECT_EQ(gPort.drawable, 0x4242u);
    EXPECT_EQ(gPort.originH, 30);
    EXPECT_EQ(gPort.originV, -20);
    EXPECT_EQ(gPort.depth, 24);
    EXPECT_EQ(gPort.bw, 0);
    EXPECT_EQ(gPort.clipRect, window_.visRect);
    // A dying window keeps the origin at (0, 0).
    window_.dying = 1;
    WindowPort();
    EXPECT_EQ(gPort.originH, 0);
    EXPECT_EQ(gPort.originV, 0);

    // Clearing.
    ISetGPort(0, nullptr);
    EXPECT_EQ(gPort.image, 0);
    EXPECT_EQ(gPort.drawable, 0u);
    EXPECT_EQ(gPort.depth, 0);
    EXPECT_EQ(gQBDrawable, &gQBHiddenDrawableFuncTab);
    IGetGPort(&id, &w);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(w, nullptr);
}

TEST_F(Drawable, ABlackAndWhiteDisplayMakesEveryPortBlackAndWhite) {
    // The setting is global, so the old value is kept and put back at the end for the tests that
    // follow.
    int32 saved = gCfgUseBWColors;
    gCfgUseBWColors = 1;
    ISetGPort(pixmap_, Handle(window_));
    // The pixmap is 8 bits deep, so this 1 comes from the setting and not from the image.
    EXPECT_EQ(gPort.bw, 1);
    gCfgUseBWColors = saved;
}

TEST_F(Drawable, APortNeedsBothAnImageAndAWindow) {
    EXPECT_TRUE(AssertsIn("image", [this] { ISetGPort(pixmap_, nullptr); }));
    EXPECT_TRUE(AssertsIn("image", [this] { ISetGPort(0, Handle(window_)); }));
    // The refused calls change nothing: the port still has no image, and not even the hidden table
    // was selected, unlike when both arguments are zero.
    EXPECT_EQ(gPort.image, 0);
    EXPECT_EQ(gQBDrawable, nullptr);
}

}  // namespace
