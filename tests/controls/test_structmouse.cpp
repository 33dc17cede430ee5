// Tests of the structural Mouse and Doit methods: the hit-test descent with
// its path, part words and tracking codes (disabled, hidden and pop-up
// cases, routing switches, drags, move limits, cursor answers), the routing
// of actions down a path and the panel root's own actions (Tab, focus keys,
// unknown actions), the part tables, and the object path from the owner
// chain, also where it does not fit the path buffer.
#include <gtest/gtest.h>

#include <vector>

#include "controls/ctlservices.h"
#include "controls/structmouse.h"
#include "loader/heapload.h"
#include "objects/actionrec.h"
#include "objects/container.h"
#include "objects/ddopath.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/uicontext.h"
#include "tests/exec/exectest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "windows/keys.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The leaf: a cosmetic part whose Mouse and Doit answer what the test
// scripts and record what they saw.
struct LeafLog {
    int32 mouseCode = kTrackHit;
    int32 doitReply = 0;
    std::vector<int32> mouseCalls;     // the objects asked
    std::vector<int32> inPartsList;    // gInPartsList during each call
    std::vector<int32> inStrict;       // gInStrictTypeDef during each call
    std::vector<int32> doitActions;
    std::vector<PathSeg> doitSegs;
};
LeafLog gLeaf;
std::vector<int32> gTrackable;  // objects that are not trackable

int32 LeafMouse(ObjHeap heap, int32 object, PanelEvent *ev, PathSeg *seg, ActionRec *) {
    const Rect b = ObjBounds(heap, object);
    if (ev->where.v < b.top || ev->where.v >= b.bottom || ev->where.h < b.left || ev->where.h >= b.right) return 0;
    gLeaf.mouseCalls.push_back(object);
    gLeaf.inPartsList.push_back(gInPartsList);
    gLeaf.inStrict.push_back(gInStrictTypeDef);
    PutPathSeg(seg, object, kDPGroupCosmetic, kPathSelf, 0);
    return gLeaf.mouseCode;
}

int32 LeafDoit(ObjHeap, int32, PathSeg *seg, int32 action, ActionRec *) {
    gLeaf.doitActions.push_back(action);
    gLeaf.doitSegs.push_back(*seg);
    gLeaf.inPartsList.push_back(gInPartsList);
    return gLeaf.doitReply;
}

int32 ScriptedTrackable(ObjHeap, int32 object) {
    for (int32 o : gTrackable)
        if (o == object) return 0;
    return 1;
}

// A panel of one control (a data display object of class cls in a
// controller) with one cosmetic part of id partID, and the services and
// scripted leaf registered.
class StructMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        CtlInstallServices();
        const DPMethodEntry leaf[] = {DPEntry<kSlotMouse>(kClassCosmetic, LeafMouse),
                                      DPEntry<kSlotDoit>(kClassCosmetic, LeafDoit)};
        ASSERT_EQ(DPRegisterMethods(leaf, 2), mgNoErr);
        TextEntryServices hooks{};
        hooks.trackable = ScriptedTrackable;
        savedText = TextEntrySetHooks(hooks);
        gLeaf = LeafLog{};
        gTrackable.clear();
        UIContextReset();
        InitObjPathBuf();
        top = GetPathSeg();
        vi = TestNewVIRecord(kVIKindStandard, reinterpret_cast<ConstPStr>("\004test"));
        ASSERT_NE(vi, nullptr);
        p.RootExt()->vi = vi;
        VISetPanelHeap(vi, reinterpret_cast<UHandle>(p.heap));
    }
    void TearDown() override {
        VISetPanelHeap(vi, nullptr);
        TestDisposeVIRecord(vi);
        gLastPathSeg = top;
        TextEntryRestoreHooks(savedText);
        DPForgetRegisteredMethods();
    }

    // Adds a control of class cls (bounds 10,10-50,90) with a part of id
    // partID (bounds 20,20-40,80) behind the objects already there.
    int32 AddControl(DpID cls = kClassDDO, int32 partID = kPartNumText) {
        const int32 dco = p.New(kClassFPDCO);
        const int32 ddo = p.New(cls);
        p.SetOwner(dco, p.root);
        p.SetOwner(ddo, dco);
        p.SetWord(dco, int32(offsetof(FPDCORec, ddo)), ddo);
        p.SetBounds(ddo, 10, 10, 50, 90);
        part = p.Part(ddo, kClassCosmetic, partID, 0);
        p.SetBounds(part, 20, 20, 40, 80);
        Append(int32(offsetof(ClusterRec, objects)), dco);
        Append(int32(offsetof(ClusterRec, elements)), dco);
        return ddo;
    }
    void Append(int32 at, int32 object) {
        int32 list = p.Word(p.root, at);
        if (!list) list = p.List({});
        ASSERT_EQ(ObjListInsert(p.heap, &list, object, 0x7FFFFFFF), mgNoErr);
        p.SetWord(p.root, at, list);
    }
    int32 Mouse(int32 kind, int16 v, int16 h) {
        PanelEvent ev{kind, Point{v, h}, 0};
        seg = gLastPathSeg;
        return oMouse(p.heap, p.root, &ev, seg, &rec);
    }
    int32 DoitAt(int32 action) { return oDoit(p.heap, p.root, gLastPathSeg, action, &rec); }
    void Key(int16 vkey) {
        rec.event = WEvent{};
        rec.event.what = weKey;
        rec.event.vkey = WEventVKeyWord(vkey);
    }
    // The path from the panel root, as (object, kind, mode, index) up to the
    // end mark.
    std::vector<PathSeg> Path() {
        std::vector<PathSeg> out;
        for (PathSeg *s = gLastPathSeg; s->kind != 0; s++) out.push_back(*s);
        return out;
    }

    PanelBuild p;
    ActionRec rec;
    PathSeg *seg = nullptr;
    PathSeg *top = nullptr;
    int32 part = 0;
    TextEntryServices savedText{};
    UHandle vi = nullptr;
};

