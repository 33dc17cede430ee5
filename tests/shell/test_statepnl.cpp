// The state panel without a display: the row each place shows for a VI's
// kind, run state, run-time options and flags; how a button is drawn (a
// flat button beside a picture narrowed by a pixel, the pressed frames);
// and the record-number box of retrieval, read, stepped and typed into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "graphics/recorddraw.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "shell/statepnl.h"
#include "shell/viwind_internal.h"
#include "windows/keys.h"
#include "windows/textrec.h"
#include "tests/graphics/drawcalls.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"

// Checks the state panel by writing a VI's fields directly and comparing the rows, drawing calls,
// flags or box text that result. StatePanel links a zeroed VI record, a panel heap and two data
// spaces; Clicks and Retrieval build on it, and RetrievalArrows on Retrieval. Mouse tracking takes
// its events from gScript through a replaced window call, and each step moves the clock the
// tracking code reads, so holding a button takes no real time. A derived SetUp runs the base's
// first, and a derived TearDown runs it last, because the base owns the VI that the others attach
// to.
QB_PLATFORM_TESTS(complete);

namespace {

// A VI with a front panel (a window word set, so that it counts as shown),
// its own data space and a second one the panel may show instead.
class StatePanel : public ::testing::Test {
protected:
    // The VI and the panel must point at each other, through the root's vi and the VI's panel
    // heap. The handles come zeroed, so a field that a test does not set reads as 0. The panel
    // starts out showing the VI's own data space.
    void SetUp() override {
        vi = AZNewHClr(kVIRecordSize);
        ASSERT_NE(vi, nullptr);
        VIRec(vi)->kind = int16(kVIKindStandard);
        p.RootExt()->vi = vi;
        VISetPanelHeap(vi, reinterpret_cast<UHandle>(p.heap));
        fakeWindow = AZNewHClr(8);
        p.RootExt()->window = fakeWindow;
        own = DSNewHClr(int32(sizeof(DataSpace)));
        other = DSNewHClr(int32(sizeof(DataSpace)));
        VISetOwnDS(vi, own);
        HeapSetShownDS(reinterpret_cast<UHandle>(p.heap), own);
    }
    // p is a member and outlives this call, so the panel's pointers to the data space, window and
    // VI are cleared before those handles are disposed.
    void TearDown() override {
        HeapSetShownDS(reinterpret_cast<UHandle>(p.heap), nullptr);
        p.RootExt()->window = nullptr;
        p.RootExt()->vi = nullptr;
        AZDisposeHandle(fakeWindow);
        DSDisposeHandle(own);
        DSDisposeHandle(other);
        AZDisposeHandle(vi);
    }
    ObjHeap heap() { return p.heap; }
    // Looks the root object up afresh on each call, so no test keeps a pointer into the heap.
    FrontPanelObj *Root() { return ObjAt<FrontPanelObj>(p.heap, p.root); }
    std::vector<int32> Rows() {
        std::vector<int32> rows;
        for (int32 position = 0; position <= 4; position++) rows.push_back(GetStateButton(heap(), position));
        return rows;
    }

