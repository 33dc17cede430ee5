// Drag descriptors and drops on panels built in memory, with the controls
// layer's registrations: what an outside drag can give on this platform and
// with fake items behind the drag door, what objects of this program stand
// for, which parts take dropped text, a text dragged over a label and
// dropped or taken away again through the drag handler, and the scratch
// words around a drop of objects.
#include <memory>
#include <string>
#include <vector>

#include "controls/cosmmouse.h"
#include "controls/ctlservices.h"
#include "controls/structmouse.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "controls/pathmouse.h"
#include "objects/drag.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/track.h"
#include "objects/uicontext.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "windows/textedit.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/windows/texttest.h"
// Xlib last: its macros must not reach the project's headers.
#include "tests/windows/quietdoor.h"

QB_PLATFORM_TESTS(memory);

namespace {

// A drag reference that the fake door answers for; never dereferenced.
constexpr intptr_t kFakeRef = 0x5150;

// One outside item behind the drag door: text "abc" when gGiveText is set,
// a file when gGiveFile is set.
bool gGiveText = true;
bool gGiveFile = false;
DragDoor FakeItem() {
    DragDoor d{};
    d.numberItems = [](DragRef) -> int32 { return 1; };
    d.buildAvailTypes = [](DragRef, int32) -> MgErr { return mgNoErr; };
    d.canProvideText = [](DragRef, int32 index) { return gGiveText && index == 0; };
    d.canProvideFile = [](DragRef, int32 index) { return gGiveFile && index == 0; };
    d.getText = [](DragRef, int32, UHandle *out) -> MgErr {
        LStrHandle s = reinterpret_cast<LStrHandle>(AZNewHandle(int32(sizeof(int32)) + 3));
        if (!s) return mgErrMemFull;
        (*s)->cnt = 3;
        memcpy((*s)->str, "abc", 3);
        *out = reinterpret_cast<UHandle>(s);
        return mgNoErr;
    };
    d.getFilePath = [](DragRef, int32, FPath path) -> MgErr {
        FPath made = nullptr;
        if (MgErr err = FTextToPath("/tmp/dropped", 12, &made)) return err;
        const MgErr err = FPathCpy(path, made);
        FDisposePath(made);
        return err;
    };
    return d;
}

std::string PathText(FPath p) {
    std::vector<uint8> buf(512);
    LStrPtr s = reinterpret_cast<LStrPtr>(buf.data());
    s->cnt = int32(buf.size() - sizeof(int32));
    if (FPathToText(p, s) != mgNoErr) return "?";
    return std::string(reinterpret_cast<const char *>(s->str), size_t(s->cnt));
}

class DragTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        IInit(16);
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p, app_);
        p.RootExt()->visRect = StoredRect{0, 0, 300, 400};
        // The drags reach the panel through its VI's transactions.
        VISetPanelHeap(p.RootExt()->vi.get(), reinterpret_cast<UHandle>(p.heap));
        gGiveText = true;
        gGiveFile = false;
        UIContextReset();
    }
    void TearDown() override {
        WEvent leave{};
        leave.what = kDragLeave;
        DoDragDropHandler(&leave, p.heap);
        TRemoveDragCaret();
        UIContextReset();
        VISetPanelHeap(p.RootExt()->vi.get(), nullptr);
        for (FPath path : paths_) FDisposePath(path);
        for (UHandle vi : vis_) {
            VIRec(vi)->path = nullptr;
            AZDisposeHandle(vi);
        }
        t.reset();
        DPForgetRegisteredMethods();
        IFinish();
        texttest::TextTest::TearDown();
    }

    // A VI record of the test's own, with a path when text is given.
    UHandle VI(const char *text) {
        UHandle vi = AZNewHClr(kVIRecordSize);
        EXPECT_NE(vi, nullptr);
        vis_.push_back(vi);
        if (text) {
            FPath path = nullptr;
            EXPECT_EQ(FTextToPath(text, int32(strlen(text)), &path), mgNoErr);
            paths_.push_back(path);
            VIRec(vi)->path = reinterpret_cast<UHandle>(path);
        }
        return vi;
    }
    // A free label of the panel (in the root's object list) showing s.
    int32 Label(Rect r, Rect text, const std::string &s) {
        const int32 label = p.New(kClassLabel);
        p.SetBounds(label, r.top, r.left, r.bottom, r.right);
        p.SetOwner(label, p.root);
        ObjAt<LabelRec>(p.heap, label)->text = reinterpret_cast<UHandle>(Make(s, kTextEditBlink, text));
        ObjAt<SupCRec>(p.heap, p.root)->objects = p.List({label});
        return label;
    }
    std::string TextOf(int32 label) { return texttest::TextTest::Text(LabelText(p.heap, label)); }
    void SetExecFlags(uint32 flags) { VISetExecFlags(p.RootExt()->vi.get(), flags); }
    int32 Drag(int32 what, Point where) {
        WEvent e{};
        e.what = what;
        e.where = WEventPointWord(where.v, where.h);
        e.ch = kFakeRef;
        return DoDragDropHandler(&e, p.heap);
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    // Drawing goes to the recording table: the panel has no window.
    DrawRecorder drawn_;
    std::vector<UHandle> vis_;
    std::vector<FPath> paths_;
};