void ExpectSeg(const PathSeg &s, int32 object, uint32 kind, int32 mode, int32 index) {
    EXPECT_EQ(s.object, object);
    EXPECT_EQ(s.kind, kind);
    EXPECT_EQ(s.mode, mode);
    EXPECT_EQ(s.index, index);
}

TEST_F(StructMouseTest, AClickOnAPartBuildsThePathDownToIt) {
    const int32 front = AddControl(kClassDDO, 99);
    p.SetBounds(front, 100, 100, 120, 120);  // missed: the next object is asked
    const int32 ddo = AddControl(kClassDDO, kPartNumText);
    gLeaf.mouseCode = kTrackText;
    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackText);
    const auto path = Path();
    ASSERT_EQ(path.size(), 4u);
    ExpectSeg(path[0], p.root, kDPGroupPanel, kPathObjList, 1);
    ExpectSeg(path[1], ObjAt(p.heap, ddo)->owner, kDPGroupDCO, kPathPart, 0);
    ExpectSeg(path[2], ddo, kDPGroupDDO, kPathPart, 0);
    ExpectSeg(path[3], part, kDPGroupCosmetic, kPathSelf, 0);
    EXPECT_EQ(rec.partID, kPartNumText);
    EXPECT_EQ(gLeaf.mouseCalls, std::vector<int32>{part});
    EXPECT_EQ(gLeaf.inPartsList, std::vector<int32>{1}) << "set while the part is asked";
    EXPECT_EQ(gInPartsList, 0) << "and restored after";
}

TEST_F(StructMouseTest, NothingHitEndsThePathAtTheRoot) {
    AddControl();
    EXPECT_EQ(Mouse(kPanelClick, 200, 200), kTrackHit);
    auto path = Path();
    ASSERT_EQ(path.size(), 1u);
    ExpectSeg(path[0], p.root, kDPGroupPanel, kPathSelf, 0);

    rec.cursor.cursorID = kCursorText;
    EXPECT_EQ(Mouse(kPanelCursor, 200, 200), kTrackCursor);
    EXPECT_EQ(rec.cursor.cursorID, kCursorTool);
    EXPECT_EQ(rec.cursor.region, GetSupCIdleRgn(p.heap, p.root)) << "the panel's idle region";
    EXPECT_TRUE(gLeaf.mouseCalls.empty());
}

TEST_F(StructMouseTest, ADisabledControlTakesTheClickAndNothingHappens) {
    const int32 ddo = AddControl();
    for (uint32 flag : {kFPObjGreyed, kFPObjDisabled}) {
        p.SetFlags(ddo, flag);
        gLeaf = LeafLog{};
        gLeaf.mouseCode = kTrackText;
        rec.partID = 55;
        EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackHit);
        EXPECT_EQ(rec.partID, 0);
        EXPECT_TRUE(gLeaf.mouseCalls.empty()) << "no part is asked";
        // A cursor query over it is answered by the panel with its idle region.
        gLeaf.mouseCode = kTrackCursor;
        EXPECT_EQ(Mouse(kPanelCursor, 30, 30), kTrackCursor);
        EXPECT_EQ(rec.cursor.region, GetSupCIdleRgn(p.heap, p.root));
    }
}

TEST_F(StructMouseTest, HiddenControlsAndPointsOutsideAreMissed) {
    const int32 ddo = AddControl();
    gLeaf.mouseCode = kTrackText;
    EXPECT_EQ(Mouse(kPanelClick, 12, 12), kTrackHit) << "inside the control, outside its part: the panel's";
    p.SetFlags(ddo, kFPObjHidden);
    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackHit);
    EXPECT_TRUE(gLeaf.mouseCalls.empty());
}

