// The tracking loop after a panel's hit test and the cursor answer of a
// hovering mouse, in a real window on screen 0 with a test clock: the steps
// a track transaction takes until the control lets go or tracking ends, the
// text edit committed before, the idle region installed for the window and
// the cursor shown; scrolling the window, automatic scrolling near the edge
// during a drag and the drag handler's passes from entry to leave or drop.
// The panel root's Mouse and Doit methods are the test's own: they record
// what reaches them and answer from a script.
#include <memory>
#include <vector>

#include "exec/objhooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/region.h"
#include "objects/actionrec.h"
#include "objects/drag.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/textentry.h"
#include "objects/track.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/mgconfig.h"
#include "windows/keys.h"
#include "windows/windgeom.h"
#include "windows/widle.h"
#include "windows/wtrack.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/scopedhooks.h"
#include "tests/windows/textfixture.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/trackclock.h"

namespace {

struct Step {
    int32 action;
    intptr_t what;
    int16 vkey;
};
std::vector<Step> gSteps;
std::vector<int32> gReplies;          // answered in turn; then gLastReply
int32 gLastReply = 0;
int32 gEndTrackingAt = -1;            // the step at which tracking is asked to end
int32 gOwnLoopAt = -1;                // the step that takes the end of tracking itself
std::vector<std::pair<int32, int32>> gHeard;  // the dialog filter's (reply, action)

int32 ScriptedRootDoit(ObjHeap heap, int32, PathSeg *, int32 action, ActionRec *rec) {
    gSteps.push_back(Step{action, rec->event.what, ActionVKey(*rec)});
    if (action == kActTrack && gSteps.size() == 1) GetSetCurrentTrack(heap, rec->trackObj, nullptr, nullptr, 1);
    if (int32(gSteps.size()) - 1 == gEndTrackingAt) WRequestTrackEnd();
    if (int32(gSteps.size()) - 1 == gOwnLoopAt) {
        // A loop of the step's own (a scroll bar's) runs until tracking ends.
        WRequestTrackEnd();
        WEvent e{};
        WGetTrackEvent(&e, 0);
    }
    if (gReplies.empty()) return gLastReply;
    const int32 r = gReplies.front();
    gReplies.erase(gReplies.begin());
    return r;
}

class TrackTest : public TrackClockTest, protected TextRecords {
protected:
    void SetUp() override {
        TrackClockTest::SetUp();
        gSteps.clear();
        gReplies.clear();
        gHeard.clear();
        gLastReply = 0;
        gEndTrackingAt = -1;
        gOwnLoopAt = -1;
        InitObjPathBuf();
        UIContextReset();
        pb_ = std::make_unique<PanelBuild>();
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 400});
        ASSERT_NE(window_, nullptr);
        vi_ = AZNewHClr(kVIRecordSize);
        ASSERT_NE(vi_, nullptr);
        VISetPanelHeap(vi_, reinterpret_cast<UHandle>(pb_->heap));
        pb_->RootExt()->vi = vi_;
        pb_->RootExt()->window = reinterpret_cast<UHandle>(window_);
        pb_->RootExt()->visRect = StoredRect{0, 0, 200, 300};
        const DPMethodEntry methods[] = {DPEntry<kSlotDoit>(kClassFrontPanel, ScriptedRootDoit)};
        ASSERT_EQ(DPRegisterMethods(methods, 1), mgNoErr);
        TextEntryServices hooks{};
        hooks.dlgPostDoitFilter = [](ObjHeap, PathSeg *, int32 reply, ActionRec *, int32 action) {
            gHeard.emplace_back(reply, action);
        };
        savedHooks_ = TextEntrySetHooks(hooks);
        savedTimeout_ = gMGConfigSettings.trackTimeout;
        gMGConfigSettings.trackTimeout = 100;
        UseTestClock(40, 0);
        cosm_ = pb_->New(kClassCosmetic);
        pb_->SetBounds(cosm_, 10, 10, 40, 60);
    }
    void TearDown() override {
        gMGConfigSettings.trackTimeout = savedTimeout_;
        TextEntryRestoreHooks(savedHooks_);
        DPForgetRegisteredMethods();
        ObjHeapHdrExtension *ext = pb_->RootExt();
        if (UHandle path = ext->installedTextPath.get()) AZDisposeHandle(path);
        ext->installedTextPath = nullptr;
        ext->installedTextObj = 0;
        ext->installedText = nullptr;
        ext->window = nullptr;
        ext->vi = nullptr;
        VISetPanelHeap(vi_, nullptr);
        AZDisposeHandle(vi_);
        DisposeRecords();
        for (ImageID id : images_) IRelease(id);
        GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
        UIContextReset();
        pb_.reset();
        TrackClockTest::TearDown();
    }

    // DoTrack of the cosmetic along the path {root, object list 0}
    // {cosmetic}, from a mouse down.
    void Track(int32 object) {
        PathScope path;
        ASSERT_TRUE(path.ok());
        PutPathSeg(PutPathSeg(path.seg(), pb_->root, kDPGroupPanel, kPathObjList, 0), object, kDPGroupCosmetic,
                   kPathSelf, 0);
        ActionRec rec;
        rec.trackObj = object;
        rec.event.what = weMouseDown;
        DoTrack(pb_->heap, &rec);
    }
    std::vector<intptr_t> Whats() const {
        std::vector<intptr_t> out;
        for (const Step &s : gSteps) out.push_back(s.what);
        return out;
    }

    ObjHeap CurrentTrackHeap() {
        ObjHeap heap = nullptr;
        int32 object = 0;
        GetSetCurrentTrack(nullptr, 0, &heap, &object, 0);
        return heap;
    }

    std::unique_ptr<PanelBuild> pb_;
    WindHandle window_ = nullptr;
    UHandle vi_ = nullptr;
    int32 cosm_ = 0;
    int32 savedTimeout_ = 0;
    TextEntryServices savedHooks_{};
    std::vector<ImageID> images_;
};

