// The graph object's own data through the layer's registration: its
// AllocDef entries over a VI's data space (private data, intensity record,
// a chart's history kept from shrinking), a second run appending nothing;
// plot records made by SetNumPlots with their defaults and names; the plot
// areas' count and union; the cursor array found in the private data; the
// fill-target flags of plots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "graphs/crsrsupp.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/plotfields.h"
#include "objects/copy.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/qbrsrc.h"
#include "platform/qbrsrc_write.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/dscompile.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "tests/objects/allocdefvi.h"
#include "tests/objects/panelbuild.h"
#include "tests/graphs/graphsregistered.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/typestest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace allocdeftest;

bool Flagged(ConstTDPtr td, uint16 flag) { return (TDFlagByte(td) & (flag >> 8)) != 0; }

// ---- AllocDef ----

// Each kind gets the entries it draws from: every graph its private data
// (defaults kept in the flattened defaults), intensity kinds their
// intensity record, charts their history of the VI's history type, not in
// the defaults and flagged with its elements against shrinking. A second
// run appends nothing.
TEST(GraphAllocDef, EachKindGetsItsEntriesOnce) {
    struct Case {
        int16 kind;
        bool intensity, history;
    } cases[] = {{1, false, false}, {0, false, false}, {3, true, false}, {4, true, false},
                 {101, false, true}, {103, false, true}, {104, true, true}, {150, false, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        GraphsRegistered r;
        AllocDefVI v;
        const int32 graph = v.Display(kClassGraph, "[]dbl");
        ObjField<be16>(v.p.heap, graph, kGraphKindAt) = k.kind;
        v.p.SetWord(graph, kGraphHistoryTypeIDAt, v.Type("{i32, i32, i32, []{dbl, i32}}"));
        const int32 elements = v.Elements();
        ASSERT_EQ(DoAllocDef(v.p.heap, graph), 0);
        v.ExpectClosedConsistently();
        EXPECT_EQ(v.Elements(), elements + 1 + k.intensity + k.history);

        ASSERT_NE(v.Word(graph, kGraphValueAt), 0);
        ConstTDPtr priv = v.TDAt(v.Word(graph, kGraphTypeAt));
        EXPECT_EQ(TDSize(priv), TDSize(gTDTable[kGraphPrivateTD]));
        EXPECT_TRUE(Flagged(priv, tdDefaultInDFDSFlag));
        EXPECT_EQ(v.Word(graph, kGraphSecondValueAt) != 0, k.intensity);
        if (k.intensity) EXPECT_TRUE(Flagged(v.TDAt(v.Word(graph, kGraphSecondTypeAt)), tdDefaultInDFDSFlag));
        EXPECT_EQ(v.Word(graph, kGraphThirdValueAt) != 0, k.history);
        if (k.history) {
            ConstTDPtr history = v.TDAt(v.Word(graph, kGraphThirdTypeAt));
            EXPECT_FALSE(Flagged(history, tdDefaultInDFDSFlag));
            EXPECT_TRUE(Flagged(history, tdNoShrinkMask));
            for (int32 i = 0; i < 4; i++) EXPECT_TRUE(Flagged(NthTDPtr(history, i), tdNoShrinkMask)) << i;
        }

        const int32 end = v.DataEnd(), now = v.Elements(), priv0 = v.Word(graph, kGraphValueAt);
        ASSERT_EQ(DoAllocDef(v.p.heap, graph), 0);
        EXPECT_EQ(v.Elements(), now);
        EXPECT_EQ(v.DataEnd(), end);
        EXPECT_EQ(v.Word(graph, kGraphValueAt), priv0);
    }
}

// The method goes on into the graph's parts: a scale part gets its record.
TEST(GraphAllocDef, ThePartsGetTheirEntries) {
    GraphsRegistered r;
    AllocDefVI v;
    const int32 graph = v.Display(kClassGraph, "[]dbl");
    const int32 scale = v.p.Part(graph, kClassScale, kPartXScale);
    ASSERT_EQ(DoAllocDef(v.p.heap, graph), 0);
    EXPECT_NE(v.Word(scale, kScaleValueAt), 0);
    EXPECT_GT(v.Word(scale, kScaleValueAt), v.Word(graph, kGraphValueAt));
}

// A chart whose history type ID names no type of its VI gets no history
// and reports the missing descriptor.
TEST(GraphAllocDef, AChartWithoutItsHistoryTypeFails) {
    GraphsRegistered r;
    AllocDefVI v;
    const int32 graph = v.Display(kClassGraph, "[]dbl");
    ObjField<be16>(v.p.heap, graph, kGraphKindAt) = 102;
    v.p.SetWord(graph, kGraphHistoryTypeIDAt, 4711);
    EXPECT_NE(DoAllocDef(v.p.heap, graph), 0);
    EXPECT_EQ(v.Word(graph, kGraphThirdValueAt), 0);
    EXPECT_NE(v.Word(graph, kGraphValueAt), 0) << "the private data is made all the same";
    v.ExpectClosedConsistently();
}

// ---- Copy ----

// A chart copied into another panel keeps its kind, grids, legend width and
// active plot; it names its own history type (the same type) and its own
// legend label in the destination, holds none of its source's data-space
// entries or plot image until its own allocation, and redraws everything
// first.
TEST(GraphCopy, AChartMakesItsOwnHistoryTypeAndLegendLabel) {
    GraphsRegistered r;
    AllocDefVI from, to;
    PanelBuild &src = from.p, &dst = to.p;
    constexpr int32 kScratchUser = 5;
    ReserveScratch(src.heap, kScratchUser);
    ReserveScratch(dst.heap, kScratchUser);
    struct Release {
        PanelBuild &a, &b;
        ~Release() {
            ReleaseScratch(a.heap);
            ReleaseScratch(b.heap);
        }
    } release{src, dst};
    const Bytes history = TD("{i32, i32, i32, []dbl}");
    const int32 chart = src.New(kClassGraph);
    src.SetOwner(chart, src.root);
    const int32 label = src.New(kClassLabel);
    src.SetOwner(label, chart);
    src.SetBounds(label, 0, 0, 12, 40);
    const TypeID type = MakeTypeIDFromPtr(src.heap, history.data());
    ASSERT_NE(type, 0);
    // A second type first, so that the type's ID differs in the destination.
    ASSERT_NE(MakeTypeIDFromPtr(dst.heap, TD("i16").data()), 0);
    const int32 words[][2] = {{kGraphHistoryTypeIDAt, type}, {kGraphValueAt, 100}, {kGraphTypeAt, 104},
                              {kGraphThirdValueAt, 200}, {kGraphThirdTypeAt, 204}, {kGraphImageAt, 77},
                              {kGraphSecondTypeAt, 304}, {kGraphLegendLabelAt, label}, {kGraphSecondValueAt, 300},
                              {80, 2}, {84, 55}, {88, 0x112233}, {92, 0x1000000}};
    for (const auto &w : words) src.SetWord(chart, w[0], w[1]);
    ObjField<be16>(src.heap, chart, kGraphKindAt) = 102;

    const Point delta{0, 0};
    ASSERT_EQ(oCopy(src.heap, chart, dst.heap, &delta, 0), 0);
    const int32 copy = reinterpret_cast<ObjHeader *>(reinterpret_cast<uint8 *>(*src.heap) + chart - kObjHeaderSize)->scratch;
    ASSERT_NE(copy, 0);
    EXPECT_EQ(int16(ObjField<be16>(dst.heap, copy, kGraphKindAt)), 102);
    for (int32 at : {kGraphValueAt, kGraphTypeAt, kGraphThirdValueAt, kGraphThirdTypeAt, kGraphImageAt,
                     kGraphSecondTypeAt, kGraphSecondValueAt})
        EXPECT_EQ(dst.Word(copy, at), 0) << at;
    const int32 kept[][2] = {{80, 2}, {84, 55}, {88, 0x112233}, {92, 0x1000000}};
    for (const auto &w : kept) EXPECT_EQ(dst.Word(copy, w[0]), w[1]) << w[0];
    EXPECT_NE(ObjAt(dst.heap, copy)->flags & kGraphRedrawAll, 0u);

    const TypeID copiedType = dst.Word(copy, kGraphHistoryTypeIDAt);
    ASSERT_NE(copiedType, 0);
    EXPECT_NE(copiedType, type) << "the destination's own numbering";
    ConstTDPtr copiedTD = TDPtrFromID(dst.heap, copiedType);
    ASSERT_NE(copiedTD, nullptr);
    EXPECT_EQ(CompareTD(copiedTD, history.data()), 0);

    const int32 copiedLabel = dst.Word(copy, kGraphLegendLabelAt);
    ASSERT_NE(copiedLabel, 0);
    EXPECT_EQ(ObjDpID(dst.heap, copiedLabel), kClassLabel);
    EXPECT_EQ(ObjAt(dst.heap, copiedLabel)->owner, copy);
    EXPECT_EQ(ObjBounds(dst.heap, copiedLabel), (Rect{0, 0, 12, 40}));
}

// ---- Plot records ----

class PlotRecords : public ::testing::Test {
protected:
    void SetUp() override {
        HeapSetShownDS(reinterpret_cast<UHandle>(v.p.heap), v.dsh);
        graph = v.Display(kClassGraph, "[]dbl");
        ASSERT_EQ(DoAllocDef(v.p.heap, graph), 0);
    }
    uint8 *Record(int32 i) { return GraphPlots(v.p.heap, graph) + PlotArrayHeader() + i * PlotRecordSize(); }
    int32 Count() {
        const uint8 *plots = GraphPlots(v.p.heap, graph);
        return plots ? LoadI32(plots) : -1;
    }
    template <typename T>
    T Field(int32 i, int32 field) {
        T out;
        std::memcpy(&out, Record(i) + PlotFieldOffset(field), sizeof out);
        return out;
    }
    template <typename T>
    void SetField(int32 i, int32 field, T value) {
        std::memcpy(Record(i) + PlotFieldOffset(field), &value, sizeof value);
    }
    std::string Name(int32 i) {
        UHandle h = LoadHandleSlot(Record(i) + PlotFieldOffset(kPlotName));
        if (!h) return "<none>";
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(LoadI32(*h)));
    }

    GraphsRegistered r;
    AllocDefVI v;
    int32 graph = 0;
};

