// The clipboard VI through the program's own routes: the Edit commands of a
// panel (action 45 from DoKey and from the Edit menu's transaction) with and
// without a text edit, pasting the clipboard's text into an edit and, as the
// pop-up's Paste Data, into a string or numeric, the clipboard kinds, the
// text that other clients offer checked before use, and the test of the
// platform's own control images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/structmouse.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/linker.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/transfer.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "objects/clipboard.h"
#include "objects/cosmimage.h"
#include "objects/datarecipe.h"
#include "objects/drag.h"
#include "objects/objsupport.h"
#include "objects/editsel.h"
#include "objects/objservices.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typeshooks.h"
#include "windows/textrec.h"
#include "tests/controls/operatedpanel.h"
#include "tests/controls/scriptpanel.h"
#include "tests/exec/virecordtest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/controls/clipboardtest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using operated::OperatedPanelTest;

// The drop requests that reached the clipboard panel's root while one
// lives, in place of the drop itself: nothing is copied.
inline std::vector<ActionDrop> gDrops;
struct RecordDrops {
    RecordDrops() {
        gDrops.clear();
        StructMouseServices s{};
        s.dropObjects = [](ObjHeap, int32, ActionRec *rec) {
            gDrops.push_back(rec->drop);
            return 0;
        };
        saved = StructMouseSetHooks(s);
    }
    ~RecordDrops() { StructMouseRestoreHooks(saved); }
    StructMouseServices saved{};
};

// The panel objects' services to the engine and the clipboard's, registered
// as the program registers them, for one scope.
struct ObjectEngineServices : ClipboardHookTables {
    ObjectEngineServices() {
        ObjInstallEngineServices();
        ExecInstallDSHost();
    }
};

// A running panel with a numeric (i32) and a string, both editable, and a
// clipboard VI of its own (a panel heap of kind 3 with a default data space).
class ClipboardTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        services_ = std::make_unique<ObjectEngineServices>();
        p.RootExt()->selection = p.List({});
        num = t->Numeric("i32", Rect{10, 10, 30, 110});
        str = t->String(Rect{40, 10, 60, 110});
        numText = FindPart(p.heap, num.ddo, kPartNumText, 0);
        strText = FindPart(p.heap, str.ddo, kPartText, 0);
        TSetMode(t->Record(numText), kTextEditBlink, 0);
        TSetMode(t->Record(strText), kTextEditBlink, 0);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco});
        ObjField<be16>(p.heap, num.ddo, kNumFmtCodeAt) = 0;
        t->Set<int32>(num, 7);
        ASSERT_EQ(TReplaceText(t->Record(numText), "7", 1), mgNoErr);
        ASSERT_EQ(TReplaceText(t->Record(strText), "hello world", 11), mgNoErr);

        savedClip_ = gClipVI;
        savedKind_ = gClipboardKind;
        gClipboardKind = kClipEmpty;
        const uint8 name[] = {9, 'C', 'l', 'i', 'p', 'b', 'o', 'a', 'r', 'd'};
        gClipVI = NewVICore(kVIKindClipboard, name, -1);
        ASSERT_NE(gClipVI, nullptr);
    }
    void TearDown() override {
        if (gClipVI) {
            EmptyText(Clip());
            gClipboardKind = kClipText;  // every object of the clipboard panel goes
            EmptyClipVI();
            DisposeInstrument(gClipVI, 1);
        }
        gClipVI = savedClip_;
        gClipboardKind = savedKind_;
        services_.reset();
        OperatedPanelTest::TearDown();
    }

    ObjHeap Clip() { return reinterpret_cast<ObjHeap>(VIGetPanelHeap(gClipVI)); }
    // The texts of the clipboard panel's labels, front to back.
    std::vector<std::string> ClipTexts() {
        std::vector<std::string> out;
        ObjHeap c = Clip();
        const int32 objects = ObjAt<FrontPanelObj>(c, PanelRoot(c))->objects;
        for (int32 i = 0; i < ListCount(c, objects); i++) {
            const int32 o = ListEntry(c, objects, i);
            if (ClassInheritsFrom(ObjDpID(c, o), kClassLabel))
                out.push_back(Text(reinterpret_cast<TH>(ObjAt<LabelRec>(c, o)->text.get())));
        }
        return out;
    }
    static std::string Text(TH t) {
        LStrHandle s = TGetText(t);
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }
    // An LStr in an AZ handle, as the X selection gives it.
    static UHandle LStr(const std::string &s) {
        UHandle h = AZNewHandle(int32(4 + s.size()));
        const int32 n = int32(s.size());
        std::memcpy(*h, &n, 4);
        std::memcpy(*h + 4, s.data(), s.size());
        return h;
    }
    // Installs the string's text edit with start..end selected.
    void EditString(int32 start, int32 end) {
        Click(50, 50);
        ASSERT_EQ(p.RootExt()->installedTextObj, str.ddo);
        TSelectText(t->Record(strText), start, end);
    }
    // The Edit menu's command as its transaction sends it to the panel root.
    int32 Command(int32 command) {
        ActionRec rec{};
        rec.event.what = command;
        return DoTransaction(p.heap, nullptr, kActClipboard, &rec);
    }
    int32 Value() { return Get<int32>(num); }

    TypedPanel::Control num, str;
    int32 numText = 0, strText = 0;

