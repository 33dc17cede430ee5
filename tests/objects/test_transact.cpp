// The doors of panel changes: transactions mark the VI for their duration,
// nest only while allowed and keep the outer mark; the VI actions; the
// mouse entry turns window events into panel events, hit-tests them through
// the panel root and follows the tracking code; new labels keep the
// installed text path valid; new objects that cannot be made or adopted
// leave the owner as it was; the busy cursor on a stepped clock; the
// current track and the Boolean track read from another thread.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "objects/actionrec.h"
#include "objects/checkreply.h"
#include "objects/selection.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbtime.h"
#include "types/objlist.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// What the panel root's Mouse and Doit methods do in a test; the methods
// registered for the Front Panel class call them.
std::function<int32(PanelEvent *, PathSeg *, ActionRec *)> gRootMouse;
std::function<int32(PathSeg *, int32, ActionRec *)> gRootDoit;
std::function<int32(int32, int32)> gRootAdopt;

int32 RootMouse(ObjHeap, int32, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    return gRootMouse ? gRootMouse(event, seg, rec) : kTrackNoMenu;
}
int32 RootDoit(ObjHeap, int32, PathSeg *seg, int32 action, ActionRec *rec) {
    return gRootDoit ? gRootDoit(seg, action, rec) : 0;
}
int32 RootAdopt(ObjHeap, int32, int32 part, int32 position) {
    return gRootAdopt ? gRootAdopt(part, position) : 1;
}

// A panel owned by a VI record, with the root's methods registered.
class Xact : public ::testing::Test {
protected:
    void SetUp() override {
        InitObjPathBuf();
        UIContextReset();
        vi = AZNewHClr(kVIRecordSize);
        ASSERT_NE(vi, nullptr);
        VISetPanelHeap(vi, reinterpret_cast<UHandle>(p.heap));
        p.RootExt()->vi = vi;
        const DPMethodEntry entries[] = {
            DPEntry<kSlotMouse>(kClassFrontPanel, RootMouse),
            DPEntry<kSlotDoit>(kClassFrontPanel, RootDoit),
            DPEntry<kSlotAdopt>(kClassFrontPanel, RootAdopt),
        };
        ASSERT_EQ(DPRegisterMethods(entries, 3), mgNoErr);
        CheckReplyHooks hooks{};
        hooks.invalVIBounds = [](ObjHeap) { gBoundsStale++; };
        savedCheck_ = CheckReplySetHooks(hooks);
        gBoundsStale = 0;
    }
    void TearDown() override {
        DPForgetRegisteredMethods();
        CheckReplyRestoreHooks(savedCheck_);
        TransactRestoreHooks(TransactDefaultHooks());
        gRootMouse = nullptr;
        gRootDoit = nullptr;
        gRootAdopt = nullptr;
        p.RootExt()->vi = nullptr;
        AZDisposeHandle(vi);
        UIContextReset();
        InitObjPathBuf();
    }
    bool Marked() const { return (VIGetFlags(vi) & kVIFlagInTransaction) != 0; }

    PanelBuild p;
    UHandle vi = nullptr;
    static inline int32 gBoundsStale = 0;

private:
    CheckReplyHooks savedCheck_{};
};

// ---- Transactions ----

TEST_F(Xact, PanelTransactionNamesTheRootMarksTheVIAndClearsTheEndFlag) {
    VISetExecFlags(vi, kVIExecClearedByTransaction | kVIExecRetrieveMode);
    PathSeg *before = gLastPathSeg;
    ActionRec rec;
    std::vector<PathSeg> seen;
    bool markedInside = false;
    gRootDoit = [&](PathSeg *seg, int32 action, ActionRec *r) {
        EXPECT_EQ(action, kActText);
        EXPECT_EQ(r, &rec);
        seen.assign(seg, seg + 2);
        markedInside = Marked();
        return kReplyHandled | kReplyTextChanged;
    };
    EXPECT_EQ(DoTransaction(p.heap, nullptr, kActText, &rec), kReplyHandled | kReplyTextChanged);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].object, p.root);
    EXPECT_EQ(seen[0].kind, kDPGroupPanel);
    EXPECT_EQ(seen[0].mode, kPathSelf);
    EXPECT_EQ(seen[0].index, 0);
    EXPECT_EQ(seen[1].kind, 0u) << "the path ends after the root";
    EXPECT_TRUE(markedInside);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(VIGetExecFlags(vi), kVIExecRetrieveMode) << "only the end-of-transaction flag is cleared";
    EXPECT_EQ(gLastPathSeg, before) << "the path is given back";
}