// The track transaction goes on, one step per track event (idle events when
// the mouse rests for the track time-out), while the control answers 0x1;
// the dialog filter hears every reply and the current track is cleared at
// the end.
TEST_F(TrackTest, TrackingGoesOnWhileTheControlAnswersHandled) {
    gReplies = {kReplyHandled, kReplyHandled, kReplyHandled, 0};
    Track(cosm_);
    ASSERT_EQ(gSteps.size(), 4u);
    for (const Step &s : gSteps) EXPECT_EQ(s.action, kActTrack);
    EXPECT_EQ(Whats(), (std::vector<intptr_t>{weMouseDown, weMouseIdle, weMouseIdle, weMouseIdle}));
    EXPECT_EQ(gHeard, (std::vector<std::pair<int32, int32>>{
                          {kReplyHandled, kActTrack}, {kReplyHandled, kActTrack}, {kReplyHandled, kActTrack}, {0, kActTrack}}));
    EXPECT_EQ(CurrentTrackHeap(), nullptr);
    EXPECT_EQ(gTrackLevel.load(), 0);
}

// A control that never lets go stops when tracking ends: the step that gets
// the end of tracking is the last.
TEST_F(TrackTest, TrackingStopsWhenItEnds) {
    gLastReply = kReplyHandled;
    gEndTrackingAt = 2;
    Track(cosm_);
    ASSERT_EQ(gSteps.size(), 4u);
    EXPECT_EQ(gSteps.back().what, weTrackEnd);
    EXPECT_EQ(CurrentTrackHeap(), nullptr);
    EXPECT_EQ(gTrackLevel.load(), 0);
}

// A step whose own loop took the end of tracking is the last: nothing is
// waited for after it.
TEST_F(TrackTest, AStepThatTookTheEndOfTrackingIsTheLast) {
    gLastReply = kReplyHandled;
    gOwnLoopAt = 1;
    Track(cosm_);
    EXPECT_EQ(gSteps.size(), 2u);
    EXPECT_EQ(gTrackLevel.load(), 0);
}