private:
    std::unique_ptr<ObjectEngineServices> services_;
    UHandle savedClip_ = nullptr;
    int16 savedKind_ = 0;
};

// ---- Text edits ----

// With a text edit installed the Edit commands work on its text, even when
// an object is selected: Cut and Copy put the selected text into the
// clipboard as one selected label (kind 4); Clear deletes it and leaves the
// clipboard as it was.
TEST_F(ClipboardTest, CommandsWithATextEditWorkOnItsText) {
    struct Case {
        const char *what;
        int32 vkey;          // a clipboard key through DoKey; 0: the Edit menu's Clear
        std::string left;    // the string's text afterwards
        std::vector<std::string> clip;
    } cases[] = {
        {"cut", vkCut, " world", {"hello"}},
        {"copy", vkCopy, "hello world", {"hello"}},
        {"clear", 0, " world", {"before"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(TReplaceText(t->Record(strText), "hello world", 11), mgNoErr);
        SetClipText(LStr("before"));
        ASSERT_EQ(gClipboardKind, kClipText);
        ASSERT_EQ(AppendToSelection(p.heap, num.dco), 0);
        EditString(0, 5);
        if (c.vkey)
            EXPECT_EQ(Key(c.vkey), 1);
        else
            EXPECT_NE(Command(kClipClear) & kReplyHandled, 0);
        EXPECT_EQ(t->TextOf(strText), c.left);
        EXPECT_EQ(ClipTexts(), c.clip);
        EXPECT_EQ(gClipboardKind, kClipText);
        EXPECT_EQ(ListCount(Clip(), PanelExt(Clip())->selection), 1) << "the label is the clipboard's selection";
        EXPECT_EQ(ListCount(p.heap, p.RootExt()->selection), 1) << "the selected object stays";
        EXPECT_EQ(p.RootExt()->installedTextObj, str.ddo) << "the edit goes on";
        EmptyText(p.heap);
        EmptySelection(p.heap);
    }
}

// The clipboard's text pastes into an installed edit over its selection;
// Paste applies only where it can go.
TEST_F(ClipboardTest, PasteGoesIntoTheTextEdit) {
    EXPECT_EQ(IsPasteOK(p.heap), 0) << "an empty clipboard";
    SetClipText(LStr("big"));
    EXPECT_EQ(IsPasteOK(p.heap), 0) << "no text edit in a running panel";
    EditString(6, 11);
    EXPECT_EQ(IsPasteOK(p.heap), 1);
    EXPECT_EQ(IsPasteOK(Clip()), 0) << "not into the clipboard itself";
    EXPECT_EQ(Key(vkPaste), 1);
    EXPECT_EQ(t->TextOf(strText), "hello big");
    EXPECT_EQ(ClipTexts(), std::vector<std::string>{"big"}) << "a paste leaves the clipboard as it was";
    EmptyText(p.heap);
    gClipboardKind = kClipDecorations;
    EditString(0, 0);
    EXPECT_EQ(IsPasteOK(p.heap), 0) << "decorations never paste into a running panel";
    EXPECT_EQ(PasteSelection(p.heap), 0);
    gClipboardKind = kClipText;
}

// ---- Paste Data of text ----

// Clipboard text is offered to a string always and to a numeric when it
// reads as a number of the numeric's type; pasting commits it as the value.
TEST_F(ClipboardTest, PasteDataOfTextFitsTheControl) {
    struct Case {
        std::string text;
        int32 numericOK;
    } cases[] = {{"12", 1}, {"abc", 0}, {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SetClipText(LStr(c.text));
        EXPECT_EQ(IsDataPasteOK(p.heap, num.ddo), c.numericOK);
        EXPECT_EQ(gPasteAsText, c.numericOK);
        EXPECT_EQ(IsDataPasteOK(p.heap, str.ddo), 1);
        EXPECT_EQ(gPasteAsText, 1);
    }
    SetClipText(LStr("12"));
    ASSERT_EQ(IsDataPasteOK(p.heap, num.ddo), 1);
    PasteData(p.heap, num.ddo);
    EXPECT_EQ(Value(), 12);
    EXPECT_EQ(t->TextOf(numText), "12");
    EXPECT_EQ(p.RootExt()->installedTextObj, 0) << "the paste's edit is ended";

    // An indicator takes no paste.
    ObjAt(p.heap, num.ddo)->flags = ObjAt(p.heap, num.ddo)->flags | kFPObjIndicator;
    EXPECT_EQ(IsDataPasteOK(p.heap, num.ddo), 0);
}

// A data paste selects the control for the edit operations and gives the
// panel its previous selection back, whatever the paste answered (the paste
// itself is the controls' edit operation).
TEST_F(ClipboardTest, APasteOfDataLeavesTheSelectionAsItWas) {
    const TypedPanel::Control other = t->Numeric("i32", Rect{70, 10, 90, 110});
    int32 list = p.RootExt()->selection;
    ASSERT_EQ(ObjListInsert(p.heap, &list, str.dco, 0x7fffffff), mgNoErr);
    ASSERT_EQ(ObjListInsert(p.heap, &list, other.dco, 0x7fffffff), mgNoErr);
    p.RootExt()->selection = list;
    PasteDataFromDDO(p.heap, num.ddo, p.heap, other.ddo, 2);
    const int32 after = p.RootExt()->selection;
    ASSERT_EQ(ListCount(p.heap, after), 2);
    EXPECT_EQ(ListEntry(p.heap, after, 0), str.dco);
    EXPECT_EQ(ListEntry(p.heap, after, 1), other.dco);
    EXPECT_TRUE(AssertsIn("clipboard", [&] { EXPECT_EQ(PasteDataFromDDO(p.heap, num.ddo, p.heap, other.ddo, 3), 0); }));
    EXPECT_EQ(ListCount(p.heap, p.RootExt()->selection), 2);
}

// ---- Objects ----

// Without a text edit Cut and Copy drop a copy of the selection on the
// clipboard panel and leave the objects in the panel; the kind says whether
// only decorations were copied. Clear, or nothing selected, does nothing.
TEST_F(ClipboardTest, CommandsWithoutATextEditCopyTheSelection) {
    RecordDrops drops;
    const int32 frame = p.New(kClassCosmetic);
    p.SetOwner(frame, p.root);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco, frame});
    SetClipText(LStr("before"));

    EXPECT_EQ(Command(kClipClear), 0);
    EXPECT_EQ(Command(kClipCopy), 0) << "nothing selected";
    EXPECT_TRUE(gDrops.empty());
    EXPECT_EQ(ClipTexts(), std::vector<std::string>{"before"});

    struct Case {
        std::vector<int32> selected;
        int32 command;
        int16 kind;
    } cases[] = {
        {{frame}, kClipCopy, kClipDecorations},
        {{frame, num.dco}, kClipCut, kClipObjects},
    };
    for (const Case &c : cases) {
        gDrops.clear();
        for (int32 o : c.selected) {
            int32 list = p.RootExt()->selection;
            ASSERT_EQ(ObjListInsert(p.heap, &list, o, 0x7fffffff), mgNoErr);
            p.RootExt()->selection = list;
        }
        Command(c.command);
        EXPECT_EQ(gClipboardKind, c.kind);
        ASSERT_EQ(gDrops.size(), 1u);
        const ActionDrop &d = gDrops[0];
        EXPECT_EQ(d.dropFlags, kDropIntoTarget);
        EXPECT_EQ(d.copyFlags, 0);
        EXPECT_EQ(d.targetHeap, Clip());
        EXPECT_EQ(d.drag.heap, p.heap);
        EXPECT_EQ(d.drag.count, int32(c.selected.size()));
        EXPECT_EQ(ListCount(p.heap, p.RootExt()->selection), int32(c.selected.size())) << "the objects stay";
        EXPECT_TRUE(ClipTexts().empty()) << "the clipboard was emptied first";
        EmptySelection(p.heap);
    }

    // The pop-up's Copy Data copies with its own flags.
    gDrops.clear();
    ASSERT_EQ(AppendToSelection(p.heap, num.dco), 0);
    CopySelection(p.heap, kClipCopyData);
    ASSERT_EQ(gDrops.size(), 1u);
    EXPECT_EQ(gDrops[0].copyFlags, 0x10);
    EmptySelection(p.heap);
}

// The panel's root lists of objects and of controls.
int32 CountObjects(ObjHeap heap) { return ListCount(heap, ObjAt<FrontPanelObj>(heap, PanelRoot(heap))->objects); }
int32 CountControls(ObjHeap heap) { return ListCount(heap, ObjAt<FrontPanelObj>(heap, PanelRoot(heap))->elements); }

// Whether a drop left the heap's scratch words free for the next one.
bool ScratchFree(ObjHeap heap) { return ReserveScratch(heap, kDragScratchUser) && ReleaseScratch(heap); }

// Cut and Copy reach the panel root's drop of objects, the first time too
// (the clipboard VI as start-up leaves it has no data space): the clipboard
// panel gets its own copies of the selected controls, the last one selected
// there, the source keeps its objects, and both heaps' scratch words are
// free afterwards. The copies then drop onto another panel's root as a drag
// from another panel does, naming no acceptor, and the root adopts them.
TEST_F(ClipboardTest, SelectedObjectsGoThroughTheClipboardIntoAnotherPanel) {
    const int32 frame = p.New(kClassCosmetic);
    p.SetOwner(frame, p.root);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco, frame});
    struct Case {
        std::vector<int32> selected;
        int32 command;
        int16 kind;
        int32 controls;
    } cases[] = {
        {{num.ddo}, kClipCopy, kClipObjects, 1},
        {{num.ddo, str.ddo}, kClipCut, kClipObjects, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        EmptySelection(p.heap);
        for (int32 o : c.selected) {
            int32 list = p.RootExt()->selection;
            ASSERT_EQ(ObjListInsert(p.heap, &list, o, 0x7fffffff), mgNoErr);
            p.RootExt()->selection = list;
        }
        EXPECT_EQ(Command(c.command) & kReplyMemFull, 0);
        EXPECT_EQ(gClipboardKind, c.kind);
        EXPECT_EQ(CountObjects(Clip()), int32(c.selected.size()));
        EXPECT_EQ(CountControls(Clip()), c.controls);
        EXPECT_EQ(ListCount(Clip(), PanelExt(Clip())->selection), 1) << "the last copy is selected";
        EXPECT_EQ(CountObjects(p.heap), 3) << "the objects stay";
        EXPECT_TRUE(ScratchFree(p.heap));
        EXPECT_TRUE(ScratchFree(Clip()));
    }

    // The clipboard's objects dropped onto another panel.
    EmptySelection(p.heap);
    scripttest::ScriptVI other;
    ObjHeap to = other.p.heap;
    struct Owned {
        scripttest::ScriptVI &v;
        explicit Owned(scripttest::ScriptVI &v) : v(v) {
            VISetPanelHeap(v.vi, reinterpret_cast<UHandle>(v.p.heap));
            v.p.RootExt()->selection = v.p.List({});
        }
        ~Owned() {
            v.DisposeObjects();
            VISetPanelHeap(v.vi, nullptr);
        }
    } owned(other);
    int32 all = PanelExt(Clip())->selection;
    const int32 clipObjects = ObjAt<FrontPanelObj>(Clip(), PanelRoot(Clip()))->objects;
    for (int32 i = 0; i < ListCount(Clip(), clipObjects); i++) {
        const int32 ddo = ObjAt<FPDCORec>(Clip(), ListEntry(Clip(), clipObjects, i))->ddo;
        if (IsSelected(Clip(), ddo)) continue;
        ASSERT_EQ(ObjListInsert(Clip(), &all, ddo, 0x7fffffff), mgNoErr);
        PanelExt(Clip())->selection = all;
    }
    ASSERT_EQ(ListCount(Clip(), all), 2);
    // As the drag handler sends it: no acceptor when the root takes it.
    ActionRec rec{};
    rec.drop.dropFlags = kDropIntoTarget;
    FDInitInternal(Clip(), all, 0, &rec.drop.drag);
    rec.drag = rec.drop.drag;
    PathSeg *saved = GetPathSeg();
    PathSeg *start = gLastPathSeg;
    PutPathSeg(start, other.root, kDPGroupPanel, kPathSelf, 0);
    EXPECT_EQ(DoTransaction(to, start, kActDrop, &rec) & kReplyMemFull, 0);
    gLastPathSeg = saved;
    EXPECT_EQ(CountObjects(to), 2);
    EXPECT_EQ(CountControls(to), 2);
    EXPECT_EQ(ListCount(to, PanelExt(to)->selection), 1);
    EXPECT_EQ(CountObjects(Clip()), 2) << "the clipboard keeps what it holds";
    EXPECT_EQ(CountObjects(p.heap), 3) << "the first panel is as it was";
    EXPECT_TRUE(ScratchFree(to));
    EXPECT_TRUE(ScratchFree(Clip()));
}

