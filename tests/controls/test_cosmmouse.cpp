// The Mouse and Doit methods of cosmetics, labels, multi-string labels and
// the connector pane on panels built in memory: hit tests and tracking
// codes, the cursor answers, which label texts take a click, the track
// step, the drag caret and the drop of text into a label, and the strings a
// multi-string label's edit writes back.
#include <memory>
#include <string>
#include <vector>

#include "controls/cosmmouse.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbstring.h"
#include "windows/keys.h"
#include "windows/textedit.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// A picture callback hit only in the left half of the rectangle it is
// asked about.
int32 LeftHalfPicc(int32 message, uintptr_t *, PiccParams *params) {
    if (message != kPiccPtHit) return 0;
    const Rect &r = *params->rect;
    params->result = params->pt.v >= r.top && params->pt.v < r.bottom && params->pt.h >= r.left &&
                     params->pt.h < (r.left + r.right) / 2;
    return 0;
}

class CosmMouseTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        IInit(16);
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p, app_);
        p.RootExt()->visRect = StoredRect{0, 0, 300, 400};
        savedDrag_ = gDragTextServices;
        UIContextReset();
    }
    void TearDown() override {
        TRemoveDragCaret();
        DragTextRestoreHooks(savedDrag_);
        GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
        UIContextReset();
        t.reset();
        for (UHandle h : keep_) AZDisposeHandle(h);
        DPForgetRegisteredMethods();
        for (ImageID id : images_) IRelease(id);
        IFinish();
        texttest::TextTest::TearDown();
    }

    int32 Cosmetic(Rect r, uint32 flags = 0) {
        const int32 c = p.New(kClassCosmetic);
        p.SetBounds(c, r.top, r.left, r.bottom, r.right);
        p.SetFlags(c, flags);
        return c;
    }
    // A free label at r whose text record (selectable unless mode says
    // otherwise) covers text.
    int32 Label(Rect r, Rect text, const std::string &s, uint32 flags = 0, int32 mode = kTextEditBlink,
                DpID cls = kClassLabel) {
        const int32 label = p.New(cls);
        p.SetBounds(label, r.top, r.left, r.bottom, r.right);
        p.SetFlags(label, flags);
        ObjAt<LabelRec>(p.heap, label)->text = reinterpret_cast<UHandle>(Make(s, mode, text));
        return label;
    }
    TH Text(int32 label) { return LabelText(p.heap, label); }
    std::string TextOf(int32 label) { return texttest::TextTest::Text(Text(label)); }

    // oMouse of the object with a panel event; the path the method wrote is
    // kept in path.
    int32 Mouse(int32 object, int32 kind, Point where, ActionRec &rec) {
        PathScope scope;
        EXPECT_TRUE(scope.ok());
        PanelEvent event{kind, where, 0};
        rec.where = where;
        const int32 code = oMouse(p.heap, object, &event, scope.seg(), &rec);
        path.assign(scope.seg(), scope.seg() + 2);
        return code;
    }
    // oDoit of the object through a path that names it.
    int32 Doit(int32 object, int32 action, ActionRec &rec) {
        PathScope scope;
        EXPECT_TRUE(scope.ok());
        PutPathSeg(scope.seg(), object, kDPGroupCosmetic, kPathSelf, 0);
        return oDoit(p.heap, object, scope.seg(), action, &rec);
    }
    static ActionRec Key(int16 vkey, uint32 modifiers = 0) {
        ActionRec rec;
        rec.event.what = weKey;
        rec.event.vkey = WEventVKeyWord(vkey);
        rec.event.modifiers = intptr_t(modifiers);
        return rec;
    }
    void SetExecFlags(uint32 flags) { VISetExecFlags(p.RootExt()->vi.get(), flags); }
    std::vector<std::string> Strings(int32 label) {
        CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(p.heap, label + kMultiLabelListAt)->get());
        std::vector<std::string> out;
        for (int32 i = 0; i < (*list)->cnt; i++) {
            PStr s = CPStrIndex(list, i);
            out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
        }
        return out;
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    std::vector<PathSeg> path;
    std::vector<ImageID> images_;
    std::vector<UHandle> keep_;
    DrawRecorder drawn_;
    DragTextServices savedDrag_{};
};

