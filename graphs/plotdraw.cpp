// The drawing of one plot's lines and markers from its mapped points, the
// legend's zigzag sample of a plot, and the life of the plot records: their
// number, defaults and the legend rows that fit. Used by the plot-area and
// legend drawing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/paneldraw.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "graphs/graph.h"
#include "graphs/graphpens.h"
#include "graphs/graphservices.h"
#include "graphs/plotsupp.h"
#include "platform/qbdebug.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdtable.h"
#include "windows/windupdate.h"

namespace {

// Turns a plot record, read through the byte offsets of PlotRecordLayout, into pen strokes.
// DrawPlot settles the two colours and takes its points either from the record's pixel arrays or,
// given a legend rectangle, from a made-up zigzag; both go through DrawPoints, so a legend sample
// shows the plot's own line and marker look. DrawPoints selects the pen before each pass, and the
// drawing helpers below it rely on that. SetNumPlots resizes the record array and gives new
// records their defaults, while CalcLegendLen only measures.
constexpr const char *kDBSource = "plotdraw";
constexpr int32 kPolyBatch = 200;
constexpr int32 kMaxLineWidth = 5;

// Marker pen width by line width 0..5.
constexpr int16 kMarkerPenWidth[kMaxLineWidth + 1] = {0, 1, 1, 1, 2, 2};

// The 5 by 5 stamp of each point style 4..19, row by row from the top;
// every stamp is symmetric about its diagonal.
constexpr const char *kStamps[16] = {
    ".xxx.x...xx...xx...x.xxx.", ".xxx.xxxxxxxxxxxxxxx.xxx.", ".xxx.xxxxxxx.xxxxxxx.xxx.",
    ".xxx.x...xx.x.xx...x.xxx.", "xxxxxx...xx...xx...xxxxxx", "xxxxxxxxxxxxxxxxxxxxxxxxx",
    "xxxxxxxxxxxx.xxxxxxxxxxxx", "xxxxxx...xx.x.xx...xxxxxx", "......xxx..xxx..xxx......",
    "............x............", "..x....x..xxxxx..x....x..", ".......x...xxx...x.......",
    "x...x.x.x...x...x.x.x...x", "......x.x...x...x.x......", "..x...x.x.x...x.x.x...x..",
    "......xxx..x.x..xxx......",
};

// Copies the bytes out because the offset is known only at run time, so the field need not be
// aligned for T.
template <typename T>
T Field(const uint8 *plot, int32 at) {
    T v;
    std::memcpy(&v, plot + at, sizeof v);
    return v;
}

// A plot's points: the arrays and the count that both hold.
struct Points {
    const int16 *x = nullptr, *y = nullptr;
    int32 n = 0;
};

// Reads the int32 count at the head of the block. A null handle and a negative count both give 0,
// so callers can use the result as a loop bound.
int32 ArrayCount(UHandle h) {
    if (!h) return 0;
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    return n < 0 ? 0 : n;
}

// Takes the smallest of the record's mapped count and the two array counts, so no index runs past
// either array: mapped 10 with 8 x and 9 y values gives 8. The pointers aim straight into the
// handles' blocks, past the count words, and hold only while those blocks stay where they are.
Points RecordPoints(const uint8 *plot) {
    const PlotLayout &l = PlotRecordLayout();
    UHandle xh = LoadHandleSlot(plot + l.xPixels), yh = LoadHandleSlot(plot + l.yPixels);
    Points p;
    if (!xh || !yh) return p;
    p.n = std::min({Field<int32>(plot, l.mapped), ArrayCount(xh), ArrayCount(yh)});
    if (p.n < 0) p.n = 0;
    p.x = reinterpret_cast<const int16 *>(*xh + 4);
    p.y = reinterpret_cast<const int16 *>(*yh + 4);
    return p;
}

// A coordinate equal to kNoPixel is missing. x and y are tested separately because DrawSteps can
// still use the half that is there.
bool Present(int16 v) { return v != kNoPixel; }

// Selects the plot pen with colour, width and style; the normal pen in the
// colour when the application registered no plot pen.
void SelectPlotPen(DColor colour, int32 width, int32 style) {
    // Without a pen above kNormPen, or when setting its state fails, the normal pen takes the
    // colour alone; width and line style are then not applied.
    const int32 pen = gGraphPens.plotPen();
    if (pen > kNormPen) {
        PenState st{};
        st.fore = colour;
        st.width = int16(width);
        st.lineStyle = style;
        if (DSetPenState(pen, kPenFore | kPenWidth | kPenLineStyle, &st) == mgNoErr) {
            DSelectPen(pen, gBlackHint, gWhiteHint);
            return;
        }
    }
    DSelectNormPen(colour, gBlackHint);
}

// Straight lines: segment by segment for a few points, else polylines of at
// most kPolyBatch points sharing their end points; a missing point breaks
// the line.
void DrawStraight(const Points &p) {
    if (p.n <= 5) {
        bool moved = false;
        for (int32 i = 0; i < p.n; i++) {
            if (!Present(p.x[i]) || !Present(p.y[i])) {
                // Dropping the flag makes the next present point a move, not a line, so nothing
                // bridges the gap.
                moved = false;
                continue;
            }
            if (moved) {
                DLineTo(p.x[i], p.y[i]);
            } else {
                DMoveTo(p.x[i], p.y[i]);
                moved = true;
            }
        }
        return;
    }
    std::vector<Point> line;
    line.reserve(kPolyBatch);
    auto flush = [&line] {
        // The count passed is one less than the number of points, so a lone point passes 0.
        if (!line.empty()) DPolyLine(line.data(), int32(line.size()) - 1);
    };
    for (int32 i = 0; i < p.n; i++) {
        if (!Present(p.x[i]) || !Present(p.y[i])) {
            flush();
            line.clear();
            continue;
        }
        // Point takes the vertical coordinate first, hence y before x.
        line.push_back(Point{p.y[i], p.x[i]});
        // With 450 present points the batches hold points 0 to 199, 199 to 398 and 398 to 449;
        // carrying the last point over keeps the line unbroken between them.
        if (int32(line.size()) == kPolyBatch) {
            // The next polyline starts at this one's last point.
            const Point last = line.back();
            flush();
            line.clear();
            line.push_back(last);
        }
    }
    flush();
}

// Steps: vertical stroke first for 1, horizontal first for 3. A missing
// coordinate opens a gap; the pen's position is tracked here.
void DrawSteps(const Points &p, int32 interp) {
    const bool vertFirst = interp == 1;
    int32 h = 0, v = 0;
    auto moveTo = [&](int32 nh, int32 nv) {
        DMoveTo(nh, nv);
        h = nh;
        v = nv;
    };
    auto lineTo = [&](int32 nh, int32 nv) {
        DLineTo(nh, nv);
        h = nh;
        v = nv;
    };
    int32 i = 0;
    while (i < p.n && (!Present(p.x[i]) || !Present(p.y[i]))) i++;
    // Leading points with a missing coordinate are skipped, and if none is complete nothing is
    // drawn. Starting the main loop one further on also makes index i - 1 valid there.
    if (i >= p.n) return;
    moveTo(p.x[i], p.y[i]);
    bool gap = false;
    for (i++; i < p.n; i++) {
        const int16 x = p.x[i], y = p.y[i], px = p.x[i - 1], py = p.y[i - 1];
        if (Present(x) && Present(y)) {
            if (!gap) {
                // A corner is needed only when both coordinates change. From (10, 20) to (30, 50)
                // the corner is (10, 50) for interp 1 and (30, 20) for interp 3.
                if (x != h && y != v) {
                    if (vertFirst)
                        lineTo(h, y);
                    else
                        lineTo(x, v);
                }
                lineTo(x, y);
            } else {
                // The first complete point after a gap draws backwards the part of its step that
                // the previous point's surviving coordinate fixes: a vertical stroke to py for
                // interp 3, a horizontal one to px for interp 1. The second move returns the pen
                // to the point, where the next step must start.
                gap = false;
                moveTo(x, y);
                if (!vertFirst && Present(py)) lineTo(x, py);
                if (vertFirst && Present(px)) lineTo(px, y);
                moveTo(x, y);
            }
        } else if (!Present(x)) {
            gap = true;
            // With x missing, y still fixes the vertical stroke that opens a vertical-first step,
            // so that stroke is drawn before the gap. When y is missing as well, nothing is.
            if (vertFirst && Present(y) && Present(px)) lineTo(px, y);
        } else {
            gap = true;
            // The mirror case: x is known, so a horizontal-first step can still draw its opening
            // stroke at the previous height.
            if (!vertFirst && Present(py)) lineTo(x, py);
        }
    }
}

// The style must be 4 to 19, as it indexes kStamps after subtracting 4; DrawPoints checks this.
// Subtracting 2 from column and row puts the stamp's middle cell on the point, so style 13, whose
// only mark is cell 12 (row 2, column 2), sets exactly the point's pixel.
void StampMarkers(const Points &p, int32 style) {
    const char *rows = kStamps[style - 4];
    for (int32 i = 0; i < p.n; i++)
        for (int32 r = 0; r < 5; r++)
            for (int32 c = 0; c < 5; c++)
                if (rows[r * 5 + c] == 'x') DSetPixel(p.x[i] + c - 2, p.y[i] + r - 2);
}

void Line(int32 h1, int32 v1, int32 h2, int32 v2) {
    DMoveTo(h1, v1);
    DLineTo(h2, v2);
}


// Lines, then markers, of the points with the record's look.
void DrawPoints(const uint8 *plot, const Points &p, DColor line, DColor fill, const Rect *stamp) {
    const PlotLayout &l = PlotRecordLayout();
    const int32 interp = Field<int16>(plot, l.interp);
    // The clamp also keeps the width a valid index into kMarkerPenWidth below.
    const int32 width = std::clamp<int32>(Field<int16>(plot, l.lineWidth), 0, kMaxLineWidth);
    // An interp of 0 means no line, and a single point has nothing to join; markers may still
    // follow in both cases.
    if (interp != 0 && p.n > 1 && line != kDColorNone) {
        SelectPlotPen(line, width, Field<int16>(plot, l.lineStyle));
        if (interp == 2)
            DrawStraight(p);
        else if (interp == 1 || interp == 3)
            DrawSteps(p, interp);
    }
    const int32 style = Field<int16>(plot, l.pointStyle);
    if (style < 4 || style > 19 || fill == kDColorNone || p.n < 1) return;
    SelectPlotPen(fill, kMarkerPenWidth[width], 0);
    // Only whether stamp is null matters here; the rectangle's contents are not read.
    if (stamp) {
        StampMarkers(p, style);
        return;
    }
    for (int32 i = 0; i < p.n; i++) DrawPlotMarker(style, p.x[i], p.y[i], width);
}

// Gives the address of the 4-byte slot holding the plot array's handle, found through the offset
// kept in the graph object. It points into the heap's own block, so fetch it again after anything
// that may move memory.
UPtr PlotSlot(ObjHeap heap, int32 graph) {
    return PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjField<be32>(heap, graph, kGraphValueAt), 4);
}

}  // namespace

