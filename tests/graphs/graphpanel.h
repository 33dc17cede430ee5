// For the graphs layer's tests: a waveform graph on a panel with its
// private data, a plot area (inside 10..110 × 100..200) and X and Y
// scales, the layers' services registered and a recording window current;
// a chart's float64 history made on demand. Everything goes when the test
// ends.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "controls/ctlservices.h"
#include "graphics/recorddraw.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "tests/graphs/graphdata.h"
#include "tests/graphs/linearscale.h"
#include "tests/graphs/panelvi.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"

class GraphPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        CtlInstallServices();
        GraphInstallServices();
        static const uint8 kTitle[] = {5, 'g', 'r', 'a', 'p', 'h'};
        window_.emplace(kTitle);
        RecordDrawSetAnswers(24, 0, 1);
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 300, 400);
        priv = ds.Grow(DataSize(gTDTable[kGraphPrivateTD]), 8);
        p.SetWord(graph, kGraphValueAt, priv);
        // The plot rect 9..111 × 99..201: the inner rect 10..110 × 100..200.
        area = p.Part(graph, kClassCosmetic, kPartContent);
        p.SetBounds(area, 99, 9, 201, 111);
        ObjAt<CosmeticRec>(p.heap, area)->back = 0xFFFFFF;
        x = Scale(kPartXScale, 0, 10, 10, 110);
        y = Scale(kPartYScale, 0, 100, 200, 100);
    }
    void TearDown() override {
        DeflateData(gTDTable[kGraphPrivateTD], *ds.ds + priv, *ds.ds + priv + DataSize(gTDTable[kGraphPrivateTD]));
        if (history) DSDisposeHandle(LoadHandleSlot(*ds.ds + history + 12));
        window_.reset();
        DPForgetRegisteredMethods();
    }
    int32 Scale(int32 id, float64 min, float64 max, int16 pixStart, int16 pixEnd) {
        const int32 part = p.Part(graph, kClassScale, id);
        const int32 ref = ds.Grow(kScaleRecordSize, 8);
        p.SetWord(part, kScaleValueAt, ref);
        SetLimits(part, min, max, pixStart, pixEnd);
        return part;
    }
    void SetLimits(int32 scale, float64 min, float64 max, int16 pixStart, int16 pixEnd) {
        ASSERT_TRUE(PutScaleData(p.heap, ScaleDataRef(p.heap, scale), LinearScale(min, max, pixStart, pixEnd)));
    }
    ScaleData Limits(int32 scale) {
        ScaleData s{};
        EXPECT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, scale), &s));
        return s;
    }
    void Wire(const char *type) { ObjAt<DDORec>(p.heap, graph)->typeID = MakeTypeIDFromPtr(p.heap, TD(type).data()); }

    // A chart of the kind with a history of capacity float64 points.
    void MakeChart(int32 kind, int32 capacity) {
        p.SetHalf(graph, kGraphKindAt, kind);
        Wire("dbl");
        history = ds.Grow(16, 4);
        p.SetWord(graph, kGraphThirdValueAt, history);
        p.SetWord(graph, kGraphHistoryTypeIDAt, MakeTypeIDFromPtr(p.heap, TD("{i32, i32, i32, []dbl}").data()));
        UHandle ring = DSNewHClr(kRingOffset + 8 * capacity);
        ASSERT_NE(ring, nullptr);
        std::memcpy(*ring, &capacity, 4);
        StoreHandleSlot(*ds.ds + history + 12, ring);
    }

    // Where the doubles start after the ring's capacity word.
    const int32 kRingOffset = AlignDatum(TD("dbl").data(), 4);
    DrawRecorder drawing;
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    PanelVI panelVI{p};
    int32 graph = 0, priv = 0, area = 0, x = 0, y = 0, history = 0;

private:
    std::optional<RecordingWindow> window_;
};