TEST_F(Xact, ActionFiftyReachesNoMethod) {
    int32 calls = 0;
    gRootDoit = [&](PathSeg *, int32, ActionRec *) { return ++calls, kReplyHandled; };
    ActionRec rec;
    EXPECT_EQ(DoTransaction(p.heap, nullptr, kActNoOp, &rec), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Marked());
}

// A transaction started from inside a method of the same VI: caught unless
// nesting was allowed; with it, the inner one leaves the outer mark alone.
TEST_F(Xact, NestedTransactionsOnlyWhileAllowed) {
    ActionRec rec;
    int32 depth = 0;
    bool markedAfterInner = false;
    gRootDoit = [&](PathSeg *, int32, ActionRec *r) {
        if (++depth == 1) {
            EXPECT_EQ(SuppressXaction(vi), 1);
            EXPECT_EQ(SuppressXaction(vi), 0) << "already allowed";
            EXPECT_EQ(DoTransaction(p.heap, nullptr, kActText, r), 0x40);
            markedAfterInner = Marked();
            EXPECT_EQ(DontSuppressXaction(vi), 1);
            EXPECT_EQ(DontSuppressXaction(vi), 0);
        }
        depth--;
        return 0x40;
    };
    EXPECT_EQ(DoTransaction(p.heap, nullptr, kActText, &rec), 0x40);
    EXPECT_TRUE(markedAfterInner);
    EXPECT_FALSE(Marked());

    gRootDoit = [&](PathSeg *, int32, ActionRec *r) {
        if (++depth == 1) DoTransaction(p.heap, nullptr, kActText, r);
        depth--;
        return 0;
    };
    EXPECT_NE(AssertionsOf([&] { DoTransaction(p.heap, nullptr, kActText, &rec); })
                  .find("nested transaction without permission"),
              std::string::npos);
    EXPECT_FALSE(Marked());
}

TEST_F(Xact, NestingOutsideATransactionNeedsTheVIsState) {
    EXPECT_NE(AssertionsOf([&] { SuppressXaction(vi); }).find("nesting allowed outside"), std::string::npos);
    DontSuppressXaction(vi);
    VISetLoadFlags(vi, kVILoadNestingPossible);
    EXPECT_EQ(AssertionsOf([&] { EXPECT_EQ(SuppressXaction(vi), 1); }), "");
    // A transaction while nesting is allowed is a nested one: it leaves the
    // VI unmarked.
    bool marked = true;
    gRootDoit = [&](PathSeg *, int32, ActionRec *) { return marked = Marked(), 0; };
    ActionRec rec;
    DoTransaction(p.heap, nullptr, kActText, &rec);
    EXPECT_FALSE(marked);
    EXPECT_EQ(DontSuppressXaction(vi), 1);
}

TEST_F(Xact, VIActions) {
    static intptr_t gImported[3];
    TransactServices hooks{};
    hooks.importVIStrings = [](UHandle, intptr_t a, intptr_t b, intptr_t c) {
        gImported[0] = a, gImported[1] = b, gImported[2] = c;
        return int32(a == 99 ? 7 : 0);
    };
    hooks.viGetInfoBox = [](UHandle, intptr_t word) { return int32(word * 2); };
    TransactSetHooks(hooks);
    struct Case {
        int32 action;
        VIActionBlock block;
        int32 reply;
        VIActionBlock after;
    };
    const Case cases[] = {
        {kActImportStrings, {{1, 2, 3}, -1}, 0, {{1, 2, 3}, 0}},
        {kActImportStrings, {{99, 2, 3}, -1}, kReplyMemFull, {{99, 2, 3}, 7}},
        {kActVINothing, {{5, 6, 7}, 8}, 0, {{5, 6, 7}, 8}},
        {kActGetInfo, {{0, 21, 0}, 0}, 0, {{42, 21, 0}, 0}},
    };
    for (const Case &c : cases) {
        VIActionBlock block = c.block;
        EXPECT_EQ(DoVITransaction(vi, c.action, &block), c.reply) << c.action;
        for (int i = 0; i < 3; i++) EXPECT_EQ(block.args[i], c.after.args[i]) << c.action;
        EXPECT_EQ(block.result, c.after.result) << c.action;
        EXPECT_FALSE(Marked());
    }
    EXPECT_EQ(gImported[0], 99);
    EXPECT_EQ(gImported[2], 3);
    VIActionBlock block{};
    EXPECT_NE(AssertionsOf([&] { DoVITransaction(vi, kActText, &block); }).find("unknown VI transaction"),
              std::string::npos);
}