TEST_F(StructMouseTest, AControllerWhoseControlMissesLeavesThePathAlone) {
    const int32 front = AddControl();
    const int32 back = AddControl();
    const int32 dco = ObjAt(p.heap, front)->owner;
    PanelEvent ev{kPanelClick, Point{200, 200}, 0};
    PathSeg *s = gLastPathSeg;
    s[0] = PathSeg{1, kDPGroupPanel, kPathObjList, 7};
    s[1] = PathSeg{2, kDPGroupDDO, kPathPart, 3};
    EXPECT_EQ(oMouse(p.heap, dco, &ev, s, &rec), kTrackMiss);
    ExpectSeg(s[0], 1, kDPGroupPanel, kPathObjList, 7);
    ExpectSeg(s[1], 2, kDPGroupDDO, kPathPart, 3);

    // A hidden control in front of the point is passed over; the one
    // behind it is hit and named by its place in the panel's list.
    p.SetFlags(front, kFPObjHidden);
    gLeaf.mouseCode = kTrackText;
    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackText);
    const auto path = Path();
    ASSERT_EQ(path.size(), 4u);
    ExpectSeg(path[0], p.root, kDPGroupPanel, kPathObjList, 1);
    ExpectSeg(path[2], back, kDPGroupDDO, kPathPart, 0);
}

TEST_F(StructMouseTest, PopUpRequestsYieldTheControlsMenuUnlessItHasNone) {
    const int32 ddo = AddControl();
    gLeaf.mouseCode = kTrackHit;
    EXPECT_EQ(Mouse(kPanelPopUp, 30, 30), kTrackPopUp);
    EXPECT_EQ(rec.popUp.kind, kDPGroupDDO);
    auto path = Path();
    ASSERT_EQ(path.size(), 3u);
    ExpectSeg(path[2], ddo, kDPGroupDDO, kPathSelf, 0);

    p.SetFlags(ddo, kFPObjNoPopUp);
    EXPECT_EQ(Mouse(kPanelPopUp, 30, 30), kTrackHit);
    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackHit) << "a click answered 1 is no pop-up";
}

TEST_F(StructMouseTest, AGrouperAnswersThreeWhenItsPopUpIsSuppressed) {
    const int32 grouper = p.New(kClassGrouper);
    p.SetOwner(grouper, p.root);
    p.SetBounds(grouper, 0, 0, 100, 100);
    const int32 cosm = p.Part(grouper, kClassCosmetic, 0);
    p.SetBounds(cosm, 0, 0, 100, 100);
    Append(int32(offsetof(ClusterRec, objects)), grouper);
    gLeaf.mouseCode = kTrackHit;
    EXPECT_EQ(Mouse(kPanelPopUp, 5, 5), kTrackPopUp);
    p.SetFlags(grouper, 0x10000);
    EXPECT_EQ(Mouse(kPanelPopUp, 5, 5), kTrackNoMenu);
    p.SetFlags(grouper, 0x10000 | kFPObjNoPopUp);
    EXPECT_EQ(Mouse(kPanelPopUp, 5, 5), kTrackHit);
}

TEST_F(StructMouseTest, TrackAndTextAnswersDependOnTrackableAndThePart) {
    struct Case {
        int32 leaf, partID, kind;
        bool trackable;
        int32 want;
        bool trackObj;
    } cases[] = {
        {kTrackMouse, kPartNumText, kPanelClick, true, kTrackMouse, true},
        {kTrackMouse, kPartNumText, kPanelClick, false, kTrackHit, false},
        {kTrackMouse, kPartScale, kPanelClick, false, kTrackMouse, true},  // an index-type part
        {kTrackText, kPartNumText, kPanelClick, true, kTrackText, false},
        {kTrackText, kPartBoolText, kPanelClick, false, kTrackHit, false},
        {kTrackText, kPartNumText, kPanelClick, false, kTrackText, false},  // the part takes text
        {kTrackText, kPartLabel, kPanelClick, true, kTrackHit, false},      // labels: not in a panel
        {kTrackCursor, kPartLabel, kPanelCursor, true, kTrackCursor, false},
    };
    const int32 ddo = AddControl();
    for (const Case &c : cases) {
        ObjAt(p.heap, part)->partID = int16(c.partID);
        gTrackable.clear();
        if (!c.trackable) gTrackable.push_back(ddo);
        gLeaf.mouseCode = c.leaf;
        rec = ActionRec{};
        rec.cursor.cursorID = kCursorText;
        EXPECT_EQ(Mouse(c.kind, 30, 30), c.want) << c.leaf << " on part " << c.partID;
        EXPECT_EQ(rec.trackObj, c.trackObj ? ddo : 0) << c.leaf << " on part " << c.partID;
        if (c.leaf == kTrackCursor) {
            EXPECT_EQ(rec.cursor.cursorID, kCursorTool) << "a label shows the tool";
        }
    }
}

TEST_F(StructMouseTest, TextEntryInADialogEndsThePathAtATextFocusControl) {
    p.RootExt()->dialogID = 1;
    const int32 numeric = AddControl(kClassDDO);
    gLeaf.mouseCode = kTrackText;
    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackText);
    EXPECT_EQ(rec.textObj, numeric);
    EXPECT_EQ(Path().back().object, numeric);
    EXPECT_EQ(Path().back().mode, kPathSelf);
}