// Copy Data leaves one control in the clipboard (kind 6) with the source's
// value; it pastes into a control of a fitting type only.
TEST_F(ClipboardTest, CopiedDataPastesIntoAControlOfItsType) {
    const TypedPanel::Control other = t->Numeric("i32", Rect{70, 10, 90, 110});
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco, other.dco});
    t->Set<int32>(num, 41);
    t->Set<int32>(other, 0);
    ASSERT_EQ(AppendToSelection(p.heap, num.ddo), 0);
    EXPECT_EQ(CopySelection(p.heap, kClipCopyData) & kReplyMemFull, 0);
    EmptySelection(p.heap);
    EXPECT_EQ(gClipboardKind, kClipData);
    EXPECT_EQ(CountControls(Clip()), 1);
    EXPECT_EQ(IsDataPasteOK(p.heap, str.ddo), 0) << "a string takes no i32";
    ASSERT_EQ(IsDataPasteOK(p.heap, other.ddo), 1);
    EXPECT_EQ(PasteData(p.heap, other.ddo) & kReplyMemFull, 0);
    EXPECT_EQ(Get<int32>(other), 41);
}

// A string or tag shown as a password reaches the clipboard blank when a
// running panel copies its data; one shown in clear keeps its text; the
// source keeps its value.
TEST_F(ClipboardTest, APasswordStringOrTagIsCopiedBlank) {
    struct Case {
        const char *what;
        DpID cls;
        bool password;
        std::string copied;
    } cases[] = {
        {"string in password display", kClassString, true, ""},
        {"tag in password display", kClassTag, true, ""},
        {"string in clear", kClassString, false, "secret"},
    };
    auto text = [](const void *slot) {
        UHandle h = static_cast<const HandleSlot *>(slot)->get();
        return h ? std::string(reinterpret_cast<const char *>(*h + 4), size_t(*reinterpret_cast<int32 *>(*h)))
                 : std::string();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TypedPanel::Control s = t->Add(c.cls, "string", Rect{70, 10, 90, 80});
        const int32 part = t->TextPart(s.ddo, kPartText, Rect{70, 10, 90, 80});
        if (c.password) TSetMode(t->Record(part), kTextPassword, kTextPassword);
        TypedPanel::SetString(t->Operand(s), "secret");
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco, s.dco});
        ASSERT_EQ(AppendToSelection(p.heap, s.ddo), 0);
        EXPECT_EQ(CopySelection(p.heap, kClipCopyData) & kReplyMemFull, 0);
        EmptySelection(p.heap);
        ASSERT_EQ(gClipboardKind, kClipData);
        const int32 dco = ListEntry(Clip(), ObjAt<FrontPanelObj>(Clip(), PanelRoot(Clip()))->elements, 0);
        const int32 copy = ObjAt<FPDCORec>(Clip(), dco)->ddo;
        for (int32 which : {0, 1}) {
            SCOPED_TRACE(which);
            const void *slot = oDataPtr(Clip(), dco, copy, which, nullptr);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(text(slot), which ? "" : c.copied);
        }
        EXPECT_EQ(text(t->Operand(s)), "secret");
    }
}