// A text edit installed in another object is committed (Enter) before the
// first step; one installed in the tracked object stays.
TEST_F(TrackTest, AnotherObjectsTextEditIsCommittedFirst) {
    const int32 label = pb_->New(kClassLabel);
    pb_->SetBounds(label, 100, 10, 120, 100);
    TH t = MakeRecord(Rect{100, 10, 120, 100}, kTextKindLineEnds | kTextEditBlink, "hi", gMGConfigSettings.appFont,
                      0, 0xffffff);
    ObjAt<LabelRec>(pb_->heap, label)->text = reinterpret_cast<UHandle>(t);
    for (int32 tracked : {cosm_, label}) {
        SCOPED_TRACE(tracked == label ? "the edited object" : "another object");
        {
            PathScope path;
            ASSERT_TRUE(path.ok());
            PutPathSeg(PutPathSeg(path.seg(), pb_->root, kDPGroupPanel, kPathObjList, 1), label, kDPGroupCosmetic,
                       kPathSelf, 0);
            ASSERT_EQ(InstallTextObj(pb_->heap, label, 1, t), mgNoErr);
        }
        gSteps.clear();
        Track(tracked);
        ASSERT_FALSE(gSteps.empty());
        if (tracked == cosm_) {
            EXPECT_EQ(gSteps[0].action, kActText);
            EXPECT_EQ(gSteps[0].vkey, vkEnter);
            EXPECT_EQ(gSteps[1].action, kActTrack);
            EXPECT_EQ(pb_->RootExt()->installedTextObj, 0);
        } else {
            EXPECT_EQ(gSteps[0].action, kActTrack);
            EXPECT_EQ(pb_->RootExt()->installedTextObj, label);
        }
    }
}

// The part's idle region is installed with moves wanted inside it; without
// one, its cursor rectangle cut to the visible rectangle, with moves wanted
// outside it; a rectangle off the visible one leaves the window's region.
TEST_F(TrackTest, TheIdleRegionComesFromThePartOrItsCursorRectangle) {
    const Rect part{10, 10, 20, 20};
    DRgn region = DRectRgn(&part);
    ASSERT_NE(region, nullptr);
    ActionRec rec;
    rec.cursor.region = region;
    rec.cursor.rect = Rect{100, 100, 150, 150};
    DoIdle(pb_->heap, &rec);
    DDestroyRgn(region);
    EXPECT_EQ(WIdleRgnLetsThrough(window_, Point{15, 15}), 1);
    EXPECT_EQ(WIdleRgnLetsThrough(window_, Point{120, 120}), 0);

    rec.cursor.region = nullptr;
    rec.cursor.rect = Rect{190, 290, 210, 310};
    DoIdle(pb_->heap, &rec);
    EXPECT_EQ(WIdleRgnLetsThrough(window_, Point{195, 295}), 0);
    EXPECT_EQ(WIdleRgnLetsThrough(window_, Point{205, 305}), 1) << "beyond the visible rectangle";
    EXPECT_EQ(WIdleRgnLetsThrough(window_, Point{50, 50}), 1);

    rec.cursor.rect = Rect{250, 350, 260, 360};
    DoIdle(pb_->heap, &rec);
    EXPECT_EQ(WIdleRgnLetsThrough(window_, Point{195, 295}), 0) << "unchanged";
}

// The busy period ends: a cursor shown for it goes.
TEST_F(TrackTest, HoveringEndsTheBusyPeriod) {
    EXPECT_EQ(PleaseWait(1, nullptr), 0);
    ActionRec rec;
    DoIdle(pb_->heap, &rec);
    EXPECT_EQ(gUIContext.busyState, kBusyIdle);
}

