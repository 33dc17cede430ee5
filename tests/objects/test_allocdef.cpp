// AllocDef on panels built in memory over a VI's data space: the entries
// each class appends (a controller's area, a numeric's limits, a ring's item
// values, a scale's record, an array's private data), their offsets in the
// objects and their descriptors in the data-space type, the method sent on
// into aggregates, a growth that fails, and a data space whose block moves.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "exec/dataspace.h"
#include "objects/allocdef.h"
#include "objects/parts.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/dscompile.h"
#include "types/typeheap.h"
#include "tests/exec/virecordtest.h"
#include "tests/objects/allocdefvi.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/allocfail.h"
#include "tests/types/typestest.h"

// Checks DoAllocDef by its traces in three places: the offset words of the objects, the data
// space, and the element list of the data-space type. A test builds objects in an AllocDefVI,
// calls DoAllocDef on a controller or a display object, then follows the offset words to the new
// data and descriptors. A zero word means that no entry was made. Offsets and counts may be kept
// across a call, but pointers into the data space or its type are taken again afterwards, since
// both blocks can move when they grow. The later tests fail allocations on purpose, or rewrite the
// header's pointers as if the block had moved.
QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace allocdeftest;

// The flag constant is laid out for the whole 16-bit type word, while TDFlagByte gives just its
// high byte, hence the shift by 8.
bool InDefaults(ConstTDPtr td) { return (TDFlagByte(td) & (tdDefaultInDFDSFlag >> 8)) != 0; }

// ---- Entries ----

TEST(AllocDef, AControllerGetsItsAreaAndItsNumericItsLimits) {
    // The expected size is five unnamed copies of the control's type plus 78 bytes, and the name
    // once, padded to an even length. A plain i32 takes 4 bytes, so 5 * 4 + 78 = 98; the name "x"
    // adds a length byte and a letter, making 100; "ab" adds 3 bytes and one of padding. The
    // cluster's own descriptor is 14 bytes: 6 for the head and count and 4 for each element.
    struct Case {
        const char *type;
        int32 areaTDSize;
    } cases[] = {{"i32", 98}, {"i32 \"x\"", 100}, {"dbl \"ab\"", 5 * 4 + 78 + 3 + 1}, {"{i32, dbl}", 5 * 14 + 78}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        AllocDefVI v;
        const AllocDefVI::Control c = v.Controller(kClassNumeric, k.type);
        // Taken before the call: the first new descriptor must begin exactly at the old end of the
        // type handle.
        const int32 elements = v.Elements(), typeEnd = DSGetHandleSize(v.tm);
        ASSERT_EQ(DoAllocDef(v.p.heap, c.dco), 0);
        v.ExpectClosedConsistently();
        // One element is the controller's area, the other the limits of its numeric, which is
        // reached through the controller.
        EXPECT_EQ(v.Elements(), elements + 2);

        const int32 area = v.Word(c.dco, kDCOArea);
        EXPECT_GE(area, kHeader + kExtra);
        ConstTDPtr areaTD = v.TDAt(v.Word(c.dco, kDCOAreaTD));
        EXPECT_EQ(TDSize(areaTD), k.areaTDSize);
        EXPECT_EQ(TDTypeCode(areaTD), tdCluster);
        EXPECT_FALSE(InDefaults(areaTD));
        EXPECT_EQ(v.Word(c.dco, kDCOAreaTD), typeEnd) << "right behind the type's first elements";

        const int32 limits = v.Word(c.ddo, kNumValueAt);
        ConstTDPtr limitsTD = v.TDAt(v.Word(c.ddo, kNumTypeAt));
        // At least, not exactly, because alignment may leave a gap between the two pieces of data.
        // The descriptors are packed without gaps, so their offsets are compared for equality
        // below.
        EXPECT_GE(limits, area + DataSize(areaTD)) << "after the area";
        // The size is the same for all four types, the cluster included, so neither the control's
        // type nor its name may change it.
        EXPECT_EQ(TDSize(limitsTD), 18);
        EXPECT_TRUE(InDefaults(limitsTD));
        EXPECT_EQ(v.Word(c.ddo, kNumTypeAt), v.Word(c.dco, kDCOAreaTD) + k.areaTDSize);
        // The limits are the last entry made, and the data space ends with them, with no padding
        // behind.
        EXPECT_EQ(v.DataEnd(), limits + DataSize(limitsTD));
    }
}

