// Tests of panel objects in VI heaps: creation by class name, copies within
// one scratch reservation, disposal, and the check of a stored panel, on
// panels built here in memory with the heap moving at every allocation.
#include <algorithm>
#include <functional>
#include <string>

#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/panelheap.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "tests/exec/exectest.h"

// A panel heap is addressed by offsets from its start, not by pointers, because any allocation may
// relocate its data while the move switch is on. The first tests create, copy and dispose of
// single objects and read the raw bytes back. The later ones build a small valid Panel, change it
// by writing at offsets, and compare the one result CheckPanelHeap gives; the table tests take a
// fresh Panel for each check, so no row depends on an earlier one. Two settings live outside any
// one heap and must be undone: the move switch, which the fixture handles, and the error hook,
// which the last test reserves and releases.
QB_PLATFORM_TESTS(complete);

namespace {

// The reference points straight into the heap's data, so it is good only until the next allocation
// in that heap. A statement such as W(p.heap, ...) = p.List(...) still works because C++17
// evaluates the right side of an assignment first: the list is allocated, the heap moves, and only
// then is the address formed. Binding the result to a named reference before an allocation would
// break this.
be32 &W(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*heap) + object + at);
}

// Every allocation moves the heap for the life of a test.
class MovingHeaps : public ::testing::Test {
protected:
    void SetUp() override { ObjHeapSetMoveOnAlloc(true); }
    // The switch names no heap, so leaving it on would carry over into whatever test runs next in
    // the process.
    void TearDown() override { ObjHeapSetMoveOnAlloc(false); }
};

int32 CountObjects(ObjHeap heap) {
    // The callback captures nothing, and a static local can be used inside it without a capture.
    // Being static it keeps its value between calls, hence the reset before each walk. Callers
    // compare two counts rather than expect an absolute number, so objects a new heap already
    // holds do not matter.
    static int32 n;
    n = 0;
    BroadcastCall(heap, [](ObjHeap, int32, int32) { n++; });
    return n;
}

// ---- Creation, copies, disposal ----

using PanelObjects = MovingHeaps;

