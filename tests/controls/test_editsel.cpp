// Edit operations on a panel through the panel root and the class methods
// the registry holds: moves of the selected objects (each once per
// request, into aggregates without displacement), the hot key of a copy,
// the paste of a value (into a type definition's inner control), password
// blanking of copied data, re-sizing after a text change, and the cut, copy
// and paste of a selected range of an array's or a table's elements with a
// table's divider drag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/tabledata.h"
#include "objects/transact.h"
#include "platform/numeric.h"
#include "types/arrayedit.h"
#include "windows/textrec.h"
#include "tests/controls/operatedpanel.h"
#include "tests/objects/vistext.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"

// Builds small panels of typed controls, runs edit requests on them and reads back bounds, operate
// data, default data and private records from the heap. A test usually puts its controls in the
// root's selection, fills an ActionRec and sends it either straight to oEditSelection or through
// RootAction, which runs a whole transaction on the root. Registered methods and hooks report
// their calls in vectors at file level, which have to be cleared before a case that compares them.
// Array and table tests read and write values by raw offset, with the dimension sizes first and
// the elements after them.
QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

// Shares the panel p and the typed control builder t with its base. The helpers work on raw heap
// offsets and do no range checks, so a caller must pass a control that really has the data asked
// for.
class EditSelTest : public OperatedPanelTest {
protected:
    // The base must run first, because it sets up the panel used here. The selection and the
    // root's object list then start as real empty lists, so a test can append to them and sees
    // only its own objects.
    void SetUp() override {
        OperatedPanelTest::SetUp();
        p.RootExt()->selection = p.List({});
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({});
    }

    // A failed ASSERT leaves only this helper, not the calling test, which would go on with
    // nothing selected.
    void Select(int32 object) { ASSERT_EQ(AppendToSelection(p.heap, object), 0); }

    // The root's action down the path that ends at the root.
    int32 RootAction(int32 action, ActionRec *rec) {
        // The end of the global path is saved here and put back after the transaction, so several
        // actions in one test start from the same place. The start segment is read before
        // PutPathSeg adds the root, because DoTransaction needs the beginning of the path and not
        // its new end.
        PathSeg *saved = GetPathSeg();
        PathSeg *start = gLastPathSeg;
        PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
        const int32 reply = DoTransaction(p.heap, start, action, rec);
        gLastPathSeg = saved;
        return reply;
    }

    // Sets the string at slot, and reads it.
    static std::string StringAt(const void *slot) {
        // A string handle holds a 4-byte length and then the characters. A null handle also reads
        // as "", so an expected "" accepts both a missing handle and a string of length zero.
        UHandle h = static_cast<const HandleSlot *>(slot)->get();
        if (!h) return "";
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }
    // The controller's default value (right behind its operate value).
    UPtr Default(const TypedPanel::Control &c, int32 size) { return t->Operand(c) + size; }

    // Adds the password bit to the mode the text already has, so its other mode bits stay as they
    // were.
    void Password(int32 textPart) { TSetMode(t->Record(textPart), TGetMode(t->Record(textPart)) | kTextPassword, 0); }
};

// ---- Moves ----

TEST_F(EditSelTest, AMoveReachesEachSelectedObjectOnce) {
    // Two controls are listed but only a is selected, so b shows that a move leaves unselected
    // objects alone.
    const TypedPanel::Control a = Listed(t->Numeric("i32", Rect{10, 10, 30, 80}));
    const TypedPanel::Control b = Listed(t->Numeric("i32", Rect{40, 10, 60, 80}));
    Select(a.ddo);
    // The mark that an object has been handled lasts from this reservation to the release. Both
    // calls below fall between the two, so they count as one request.
    ASSERT_TRUE(ReserveScratch(p.heap, 1));
    ActionRec rec{};
    // The first number moves vertically and the second horizontally: {10, 10, 30, 80} moved by {5,
    // 7} gives {15, 17, 35, 87}.
    rec.drop.delta = Point{5, 7};
    EXPECT_EQ(oEditSelection(p.heap, p.root, kEditMoveCopy, &rec) & kReplyBoundsChanged, kReplyBoundsChanged);
    EXPECT_EQ(p.Bounds(a.ddo), (Rect{15, 17, 35, 87}));
    // The record comes back naming the part of the object that was moved.
    EXPECT_EQ(rec.partID, ObjAt(p.heap, a.ddo)->partID);
    // Reached again within the same request: done already.
    EXPECT_EQ(oEditSelection(p.heap, p.root, kEditMoveCopy, &rec) & kReplyBoundsChanged, 0);
    EXPECT_EQ(p.Bounds(a.ddo), (Rect{15, 17, 35, 87}));
    EXPECT_EQ(p.Bounds(b.ddo), (Rect{40, 10, 60, 80}));
    ReleaseScratch(p.heap);
}

TEST_F(EditSelTest, ASelectedClusterElementMovesInsideItsCluster) {
    // The elements are stacked 20 apart, the first at {100, 10, 120, 80} and the second at {120,
    // 10, 140, 80}. Moving the second by {2, 3} puts its bottom at 142 and its right edge at 83,
    // both outside the cluster's own bounds, which still must not grow.
    const TypedPanel::ClusterControl cluster = Listed(t->Cluster({"i32", "i32"}, Rect{100, 10, 140, 80}, 20));
    Select(cluster.elements[1]);
    ActionRec rec{};
    rec.drop.delta = Point{2, 3};
    const int32 reply = MoveSelected(&rec);
    // The element's changed bounds stay inside the cluster, which keeps its own.
    EXPECT_EQ(reply & kReplyBoundsChanged, 0);
    EXPECT_EQ(p.Bounds(cluster.elements[1]), (Rect{122, 13, 142, 83}));
    EXPECT_EQ(p.Bounds(cluster.elements[0]), (Rect{100, 10, 120, 80}));
    EXPECT_EQ(p.Bounds(cluster.ddo), (Rect{100, 10, 140, 80}));
}

// What RecordingAdopt replies. Only 1 makes it change the object's owner; another value acts as a
// refusal.
int32 gAdoptAnswer = 1;
std::vector<std::pair<int32, int32>> gAdopted;
// Notes the call before it looks at the answer, so a refused adoption is recorded too and a test
// can tell "asked and refused" from "not asked".
int32 RecordingAdopt(ObjHeap heap, int32 owner, int32 object, int32) {
    gAdopted.push_back({owner, object});
    if (gAdoptAnswer == 1) ObjAt(heap, object)->owner = owner;
    return gAdoptAnswer;
}