TEST_F(StructMouseTest, AStrictTypeDefinitionIsTheInnermostWhileItsControlIsAsked) {
    const int32 td = AddControl(kClassTypeDef, kPartTypeDefInner);
    p.SetWord(td, int32(offsetof(TypeDefRec, strict)), 1);
    gLeaf.mouseCode = kTrackHit;
    Mouse(kPanelClick, 30, 30);
    ASSERT_EQ(gLeaf.inStrict.size(), 1u);
    EXPECT_EQ(gLeaf.inStrict[0], td);
    EXPECT_EQ(gLeaf.inPartsList[0], 0) << "the inner control is no part";
    EXPECT_EQ(gInStrictTypeDef, 0);
    // An outer strict definition stays the one in force.
    gLeaf = LeafLog{};
    gInStrictTypeDef = 4242;
    Mouse(kPanelClick, 30, 30);
    EXPECT_EQ(gLeaf.inStrict[0], 4242);
    EXPECT_EQ(gInStrictTypeDef, 4242);
}

TEST_F(StructMouseTest, ASelectedObjectIsNoDropTargetForItsOwnDrag) {
    const int32 ddo = AddControl();
    p.RootExt()->selection = p.List({});
    ASSERT_EQ(AppendToSelection(p.heap, ddo), 0);
    ASSERT_TRUE(IsSelected(p.heap, ddo));
    gLeaf.mouseCode = kTrackAcceptText;
    rec.partID = 9;
    rec.drag.kinds = kDragKindsInternal;
    EXPECT_EQ(Mouse(kPanelDrag, 30, 30), kTrackHit);
    EXPECT_EQ(rec.partID, 0);
    EXPECT_TRUE(gLeaf.mouseCalls.empty());
    rec.drag.kinds = 0x1;  // from outside: the part is asked
    EXPECT_EQ(Mouse(kPanelDrag, 30, 30), kTrackAcceptText);
}

TEST_F(StructMouseTest, TheRootClaimsAMoveLimitNoContainerClaimed) {
    AddControl();
    gLeaf.mouseCode = kTrackMoveLimit;
    rec.moveLimit.flags = kLimitAtRoot;
    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackMoveLimit);
    EXPECT_EQ(rec.moveLimit.owner, p.root);
    EXPECT_EQ(rec.moveLimit.flags, kLimitAtRoot | kLimitClaimed);
    // A container that claimed it keeps it.
    rec.moveLimit = ActionMoveLimit{};
    rec.moveLimit.owner = 77;
    Mouse(kPanelClick, 30, 30);
    EXPECT_EQ(rec.moveLimit.owner, 77);
}

TEST_F(StructMouseTest, AnActionTravelsThePathAndThePartIsRecorded) {
    const int32 ddo = AddControl(kClassDDO, kPartNumText);
    ObjAt(p.heap, part)->partOrd = 3;
    gLeaf.mouseCode = kTrackText;
    Mouse(kPanelClick, 30, 30);
    gLeaf.doitReply = kReplyHandled;
    rec.partID = rec.partOrd = 0;
    EXPECT_EQ(DoitAt(kActTrack), kReplyHandled);
    ASSERT_EQ(gLeaf.doitActions, std::vector<int32>{kActTrack});
    ExpectSeg(gLeaf.doitSegs[0], part, kDPGroupCosmetic, kPathSelf, 0);
    EXPECT_EQ(gLeaf.inPartsList.back(), 1);
    EXPECT_EQ(rec.partID, kPartNumText);
    EXPECT_EQ(rec.partOrd, 3);
    (void)ddo;
}


// A part's reply that marks the VI modified makes the control take the
// record's colours again only when the action was a colour change: after
// any other action the record's colour view holds nothing of the user's.
// The listbox passes a change of its list part on to its text label, where
// the colour shows.
TEST_F(StructMouseTest, OnlyAColourChangeReappliesTheRecordsColours) {
    const int32 listbox = AddControl(kClassListbox, kPartListboxList);
    const int32 label = p.New(kClassLabel);
    p.SetWord(listbox, kListboxTextPartAt, label);
    gLeaf.mouseCode = kTrackText;
    Mouse(kPanelClick, 30, 30);
    ASSERT_EQ(Path().back().object, part);
    gLeaf.doitReply = kReplyVIModified | kReplyHandled;
    rec.color.flags = kColorApply | kColorForeground;
    rec.color.fore = 0x112233;
    for (const int32 action : {kActTrack, kActText, kActPopUp, kActColor}) {
        ObjAt<CosmeticRec>(p.heap, label)->fore = 0;
        Key(vkAscii);
        DoitAt(action);
        EXPECT_EQ(int32(ObjAt<CosmeticRec>(p.heap, label)->fore), action == kActColor ? 0x112233 : 0) << action;
    }
}

TEST_F(StructMouseTest, AnIndicatorRefusesTypingButTakesTheKeysThatDoNotChangeIt) {
    const int32 ddo = AddControl(kClassDDO, kPartBoolText);  // a part that takes no text keys
    gTrackable.push_back(ddo);
    gLeaf.mouseCode = kTrackText;  // refused by the control, the path stays at the part
    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackHit);
    ASSERT_EQ(Path().back().object, part);
    gLeaf.doitReply = 0x40;
    struct Case {
        int16 vkey;
        bool reaches;
    } cases[] = {{vkAscii, false}, {vkDelete, false}, {vkPaste, false},
                 {vkEnter, true},  {vkCopy, true},    {kVKeyRestore, true}, {kVKeyFinish, true}};
    for (const Case &c : cases) {
        gLeaf.doitActions.clear();
        Key(c.vkey);
        const int32 reply = DoitAt(kActText);
        EXPECT_EQ(gLeaf.doitActions.size(), c.reaches ? 1u : 0u) << c.vkey;
        if (!c.reaches) {
            EXPECT_EQ(reply, kReplyHandled) << c.vkey;
        }
    }
}