// The record's fields where the descriptor puts them (handles are 4-byte
// slots): the drawing code reads them only through this walk.
TEST_F(PlotRecords, FieldsLieWhereTheDescriptorPutsThem) {
    const int32 want[kPlotFieldCount] = {0, 4, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 58};
    for (int32 f = 0; f < kPlotFieldCount; f++) EXPECT_EQ(PlotFieldOffset(f), want[f]) << f;
    EXPECT_EQ(PlotRecordSize(), 60);
    EXPECT_EQ(PlotArrayHeader(), 4);
}

// The array becomes max(requested, minimum) long; a new record has its
// defaults and the name of its index from 0; existing records keep theirs.
TEST_F(PlotRecords, SetNumPlotsGivesNewPlotsTheirDefaultsAndNames) {
    ASSERT_EQ(SetNumPlots(v.p.heap, graph, 1, 0), mgNoErr);
    SetField<uint32>(0, kPlotLineColor, 0xFF0000);
    SetField<int16>(0, kPlotPointStyle, 7);

    struct Case {
        int32 requested, minimum, count;
    } cases[] = {{0, 3, 3}, {3, 3, 3}, {5, -1, 5}, {-1, 2, 2}, {2, 4, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.requested) + ", " + std::to_string(c.minimum));
        ASSERT_EQ(SetNumPlots(v.p.heap, graph, c.requested, c.minimum), mgNoErr);
        ASSERT_EQ(Count(), c.count);
        EXPECT_EQ(Field<uint32>(0, kPlotLineColor), 0xFF0000u) << "the first plot keeps its colour";
        EXPECT_EQ(Field<int16>(0, kPlotPointStyle), 7);
        for (int32 i = 1; i < c.count; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Name(i), "Plot " + std::to_string(i));
            EXPECT_EQ(Field<uint32>(i, kPlotLineColor), 0xFFFFFFu);
            EXPECT_EQ(Field<uint32>(i, kPlotFillColor), 0xFFFFFFu);
            EXPECT_EQ(Field<int16>(i, kPlotInterpolation), 2);
            EXPECT_EQ(Field<int16>(i, kPlotLineStyle), 0);
            EXPECT_EQ(Field<int16>(i, kPlotPointStyle), 0);
            EXPECT_EQ(Field<int16>(i, kPlotFillStyle), 0);
            EXPECT_EQ(Field<int16>(i, kPlotLineWidth), 1);
            EXPECT_EQ(Field<int32>(i, kPlotMappedCount), 0);
        }
    }
    EXPECT_EQ(Name(0), "Plot 0");
}