TEST_F(PanelObjects, NewObjectsAreClearedAndOfTheirClassesSize) {
    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    ASSERT_NE(heap, nullptr);
    const struct {
        const char *name;
        DpID id;
        int32 size;
    } cases[] = {{"Label", 10, 40}, {"Front Panel", 76, 76}, {"Graph/Chart", 94, 100}, {"List", 7, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Kept only to compare addresses. After the next allocation it may point at released
        // memory, so it must not be read through.
        const uint8 *data = reinterpret_cast<const uint8 *>(*heap);
        const int32 object = NewVIObjectC(heap, c.name, FourCC("QBCT"));
        EXPECT_NE(reinterpret_cast<const uint8 *>(*heap), data) << "the heap moved";
        ASSERT_NE(object, 0);
        EXPECT_EQ(ObjDpID(heap, object), c.id);
        EXPECT_EQ(GetObjSize(heap, object), c.size);
        // The data address is taken again here because the creation above moved the heap; the
        // offset in object is still valid.
        const uint8 *p = reinterpret_cast<const uint8 *>(*heap) + object;
        for (int32 i = 0; i < c.size; i++) ASSERT_EQ(p[i], 0) << i;
    }
    const int32 before = CountObjects(heap);
    // The misspelling and the longer "Label2" show that a name must match as a whole: sharing a
    // beginning with "Label" is not enough.
    for (const char *unknown : {"Lable", "BadProc", "", "Label2"}) EXPECT_EQ(NewVIObjectC(heap, unknown, 0), 0);
    EXPECT_EQ(CountObjects(heap), before) << "an unknown class creates nothing";
    EXPECT_TRUE(Asserts([] { EXPECT_EQ(NewVIObjectC(nullptr, "Label", 0), 0); }));
    DisposeObjHeap(heap);
}

// Inside one reservation an object reached twice is copied once, and each
// copy names its source; a new reservation copies again. The heaps move at
// every allocation, so a copy that kept a pointer across one would fail
// under the sanitizers.
TEST_F(PanelObjects, CopiesInOneScratchReservationAreMadeOnce) {
    ObjHeap src = NewObjHeap(2000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    ObjHeap dst = NewObjHeap(200, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    ASSERT_TRUE(src && dst);
    const int32 label = NewVIObjectC(src, "Label", 0), numeric = NewVIObjectC(src, "Numeric", 0);
    // A recognisable value in the source, so that the comparison at the same offset of the copy
    // shows that contents were carried over and not just the class.
    W(src, label, 16) = 0x00050006;
    // Source and destination each get their own reservation, and both stay held across all the
    // copies that are meant to share results.
    ASSERT_TRUE(ReserveScratch(src, 1));
    ASSERT_TRUE(ReserveScratch(dst, 1));
    const int32 copy = CopyVIObject(src, label, dst);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(CopyVIObject(src, label, dst), copy) << "the same copy again";
    const int32 other = CopyVIObject(src, numeric, dst);
    EXPECT_NE(other, copy);
    EXPECT_EQ(ObjDpID(dst, copy), kClassLabel);
    EXPECT_EQ(int32(W(dst, copy, 16)), 0x00050006);
    // The header lies kObjHeaderSize bytes before the offset that names an object, hence the
    // subtraction. Its scratch field in the destination holds the offset of the source object,
    // here label.
    EXPECT_EQ(int32(reinterpret_cast<ObjHeader *>(reinterpret_cast<uint8 *>(*dst) + copy - kObjHeaderSize)->scratch),
              label)
        << "the copy names its source";
    ReleaseScratch(dst);
    ReleaseScratch(src);
    // Counted after the first round, so dst already holds copy and other; the new round must add
    // exactly one to that.
    const int32 before = CountObjects(dst);
    ASSERT_TRUE(ReserveScratch(src, 1));
    ASSERT_TRUE(ReserveScratch(dst, 1));
    const int32 again = CopyVIObject(src, label, dst);
    EXPECT_NE(again, 0);
    // The first copy is still allocated, so a different offset means a second object was made and
    // the record of the earlier round was not used.
    EXPECT_NE(again, copy);
    EXPECT_EQ(CountObjects(dst), before + 1);
    ReleaseScratch(dst);
    ReleaseScratch(src);
    // A copy within one heap.
    ASSERT_TRUE(ReserveScratch(src, 1));
    // Source and destination are the same heap, so a single reservation serves both sides, and the
    // repeated call must still find the first copy.
    const int32 inPlace = CopyVIObject(src, numeric, src);
    EXPECT_NE(inPlace, 0);
    EXPECT_EQ(CopyVIObject(src, numeric, src), inPlace);
    ReleaseScratch(src);
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(CopyVIObject(src, 0, dst), 0); }));
    DisposeObjHeap(src);
    DisposeObjHeap(dst);
}

TEST_F(PanelObjects, DisposalEndsTheClassUseFirst) {
    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    const int32 label = NewVIObjectC(heap, "Label", 0);
    const int32 before = CountObjects(heap);
    EXPECT_EQ(DisposeVIObject(heap, label), 0);
    // The offset is looked up after disposal on purpose: a freed block has to answer with class 0,
    // not with the class it had before.
    EXPECT_EQ(ObjDpID(heap, label), 0);
    EXPECT_EQ(CountObjects(heap), before - 1);
    EXPECT_TRUE(Asserts([&] { DisposeVIObject(heap, 0); }));
    EXPECT_EQ(OHInit(), 0);
    DisposeObjHeap(heap);
}

// ---- The check of a stored panel ----

// A sound panel: the root record, the panel root with its element and
// object lists, a controller, its numeric with a label among its parts, a
// selection and a blink list.
struct Panel {
    // This initializer runs before the constructor body, so Make and List can already use the heap
    // there. The other members are offsets and stay right when it moves. The destructor disposes
    // of the heap, so a Panel is handed on by reference; a copy would dispose of the same heap
    // twice.
    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
    int32 root = 0, dco = 0, num = 0, label = 0, parts = 0, elements = 0, objects = 0, selection = 0;