TEST_F(Xact, AHeapTheVIDoesNotOwnIsRefused) {
    VISetPanelHeap(vi, nullptr);
    int32 calls = 0;
    gRootDoit = [&](PathSeg *, int32, ActionRec *) { return ++calls; };
    ActionRec rec;
    EXPECT_NE(AssertionsOf([&] { EXPECT_EQ(DoTransaction(p.heap, nullptr, kActText, &rec), 0); })
                  .find("without a VI owning the heap"),
              std::string::npos);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Marked());
}

// ---- The mouse entry ----

WEvent MouseEvent(int32 what, int16 v, int16 h, uint32 modifiers = 0) {
    WEvent e{};
    e.what = what;
    e.where = WEventPointWord(v, h);
    e.modifiers = intptr_t(modifiers);
    return e;
}

TEST_F(Xact, WindowEventsBecomePanelEventsForTheCallOnly) {
    struct Case {
        int32 what;
        int32 kind;
    };
    const Case cases[] = {
        {weMouseDown, kPanelClick}, {weMouseMove, kPanelCursor}, {weMouseIdle, kPanelCursor},
        {wePopupClick, kPanelPopUp}, {weKey, kPanelCursor},     {weMouseUp, kPanelCursor},
    };
    for (const Case &c : cases) {
        gEvent = PanelEvent{77, Point{1, 2}, 3};
        PanelEvent seen{};
        Rect cursorRect{};
        gRootMouse = [&](PanelEvent *e, PathSeg *, ActionRec *rec) {
            seen = *e;
            EXPECT_EQ(e, &gEvent);
            EXPECT_EQ(rec->where.v, 30);
            EXPECT_EQ(rec->where.h, 40);
            cursorRect = rec->cursor.rect;
            return kTrackNoMenu;
        };
        WEvent e = MouseEvent(c.what, 30, 40, kWModShift);
        EXPECT_EQ(DoMouse(&e, p.heap), &e);
        EXPECT_EQ(seen.kind, c.kind) << c.what;
        EXPECT_EQ(seen.where.v, 30);
        EXPECT_EQ(seen.where.h, 40);
        EXPECT_EQ(seen.modifiers, int32(kWModShift));
        if (PanelIsCursorQuery(c.kind)) {
            EXPECT_EQ(cursorRect, (Rect{30, 40, 31, 41})) << c.what;
        }
        EXPECT_EQ(gEvent.kind, 77) << "gEvent is put back";
        EXPECT_EQ(gEvent.modifiers, 3);
    }
}

// A pop-up click on a panel whose root flags forbid pop-ups is a cursor
// query: no menu is built and the selection stays.
TEST_F(Xact, PopUpOnAPanelWithoutPopUpsIsACursorQuery) {
    const int32 label = p.New(kClassLabel);
    p.RootExt()->selection = p.List({label});
    for (const bool noPopUp : {true, false}) {
        p.RootExt()->panelFlags = noPopUp ? 0x80 : 0;
        PanelEvent seen{};
        int32 phase = -1;
        gRootMouse = [&](PanelEvent *e, PathSeg *, ActionRec *rec) {
            seen = *e;
            phase = rec->popUp.phase;
            return kTrackNoMenu;
        };
        WEvent e = MouseEvent(wePopupClick, 5, 6);
        DoMouse(&e, p.heap);
        EXPECT_EQ(seen.kind, noPopUp ? kPanelCursor : kPanelPopUp);
        EXPECT_EQ(phase, noPopUp ? 0 : kPopUpBuildOperate);
        EXPECT_EQ(ListCount(p.heap, p.RootExt()->selection), noPopUp ? 1 : 0);
    }
}

// With no object menus yet a pop-up finds its menu empty: no item is
// carried out.
TEST_F(Xact, APopUpWithAnEmptyMenuCarriesNothingOut) {
    int32 doits = 0;
    gRootMouse = [](PanelEvent *, PathSeg *, ActionRec *) { return kTrackPopUp; };
    gRootDoit = [&](PathSeg *, int32, ActionRec *) { return ++doits; };
    WEvent e = MouseEvent(wePopupClick, 5, 6);
    DoMouse(&e, p.heap);
    EXPECT_EQ(doits, 0);
}

