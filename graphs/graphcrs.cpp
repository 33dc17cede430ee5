// Graph cursors: the record's layout, drawing the cursors into the plot
// area, repairing what a changed or moved cursor covered, new cursors and
// the size and font of their name labels.
#include "graphs/graphcrs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "graphs/plotsupp.h"
#include "objects/blink.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "graphcrs";

// The cursor names' list and the palette's parts.
constexpr int32 kCursorNamesID = 314;
constexpr int32 kPaletteNameElement = 4;  // the name control: the cell cluster's fifth element
// The label of a new cursor sits this far above its point.
constexpr int32 kNewLabelRise = 20;
// Text modes of the name label: its justification, centred, drawn as a box
// and sized to its text.
constexpr uint32 kLabelJustify = 0x30;
constexpr uint32 kLabelCentred = 0x20;
constexpr int32 kTextBoxMode = 2;
constexpr int32 kTextSizedMode = 3;
// Edit actions after which the selection's text or font changed.
constexpr int32 kEditTextChanged = 21;
constexpr int32 kEditFontChanged = 32;

struct FieldTable {
    int32 at[kCrsFieldCount];
    int32 size;
};

const FieldTable &Layout() {
    static const FieldTable layout = [] {
        FieldTable l{};
        const ConstTDPtr record = ArrayElement(NthTDPtr(gTDTable[kGraphPrivateTD], kGraphPrivCursors));
        int32 offset = 0;
        for (int32 i = 0; i < kCrsFieldCount; i++) {
            const ConstTDPtr field = NthTDPtr(record, i);
            offset = AlignDatum(field, offset);
            l.at[i] = offset;
            offset += DataSize(field);
        }
        l.size = DataSize(record);
        return l;
    }();
    return layout;
}

template <typename T>
T Get(const uint8 *rec, int32 field) {
    T v;
    std::memcpy(&v, rec + Layout().at[field], sizeof v);
    return v;
}
template <typename T>
void Put(uint8 *rec, int32 field, T v) {
    std::memcpy(rec + Layout().at[field], &v, sizeof v);
}

// What a cursor record says about its drawing.
struct Cursor {
    uint32 flags, colour;
    int32 pointStyle;
    int32 v, h;
    Rect label;
    const char *name;
    int32 nameLen;
    uint32 labelMode;
};

Cursor Read(const uint8 *rec) {
    Cursor c{};
    c.flags = Get<uint32>(rec, kCrsFlags);
    c.colour = Get<uint32>(rec, kCrsColour);
    c.pointStyle = int32(Get<uint32>(rec, kCrsPointStyle));
    c.v = Get<int16>(rec, kCrsV);
    c.h = Get<int16>(rec, kCrsH);
    const int32 lh = Get<int16>(rec, kCrsLabelHeight), lw = Get<int16>(rec, kCrsLabelWidth);
    const int32 cv = Get<int16>(rec, kCrsLabelV), ch = Get<int16>(rec, kCrsLabelH);
    c.label.top = Pin16(cv - lh / 2);
    c.label.left = Pin16(ch - lw / 2);
    c.label.bottom = Pin16(c.label.top + lh);
    c.label.right = Pin16(c.label.left + lw);
    c.labelMode = Get<uint32>(rec, kCrsLabelMode);
    c.name = "";
    if (UHandle name = LoadHandleSlot(rec + Layout().at[kCrsName]); name && *name) {
        int32 n = 0;
        std::memcpy(&n, *name, 4);
        if (n > 0 && int64(n) + 4 <= DSGetHandleSize(name)) {
            c.name = reinterpret_cast<const char *>(*name + 4);
            c.nameLen = n;
        }
    }
    return c;
}

Rect R(int32 top, int32 left, int32 bottom, int32 right) { return Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)}; }

bool HHairFull(uint32 flags) { return (flags & kCrsHHairFull) != 0; }
bool HHairShort(uint32 flags) { return (flags & kCrsHHairMask) == kCrsHHairShort; }
bool VHairFull(uint32 flags) { return (flags & kCrsVHairFull) != 0; }
bool VHairShort(uint32 flags) { return (flags & kCrsVHairMask) == kCrsVHairShort; }