// The values of a one-dimensional i32 array handle at slot.
std::vector<int32> Int32s(const void *slot) {
    UHandle h = static_cast<const HandleSlot *>(slot)->get();
    if (!h) return {};
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    if (n <= 0) return {};
    std::vector<int32> out(static_cast<size_t>(n));
    std::memcpy(out.data(), *h + 4, 4 * size_t(n));
    return out;
}

// Sets a one-dimensional i32 array control to the values with start..end
// (end exclusive) as its selected range.
void SetArray(TypedPanel &t, const TypedPanel::ArrayControl &a, const std::vector<int32> &values, int32 start,
              int32 end) {
    ASSERT_EQ(NumericArrayResize(numInt32, 1, t.Operand(a), int32(values.size())), mgNoErr);
    UHandle h = static_cast<HandleSlot *>(static_cast<void *>(t.Operand(a)))->get();
    const int32 n = int32(values.size());
    std::memcpy(*h, &n, 4);
    std::memcpy(*h + 4, values.data(), 4 * values.size());
    // The range's start and end records in the array's private data, after
    // its index record.
    const int32 priv = ObjAt<ArrayRec>(t.p.heap, a.ddo)->privateData;
    for (int32 i = 0; i < 2; i++) {
        UHandle words = t.Keep(DSNewHClr(8));
        const int32 one = 1, at = i ? end : start;
        std::memcpy(*words, &one, 4);
        std::memcpy(*words + 4, &at, 4);
        const HandleSlot slot(words);
        std::memcpy(t.At(priv + 4 + 4 * i), &slot, 4);
    }
}