// The cursor shown: the part's, unless a dialog outside edit mode shows
// the arrow where its part asked for none.
std::vector<int32> gCursorsSet;
TEST_F(TrackTest, TheCursorIsThePartsOrTheArrowInADialog) {
    // Cursors 0 and 11 are images of the test's own in the cursor table; the
    // window only records which one it is given.
    for (int32 n : {0, 11}) {
        ImageID id = 0;
        ASSERT_EQ(ICreatePicc([](int32, uintptr_t *, PiccParams *) { return int32(0); }, 0, &id), mgNoErr);
        images_.push_back(id);
        gCursorTable[n] = id;
    }
    struct Case {
        const char *name;
        int32 kind;
        uint32 execFlags;
        int32 cursor;
        int32 shown;
    } cases[] = {
        {"standard VI, tool cursor", kVIKindStandard, 0, kCursorTool, gCursorTable[0]},
        {"dialog, tool cursor", kVIKindDialog, 0, kCursorTool, -1},
        {"dialog in edit mode", kVIKindDialog, kVIExecEditMode, kCursorTool, gCursorTable[0]},
        {"dialog, text cursor", kVIKindDialog, 0, kCursorTextArea, gCursorTable[11]},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VIRec(vi_)->kind = int16(c.kind);
        VISetExecFlags(vi_, c.execFlags);
        ActionRec rec;
        rec.cursor.cursorID = c.cursor;
        rec.cursor.rect = Rect{10, 10, 20, 20};
        gCursorsSet.clear();
        DWindowHooks hooks{};
        hooks.setCursor = [](WindHandle, int32 cursor) { gCursorsSet.push_back(cursor); };
        hooks.cursor = [](WindHandle) { return int32(-2); };
        hooks.xWindow = [](WindHandle) { return 0ul; };
        const DWindowHooks saved = DSetWindowHooks(hooks);
        DoIdle(pb_->heap, &rec);
        DRestoreWindowHooks(saved);
        EXPECT_EQ(gCursorsSet, std::vector<int32>{c.shown});
    }
    gCursorTable[0] = gCursorTable[11] = 0;
}

}  // namespace

// ---- Scrolling during a drag ----

// The auto-scroll band on the stepped clock (time-out 100 ms): a point 10
// pixels below the visible rectangle first answers more than 400 ms after it
// entered the band, then at most once per time-out; a point inside the
// rectangle or past the band starts it all over.
TEST_F(TrackTest, AutoScrollWaitsFourTimeOutsThenOne) {
    const Rect vis{0, 0, 200, 300};
    AutoScrollState state;
    struct Tick {
        uint32 at;
        Point pt;
        int32 answer;
    };
    const Point below{210, 150}, inside{100, 150}, pastBand{216, 150}, leftBand{100, -16};
    const Tick ticks[] = {
        {1000, below, 0},   // enters the band
        {1400, below, 0},   // exactly four time-outs: not yet
        {1401, below, 1},
        {1501, below, 0},   // exactly one time-out since
        {1502, below, 1},
        {1503, inside, 0},  // inside: the state is cleared
        {1600, below, 0},   // enters again: the full wait again
        {2000, below, 0},
        {2001, below, 1},
        {2002, pastBand, 0},
        {2003, leftBand, 0},  // the band's own edge on the left
        {2404, leftBand, 1},
    };
    for (const Tick &t : ticks) {
        SCOPED_TRACE(t.at);
        gClock = t.at;
        EXPECT_EQ(ShouldScroll(t.pt, &vis, &state), t.answer);
    }
    // The tick count wraps between entry and scroll.
    state = AutoScrollState{};
    gClock = 0xFFFFFF00u;
    EXPECT_EQ(ShouldScroll(below, &vis, &state), 0);
    gClock = 0xFFFFFF00u + 400u;
    EXPECT_EQ(ShouldScroll(below, &vis, &state), 0);
    gClock = 0xFFFFFF00u + 401u;
    EXPECT_EQ(ShouldScroll(below, &vis, &state), 1);
}

WEvent DragAt(int16 v, int16 h, uint32 modifiers = 0, int32 what = 0) {
    WEvent e{};
    e.what = what;
    e.where = WEventPointWord(v, h);
    e.modifiers = modifiers;
    return e;
}
Rect VisOf(PanelBuild &pb) { return FromStoredRect(pb.RootExt()->visRect); }

