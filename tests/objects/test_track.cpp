// The tracking loop after a panel's hit test and the cursor answer of a
// hovering mouse, in a real window on screen 0 with a test clock: the steps
// a track transaction takes until the control lets go or tracking ends, the
// text edit committed before, the idle region installed for the window and
// the cursor shown. The panel root's Doit method is the test's own: it
// records what reaches it and answers from a script.
#include <memory>
#include <vector>

#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/region.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/textentry.h"
#include "objects/track.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/mgconfig.h"
#include "windows/keys.h"
#include "windows/widle.h"
#include "windows/wtrack.h"
#include "tests/objects/panelbuild.h"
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
