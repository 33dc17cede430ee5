// Text records: creation and rectangles, modes, copies and scaled copies,
// whole-text replacement, selection access and the stored form read from
// resource files (well-formed and malformed), on fixed font metrics.
#include <functional>

#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"

#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "windows/drawwindhooks.h"
#include "platform/qberrors.h"

// Builds text records, changes them through the T calls and compares the fields, flags and status
// left behind with worked-out values. TextRecs starts from records made in memory; StoredTexts
// starts from resource bytes that TLoad reads out of a MemRsrcFile. Copied and loaded records
// begin without line tables, and later changes mark an existing table stale, so tests that look at
// the stale flag call TNLines first. Font reference counts, gTextStatus and the installed hooks
// outlive a single record, so counts are compared with values taken beforehand. A record the test
// disposes of itself must not also be left with Keep.
QB_PLATFORM_TESTS(complete);

using namespace texttest;

namespace {

class TextRecs : public TextTest {};

// The low digit of the mode is the kind, 0x1000 asks for the vertical bar and 0x2000 for the
// horizontal one. Rect fields run top, left, bottom, right. With mode 0x3002 the outer rectangle
// {0, 0, 50, 100} loses 15 below and 16 at the right, giving the view {0, 0, 35, 84}. Mode 0x13004
// takes 8 from each side instead. The destination is the view's horizontal extent moved right by
// one pixel, so 0..84 becomes 1..85.
TEST_F(TextRecs, NewSetsRectanglesAndScrollBarsByKindAndJustification) {
    struct Case {
        int32 mode;
        Rect outer;
        int32 wantMode;
        Rect view;
        int32 destLeft, destRight;
        bool hidden;
    } cases[] = {
        // Kinds 0 and 3 never keep scroll bars.
        {0x3000, {0, 0, 50, 100}, 0, {0, 0, 50, 100}, 1, 101, false},
        {0x3003, {0, 0, 50, 100}, 3, {0, 0, 50, 100}, 1, 101, false},
        // Bars come off the view: 16 wide at the right, 15 high below.
        {0x1004, {0, 0, 50, 100}, 0x1004, {0, 0, 50, 84}, 1, 85, false},
        {0x3002, {0, 0, 50, 100}, 0x3002, {0, 0, 35, 84}, 1, 85, false},
        {0x13004, {0, 0, 50, 100}, 0x13004, {0, 0, 42, 92}, 1, 93, false},
        // Justification places the destination in the view.
        {0x14, {10, 20, 50, 120}, 0x14, {10, 20, 50, 120}, 21, 121, false},
        {0x24, {10, 20, 50, 120}, 0x24, {10, 20, 50, 120}, 21, 121, false},
        // Too narrow: 2 + 16 + 15 pixels are needed with both bars.
        {0x3004, {0, 0, 50, 32}, 0x3004, {0, 0, 35, 16}, 1, 17, true},
        {0x3004, {0, 0, 50, 33}, 0x3004, {0, 0, 35, 17}, 1, 18, false},
        {0x4, {0, 0, 50, 1}, 0x4, {0, 0, 50, 1}, 1, 2, true},
        // Bottom above top.
        {0x4, {50, 0, 40, 100}, 0x4, {50, 0, 40, 100}, 1, 101, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode << std::dec << " width "
                                        << c.outer.right - c.outer.left);
        TH t = Make("abc", c.mode, c.outer);
        // Kinds 0 and 3 drop the bar bits from the stored mode itself, so 0x3003 reads back as 3
        // and later calls see a record without bars.
        EXPECT_EQ(TGetMode(t), c.wantMode);
        const TextRec &r = **t;
        EXPECT_EQ(r.view.top, c.view.top);
        EXPECT_EQ(r.view.left, c.view.left);
        EXPECT_EQ(r.view.bottom, c.view.bottom);
        EXPECT_EQ(r.view.right, c.view.right);
        EXPECT_EQ(r.dest.top, c.view.top);
        EXPECT_EQ(r.dest.left, c.destLeft);
        EXPECT_EQ(r.dest.right, c.destRight);
        EXPECT_EQ((r.state & kTextStateHidden) != 0, c.hidden);
        // TGetRect has to undo the bar subtraction: for mode 0x1004 the view ends at 84 and the
        // outer rectangle must come back as 100. Hidden records are left out of this check.
        Rect outer;
        TGetRect(t, &outer, nullptr);
        if (!c.hidden && (c.mode & 0xf) != 3) {  // kind 3 takes the text's size
            EXPECT_TRUE(DEqualRect(&outer, &c.outer));
        }
    }
}

// A picture that owns a text record (its record 19) disposes of it with
// itself, through the window layer's registration with the image manager.
UHandle gDisposedText = nullptr;
// The release of the picture must reach the text record through the installed hooks. The dispose
// watcher proves that the handle itself was freed, and the registry lookup proves that its id no
// longer resolves.
TEST_F(TextRecs, APictureDisposesOfTheTextRecordItOwns) {
    // IInit and WInstallDrawHooks work on process-wide hook tables, so both are saved first and
    // put back at the end; otherwise later tests would run with this test's hooks.
    const DWindowHooks savedWindows = gDWindowHooks;
    const ImageHooks savedImages = gImageHooks;
    IInit(350);
    WInstallDrawHooks();
    Rect view{0, 0, 20, 50};
    // Created with TNew and not handed to Keep, because the picture becomes the owner and a second
    // disposal by the fixture would free the record twice.
    TH t = TNew(&view, 0, "abc", 3, app_, 0, 0xffffff);
    ASSERT_NE(t, nullptr);
    // The record names the text record by its id of the picture object
    // registry.
    const uint32 word = IPictNewObjectId(kPictObjectText, t);
    ASSERT_NE(word, 0u);
    // Four leading bytes, then a six-byte record header and four bytes of data.
    UHandle data = DSNewHandle(4 + 6 + 4);
    uint8 *p = reinterpret_cast<uint8 *>(*data) + 4;
    // Big-endian fields: record number 19 in two bytes, data length 4 in four bytes, then the
    // object id with its high byte first.
    const uint8 record[10] = {0, 19, 0, 0, 0, 4, uint8(word >> 24), uint8(word >> 16), uint8(word >> 8), uint8(word)};
    memcpy(p, record, sizeof record);
    const Rect frame{0, 0, 10, 10};
    ImageID pict = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 8, data, 0, &pict), mgNoErr);
    // Naming the id in the picture data is followed by this explicit transfer of ownership, after
    // which the release below is expected to free the record.
    ASSERT_EQ(IPictOwnNested(pict, word), mgNoErr);
    MMWatchDispose(reinterpret_cast<UHandle>(t));
    // The lambda captures nothing and so reports through a global. The watcher is removed straight
    // after the release, so that later disposals cannot overwrite the result.
    MMSetDisposeWatcher([](UHandle h) { gDisposedText = h; });
    EXPECT_EQ(IRelease(pict), mgNoErr);
    MMSetDisposeWatcher(nullptr);
    EXPECT_EQ(gDisposedText, reinterpret_cast<UHandle>(t));
    EXPECT_EQ(IPictObjectOf(word, kPictObjectText), nullptr);
    IFinish();
    IRestoreImageHooks(savedImages);
    DRestoreWindowHooks(savedWindows);
}