    Panel() {
        root = Make("Front Panel");
        dco = Make("FrontPanelDataController");
        num = Make("Numeric");
        label = Make("Label");
        parts = List({label});
        // The element list and the object list hold the same entry but are separate blocks, so a
        // damage to one leaves the other intact.
        elements = List({dco});
        objects = List({dco});
        selection = List({});
        W(heap, Ext(), offsetof(ObjHeapHdrExtension, topObject)) = root;
        W(heap, Ext(), offsetof(ObjHeapHdrExtension, selection)) = selection;
        W(heap, root, offsetof(FrontPanelObj, elements)) = elements;
        W(heap, root, offsetof(FrontPanelObj, objects)) = objects;
        // Controller and display are linked both ways: ddo in dco names num, and the owner of num
        // is dco. The check needs both links, and cases below break one at a time.
        W(heap, dco, offsetof(FPDCORec, dco.owner)) = root;
        W(heap, dco, offsetof(FPDCORec, ddo)) = num;
        W(heap, num, offsetof(FPObject, owner)) = dco;
        W(heap, num, offsetof(FPObject, parts)) = parts;
        W(heap, label, offsetof(FPObject, owner)) = num;
    }
    ~Panel() { DisposeObjHeap(heap); }

    int32 Ext() const { return (*heap)->root; }
    int32 Make(const char *name) { return NewVIObjectC(heap, name, 0); }
    int32 List(std::initializer_list<int32> entries) {
        // One word for the count and one for each entry, with a floor of 8 bytes. An empty list
        // would need 4 and gets 8, one entry takes exactly 8, and three take 16.
        const int32 list = NewObject(heap, std::max(8, 4 + 4 * int32(entries.size())), kClassList);
        W(heap, list, 0) = int32(entries.size());
        int32 at = 4;
        for (int32 e : entries) {
            W(heap, list, at) = e;
            at += 4;
        }
        return list;
    }
    // A chain of n numerics below the label's owner, each owned by the one
    // before; returns the last.
    int32 Chain(int32 n) {
        // The new numerics are linked by owner alone and appear in no parts list. num has two
        // owners above it, dco and root, so the last of n links has n + 2: Chain(1) gives an
        // object with three.
        int32 owner = num;
        for (int32 i = 0; i < n; i++) {
            const int32 next = Make("Numeric");
            W(heap, next, offsetof(FPObject, owner)) = owner;
            owner = next;
        }
        return owner;
    }
};

TEST_F(MovingHeaps, ASoundPanelPassesTheCheck) {
    Panel p;
    EXPECT_EQ(CheckPanelHeap(p.heap), mgNoErr);
    // A hot key bound to the control's display.
    W(p.heap, p.root, offsetof(FrontPanelObj, hotKeys)) = p.List({0, p.num, 0});
    // Zeros are allowed among the hot keys, whereas a zero in the object list makes the panel
    // malformed.
    EXPECT_EQ(CheckPanelHeap(p.heap), mgNoErr);
    // A graph whose legend draws with a label of its own.
    const int32 graph = p.Make("Graph/Chart");
    W(p.heap, graph, offsetof(FPObject, owner)) = p.dco;
    const int32 legendLabel = p.Make("Label");
    W(p.heap, legendLabel, offsetof(FPObject, owner)) = graph;
    // The legend's label is named by the word at offset 72 and owned by the graph, without being
    // in a parts list. The damage cases put a wrong object in the same word.
    W(p.heap, graph, 72) = legendLabel;
    EXPECT_EQ(CheckPanelHeap(p.heap), mgNoErr);
    // Objects down to the deepest level a path can name still pass.
    p.Chain(kObjMaxOwnerDepth - 2);
    // With kObjMaxOwnerDepth - 2 links the last numeric has exactly kObjMaxOwnerDepth owners above
    // it. The damage case uses one link more and must fail, so the two tests fix the limit from
    // both sides.
    EXPECT_EQ(CheckPanelHeap(p.heap), mgNoErr);
}