// Draws with whatever pen the caller has selected; a style outside 4 to 19 draws nothing. Widths 0
// to 2 all give b = 2, d = 1, f = 3, a box from x - 2 to x + 3, while width 5 gives b = 5, d = 2,
// f = 7. The smaller variants of the plus, the cross and the boxes use d in place of b.
void DrawPlotMarker(int32 style, int32 x, int32 y, int32 width) {
    const int32 b = std::max(width, 2), d = b / 2, f = 3 * b / 2;
    const Rect big{int16(y - b), int16(x - b), int16(y + f), int16(x + f)};
    Rect inner = big;
    DInsetRect(&inner, 1, 1);
    switch (style) {
    case 4: DFrameOval(&big); break;
    case 5: DPaintOval(&big); break;
    case 6:
        DFrameOval(&big);
        DFrameOval(&inner);
        break;
    case 7:
        DFrameOval(&big);
        DSetPixel(x, y);
        break;
    case 8: DFrameRect(&big); break;
    case 9: DPaintRect(&big); break;
    case 10:
        DFrameRect(&big);
        DFrameRect(&inner);
        break;
    case 11:
        DFrameRect(&big);
        DSetPixel(x, y);
        break;
    case 12: {
        const Rect r{int16(y - d), int16(x - d), int16(y + b), int16(x + b)};
        DPaintRect(&r);
        break;
    }
    case 13: DSetPixel(x, y); break;
    case 14:
    case 15: {
        const int32 e = style == 14 ? b : d;
        Line(x - e, y, x + e, y);
        Line(x, y - e, x, y + e);
        break;
    }
    case 16:
    case 17: {
        const int32 e = style == 16 ? b : d;
        Line(x - e, y - e, x + e, y + e);
        Line(x - e, y + e, x + e, y - e);
        break;
    }
    case 18:
        DMoveTo(x, y - b);
        DLineTo(x + b, y);
        DLineTo(x, y + b);
        DLineTo(x - b, y);
        DLineTo(x, y - b);
        break;
    case 19: {
        const Rect r{int16(y - d), int16(x - d), int16(y + d), int16(x + d)};
        DFrameRect(&r);
        break;
    }
    default: break;
    }
}