TEST_F(StructMouseTest, FocusKeysAtTheControlItself) {
    const int32 ddo = AddControl();
    PutPathSeg(PutPathSeg(PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathObjList, 0), ObjAt(p.heap, ddo)->owner,
                          kDPGroupDCO, kPathPart, 0),
               ddo, kDPGroupDDO, kPathSelf, 0);
    Key(kVKeyLeaveAggregate);
    EXPECT_EQ(DoitAt(kActText), kReplyLeaveAggregate | kReplyMoveFocus | kReplyHandled);
    Key(vkAscii);
    EXPECT_EQ(DoitAt(kActText) & kReplyHandled, kReplyHandled);

    // A control that cannot take the focus passes Tab on; a hot key that
    // names it answers 0.
    p.SetFlags(ddo, kFPObjNoTab);
    Key(kVKeyTab);
    EXPECT_EQ(DoitAt(kActText) & kReplyMoveFocus, kReplyMoveFocus);
    gTrackable.push_back(ddo);
    Key(kVKeyHotKeyFocus);
    EXPECT_EQ(DoitAt(kActText), 0);

    // Enter in a dialog is the control's; elsewhere it ends the entry.
    p.RootExt()->dialogID = 1;
    Key(vkEnter);
    EXPECT_EQ(DoitAt(kActText), kReplyHandled);
    p.RootExt()->dialogID = 0;
    EXPECT_EQ(DoitAt(kActText), 0);
}

// A container whose object cannot take the keyboard focus (none can on
// this platform) hands it on to the next control however the focus
// arrives; other keys are marked as the object's. A click in its content
// area makes it the record's text object, and a cursor query over it keeps
// the cursor for that one pixel.
TEST_F(StructMouseTest, AContainerPassesTheFocusOnAndTakesClicksInItsContent) {
    const int32 cont = AddControl(kClassContainer, kPartContent);
    UHandle token = AZNewHClr(int32(sizeof(EMTokenRec)));
    ASSERT_NE(token, nullptr);
    ObjField<beHandleSlot>(p.heap, cont, kContTokenAt) = token;
    PutPathSeg(PutPathSeg(PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathObjList, 0), ObjAt(p.heap, cont)->owner,
                          kDPGroupDCO, kPathPart, 0),
               cont, kDPGroupDDO, kPathSelf, 0);
    for (const int16 key : {kVKeyTab, kVKeyShiftTab, kVKeyHotKeyFocus, kVKeyClickFocus}) {
        Key(key);
        EXPECT_EQ(DoitAt(kActText) & kReplyMoveFocus, kReplyMoveFocus) << key;
    }
    gKeyWasForContainer = 0;
    Key(vkAscii);
    EXPECT_EQ(DoitAt(kActText) & kReplyMoveFocus, 0);
    EXPECT_EQ(gKeyWasForContainer, 1);
    gKeyWasForContainer = 0;

    EXPECT_EQ(Mouse(kPanelClick, 30, 30), kTrackText);
    EXPECT_EQ(rec.textObj, cont);
    EXPECT_EQ(Mouse(kPanelCursor, 30, 31), kTrackCursor);
    EXPECT_EQ(rec.cursor.rect, (Rect{30, 31, 31, 32}));
    ObjField<beHandleSlot>(p.heap, cont, kContTokenAt) = nullptr;
    AZDisposeHandle(token);
}