// What follows the hit test goes down the path the Mouse methods wrote.
TEST_F(Xact, TrackingCodesLeadToTheirTransactions) {
    struct Case {
        int32 code;
        int32 reply;
        int32 action;      // 0: none expected
        int32 stale;       // InvalVIBounds calls
    };
    const Case cases[] = {
        {kTrackValueMenu, 0, kActValueMenu, 0},
        {kTrackValueMenu, kReplyBoundsChanged, kActValueMenu, 1},
        {kTrackValueMenu, kReplyObjectsCopied, kActValueMenu, 1},
        {kTrackText, 0, kActText, 0},
        {kTrackNoMenu, 0, 0, 0},
    };
    for (const Case &c : cases) {
        gBoundsStale = 0;
        std::vector<int32> actions;
        PathSeg first{};
        ActionRec seenRec;
        gRootMouse = [&](PanelEvent *, PathSeg *seg, ActionRec *rec) {
            PutPathSeg(seg, p.root, kDPGroupPanel, kPathObjList, 3);
            rec->textObj = 1234;
            rec->selStart = rec->selEnd = 9;
            return c.code;
        };
        gRootDoit = [&](PathSeg *seg, int32 action, ActionRec *rec) {
            actions.push_back(action);
            first = seg[0];
            seenRec = *rec;
            return c.reply;
        };
        WEvent e = MouseEvent(weMouseDown, 8, 9);
        e.ch = 'x';
        DoMouse(&e, p.heap);
        if (!c.action) {
            EXPECT_TRUE(actions.empty());
            continue;
        }
        ASSERT_EQ(actions, std::vector<int32>{c.action}) << c.code;
        EXPECT_EQ(first.mode, kPathObjList);
        EXPECT_EQ(first.index, 3);
        EXPECT_EQ(gBoundsStale, c.stale) << c.code;
        if (c.code == kTrackText) {
            EXPECT_EQ(seenRec.event.what, weMouseDown) << "the window event is copied in";
            EXPECT_EQ(seenRec.event.ch, 'x');
            EXPECT_EQ(seenRec.selStart, 0);
            EXPECT_EQ(seenRec.selEnd, 0);
        }
    }
}

TEST_F(Xact, TheClipboardPanelIsNotHitTested) {
    UHandle savedClip = gClipVI;
    gClipVI = vi;
    int32 asked = 0;
    gRootMouse = [&](PanelEvent *, PathSeg *, ActionRec *) { return ++asked, kTrackNoMenu; };
    WEvent e = MouseEvent(weMouseDown, 1, 1);
    DoMouse(&e, p.heap);
    gClipVI = savedClip;
    EXPECT_EQ(asked, 0);
}

// ---- New labels and new objects ----

// After a label is added, an installed text path that names a later sibling
// at the label's level moves one index on; a path that differs earlier, or
// names an earlier sibling, stays.
TEST_F(Xact, NewLabelKeepsTheInstalledPathValid) {
    struct Case {
        std::vector<PathSeg> stored;
        int32 index;  // the stored index at level 0 afterwards
    };
    const int32 dco = p.New(kClassFPDCO);
    const Case cases[] = {
        {{{p.root, kDPGroupPanel, kPathObjList, 4}, {dco, kDPGroupDCO, kPathSelf, 0}, {}}, 5},
        {{{p.root, kDPGroupPanel, kPathObjList, 2}, {dco, kDPGroupDCO, kPathSelf, 0}, {}}, 3},
        {{{p.root, kDPGroupPanel, kPathObjList, 1}, {dco, kDPGroupDCO, kPathSelf, 0}, {}}, 1},
        {{{p.root, kDPGroupPanel, kPathElement, 4}, {dco, kDPGroupDCO, kPathSelf, 0}, {}}, 4},
    };
    for (const Case &c : cases) {
        UHandle stored = AZNewHandle(int32(c.stored.size() * sizeof(PathSeg)));
        memcpy(*stored, c.stored.data(), c.stored.size() * sizeof(PathSeg));
        p.RootExt()->installedTextObj = dco;
        p.RootExt()->installedTextPath = stored;
        gRootDoit = [&](PathSeg *seg, int32 action, ActionRec *rec) {
            if (action != kActNewObject) return 0;
            EXPECT_EQ(rec->newObject.kind, kDPGroupCosmetic);
            EXPECT_EQ(rec->newObject.scriptID, 128);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(rec->newObject.className + 1),
                                  rec->newObject.className[0]),
                      "Label");
            PathSeg *next = PutPathSeg(seg, p.root, kDPGroupPanel, kPathObjList, 2);
            PutPathSeg(next, 999, kDPGroupCosmetic, kPathSelf, 0);
            return kReplyHandled | kReplyBoundsChanged;
        };
        PathScope path;
        PutPathSeg(path.seg(), p.root, kDPGroupPanel, kPathSelf, 0);
        ActionRec rec;
        EXPECT_EQ(DoNewLabel(p.heap, &rec, nullptr, 1, 0), kReplyHandled | kReplyBoundsChanged);
        EXPECT_EQ(reinterpret_cast<PathSeg *>(*stored)[0].index, c.index) << c.stored[0].index;
        EXPECT_EQ(gBoundsStale, 1);
        gBoundsStale = 0;
        p.RootExt()->installedTextPath = nullptr;
        p.RootExt()->installedTextObj = 0;
        AZDisposeHandle(stored);
    }
}