// Cut Data and Copy Data of an array with elements 1..2 selected: the
// clipboard's copy holds exactly the range (a range given end first is the
// same range), Cut Data alone takes it out of the source, and Paste Data
// puts it over the selected range of another array, which the paste then
// marks. An array does not fit a numeric.
TEST_F(ClipboardTest, AnArraysSelectedRangeGoesThroughTheClipboard) {
    struct Case {
        const char *what;
        int32 command, start, end;
        std::vector<int32> source;
    } cases[] = {
        {"copy", kClipCopyData, 1, 3, {10, 11, 12, 13, 14}},
        {"copy, range given end first", kClipCopyData, 3, 1, {10, 11, 12, 13, 14}},
        {"cut", kClipCutData, 1, 3, {10, 13, 14}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TypedPanel::ArrayControl a = t->Array("[]i32", "i32", Rect{100, 10, 120, 80}, 1, 3, 20, 20, 0xFFFFFF);
        const TypedPanel::ArrayControl b = t->Array("[]i32", "i32", Rect{130, 10, 150, 80}, 1, 3, 20, 20, 0xFFFFFF);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco, a.dco, b.dco});
        SetArray(*t, a, {10, 11, 12, 13, 14}, c.start, c.end);
        SetArray(*t, b, {0, 1, 2, 3}, 1, 2);

        ASSERT_EQ(AppendToSelection(p.heap, a.ddo), 0);
        EXPECT_EQ(CopySelection(p.heap, c.command) & kReplyMemFull, 0);
        EmptySelection(p.heap);
        EXPECT_EQ(gClipboardKind, kClipData);
        EXPECT_EQ(Int32s(t->Operand(a)), c.source);
        ASSERT_EQ(CountControls(Clip()), 1);
        const int32 dco = ListEntry(Clip(), ObjAt<FrontPanelObj>(Clip(), PanelRoot(Clip()))->elements, 0);
        const void *copied = oDataPtr(Clip(), dco, ObjAt<FPDCORec>(Clip(), dco)->ddo, 0, nullptr);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(Int32s(copied), (std::vector<int32>{11, 12}));

        EXPECT_EQ(IsDataPasteOK(p.heap, num.ddo), 0) << "an array does not fit a numeric";
        ASSERT_EQ(IsDataPasteOK(p.heap, b.ddo), 1);
        EXPECT_EQ(PasteData(p.heap, b.ddo) & kReplyMemFull, 0);
        EXPECT_EQ(Int32s(t->Operand(b)), (std::vector<int32>{0, 11, 12, 2, 3}));
    }
}