// With the vertical bar 2 + 16 = 18 pixels are needed, so a width of 10 hides the record. The
// layout calls must then return fixed answers without building lines: -1 for the line count and 0
// for the offset and the scroll.
TEST_F(TextRecs, AHiddenRecordIsNeitherLaidOutNorHit) {
    TH t = Make("abc", 0x1004, Rect{0, 0, 50, 10});
    ASSERT_TRUE((**t).state & kTextStateHidden);
    EXPECT_EQ(TNLines(t), -1);
    Point pt{5, 5};
    EXPECT_EQ(TXGetOffset(t, &pt, 0), 0);
    EXPECT_EQ(TScrollToOffset(t, 2, 0), 0);
    // Widened, it lays out.
    Rect wide{0, 0, 50, 100};
    // The hidden flag is worked out again from the new rectangle, so a record can come back into
    // use without being recreated.
    TSetRect(t, &wide);
    EXPECT_FALSE((**t).state & kTextStateHidden);
    EXPECT_EQ(TNLines(t), 1);
}

// Each record holds one reference to its typing font, and a copy takes its own. The substitute for
// an invalid font is counted like a requested one; if it were not, disposing of the record would
// release a reference it never took.
TEST_F(TextRecs, FontsAreCountedAndAnInvalidFontBecomesTheApplicationFont) {
    int32 appRefs = RefCount(app_), monoRefs = RefCount(mono_);
    TH a = TNew(nullptr, 4, "x", 1, mono_, 0, 0xffffff);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(gTextStatus, 0);
    EXPECT_EQ(RefCount(mono_), monoRefs + 1);
    // Creation still succeeds here. The bad font is reported through gTextStatus alone, so a
    // caller that checks just for null would miss it.
    TH b = TNew(nullptr, 4, "x", 1, 999, 0, 0xffffff);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gTextStatus & kTextStatusBadFont, kTextStatusBadFont);
    EXPECT_EQ((**b).style.font, app_);
    EXPECT_EQ(RefCount(app_), appRefs + 1);
    TH c = TDuplicate(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(RefCount(app_), appRefs + 2);
    TDispose(a);
    TDispose(b);
    TDispose(c);
    EXPECT_EQ(RefCount(app_), appRefs);
    EXPECT_EQ(RefCount(mono_), monoRefs);
}