Rect PointBox(int32 v, int32 h) { return R(v - 2, h - 2, v + 3, h + 3); }
Rect ShortHRow(int32 v, int32 h) { return R(v, h - 5, v + 1, h + 6); }
Rect ShortVColumn(int32 v, int32 h) { return R(v - 5, h, v + 6, h + 1); }
Rect FullRow(int32 v, const Rect &plot) { return R(v, plot.left, v + 1, plot.right); }
Rect FullColumn(int32 h, const Rect &plot) { return R(plot.top, h, plot.bottom, h + 1); }
Rect HGap(int32 v, int32 h) { return R(v, h - 2, v + 1, h + 3); }
Rect VGap(int32 v, int32 h) { return R(v - 2, h, v + 3, h + 1); }

// The rectangles that cover the parts of a cursor at (v, h) that pointStyle
// (not 0: the point box) and flags (hairs, label) name.
std::vector<Rect> Covering(const Cursor &c, int32 pointStyle, uint32 flags, const Rect &plot) {
    std::vector<Rect> out;
    if (pointStyle) out.push_back(PointBox(c.v, c.h));
    if (HHairFull(flags)) out.push_back(FullRow(c.v, plot));
    else if (HHairShort(flags)) out.push_back(ShortHRow(c.v, c.h));
    if (VHairFull(flags)) out.push_back(FullColumn(c.h, plot));
    else if (VHairShort(flags)) out.push_back(ShortVColumn(c.v, c.h));
    if (flags & kCrsShowName) out.push_back(c.label);
    return out;
}

void Invalidate(const Rect &r, const Rect &clip, bool *any) {
    Rect cut{};
    if (!DSectRect(&r, &clip, &cut)) return;
    gOverlapHooks.invalRect(gCurWind, &cut);
    *any = true;
}

void Restore(ImageID image, const Rect &r, const Rect &clip, bool *any) {
    Rect cut{};
    if (!DSectRect(&r, &clip, &cut)) return;
    IDraw(image, &cut, &cut, &gGraphColors);
    *any = true;
}

int32 PrivateData(ObjHeap heap, int32 graph) { return ObjField<be32>(heap, graph, kGraphValueAt); }

// The plot area (part 28, the first) and its inside; 0 without one.
int32 PlotArea(ObjHeap heap, int32 graph, Rect *inside) {
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    if (area && inside) {
        *inside = ObjBounds(heap, area);
        DInsetRect(inside, 1, 1);
    }
    return area;
}

// The chart pixmap when the cursor's old drawing can be copied back from it:
// the plot area uncovered, its fill not transparent; 0 otherwise.
ImageID RestoringImage(ObjHeap heap, int32 graph, int32 area) {
    if (ObjAt(heap, area)->flags & kFPObjOverlapped) return 0;
    if (uint32(int32(ObjAt<CosmeticRec>(heap, area)->back)) == kDColorNone) return 0;
    return ImageID(int32(ObjField<be32>(heap, graph, kGraphImageAt)));
}

class ClipTo {
public:
    explicit ClipTo(const Rect &r) { WSetClipRect(&r, &save_); }
    ~ClipTo() { WRestoreClip(&save_); }
    ClipTo(const ClipTo &) = delete;
    ClipTo &operator=(const ClipTo &) = delete;

private:
    WClipSave save_{};
};

bool NeedsDraw(const Rect &r) { return WNeedsDraw(&r) != 0; }
bool Meets(const Rect &a, const Rect &b) {
    Rect cut{};
    return DSectRect(&a, &b, &cut);
}

void DrawOne(const Cursor &c, const Rect &plot, FontId font) {
    const bool hHair = (c.flags & kCrsHHairMask) != 0, vHair = (c.flags & kCrsVHairMask) != 0;
    const bool drawH = hHair && NeedsDraw(HHairFull(c.flags) ? FullRow(c.v, plot) : R(c.v, c.h - 5, c.v + 1, c.h + 5));
    const bool drawV =
        vHair && NeedsDraw(VHairFull(c.flags) ? FullColumn(c.h, plot) : R(c.v - 5, c.h, c.v + 5, c.h + 1));
    const Rect marker = R(c.v - 2, c.h - 2, c.v + 2, c.h + 2);
    const bool drawPoint = c.pointStyle && Meets(marker, plot) && NeedsDraw(marker);
    const bool drawLabel = (c.flags & kCrsShowName) && Meets(c.label, plot) && NeedsDraw(c.label);
    DSelectNormPen(DColor(c.colour), gBlackHint);
    if (drawH) {
        if (HHairFull(c.flags)) {
            DMoveTo(c.h - 3, c.v);
            DLineTo(plot.left, c.v);
            DMoveTo(c.h + 3, c.v);
            DLineTo(plot.right - 1, c.v);
        } else {
            DMoveTo(c.h - 3, c.v);
            DLine(-2, 0);
            DMoveTo(c.h + 3, c.v);
            DLine(2, 0);
        }
    }
    if (drawV) {
        if (VHairFull(c.flags)) {
            DMoveTo(c.h, c.v - 3);
            DLineTo(c.h, plot.top);
            DMoveTo(c.h, c.v + 3);
            DLineTo(c.h, plot.bottom - 1);
        } else {
            DMoveTo(c.h, c.v - 3);
            DLine(0, -2);
            DMoveTo(c.h, c.v + 3);
            DLine(0, 2);
        }
    }
    if (drawPoint) GCDrawPointMarker(c.pointStyle, Point{int16(c.v), int16(c.h)});
    if (drawLabel) {
        const DColorBlock colours{DColor(c.colour), kDColorNone, gBlackHint, kDColorNone};
        TBox(&c.label, int32((c.labelMode & kLabelJustify) | kTextBoxMode), c.name, c.nameLen, font, &colours);
    }
}