// A drag point outside the visible rectangle scrolls one step towards it
// per direction (40 pixels with the fast modifier), moving the window's
// origin and the point with the content; a point on the right or bottom
// edge itself, or inside, does not scroll.
TEST_F(TrackTest, ADragPastTheEdgeScrollsOneStepTowardsIt) {
    struct Case {
        const char *name;
        int16 v, h;
        uint32 modifiers;
        int16 dv, dh;
    } cases[] = {
        {"below", 210, 150, 0, 8, 0},
        {"above and left", -5, -5, 0, -8, -8},
        {"right, fast", 100, 310, kDragFastScroll, 0, 40},
        {"on the right edge", 100, 300, 0, 0, 0},
        {"on the bottom edge", 200, 100, 0, 0, 0},
        {"inside", 100, 100, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb_->RootExt()->visRect = StoredRect{0, 0, 200, 300};
        WSetOrigin(window_, Point{0, 0});
        WEvent e = DragAt(c.v, c.h, c.modifiers);
        EXPECT_EQ(DragScrollPanel(pb_->heap, &e), c.dv || c.dh ? 1 : 0);
        const Rect vis = VisOf(*pb_);
        EXPECT_EQ(vis.top, c.dv);
        EXPECT_EQ(vis.left, c.dh);
        EXPECT_EQ(vis.bottom, 200 + c.dv);
        EXPECT_EQ(WEventPointV(e.where), c.v + c.dv);
        EXPECT_EQ(WEventPointH(e.where), c.h + c.dh);
        Rect local{};
        WGetRect(window_, &local);
        EXPECT_EQ(local.top, c.dv) << "the origin follows";
        EXPECT_EQ(local.left, c.dh);
    }
}

// Scrolling stops at the edge of the int16 range, for the window's
// rectangle too (here 50 pixels taller and wider than the visible one): the
// last step is cut to reach the edge, and then nothing scrolls.
TEST_F(TrackTest, ADragScrollStopsAtTheCoordinateRange) {
    struct Case {
        const char *name;
        int16 top, left;        // of the 150 by 250 visible rectangle, the window's origin
        Point first, second;    // the drag points
        int16 firstStep;
        bool vertical;
    } cases[] = {
        {"down to the bottom", 32560, 0, {32715, 100}, {32724, 100}, 7, true},
        {"right to the end", 0, 32460, {100, 32715}, {100, 32724}, 7, false},
        {"up to the top", -32760, 0, {-32765, 100}, {-32768, 100}, -8, true},
        {"left to the end", 0, -32766, {100, -32768}, {100, -32768}, -2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb_->RootExt()->visRect = StoredRect{c.top, c.left, int16(c.top + 150), int16(c.left + 250)};
        WSetOrigin(window_, Point{c.top, c.left});
        const Point points[] = {c.first, c.second};
        const int16 steps[] = {c.firstStep, 0};
        for (int32 i = 0; i < 2; i++) {
            const Rect before = VisOf(*pb_);
            WEvent e = DragAt(points[i].v, points[i].h);
            EXPECT_EQ(DragScrollPanel(pb_->heap, &e), steps[i] ? 1 : 0);
            const Rect after = VisOf(*pb_);
            EXPECT_EQ(c.vertical ? after.top - before.top : after.left - before.left, steps[i]);
            EXPECT_EQ(c.vertical ? after.left - before.left : after.top - before.top, 0);
        }
    }
}

// Scrolling by program: nothing at all for (0, 0); otherwise the window is
// redrawn at once, only the strip the scroll uncovered being invalid.
TEST_F(TrackTest, ScrollPanelByRedrawsTheUncoveredStrip) {
    Settle();
    ScrollPanelBy(pb_->heap, 0, 0);
    EXPECT_FALSE(Saw(weWindDraw, window_));
    EXPECT_EQ(VisOf(*pb_).top, 0);

    ScrollPanelBy(pb_->heap, 0, 8);
    const std::vector<WEvent> draws = Seen(weWindDraw, window_);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(WEventPointV(draws[0].where), 200) << "the strip's top, in the moved coordinates";
    EXPECT_EQ(WEventPointV(draws[0].global), 208);
    EXPECT_EQ(VisOf(*pb_).top, 8);
}

// ---- The drag handler ----

struct DropSeen {
    int32 action;
    int32 acceptor;
    int32 socket;
    Point where;
};
std::vector<DropSeen> gDrops;
std::vector<Point> gHits;
int32 gHitCode = kTrackHit;
int32 gHitSocket = 0;
int32 gDragOverReply = kReplyHandled;

int32 DragRootMouse(ObjHeap, int32 root, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    EXPECT_EQ(ev->kind, kPanelDrag);
    gHits.push_back(ev->where);
    PutPathSeg(seg, root, kDPGroupPanel, kPathSelf, 0);
    rec->drag.socket = gHitSocket;
    return gHitCode;
}
int32 DragRootDoit(ObjHeap, int32, PathSeg *, int32 action, ActionRec *rec) {
    gDrops.push_back(DropSeen{action, rec->drop.acceptor, rec->drop.drag.socket, rec->where});
    return action == kActDragOver ? gDragOverReply : 0;
}

class DragHandlerTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        gDrops.clear();
        gHits.clear();
        gHitCode = kTrackHit;
        gHitSocket = 0;
        gDragOverReply = kReplyHandled;
        const DPMethodEntry methods[] = {DPEntry<kSlotMouse>(kClassFrontPanel, DragRootMouse),
                                         DPEntry<kSlotDoit>(kClassFrontPanel, DragRootDoit)};
        ASSERT_EQ(DPRegisterMethods(methods, 2), mgNoErr);
    }
    void TearDown() override {
        // The drag state is the program's: no test leaves one behind.
        WEvent leave = DragAt(0, 0, 0, kDragLeave);
        DoDragDropHandler(&leave, pb_->heap);
        TrackTest::TearDown();
    }
    int32 Drag(int32 what, int16 v = 50, int16 h = 50) {
        WEvent e = DragAt(v, h, 0, what);
        return DoDragDropHandler(&e, pb_->heap);
    }
    std::vector<int32> Actions() const {
        std::vector<int32> out;
        for (const DropSeen &d : gDrops) out.push_back(d.action);
        return out;
    }
};