// New plots take their name from the application's list of graph names,
// item 2, numbered by their index: here a list of the test's own.
TEST_F(PlotRecords, NewPlotsAreNamedFromTheApplicationsList) {
    char folder[] = "/tmp/qbnamesXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/names.rsrc";
    struct Remove {
        std::string file, folder;
        ~Remove() {
            unlink(file.c_str());
            rmdir(folder.c_str());
        }
    } remove{file, folder};
    PathGuard path(file);
    ASSERT_EQ(RCreateFile(path, 0, FourCC("QRBT"), FourCC("QRSC"), 0600), mgNoErr);
    static RsrcFileRefnum sRef = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &sRef, nullptr, nullptr), mgNoErr);
    // A list of two strings: its count, then each as a Pascal string.
    const std::string list = std::string("\0\2", 2) + "\x0B" "Pointer %ld" + "\x09" "Trace %ld";
    UHandle h = nullptr;
    ASSERT_EQ(AZPtrToHand(list.data(), &h, int32(list.size())), mgNoErr);
    ASSERT_EQ(RAdd(h, sRef, FourCC("STR#"), 314, nullptr), mgNoErr);
    ASSERT_EQ(RCloseFile(sRef), mgNoErr);
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &sRef, nullptr, nullptr), mgNoErr);
    AtScopeEnd close([] { EXPECT_EQ(RCloseFile(sRef), mgNoErr); });
    EngineHooks hooks{};
    hooks.appResFile = [] { return uint32(sRef); };
    {
        ScopedHooks<EngineHooks> engine(EngineSetHooks, EngineRestoreHooks, hooks);
        ASSERT_EQ(SetNumPlots(v.p.heap, graph, 3, 0), mgNoErr);
    }
    EXPECT_EQ(Name(1), "Trace 1");
    EXPECT_EQ(Name(2), "Trace 2");
}