// On this platform an outside drag has no items: nothing can be given as
// text or a path, and the descriptor never passes for one of this
// program's own drags whatever type bits it is handed.
TEST_F(DragTest, AnOutsideDragHasNoItemsHere) {
    DragRef ref = nullptr;
    ASSERT_EQ(CreateDragRef(&ref, 7), mgNoErr);
    DragDesc drag;
    FDInitExternal(reinterpret_cast<intptr_t>(ref), 0xf5, &drag);
    EXPECT_EQ(FDGetNumItems(&drag), 0);
    EXPECT_EQ(drag.kinds, 0x5u);
    EXPECT_EQ(FDAreYouQBSourceType(&drag), 0);
    EXPECT_EQ(FDGetOHeap(&drag), nullptr);
    const int32 path = p.New(kClassPath);
    EXPECT_EQ(FDCanProvideTextType(&drag, 0), 0);
    EXPECT_EQ(FDCanBeSkt(&drag, 0, p.heap, path), 0);
    LStrHandle text = nullptr;
    EXPECT_EQ(FDMakeText(&drag, 0, &text), 1);
    EXPECT_EQ(text, nullptr);
    FPath out = nullptr;
    EXPECT_EQ(FDMakePath(&drag, 0, &out), 1);
    EXPECT_EQ(out, nullptr);
    DisposeDragRef(ref);
}

// Objects of this program stand for a VI as a type definition (its VI) or
// the connector pane (the panel's own VI): those can be given as text, and
// as a path onto a path control when the VI has one; never their text,
// which an internal drag does not give.
TEST_F(DragTest, ADraggedObjectStandsForItsVI) {
    const int32 withPath = p.New(kClassTypeDef);
    SetReferencedVI(p.heap, withPath, VI("/vis/inner.vi"));
    const int32 noPath = p.New(kClassTypeDef);
    SetReferencedVI(p.heap, noPath, VI(nullptr));
    const int32 pane = p.New(kClassConPane);
    const int32 numeric = p.New(kClassNumeric);
    const int32 target = p.New(kClassPath);
    const int32 list = p.List({withPath, noPath, pane, numeric});
    DragDesc drag;
    FDInitInternal(p.heap, list, 4, &drag);
    EXPECT_EQ(FDGetNumItems(&drag), 4);
    EXPECT_EQ(FDAreYouQBSourceType(&drag), 1);
    EXPECT_EQ(drag.value, 4);

    struct Case {
        const char *name;
        int32 item;
        int32 text, socket;
        MgErr made;
        std::string path;
    } cases[] = {
        {"type definition of a VI with a path", 0, 1, 1, mgNoErr, "/vis/inner.vi"},
        {"type definition of a VI without one", 1, 1, 0, 1, ""},
        {"connector pane of a panel whose VI has no path", 2, 1, 0, 1, ""},
        {"numeric", 3, 0, 0, 1, ""},
        {"past the list", 4, 0, 0, 1, ""},
        {"before it", -1, 0, 0, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FDCanProvideTextType(&drag, c.item), c.text);
        EXPECT_EQ(FDCanBeSkt(&drag, c.item, p.heap, target), c.socket);
        EXPECT_EQ(FDCanBeSkt(&drag, c.item, p.heap, numeric), 0) << "only a path control takes a path";
        LStrHandle text = reinterpret_cast<LStrHandle>(intptr_t(1));
        EXPECT_EQ(FDMakeText(&drag, c.item, &text), 1);
        EXPECT_EQ(text, reinterpret_cast<LStrHandle>(intptr_t(1))) << "left alone";
        FPath out = nullptr;
        EXPECT_EQ(FDMakePath(&drag, c.item, &out), c.made);
        if (!c.path.empty()) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(PathText(out), c.path);
        }
        if (out) FDisposePath(out);
    }
    // The path control's own service takes the type definition's path.
    FPath dropped = nullptr;
    EXPECT_EQ(gPathDropServices.makePath(&drag, &dropped), mgNoErr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(PathText(dropped), "/vis/inner.vi");
    FDisposePath(dropped);
    FDSetHeapSel(&drag, 0);
    EXPECT_EQ(FDGetNumItems(&drag), 0);
    EXPECT_EQ(gPathDropServices.makePath(&drag, &dropped), mgErrArg) << "no list: no path";
    EXPECT_EQ(dropped, nullptr);
}