// No label made: 0, and the text handed over is freed (the leak checker
// would see it otherwise).
TEST_F(Xact, NoLabelMadeAnswersZero) {
    gRootDoit = [](PathSeg *, int32, ActionRec *) { return 0; };
    LStrHandle text = reinterpret_cast<LStrHandle>(AZNewHClr(8));
    PathScope path;
    PutPathSeg(path.seg(), p.root, kDPGroupPanel, kPathSelf, 0);
    ActionRec rec;
    EXPECT_EQ(DoNewLabel(p.heap, &rec, text, 0, 0), 0);
}

// An object that cannot be made answers 0x10; one the owner refuses is
// disposed of, the owner unchanged; a deferred one is handed back.
TEST_F(Xact, NewObjectsThatCannotBeMadeOrAdopted) {
    ActionRec rec;
    rec.newObject.deferObject = 55;
    EXPECT_EQ(NewObjPopup(p.heap, p.root, nullptr, &rec, 0), kReplyMemFull) << "no object is made yet";
    EXPECT_EQ(rec.newObject.deferObject, 0);

    static int32 gMade;
    TransactServices hooks{};
    hooks.newFPBDObject = [](ObjHeap heap, Point, uint32, ConstPStr, int32, int32) {
        return gMade = NewObject(heap, 40, kClassLabel);
    };
    TransactSetHooks(hooks);
    for (const int32 answer : {2, 3}) {
        gRootAdopt = [&](int32, int32 position) {
            EXPECT_EQ(position, 0x7fffffff);
            return answer;
        };
        EXPECT_EQ(NewObjPopup(p.heap, p.root, nullptr, &rec, 0), 0);
        EXPECT_EQ(ObjDpID(p.heap, gMade), 0) << "the refused object is gone";
    }
    gRootAdopt = nullptr;
    rec.newObject.defer = 1;
    EXPECT_EQ(NewObjPopup(p.heap, p.root, nullptr, &rec, 1), 0);
    EXPECT_EQ(rec.newObject.deferObject, gMade);
    EXPECT_EQ(rec.newObject.deferOwner, p.root);
    EXPECT_EQ(rec.newObject.deferEnterText, 1);
    DisposeObject(p.heap, gMade);
}

// ---- The busy cursor ----

std::atomic<uint32> gNow{5000};
uint32 Now() { return gNow.load(); }