// Plots dropped by a shrink come back with fresh defaults, not with what
// they held.
TEST_F(PlotRecords, AShrunkPlotComesBackFresh) {
    ASSERT_EQ(SetNumPlots(v.p.heap, graph, 3, 0), mgNoErr);
    SetField<int16>(2, kPlotLineWidth, 5);
    ASSERT_EQ(SetNumPlots(v.p.heap, graph, 1, 1), mgNoErr);
    EXPECT_EQ(Count(), 1);
    ASSERT_EQ(SetNumPlots(v.p.heap, graph, 3, 0), mgNoErr);
    EXPECT_EQ(Field<int16>(2, kPlotLineWidth), 1);
    EXPECT_EQ(Name(2), "Plot 2");
}

TEST_F(PlotRecords, SetNumPlotsRefusesWhatItCannotDo) {
    EXPECT_TRUE(AssertsIn("plotdraw", [&] { EXPECT_EQ(SetNumPlots(v.p.heap, graph, -1, -2), 1); }));
    const int32 other = v.Display(kClassGraph, "[]dbl");
    EXPECT_EQ(SetNumPlots(v.p.heap, other, 2, 0), mgErrArg) << "no private data";
}

// Plot n is marked as a fill target only when some plot fills to it and n
// is below the plot count; the marks are recomputed from nothing.
TEST_F(PlotRecords, FillTargetsAreMarkedWithinTheCount) {
    ASSERT_EQ(SetNumPlots(v.p.heap, graph, 3, 0), mgNoErr);
    SetField<int16>(1, kPlotFlags, 1);
    SetField<int16>(0, kPlotFillStyle, 255 + 2);
    SetField<int16>(2, kPlotFillStyle, 255 + 3);
    SetField<int16>(1, kPlotFillStyle, 254);
    MarkFillTargets(GraphPlotArray(v.p.heap, graph));
    EXPECT_EQ(Field<int16>(0, kPlotFlags), 0);
    EXPECT_EQ(Field<int16>(1, kPlotFlags), 0) << "its old mark cleared";
    EXPECT_EQ(Field<int16>(2, kPlotFlags), 1);
}