// A copy's types go back to the clipboard VI's type list when the clipboard
// is emptied: the next copy of the same control gets the same type IDs
// (in either order) instead of new ones, so the list does not grow with
// every copy.
TEST_F(ClipboardTest, EmptyingTheClipboardGivesBackItsTypes) {
    auto copiedTypes = [this] {
        EXPECT_EQ(AppendToSelection(p.heap, num.ddo), 0);
        EXPECT_EQ(Command(kClipCopy) & kReplyMemFull, 0);
        EmptySelection(p.heap);
        const int32 dco = ListEntry(Clip(), ObjAt<FrontPanelObj>(Clip(), PanelRoot(Clip()))->elements, 0);
        const int32 a = ObjAt<DCORec>(Clip(), dco)->typeID;
        const int32 b = ObjAt<DDORec>(Clip(), ObjAt<FPDCORec>(Clip(), dco)->ddo)->typeID;
        return std::pair<int32, int32>(std::min(a, b), std::max(a, b));
    };
    const std::pair<int32, int32> first = copiedTypes();
    EXPECT_NE(first.first, 0);
    EXPECT_NE(first.second, 0);
    for (int32 i = 0; i < 3; i++) EXPECT_EQ(copiedTypes(), first) << "copy " << i + 2;
}

// The hot-key list of the panel's root, made when it has none, with the
// control bound to slot.
void BindHotKey(ObjHeap heap, int32 slot, int32 control) {
    int32 list = ObjAt<FrontPanelObj>(heap, PanelRoot(heap))->hotKeys;
    if (!list) list = NewObject(heap, kObjListHeaderSize, kClassList);
    ASSERT_NE(list, 0);
    for (int32 i = ListCount(heap, list); i < kHotKeySlots; i++) ASSERT_EQ(ObjListInsert(heap, &list, 0, 0x7FFFFFFF), mgNoErr);
    ObjAt<ObjListRec>(heap, list)->entries[slot] = control;
    ObjAt<FrontPanelObj>(heap, PanelRoot(heap))->hotKeys = list;
}
int32 HotKeyOf(ObjHeap heap, int32 slot) {
    return ListEntry(heap, ObjAt<FrontPanelObj>(heap, PanelRoot(heap))->hotKeys, slot);
}

// A control copied into the clipboard takes its hot key along; the source
// keeps its own binding.
TEST_F(ClipboardTest, ACopiedControlTakesItsHotKeyIntoTheClipboard) {
    BindHotKey(p.heap, 3, num.ddo);
    ASSERT_EQ(AppendToSelection(p.heap, num.ddo), 0);
    EXPECT_EQ(Command(kClipCopy) & kReplyMemFull, 0);
    EmptySelection(p.heap);
    ASSERT_EQ(CountControls(Clip()), 1);
    const int32 dco = ListEntry(Clip(), ObjAt<FrontPanelObj>(Clip(), PanelRoot(Clip()))->elements, 0);
    EXPECT_EQ(HotKeyOf(Clip(), 3), ObjAt<FPDCORec>(Clip(), dco)->ddo);
    EXPECT_EQ(HotKeyOf(p.heap, 3), num.ddo);
    ObjAt<FrontPanelObj>(p.heap, p.root)->hotKeys = 0;
}