// Redraws the whole plot area through the graph's own drawing.
void RedrawPlotArea(ObjHeap heap, int32 graph) {
    const int32 area = FindPart(heap, graph, kPartContent, 0);
    if (!area) return;
    const void *value = oDataPtr(heap, graph, graph, 0, nullptr);
    StdGraphImmDraw(heap, graph, value, 1, area, FindHowToDraw(heap, graph, 4));
}

// The cursor name of a new cursor: the list's format with its number.
void NewCursorName(int32 number, std::string *out) {
    uint8 format[256] = {0};
    std::string f = "Cursor %ld";
    if (RGetIndString(RsrcFileRefnum(gEngineHooks.appResFile()), format, kCursorNamesID, 1) == mgNoErr && format[0])
        f.assign(reinterpret_cast<const char *>(format + 1), format[0]);
    // Only the number's place is filled: the list's text is never used as
    // a format of its own.
    const size_t at = f.find("%ld");
    if (at != std::string::npos) f.replace(at, 3, std::to_string(number));
    *out = f;
}

bool SetName(uint8 *rec, const std::string &name) {
    UHandle h = LoadHandleSlot(rec + Layout().at[kCrsName]);
    const int32 n = int32(name.size());
    if (h) {
        if (DSSetHandleSize(h, 4 + n) != mgNoErr) return false;
    } else {
        h = DSNewHandle(4 + n);
        if (!h) return false;
        StoreHandleSlot(rec + Layout().at[kCrsName], h);
    }
    std::memcpy(*h, &n, 4);
    if (n) std::memcpy(*h + 4, name.data(), size_t(n));
    return true;
}

}  // namespace

int32 CursorFieldOffset(int32 field) { return field >= 0 && field < kCrsFieldCount ? Layout().at[field] : 0; }
int32 CursorRecordSize(void) { return Layout().size; }

// A cursor's point marker is a plot's marker of line width 2, but for the
// framed square (style 19), which spans three pixels on a cursor.
extern "C" void GCDrawPointMarker(int32 pointStyle, Point p) {
    const int32 v = p.v, h = p.h;
    if (pointStyle == 19) {
        const Rect small = R(v - 1, h - 1, v + 2, h + 2);
        DFrameRect(&small);
        return;
    }
    DrawPlotMarker(pointStyle, h, v, 2);
}