// Where nothing takes the drop the handler says so on every pass; the drop
// beeps, answers the refusal and reaches no object.
TEST_F(DragHandlerTest, ADropNothingAcceptsChangesNothing) {
    EXPECT_EQ(Drag(kDragEnter), kDragRefused);
    EXPECT_EQ(Drag(3, 60, 60), kDragRefused);
    EXPECT_EQ(Drag(kDragDrop, 60, 60), kDragRefused);
    EXPECT_TRUE(gDrops.empty());
    EXPECT_EQ(gHits.size(), 3u);
}

// An object that takes dropped text (tracking code 34) hears every move as
// a drag over it until it lets go; leaving the window mid-drag ends the
// drag over it with a drop that names it but carries no socket, and a
// second leave does nothing.
TEST_F(DragHandlerTest, LeavingMidDragEndsTheDragOverTheSocket) {
    gHitCode = kTrackAcceptText;
    gHitSocket = cosm_;
    EXPECT_EQ(Drag(kDragEnter, 20, 20), 0);
    EXPECT_EQ(Actions(), (std::vector<int32>{kActDragOver}));
    EXPECT_EQ(gDrops[0].acceptor, cosm_);
    EXPECT_EQ(Drag(3, 22, 25), 0);
    EXPECT_EQ(gHits.size(), 1u) << "no new hit test while the object keeps the drag";
    EXPECT_EQ(gDrops.back().where.h, 25);
    EXPECT_EQ(Drag(kDragLeave), 0);
    ASSERT_EQ(Actions(), (std::vector<int32>{kActDragOver, kActDragOver, kActDrop}));
    EXPECT_EQ(gDrops.back().acceptor, cosm_);
    EXPECT_EQ(gDrops.back().socket, 0);
    EXPECT_EQ(Drag(kDragLeave), 0);
    EXPECT_EQ(gDrops.size(), 3u);
}