// A run must recognise entries made earlier; otherwise every further run would enlarge the data
// space and move the limits away from the offset already handed out.
TEST(AllocDef, ASecondRunAppendsNothing) {
    AllocDefVI v;
    const int32 numeric = v.Display(kClassNumeric, "dbl");
    ASSERT_EQ(DoAllocDef(v.p.heap, numeric), 0);
    const int32 elements = v.Elements(), end = v.DataEnd(), limits = v.Word(numeric, kNumValueAt);
    // The fixture's two blocks and the limits. The numeric is passed in directly, without a
    // controller, so there is no area.
    EXPECT_EQ(elements, 3);
    EXPECT_NE(limits, 0);
    ASSERT_EQ(DoAllocDef(v.p.heap, numeric), 0);
    EXPECT_EQ(v.Elements(), elements);
    EXPECT_EQ(v.DataEnd(), end);
    EXPECT_EQ(v.Word(numeric, kNumValueAt), limits);
    v.ExpectClosedConsistently();
}

// The item count comes from the pictures when the ring has them, else from the strings, and is 1
// when it has neither. A count word is held to what its part really contains: 1000000 over three
// strings gives 3, and 30000 over two frames gives 2.
TEST(AllocDef, ARingGetsOneClearedItemValuePerItem) {
    struct Case {
        // In strings and pictures -1 leaves the part out, whereas 0 makes an empty one; in the two
        // count fields -1 makes the count word tell the truth.
        const char *what;
        int32 strings, pictures, items;
        int32 stringCount = -1, pictureCount = -1;  // what the count words claim
    } cases[] = {
        {"three strings", 3, -1, 3},
        {"neither part", -1, -1, 1},
        {"one string", 1, -1, 1},
        {"pictures before strings", 3, 2, 2},
        {"no strings", 0, -1, 0},
        // Count words that claim more than their part holds.
        {"a string count past the list", 3, -1, 3, 1000000},
        {"a picture count past the frames", 3, 2, 2, -1, 30000},
        {"a negative picture count", 3, 2, 0, -1, 0x8000},
    };
    // The negative picture count is written as 0x8000 because RingPictures takes a negative
    // argument to mean the true count. Cut to int16 it becomes -32768, and the ring then gets 0
    // items, without falling back on its three strings.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        AllocDefVI v;
        const AllocDefVI::Control c = v.Controller(kClassRing, "u16");
        if (k.strings >= 0) v.RingTexts(c.ddo, k.strings, k.stringCount);
        if (k.pictures >= 0) v.RingPictures(c.ddo, k.pictures, k.pictureCount);
        ASSERT_EQ(DoAllocDef(v.p.heap, c.dco), 0);
        v.ExpectClosedConsistently();
        EXPECT_NE(v.Word(c.ddo, kNumValueAt), 0) << "a ring is a numeric first";

        const int32 at = v.Word(c.ddo, kRingItemTableAt);
        ASSERT_GT(at, v.Word(c.ddo, kNumValueAt));
        ConstTDPtr td = v.TDAt(v.Word(c.ddo, kRingItemTableTypeAt));
        ASSERT_EQ(TDSize(td), TDSize(gTDTable[99]));
        // The first four bytes hold the size, the flags and the type code. The size is compared
        // above and the defaults flag below, so the comparison starts behind them.
        EXPECT_EQ(std::memcmp(td + 4, gTDTable[99] + 4, size_t(TDSize(td) - 4)), 0);
        EXPECT_TRUE(InDefaults(td));
        // The ring's word leads to a handle slot in the data space, not to the values themselves.
        // The slot is looked up through the handle after the run, as the growth may have moved the
        // block.
        const UHandle items = reinterpret_cast<const HandleSlot *>(*v.dsh + at)->get();
        ASSERT_NE(items, nullptr);
        int32 n = -1;
        std::memcpy(&n, *items, 4);
        EXPECT_EQ(n, k.items);
        // Four bytes of count and four for each item, so three items need 16 bytes; the handle may
        // be larger.
        ASSERT_GE(DSGetHandleSize(items), 4 + 4 * k.items);
        for (int32 i = 0; i < k.items; i++) {
            uint32 value = 1;
            std::memcpy(&value, *items + 4 + 4 * i, 4);
            EXPECT_EQ(value, 0u) << "item " << i;
        }
    }
}

