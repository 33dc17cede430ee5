// A plot record outside any graph for the mapping and drawing tests: its
// look set field by field, its pixel points set or read back; the pixel
// arrays go with it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "graphs/plotsupp.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

class TestPlot {
public:
    using Pts = std::vector<std::pair<int, int>>;

    TestPlot() : words_(size_t(PlotRecordLayout().size / 8 + 1)) {
        const PlotLayout &l = PlotRecordLayout();
        Set<uint32>(l.lineColor, 0xFFFFFF);
        Set<uint32>(l.fillColor, 0xFFFFFF);
        Set<int16>(l.interp, 2);
        Set<int16>(l.lineWidth, 1);
    }
    ~TestPlot() {
        for (int32 at : {PlotRecordLayout().xPixels, PlotRecordLayout().yPixels})
            if (UHandle h = LoadHandleSlot(rec() + at)) DSDisposeHandle(h);
    }
    TestPlot(const TestPlot &) = delete;
    TestPlot &operator=(const TestPlot &) = delete;

    uint8 *rec() { return reinterpret_cast<uint8 *>(words_.data()); }
    template <typename T>
    void Set(int32 at, T v) {
        std::memcpy(rec() + at, &v, sizeof v);
    }
    template <typename T>
    T Get(int32 at) {
        T v;
        std::memcpy(&v, rec() + at, sizeof v);
        return v;
    }
    int32 Mapped() { return Get<int32>(PlotRecordLayout().mapped); }

    // Stores the points as mapped pixels (both arrays and the count).
    void SetPoints(const Pts &pts) {
        const PlotLayout &l = PlotRecordLayout();
        const int32 n = int32(pts.size());
        for (int32 at : {l.xPixels, l.yPixels}) {
            ASSERT_EQ(NumericArrayResize(tdInt16, 1, rec() + at, n), mgNoErr);
            UHandle h = LoadHandleSlot(rec() + at);
            ASSERT_NE(h, nullptr);
            std::memcpy(*h, &n, 4);
            for (int32 i = 0; i < n; i++) {
                const int16 v = int16(at == l.xPixels ? pts[size_t(i)].first : pts[size_t(i)].second);
                std::memcpy(*h + 4 + 2 * i, &v, 2);
            }
        }
        Set<int32>(l.mapped, n);
    }
    // The mapped points; both arrays must hold exactly the mapped count (at
    // least, for a chart's arrays of the ring's capacity).
    Pts Points(bool exact = true) {
        const PlotLayout &l = PlotRecordLayout();
        UHandle xh = LoadHandleSlot(rec() + l.xPixels), yh = LoadHandleSlot(rec() + l.yPixels);
        Pts out;
        if (!xh || !yh) return out;
        int32 nx, ny;
        std::memcpy(&nx, *xh, 4);
        std::memcpy(&ny, *yh, 4);
        if (exact) {
            EXPECT_EQ(nx, Mapped());
            EXPECT_EQ(ny, Mapped());
        }
        for (int32 i = 0; i < Mapped() && i < nx && i < ny; i++) {
            int16 x, y;
            std::memcpy(&x, *xh + 4 + 2 * i, 2);
            std::memcpy(&y, *yh + 4 + 2 * i, 2);
            out.emplace_back(x, y);
        }
        return out;
    }

private:
    std::vector<uint64> words_;
};