extern "C" void DrawGraphCursors(ObjHeap heap, int32 graph, int32 mode) {
    if (GraphIsChart(heap, graph)) return;
    int32 count = 0;
    UPtr first = GetFirstCursorPtr(heap, PrivateData(heap, graph), &count);
    if (!first) count = 0;
    const int32 base = mode & kCrsDrawAll;
    if (!gGraphSettings.smoothGraphMarkers()) {
        if (!count || base == kCrsDrawFixed) return;
        mode = kCrsDrawAll;
    } else {
        if (!count && !(mode & kCrsDrawRedraw)) return;
        if (mode & kCrsDrawRedraw) {
            RedrawPlotArea(heap, graph);
            return;
        }
        if (base == kCrsDrawAll) {
            for (int32 i = 0; i < count; i++) {
                if (!(Get<uint32>(first + i * Layout().size, kCrsFlags) & kCrsFixed)) {
                    RedrawPlotArea(heap, graph);
                    return;
                }
            }
            mode = kCrsDrawMovable;
        }
    }
    Rect plot{};
    if (!PlotArea(heap, graph, &plot)) return;
    ClipTo clip(plot);
    const FontId font = GCGetFont(heap, graph);
    for (int32 pass = 0; pass < 2; pass++) {
        if (pass == 0 && !(mode & kCrsDrawFixed)) continue;
        if (pass == 1 && !(mode & kCrsDrawMovable)) continue;
        // The heap may not move while drawing, but read the array afresh
        // per pass all the same: the text box may lay out fonts.
        first = GetFirstCursorPtr(heap, PrivateData(heap, graph), &count);
        for (int32 i = count - 1; first && i >= 0; i--) {
            const Cursor c = Read(first + i * Layout().size);
            if (((c.flags & kCrsFixed) != 0) != (pass == 0)) continue;
            if (c.colour == kCrsNotDrawn) continue;
            if (!(c.flags & (kCrsHHairMask | kCrsVHairMask | kCrsShowName)) && !c.pointStyle) continue;
            DrawOne(c, plot, font);
        }
    }
    TDisposeFont(font);
}

extern "C" int32 InvalidateCursor(const uint8 *rec, const Rect *clip, int32 pointStyle, uint32 flags) {
    if (!rec || !clip) return 0;
    if (!pointStyle && !(flags & (kCrsHHairMask | kCrsVHairMask | kCrsShowName))) return 0;
    bool any = false;
    for (const Rect &r : Covering(Read(rec), pointStyle, flags, *clip)) Invalidate(r, *clip, &any);
    return any ? 1 : 0;
}

extern "C" int32 CursorChanged(ObjHeap heap, int32 graph, UPtr rec, int32 oldPointStyle, uint32 oldFlags,
                               int32 drawMode, int32 defer) {
    Rect plot{};
    const int32 area = PlotArea(heap, graph, &plot);
    if (!area || !rec) return 0;
    const ImageID image = defer ? 0 : RestoringImage(heap, graph, area);
    if (!image) {
        InvalidateCursor(rec, &plot, oldPointStyle, oldFlags);
        return 0;
    }
    const Cursor c = Read(rec);
    bool any = false;
    for (const Rect &r : Covering(c, oldPointStyle, oldFlags, plot)) Restore(image, r, plot, &any);
    if (drawMode) DrawGraphCursors(heap, graph, drawMode + ((c.flags & kCrsFixed) ? kCrsDrawRedraw : 0));
    return any ? 1 : 0;
}

extern "C" int32 GCEraseMovedCursor(ObjHeap heap, int32 graph, UPtr rec, int32 dh, int32 dv, int32 redraw) {
    if (!dh && !dv) return 0;
    Rect plot{};
    const int32 area = PlotArea(heap, graph, &plot);
    if (!area || !rec) return 0;
    const Cursor c = Read(rec);
    const int32 v = c.v, h = c.h, ov = v - dv, oh = h - dh;
    Rect oldLabel = c.label;
    DOffsetRect(&oldLabel, -dh, -dv);
    bool any = false;
    if (const ImageID image = RestoringImage(heap, graph, area)) {
        std::vector<Rect> copy;
        if (c.pointStyle) copy.push_back(PointBox(ov, oh));
        if (HHairShort(c.flags)) copy.push_back(ShortHRow(ov, oh));
        else if (HHairFull(c.flags) && dv) copy.push_back(FullRow(ov, plot));
        if (!dv) copy.push_back(HGap(v, h));
        if (VHairShort(c.flags)) copy.push_back(ShortVColumn(ov, oh));
        else if (VHairFull(c.flags) && dh) copy.push_back(FullColumn(oh, plot));
        if (!dh) copy.push_back(VGap(v, h));
        if (c.flags & kCrsShowName) copy.push_back(oldLabel);
        for (const Rect &r : copy) Restore(image, r, plot, &any);
        if (redraw) DrawGraphCursors(heap, graph, kCrsDrawAll);
        return 1;
    }
    std::vector<Rect> inval;
    if (c.pointStyle) inval.insert(inval.end(), {PointBox(ov, oh), PointBox(v, h)});
    if (HHairShort(c.flags)) inval.insert(inval.end(), {ShortHRow(ov, oh), ShortHRow(v, h)});
    else if (HHairFull(c.flags) && dv) inval.insert(inval.end(), {FullRow(ov, plot), FullRow(v, plot)});
    else if (HHairFull(c.flags) && !c.pointStyle) inval.insert(inval.end(), {HGap(ov, oh), HGap(v, h)});
    if (VHairShort(c.flags)) inval.insert(inval.end(), {ShortVColumn(ov, oh), ShortVColumn(v, h)});
    else if (VHairFull(c.flags) && dh) inval.insert(inval.end(), {FullColumn(oh, plot), FullColumn(h, plot)});
    else if (VHairFull(c.flags) && !c.pointStyle) inval.insert(inval.end(), {VGap(ov, oh), VGap(v, h)});
    if (c.flags & kCrsShowName) inval.insert(inval.end(), {c.label, oldLabel});
    for (const Rect &r : inval) Invalidate(r, plot, &any);
    return 0;
}