// A type definition copied into the clipboard tells the linker that the
// clipboard VI and the copy in its panel use the control that defines the
// type, found through the source's link when the definition is not
// resolved: the defining control then counts as used by the clipboard
// until the clipboard is emptied.
TEST_F(ClipboardTest, ACopiedTypeDefinitionLinksItsDefiningControl) {
    const uint8 ctlName[] = {8, 'k', 'n', 'o', 'b', '.', 'c', 't', 'l'};
    UHandle ctl = NewVICore(kVIKindCustomControl, ctlName, -1);
    ASSERT_NE(ctl, nullptr);
    struct DisposeVI {
        UHandle vi;
        ~DisposeVI() { DisposeInstrument(vi, 1); }
    } disposeCtl{ctl};
    auto referenced = [](ConstPStr owner, uint32 ownerClass, int32 site) {
        uint8 name[256] = {0};
        return GetReferencedName(owner, ownerClass, site, kRsrcKindQBCC, name)
                   ? std::string(reinterpret_cast<const char *>(name + 1), name[0])
                   : std::string();
    };
    for (bool resolved : {true, false}) {
        SCOPED_TRACE(resolved ? "resolved" : "through the source's link");
        const TypedPanel::Control def = t->Add(kClassTypeDef, "i32", Rect{70, 10, 90, 80});
        // A type definition holds its control inside it.
        const int32 inner = p.Part(def.ddo, kClassNumeric, kPartTypeDefInner);
        ObjAt<DDORec>(p.heap, inner)->typeID = ObjAt<DDORec>(p.heap, def.ddo)->typeID;
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco, def.dco});
        const UHandle srcVI = p.RootExt()->vi.get();
        if (resolved) {
            SetReferencedVI(p.heap, def.ddo, ctl);
        } else {
            SetReferencedVI(p.heap, def.ddo, nullptr);
            ASSERT_EQ(AddPublic(uintptr_t(p.heap), VIGetName(srcVI), nullptr, kPanelHeapKind, nullptr), 0);
            ASSERT_EQ(AddExtern(uintptr_t(p.heap), def.ddo, VIGetName(srcVI), kPanelHeapKind, ctlName, nullptr,
                                kRsrcKindQBCC, nullptr, nullptr),
                      1);
        }
        ASSERT_EQ(AppendToSelection(p.heap, def.ddo), 0);
        EXPECT_EQ(Command(kClipCopy) & kReplyMemFull, 0);
        EmptySelection(p.heap);
        ASSERT_EQ(CountControls(Clip()), 1);
        const int32 dco = ListEntry(Clip(), ObjAt<FrontPanelObj>(Clip(), PanelRoot(Clip()))->elements, 0);
        const int32 copy = ObjAt<FPDCORec>(Clip(), dco)->ddo;
        EXPECT_EQ(referenced(VIGetName(gClipVI), kPanelHeapKind, copy), "knob.ctl");
        EXPECT_EQ(referenced(VIGetName(gClipVI), kRsrcKindQBIN, -1), "knob.ctl");
        EXPECT_TRUE(HasCallersOnTestSet(ctl));
        // Emptied, the clipboard uses the control no more.
        EmptyClipVI();
        EXPECT_EQ(referenced(VIGetName(gClipVI), kPanelHeapKind, copy), "");
        EXPECT_EQ(referenced(VIGetName(gClipVI), kRsrcKindQBIN, -1), "");
        EXPECT_FALSE(HasCallersOnTestSet(ctl));
        if (!resolved) RemPublic(VIGetName(srcVI), kPanelHeapKind);
        SetReferencedVI(p.heap, def.ddo, nullptr);
    }
}

// Without a clipboard VI, Cut and Copy beep and do nothing; a text given to
// the clipboard is freed.
TEST_F(ClipboardTest, NoClipboardVI) {
    UHandle clip = gClipVI;
    gClipVI = nullptr;
    ASSERT_EQ(AppendToSelection(p.heap, num.dco), 0);
    EXPECT_EQ(CopySelection(p.heap, kClipCopy), 0);
    SetClipText(LStr("lost"));  // freed: the leak check would see it otherwise
    gClipVI = clip;
    EXPECT_EQ(gClipboardKind, kClipEmpty);
    EmptySelection(p.heap);
}

// ---- Text from other clients ----

// A text whose count does not fit its handle, or is negative, is refused and
// freed; the clipboard keeps what it held. Emptying leaves nothing behind.
TEST_F(ClipboardTest, ExternalTextIsCheckedBeforeUse) {
    SetClipText(LStr("kept"));
    for (int32 count : {5, -1, 0x7fffffff}) {
        SCOPED_TRACE(count);
        UHandle h = LStr("abcd");
        std::memcpy(*h, &count, 4);
        SetClipText(h);
        EXPECT_EQ(ClipTexts(), std::vector<std::string>{"kept"});
        EXPECT_EQ(gClipboardKind, kClipText);
    }
    UHandle tiny = AZNewHandle(2);
    SetClipText(tiny);
    EXPECT_EQ(ClipTexts(), std::vector<std::string>{"kept"});

    EmptyClipVI();
    EXPECT_EQ(gClipboardKind, kClipEmpty);
    EXPECT_TRUE(ClipTexts().empty());
    EXPECT_EQ(IsDataPasteOK(p.heap, str.ddo), 0);
}

// ---- Values of copied controls ----