// A hot key at the panel root goes to its control along the path built
// from the root's own segment, also where that segment is not the first of
// the innermost path; when no path to the control can be built (the table
// comes from the VI file), the key does nothing and the record is left as
// it was.
int32 gHotKeyControl = 0;
TEST_F(StructMouseTest, AHotKeyRoutesAlongThePathBuiltAtTheRootsSegment) {
    const int32 ddo = AddControl();
    const int32 dco = ObjAt(p.heap, ddo)->owner;
    gTrackable.push_back(ddo);  // it refuses the focus: only the routing shows
    TextEntryServices hooks{};
    hooks.trackable = ScriptedTrackable;
    hooks.filterHotKeys = [](ObjHeap, ActionRec *) { return gHotKeyControl; };
    TextEntrySetHooks(hooks);
    // The innermost path starts with a segment of some outer level; the
    // panel root's segment follows it.
    const PathSeg outer{7, FourCC("OUTR"), kPathPart, 0};
    PathSeg *rootSeg = PutPathSeg(gLastPathSeg, outer.object, outer.kind, outer.mode, outer.index);
    ASSERT_NE(rootSeg, nullptr);
    PutPathSeg(rootSeg, p.root, kDPGroupPanel, kPathSelf, 0);

    gHotKeyControl = ddo;
    Key(vkF1);
    EXPECT_EQ(oDoit(p.heap, p.root, rootSeg, kActText, &rec), 0);
    ExpectSeg(gLastPathSeg[0], outer.object, outer.kind, outer.mode, outer.index);
    ExpectSeg(rootSeg[0], p.root, kDPGroupPanel, kPathObjList, 0);
    ExpectSeg(rootSeg[1], dco, kDPGroupDCO, kPathPart, 0);
    ExpectSeg(rootSeg[2], ddo, kDPGroupDDO, kPathSelf, 0);
    EXPECT_EQ(rootSeg[3].kind, 0u);
    EXPECT_EQ(ActionVKey(rec), kVKeyHotKeyFocus);
    EXPECT_EQ(rec.selEnd, kSelAll);

    // A control that no owner lists has no path.
    const int32 lone = p.New(kClassDDO);
    p.SetOwner(lone, ddo);
    gHotKeyControl = lone;
    Key(vkF1);
    rec.selStart = 3;
    rec.selEnd = 5;
    PutPathSeg(rootSeg, p.root, kDPGroupPanel, kPathSelf, 0);
    int32 reply = -1;
    EXPECT_FALSE(AssertsIn("structmouse", [&] { reply = oDoit(p.heap, p.root, rootSeg, kActText, &rec); }));
    EXPECT_EQ(reply, 0);
    EXPECT_EQ(ActionVKey(rec), vkF1);
    EXPECT_EQ(rec.selStart, 3);
    EXPECT_EQ(rec.selEnd, 5);
}

TEST_F(StructMouseTest, TabAtThePanelRoot) {
    PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
    Key(kVKeyTab);
    EXPECT_EQ(DoitAt(kActText), 0) << "no elements";

    const int32 first = AddControl();
    const int32 last = AddControl();
    rec.tabIndex = kTabSelection;
    EXPECT_EQ(DoitAt(kActText), 0) << "a selection on the panel";

    // Neither control takes the focus: Tab passes through both.
    gTrackable = {first, last};
    rec.tabIndex = 0;
    PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
    EXPECT_EQ(DoitAt(kActText) & kReplyMoveFocus, 0);
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);

    // A focus click with an index beyond the list names the last element.
    gTrackable = {first};
    rec.tabIndex = kTabLast;
    PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
    Key(kVKeyClickFocus);
    EXPECT_EQ(DoitAt(kActText), kReplyHandled);
    const auto path = Path();
    ASSERT_EQ(path.size(), 3u);
    ExpectSeg(path[0], p.root, kDPGroupPanel, kPathElement, 1);
    ExpectSeg(path[2], last, kDPGroupDDO, kPathSelf, 0);
    EXPECT_EQ(p.RootExt()->installedTextObj, last);
    EXPECT_NE(p.Flags(last) & kFPObjFocusShown, 0u);
    EmptyText(p.heap);
}

TEST_F(StructMouseTest, ARootReplyOfNewObjectsMarksTheOverlapStale) {
    PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
    StructMouseServices hooks{};
    hooks.copySelection = [](ObjHeap, int32 subCode) { return subCode == 5 ? kReplyObjectsCopied : 0; };
    const StructMouseServices saved = StructMouseSetHooks(hooks);
    p.SetFlags(p.root, 0);
    rec.event.what = 4;
    EXPECT_EQ(DoitAt(kActClipboard), 0);
    EXPECT_EQ(p.Flags(p.root) & kFPObjRedoOverlap, 0u);
    rec.event.what = 5;
    EXPECT_EQ(DoitAt(kActClipboard), kReplyObjectsCopied);
    EXPECT_NE(p.Flags(p.root) & kFPObjRedoOverlap, 0u);
    StructMouseRestoreHooks(saved);
}

// The root hands the edit actions to its class's edit walk; on a panel
// with no objects each is done without changing anything.
TEST_F(StructMouseTest, EditActionsAtTheRootGoToItsEditWalk) {
    PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
    p.SetFlags(p.root, 0);
    for (int32 edit : {kActEditResize, kActEdit24, kActEdit25, kActEdit26, kActEdit32, kActEdit55, kActEdit60})
        EXPECT_EQ(DoitAt(edit), 0) << edit;
    EXPECT_EQ(p.Flags(p.root), 0u);
}

TEST_F(StructMouseTest, BrokenPathsAndUnknownActionsAreReported) {
    AddControl();
    PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
    int32 reply = -1;
    EXPECT_TRUE(AssertsIn("structmouse", [&] { reply = DoitAt(99); }));
    EXPECT_EQ(reply, 0);
    EXPECT_NE(DebugLinesOf([&] { ContinueAfterAssert c; DoitAt(99); }).find("supcodoit action=63?"), std::string::npos);
    PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathObjList, 5);
    EXPECT_TRUE(AssertsIn("structmouse", [&] { reply = DoitAt(kActTrack); }));
    EXPECT_EQ(reply, 0);
    PutPathSeg(gLastPathSeg, p.root, kDPGroupDDO, kPathSelf, 0);
    EXPECT_TRUE(AssertsIn("objpath", [&] { reply = DoitAt(kActTrack); }));
}