// An outside item behind the door gives its file to a path control.
TEST_F(DragTest, AnOutsideFileDropsOntoAPathControl) {
    ScopedHooks<DragDoor> door(DragDoorSetHooks, DragDoorRestoreHooks, FakeItem());
    gGiveFile = true;
    DragDesc drag;
    FDInitExternal(kFakeRef, kDropTypesWanted, &drag);
    EXPECT_EQ(FDGetNumItems(&drag), 1);
    const int32 path = p.New(kClassPath);
    EXPECT_EQ(gPathDropServices.canBeSocket(&drag, p.heap, path), 1);
    FPath dropped = nullptr;
    ASSERT_EQ(gPathDropServices.makePath(&drag, &dropped), mgNoErr);
    EXPECT_EQ(PathText(dropped), "/tmp/dropped");
    FDisposePath(dropped);
    gGiveFile = false;
    EXPECT_EQ(gPathDropServices.canBeSocket(&drag, p.heap, path), 0);
}

// Dropped text goes into texts and labels, and into free objects; never
// into a part that is no text, nor into a part that follows another.
TEST_F(DragTest, TextsAndLabelsTakeDroppedText) {
    struct Case {
        const char *name;
        int32 partID, master;
        int32 accepted;
    } cases[] = {
        {"label", kPartLabel, 0, 1},
        {"numeric text", kPartNumText, 0, 1},
        {"string text", kPartText, 0, 1},
        {"ring texts", kPartRingTexts, 0, 1},
        {"Boolean text", kPartBoolText, 0, 1},
        {"free object", 0, 0, 1},
        {"object following a master part", 0, kPartLabel, 0},
        {"increment arrow", kPartIncFirst, 0, 0},
        {"slide arrow", kPartSlideArrowLo, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 o = p.New(kClassLabel);
        ObjAt(p.heap, o)->partID = int16(c.partID);
        ObjAt(p.heap, o)->masterPart = int16(c.master);
        EXPECT_EQ(gDragTextServices.acceptDragText(p.heap, o), c.accepted);
    }
}

// A text dragged over a label of a VI in edit mode shows the drop caret and
// is pasted there when dropped, ending selected; outside edit mode the
// label is no drop target: the drop is refused with the bell, the label
// unchanged.
TEST_F(DragTest, TextDroppedOnALabelThroughTheDragHandler) {
    ScopedHooks<DragDoor> door(DragDoorSetHooks, DragDoorRestoreHooks, FakeItem());
    QuietXDoor quiet;
    struct Case {
        const char *name;
        uint32 execFlags;
        int32 answer;
        bool pasted;
    } cases[] = {
        {"edit mode", kVIExecEditMode, 0, true},
        {"run mode", 0, kDragRefused, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetExecFlags(c.execFlags);
        const int32 label = Label(Rect{50, 50, 80, 150}, Rect{55, 60, 75, 140}, "hello");
        const Point at{60, 61};
        EXPECT_EQ(Drag(kDragEnter, at), c.answer);
        EXPECT_EQ(TGetDragCaretOffset() >= 0, c.pasted);
        gBells = 0;
        EXPECT_EQ(Drag(kDragDrop, at), c.answer);
        EXPECT_EQ(gBells, c.pasted ? 0 : 1);
        EXPECT_EQ(TGetDragCaretOffset(), -1);
        const std::string text = TextOf(label);
        if (!c.pasted) {
            EXPECT_EQ(text, "hello");
            continue;
        }
        const size_t where = text.find("abc");
        ASSERT_NE(where, std::string::npos) << text;
        EXPECT_EQ(text.size(), 8u);
        int32 start = 0, end = 0;
        TGetSelection(LabelText(p.heap, label), &start, &end);
        EXPECT_EQ(start, int32(where));
        EXPECT_EQ(end, int32(where) + 3);
    }
}

// A drag leaving the window over a label takes the drop caret away and
// leaves the text as it was; a drag that cannot give text never shows it.
TEST_F(DragTest, LeavingMidDragTakesTheCaretAway) {
    ScopedHooks<DragDoor> door(DragDoorSetHooks, DragDoorRestoreHooks, FakeItem());
    QuietXDoor quiet;
    SetExecFlags(kVIExecEditMode);
    const int32 label = Label(Rect{50, 50, 80, 150}, Rect{55, 60, 75, 140}, "hello");
    ASSERT_EQ(Drag(kDragEnter, Point{60, 61}), 0);
    ASSERT_GE(TGetDragCaretOffset(), 0);
    EXPECT_EQ(Drag(3, Point{62, 90}), 0);
    EXPECT_GE(TGetDragCaretOffset(), 0);
    EXPECT_EQ(Drag(kDragLeave, Point{62, 90}), 0);
    EXPECT_EQ(TGetDragCaretOffset(), -1);
    EXPECT_EQ(TextOf(label), "hello");

    gGiveText = false;
    EXPECT_EQ(Drag(kDragEnter, Point{60, 61}), kDragRefused);
    EXPECT_EQ(TGetDragCaretOffset(), -1);
    EXPECT_EQ(Drag(kDragDrop, Point{60, 61}), kDragRefused);
    EXPECT_EQ(TextOf(label), "hello");
}

// The panel root's drop of objects: an outside drag drops none, and a drop
// from another panel leaves both heaps' scratch words free again; inside a
// reservation the clipboard copy holds, the drop's own nests and ends
// without ending it.
TEST_F(DragTest, ADropOfObjectsLeavesTheScratchWordsFree) {
    PanelBuild other;
    const int32 moved = other.New(kClassCosmetic);
    const int32 list = other.List({moved});
    ActionRec rec;
    FDInitExternal(0, kDropTypesWanted, &rec.drop.drag);
    EXPECT_EQ(gStructMouseServices.dropObjects(p.heap, p.root, &rec), 0);

    FDInitInternal(other.heap, list, 0, &rec.drop.drag);
    rec.drag = rec.drop.drag;
    rec.drop.dropFlags = kDropIntoTarget;
    gStructMouseServices.dropObjects(p.heap, p.root, &rec);
    for (ObjHeap heap : {p.heap, other.heap}) {
        EXPECT_TRUE(ReserveScratch(heap, kDragScratchUser)) << "no reservation left behind";
        EXPECT_TRUE(ReleaseScratch(heap));
    }

    ASSERT_TRUE(ReserveScratch(other.heap, kDragScratchUser));
    ReserveScratchForDrag(p.heap, other.heap);
    ReleaseScratchForDrag(p.heap, other.heap);
    EXPECT_TRUE(ReserveScratch(p.heap, kDragScratchUser));
    EXPECT_TRUE(ReleaseScratch(p.heap));
    EXPECT_TRUE(ReleaseScratch(other.heap)) << "the outer reservation was the last";
}

}  // namespace