// Copied controls take their sources' operate and default values, and an
// array its index state and default element, when the clipboard VI
// preserves its data; the copy records go with the run.
TEST_F(ClipboardTest, CopiedControlsTakeTheirSourcesValues) {
    const TypedPanel::ArrayControl a = t->Array("[]i32", "i32", Rect{100, 10, 120, 80}, 1, 3, 20, 20, 0xFFFFFF);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco, a.dco});
    t->Set<int32>(num, 41);
    const int32 five = 5;
    std::memcpy(t->Operand(num) + 4, &five, 4);
    const int32 priv = ObjAt<ArrayRec>(p.heap, a.ddo)->privateData;
    UHandle index = static_cast<HandleSlot *>(static_cast<void *>(t->At(priv)))->get();
    const int32 first = 2, element = -9;
    std::memcpy(*index + 4, &first, 4);
    std::memcpy(t->At(AlignDatum(TD("i32").data(), priv + 12)), &element, 4);
    p.RootExt()->selection = p.List({num.ddo, a.ddo});
    EXPECT_EQ(Command(kClipCopy) & kReplyMemFull, 0);
    EmptySelection(p.heap);
    EXPECT_EQ(DataManagerTransactCount(), 0) << "the records went with the run";

    ObjHeap c = Clip();
    const int32 elements = ObjAt<FrontPanelObj>(c, PanelRoot(c))->elements;
    ASSERT_EQ(ListCount(c, elements), 2);
    int32 seen = 0;
    for (int32 i = 0; i < 2; i++) {
        const int32 dco = ListEntry(c, elements, i), ddo = ObjAt<FPDCORec>(c, dco)->ddo;
        if (ObjDpID(c, ddo) == kClassNumeric) {
            int32 values[2];
            std::memcpy(values, oDataPtr(c, dco, ddo, 0, nullptr), 8);
            EXPECT_EQ(values[0], 41) << "operate value";
            EXPECT_EQ(values[1], 5) << "default value";
            seen |= 1;
        } else {
            ASSERT_EQ(ObjDpID(c, ddo), kClassArray);
            const int32 copyPriv = ObjAt<ArrayRec>(c, ddo)->privateData;
            const UPtr at = PrivateDataPtr(reinterpret_cast<UHandle>(c), copyPriv);
            ASSERT_NE(at, nullptr);
            UHandle copied = static_cast<HandleSlot *>(static_cast<void *>(at))->get();
            ASSERT_NE(copied, nullptr);
            int32 shown = 0, def = 0;
            std::memcpy(&shown, *copied + 4, 4);
            std::memcpy(&def, ArrayPrivateDefault(c, ddo), 4);
            EXPECT_EQ(shown, 2) << "first shown index";
            EXPECT_EQ(def, -9) << "default element";
            seen |= 2;
        }
    }
    EXPECT_EQ(seen, 3);
}

// ---- Platform images ----

// A Boolean shows the platform's buttons when every frame of its part 21 is
// one of the built-in images 272-275; strings, numerics and listboxes when
// their frame part shows the one built-in image of their kind.
TEST_F(ClipboardTest, PlatformImagesAreTheBuiltInOnes) {
    auto builtIn = [](int32 n) { return int32(uint32(-n) << 16); };
    const TypedPanel::Control b = t->Boolean(Rect{70, 10, 90, 80});
    const int32 button = FindPart(p.heap, b.ddo, kPartBoolImage, 0);
    struct Case {
        std::vector<int32> frames;
        int32 platform;
    } cases[] = {
        {{272, 273, 274, 275}, 1},
        {{275, 272, 272, 272}, 1},
        {{272, 273, 274, 276}, 0},
        {{0, 273, 274, 275}, 0},
    };
    for (const Case &c : cases) {
        for (size_t i = 0; i < c.frames.size(); i++)
            p.SetWord(button, kMultiCosmFramesAt + 4 * int32(i), c.frames[i] ? builtIn(c.frames[i]) : 0);
        EXPECT_EQ(PlatformSpecificBool(p.heap, b.ddo), c.platform) << c.frames[0] << " " << c.frames[3];
        EXPECT_EQ(gOverlapHooks.platformSpecificBool(p.heap, b.ddo), c.platform) << "as registered";
    }
    EXPECT_EQ(PlatformSpecificBool(p.heap, str.ddo), 0) << "no part 21";

    ObjAt(p.heap, strText)->parts = builtIn(302);
    ObjAt(p.heap, numText)->parts = builtIn(302);
    EXPECT_EQ(PlatformSpecificString(p.heap, str.ddo), 1);
    EXPECT_EQ(PlatformSpecificNumeric(p.heap, num.ddo), 0);
    ObjAt(p.heap, numText)->parts = builtIn(301);
    EXPECT_EQ(PlatformSpecificNumeric(p.heap, num.ddo), 1);
    EXPECT_EQ(PlatformSpecificList(p.heap, num.ddo), 0);
    ObjAt(p.heap, strText)->parts = 0;
    ObjAt(p.heap, numText)->parts = 0;
}

}  // namespace