// The start is pinned to 0..20 first and the end then to start..20. Thus 10..5 becomes 10..10 and
// is not swapped, and an end of -1 with start 3 gives 3..3 and does not mean the end of the text.
TEST_F(TextRecs, SelectionsArePinnedToTheText) {
    TH t = Make("abcdefghijklmnopqrst", 0x404);
    struct Case {
        int32 start, end, wantStart, wantEnd;
    } cases[] = {{10, 5, 10, 10}, {-3, 99, 0, 20}, {4, 7, 4, 7}, {25, 30, 20, 20}, {3, -1, 3, 3}};
    for (const Case &c : cases) {
        TSelectText(t, c.start, c.end);
        int32 s = -1, e = -1;
        // The result of TGetSelection tells whether the selection is non-empty; the pinned ends
        // are written in either case.
        EXPECT_EQ(TGetSelection(t, &s, &e), c.wantStart != c.wantEnd);
        EXPECT_EQ(s, c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(e, c.wantEnd) << c.start << ".." << c.end;
    }
}

TEST_F(TextRecs, AnActiveRecordsSelectionChangeBetweenEmptyAndNotIsReported) {
    // Static, so that the hook can reach it without a capture; it therefore has to be cleared at
    // the start of a run.
    static std::vector<int32> seen;
    seen.clear();
    TextEditServices s{};
    s.selectionChanged = [](TH, int32 wasEmpty) { seen.push_back(wasEmpty); };
    TextEditSetHooks(s);
    TH t = Make("abcdef", 0x404);
    TSelectText(t, 1, 3);  // inactive: nothing
    (**t).state |= kTextStateActive;
    TSelectText(t, 2, 4);  // not empty to not empty
    TSelectText(t, 2, 2);  // became empty
    TSelectText(t, 3, 3);
    TSelectText(t, 0, 6);  // became non-empty
    (**t).state &= ~kTextStateActive;
    // The hook receives the state before the change: 2..4 to 2..2 reports 0, and 3..3 to 0..6
    // reports 1. The moves 1..3 to 2..4 and 2..2 to 3..3 keep the same emptiness and report
    // nothing.
    EXPECT_EQ(seen, (std::vector<int32>{0, 1}));
}

// Replacing with different bytes folds the runs into one typing style taken from the first run,
// frees the run storage and its font references, and marks the lines stale. Replacing with
// identical bytes must leave all of that alone.
TEST_F(TextRecs, ReplacingTheTextKeepsOneStyleAndMarksTheLayout) {
    TH t = Make("hello world", 0x404);
    ASSERT_EQ(TNLines(t), 1);
    // Two runs made by hand: the big font from 0, the mono font from 6.
    FontId big = TNewFont("*-helvetica"_ps, 18, 0, 0);
    // Runs lie directly behind the fixed head at 12 bytes each, so the handle must grow before
    // they are written. Resizing may move the block, which is why the record is reached through
    // the handle again afterwards.
    ASSERT_EQ(DSSetHandleSize(reinterpret_cast<UHandle>(t), kTextRecHead + 2 * 12), mgNoErr);
    (**t).runCount = 2;
    (**t).runs[0] = TextRun{0, big, 0x112233};
    (**t).runs[1] = TextRun{6, TModifyFont(mono_, nullptr, 0, 0, 0, 0), 0x445566};
    TSelectText(t, 3, 9);
    // Taken after the runs and the selection are set up, so the later differences show what the
    // replacement alone released.
    int32 bigRefs = RefCount(big), monoRefs = RefCount(mono_);

    // The same bytes: runs and layout stay.
    ASSERT_EQ(TReplaceText(t, "hello world", 11), mgNoErr);
    EXPECT_EQ((**t).runCount, 2);
    EXPECT_FALSE((*TLinesOf(t))->h.flags & kTextLinesStale);

    (**t).state |= kTextStateHexPending | kTextStateWordDrag;
    ASSERT_EQ(TReplaceText(t, "bye", 3), mgNoErr);
    EXPECT_EQ(Text(t), "bye");
    EXPECT_EQ((**t).runCount, 0);
    // The handle shrinks back to the bare head; its size and runCount have to change together.
    EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(t)), kTextRecHead);
    EXPECT_EQ((**t).style.font, big);
    EXPECT_EQ((**t).style.colour, 0x112233);
    EXPECT_EQ(RefCount(big), bigRefs - 1);   // the typing style's and the first run's became one
    EXPECT_EQ(RefCount(mono_), monoRefs - 1);
    // The old selection 3..9 is pinned to the new length, so both ends land on 3, the end of
    // "bye".
    EXPECT_EQ((**t).selStart, 3);
    EXPECT_EQ((**t).selEnd, 3);
    EXPECT_EQ((**t).state & (kTextStateHexPending | kTextStateWordDrag), 0);
    EXPECT_TRUE((*TLinesOf(t))->h.flags & kTextLinesStale);
    // Asking for the line starts lays the stale record out again; the short text has a single line
    // beginning at 0.
    EXPECT_EQ(Starts(t), std::vector<int32>{0});
    TDisposeFont(big);
}