    PanelBuild p;
    UHandle vi = nullptr, fakeWindow = nullptr, own = nullptr, other = nullptr;
};

// Every place's row by kind, state, options and flags: one case per line,
// the rows of places 0 to 4 written out.
TEST_F(StatePanel, RowsByKindStateOptionsAndFlags) {
    // Which data space the panel shows: the VI's own, the second one unused, or the second one
    // with its inUse set. In state 13 these give rows 18, 2 and 3 at place 1.
    enum Shown { kOwn, kOther, kOtherBusy };
    struct Case {
        const char *name;
        int32 kind, state;
        // options goes to hiddenButtons: 0x1 erases places 1 and 2 (rows 51 and 52), 0x20 place 2
        // alone, 0x80 place 3 (54) and 0x8 place 4 (55). Hiding the run button gives way to a
        // state that needs showing, so a broken VI keeps row 4 and a suspended one row 18.
        uint32 options, exec, flags, heapFlags;
        Shown shown;
        // A control out of range changes an idle VI's place 1 from row 0 to 5 and its place 2 from
        // 6 to 52; in a suspended VI place 2 stays at 49.
        int32 ctrlErr, indErr;
        std::vector<int32> want;
    } cases[] = {
        {"idle", 2, 1, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 0, 6, 37, 15}},
        {"idle with a control out of range", 2, 1, 0, 0x200, 0, 0, kOwn, 1, 0, {59, 5, 52, 37, 15}},
        {"broken", 2, 0, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 4, 6, 37, 15}},
        {"running", 2, 2, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 1, 6, 37, 15}},
        {"running, stopped at a pause", 2, 2, 0, 0x2C0, 0, 0, kOwn, 0, 0, {59, 50, 6, 37, 47}},
        {"running in pause mode", 2, 2, 0, 0x240, 0, 0, kOwn, 0, 0, {59, 1, 6, 37, 16}},
        {"running continuously", 2, 2, 0, 0x600, 0, 0, kOwn, 0, 0, {59, 1, 7, 37, 15}},
        {"reserved", 2, 4, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 2, 52, 37, 15}},
        {"idle and reserved, own data space", 2, 5, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 18, 52, 37, 15}},
        {"idle and reserved, another data space", 2, 5, 0, 0x200, 0, 0, kOther, 0, 0, {59, 2, 52, 37, 15}},
        {"active and reserved", 2, 6, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 19, 52, 37, 15}},
        {"suspended", 2, 7, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 18, 49, 37, 15}},
        {"suspended, run hidden, still offers Return to Caller", 2, 7, 0x21, 0x200, 0, 0, kOwn, 0, 0,
         {59, 18, 49, 37, 15}},
        {"suspended with a control out of range", 2, 7, 0, 0x200, 0, 0, kOwn, 1, 0, {59, 5, 49, 37, 15}},
        {"retrying", 2, 9, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 1, 48, 37, 15}},
        {"running as a subVI", 2, 8, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 3, 6, 37, 15}},
        {"resuming, stopped at a pause", 2, 12, 0, 0x280, 0, 0, kOwn, 0, 0, {59, 19, 52, 37, 15}},
        {"subVI of a running caller, own data space", 2, 13, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 18, 52, 37, 15}},
        {"subVI of a running caller, waiting", 2, 13, 0, 0x200, 0, 0, kOther, 0, 0, {59, 2, 52, 37, 15}},
        {"subVI of a running caller, busy", 2, 13, 0, 0x200, 0, 0, kOtherBusy, 0, 0, {59, 3, 52, 37, 15}},
        {"run hidden, and with it continuous running", 2, 1, 0x1, 0x200, 0, 0, kOwn, 0, 0, {59, 51, 52, 37, 15}},
        {"run hidden does not hide a broken arrow", 2, 0, 0x1, 0x200, 0, 0, kOwn, 0, 0, {59, 4, 52, 37, 15}},
        {"continuous hidden", 2, 1, 0x20, 0x200, 0, 0, kOwn, 0, 0, {59, 0, 52, 37, 15}},
        {"abort hidden", 2, 1, 0x80, 0x200, 0, 0, kOwn, 0, 0, {59, 0, 6, 54, 15}},
        {"pause hidden", 2, 1, 0x8, 0x200, 0, 0, kOwn, 0, 0, {59, 0, 6, 37, 55}},
        {"no pause without the created flag", 2, 1, 0, 0, 0, 0, kOwn, 0, 0, {59, 0, 6, 37, 55}},
        {"no pause for a reentrant VI", 2, 1, 0, 0x200, 0x20, 0, kOwn, 0, 0, {59, 0, 6, 37, 55}},
        {"a text entry under way", 2, 1, 0, 0x200, 0, 0x80000, kOwn, 0, 0, {39, 0, 6, 37, 15}},
        {"control, idle: edit mode", 6, 1, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 43, 22, 37, 15}},
        {"control, broken: customize mode", 6, 0, 0, 0x4000200, 0, 0, kOwn, 0, 0, {59, 44, 23, 37, 15}},
        {"global, reserved", 4, 4, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 2, 52, 37, 15}},
        {"hierarchy window", 5, 1, 0, 0x200, 0, 0, kOwn, 0, 0, {59, 40, 6, 37, 15}},
        {"single-control editing", 2, 1, 0, 0x400200, 0, 0, kOwn, 0, 0, {59, 51, 52, 37, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every field a case names is written in each pass, the zeros included, so no case depends
        // on the one before it.
        VIRec(vi)->kind = int16(c.kind);
        VISetStateWord(vi, uint32(c.state));
        VIRec(vi)->hiddenButtons = int16(c.options);
        VISetExecFlags(vi, c.exec);
        VISetFlags(vi, c.flags);
        (*p.heap)->flags = c.heapFlags;
        HeapSetShownDS(reinterpret_cast<UHandle>(p.heap), c.shown == kOwn ? own : other);
        // Written to the second data space even when the panel shows the VI's own, which clears a
        // busy mark left by an earlier case.
        reinterpret_cast<DataSpace *>(*other)->inUse = int16(c.shown == kOtherBusy ? 1 : 0);
        Root()->ctrlRangeErr = c.ctrlErr;
        Root()->indRangeErr = c.indErr;
        EXPECT_EQ(Rows(), c.want);
        // Places 5 to 8 answer the same four rows whatever the kind, state or flags, so they are
        // checked in every case and not listed in want.
        const int32 erased[] = {53, 56, 57, 58};
        for (int32 position = 5; position <= 8; position++)
            EXPECT_EQ(GetStateButton(heap(), position), erased[position - 5]);
    }
}