// ---- Tables ----

TEST(StructMouseTables, PartsThatTakeTextOrTracking) {
    struct Case {
        int32 partID;
        int32 editText, track, textKey;
    } cases[] = {
        {10, 1, 0, 0},   {11, 1, 0, 0},   {15, 0, 1, 0},   {16, 1, 0, 1},   {17, 1, 1, 1},
        {20, 0, 0, 0},   {26, 0, 1, 0},   {27, 1, 0, 0},   {33, 0, 0, 0},   {34, 0, 1, 0},
        {40, 0, 1, 0},   {41, 0, 0, 0},   {65, 1, 0, 1},   {74, 0, 1, 0},   {78, 1, 1, 1},
        {8001, 1, 0, 0}, {8002, 1, 1, 1}, {8009, 0, 1, 1}, {8010, 1, 1, 1}, {8012, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IndEditTextPart(c.partID), c.editText) << c.partID;
        EXPECT_EQ(IndTrackPart(c.partID), c.track) << c.partID;
        EXPECT_EQ(IndEditTextKeyPart(c.partID), c.textKey) << c.partID;
    }
}

TEST(StructMouseTables, TextFocusClasses) {
    PanelBuild p;
    for (DpID id : {kClassBoolean, kClassColorBox, kClassRing}) EXPECT_EQ(IsTextFocusClass(p.heap, p.New(id)), 0);
    for (DpID id : {kClassNumeric, kClassString, kClassDDO}) EXPECT_EQ(IsTextFocusClass(p.heap, p.New(id)), 1);
}

TEST_F(StructMouseTest, TheFocusHighlightAndTheCornerPixelAreInvalidated) {
    const int32 ddo = AddControl();
    RecordInvalidations inval(p);
    InvalHiliteForDDO(p.heap, ddo);
    ASSERT_FALSE(gInvalidRects.empty());
    EXPECT_EQ(gInvalidRects.back(), (Rect{10, 10, 11, 11}));
}

// ---- Object paths ----

TEST_F(StructMouseTest, ThePathOfAnObjectFollowsItsOwners) {
    const int32 ddo = AddControl();
    const int32 dco = ObjAt(p.heap, ddo)->owner;
    ASSERT_EQ(MakePathToDDO(p.heap, part, gLastPathSeg, nullptr, nullptr), 1);
    auto path = Path();
    ASSERT_EQ(path.size(), 4u);
    ExpectSeg(path[0], p.root, kDPGroupPanel, kPathObjList, 0);
    ExpectSeg(path[1], dco, kDPGroupDCO, kPathPart, 0);
    ExpectSeg(path[2], ddo, kDPGroupDDO, kPathPart, 0);
    ExpectSeg(path[3], part, kDPGroupCosmetic, kPathSelf, 0);

    ASSERT_EQ(MakePathToDDO(p.heap, p.root, gLastPathSeg, nullptr, nullptr), 1);
    path = Path();
    ASSERT_EQ(path.size(), 1u);
    ExpectSeg(path[0], p.root, kDPGroupPanel, kPathSelf, 0);

    // Hidden and greyed come from the object and every owner.
    p.SetFlags(ddo, kFPObjGreyed);
    int32 hidden = -1, greyed = -1;
    ASSERT_EQ(MakePathToDDO(p.heap, part, gLastPathSeg, &hidden, &greyed), 1);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(greyed, 1);
    p.SetFlags(part, kFPObjHidden);
    ASSERT_EQ(MakePathToDDO(p.heap, part, gLastPathSeg, &hidden, &greyed), 1);
    EXPECT_EQ(hidden, 1);

    // A controller is no path target.
    EXPECT_EQ(MakePathToDDO(p.heap, dco, gLastPathSeg, nullptr, nullptr), 0);
}