TEST_F(EditSelTest, AMoveIntoAnAggregateAdoptsAndDisplacesOnlyOutsideArrays) {
    // Neither aggregate is listed or selected; they serve only as the acceptors named in the drop
    // record.
    const TypedPanel::ArrayControl array = t->Array("[]dbl", "dbl", Rect{100, 10, 120, 80}, 1, 3, 20, 20, 0xFFFFFF);
    const TypedPanel::ClusterControl cluster = t->Cluster({"i32"}, Rect{200, 10, 240, 80}, 20);
    const DPMethodEntry adopt[] = {DPEntry<kSlotAdopt>(kClassArray, RecordingAdopt),
                                   DPEntry<kSlotAdopt>(kClassCluster, RecordingAdopt)};
    ASSERT_EQ(DPRegisterMethods(adopt, 2), mgNoErr);
    // With a delta of {3, 4}, a control taken by the cluster goes from {10, 10} to {13, 14}. One
    // taken by the array reports changed bounds yet keeps {10, 10, 30, 80}, and a refused one
    // neither moves nor reports.
    struct Case {
        const char *what;
        int32 owner;
        int32 answer;          // of the owner's Adopt method
        int32 reply;
        Rect bounds;
    } cases[] = {
        {"into an array", array.ddo, 1, kReplyBoundsChanged, Rect{10, 10, 30, 80}},
        {"into a cluster", cluster.ddo, 1, kReplyBoundsChanged, Rect{13, 14, 33, 84}},
        {"refused", cluster.ddo, 0, 0, Rect{10, 10, 30, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32 control = Listed(t->Numeric("i32", Rect{10, 10, 30, 80})).ddo;
        Select(control);
        gAdopted.clear();
        gAdoptAnswer = c.answer;
        // Reserved anew for each case, so marks left by the previous control cannot affect this
        // one.
        ASSERT_TRUE(ReserveScratch(p.heap, 1));
        ActionRec rec{};
        rec.drop.delta = Point{3, 4};
        rec.drop.acceptor = c.owner;
        EXPECT_EQ(oEditSelection(p.heap, p.root, kEditMoveCopy, &rec) & kReplyBoundsChanged, c.reply);
        // Released before the ASSERT below, which would leave the test on failure and skip a later
        // release.
        ReleaseScratch(p.heap);
        ASSERT_EQ(gAdopted.size(), 1u);
        // The recorded pair is owner first, then object.
        EXPECT_EQ(gAdopted[0], std::make_pair(c.owner, control));
        EXPECT_EQ(p.Bounds(control), c.bounds);
        // Without this the control of the earlier case would still be selected in the next one and
        // be offered to its acceptor as well.
        EmptySelection(p.heap);
    }
}

// An acceptor is named and its Adopt method is registered, so the empty record of calls shows that
// the flag alone kept the object with its owner.
TEST_F(EditSelTest, AClipOnlyObjectIsNeitherAdoptedNorCopied) {
    const TypedPanel::ClusterControl cluster = t->Cluster({"i32"}, Rect{200, 10, 240, 80}, 20);
    const DPMethodEntry adopt[] = {DPEntry<kSlotAdopt>(kClassCluster, RecordingAdopt)};
    ASSERT_EQ(DPRegisterMethods(adopt, 1), mgNoErr);
    const int32 control = Listed(t->Numeric("i32", Rect{10, 10, 30, 80})).ddo;
    p.SetFlags(control, kFPObjClipOnly);
    Select(control);
    gAdopted.clear();
    ASSERT_TRUE(ReserveScratch(p.heap, 1));
    ActionRec rec{};
    rec.drop.delta = Point{3, 4};
    rec.drop.acceptor = cluster.ddo;
    // Moved on the panel, but kept by its owner.
    EXPECT_EQ(oEditSelection(p.heap, p.root, kEditMoveCopy, &rec), kReplyBoundsChanged);
    EXPECT_TRUE(gAdopted.empty());
    EXPECT_EQ(p.Bounds(control), (Rect{13, 14, 33, 84}));
    // Copied into another panel only when the copy flags ask for such objects.
    PanelBuild other;
    // The target heap is what makes this request a copy; the action code is the same as for the
    // move.
    ActionRec copy{};
    copy.drop.targetHeap = other.heap;
    copy.drop.acceptor = other.root;
    // Clears the marks of the move above. Otherwise the reply of 0 could simply mean that the
    // object had been handled already in this request.
    SetScratchFields(p.heap, 0);
    EXPECT_EQ(oEditSelection(p.heap, p.root, kEditMoveCopy, &copy), 0);
    ReleaseScratch(p.heap);
}

// ---- Hot keys ----

// A hot-key list of 55 slots with the bindings given.
int32 HotKeys(PanelBuild &b, std::initializer_list<std::pair<int32, int32>> bindings) {
    // The list is filled with zero entries first, since the bindings are then written by index and
    // a slot needs an entry to be written to. Inserting takes the list by address, so the root is
    // given it only after the loop, when the reference is final. A slot holding 0 is free.
    int32 list = b.List({});
    for (int32 i = 0; i < kHotKeySlots; i++) EXPECT_EQ(ObjListInsert(b.heap, &list, 0, 0x7FFFFFFF), mgNoErr);
    for (auto [slot, object] : bindings) ObjAt<ObjListRec>(b.heap, list)->entries[slot] = object;
    ObjAt<FrontPanelObj>(b.heap, b.root)->hotKeys = list;
    return list;
}
// Reads the object bound to a slot of the panel's own list; 0 means that nothing is bound there.
int32 Bound(PanelBuild &b, int32 slot) {
    return ListEntry(b.heap, ObjAt<FrontPanelObj>(b.heap, b.root)->hotKeys, slot);
}

TEST_F(EditSelTest, ACopyTakesItsSourcesHotKeyWhenFreeOrForced) {
    const int32 control = p.New(kClassNumeric), unbound = p.New(kClassNumeric);
    HotKeys(p, {{3, control}});
    // The letters stand for objects because the destination panel, and so its object numbers, are
    // new in each case: 'c' is the copy and 'o' another control.
    struct Case {
        const char *what;
        int32 taken;           // what the destination's slot 3 holds first (0 none)
        int32 force;
        int32 slot3;           // slot 3 afterwards ('c': the copy)
        int32 slot7;           // slot 7 afterwards, where the copy was bound before
    } cases[] = {
        {"free slot", 0, 0, 'c', 0},
        {"taken slot kept", 'o', 0, 'o', 'c'},
        {"taken slot forced", 'o', 1, 'c', 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PanelBuild dst;
        const int32 copy = dst.New(kClassNumeric), other = dst.New(kClassNumeric);
        // Turns a letter from the table into this destination's object, and 0 into no object.
        auto name = [&](int32 v) { return v == 'c' ? copy : v == 'o' ? other : 0; };
        // The copy starts out bound to slot 7. When it gains slot 3 it must lose slot 7, so that
        // one object does not hold two keys; when slot 3 is kept by the other control, slot 7 must
        // stay.
        HotKeys(dst, {{3, name(c.taken)}, {7, copy}});
        // The result is 12 even when the taken slot is kept, so it says that the source had a key
        // and not that the copy received it.
        EXPECT_EQ(CopyHotKey(p.heap, control, dst.heap, copy, c.force), 12);
        EXPECT_EQ(Bound(dst, 3), name(c.slot3));
        EXPECT_EQ(Bound(dst, 7), name(c.slot7));
    }
    PanelBuild dst;
    const int32 copy = dst.New(kClassNumeric);
    HotKeys(dst, {});
    // A source without a key gives -1 and binds nothing, even when forced.
    EXPECT_EQ(CopyHotKey(p.heap, unbound, dst.heap, copy, 1), -1);
    EXPECT_EQ(Bound(dst, 3), 0);
}

// ---- Paste ----

TEST_F(EditSelTest, PastedValuesMustFitTheControl) {
    const TypedPanel::Control numeric = Listed(t->Numeric("i32", Rect{10, 10, 30, 80}));
    Select(numeric.ddo);
    double three = 3.0;
    LStrHandle text = nullptr;
    // The dbl 3.0 is converted and stored as the i32 3. A string belongs to another family, so the
    // control keeps 41 and reports no change.
    struct Case {
        const char *what;
        const char *type;
        void *value;
        int32 reply;
        int32 result;
    } cases[] = {
        {"converted", "dbl", &three, kReplyValueChanged, 3},
        {"another family", "string", &text, 0, 41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from 41 in each case lets an untouched value be told from the result of the
        // conversion before it.
        t->Set<int32>(numeric, 41);
        ActionRec rec{};
        rec.edit.typeHeap = p.heap;
        rec.edit.typeID = t->Type(c.type);
        rec.edit.value = c.value;
        // The memory bit is part of the comparison, so a refusal must come back as a plain
        // no-change reply and not as a failed allocation.
        EXPECT_EQ(RootAction(kActEdit26, &rec) & (kReplyValueChanged | kReplyMemFull), c.reply);
        EXPECT_EQ(Get<int32>(numeric), c.result);
    }
    // A record that names no type is refused as well.
    ActionRec none{};
    // The type heap and type ID stay zero here; a value pointer alone is not enough to paste from.
    none.edit.value = &three;
    EXPECT_EQ(RootAction(kActEdit26, &none) & kReplyValueChanged, 0);
    EXPECT_EQ(Get<int32>(numeric), 41);
}

TEST_F(EditSelTest, ASelectedTypeDefinitionPastesIntoItsInnerControl) {
    // The definition's own type does not take the value; its inner control's does.
    const TypedPanel::Control def = Listed(t->Add(kClassTypeDef, "i32", Rect{10, 10, 30, 80}));
    // Gives the definition a string type while its data still holds an i32, so a paste checked
    // against the definition itself would refuse the dbl.
    ObjAt<DDORec>(p.heap, def.ddo)->typeID = t->Type("string");
    const int32 inner = p.Part(def.ddo, kClassNumeric, kPartTypeDefInner);
    // This is the type that must decide the paste. The inner control is given no data of its own
    // here, so the pasted 7 is read through the definition.
    ObjAt<DDORec>(p.heap, inner)->typeID = t->Type("i32");
    p.SetBounds(inner, 10, 10, 30, 80);
    t->Set<int32>(def, 1);
    double seven = 7.0;
    ActionRec rec{};
    rec.edit.typeHeap = p.heap;
    rec.edit.typeID = t->Type("dbl");
    rec.edit.value = &seven;
    // Not selected: nothing is pasted.
    EXPECT_EQ(RootAction(kActEdit26, &rec) & kReplyValueChanged, 0);
    EXPECT_EQ(Get<int32>(def), 1);
    Select(def.ddo);
    EXPECT_EQ(RootAction(kActEdit26, &rec) & kReplyValueChanged, kReplyValueChanged);
    EXPECT_EQ(Get<int32>(def), 7);
}

// ---- Password blanking ----

TEST_F(EditSelTest, PasswordStringsAndTagsAreBlankedInBothValues) {
    // The operate value is one handle slot, so the default value begins this many bytes after it.
    const int32 size = int32(sizeof(HandleSlot));
    // The clear string is the control case: blanking must depend on the display mode and not just
    // on the class. Tags use the same string data, so they follow the same rule.
    struct Case {
        const char *what;
        DpID cls;
        bool password;
        const char *after;
    } cases[] = {
        {"string in password display", kClassString, true, ""},
        {"string in clear", kClassString, false, "secret"},
        {"tag in password display", kClassTag, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TypedPanel::Control s = Listed(t->Add(c.cls, "string", Rect{10, 10, 30, 80}));
        const int32 text = t->TextPart(s.ddo, kPartText, Rect{10, 10, 30, 80});
        if (c.password) Password(text);
        // Both values are filled, so blanking only the operate value would leave "secret" to be
        // read in the default.
        TypedPanel::SetString(t->Operand(s), "secret");
        TypedPanel::SetString(Default(s, size), "secret");
        // The query takes the control's dco, while the selection and bounds helpers here take the
        // ddo.
        EXPECT_EQ(HasPasswdString(p.heap, s.dco), c.password ? 1 : 0);
        ActionRec rec{};
        EXPECT_EQ(RootAction(kActEdit60, &rec) & kReplyMemFull, 0);
        EXPECT_EQ(StringAt(t->Operand(s)), c.after);
        EXPECT_EQ(StringAt(Default(s, size)), c.after);
    }
}

TEST_F(EditSelTest, AClusterBlanksOnlyItsPasswordElement) {
    // The elements are made by hand below, so that their classes, types and order match the fields
    // of {i32, string}.
    const TypedPanel::Control cluster = Listed(t->Add(kClassCluster, "{i32, string}", Rect{10, 10, 60, 80}));
    const int32 number = p.New(kClassNumeric);
    ObjAt<DDORec>(p.heap, number)->typeID = t->Type("i32");
    p.SetOwner(number, cluster.ddo);
    const int32 string = p.New(kClassString);
    ObjAt<DDORec>(p.heap, string)->typeID = t->Type("string");
    p.SetOwner(string, cluster.ddo);
    Password(t->TextPart(string, kPartText, Rect{30, 10, 50, 80}));
    // The list order follows the fields of the type. The string must come after the number for its
    // data to be found at offset 4 and not at 0.
    ObjAt<ClusterRec>(p.heap, cluster.ddo)->elements = p.List({number, string});
    ObjAt<ClusterRec>(p.heap, cluster.ddo)->objects = p.List({number, string});
    // {i32, string}: the string's handle at offset 4.
    std::memcpy(t->Operand(cluster), "\x2a\0\0\0", 4);
    TypedPanel::SetString(t->Operand(cluster) + 4, "hidden");
    // One cluster value takes 8 bytes, 4 for the number and 4 for the handle, so the default
    // value's string is at 8 + 4 = 12.
    TypedPanel::SetString(t->Operand(cluster) + 8 + 4, "hidden");
    ActionRec rec{};
    RootAction(kActEdit60, &rec);
    EXPECT_EQ(Get<int32>(cluster), 42);
    EXPECT_EQ(StringAt(t->Operand(cluster) + 4), "");
    EXPECT_EQ(StringAt(t->Operand(cluster) + 8 + 4), "");
}

TEST_F(EditSelTest, AnArrayBlanksEveryElementOfBothValuesAndItsDefaultElement) {
    const TypedPanel::ArrayControl array =
        Listed(t->Array("[]string", "string", Rect{10, 10, 30, 80}, 1, 3, 20, 20, 0xFFFFFF));
    const int32 element = ObjAt<ArrayRec>(p.heap, array.ddo)->element;
    // The element display becomes a string in password display.
    SetObjDpID(p.heap, element, kClassString);
    // The text takes the part number that the string controls in this file use for theirs, to go
    // with the class given to the element above.
    ObjAt<FPObject>(p.heap, array.elementText)->partID = kPartText;
    Password(array.elementText);
    // Makes an empty one-dimensional array first and then lets AdjustArray grow it to n elements.
    // The strings lie behind the 4-byte count, so for n = 3 their handles are at offsets 4, 8 and
    // 12.
    auto fill = [&](void *slot, int32 n) {
        ASSERT_EQ(NumericArrayResize(numInt32, 1, slot, 0), mgNoErr);
        int32 start = 0, count = n;
        Bytes td = TD("[]string");
        ASSERT_EQ(AdjustArray(td.data(), static_cast<HandleSlot *>(slot)->get(), &start, &count, nullptr), 0);
        for (int32 i = 0; i < n; i++) TypedPanel::SetString(*static_cast<HandleSlot *>(slot)->get() + 4 + 4 * i, "pw");
    };
    fill(t->Operand(array), 3);
    // The default value gets 5 elements against 3 in the operate value, so a loop that used one
    // count for both would leave strings behind or run past the end.
    fill(Default(array, 4), 5);
    // The default element lies in the array's private data, at the first offset from 12 on that
    // suits a string.
    void *defaultElement = t->At(AlignDatum(TD("string").data(), ObjAt<ArrayRec>(p.heap, array.ddo)->privateData + 12));
    TypedPanel::SetString(defaultElement, "pw");
    ActionRec rec{};
    RootAction(kActEdit60, &rec);
    // Takes the count from the array itself, so the comparisons below also show that blanking
    // keeps the number of elements. The slot must hold a handle, since a null one is not handled.
    auto strings = [&](void *slot) {
        std::vector<std::string> out;
        UHandle h = static_cast<HandleSlot *>(slot)->get();
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        for (int32 i = 0; i < n; i++) out.push_back(StringAt(*h + 4 + 4 * i));
        return out;
    };
    EXPECT_EQ(strings(t->Operand(array)), std::vector<std::string>(3, ""));
    EXPECT_EQ(strings(Default(array, 4)), std::vector<std::string>(5, ""));
    EXPECT_EQ(StringAt(defaultElement), "");
}

// ---- Re-sizing after a text change ----

std::vector<int32> gResized;

TEST_F(EditSelTest, NumericsResizeToTheirTextForTheOpcodeAndContext) {
    const TypedPanel::Control a = Listed(t->Numeric("i32", Rect{10, 10, 30, 80}));
    const TypedPanel::Control b = Listed(t->Numeric("i32", Rect{40, 10, 60, 80}));
    Select(a.ddo);
    // Only the re-size hook is replaced by a recorder. The guard restores the earlier hooks when
    // the test ends, also when it ends early.
    EditSelHooks hooks{};
    hooks.resizeNumToText = [](ObjHeap, int32 numeric) {
        gResized.push_back(numeric);
        return 0;
    };
    ScopedHooks<EditSelHooks> guard(EditSelSetHooks, EditSelRestoreHooks, hooks);
    // Both controls are listed but only a is selected, so the table separates "every numeric" {a,
    // b} from "the selected one" {a}. The comparison includes the order of the calls.
    struct Case {
        const char *what;
        int32 action;
        int32 context;
        std::vector<int32> resized;
    } cases[] = {
        {"21 re-sizes every numeric", kActEditResize, 0, {a.ddo, b.ddo}},
        {"32 with a context re-sizes the selected one", kActEdit32, kEditCtxPaste, {a.ddo}},
        {"32 without a context re-sizes none", kActEdit32, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gResized.clear();
        ActionRec rec{};
        rec.edit.context = c.context;
        RootAction(c.action, &rec);
        EXPECT_EQ(gResized, c.resized);
        // The action must leave the caller's context as it was given.
        EXPECT_EQ(rec.edit.context, c.context);
    }
}

// ---- VI strings ----

// The scale of a slide, knob, ramp or graph is read with its control and
// reads nothing; a free scale reads its own tags around its parts, and a
// tag that fails ends it. Writing strings reads nothing.
TEST_F(EditSelTest, OnlyAFreeScaleReadsItsOwnStrings) {
    const int32 scale = p.New(kClassScale);
    p.Part(scale, kClassCosmetic, kPartScaleMarkers);
    const std::string free = "<CONTROL ID=143>\n<PARTS>\n</PARTS>\n</CONTROL>";
    // rest is the text left unread after the call: all of it when the scale reads nothing, "" when
    // it has consumed its own tags.
    struct Case {
        int32 partID;
        int32 op;
        std::string rest;
    } cases[] = {
        {kPartScale, kEditReadStrings, free},  {kPartXScale, kEditReadStrings, free},
        {kPartYScale, kEditReadStrings, free}, {kPartColourScale, kEditReadStrings, free},
        {0, kEditReadStrings, ""},             {0, kEditWriteStrings, free},
    };
    for (const Case &c : cases) {
        // Joins part and operation into one number, which tells the cases apart in a failure
        // message.
        SCOPED_TRACE(c.partID * 100 + c.op);
        ObjAt(p.heap, scale)->partID = int16(c.partID);
        VISText text(free);
        // The reply is 0 whether or not anything was read, so only the remaining text shows the
        // difference.
        EXPECT_EQ(text.Send(p.heap, scale, c.op), 0);
        EXPECT_EQ(text.Rest(), c.rest);
        EXPECT_EQ(text.status.errType, kVISErrNone);
    }
    ObjAt(p.heap, scale)->partID = 0;
    // A control tag with ID 80 does not match the scale, which accepts 143 above. The read stops
    // with a class error that names the scale, and the position stays at 0 because nothing was
    // consumed.
    VISText wrong("<CONTROL ID=80><PARTS></PARTS></CONTROL>");
    EXPECT_EQ(wrong.Send(p.heap, scale), kReplyWalkError);
    EXPECT_EQ(wrong.status.errType, kVISErrClassID);
    EXPECT_EQ(wrong.status.errObject, scale);
    EXPECT_EQ(wrong.state.position, 0);
}

TEST_F(EditSelTest, ALabelReportsOnlyAChangeOfItsBounds) {
    // The bounds are 2 by 2 pixels, too small for the text, so the first re-size is bound to
    // change them.
    const int32 label = t->TextPart(p.root, 0, Rect{10, 10, 12, 12});
    OnRoot(label);
    ActionRec rec{};
    EXPECT_EQ(RootAction(kActEditResize, &rec) & kReplyBoundsChanged, kReplyBoundsChanged);
    const Rect fitted = p.Bounds(label);
    EXPECT_NE(fitted, (Rect{10, 10, 12, 12}));
    // A fresh record, so nothing from the first request can suppress the report. The label already
    // fits, so its bounds stay and no change is reported.
    ActionRec again{};
    EXPECT_EQ(RootAction(kActEditResize, &again) & kReplyBoundsChanged, 0);
    EXPECT_EQ(p.Bounds(label), fitted);
}

TEST_F(EditSelTest, AnArraysIndexDisplaysTakeOneStyleAndStack) {
    // Two dimensions, so the array has one index display for each of ordinals 0 and 1.
    const TypedPanel::ArrayControl array = t->Array("[,]dbl", "dbl", Rect{100, 40, 120, 80}, 1, 2, 20, 20, 0xFFFFFF);
    // Drawn in list order: the second index display first, the first after it.
    auto display = [&](int32 ord, Rect r) {
        const int32 d = p.Part(array.ddo, kClassNumeric, kPartIndexDisplay, ord);
        p.SetBounds(d, r.top, r.left, r.bottom, r.right);
        return std::make_pair(d, t->TextPart(d, kPartNumText, r));
    };
    // Created before the first display to get the list order described above, so stacking has to
    // follow the ordinals and not the order in the list.
    const int32 second = p.Part(array.ddo, kClassNumeric, kPartIndexDisplay, 1);
    p.SetBounds(second, 140, 0, 156, 30);
    const auto first = display(0, Rect{100, 0, 116, 30});
    // The second display's text is the label's own: the style change
    // replaces it.
    const int32 secondText = p.Part(second, kClassLabel, kPartNumText);
    p.SetBounds(secondText, 140, 0, 156, 30);
    const Rect view{140, 0, 156, 30};
    ObjAt<LabelRec>(p.heap, secondText)->text =
        reinterpret_cast<UHandle>(TNew(&view, 0, "", 0, (*t->Record(first.second))->style.font, 0, 0xFFFFFF));
    // Frees the text that the label holds at the end of the test. It looks the handle up at that
    // moment, because the one from TNew is gone once the style change has replaced it.
    struct Owned {
        PanelBuild &p;
        int32 label;
        ~Owned() { TDispose(reinterpret_cast<TH>(ObjAt<LabelRec>(p.heap, label)->text.get())); }
    } owned{p, secondText};
    const int32 frame = p.Part(array.ddo, kClassCosmetic, kPartIndexFrame);
    p.SetBounds(frame, 98, 0, 170, 30);
    (*t->Record(first.second))->style.colour = 0xFF0000;
    // The first display is the model: its text colour, set to 0xFF0000 above, must reach the text
    // of the second.
    EXPECT_EQ(ChgIndexFontStyle(p.heap, array.ddo, first.first), 0);
    EXPECT_EQ((*t->Record(secondText))->style.colour, DColor(0xFF0000));
    const Rect firstR = p.Bounds(first.first), secondR = p.Bounds(second);
    // The second display starts at 140, well below the first one's original bottom of 116, and
    // must be moved up to touch it. The frame then ends 2 pixels below the second.
    EXPECT_EQ(secondR.top, firstR.bottom);
    EXPECT_EQ(p.Bounds(frame).bottom, secondR.bottom + 2);
}

// ---- Ranges of arrays and tables ----

// A numeric array value: its dimension sizes and its elements in row order.
struct Shape {
    // Values are kept as doubles for both element codes; the small integers used here are exact in
    // a double, so comparing with == is sound.
    std::vector<int32> sizes;
    std::vector<double> values;
    bool operator==(const Shape &o) const { return sizes == o.sizes && values == o.values; }
};
// Lets a failed comparison print the sizes and values instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Shape &s) {
    os << "[";
    for (int32 n : s.sizes) os << n << " ";
    os << "]{";
    for (double v : s.values) os << v << " ";
    return os << "}";
}

// Writes the shape into the array handle at slot as code (numFloat64 or numInt32).
void SetShape(void *slot, const Shape &s, int32 code) {
    // The number of elements is the product of the sizes, so {3, 3} needs nine values. The values
    // vector must hold at least that many, as it is read by index.
    int32 total = 1;
    for (int32 n : s.sizes) total *= n;
    const int32 dims = int32(s.sizes.size());
    ASSERT_EQ(NumericArrayResize(code, dims, slot, total), mgNoErr);
    UHandle h = static_cast<HandleSlot *>(slot)->get();
    std::memcpy(*h, s.sizes.data(), 4 * size_t(dims));
    // Elements start behind the size words, at 4 bytes per dimension. A dbl may need padding after
    // that, which AlignDatum adds; an i32 needs none.
    const int32 at = code == numFloat64 ? AlignDatum(TD("dbl").data(), 4 * dims) : 4 * dims;
    for (int32 i = 0; i < total; i++) {
        if (code == numFloat64) {
            std::memcpy(*h + at + 8 * i, &s.values[size_t(i)], 8);
        } else {
            const int32 v = int32(s.values[size_t(i)]);
            std::memcpy(*h + at + 4 * i, &v, 4);
        }
    }
}
// The caller must pass the dimension count and element code the array was written with, since the
// handle records neither. A null handle gives an empty Shape.
Shape ShapeAt(const void *slot, int32 dims, int32 code) {
    Shape s;
    UHandle h = static_cast<const HandleSlot *>(slot)->get();
    if (!h) return s;
    int32 total = 1;
    for (int32 d = 0; d < dims; d++) {
        int32 n = 0;
        std::memcpy(&n, *h + 4 * d, 4);
        s.sizes.push_back(n);
        total *= n;
    }
    const int32 at = code == numFloat64 ? AlignDatum(TD("dbl").data(), 4 * dims) : 4 * dims;
    for (int32 i = 0; i < total; i++) {
        if (code == numFloat64) {
            double v;
            std::memcpy(&v, *h + at + 8 * i, 8);
            s.values.push_back(v);
        } else {
            int32 v;
            std::memcpy(&v, *h + at + 4 * i, 4);
            s.values.push_back(v);
        }
    }
    return s;
}

class RangeTest : public EditSelTest {
protected:
    // The array's selection records, of dims words each.
    void SetRange(int32 array, const std::vector<int32> &start, const std::vector<int32> &end) {
        // The private data holds a handle to the start indices at offset 4 and one to the end
        // indices at offset 8. Each handle contains a word count followed by one index per
        // dimension.
        const int32 priv = ObjAt<ArrayRec>(p.heap, array)->privateData;
        for (int32 i = 0; i < 2; i++) {
            const std::vector<int32> &v = i ? end : start;
            // The new handle is handed to t->Keep, so a test does not dispose of it itself.
            UHandle h = t->Keep(DSNewHClr(4 + 4 * int32(v.size())));
            const int32 n = int32(v.size());
            std::memcpy(*h, &n, 4);
            std::memcpy(*h + 4, v.data(), 4 * v.size());
            const HandleSlot slot(h);
            std::memcpy(t->At(priv + 4 + 4 * i), &slot, 4);
        }
    }
    // Reads back the start (0) or end (1) record written by SetRange; both must have been set
    // before.
    std::vector<int32> RangeWords(int32 array, int32 which) {
        uint32 slot = 0;
        std::memcpy(&slot, t->At(ObjAt<ArrayRec>(p.heap, array)->privateData + 4 + 4 * which), 4);
        UHandle h = HandleSlot::SlotValueToHandle(slot);
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        std::vector<int32> out(static_cast<size_t>(n));
        std::memcpy(out.data(), *h + 4, 4 * size_t(n));
        return out;
    }
};

TEST_F(RangeTest, ArrayRangesAreCutCopiedAndPasted) {
    const Shape five{{5}, {0, 1, 2, 3, 4}};
    // The end index is exclusive. Cutting 1 to 3 from {0, 1, 2, 3, 4} removes 1 and 2; swapped
    // ends are put in order first, and an end of 99 is cut down to 5. A cut leaves an empty range
    // at its start. A copy reduces the control's own value to the range, {1, 2}, selected as 0 to
    // 2. Pasting three values over two gives 5 - 2 + 3 = 6 elements and selects the pasted ones, 1
    // to 4.
    struct Case {
        const char *what;
        int32 action;
        std::vector<int32> start, end;
        const char *srcType;   // paste: the source's type, and its value
        Shape src;
        Shape after;
        std::vector<int32> newStart, newEnd;
    } cases[] = {
        {"cut", kActEdit24, {1}, {3}, nullptr, {}, {{3}, {0, 3, 4}}, {1}, {1}},
        {"cut with swapped ends", kActEdit24, {3}, {1}, nullptr, {}, {{3}, {0, 3, 4}}, {1}, {1}},
        {"cut past the end", kActEdit24, {3}, {99}, nullptr, {}, {{3}, {0, 1, 2}}, {3}, {3}},
        {"copy", kActEdit25, {1}, {3}, nullptr, {}, {{2}, {1, 2}}, {0}, {2}},
        {"paste longer", kActEdit26, {1}, {3}, "[]dbl", {{3}, {7, 8, 9}}, {{6}, {0, 7, 8, 9, 3, 4}}, {1}, {4}},
        {"paste 3 over 5", kActEdit26, {0}, {5}, "[]dbl", {{3}, {7, 8, 9}}, {{3}, {7, 8, 9}}, {0}, {3}},
        {"paste converted", kActEdit26, {0}, {2}, "[]i32", {{2}, {1, 2}}, {{5}, {1, 2, 2, 3, 4}}, {0}, {2}},
        {"paste of a matrix refused", kActEdit26, {1}, {3}, "[,]dbl", {{1, 1}, {7}}, five, {1}, {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TypedPanel::ArrayControl a =
            Listed(t->Array("[]dbl", "dbl", Rect{10, 10, 30, 80}, 1, 3, 20, 20, 0xFFFFFF));
        SetShape(t->Operand(a), five, numFloat64);
        SetRange(a.ddo, c.start, c.end);
        Select(a.ddo);
        HandleSlot source{};
        ActionRec rec{};
        if (c.srcType) {
            // The source is built with the element code of its declared type, so the i32 case
            // makes the paste convert each value to the dbl of the control.
            SetShape(&source, c.src, std::string(c.srcType).find("i32") != std::string::npos ? numInt32 : numFloat64);
            rec.edit.typeHeap = p.heap;
            rec.edit.typeID = t->Type(c.srcType);
            // The record takes the address of the slot that holds the handle, not the handle
            // itself.
            rec.edit.value = &source;
        }
        const int32 reply = RootAction(c.action, &rec);
        EXPECT_EQ(reply & kReplyMemFull, 0);
        EXPECT_EQ(ShapeAt(t->Operand(a), 1, numFloat64), c.after);
        EXPECT_EQ(RangeWords(a.ddo, 0), c.newStart);
        EXPECT_EQ(RangeWords(a.ddo, 1), c.newEnd);
        // The source still belongs to the test after the paste, so the control must hold its own
        // copy of the elements.
        if (source.get()) DSDisposeHandle(source.get());
        EmptySelection(p.heap);
    }
}

TEST_F(RangeTest, CuttingAMatrixDeletesWholeRowsOrARowAndAColumn) {
    const Shape nine{{3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // A range that spans all columns removes its rows, and one that spans all rows removes its
    // columns. The range {1, 1} to {2, 2} covers only the 5 and spans neither, so row 1 (4, 5, 6)
    // and column 1 (2, 5, 8) both go and 1, 3, 7, 9 remain.
    struct Case {
        const char *what;
        std::vector<int32> start, end;
        Shape after;
    } cases[] = {
        {"a whole row", {1, 0}, {2, 3}, {{2, 3}, {1, 2, 3, 7, 8, 9}}},
        {"a whole column", {0, 1}, {3, 2}, {{3, 2}, {1, 3, 4, 6, 7, 9}}},
        {"a block in the middle", {1, 1}, {2, 2}, {{2, 2}, {1, 3, 7, 9}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TypedPanel::ArrayControl a =
            Listed(t->Array("[,]i32", "i32", Rect{10, 10, 30, 80}, 3, 3, 20, 20, 0xFFFFFF));
        SetShape(t->Operand(a), nine, numInt32);
        SetRange(a.ddo, c.start, c.end);
        Select(a.ddo);
        ActionRec rec{};
        EXPECT_EQ(RootAction(kActEdit24, &rec) & kReplyValueChanged, kReplyValueChanged);
        EXPECT_EQ(ShapeAt(t->Operand(a), 2, numInt32), c.after);
        EmptySelection(p.heap);
    }
}

TEST_F(RangeTest, AValueShorterThanItsSizesSayIsNotPasted) {
    const Shape five{{5}, {0, 1, 2, 3, 4}};
    const TypedPanel::ArrayControl a = Listed(t->Array("[]dbl", "dbl", Rect{10, 10, 30, 80}, 1, 3, 20, 20, 0xFFFFFF));
    SetShape(t->Operand(a), five, numFloat64);
    SetRange(a.ddo, {1}, {3});
    Select(a.ddo);
    HandleSlot source{};
    SetShape(&source, Shape{{3}, {7, 8, 9}}, numFloat64);
    // Overwrites the count of a source that has room for only 3 elements. Trusting the 1000 would
    // read far past the end of the handle, so the paste must measure the handle and leave the
    // target as it was.
    const int32 claimed = 1000;
    std::memcpy(*source.get(), &claimed, 4);
    ActionRec rec{};
    rec.edit.typeHeap = p.heap;
    rec.edit.typeID = t->Type("[]dbl");
    rec.edit.value = &source;
    EXPECT_EQ(RootAction(kActEdit26, &rec) & kReplyMemFull, 0);
    EXPECT_EQ(ShapeAt(t->Operand(a), 1, numFloat64), five);
    DSDisposeHandle(source.get());
}

// A table's cells: rows, columns and the texts row by row.
struct Cells {
    // The text of row r and column c is at index r * columns + c, the order in which the cell
    // handles lie in the array.
    int32 rows = 0, columns = 0;
    std::vector<std::string> texts;
    bool operator==(const Cells &o) const { return rows == o.rows && columns == o.columns && texts == o.texts; }
};
std::ostream &operator<<(std::ostream &os, const Cells &c) {
    os << c.rows << "x" << c.columns << "{";
    for (const std::string &s : c.texts) os << "'" << s << "' ";
    return os << "}";
}

class TableTest : public EditSelTest {
protected:
    // A table of rows x columns cells "r,c", its selection (start row,
    // start column, end row, end column) in its private data.
    TypedPanel::Control Table(int32 rows, int32 columns, std::vector<int32> selection) {
        // The cell texts name their original position, so a result shows directly which rows and
        // columns survived.
        const TypedPanel::Control c = Listed(t->Add(kClassTable, "[,]string", Rect{100, 10, 200, 200}));
        std::vector<std::string> texts;
        for (int32 r = 0; r < rows; r++)
            for (int32 col = 0; col < columns; col++) texts.push_back(std::to_string(r) + "," + std::to_string(col));
        SetCells(t->Operand(c), Cells{rows, columns, texts});
        const int32 at = t->Private(int32(sizeof(TablePrivate)), 4);
        TablePrivate view{};
        // Copies the whole selection field, so the vector must have four entries or the copy reads
        // beyond it.
        std::memcpy(&view.selection, selection.data(), sizeof view.selection);
        std::memcpy(t->At(at), &view, sizeof view);
        // The table finds its private data through the offset stored in this field, and Selection
        // goes the same way to read it back.
        ObjField<be32>(p.heap, c.ddo, kTableValueAt) = at;
        return c;
    }
    static void SetCells(void *slot, const Cells &c) {
        Bytes td = TD("[,]string");
        // As with string arrays, an empty array is made first and then grown. Two size words come
        // before the cells, so cell i is at 8 + 4 * i; in a 3 by 3 table "1,2" has index 5 and
        // offset 28.
        int32 start[2] = {0, 0}, count[2] = {c.rows, c.columns};
        ASSERT_EQ(NumericArrayResize(numInt32, 2, slot, 0), mgNoErr);
        ASSERT_EQ(AdjustArray(td.data(), static_cast<HandleSlot *>(slot)->get(), start, count, nullptr), 0);
        for (size_t i = 0; i < c.texts.size(); i++)
            TypedPanel::SetString(*static_cast<HandleSlot *>(slot)->get() + 8 + 4 * i, c.texts[i]);
    }
    // Expects a table that has a value: the sizes are read without a check for a null handle.
    static Cells CellsAt(const void *slot) {
        Cells c;
        UHandle h = static_cast<const HandleSlot *>(slot)->get();
        std::memcpy(&c.rows, *h, 4);
        std::memcpy(&c.columns, *h + 4, 4);
        for (int32 i = 0; i < c.rows * c.columns; i++) c.texts.push_back(StringAt(*h + 8 + 4 * i));
        return c;
    }
    std::vector<int32> Selection(const TypedPanel::Control &c) {
        std::vector<int32> v(4);
        std::memcpy(v.data(), t->At(ObjField<be32>(p.heap, c.ddo, kTableValueAt) + int32(offsetof(TablePrivate, selection))), 16);
        return v;
    }
};

TEST_F(TableTest, TableRangesAreCutCopiedAndPastedWithoutSwapping) {
    // Unlike an array's, the ends stay as given. Rows 3 to 1 make a count of -2, so the cut adds
    // two empty rows and the table grows from 3 to 5. A copy of no rows leaves the cells alone but
    // still reports a change. Pasting one row over a block of two drops row 0 and writes "a" and
    // "b" into the first two cells of the next row, whose third cell "1,2" stays.
    struct Case {
        const char *what;
        int32 action;
        std::vector<int32> selection;
        Cells src;             // paste: the source cells
        Cells after;
        std::vector<int32> newSelection;
    } cases[] = {
        {"cut whole rows", kActEdit24, {1, 0, 2, 3}, {}, {2, 3, {"0,0", "0,1", "0,2", "2,0", "2,1", "2,2"}}, {1, 0, 1, 3}},
        {"cut whole columns", kActEdit24, {0, 2, 3, 3}, {}, {3, 2, {"0,0", "0,1", "1,0", "1,1", "2,0", "2,1"}},
         {0, 2, 3, 2}},
        // Swapped row ends are not put in order: the rows are inserted.
        {"cut with swapped rows", kActEdit24, {3, 0, 1, 3}, {},
         {5, 3, {"0,0", "0,1", "0,2", "1,0", "1,1", "1,2", "2,0", "2,1", "2,2", "", "", "", "", "", ""}},
         {3, 0, 3, 3}},
        {"copy of no rows", kActEdit25, {1, 1, 1, 3}, {},
         {3, 3, {"0,0", "0,1", "0,2", "1,0", "1,1", "1,2", "2,0", "2,1", "2,2"}}, {1, 1, 1, 3}},
        {"copy", kActEdit25, {1, 1, 3, 3}, {}, {2, 2, {"1,1", "1,2", "2,1", "2,2"}}, {0, 0, 2, 2}},
        {"paste a row over two", kActEdit26, {0, 0, 2, 2}, {1, 2, {"a", "b"}},
         {2, 3, {"a", "b", "1,2", "2,0", "2,1", "2,2"}}, {0, 0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TypedPanel::Control table = Table(3, 3, c.selection);
        Select(table.ddo);
        HandleSlot source{};
        ActionRec rec{};
        // A source without rows marks a cut or copy, which needs no value in the record.
        if (c.src.rows) {
            SetCells(&source, c.src);
            rec.edit.typeHeap = p.heap;
            rec.edit.typeID = t->Type("[,]string");
            rec.edit.value = &source;
        }
        EXPECT_EQ(RootAction(c.action, &rec) & (kReplyValueChanged | kReplyMemFull), kReplyValueChanged);
        EXPECT_EQ(CellsAt(t->Operand(table)), c.after);
        EXPECT_EQ(Selection(table), c.newSelection);
        // The cells are handles of their own, so the source is released through its type
        // description, which frees the strings along with the array. Disposing of the outer handle
        // alone would leak them.
        if (source.get()) {
            Bytes td = TD("[,]string");
            DeflateData(td.data(), reinterpret_cast<UPtr>(&source), reinterpret_cast<UPtr>(&source) + 4);
        }
        EmptySelection(p.heap);
    }
}

std::vector<std::vector<int32>> gCellSizes;

TEST_F(TableTest, ADividerDragResizesItsRowOrColumnAndRefusesBelowThreePixels) {
    // Each cell answers as 40 wide and 10 high, also after a new size has been set, because the
    // second hook only records its arguments.
    EditSelHooks hooks{};
    hooks.tableCellSize = [](ObjHeap, int32, int32, int32, int32 *w, int32 *h) {
        *w = 40;
        *h = 10;
        return true;
    };
    hooks.tableSetCellSize = [](ObjHeap, int32, int32 row, int32 column, int32 selector, int32 size) {
        gCellSizes.push_back({row, column, selector, size});
    };
    ScopedHooks<EditSelHooks> guard(EditSelSetHooks, EditSelRestoreHooks, hooks);
    // Sizes follow from the 40 by 10 cells: a row dragged by -8 would be 2 high and is refused, by
    // -7 it is 3 and accepted; a column dragged by 5 becomes 45. A plain drag shifts the divider
    // by the delta, 150 - 7 = 143. With kDropWholeRange it is placed anew from the cells: the
    // content starts at 100, so the bottom of row 1 is 100 + 2 * 10 = 120. In the recorded calls
    // 32 goes with heights and 16 with widths.
    struct Case {
        const char *what;
        int32 row, column;
        uint32 tableFlags;
        uint16 dropFlags;
        Point delta;
        std::vector<std::vector<int32>> set;
        Rect divider;          // after the drag (it starts at {150, 10, 151, 200})
        int32 top = 0;         // the view's first row
    } cases[] = {
        {"row lower than 3 pixels", 1, kTableAllCells, 0, 0, Point{-8, 0}, {}, Rect{150, 10, 151, 200}},
        {"row of 3 pixels", 1, kTableAllCells, 0, 0, Point{-7, 0}, {{1, -2, 32, 3}}, Rect{143, 10, 144, 200}},
        {"no vertical move", 1, kTableAllCells, 0, 0, Point{0, 9}, {}, Rect{150, 10, 151, 200}},
        {"column narrower than 3 pixels", kTableAllCells, 0, 0, 0, Point{0, -38}, {}, Rect{150, 10, 151, 200}},
        {"column", kTableAllCells, 0, 0, 0, Point{0, 5}, {{-2, 0, 16, 45}}, Rect{150, 15, 151, 205}},
        {"selected rows", 1, kTableAllCells, 0, kDropWholeRange, Point{4, 0},
         {{0, -2, 32, 14}, {1, -2, 32, 14}, {2, -2, 32, 14}}, Rect{120, 10, 121, 200}},
        {"header row", -1, kTableAllCells, kTableColumnHeaders, kDropWholeRange, Point{4, 0},
         {{-2, -2, 32, 14}}, Rect{110, 10, 113, 200}},
        // The view's first row is the last index there is: the walk to the
        // divider ends on it.
        {"the last row", INT32_MAX, kTableAllCells, 0, kDropWholeRange, Point{4, 0}, {{-2, -2, 32, 14}},
         Rect{110, 10, 111, 200}, INT32_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The selection covers the whole 3 by 3 table, so a drag of the whole range has rows 0, 1
        // and 2 to re-size.
        const TypedPanel::Control table = Table(3, 3, {0, 0, 3, 3});
        TablePrivateOf(p.heap, table.ddo)->topRow = c.top;
        p.SetFlags(table.ddo, c.tableFlags);
        const int32 cells = p.Part(table.ddo, kClassCosmetic, kPartContent);
        // The top of this content part, 100, is the origin from which the rows down to the divider
        // are measured.
        p.SetBounds(cells, 100, 10, 200, 200);
        const int32 divider = p.Part(table.ddo, kClassDDO, 0);
        p.SetBounds(divider, 150, 10, 151, 200);
        // The divider has a part with the same bounds, so that it has something of its own to move
        // along with it.
        p.SetBounds(p.Part(divider, kClassCosmetic, kPartNone), 150, 10, 151, 200);
        // Row and column tell the table which cell edge the divider belongs to; the direction that
        // is not dragged holds kTableAllCells.
        ObjField<be32>(p.heap, table.ddo, kTableDividerRowAt) = c.row;
        ObjField<be32>(p.heap, table.ddo, kTableDividerColumnAt) = c.column;
        ObjField<be32>(p.heap, table.ddo, kTableDividerAt) = divider;
        // The divider is selected and not the table, so the move has to find its way from the
        // divider to the table that owns it.
        Select(divider);
        gCellSizes.clear();
        // The table redraws its cells after the drag.
        operated::DrawScope scope;
        ActionRec rec{};
        rec.drop.delta = c.delta;
        rec.drop.dropFlags = c.dropFlags;
        const int32 reply = MoveSelected(&rec);
        // A refused drag, or one without movement in the divider's direction, sets no size and
        // therefore must not ask for a redraw.
        EXPECT_EQ(reply & kReplyRedrawObject, c.set.empty() ? 0 : kReplyRedrawObject);
        EXPECT_EQ(gCellSizes, c.set);
        EXPECT_EQ(p.Bounds(divider), c.divider);
        EmptySelection(p.heap);
    }
}

}  // namespace