TEST_F(StatePanel, NoWindowOrAnUnknownPlaceErasesTheRunButton) {
    VISetStateWord(vi, kVIStateIdle);
    VISetExecFlags(vi, kVIExecCreated);
    // State and flags are those of a VI that could run, so only the missing window can erase the
    // button.
    p.RootExt()->window = nullptr;
    EXPECT_EQ(GetStateButton(heap(), 1), kRowEraseRun) << "a panel without a window";
    p.RootExt()->window = fakeWindow;
    // The last place is 8. Place 9 must raise an assertion in statepnl and still answer a usable
    // row, 51, the one a hidden run button gives.
    EXPECT_TRUE(AssertsIn("statepnl", [&] { EXPECT_EQ(GetStateButton(heap(), 9), 51); })) << "place 9";
}

// The rectangles painted when a button is drawn without its pictures: a
// flat button gives up a pixel to a neighbour that shows a picture; a
// pressed raised button gets a dark top and left and a light bottom and
// right one pixel inside, a sunk one the reverse.
TEST_F(StatePanel, FlatButtonsNarrowAndPressedFramesAreDrawnInside) {
    VISetExecFlags(vi, kVIExecCreated);
    // The two offsets differ and neither is zero, so a swapped or forgotten origin shows in the
    // rectangles. The full button at place 1 is painted from 11, 128 to 30, 148, which is 1 down
    // and 28 across from the origin.
    const Point origin{10, 100};
    struct Case {
        const char *name;
        int32 state;
        uint32 options;
        int32 row, look;
        // With the continuous-run picture beside it the flat button ends at 147; with both places
        // hidden by 0x21 the neighbour is erased and the button keeps its full width to 148. The
        // pressed case lists the whole button, then the top, left, bottom and right strips, each
        // one pixel thick and one pixel inside its edge.
        std::vector<std::vector<int64>> want;  // PaintRect: top, left, bottom, right
    } cases[] = {
        {"flat beside the continuous-run picture", 1, 0, kRowRangeError, 0, {{11, 128, 30, 147}}},
        {"flat beside an erased place", 1, 0x21, kRowRangeError, 0, {{11, 128, 30, 148}}},
        {"raised pressed",
         1,
         0,
         kRowRun,
         1,
         {{11, 128, 30, 148}, {12, 129, 13, 147}, {12, 129, 29, 130}, {28, 129, 29, 147}, {12, 146, 29, 147}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VISetStateWord(vi, uint32(c.state));
        VIRec(vi)->hiddenButtons = int16(c.options);
        DrawRecorder recorder;
        DrawVIStateButton(origin, c.row, c.look, heap());
        EXPECT_EQ(CallsNamed(recorder.Calls(), "PaintRect"), c.want);
    }
    // The pens of the pressed frame, in the order drawn.
    DrawRecorder recorder;
    DrawVIStateButton(origin, kRowDoNotPause, 1, heap());
    std::vector<int64> pens;
    for (const auto &args : CallsNamed(recorder.Calls(), "SelectNormPen")) pens.push_back(args[0]);
    // Guards the range taken below. The first pen is passed over; the next four belong to the top,
    // left, bottom and right strips, in that order.
    ASSERT_GE(pens.size(), 5u);
    EXPECT_EQ(std::vector<int64>(pens.begin() + 1, pens.begin() + 5),
              (std::vector<int64>{0xFFFFFF, 0xFFFFFF, 0x666666, 0x666666}))
        << "a sunk button pressed: light top and left, dark bottom and right";
    // Rows count from 0, so kStateButtonRows itself is the first one past the end.
    EXPECT_TRUE(AssertsIn("statepnl", [&] { DrawVIStateButton(origin, kStateButtonRows, 0, heap()); }))
        << "a row past the table";
}

// ---- Clicks ----

// The tracking loops' events, played from a script: each moves the clock on
// by its advance first; past the script tracking ends.
struct TrackStep {
    int32 what;
    Point at;
    // Milliseconds added to gNow before the event is handed out, so the tracking code already sees
    // the later time when it handles the event.
    uint32 advance;
};
std::vector<TrackStep> gScript;
size_t gPlayed = 0;
// Not reset between tests: it only runs on, and what the tests check depends on differences alone.
uint32 gNow = 50000;
uint32 Now() { return gNow; }
// Once the script is used up every further request answers weTrackEnd without raising gPlayed. A
// tracking loop therefore cannot hang on a short script, and gPlayed counts scripted steps only.
void PlayTrackEvent(WEvent *e, int32) {
    *e = WEvent{};
    if (gPlayed >= gScript.size()) {
        e->what = weTrackEnd;
        return;
    }
    const TrackStep &step = gScript[gPlayed++];
    gNow += step.advance;
    e->what = step.what;
    e->global = WEventPointWord(step.at.v, step.at.h);
}

// A state panel at the window's top-left whose tracking loops play gScript.
class Clicks : public StatePanel {
protected:
    void SetUp() override {
        StatePanel::SetUp();
        gScript.clear();
        gPlayed = 0;
    }
    // A press at a point of the panel with the script after it. Returns
    // TrackStatePanel's answer.
    int32 Press(Point at, std::vector<TrackStep> script) {
        // The press itself is handed over directly; the script holds only what follows it. An
        // empty script means that tracking, if it starts, ends at once.
        gScript = std::move(script);
        gPlayed = 0;
        WEvent down{};
        down.what = weMouseDown;
        down.where = WEventPointWord(at.v, at.h);
        return TrackStatePanel(&kPanel, &down, heap());
    }
    static Point Centre(int32 position) {
        const Rect r = StatePositionRect(position);
        return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)};
    }

    // 22 rows high, 0 to 21. Row 21 is the separator, so a point there is not taken as a click on
    // the panel.
    static constexpr Rect kPanel{0, 0, 22, 400};
    DrawRecorder drawing_;  // the buttons drawn pressed and normal
    ScopedHooks<MilliSecsSource> clock_{SetMilliSecsSource, SetMilliSecsSource, Now};
    // The lambda is called on the spot and yields a table in which only the source of tracking
    // events is filled in.
    ScopedHooks<VIWindCalls> calls_{VIWindCallsSetHooks, VIWindCallsRestoreHooks, [] {
                                        VIWindCalls c{};
                                        c.getTrackEvent = PlayTrackEvent;
                                        return c;
                                    }()};
};