extern "C" int32 ResizeCursorText(UPtr rec, FontId font) {
    if (!rec) return 0;
    const Cursor c = Read(rec);
    // Any view that can show a line: a sized record takes the text's size.
    const Rect view{0, 0, 100, 100};
    TH t = TNew(&view, int32((c.labelMode & kLabelJustify) | kTextSizedMode), c.name, c.nameLen, font, 0x000000,
                0xFFFFFF);
    if (!t) return 0;
    Rect outer{};
    TGetRect(t, &outer, nullptr);
    TDispose(t);
    const int16 width = Pin16(outer.right - outer.left), height = Pin16(outer.bottom - outer.top);
    const bool changed = width != Get<int16>(rec, kCrsLabelWidth) || height != Get<int16>(rec, kCrsLabelHeight);
    Put<int16>(rec, kCrsLabelWidth, width);
    Put<int16>(rec, kCrsLabelHeight, height);
    return changed && (c.flags & kCrsShowName) ? 1 : 0;
}

extern "C" int32 ResizeCursorTexts(ObjHeap heap, int32 graph, int32, int32 *anyChanged) {
    if (anyChanged) *anyChanged = 0;
    int32 count = 0;
    UPtr first = GetFirstCursorPtr(heap, PrivateData(heap, graph), &count);
    if (!first) return 0;
    const FontId font = GCGetFont(heap, graph);
    int32 changed = 0;
    for (int32 i = 0; i < count; i++) {
        first = GetFirstCursorPtr(heap, PrivateData(heap, graph), &count);
        if (!first || i >= count) break;
        changed |= ResizeCursorText(first + i * Layout().size, font);
    }
    TDisposeFont(font);
    if (anyChanged) *anyChanged = changed;
    return 0;
}

extern "C" FontId GCGetFont(ObjHeap heap, int32 graph) {
    const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
    if (palette) {
        const int32 cell = ObjAt<ArrayRec>(heap, palette)->element;
        if (cell && ObjDpID(heap, cell) == kClassCluster) {
            const int32 elements = ObjAt<ClusterRec>(heap, cell)->elements;
            if (ListCount(heap, elements) > kPaletteNameElement) {
                const int32 name = ListEntry(heap, elements, kPaletteNameElement);
                const int32 text = name ? FindPart(heap, name, kPartText, 0) : 0;
                if (TH t = text ? LabelText(heap, text) : nullptr) return TGetFont(t);
            }
        }
    }
    return TModifyFont(0, nullptr, 0, 0, 0, 0);
}

extern "C" int32 IsGraphCursorTextLabel(ObjHeap heap, int32 label, int32 *graph) {
    if (graph) *graph = 0;
    if (!label || int16(ObjAt(heap, label)->partID) != kPartText) return 0;
    const int32 string = ObjAt(heap, label)->owner;
    if (!string || ObjDpID(heap, string) != kClassString) return 0;
    const int32 cluster = ObjAt(heap, string)->owner;
    if (!cluster || ObjDpID(heap, cluster) != kClassCluster) return 0;
    const int32 array = ObjAt(heap, cluster)->owner;
    if (!array || ObjDpID(heap, array) != kClassArray || int16(ObjAt(heap, array)->partID) != kPartCursorPalette)
        return 0;
    if (graph) *graph = ObjAt(heap, array)->owner;
    return 1;
}

extern "C" int32 GCPostEditSelection(ObjHeap heap, int32 graph, int32 action) {
    if ((action != kEditTextChanged && action != kEditFontChanged) || GraphIsChart(heap, graph)) return 0;
    int32 changed = 0;
    ResizeCursorTexts(heap, graph, 0, &changed);
    if (changed) oInvalidate(heap, graph, 0);
    return 0;
}