TEST(PleaseWait, ShowsAfterAPauseThenTurnsThroughItsCursors) {
    UIContextReset();
    MilliSecsSource saved = SetMilliSecsSource(Now);
    struct Step {
        uint32 advance;
        int32 busy;
        int32 answer;
        int32 cursor;
    };
    const Step steps[] = {
        {0, 1, 0, 0},     // a period starts
        {50, 1, 1, 0},    // busy, no cursor yet
        {50, 1, 1, 0},    // exactly the delay: not yet past
        {1, 1, 1, 34},    // shown
        {250, 1, 1, 0},   // exactly the period
        {1, 1, 1, 35},
        {251, 1, 1, 36}, {251, 1, 1, 37}, {251, 1, 1, 38}, {251, 1, 1, 39}, {251, 1, 1, 40},
        {251, 1, 1, 41},
        {251, 1, 1, 34},  // round again
        {0, 0, 1, 0},     // the end: the cursor had been shown
        {0, 0, 0, 0},     // nothing under way
        {0, 1, 0, 0},     // a new period
        {10, 0, 0, 0},    // ended before the cursor showed
    };
    int32 i = 0;
    for (const Step &s : steps) {
        gNow += s.advance;
        int32 cursor = -1;
        EXPECT_EQ(PleaseWait(s.busy, &cursor), s.answer) << "step " << i;
        EXPECT_EQ(cursor, s.cursor) << "step " << i;
        i++;
    }
    SetMilliSecsSource(saved);
    UIContextReset();
}

TEST(PleaseWait, TheEngineAndLoaderHooksComeFromHere) {
    const EngineHooks engine = EngineSetHooks(EngineHooks{});
    const ObjectServices objects = ObjSetHooks(ObjectServices{});
    TransactInstallHooks();
    EXPECT_EQ(gEngineHooks.stillBusy, StillBusy);
    EXPECT_EQ(gObjectServices.initBkUpState, InitBkUpState);
    PanelBuild p;
    p.RootExt()->undoState = 9;
    // A panel stored with stale backup words loads all the same.
    p.RootExt()->backupHeap = 0x1234;
    p.RootExt()->backupTable = 0x5678;
    gObjectServices.initBkUpState(p.heap);
    EXPECT_EQ(p.RootExt()->undoState, 0);
    EXPECT_EQ(p.RootExt()->backupHeap, 0);
    EXPECT_EQ(p.RootExt()->backupTable, 0);
    EngineRestoreHooks(engine);
    ObjRestoreHooks(objects);
}

// ---- The current track ----

TEST(CurrentTrack, TheBooleanTrackFollowsOnlyBooleansAndTheEnd) {
    UIContextReset();
    PanelBuild p;
    const int32 boolean = p.New(kClassBoolean);
    const int32 other = p.New(kClassBoolean);
    const int32 slide = p.New(kClassSlide);
    struct Step {
        int32 object;       // set (heap, object); 0 sets (null, 0)
        int32 boolTracked;  // the object IsBoolTracking answers 1 for; 0 none
    };
    const Step steps[] = {{boolean, boolean}, {slide, boolean}, {other, other}, {0, 0}, {slide, 0}};
    ObjHeap prevHeap = nullptr;
    int32 prev = 0, expectedPrev = 0;
    for (const Step &s : steps) {
        GetSetCurrentTrack(s.object ? p.heap : nullptr, s.object, &prevHeap, &prev, 1);
        EXPECT_EQ(prev, expectedPrev);
        expectedPrev = s.object;
        for (int32 o : {boolean, other, slide})
            EXPECT_EQ(IsBoolTracking(p.heap, o), o == s.boolTracked ? 1 : 0) << s.object << " " << o;
    }
    int32 state = -1;
    GetSetCurrentTrackState(12, &state, 1);
    GetSetCurrentTrackState(0, &state, 0);
    EXPECT_EQ(state, 12);
    UIContextReset();
}

// Execution threads ask while the user-interface thread presses and lets go
// of a Boolean; each answer is for a whole pair.
TEST(CurrentTrack, IsBoolTrackingFromAnotherThread) {
    UIContextReset();
    ASSERT_EQ(InitDisposeCurrentTrack(1, 1), mgNoErr);
    PanelBuild p;
    const int32 boolean = p.New(kClassBoolean);
    std::atomic<bool> stop{false};
    std::atomic<int32> seen{0}, torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (IsBoolTracking(p.heap, boolean)) seen++;
            if (IsBoolTracking(nullptr, boolean) || IsBoolTracking(p.heap, 0)) torn++;
        }
    });
    for (int32 i = 0; i < 2000000 && (i < 20000 || seen.load() == 0); i++) {
        GetSetCurrentTrack(p.heap, boolean, nullptr, nullptr, 1);
        GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
    }
    GetSetCurrentTrack(p.heap, boolean, nullptr, nullptr, 1);
    stop = true;
    reader.join();
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(IsBoolTracking(p.heap, boolean), 1);
    InitDisposeCurrentTrack(1, 0);
    UIContextReset();
}

}  // namespace