extern "C" int32 DrawPlot(const uint8 *plot, Rect *legend, Rect *stamp) {
    if (!plot) return mgErrArg;
    const PlotLayout &l = PlotRecordLayout();
    DColor line = DColor(Field<uint32>(plot, l.lineColor)), fill = DColor(Field<uint32>(plot, l.fillColor));
    // The blink colours replace the record's own for the plot named by gPlotBlink, but never in
    // its legend sample.
    if (gPlotBlink == plot && !legend) {
        uint32 fg = 0, bg = 0;
        DrawBlinkColors(&fg, &bg);
        line = DColor(fg);
        fill = DColor(bg);
    }
    if (line == kDColorNone && fill == kDColorNone) return mgNoErr;
    if (!legend) {
        DrawPoints(plot, RecordPoints(plot), line, fill, stamp);
        return mgNoErr;
    }
    const int32 width = std::clamp<int32>(Field<int16>(plot, l.lineWidth), 0, kMaxLineWidth);
    const int32 pitch = 2 * width + 8;
    // Two points beyond the whole pitches carry the zigzag past the right edge. A legend 40 wide
    // with line width 1 has pitch 10 and n = 6, so the last point lies 50 right of the first.
    const int32 n = std::max(0, (legend->right - legend->left) / pitch + 2);
    std::vector<int16> xs, ys;
    try {
        xs.resize(size_t(n));
        ys.resize(size_t(n));
    } catch (...) {
        return mgErrMemFull;
    }
    // The clip takes the full rectangle before it is shrunk, and cuts off the overrun until the
    // function returns. The insets after it change the caller's rectangle.
    WLimitClipScope clip(*legend);
    DInsetRect(legend, 2, 2);
    legend->right = int16(legend->right - 2);
    legend->bottom = int16(legend->bottom - 3);
    for (int32 k = 0; k < n; k++) {
        xs[size_t(k)] = int16(legend->left + k * pitch);
        ys[size_t(k)] = int16(k % 2 == 0 ? legend->bottom - 1 : legend->top + 1);
    }
    Points p{xs.data(), ys.data(), n};
    DrawPoints(plot, p, line, fill, stamp);
    return mgNoErr;
}