// An empty text counts as blank. Texts are counted, not zero-terminated, so a single zero byte is
// a character of its own and makes the text non-blank; the string is built with an explicit length
// to keep that byte.
TEST_F(TextRecs, BlankTexts) {
    struct Case {
        std::string text;
        int32 blank;
    } cases[] = {{"", 1}, {" \t\r\n\f\b", 1}, {"  x ", 0}, {std::string("\0", 1), 0}};
    for (const Case &c : cases) EXPECT_EQ(TIsBlank(Make(c.text, 4)), c.blank) << c.text;
}

// The second argument of TDuplicate decides who owns the text: null gives the copy its own, a
// record makes the copy share that record's text and sets kTextStateSharedText.
TEST_F(TextRecs, CopiesAreInactiveAndShareOrCopyTheText) {
    TH t = Make("abc", 0x404);
    (**t).state |= kTextStateActive | kTextStateHilited | kTextStateSuspended | kTextStateHexPending;
    // Gives the source a layout, so that the null line table in the copy shows that lines are not
    // carried over.
    TNLines(t);
    TH c = Keep(TDuplicate(t, nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((**c).state, 0);
    EXPECT_EQ((**c).lines.get(), nullptr);
    EXPECT_NE(TGetText(c), TGetText(t));
    EXPECT_EQ(Text(c), "abc");

    (**t).mode |= kTextKeepHilite;
    TH s = TDuplicate(t, t);
    ASSERT_NE(s, nullptr);
    // With kTextKeepHilite in the mode the highlight survives the copy, while the active,
    // suspended and pending bits are still dropped.
    EXPECT_EQ((**s).state, kTextStateHilited | kTextStateSharedText);
    EXPECT_EQ(TGetText(s), TGetText(t));
    TDispose(s);  // the shared text stays
    EXPECT_EQ(Text(t), "abc");
    (**t).state &= ~(kTextStateActive | kTextStateSuspended);
}

// The hook must run while the record still exists, since it clears the active bit through the
// handle. It is called once, with a redraw asked for.
TEST_F(TextRecs, DisposingAnActiveRecordDeactivatesItFirst) {
    static int32 calls;
    calls = 0;
    TextEditServices s{};
    s.deactivate = [](TH t, int32 redraw) {
        ++calls;
        EXPECT_EQ(redraw, 1);
        (**t).state &= ~kTextStateActive;
    };
    TextEditSetHooks(s);
    TH t = TNew(nullptr, 0x404, "a", 1, app_, 0, 0);
    (**t).state |= kTextStateActive;
    TDispose(t);
    EXPECT_EQ(calls, 1);
}

// Both axes double. The view, 84 wide once the bar is off, becomes 168, its height 50 becomes 100,
// and the destination's left edge moves from 1 to 2.
TEST_F(TextRecs, AScaledCopyMapsItsRectanglesBarsAndFonts) {
    TH t = Make("abc", 0x1404, Rect{0, 0, 50, 100});
    Rect from{0, 0, 100, 100}, to{0, 0, 200, 200};
    TH c = Keep(TScaleText(t, &from, &to));
    ASSERT_NE(c, nullptr);
    const TextRec &r = **c;
    EXPECT_EQ(r.state & kTextStateScaled, kTextStateScaled);
    EXPECT_EQ(r.view.right, 2 * 84);
    EXPECT_EQ(r.view.bottom, 100);
    EXPECT_EQ(r.dest.left, 2);
    // In a scaled copy selStart and selEnd hold bar sizes, not text offsets, so code that reads
    // the selection has to test kTextStateScaled first. Here 16 becomes 32 and 15 becomes 30, the
    // latter even though mode 0x1404 has no horizontal bar.
    EXPECT_EQ(r.selStart, 32);   // the vertical bar's width, scaled
    EXPECT_EQ(r.selEnd, 30);     // the horizontal bar's height, scaled
    int16 size = 0, style = 0;
    TGetFontInfo(r.style.font, nullptr, &size, &style, nullptr);
    EXPECT_EQ(size, 20);
    // The scaled size is a separate font; changing the shared one would alter the other records
    // that use it.
    EXPECT_NE(r.style.font, app_);
}

// Setting the current mode again must be free of side effects. A real change marks the lines
// stale, and bit 0x8000 switches the highlight on and off for this inactive record.
TEST_F(TextRecs, ModesChangeHighlightStateRectanglesAndLayout) {
    TH t = Make("abc", 0x404, Rect{0, 0, 50, 100});
    TNLines(t);
    TSetMode(t, 0x404, 0);
    EXPECT_FALSE((*TLinesOf(t))->h.flags & kTextLinesStale);  // unchanged: nothing
    TSetMode(t, 0x8404, 0);
    EXPECT_TRUE((**t).state & kTextStateHilited);
    EXPECT_TRUE((*TLinesOf(t))->h.flags & kTextLinesStale);
    TSetMode(t, 0x404, 0);
    EXPECT_FALSE((**t).state & kTextStateHilited);
    // Scroll bars taken from the old outer rectangle.
    TSetMode(t, 0x1404, 0);
    EXPECT_EQ((**t).view.right, 84);
    TSetMode(t, 0x403, 0);  // kind 3 has no bars
    EXPECT_EQ(TGetMode(t), 0x403);
    // The outer rectangle is recovered with the bars of the old mode before the new mode is
    // applied: 84 plus 16 gives 100 again. Using the new mode there would lose the bar's width for
    // good.
    EXPECT_EQ((**t).view.right, 100);
}

// A line's range includes its line end, so "one" gives 0..4. The empty line after the final line
// end cannot be selected: like a negative number it gives -1 for both ends and turns the highlight
// off.
TEST_F(TextRecs, SelectingALineSelectsItAndRedraws) {
    TH t = Make("one\ntwo\n", 0x402);
    DrawRecorder rec;
    struct Case {
        int32 n, start, end;
    } cases[] = {{0, 0, 4}, {1, 4, 8}, {2, -1, -1}, {-1, -1, -1}};
    for (const Case &c : cases) {
        int32 s = 0, e = 0;
        TSelectLine(t, c.n, &s, &e);
        EXPECT_EQ(s, c.start);
        EXPECT_EQ(e, c.end);
        EXPECT_EQ(((**t).state & kTextStateHilited) != 0, c.start >= 0);
    }
    int draws = 0;
    for (const DrawCall &call : rec.Calls()) draws += call.op == kQBDDrawText;
    EXPECT_EQ(draws, 4);
    // The two refused calls leave the stored selection on the last line that was selected, 4..8,
    // though the highlight is gone.
    EXPECT_EQ((**t).selStart, 4);
    // Without a line end at the end, the last line can be selected.
    TH u = Make("one\ntwo", 0x402);
    int32 s = 0, e = 0;
    TSelectLine(u, 1, &s, &e);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(e, 7);
}

// ---- Stored records ----

class StoredTexts : public TextTest {
protected:
    // A file with the record as 'TRec' (or type) 100 and a table of the
    // application font (number 0), Courier 10 (1) and Helvetica 18 (2).
    std::unique_ptr<MemRsrcFile> File(const StoredText &s, uint32 type = kTextRecType, bool table = true,
                                      bool convert = false) {
        RsrcList rsrcs;
        rsrcs.push_back({{type, 100}, s.Build()});
        if (table) {
            // The 0x400 flag on Courier is what makes a load with the conversion check report
            // kTextStatusConvert.
            FontSpec courier{"*-Courier", 10, 0, 0, convert ? 0x400 : 0};
            rsrcs.push_back({{kFontTableType, kFontTableId},
                             MakeFontTable({{"0", 10, 0, 0}, courier, {"*-helvetica", 18, 0, 0}}, true)});
        }
        return std::make_unique<MemRsrcFile>(rsrcs);
    }
    // A valid record of 15 bytes with runs at 0, 6 and 10, the starts of "hello", "big" and
    // "world". Each run pairs its start with a font number and a colour, the number being a place
    // in the font table. The malformed cases each change one thing in this sample, so its lengths
    // and numbers matter there.
    StoredText Sample() {
        StoredText s;
        s.text = "hello big world";
        s.style = {1, 0x0000ff};
        s.runs = {{0, {0, 0x111111}}, {6, {2, 0x222222}}, {10, {1, 0x333333}}};
        s.selStart = 2;
        s.selEnd = 4;
        return s;
    }
};

TEST_F(StoredTexts, BothTypesLoadTheSameRecord) {
    for (uint32 type : {kTextRecType, kTextRecOldType}) {
        auto f = File(Sample(), type);
        TH t = nullptr;
        ASSERT_EQ(TLoad(*f, nullptr, 100, &t, 0), mgNoErr);
        Keep(t);
        const TextRec &r = **t;
        EXPECT_EQ(Text(t), "hello big world");
        EXPECT_EQ(r.mode, 0x402);
        EXPECT_EQ(r.view.right, 220);
        EXPECT_EQ(r.dest.left, 21);
        // Loading builds no lines; TNLines at the end of the loop makes them on demand.
        EXPECT_EQ(r.lines.get(), nullptr);
        EXPECT_EQ(r.background, 0xffffff);
        EXPECT_EQ(r.selStart, 2);
        EXPECT_EQ(r.selEnd, 4);
        ASSERT_EQ(r.runCount, 3);
        EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(t)), kTextRecHead + 3 * 12);
        // Stored font number 1 is Courier 10 and must resolve to the font that is already loaded
        // as mono_, not to a second copy of it.
        EXPECT_EQ(r.style.font, mono_);
        EXPECT_EQ(r.runs[0].font, app_);
        EXPECT_EQ(r.runs[1].start, 6);
        EXPECT_EQ(r.runs[2].font, mono_);
        EXPECT_EQ(r.runs[2].colour, 0x333333);
        int16 size = 0;
        TGetFontInfo(r.runs[1].font, nullptr, &size, nullptr, nullptr);
        EXPECT_EQ(size, 18);
        EXPECT_EQ(TNLines(t), 1);
    }
}