extern "C" void GCInitNewCursor(ObjHeap heap, int32 graph, int32 paletteCell, UPtr rec) {
    if (!rec) return;
    uint32 flags = Get<uint32>(rec, kCrsFlags);
    if (!(flags & kCrsNew)) return;
    if (Read(rec).nameLen == 0) {
        const int32 column = int16(uint32(paletteCell) & 0xFFFF), row = int16(uint32(paletteCell) >> 16);
        std::string name;
        NewCursorName(column ? column : row, &name);
        if (!SetName(rec, name)) DBPrintf("%s: no memory for a new cursor's name", kDBSource);
    }
    flags &= ~uint32(kCrsNew);
    Put<uint32>(rec, kCrsFlags, flags);
    // The pixel point stays as the record holds it until cursors are
    // remapped from their scale values.
    Put<uint32>(rec, kCrsLabelMode, kLabelCentred);
    Put<int16>(rec, kCrsLabelV, Pin16(Get<int16>(rec, kCrsV) - kNewLabelRise));
    Put<int16>(rec, kCrsLabelH, Get<int16>(rec, kCrsH));
    Put<int16>(rec, kCrsLabelWidth, 0);
    Put<int16>(rec, kCrsLabelHeight, 0);
    const FontId font = GCGetFont(heap, graph);
    ResizeCursorText(rec, font);
    TDisposeFont(font);
    if (const int32 area = FindPart(heap, graph, kPartContent, 0)) {
        const Rect bounds = ObjBounds(heap, area);
        InvalidateCursor(rec, &bounds, int32(Get<uint32>(rec, kCrsPointStyle)), flags);
    }
}

void GraphCursorInstallServices(void) {
    EditSelHooks edit{};
    edit.graphGetFont = GCGetFont;
    edit.graphPostEditSelection = [](ObjHeap heap, int32 graph, int32 op) { GCPostEditSelection(heap, graph, op); };
    EditSelSetHooks(edit);
}

// ---- Moving cursors and the palette (being built) ----

extern "C" void GCPixelToValue(ObjHeap, int32, Point, int32, float64 *x, int32, float64 *y) {
    if (x) *x = 0;
    if (y) *y = 0;
}
extern "C" int32 GCValueToPixel(ObjHeap, int32, int32, int32, UPtr, int32) { return 0; }
extern "C" int32 RemapCursor(ObjHeap, int32, UPtr, int32) { return 0; }
extern "C" int32 GCHitTest(ObjHeap, int32, Point, int32, uint32 *) { return -1; }
extern "C" int32 GCDoit(ObjHeap, int32, PathSeg *, int32, ActionRec *, int32 reply) { return reply; }
extern "C" int32 SnapToPlot(ObjHeap, int32, UPtr, int32 *snapped, const Point *, int32, int32 *changed) {
    if (snapped) *snapped = 0;
    if (changed) *changed = 0;
    return 0;
}
extern "C" int32 RemapGraphCursors(ObjHeap, int32) { return 0; }
extern "C" int32 RemapGraphMarkers(ObjHeap, int32, const void *, int32, int32) { return 0; }
extern "C" int32 GCStepActiveCursors(ObjHeap, int32, int32, Point *) { return 0; }
extern "C" int32 GCPDoit(ObjHeap, int32, PathSeg *, int32, ActionRec *, int32 reply) { return reply; }
extern "C" void GCPDrawStyles(ObjHeap, int32) {}
extern "C" void GCPInvalStyles(ObjHeap, int32) {}
extern "C" void InvalOneCursorStyle(ObjHeap, int32, UPtr, const Rect *) {}
extern "C" int32 CalcCursorClipRect(ObjHeap, int32, Rect *out) {
    if (out) *out = Rect{};
    return 0;
}
extern "C" void GCPSetColor(ObjHeap, int32, uint32, int32) {}
extern "C" void GCPSetStyleBGColor(ObjHeap, int32, uint32, uint32, int32) {}
extern "C" void RedrawOneActiveCoordinate(ObjHeap, int32, UPtr, int32) {}
extern "C" void GCPRedrawAllCoordinates(ObjHeap, int32, int32) {}
extern "C" void GCPForEachCell(ObjHeap, int32, UPtr, GCPCellProc, int32, void *) {}
extern "C" int32 SelectCurrentArrayDDO(ObjHeap, int32, int32, int32 *previous) {
    if (previous) *previous = 0;
    return 0;
}