extern "C" MgErr SetNumPlots(ObjHeap heap, int32 graph, int32 requested, int32 minimum) {
    if (requested < 0 && minimum < 0) {
        DBAssert(kDBSource, __LINE__, "SetNumPlots: both counts negative");
        return 1;
    }
    // The larger count wins, so a negative one is simply ignored when the other is not negative.
    const int32 n = std::max(requested, minimum);
    UPtr slot = PlotSlot(heap, graph);
    if (!slot) return mgErrArg;
    const PlotLayout &l = PlotRecordLayout();
    UHandle h = LoadHandleSlot(slot);
    const int32 had = h ? ArrayCount(h) : 0;
    if (had == n) return mgNoErr;
    if (MgErr err = SetArraySizeFromTDPtr(PlotRecordTD(), 1, slot, n)) return err;
    // Resizing may move memory, so the slot and the handle are both read afresh.
    slot = PlotSlot(heap, graph);
    h = LoadHandleSlot(slot);
    if (!h) return n ? mgErrMemFull : mgNoErr;
    std::memcpy(*h, &n, 4);
    const std::string format = GraphNameFormat(kGraphNamePlot, "Plot %ld");
    // Only added records get defaults; going from 2 to 4 touches records 2 and 3, and shrinking
    // touches none.
    for (int32 i = had; i < n; i++) {
        uint8 *rec = *h + 4 + intptr_t(i) * l.size;
        // Clearing must come first: it leaves the name slot null for LStrResize and the point
        // style 0, which DrawPoints treats as no markers. With the values below, a new plot is a
        // white straight line of width 1.
        std::memset(rec, 0, size_t(l.size));
        const uint32 white = 0xFFFFFF;
        const int16 two = 2, one = 1;
        std::memcpy(rec + l.lineColor, &white, 4);
        std::memcpy(rec + l.interp, &two, 2);
        std::memcpy(rec + l.lineWidth, &one, 2);
        std::memcpy(rec + l.fillColor, &white, 4);
        const std::string name = GraphNumberedName(format, i);
        const int32 len = int32(name.size());
        if (MgErr err = LStrResize(rec + l.name, len)) return err;
        // The name's allocation may have moved the plot array, so the record's address is worked
        // out again before use.
        rec = *h + 4 + intptr_t(i) * l.size;
        if (UHandle s = LoadHandleSlot(rec + l.name)) std::memcpy(*s + 4, name.data(), size_t(len));
    }
    return mgNoErr;
}

// Each row takes the label's height plus 6, and a partial row is dropped: a label 14 high in a
// legend 65 high gives 65 / 20 = 3. Without a label the pitch is 6; without a legend the answer is
// 0.
extern "C" int32 CalcLegendLen(ObjHeap heap, int32 graph) {
    const int32 legend = FindPart(heap, graph, kPartLegend, 0);
    if (!legend) return 0;
    const int32 label = ObjField<be32>(heap, graph, kGraphLegendLabelAt);
    const Rect lr = ObjBounds(heap, legend);
    const Rect tr = label ? ObjBounds(heap, label) : Rect{};
    const int32 pitch = tr.bottom - tr.top + 6;
    // The test keeps an inverted label rectangle from causing a division by zero or a negative row
    // count.
    return pitch > 0 ? (lr.bottom - lr.top) / pitch : 0;
}