// A cosmetic without an image is hit up to 3 pixels outside its bounds;
// what it answers depends on the event kind and its flags, and a hit ends
// the path at it.
TEST_F(CosmMouseTest, ACosmeticAnswersByEventKindAndFlags) {
    const Rect bounds{20, 20, 40, 40};
    struct Case {
        const char *name;
        int32 kind;
        Point where;
        uint32 flags;
        int32 code;
    } cases[] = {
        {"3 pixels outside", kPanelCursor, {17, 30}, 0, kTrackCursor},
        {"4 pixels outside", kPanelCursor, {16, 30}, 0, kTrackMiss},
        {"hidden", kPanelClick, {30, 30}, kFPObjHidden, kTrackMiss},
        {"click tracks", kPanelClick, {30, 30}, 0, kTrackMouse},
        {"click on an untracked one", kPanelClick, {30, 30}, kCosmNotTracked, kTrackHit},
        {"pop-up", kPanelPopUp, {30, 30}, 0, kTrackPopUp},
        {"pop-up without a menu", kPanelPopUp, {30, 30}, kFPObjNoPopUp, kTrackHit},
        {"drag", kPanelDrag, {30, 30}, 0, kTrackHit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 cosm = Cosmetic(bounds, c.flags);
        ActionRec rec;
        rec.inc.state = 3;
        EXPECT_EQ(Mouse(cosm, c.kind, c.where, rec), c.code);
        if (c.code == kTrackMiss) continue;
        EXPECT_EQ(path[0].object, cosm);
        EXPECT_EQ(path[0].kind, kDPGroupCosmetic);
        EXPECT_EQ(path[0].mode, kPathSelf);
        EXPECT_EQ(path[1].kind, 0u);
        if (c.code == kTrackMouse) {
            EXPECT_EQ(rec.trackObj, cosm);
            EXPECT_EQ(rec.inc.state, 0);
        }
        if (c.code == kTrackPopUp) {
            EXPECT_EQ(rec.popUp.kind, kDPGroupCosmetic);
        }
        if (c.code == kTrackCursor) {
            EXPECT_EQ(rec.cursor.cursorID, kCursorTool);
            EXPECT_EQ(rec.cursor.rect, bounds);
        }
    }
}

// An overlapped cosmetic keeps the cursor only for the point itself.
TEST_F(CosmMouseTest, AnOverlappedCosmeticGivesAOnePixelCursorRectangle) {
    const int32 cosm = Cosmetic(Rect{20, 20, 40, 40}, kFPObjOverlapped);
    ActionRec rec;
    ASSERT_EQ(Mouse(cosm, kPanelCursor, Point{25, 33}, rec), kTrackCursor);
    EXPECT_EQ(rec.cursor.rect, (Rect{25, 33, 26, 34}));
}

// With an image the point must lie inside the image's outline; the slop
// around the bounds does not apply.
TEST_F(CosmMouseTest, ACosmeticWithAnImageIsHitOnlyInsideItsOutline) {
    ImageID image = 0;
    ASSERT_EQ(ICreatePicc(LeftHalfPicc, 0, &image), mgNoErr);
    images_.push_back(image);
    const int32 cosm = Cosmetic(Rect{20, 20, 40, 60});
    ObjAt(p.heap, cosm)->parts = int32(image);
    ActionRec rec;
    EXPECT_EQ(Mouse(cosm, kPanelCursor, Point{30, 25}, rec), kTrackCursor);
    EXPECT_EQ(Mouse(cosm, kPanelCursor, Point{30, 50}, rec), kTrackMiss);
    EXPECT_EQ(Mouse(cosm, kPanelCursor, Point{30, 18}, rec), kTrackMiss);
}

// The track step makes the cosmetic the current track; its pop-up offers
// nothing yet, and a colour action without colour flags changes nothing.
TEST_F(CosmMouseTest, TheCosmeticDoitTakesTheTrackStep) {
    const int32 cosm = Cosmetic(Rect{20, 20, 40, 40});
    ActionRec rec;
    EXPECT_EQ(Doit(cosm, kActTrack, rec), kReplyHandled);
    ObjHeap heap = nullptr;
    int32 object = 0;
    GetSetCurrentTrack(nullptr, 0, &heap, &object, 0);
    EXPECT_EQ(heap, p.heap);
    EXPECT_EQ(object, cosm);
    EXPECT_EQ(Doit(cosm, kActPopUp, rec), 0);
    EXPECT_EQ(Doit(cosm, kActColor, rec), 0);
    EXPECT_EQ(Doit(cosm, kActText, rec), 0);
}

// Which clicks a label's text takes: an editable label takes every click
// that tracks it; a locked one (or one whose edits the VI or a strict type
// definition forbid) only clicks into its text's active area.
TEST_F(CosmMouseTest, ALabelTakesAClickIntoItsTextOrWhenEditable) {
    const Rect bounds{50, 50, 80, 150}, text{55, 60, 75, 140};
    const Point inText{60, 70}, outside{52, 55};
    struct Case {
        const char *name;
        uint32 flags;
        int32 partID;
        uint32 execFlags;
        int32 strict;
        Point where;
        int32 code;
    } cases[] = {
        {"editable, outside the text", 0, 0, 0, 0, outside, kTrackText},
        {"editable, in the text", 0, 0, 0, 0, inText, kTrackText},
        {"locked, outside the text", kTextNotEditable, 0, 0, 0, outside, kTrackHit},
        {"locked, in the text", kTextNotEditable, 0, 0, 0, inText, kTrackText},
        {"untracked and locked, in the text", kTextNotEditable | kCosmNotTracked, 0, 0, 0, inText, kTrackText},
        {"untracked, outside the text", kCosmNotTracked, 0, 0, 0, outside, kTrackHit},
        {"numeric text, VI forbids", 0, kPartNumText, kVIExecDisplayTextsLocked, 0, outside, kTrackHit},
        {"numeric text, VI allows", 0, kPartNumText, 0, 0, outside, kTrackText},
        {"numeric text, strict type definition", 0, kPartNumText, 0, 1, outside, kTrackText},
        {"free label, strict type definition", 0, 0, 0, 1, outside, kTrackHit},
        {"free label, strict type definition, in the text", 0, 0, 0, 1, inText, kTrackText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 label = Label(bounds, text, "hello", c.flags);
        ObjAt(p.heap, label)->partID = int16(c.partID);
        SetExecFlags(c.execFlags);
        UISwitchGuard<int32> strict(gInStrictTypeDef, c.strict ? label : 0);
        ActionRec rec;
        EXPECT_EQ(Mouse(label, kPanelClick, c.where, rec), c.code);
        if (c.code == kTrackText) {
            EXPECT_EQ(rec.textObj, label);
            EXPECT_EQ(rec.text, Text(label));
        }
    }
}

// Cursor answers over a label: the text cursor over selectable text, the
// second text cursor over text that cannot be selected, the tool's cursor
// elsewhere, where it is valid for the point only.
TEST_F(CosmMouseTest, ALabelAnswersCursorQueriesByWhereThePointLies) {
    const Rect bounds{50, 50, 80, 150}, text{55, 60, 75, 140};
    struct Case {
        const char *name;
        int32 mode;
        Point where;
        int32 cursor;
        bool onePixel;
    } cases[] = {
        {"selectable text", kTextEditBlink, {60, 70}, kCursorText, false},
        {"plain text", 0, {60, 70}, kCursorTextArea, false},
        {"outside the text", kTextEditBlink, {52, 55}, kCursorTool, true},
        {"with a scroll bar", kTextKindLineEnds | kTextEditBlink | kTextVScroll, {60, 70}, kCursorText, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 label = Label(bounds, text, "hello", 0, c.mode);
        ActionRec rec;
        ASSERT_EQ(Mouse(label, kPanelCursor, c.where, rec), kTrackCursor);
        EXPECT_EQ(rec.cursor.cursorID, c.cursor);
        const Rect onePixel{c.where.v, c.where.h, int16(c.where.v + 1), int16(c.where.h + 1)};
        EXPECT_EQ(rec.cursor.rect, c.onePixel ? onePixel : bounds);
    }
}

// The shown text of a text ring has no menu of its own: a pop-up request
// there is only a hit, with the menus emptied.
TEST_F(CosmMouseTest, APopUpOnARingsShownTextIsOnlyAHit) {
    const int32 label = Label(Rect{50, 50, 80, 150}, Rect{55, 60, 75, 140}, "one");
    ObjAt(p.heap, label)->partID = kPartRingShownText;
    ActionRec rec;
    rec.popUp.level = 4;
    EXPECT_EQ(Mouse(label, kPanelPopUp, Point{60, 70}, rec), kTrackHit);
    EXPECT_EQ(rec.popUp.level, 0);
    ObjAt(p.heap, label)->partID = kPartLabel;
    EXPECT_EQ(Mouse(label, kPanelPopUp, Point{60, 70}, rec), kTrackPopUp);
}

// The connector pane is never hit.
TEST_F(CosmMouseTest, TheConnectorPaneIsNeverHit) {
    const int32 pane = p.New(kClassConPane);
    p.SetBounds(pane, 0, 0, 100, 100);
    ActionRec rec;
    for (int32 kind : {kPanelPopUp, kPanelClick, kPanelCursor, kPanelDrag})
        EXPECT_EQ(Mouse(pane, kind, Point{50, 50}, rec), kTrackMiss);
}

// A Doit that reaches the connector pane through its own segment (its
// group, generic) does nothing and reports nothing; a segment naming
// another object or group is reported.
TEST_F(CosmMouseTest, TheConnectorPaneTakesADoitThroughItsOwnSegment) {
    const int32 pane = p.New(kClassConPane);
    struct Case {
        int32 object;
        uint32 group;
        bool reported;
    } cases[] = {
        {pane, kDPGroupGeneric, false},
        {0, kDPGroupGeneric, false},
        {pane + 4, kDPGroupGeneric, true},
        {pane, kDPGroupCosmetic, true},
    };
    for (const Case &c : cases) {
        PathScope scope;
        ASSERT_TRUE(scope.ok());
        PutPathSeg(scope.seg(), c.object, c.group, kPathSelf, 0);
        for (int32 action : {kActPopUp, kActText, kActDrop}) {
            ActionRec rec;
            int32 reply = -1;
            // Any failed assertion, wherever it comes from.
            const std::string failed =
                AssertionsOf([&] { reply = oDoit(p.heap, pane, scope.seg(), action, &rec); });
            EXPECT_EQ(failed.find("\" line") != std::string::npos, c.reported) << c.object << " " << action;
            EXPECT_EQ(reply, 0);
        }
    }
}

// Drag services that take one text item, "abc" (or fail to give it), into
// a label whose text needs no installing.
struct FakeDrag {
    static inline bool give = true;
    FakeDrag() {
        DragTextServices s{};
        s.acceptDragText = [](ObjHeap, int32) -> int32 { return 1; };
        s.canProvideText = [](const DragDesc *, int32 item) -> int32 { return item == 0; };
        s.makeText = [](const DragDesc *, int32, LStrHandle *out) -> MgErr {
            *out = nullptr;
            if (!give) return mgErrArg;
            LStrHandle h = reinterpret_cast<LStrHandle>(AZNewHandle(4 + 3));
            (*h)->cnt = 3;
            std::memcpy((*h)->str, "abc", 3);
            *out = h;
            return mgNoErr;
        };
        s.activateNewTextObj = [](ObjHeap, int32, TH) {};
        saved = DragTextSetHooks(s);
        give = true;
    }
    ~FakeDrag() { DragTextRestoreHooks(saved); }
    DragTextServices saved{};
};

// A drag of one text item over an editable label of a VI in edit mode
// shows the drop caret and names the label as the drop's socket; more than
// one item, or a VI outside edit mode, leaves the hit as it was.
TEST_F(CosmMouseTest, ALabelTakesADraggedTextInEditMode) {
    FakeDrag drag;
    const int32 label = Label(Rect{50, 50, 80, 150}, Rect{55, 60, 75, 140}, "hello");
    ActionRec rec;
    rec.drag.count = 1;
    SetExecFlags(0);
    EXPECT_EQ(Mouse(label, kPanelDrag, Point{60, 70}, rec), kTrackHit);
    SetExecFlags(kVIExecEditMode);
    rec.drag.count = 2;
    EXPECT_EQ(Mouse(label, kPanelDrag, Point{60, 70}, rec), kTrackHit);
    EXPECT_EQ(TGetDragCaretOffset(), -1);
    rec.drag.count = 1;
    EXPECT_EQ(Mouse(label, kPanelDrag, Point{60, 70}, rec), kTrackAcceptText);
    EXPECT_EQ(rec.drag.socket, label);
    EXPECT_GE(TGetDragCaretOffset(), 0);
    EXPECT_EQ(path[0].object, label);
}

// Action 34 moves the drop caret while the point stays on the label and
// removes it when the point leaves.
TEST_F(CosmMouseTest, ADragOverALabelMovesThenRemovesTheCaret) {
    FakeDrag drag;
    SetExecFlags(kVIExecEditMode);
    const int32 label = Label(Rect{50, 50, 80, 150}, Rect{55, 60, 75, 140}, "hello");
    ActionRec rec;
    rec.drag.count = 1;
    ASSERT_EQ(Mouse(label, kPanelDrag, Point{60, 62}, rec), kTrackAcceptText);
    const int32 first = TGetDragCaretOffset();
    rec.where = Point{60, 139};
    EXPECT_EQ(Doit(label, kActDragOver, rec), kReplyHandled);
    EXPECT_GT(TGetDragCaretOffset(), first);
    rec.where = Point{100, 100};
    EXPECT_EQ(Doit(label, kActDragOver, rec), 0);
    EXPECT_EQ(TGetDragCaretOffset(), -1);
}

// A text dropped on a label arrives as a paste at the drop caret and ends
// selected; a drop without a socket, or whose text cannot be had, changes
// nothing.
TEST_F(CosmMouseTest, ATextDroppedOnALabelIsPastedAtTheCaretAndSelected) {
    FakeDrag drag;
    SetExecFlags(kVIExecEditMode);
    struct Case {
        const char *name;
        bool socket, give;
        std::string text;
    } cases[] = {
        {"dropped", true, true, "heabcllo"},
        {"no socket", false, true, "hello"},
        {"no text", true, false, "hello"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 label = Label(Rect{50, 50, 80, 150}, Rect{55, 60, 75, 140}, "hello");
        TH text = Text(label);
        ActionRec rec;
        rec.drag.count = 1;
        ASSERT_EQ(Mouse(label, kPanelDrag, Point{60, 62}, rec), kTrackAcceptText);
        // Put the caret after "he".
        Point two{60, 62};
        for (int32 h = 60; h < 140 && TGetDragCaretOffset() != 2; h++) {
            two.h = int16(h);
            TRecalcDragCaret(text, &two);
        }
        ASSERT_EQ(TGetDragCaretOffset(), 2);
        rec.drop.drag = rec.drag;
        if (!c.socket) rec.drop.drag.socket = 0;
        FakeDrag::give = c.give;
        rec.where = two;
        Doit(label, kActDrop, rec);
        EXPECT_EQ(TGetDragCaretOffset(), -1);
        EXPECT_EQ(TextOf(label), c.text);
        if (c.text != "hello") {
            int32 start = 0, end = 0;
            TGetSelection(Text(label), &start, &end);
            EXPECT_EQ(start, 2);
            EXPECT_EQ(end, 5);
        }
    }
}

// Ending the edit of a ring's text writes it into the ring's string list at
// the ring's value; Shift-Enter also opens an empty item after it. A
// Boolean's text also changes the string two places further.
TEST_F(CosmMouseTest, AMultiStringLabelWritesItsEditBackIntoItsList) {
    struct Case {
        const char *name;
        bool boolean;
        uint32 modifiers;
        std::vector<std::string> strings;
        int32 reply;
    } cases[] = {
        {"ring", false, 0, {"a", "zz", "c"}, kReplyTextChanged},
        {"ring, Shift-Enter", false, kWModShift, {"a", "zz", "", "c"}, kReplyTextChanged | 0x249},
        {"Boolean", true, 0, {"a", "zz", "c", "zz"}, kReplyTextChanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int32 label = 0;
        if (c.boolean) {
            TypedPanel::Control b = t->Boolean(Rect{10, 10, 30, 60});
            t->Set(b, uint8(1));
            label = t->TextPart(b.ddo, kPartBoolText, Rect{10, 10, 30, 60}, kClassMultiLabel);
            UHandle list = AZNewHClr(4);
            ObjAt<beHandleSlot>(p.heap, label + kMultiLabelListAt)->operator=(list);
            for (const char *s : {"a", "b", "c", "d"}) {
                uint8 ps[8] = {uint8(std::strlen(s))};
                std::memcpy(ps + 1, s, ps[0]);
                CPStrInsert(reinterpret_cast<CPStrHandle>(list), ps, 0x7fffffff);
            }
            keep_.push_back(list);
        } else {
            TypedPanel::Control ring = t->Ring("u16", {"a", "b", "c"}, Rect{10, 10, 30, 60});
            t->Set(ring, uint16(1));
            label = FindPart(p.heap, ring.ddo, kPartRingTexts, 0);
        }
        TReplaceText(Text(label), "zz", 2);
        SetObjFlag(p.heap, label, kTextPartChanged);
        ActionRec rec = Key(vkEnter, c.modifiers);
        const int32 reply = Doit(label, kActText, rec);
        EXPECT_EQ(reply & (kReplyTextChanged | 0x249), c.reply);
        EXPECT_EQ(Strings(label), c.strings);
    }
}

}  // namespace