// An object's own segment names what the object is, whatever part id it
// stores: the panel root is always the panel's segment, and routes the
// loader's word that its panel is loaded; part id 32 gives the legend's kind
// only to a part of a graph, and part id 27 the marker selector as index
// only to a part of a scale.
TEST_F(StructMouseTest, AnObjectsOwnSegmentNamesWhatItIs) {
    DDOPathServices markers{};
    markers.scaleMarker = [](ObjHeap, int32) { return int32(7); };
    struct MarkersGuard {
        DDOPathServices saved;
        ~MarkersGuard() { DDOPathRestoreHooks(saved); }
    } guard{DDOPathSetHooks(markers)};

    for (int32 id : {0, 16, 27, 32, 8001}) {
        SCOPED_TRACE(id);
        ObjAt(p.heap, p.root)->partID = int16(id);
        ASSERT_EQ(MakePathToDDO(p.heap, p.root, gLastPathSeg, nullptr, nullptr), 1);
        const auto path = Path();
        ASSERT_EQ(path.size(), 1u);
        ExpectSeg(path[0], p.root, kDPGroupPanel, kPathSelf, 0);
        EXPECT_FALSE(Asserts([&] { (void)oDoit(p.heap, p.root, gLastPathSeg, kActEdit55, &rec); }));
    }
    ObjAt(p.heap, p.root)->partID = 0;

    // The object, the class of its owner (0: a control in a controller), its
    // part id, and its segment's kind and index.
    const struct {
        DpID cls, owner;
        int32 partID;
        uint32 kind;
        int32 index;
    } cases[] = {
        {kClassCosmetic, kClassGraph, kPartLegend, kPathKindLegend, 0},
        {kClassDDO, kClassGraph, kPartLegend, kPathKindLegend, 0},
        {kClassCosmetic, kClassGraph, kPartXScale, kDPGroupCosmetic, 0},
        {kClassCosmetic, kClassDDO, kPartLegend, kDPGroupCosmetic, 0},
        {kClassCosmetic, kClassNumeric, kPartLegend, kDPGroupCosmetic, 0},
        {kClassCosmetic, kClassScale, kPartScaleMarkers, kDPGroupCosmetic, 7},
        {kClassCosmetic, kClassScale, kPartLegend, kDPGroupCosmetic, 0},
        {kClassCosmetic, kClassGraph, kPartScaleMarkers, kDPGroupCosmetic, 0},
        {kClassDDO, kClassDDO, kPartScaleMarkers, kDPGroupDDO, 0},
        {kClassNumeric, 0, kPartLegend, kDPGroupDDO, 0},
        {kClassGraph, 0, kPartLegend, kDPGroupDDO, 0},
        {kClassNumeric, 0, kPartScaleMarkers, kDPGroupDDO, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " of " << c.owner << ", part id " << c.partID);
        int32 object;
        if (c.owner) {
            object = p.Part(AddControl(c.owner), c.cls, c.partID);
        } else {
            object = AddControl(c.cls);
            ObjAt(p.heap, object)->partID = int16(c.partID);
        }
        ASSERT_EQ(MakePathToDDO(p.heap, object, gLastPathSeg, nullptr, nullptr), 1);
        const PathSeg own = Path().back();
        ExpectSeg(own, object, c.kind, kPathSelf, c.index);
    }
}

TEST_F(StructMouseTest, ElementsOfAggregatesAreNamedByTheirOwnersClass) {
    struct Case {
        DpID owner;
        int32 mode, index;
    } cases[] = {
        {kClassCluster, kPathObjList, 1},
        {kClassArray, kPathElement, (2 << 16) | 5},
        {kClassRefNum, kPathObjList, 0},
        {kClassGraph, kPathSelf, 0},
        {kClassListbox, kPathListbox, 0},
    };
    for (const Case &c : cases) {
        const int32 dco = p.New(kClassFPDCO);
        const int32 agg = p.New(c.owner);
        p.SetOwner(dco, p.root);
        p.SetOwner(agg, dco);
        p.SetWord(dco, int32(offsetof(FPDCORec, ddo)), agg);
        p.SetWord(p.root, int32(offsetof(ClusterRec, objects)), p.List({dco}));
        const int32 other = p.New(kClassDDO);
        const int32 element = p.New(kClassDDO);
        p.SetOwner(element, agg);
        if (c.owner == kClassCluster) p.SetWord(agg, int32(offsetof(ClusterRec, objects)), p.List({other, element}));
        if (c.owner == kClassArray) {
            p.SetHalf(agg, int32(offsetof(ArrayRec, row)), 2);
            p.SetHalf(agg, int32(offsetof(ArrayRec, column)), 5);
        }
        ASSERT_EQ(MakePathToDDO(p.heap, element, gLastPathSeg, nullptr, nullptr), 1) << c.owner;
        const auto path = Path();
        ASSERT_EQ(path.size(), 4u);
        ExpectSeg(path[2], agg, kDPGroupDDO, c.mode, c.index);
        ExpectSeg(path[3], element, kDPGroupDDO, kPathSelf, 0);
    }
    // An owner of another class cannot name an element that is not its part.
    const int32 lone = p.New(kClassDDO);
    p.SetOwner(lone, AddControl());
    EXPECT_EQ(MakePathToDDO(p.heap, lone, gLastPathSeg, nullptr, nullptr), 0);
}

TEST_F(StructMouseTest, APathThatDoesNotFitTheBufferIsRefused) {
    // A chain of parts deeper than the room left after nested paths.
    int32 owner = AddControl();
    int32 deepest = part;
    for (int32 i = 0; i < 12; i++) {
        deepest = p.Part(owner, kClassDDO, kPartNumText);
        owner = deepest;
    }
    for (PathSeg *s = gLastPathSeg; PathSegRoom(s) > 12; s = gLastPathSeg) {
        PutPathSeg(s, p.root, kDPGroupPanel, kPathSelf, 0);
        GetPathSeg();
    }
    const int32 room = PathSegRoom(gLastPathSeg);
    ASSERT_GT(room, 2);
    EXPECT_EQ(MakePathToDDO(p.heap, deepest, gLastPathSeg, nullptr, nullptr), 0);
    EXPECT_EQ(MakePathToDDO(p.heap, part, gLastPathSeg, nullptr, nullptr), 1) << "a short path still fits";
}

}  // namespace