// Having no limits is not an error: the result is 0 in each case, and only the offset word and the
// element count tell the difference.
TEST(AllocDef, NumericsThatArePartsOrOutsideAPanelGetNoLimits) {
    struct Case {
        const char *what;
        int32 partID;
        bool panelHeap, limits;
    } cases[] = {
        {"a control of the panel", 0, true, true},
        {"the inside of a type definition", kPartTypeDefInner, true, true},
        {"a slide's digital display", kPartDigDisplay, true, false},
        {"a part of another role", kPartNumText, true, false},
        {"a control outside a panel heap", 0, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        AllocDefVI v;
        const int32 numeric = v.Display(kClassNumeric, "i16");
        // Only the role is set; the numeric stays owned by the panel root and joins no parts list,
        // so the cases differ by role and heap kind alone.
        ObjAt(v.p.heap, numeric)->partID = int16(k.partID);
        const uint32 kind = (*v.p.heap)->kind;
        // Any kind other than the panel's will do. It is put back right after the call, before the
        // checks and the fixture's teardown use the heap.
        if (!k.panelHeap) (*v.p.heap)->kind = FourCC("BDHP");
        const int32 elements = v.Elements();
        const int32 result = DoAllocDef(v.p.heap, numeric);
        (*v.p.heap)->kind = kind;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(v.Word(numeric, kNumValueAt) != 0, k.limits);
        EXPECT_EQ(v.Elements(), elements + (k.limits ? 1 : 0));
        v.ExpectClosedConsistently();
    }
}

// ---- Aggregates ----

// What each control of a case is expected to hold after DoAllocDef on its
// controller: the word at which an entry is (or is not) given.
struct Expect {
    int32 object, at;
    bool given;
};

// Each builder hangs the inner controls where its class keeps them: in an element list, in a field
// of the record or among the parts. It runs before DoAllocDef and returns the words to check.
TEST(AllocDef, AggregatesSendTheMethodToTheControlsInside) {
    struct Case {
        const char *what;
        std::vector<Expect> (*build)(AllocDefVI &v, const AllocDefVI::Control &c);
        const char *type;
        DpID cls;
    } cases[] = {
        {"a cluster's elements", [](AllocDefVI &v, const AllocDefVI::Control &c) {
             const int32 a = v.Display(kClassNumeric, "i32"), b = v.Display(kClassNumeric, "dbl");
             const int32 s = v.Display(kClassString, "string");
             // Display made the panel root their owner, so they are handed over to the cluster
             // here.
             for (int32 e : {a, s, b}) v.p.SetOwner(e, c.ddo);
             ObjAt<ClusterRec>(v.p.heap, c.ddo)->elements = v.p.List({a, s, b});
             // The string is not listed, but it is still covered: an entry for it would raise the
             // element count checked at the end from 5 to 6.
             return std::vector<Expect>{{a, kNumValueAt, true}, {b, kNumValueAt, true}};
         }, "{i32, string, dbl}", kClassCluster},
        {"an array's parts and element", [](AllocDefVI &v, const AllocDefVI::Control &c) {
             // The index display is a part with a role of its own, so it gets no limits, while the
             // element, reached through the array's element field, does.
             const int32 index = v.Display(kClassNumeric, "i32", c.ddo, kPartIndexDisplay);
             const int32 element = v.Display(kClassNumeric, "i32");
             v.p.SetOwner(element, c.ddo);
             ObjAt<ArrayRec>(v.p.heap, c.ddo)->element = element;
             return std::vector<Expect>{
                 {c.ddo, kArrayValueAt, true}, {index, kNumValueAt, false}, {element, kNumValueAt, true}};
         }, "[]i32", kClassArray},
        {"a type definition's inside", [](AllocDefVI &v, const AllocDefVI::Control &c) {
             // The part that must be passed over comes first in the parts list, so taking simply
             // the first part would fail here.
             const int32 other = v.Display(kClassNumeric, "i32", c.ddo, kPartDigDisplay);
             const int32 inner = v.Display(kClassNumeric, "i32", c.ddo, kPartTypeDefInner);
             return std::vector<Expect>{{inner, kNumValueAt, true}, {other, kNumValueAt, false}};
         }, "i32", kClassTypeDef},
        {"a refnum's inner control", [](AllocDefVI &v, const AllocDefVI::Control &c) {
             const int32 inner = v.Display(kClassNumeric, "u32");
             v.p.SetOwner(inner, c.ddo);
             // The inner control is no part; the refnum's inner field is the link to it.
             ObjAt<RefNumRec>(v.p.heap, c.ddo)->inner = inner;
             return std::vector<Expect>{{inner, kNumValueAt, true}};
         }, "refnum(0)", kClassRefNum},
        {"a slide's scale", [](AllocDefVI &v, const AllocDefVI::Control &c) {
             const int32 scale = v.p.Part(c.ddo, kClassScale, kPartScale);
             const int32 digits = v.Display(kClassNumeric, "dbl", c.ddo, kPartDigDisplay);
             return std::vector<Expect>{
                 {c.ddo, kNumValueAt, true}, {scale, kScaleValueAt, true}, {digits, kNumValueAt, false}};
         }, "dbl", kClassSlide},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        AllocDefVI v;
        const AllocDefVI::Control c = v.Controller(k.cls, k.type);
        const std::vector<Expect> expected = k.build(v, c);
        ASSERT_EQ(DoAllocDef(v.p.heap, c.dco), 0);
        v.ExpectClosedConsistently();
        EXPECT_NE(v.Word(c.dco, kDCOArea), 0);
        // Starts at 1 for the controller's area. For the slide, the area, the slide's limits and
        // the scale's record make 3, so with the two blocks the type has 5 elements.
        int32 given = 1;
        for (const Expect &e : expected) {
            EXPECT_EQ(v.Word(e.object, e.at) != 0, e.given) << "object " << e.object << " word " << e.at;
            given += e.given ? 1 : 0;
        }
        EXPECT_EQ(v.Elements(), 2 + given) << "the two blocks and one entry for each";
    }
}

TEST(AllocDef, EntriesOfArraysAndScalesHaveTheirDescriptors) {
    AllocDefVI v;
    const AllocDefVI::Control array = v.Controller(kClassArray, "[,]dbl");
    const AllocDefVI::Control slide = v.Controller(kClassSlide, "sgl");
    const int32 scale = v.p.Part(slide.ddo, kClassScale, kPartScale);
    // Both runs come before any descriptor is looked at, because the second one may move the type
    // that pointers from the first would point into.
    ASSERT_EQ(DoAllocDef(v.p.heap, array.dco), 0);
    ASSERT_EQ(DoAllocDef(v.p.heap, slide.dco), 0);

    ConstTDPtr priv = v.TDAt(v.Word(array.ddo, kArrayTypeAt));
    EXPECT_EQ(TDSize(priv), 4 + 48) << "the element and three vectors of two int32";
    // The count word lies behind the four-byte head of a cluster: one for the array's element and
    // three for the vectors.
    EXPECT_EQ(TDReadI16(priv, 4), 4);
    EXPECT_TRUE(InDefaults(priv));
    EXPECT_GE(DataSize(priv), 8 + 12);
    ConstTDPtr record = v.TDAt(v.Word(scale, kScaleTypeAt));
    ASSERT_EQ(TDSize(record), TDSize(gTDTable[92]));
    EXPECT_EQ(std::memcmp(record + 4, gTDTable[92] + 4, size_t(TDSize(record) - 4)), 0);
    // Measured from the record's offset to the end of the data space, so at least 96 bytes must
    // lie behind that offset.
    EXPECT_GE(v.DataEnd() - v.Word(scale, kScaleValueAt), 96);
    v.ExpectClosedConsistently();
}

// Both misuses raise an assertion but answer differently: the panel root gives 0, a panel without
// its VI the failure code. In neither case may an entry be made or the builder stay open.
TEST(AllocDef, APanelRootOrAPanelWithoutItsVIHasNoEntriesToMake) {
    AllocDefVI v;
    EXPECT_TRUE(AssertsIn("allocdef", [&] { EXPECT_EQ(DoAllocDef(v.p.heap, v.p.root), 0); }));
    EXPECT_FALSE(gCompile.open);
    const int32 numeric = v.Display(kClassNumeric, "i32");
    v.p.RootExt()->vi = nullptr;
    EXPECT_TRUE(AssertsIn("allocdef", [&] { EXPECT_EQ(DoAllocDef(v.p.heap, numeric), kDSCompileGrowFailed); }));
    // The link is restored before the fixture is used again and torn down.
    v.p.RootExt()->vi = v.vi;
    EXPECT_EQ(v.Word(numeric, kNumValueAt), 0);
}

// The builder's state is global, so a nested run would mix its entries with the caller's and close
// the builder under it. DoAllocDef must refuse, leaving the counts and the open flag as they were.
TEST(AllocDef, ABuilderAlreadyOpenIsLeftToItsCaller) {
    AllocDefVI v;
    const int32 numeric = v.Display(kClassNumeric, "i32");
    SetUpDSGlobals(v.vi);
    ASSERT_TRUE(gCompile.open);
    const int32 elements = gCompile.nElements, end = gCompile.dataEnd;
    EXPECT_TRUE(AssertsIn("allocdef", [&] { EXPECT_EQ(DoAllocDef(v.p.heap, numeric), kDSCompileGrowFailed); }));
    EXPECT_TRUE(gCompile.open);
    EXPECT_EQ(gCompile.nElements, elements);
    EXPECT_EQ(gCompile.dataEnd, end);
    EXPECT_EQ(v.Word(numeric, kNumValueAt), 0);
    // The opener closes the builder; only then can the handles be compared with their exact sizes.
    ClearDSGlobals();
    v.ExpectClosedConsistently();
}

// ---- Failures ----

TEST(AllocDef, AGrowthThatFailsMidwayGivesOffsetsAndTwo) {
    // Collected over all the runs: at least one failure has to strike after some data was
    // appended, or the half-finished state would go untested.
    bool midway = false;
    ExpectAllocFailuresHandled("DoAllocDef", [&](AllocFailureRun &run) {
        AllocDefVI v;
        const AllocDefVI::Control num = v.Controller(kClassNumeric, "i32");
        const AllocDefVI::Control ring = v.Controller(kClassRing, "u8");
        v.RingTexts(ring.ddo, 3);
        // The first controller is done before the failure is armed, so the ring's run starts from
        // a data space that already holds entries.
        EXPECT_EQ(DoAllocDef(v.p.heap, num.dco), 0);
        const int32 end = v.DataEnd();
        // Only the data space and its type grow: the entries' descriptors
        // are built in the other zone.
        MMInjectAllocFailure(kMMZoneDS, run.nth());
        const int32 result = DoAllocDef(v.p.heap, ring.dco);
        if (run.Disarm()) {
            EXPECT_EQ(result, kDSCompileGrowFailed);
            // Even after a failed growth the objects keep nonzero offsets, so a nonzero word alone
            // does not prove that its data exists; the result has to be checked too.
            for (int32 at : {kDCOArea}) EXPECT_NE(v.Word(ring.dco, at), 0) << "offsets still given";
            for (int32 at : {kNumValueAt, kRingItemTableAt}) EXPECT_NE(v.Word(ring.ddo, at), 0) << "offsets still given";
            // Data beyond the old end means that at least one entry had been made when the growth
            // failed.
            if (v.DataEnd() > end) midway = true;
        } else {
            EXPECT_EQ(result, 0);
        }
        v.ExpectClosedConsistently();
        // The harness expects a memory manager error, so the builder's own failure code is
        // translated.
        return result ? mgErrMemFull : mgNoErr;
    });
    EXPECT_TRUE(midway) << "a failure after the first entry was made";
}

// ---- A block that moves ----

int32 gInits, gDisposes;
// The address given to the init procedure, kept so that it can be compared with the block's
// address after the run.
DataSpace *gInitDS;
int32 RecordInit(DataSpace *ds) {
    gInits++;
    gInitDS = ds;
    return 0;
}
void RecordDispose(DataSpace *) { gDisposes++; }

// The header as it would be had the block lain at old: every pointer into
// the block names the same place in old.
struct PretendMoved {
    // Has the block's size, so that every offset in the block has a counterpart here. It serves as
    // a range of addresses that the block does not occupy.
    std::vector<uint8> old;
    UHandle dsh;
    explicit PretendMoved(UHandle h) : old(size_t(DSGetHandleSize(h))), dsh(h) {}
    template <typename T>
    void Shift(T *&p) {
        // Keeps the offset and swaps the base: a pointer 40 bytes into the block becomes one 40
        // bytes into old. The pointer must point into the block beforehand; a null one would turn
        // into a meaningless address.
        p = reinterpret_cast<T *>(old.data() + (reinterpret_cast<uint8 *>(p) - *dsh));
    }
};

TEST(AllocDef, AMovedDataSpaceTellsItsCodeAndItsHeaderPointsIntoTheNewBlock) {
    for (const bool withInit : {true, false}) {
        SCOPED_TRACE(withInit ? "with an init procedure" : "without one");
        AllocDefVI v;
        const int32 numeric = v.Display(kClassNumeric, "dbl");
        // Two clumps and their table in the data behind the header.
        const int32 qeSize = int32((sizeof(QE) + 7) / 8 * 8);
        QE *a = v.space.AddClump(0);
        QE *b = v.space.AddClump(qeSize);
        // The 16 bytes between the two leave room for the table's two pointers.
        const int32 tableAt = kHeader + 2 * qeSize, flagsAt = tableAt + 16;
        InitQETable(v.space.ds(), reinterpret_cast<QE **>(*v.dsh + tableAt), 2);
        DataSpace *ds = v.space.ds();
        ds->runFlags = reinterpret_cast<int32 *>(*v.dsh + flagsAt);
        ds->entry.entryQE.ds = ds;
        ds->procs.dispose = RecordDispose;
        ds->procs.init = withInit ? RecordInit : nullptr;
        // Kept as offsets, since the run may really move the block and leave a and b pointing at
        // the old one.
        const int32 aAt = int32(reinterpret_cast<uint8 *>(a) - *v.dsh);
        const int32 bAt = int32(reinterpret_cast<uint8 *>(b) - *v.dsh);

        PretendMoved moved(v.dsh);
        moved.Shift(ds->ownQE.ds);
        moved.Shift(ds->ownQE.clumpNext);
        moved.Shift(ds->entry.entryQE.ds);
        moved.Shift(ds->runFlags);
        moved.Shift(ds->clumpQEs);
        for (QE *qe : {a, b}) moved.Shift(qe->ds);
        // Links the first clump to the second, so that the whole chain from the header through a
        // to b has to be mended.
        moved.Shift(a->clumpNext);
        QE **table = reinterpret_cast<QE **>(*v.dsh + tableAt);
        for (int32 i = 0; i < 2; i++) moved.Shift(table[i]);

        gInits = gDisposes = 0;
        gInitDS = nullptr;
        ASSERT_EQ(DoAllocDef(v.p.heap, numeric), 0);
        // The dispose procedure runs once whether or not there is an init procedure; a missing one
        // is simply passed over.
        EXPECT_EQ(gDisposes, 1);
        EXPECT_EQ(gInits, withInit ? 1 : 0);

        uint8 *now = *v.dsh;
        ds = reinterpret_cast<DataSpace *>(now);
        if (withInit) {
            EXPECT_EQ(gInitDS, ds);
        }
        EXPECT_EQ(ds->self, v.dsh);
        EXPECT_EQ(ds->ownQE.ds, ds);
        EXPECT_EQ(ds->entry.entryQE.ds, ds);
        EXPECT_EQ(reinterpret_cast<uint8 *>(ds->runFlags), now + flagsAt);
        EXPECT_EQ(reinterpret_cast<uint8 *>(ds->clumpQEs), now + tableAt);
        a = reinterpret_cast<QE *>(now + aAt);
        b = reinterpret_cast<QE *>(now + bAt);
        EXPECT_EQ(ds->ownQE.clumpNext, a);
        EXPECT_EQ(a->clumpNext, b);
        EXPECT_EQ(a->ds, ds);
        EXPECT_EQ(b->ds, ds);
        EXPECT_EQ(ds->clumpQEs[0], a);
        EXPECT_EQ(ds->clumpQEs[1], b);
        // Once mended, the header must no longer look moved, or the next run would call the
        // procedures again.
        EXPECT_FALSE(DSBlockMoved(v.dsh));

        // Nothing more to append: the block stays and the code hears nothing.
        ASSERT_EQ(DoAllocDef(v.p.heap, numeric), 0);
        EXPECT_EQ(gDisposes, 1);
    }
}

// Any of the bits 2, 4 and 8 in the state makes a move an error; bit 1 alone does not. So state 1
// passes quietly, while 13, which is 8 + 4 + 1, raises the assertion.
TEST(AllocDef, ARunningVIWhoseDataSpaceMovesFailsTheCheck) {
    for (const uint32 state : {1u, 2u, 4u, 8u, 13u}) {
        SCOPED_TRACE("state " + std::to_string(state));
        AllocDefVI v;
        const int32 numeric = v.Display(kClassNumeric, "i32");
        VISetStateWord(v.vi, (VIGetStateWord(v.vi) & ~0xFu) | state);
        PretendMoved moved(v.dsh);
        // The header's pointer to itself is enough to make the block count as moved.
        moved.Shift(v.space.ds()->ownQE.ds);
        EXPECT_EQ(AssertsIn("allocdef", [&] { DoAllocDef(v.p.heap, numeric); }), (state & 0xE) != 0);
        // The pointer is mended even when the check has failed.
        EXPECT_EQ(v.space.ds()->ownQE.ds, v.space.ds());
        // Sets the state to 1, which raised no assertion, before the fixture unregisters the VI.
        VISetStateWord(v.vi, (VIGetStateWord(v.vi) & ~0xFu) | 1);
    }
}

}  // namespace