// When the object lets go of the drag (the point left it), the next pass
// hit-tests again; a drop where an object took it reaches that object.
TEST_F(DragHandlerTest, ADropReachesTheSocketOfTheLastHitTest) {
    gHitCode = kTrackAcceptText;
    gHitSocket = cosm_;
    gDragOverReply = 0;
    EXPECT_EQ(Drag(kDragEnter, 20, 20), 0);
    // The object answered 0 to the drag over: the same pass hit-tests again
    // (it accepts again, at most a few times per event).
    EXPECT_GE(gHits.size(), 2u);
    gHits.clear();
    gDrops.clear();
    gHitCode = kTrackCursor;
    gHitSocket = 0;
    EXPECT_EQ(Drag(3, 150, 150), 0);
    EXPECT_EQ(gHits.size(), 1u);
    EXPECT_EQ(Drag(kDragDrop, 150, 150), 0);
    ASSERT_FALSE(gDrops.empty());
    EXPECT_EQ(gDrops.back().action, kActDrop);
    EXPECT_EQ(gDrops.back().acceptor, 0);
    EXPECT_EQ(gDrops.back().where.v, 150);
}

// A drag resting below the visible rectangle scrolls the panel once the
// band's wait has passed, and the hit test sees the moved point.
TEST_F(DragHandlerTest, ADragRestingBelowThePanelScrollsIt) {
    gHitCode = kTrackCursor;
    gClock = 5000;
    EXPECT_EQ(Drag(kDragEnter, 210, 100), 0);
    gClock = 5400;
    EXPECT_EQ(Drag(3, 210, 100), 0);
    EXPECT_EQ(VisOf(*pb_).top, 0);
    gClock = 5401;
    EXPECT_EQ(Drag(3, 210, 100), 0);
    EXPECT_EQ(VisOf(*pb_).top, 8);
    ASSERT_EQ(gHits.size(), 3u);
    EXPECT_EQ(gHits.back().v, 218);
}

// The object that would take the drop is framed by four black bars two
// pixels wide inside its rectangle, drawn at once; when the drag moves off
// it, the bars are invalidated and the window redrawn.
TEST_F(DragHandlerTest, TheDropTargetIsFramedWhileTheDragIsOverIt) {
    ASSERT_TRUE(OpenPixelReader());
    ObjectServices bounds{};
    bounds.objPartBounds = [](ObjHeap heap, int32 object, Rect *r) { *r = ObjBounds(heap, object); };
    ScopedHooks<ObjectServices> parts(ObjSetHooks, ObjRestoreHooks, bounds);
    Settle();
    const Window x = (*window_)->xWindow;
    const uint32_t background = PixelAt(x, 15, 25);
    ASSERT_NE(background, 0x000000u);
    gHitCode = kTrackCursor;
    gHitSocket = cosm_;  // bounds (10, 10) to (40, 60)
    EXPECT_EQ(Drag(kDragEnter, 20, 20), 0);
    XSync(gDisplay, False);
    struct Pixel {
        int x, y;
        bool black;
    } pixels[] = {
        {10, 25, true}, {11, 25, true}, {12, 25, false},  // left bar
        {59, 25, true}, {58, 25, true}, {57, 25, false},  // right bar
        {30, 10, true}, {30, 11, true}, {30, 12, false},  // top bar
        {30, 39, true}, {30, 38, true}, {30, 37, false},  // bottom bar
        {9, 25, false}, {60, 25, false},                  // outside
    };
    for (const Pixel &p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(PixelAt(x, p.x, p.y), p.black ? 0x000000u : background);
    }
    SeenEvents().clear();
    gHitSocket = 0;
    EXPECT_EQ(Drag(3, 150, 150), 0);
    const std::vector<WEvent> draws = Seen(weWindDraw, window_);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(WEventPointV(draws[0].where), 10);
    EXPECT_EQ(WEventPointH(draws[0].where), 10);
    EXPECT_EQ(WEventPointV(draws[0].global), 40);
    EXPECT_EQ(WEventPointH(draws[0].global), 60);
}