TEST_F(StoredTexts, StatesScrollBarsSharedTextAndConversion) {
    StoredText s = Sample();
    s.state = kTextStateHexPending | kTextStateWordDrag | kTextStateActive | kTextStateSharedText | kTextStateHilited;
    s.mode = 0x1404;
    auto f = File(s, kTextRecType, true, true);
    // A counted string: four bytes for the length, then 20 bytes of text. It differs from the
    // stored text in length and content, so the two cannot be mistaken for each other.
    LStrHandle shared = reinterpret_cast<LStrHandle>(AZNewHandle(4 + 20));
    (*shared)->cnt = 20;
    memcpy((*shared)->str, "twenty bytes of text", 20);
    TH t = nullptr;
    ASSERT_EQ(TLoad(*f, shared, 100, &t, 1), mgNoErr);
    Keep(t);
    EXPECT_EQ(gTextStatus & kTextStatusConvert, kTextStatusConvert);
    // Loaded records are not focused, own what they were not given and lose
    // the transient bits.
    EXPECT_EQ((**t).state, kTextStateHilited | kTextStateSharedText);
    // A text passed in takes the place of the stored one and is kept by handle, not copied.
    EXPECT_EQ(TGetText(t), shared);
    // The vertical bar comes off the stored view.
    EXPECT_EQ((**t).view.right, 204);
    // The record goes first because it still points at the shared text, and Forget keeps the
    // fixture from disposing of it again. Disposal leaves the shared text alone, so the test frees
    // it.
    Forget(t);
    TDispose(t);
    AZDisposeHandle(reinterpret_cast<UHandle>(shared));

    // Without the conversion check no status.
    TH u = nullptr;
    ASSERT_EQ(TLoad(*f, nullptr, 100, &u, 0), mgNoErr);
    Keep(u);
    // The first load set this bit, so it must not linger in gTextStatus. With no text passed in,
    // the stored shared bit is dropped as well, or the record would never free its own text.
    EXPECT_EQ(gTextStatus & kTextStatusConvert, 0);
    EXPECT_EQ((**u).state, kTextStateHilited);
}