TEST_F(MovingHeaps, EachDamageMakesThePanelMalformed) {
    const struct {
        const char *what;
        std::function<void(Panel &)> damage;
    } cases[] = {
        {"no top object", [](Panel &p) { W(p.heap, p.Ext(), 0) = 0; }},
        {"top object not a panel root", [](Panel &p) { W(p.heap, p.Ext(), 0) = p.num; }},
        {"top object inside a block", [](Panel &p) { W(p.heap, p.Ext(), 0) = p.root + 4; }},
        {"selection not a list", [](Panel &p) { W(p.heap, p.Ext(), offsetof(ObjHeapHdrExtension, selection)) = p.num; }},
        {"blink list names a list", [](Panel &p) {
             // The blink list itself is well formed; its single entry is at fault, since it names
             // the selection list and not a panel object.
             W(p.heap, p.Ext(), offsetof(ObjHeapHdrExtension, blinkList)) = p.List({p.selection});
         }},
        {"show-hidden object past the heap",
         [](Panel &p) { W(p.heap, p.Ext(), offsetof(ObjHeapHdrExtension, showHiddenObj)) = 0x7ffffff0; }},
        {"a second panel root", [](Panel &p) { p.Make("Front Panel"); }},
        {"the root owned", [](Panel &p) { W(p.heap, p.root, offsetof(FPObject, owner)) = p.dco; }},
        {"an object without owner", [](Panel &p) { W(p.heap, p.label, offsetof(FPObject, owner)) = 0; }},
        {"an owner that is a list", [](Panel &p) { W(p.heap, p.label, offsetof(FPObject, owner)) = p.parts; }},
        {"an owner that is a cosmetic",
         [](Panel &p) {
             const int32 l2 = p.Make("Label");
             W(p.heap, l2, offsetof(FPObject, owner)) = p.label;
         }},
        {"owners in a cycle", [](Panel &p) { W(p.heap, p.dco, offsetof(FPObject, owner)) = p.num; }},
        {"owners deeper than a path", [](Panel &p) { p.Chain(kObjMaxOwnerDepth - 1); }},
        {"a controller owned by a cosmetic", [](Panel &p) { W(p.heap, p.dco, 4) = p.label; }},
        {"parts not a list", [](Panel &p) { W(p.heap, p.num, offsetof(FPObject, parts)) = p.label; }},
        {"a part count past its block", [](Panel &p) { W(p.heap, p.parts, 0) = 3; }},
        {"a negative part count", [](Panel &p) { W(p.heap, p.parts, 0) = -1; }},
        {"a part naming another owner", [](Panel &p) { W(p.heap, p.label, offsetof(FPObject, owner)) = p.dco; }},
        {"a part that is no object", [](Panel &p) { W(p.heap, p.parts, 4) = 12; }},
        {"elements naming a display", [](Panel &p) { W(p.heap, p.elements, 4) = p.num; }},
        {"an element list that is no list",
         [](Panel &p) { W(p.heap, p.root, offsetof(FrontPanelObj, elements)) = p.dco; }},
        {"a zero in the object list", [](Panel &p) { W(p.heap, p.objects, 4) = 0; }},
        {"too many hot keys",
         [](Panel &p) {
             // The block is made large enough for all kHotKeySlots + 1 entries, so the count fits
             // its block and only the limit on hot keys can refuse it.
             const int32 keys = NewObject(p.heap, 4 + 4 * (kHotKeySlots + 1), kClassList);
             W(p.heap, keys, 0) = kHotKeySlots + 1;
             W(p.heap, p.root, offsetof(FrontPanelObj, hotKeys)) = keys;
         }},
        {"a hot key naming a controller",
         [](Panel &p) { W(p.heap, p.root, offsetof(FrontPanelObj, hotKeys)) = p.List({0, p.dco}); }},
        // A hot key binds a control: the display of a front-panel controller.
        {"a hot key naming a part of a control",
         [](Panel &p) {
             // The new numeric is of a class that can be a display, but its owner is num and not a
             // controller.
             const int32 part = p.Chain(1);
             W(p.heap, p.root, offsetof(FrontPanelObj, hotKeys)) = p.List({0, part});
         }},
        {"a hot key naming a display its controller does not hold",
         [](Panel &p) {
             const int32 other = p.Make("Boolean");
             // The owner is right, yet ddo in dco still names num, so the controller does not hold
             // this Boolean.
             W(p.heap, other, offsetof(FPObject, owner)) = p.dco;
             W(p.heap, p.root, offsetof(FrontPanelObj, hotKeys)) = p.List({other});
         }},
        {"a controller's display that is a label", [](Panel &p) { W(p.heap, p.dco, offsetof(FPDCORec, ddo)) = p.label; }},
        {"a controller's display owned elsewhere",
         [](Panel &p) {
             const int32 other = p.Make("Boolean");
             // The reverse of the hot key case above: the controller names this Boolean as its
             // display, but the Boolean names the root as its owner.
             W(p.heap, other, offsetof(FPObject, owner)) = p.root;
             W(p.heap, p.dco, offsetof(FPDCORec, ddo)) = other;
         }},
        {"an array element that is a list",
         [](Panel &p) {
             const int32 a = p.Make("Array");
             W(p.heap, a, offsetof(FPObject, owner)) = p.dco;
             W(p.heap, a, offsetof(ArrayRec, element)) = p.parts;
         }},
        {"a cluster's elements naming a controller",
         [](Panel &p) {
             const int32 c = p.Make("Cluster");
             W(p.heap, c, offsetof(FPObject, owner)) = p.dco;
             W(p.heap, c, offsetof(ClusterRec, elements)) = p.List({p.dco});
         }},
        {"frames past a multi-cosmetic",
         [](Panel &p) {
             const int32 m = p.Make("MultiCosmetic");
             W(p.heap, m, offsetof(FPObject, owner)) = p.root;
             // The value is 0x00020000, a 2 in the upper half of the word and 0 in the lower. The
             // object keeps the size it was made with, so the frames it now claims do not fit.
             W(p.heap, m, 36) = 2 << 16;
         }},
        {"a graph's legend label that is a numeric",
         [](Panel &p) {
             const int32 g = p.Make("Graph/Chart");
             W(p.heap, g, offsetof(FPObject, owner)) = p.dco;
             W(p.heap, g, 72) = p.num;
         }},
        {"a graph's legend label that is a cosmetic without text",
         [](Panel &p) {
             const int32 g = p.Make("Graph/Chart");
             W(p.heap, g, offsetof(FPObject, owner)) = p.dco;
             const int32 c = p.Make("Cosmetic");
             // Owned by the graph just as the accepted legend label is, which leaves the class as
             // the only thing wrong.
             W(p.heap, c, offsetof(FPObject, owner)) = g;
             W(p.heap, g, 72) = c;
         }},
        {"an object smaller than its class",
         [](Panel &p) {
             // NewObject takes the size from its caller, which makes a short object possible: 20
             // bytes here, against the 40 the creation test expects of a Label.
             const int32 l = NewObject(p.heap, 20, kClassLabel);
             W(p.heap, l, 4) = p.root;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Panel p;
        // Checked before the damage as well, so that a failure afterwards can only come from the
        // damage.
        ASSERT_EQ(CheckPanelHeap(p.heap), mgNoErr);
        c.damage(p);
        EXPECT_EQ(CheckPanelHeap(p.heap), mgErrBadHeap);
    }
}

// A part a control hands a text, an index, colours or its own value when it
// draws or shows it must be of a class that takes it; a part of another role
// may be of any class.
TEST_F(MovingHeaps, APartTakesWhatItsControlHandsIt) {
    const struct {
        const char *control;
        // The control's class decides whether an id has a role. kPartText refuses a Numeric on a
        // Tag but accepts one on a Graph/Chart, which hands that part nothing.
        int32 partID;
        const char *part;
        bool loads;
    } cases[] = {
        {"String", kPartText, "Label", true},
        {"String", kPartText, "SelLabel", true},
        {"String", kPartText, "Path", false},
        {"Tag", kPartText, "Numeric", false},
        {"Path", kPartText, "String", false},
        {"Path", kPartBrowse, "Label", false},
        {"Path", kPartBrowse, "MultiCosmetic", true},
        {"Numeric", kPartNumText, "Label", true},
        {"Numeric", kPartNumText, "Numeric", false},
        {"Numeric", kPartRangeIndicator, "Label", false},
        {"Numeric", kPartIncFirst, "Cosmetic", true},
        {"Color Box", kPartColour, "Cosmetic", true},
        {"Color Ramp", kPartColour, "Boolean", false},
        {"Ring", kPartRingTexts, "MultiLabel", true},
        {"Ring", kPartRingTexts, "Label", false},
        {"Ring", kPartRingPicts, "BigMultiCosmetic", true},
        {"Ring", kPartRingPicts, "Cosmetic", false},
        {"Boolean", kPartBoolImage, "BigMultiCosmetic", true},
        {"Boolean", kPartBoolText, "MultiLabel", true},
        {"Boolean", kPartBoolText, "Label", false},
        {"Boolean", kPartBoolImage, "String", false},
        {"Slide", kPartThumb, "SelLabel", false},
        {"Knob", kPartDigDisplay, "Numeric", true},
        {"Knob", kPartDigDisplay, "Label", false},
        {"Cluster", kPartRangeIndicator, "Label", false},
        {"Type Definition", kPartTypeDefInner, "Numeric", true},
        {"Type Definition", kPartTypeDefInner, "Label", false},
        {"String", kPartLabel, "Label", true},
        {"Graph/Chart", kPartText, "Numeric", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " part " + std::to_string(c.partID) + " a " + c.part);
        Panel p;
        const int32 control = p.Make(c.control);
        const int32 part = p.Make(c.part);
        // Creation answers 0 for an unknown class name, so a misspelt row stops here instead of
        // writing its links at the start of the heap.
        ASSERT_NE(control, 0);
        ASSERT_NE(part, 0);
        const int32 parts = p.List({part});
        W(p.heap, control, offsetof(FPObject, owner)) = p.dco;
        W(p.heap, control, offsetof(FPObject, parts)) = parts;
        W(p.heap, part, offsetof(FPObject, owner)) = control;
        // The id goes in before the check, since it is what selects the class rule; owner and
        // parts already agree, so the part's class alone decides the result.
        ObjAt(p.heap, part)->partID = int16(c.partID);
        EXPECT_EQ(CheckPanelHeap(p.heap), c.loads ? mgNoErr : mgErrBadHeap);
    }
}

// The part ids an object can hold: the panel root, no object's part, only
// 0; a control any part id of the vocabulary (0-83, 8001-8015), also one
// that gives it no role where it is; no object one outside it.
TEST_F(MovingHeaps, PartIDsTheRootAndAControlCanHold) {
    const struct {
        // Held wider than the 16-bit field it is cast to; all rows lie within -32768 to 32767, so
        // the cast changes none of them. The rows sit on both sides of the gaps: 83 and 84, 8000
        // below the upper range, 8015 and 8016.
        int32 partID;
        bool rootLoads, controlLoads;
    } cases[] = {
        {0, true, true},
        {kPartLabel, false, true},
        {kPartScaleMarkers, false, true},
        {kPartLegend, false, true},
        {83, false, true},
        {84, false, false},
        {8000, false, false},
        {kPartDigDisplay, false, true},
        {8015, false, true},
        {8016, false, false},
        {-1, false, false},
        {32767, false, false},
        {-32768, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.partID);
        {
            // Each place gets its own scope and Panel, so an id refused on the root cannot hide
            // the result for the control or its part.
            Panel p;
            ObjAt(p.heap, p.root)->partID = int16(c.partID);
            EXPECT_EQ(CheckPanelHeap(p.heap), c.rootLoads ? mgNoErr : mgErrBadHeap) << "on the root";
        }
        {
            Panel p;
            ObjAt(p.heap, p.num)->partID = int16(c.partID);
            EXPECT_EQ(CheckPanelHeap(p.heap), c.controlLoads ? mgNoErr : mgErrBadHeap) << "on the control";
        }
        {
            // The part is a Label under a Numeric. A Label with kPartDigDisplay is refused under a
            // Knob in the test above, but loads here because a Numeric gives that id no role.
            Panel p;
            ObjAt(p.heap, p.label)->partID = int16(c.partID);
            EXPECT_EQ(CheckPanelHeap(p.heap), c.controlLoads ? mgNoErr : mgErrBadHeap) << "on its part";
        }
    }
}

// A class a loaded panel cannot hold answers through the error hook, which
// the heap load turns into load error 26.
TEST_F(MovingHeaps, AClassAPanelCannotHoldAnswersThroughTheHook) {
    // The hook ignores its arguments and returns a fixed 74, so finding 74 as the result of the
    // check shows that the hook's answer comes back unchanged.
    ReserveErrorMethod([](ObjHeap, int32) { return int32(74); });
    for (DpID id : {152, 130, 177, 179, 1000}) {
        SCOPED_TRACE(id);
        Panel p;
        // The offset is dropped and nothing in the panel refers to the object. The check still has
        // to find it, so it must look at the heap's objects themselves and not just follow links
        // from the root.
        NewObject(p.heap, 64, id);
        EXPECT_EQ(CheckPanelHeap(p.heap), 74);
    }
    // The loop uses only EXPECT_EQ, which lets the test go on after a failure, so this line is
    // reached. An ASSERT there could return early and leave the hook in place for later tests.
    ReleaseErrorMethod();
}

}  // namespace