// A paused run continues when the pause button (or the run button) is
// released over it; released elsewhere, nothing happens. Only points in
// the panel above its separator row are the panel's.
TEST_F(Clicks, ReleasedInsideTheButtonOnly) {
    // Still within kPanel, but away from the button that was pressed.
    const Point outside{10, 300};
    struct Case {
        const char *name;
        int32 position;
        std::vector<TrackStep> script;
        uint32 wantPaused;
    } cases[] = {
        {"pause button released inside", 4, {{weMouseUp, Centre(4), 10}}, 0},
        {"pause button left and released outside", 4, {{weMouseMove, outside, 10}, {weMouseUp, outside, 10}},
         kVIExecPaused},
        {"left and back, then released inside", 4,
         {{weMouseMove, outside, 10}, {weMouseMove, Centre(4), 10}, {weMouseUp, Centre(4), 10}}, 0},
        {"tracking cancelled", 4, {{weMouseMove, Centre(4), 10}}, kVIExecPaused},
        {"run button released inside", 1, {{weMouseUp, Centre(1), 10}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VISetStateWord(vi, kVIStateActive);
        // Set again for each case, because a case that continues the run clears kVIExecPaused.
        VISetExecFlags(vi, kVIExecCreated | kVIExecPaused | kVIExecStepping);
        // The press counts as the panel's even when the release has no effect, so the answer is 1
        // in every case.
        EXPECT_EQ(Press(Centre(c.position), c.script), 1);
        EXPECT_EQ(VIGetExecFlags(vi) & kVIExecPaused, c.wantPaused);
        // Leaving the button must not end the tracking. In the cancelled case the one move is
        // played, and the weTrackEnd after it is not counted.
        EXPECT_EQ(gPlayed, c.script.size()) << "the whole script tracked";
    }
    EXPECT_EQ(Press(Point{21, 38}, {}), 0) << "the separator row";
    EXPECT_EQ(Press(Point{30, 38}, {}), 0) << "below the panel";
}

// Buttons that do nothing in the VI's state are not tracked at all.
TEST_F(Clicks, ButtonsWithoutAnEffectAreNotTracked) {
    struct Case {
        const char *name;
        int32 state, position;
        uint32 exec, options;
    } cases[] = {
        {"abort of an idle VI", kVIStateIdle, 3, kVIExecCreated, 0},
        {"continuous run of a broken VI", kVIStateBad, 2, kVIExecCreated, 0},
        {"continuous run hidden", kVIStateIdle, 2, kVIExecCreated, 0x20},
        {"pause of a broken VI", kVIStateBad, 4, kVIExecCreated, 0},
        {"an erased place", kVIStateIdle, 6, kVIExecCreated, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VISetStateWord(vi, uint32(c.state));
        VISetExecFlags(vi, c.exec);
        VIRec(vi)->hiddenButtons = int16(c.options);
        // The script offers a release inside the button, which would act if the button were
        // tracked. The press is still answered with 1.
        EXPECT_EQ(Press(Centre(c.position), {{weMouseUp, Centre(c.position), 10}}), 1);
        EXPECT_EQ(gPlayed, 0u) << "not tracked";
        EXPECT_EQ(VIGetExecFlags(vi), c.exec) << "nothing changed";
    }
}

// ---- Retrieval ----

class Retrieval : public StatePanel {
protected:
    // The log holds 5 records, numbered 0 to 4, with one byte of marks for each. Both records and
    // the retrieval flag are in place before the text box is set up on the VI.
    void SetUp() override {
        StatePanel::SetUp();
        retrieve = AZNewHClr(int32(sizeof(VIRetrieveRecord)));
        log = AZNewHClr(int32(sizeof(VIDatalogRecord)));
        marks = AZNewHClr(5);
        VIRec(vi)->retrieveRec = retrieve;
        VIRec(vi)->datalogRec = log;
        reinterpret_cast<VIDatalogRecord *>(*log)->recordCount = 5;
        reinterpret_cast<VIRetrieveRecord *>(*retrieve)->deleteMarks = marks;
        VISetExecFlags(vi, kVIExecCreated | kVIExecRetrieveMode);
        VISetStateWord(vi, kVIStateIdle);
        SetupRetrieveText(nullptr, vi);
        ASSERT_NE(RetrieveText(vi), nullptr);
    }
    // The text box is removed while the VI still has its retrieval record. The VI's fields are
    // then cleared before the handles they held are disposed.
    void TearDown() override {
        RemoveRetrieveText(vi);
        VIRec(vi)->retrieveRec = nullptr;
        VIRec(vi)->datalogRec = nullptr;
        AZDisposeHandle(marks);
        AZDisposeHandle(retrieve);
        AZDisposeHandle(log);
        StatePanel::TearDown();
    }
    VIRetrieveRecord *Rec() { return reinterpret_cast<VIRetrieveRecord *>(*retrieve); }
    // Replaces the box's text without passing through the key handling. Text that a key press
    // would refuse, such as "x", can be put in this way, and the edited mark stays as it was.
    void Type(const std::string &text) {
        TReplaceText(RetrieveText(vi), text.data(), int32(text.size()));
    }
    std::string Box() {
        LStrHandle s = TGetText(RetrieveText(vi));
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }
    // Answers 1 when the box deals with the key and 0 when the key is left to the panel.
    int32 Key(int32 vkey, int32 ch = 0) {
        WEvent e{};
        e.what = weKey;
        e.vkey = WEventVKeyWord(int16(vkey));
        e.ch = ch;
        return RetrieveBoxKey(&e, heap());
    }

    UHandle retrieve = nullptr, log = nullptr, marks = nullptr;
};

TEST_F(Retrieval, ThePlacesShowTheRetrievalButtons) {
    EXPECT_EQ(Box(), "0") << "a new box";
    // Retrieval gives the same places other rows: outside it this idle VI would show 59, 0, 6, 37,
    // 15.
    EXPECT_EQ(Rows(), (std::vector<int32>{59, 45, 20, 24, 55}));
    (*marks)[3] = 1;
    Type("3");
    // The row at place 2 follows the mark of the record typed in the box. Text that is not a
    // number finds no mark, so the delete row comes back although record 3 is still marked.
    EXPECT_EQ(GetStateButton(heap(), 2), kRowRestoreRecord) << "the typed record is marked";
    Type("x");
    EXPECT_EQ(GetStateButton(heap(), 2), kRowDeleteRecord) << "no number";
    Rec()->shownSeconds = 100;
    EXPECT_EQ(GetStateButton(heap(), 0), kRowEraseEnterText) << "shown but not edited";
    // Only edited differs from the check before: a shown record's time alone does not bring up the
    // button.
    Rec()->edited = 1;
    EXPECT_EQ(GetStateButton(heap(), 0), kRowShowRecord);
}

TEST_F(Retrieval, TheBoxReadsOnlyWholeDecimalNumbers) {
    const struct {
        // The limits of int32 are accepted and one past the upper limit is refused, not wrapped. A
        // space on either side, a lone minus sign or an exponent makes the whole text invalid.
        const char *text;
        int32 ok, n;
    } cases[] = {
        {"0", 1, 0}, {"42", 1, 42}, {"-1", 1, -1}, {"2147483647", 1, 2147483647}, {"-2147483648", 1, INT32_MIN},
        {"2147483648", 0, 0}, {"99999999999", 0, 0}, {" 3", 0, 0}, {"3 ", 0, 0}, {"", 0, 0}, {"-", 0, 0},
        {"1e3", 0, 0}, {"abc", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Type(c.text);
        int32 n = 0;
        EXPECT_EQ(RetrieveTextNumber(vi, &n), c.ok);
        // The number is compared only on success, so nothing is claimed about it after a refusal.
        if (c.ok) EXPECT_EQ(n, c.n);
    }
}

// A step moves within 0 .. count - 1 and forgets the shown record's time; a
// number past the records does not step (the shown record pins it later),
// and text steps nothing.
TEST_F(Retrieval, StepsStayWithinTheRecords) {
    const struct {
        const char *typed;
        int32 up;
        // With 5 records, stepping down from 7 gives 6, which is pinned to the last record, 4.
        // Stepping up from 7 leaves it alone, and stepping up from -1 gives 0.
        const char *want;
    } cases[] = {
        {"2", 1, "3"}, {"2", 0, "1"}, {"4", 1, "4"}, {"0", 0, "0"}, {"7", 1, "7"}, {"7", 0, "4"},
        {"-1", 1, "0"}, {"x", 1, "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.up ? " up" : " down"));
        Type(c.typed);
        // Set to a non-zero time so that the clearing shows; it is cleared even when the step
        // leaves the text unchanged.
        Rec()->shownSeconds = 1234;
        StepRetrieveNumber(heap(), c.up);
        EXPECT_EQ(Box(), c.want);
        EXPECT_EQ(uint32(Rec()->shownSeconds), 0u) << "the time of the shown record goes";
    }
    // Unlike a step up, SetRunNum pins a number that is out of range at either end.
    SetRunNum(vi, 99);
    EXPECT_EQ(Box(), "4") << "pinned to the last record";
    SetRunNum(vi, -3);
    EXPECT_EQ(Box(), "0");
}

TEST_F(Retrieval, TheBoxTakesDigitsAndEditingKeysAndRefusesTheRest) {
    Type("");
    EXPECT_EQ(Key(vkAscii, '2'), 1);
    EXPECT_EQ(Key(vkAscii, '3'), 1);
    EXPECT_EQ(Box(), "23");
    EXPECT_EQ(Rec()->edited, 1);
    // Cleared by hand, so that the next checks show which keys set it again.
    Rec()->edited = 0;
    EXPECT_EQ(Key(vkLeft), 1);
    EXPECT_EQ(Rec()->edited, 0) << "moving the caret edits nothing";
    // A refused letter still answers 1, so it does not go on to the panel; Tab below answers 0 and
    // does.
    EXPECT_EQ(Key(vkAscii, 'a'), 1) << "refused with a beep";
    EXPECT_EQ(Box(), "23");
    EXPECT_EQ(Key(vkAscii, 9), 0) << "Tab is not the box's";
    Type("1");
    EXPECT_EQ(Key(vkUp), 1);
    EXPECT_EQ(Box(), "2");
    EXPECT_EQ(Rec()->edited, 1);
    // The same flags without kVIExecRetrieveMode: the box is still there, but a digit is no longer
    // its own.
    VISetExecFlags(vi, kVIExecCreated);
    EXPECT_EQ(Key(vkAscii, '5'), 0) << "outside retrieval the key is the panel's";
}

// The arrows step at the press and again every 320 ms the pointer stays on
// the arrow (time spent off it does not count), never past the records.
class RetrievalArrows : public Retrieval {
protected:
    void SetUp() override {
        Retrieval::SetUp();
        gScript.clear();
        gPlayed = 0;
    }
    // Presses 2 pixels inside the arrow's top-left corner, plays the script and returns the text
    // left in the box. The step made by the press itself is included.
    std::string Hold(const char *typed, int32 up, std::vector<TrackStep> script) {
        Type(typed);
        gScript = std::move(script);
        gPlayed = 0;
        const Rect arrow = RetrieveArrowRect(up);
        const Point at{int16(arrow.top + 2), int16(arrow.left + 2)};
        EXPECT_EQ(TrackRetrieveArrows(&kPanel, at, heap()), 1);
        return Box();
    }
    static Point OnArrow(int32 up) {
        const Rect arrow = RetrieveArrowRect(up);
        return Point{int16(arrow.top + 2), int16(arrow.left + 2)};
    }

    static constexpr Rect kPanel{0, 0, 22, 400};
    DrawRecorder drawing_;  // the buttons drawn pressed and normal
    ScopedHooks<MilliSecsSource> clock_{SetMilliSecsSource, SetMilliSecsSource, Now};
    ScopedHooks<VIWindCalls> calls_{VIWindCallsSetHooks, VIWindCallsRestoreHooks, [] {
                                        VIWindCalls c{};
                                        c.getTrackEvent = PlayTrackEvent;
                                        return c;
                                    }()};
};

TEST_F(RetrievalArrows, StepWhileHeldAndStayWithinTheRecords) {
    const Point off{10, 300};
    EXPECT_EQ(Hold("1", 1, {{weMouseUp, OnArrow(1), 10}}), "2") << "a click steps once";
    // The press takes 1 to 2. A hold of 319 ms is one short of a repeat, while the 320 ms of the
    // next check add a second step, to 3.
    EXPECT_EQ(Hold("1", 1, {{weMouseIdle, OnArrow(1), 319}, {weMouseUp, OnArrow(1), 0}}), "2");
    EXPECT_EQ(Hold("1", 1, {{weMouseIdle, OnArrow(1), 320}, {weMouseUp, OnArrow(1), 0}}), "3");
    // 729 ms pass in all, but only the last 319 are spent on the arrow after coming back. The 10
    // ms before leaving are not added to them either, as 329 would have given another step.
    EXPECT_EQ(Hold("1", 1,
                   {{weMouseMove, off, 10}, {weMouseIdle, off, 400}, {weMouseMove, OnArrow(1), 0},
                    {weMouseIdle, OnArrow(1), 319}, {weMouseUp, OnArrow(1), 0}}),
              "2")
        << "time off the arrow does not count";
    // The press reaches 4, the last of the 5 records, and neither of the two repeats goes past it.
    EXPECT_EQ(Hold("3", 1,
                   {{weMouseIdle, OnArrow(1), 320}, {weMouseIdle, OnArrow(1), 320}, {weMouseUp, OnArrow(1), 0}}),
              "4")
        << "no record past the last";
    EXPECT_EQ(Hold("0", 0, {{weMouseIdle, OnArrow(0), 320}, {weMouseUp, OnArrow(0), 0}}), "0")
        << "held down at record 0";
    EXPECT_EQ(Hold("2", 0, {{weMouseUp, OnArrow(0), 10}}), "1");
    Type("2");
    gScript = {{weMouseUp, off, 0}};
    // A press that hits neither arrow answers 0 and leaves the number as typed.
    EXPECT_EQ(TrackRetrieveArrows(&kPanel, Point{10, 60}, heap()), 0) << "beside the arrows";
    EXPECT_EQ(Box(), "2");
}

}  // namespace