// A record that ends without a text field is accepted. It still gets a usable empty text and lays
// out as one line starting at 0.
TEST_F(StoredTexts, NoStoredTextGivesAnEmptyText) {
    StoredText s;
    s.noText = true;
    auto f = File(s);
    TH t = nullptr;
    ASSERT_EQ(TLoad(*f, nullptr, 100, &t, 0), mgNoErr);
    Keep(t);
    EXPECT_EQ(Text(t), "");
    EXPECT_EQ(Starts(t), std::vector<int32>{0});
}

// Each refusal must return the argument error, set the result to null and give back the fonts
// taken before the fault was found. That matters most for a bad font number in run 1, which comes
// after run 0 has named a valid font.
TEST_F(StoredTexts, MalformedRecordsAreRefusedWithNothingBuilt) {
    // The limits are tight where possible: length 16 is one more than the 15 bytes stored, a run
    // at 15 would cover no text, and font 3 is the first number past a table of three. A count of
    // 0x7fffffff would overflow 32 bits if multiplied by a run's size, so the bound has to hold
    // without wrapping.
    struct Case {
        const char *what;
        std::function<void(StoredText &)> change;
        bool table = true;
        size_t cut = 0;   // bytes taken off the end
    } cases[] = {
        {"run count below 0", [](StoredText &s) { s.runCountField = -1; }},
        {"run count beyond the resource", [](StoredText &s) { s.runCountField = 1000; }},
        {"run count far beyond", [](StoredText &s) { s.runCountField = 0x7fffffff; }},
        {"first run not at 0", [](StoredText &s) { s.runs[0].first = 1; }},
        {"starts not increasing", [](StoredText &s) { s.runs[2].first = 6; }},
        {"starts going back", [](StoredText &s) { s.runs[2].first = 3; }},
        {"a run at the text's end", [](StoredText &s) { s.runs[2].first = 15; }},
        {"a run on an empty text", [](StoredText &s) { s.text.clear(); }},
        {"text length beyond the resource", [](StoredText &s) { s.textLenField = 16; }},
        {"negative text length", [](StoredText &s) { s.textLenField = -5; }},
        {"a run's font outside the map", [](StoredText &s) { s.runs[1].second.first = 3; }},
        {"a negative font number", [](StoredText &s) { s.runs[1].second.first = -1; }},
        {"the typing font outside the map", [](StoredText &s) { s.style.first = 7; }},
        {"no font table", [](StoredText &) {}, false},
        {"a head cut short", [](StoredText &s) { s.runs.clear(); s.noText = true; }, true, 1},
        {"a text length cut short", [](StoredText &s) { s.runs.clear(); s.text.clear(); }, true, 2},
    };
    int32 appRefs = RefCount(app_), monoRefs = RefCount(mono_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StoredText s = Sample();
        c.change(s);
        Bytes b = s.Build();
        // Two cases remove the runs and the text first, so that the few bytes cut fall in the head
        // or in the length field and not in later data.
        b.resize(b.size() - c.cut);
        RsrcList rsrcs{{{kTextRecType, 100}, b}};
        if (c.table) rsrcs.push_back({{kFontTableType, kFontTableId}, MakeFontTable({{"0"}, {"*-Courier"}, {"*-helvetica", 18}})});
        MemRsrcFile f(rsrcs);
        // Starts as a non-null value, so that the null found afterwards must have been written by
        // TLoad.
        TH t = reinterpret_cast<TH>(1);
        EXPECT_EQ(TLoad(f, nullptr, 100, &t, 0), mgErrArg);
        EXPECT_EQ(t, nullptr);
        // The font map can hold references of its own, so it goes before the counts are compared.
        TDisposeFontMap();
        EXPECT_EQ(RefCount(app_), appRefs);
        EXPECT_EQ(RefCount(mono_), monoRefs);
    }
}

// The file holds record 100 and is asked for 101. The failure shows in the returned error, the
// null result and the status bit alike.
TEST_F(StoredTexts, AMissingRecordIsReported) {
    auto f = File(Sample());
    TH t = reinterpret_cast<TH>(1);
    EXPECT_EQ(TLoad(*f, nullptr, 101, &t, 0), mgErrRsrcNotFound);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(gTextStatus & kTextStatusNoResource, kTextStatusNoResource);
}

}  // namespace