// ---- Cursors ----

// The cursor array's slot is the private data's fifth element; its first
// record lies behind the count, aligned for the record's float64 fields.
TEST_F(PlotRecords, TheCursorArrayIsFoundByItsDescriptor) {
    const int32 priv = v.Word(graph, kGraphValueAt);
    ConstTDPtr td = nullptr;
    UPtr slot = GetCursorArrayPtr(v.p.heap, &td, priv);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, PrivateDataPtr(reinterpret_cast<UHandle>(v.p.heap), priv) + 16);
    ASSERT_NE(td, nullptr);
    EXPECT_EQ(TDTypeCode(td), tdArray);
    int32 count = -1;
    EXPECT_EQ(GetFirstCursorPtr(v.p.heap, priv, &count), nullptr) << "no cursors yet";
    EXPECT_EQ(count, 0);

    ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td), 1, slot, 2), mgNoErr);
    UHandle h = LoadHandleSlot(GetCursorArrayPtr(v.p.heap, nullptr, priv));
    const int32 two = 2;
    std::memcpy(*h, &two, 4);
    EXPECT_EQ(GetFirstCursorPtr(v.p.heap, priv, &count), *h + 8);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(GetCursorArrayPtr(v.p.heap, nullptr, 0), nullptr) << "no private data";
    EXPECT_EQ(GetFirstCursorPtr(v.p.heap, 0, &count), nullptr);
    EXPECT_EQ(GetCursorArrayPtr(v.p.heap, nullptr, v.DataEnd() - 8), nullptr) << "past the data space";
}

// ---- Plot areas ----

// The count is the highest shown plot area's index + 1; the union covers
// the shown ones only; none shown gives 0 and an empty rect.
TEST(PlotAreas, CalcCRectInfoCountsAndJoinsTheShownAreas) {
    struct Area {
        int32 ord;
        Rect r;
        bool hidden;
    };
    struct Case {
        std::vector<Area> areas;
        int32 count;
        Rect unionRect;
    } cases[] = {
        {{}, 0, Rect{0, 0, 0, 0}},
        {{{0, Rect{10, 10, 50, 90}, true}}, 0, Rect{0, 0, 0, 0}},
        {{{0, Rect{10, 10, 50, 90}, false}}, 1, Rect{10, 10, 50, 90}},
        {{{0, Rect{10, 10, 50, 90}, false}, {1, Rect{60, 10, 100, 90}, false}, {2, Rect{110, 10, 150, 95}, true}},
         2,
         Rect{10, 10, 100, 90}},
        {{{0, Rect{10, 10, 50, 90}, true}, {2, Rect{110, 20, 150, 95}, false}}, 3, Rect{110, 20, 150, 95}},
    };
    for (const Case &c : cases) {
        PanelBuild p;
        const int32 graph = p.New(kClassGraph);
        p.Part(graph, kClassScale, kPartXScale);
        for (const Area &a : c.areas) {
            const int32 area = p.Part(graph, kClassCosmetic, kPartContent, a.ord);
            p.SetBounds(area, a.r.top, a.r.left, a.r.bottom, a.r.right);
            if (a.hidden) p.SetFlags(area, kFPObjHidden);
        }
        Rect got{1, 1, 2, 2};
        EXPECT_EQ(CalcCRectInfo(p.heap, graph, &got), c.count);
        EXPECT_EQ(got, c.unionRect);
        EXPECT_EQ(CalcCRectInfo(p.heap, graph, nullptr), c.count);
    }
}

// The overlap of a graph reaches the label its legend draws with.
TEST(GraphOverlap, TheLegendLabelIsTheGraphs) {
    GraphsRegistered r;
    PanelBuild p;
    const int32 graph = p.New(kClassGraph);
    const int32 label = p.New(kClassLabel);
    p.SetWord(graph, kGraphLegendLabelAt, label);
    EXPECT_EQ(gOverlapHooks.legendLabel(p.heap, graph), label);
}

}  // namespace
