// Graph cursors: the record's layout, drawing the cursors into the plot
// area, repairing what a changed or moved cursor covered, new cursors and
// the size and font of their name labels.
#include "graphs/graphcrs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cmath>

#include "exec/exechooks.h"
#include "exec/transfer.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "graphs/crsrsupp.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/plotsupp.h"
#include "objects/blink.h"
#include "objects/colorchg.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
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
    const void *value = oDataPtr(heap, graph, 0, 0, nullptr);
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
    GeomServices geom{};
    geom.remapGraphCursors = RemapGraphCursors;
    GeomSetHooks(geom);
    ColorChgServices colours{};
    colours.gcpSetStyleBGColor = GCPSetStyleBGColor;
    ColorChgSetHooks(colours);
}

// ---- Moving cursors ----

namespace {

// The hit distance of a miss, and the distance past which a hit is on a
// hair rather than on the point.
constexpr int32 kHitMiss = 1000;
constexpr int32 kHairHit = 6;
constexpr int32 kPointReach = 5, kHairReach = 4;

// The auto-scroll state of the cursor drag in progress, and whether the
// dragged cursor's palette cell is visible.
GraphAutoScroll gCursorScroll;
bool gDragCellVisible = false;

int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
bool IntensityGraph(int32 kind) { return kind == 3 || kind == 4; }
bool WaveformGraph(int32 kind) { return kind == 1 || kind == 2; }
bool OnePlotCode(int32 code) {
    return code == kGDWaveform || code == kGDXYPoints || code == kGDXYArrays || code == kGDWaveformCluster;
}

// The graph's wired value and its descriptor.
struct GraphValue {
    ConstTDPtr td = nullptr;
    const void *data = nullptr;
    int32 code = kGDNone;
};
GraphValue ValueOf(ObjHeap heap, int32 graph, const void *data) {
    GraphValue v;
    v.td = PanelTypeTD(heap, ObjAt<DDORec>(heap, graph)->typeID);
    v.data = data;
    if (v.td) {
        ConstTDPtr walk = v.td;
        v.code = GraphDataCode(heap, graph, &walk);
    }
    return v;
}
GraphValue ValueOf(ObjHeap heap, int32 graph) { return ValueOf(heap, graph, oDataPtr(heap, graph, 0, 0, nullptr)); }

// The data-space offset of the graph's X (part 18) or Y (19) scale record;
// 0 without the scale.
int32 AxisRef(ObjHeap heap, int32 graph, int32 partID) {
    const int32 scale = FindPart(heap, graph, partID, 0);
    return scale ? ScaleDataRef(heap, scale) : 0;
}

float64 ValueAt(ObjHeap heap, int32 ref, int16 pixel) {
    ScaleData s{};
    if (!ref || !GetScaleData(heap, ref, &s)) return 0;
    float64 v = 0;
    ScaleDataInvMap(s, tdFloat64, &pixel, 1, 1, &v, 8);
    return v * s.mult + s.off;
}

// The pixel of a displayed value; keep when the scale has no record.
int16 PixelOf(ObjHeap heap, int32 ref, float64 value, int16 keep) {
    ScaleData s{};
    if (!ref || !GetScaleData(heap, ref, &s)) return keep;
    const float64 raw = (value - s.off) / s.mult;
    int16 pixel = keep;
    ScaleDataMap(s, tdFloat64, &raw, 8, 1, &pixel, 2);
    return pixel;
}

uint32 FlagsOf(const uint8 *rec) { return Get<uint32>(rec, kCrsFlags); }
void SetFlagsOf(uint8 *rec, uint32 flags) { Put<uint32>(rec, kCrsFlags, flags); }
Point PointOf(const uint8 *rec) { return Point{Get<int16>(rec, kCrsV), Get<int16>(rec, kCrsH)}; }
bool Active(const uint8 *rec) { return Get<uint8>(rec, kCrsActive) != 0; }

// Moves the label's centre by (dv, dh).
void MoveLabel(uint8 *rec, int32 dv, int32 dh) {
    Put<int16>(rec, kCrsLabelV, Pin16(Get<int16>(rec, kCrsLabelV) + dv));
    Put<int16>(rec, kCrsLabelH, Pin16(Get<int16>(rec, kCrsLabelH) + dh));
}

int32 HitDistance(const uint8 *rec, Point p) {
    const uint32 flags = FlagsOf(rec);
    if (flags & (kCrsFixed | kCrsNoHit)) return kHitMiss;
    const Point c = PointOf(rec);
    const int32 a = std::abs(c.h - p.h), b = std::abs(c.v - p.v);
    const bool shown = Get<uint32>(rec, kCrsPointStyle) != 0 || (flags & (kCrsVHairMask | kCrsHHairMask));
    if (shown && a <= kPointReach && b <= kPointReach) return a > b ? a : b;
    if (a <= kHairReach && (flags & kCrsVHairFull)) return a + kHairHit;
    if (b <= kHairReach && (flags & kCrsHHairFull)) return b + kHairHit;
    return kHitMiss;
}

// The cursors: the first record and the count, read afresh.
struct Cursors {
    UPtr first = nullptr;
    int32 count = 0;
    UPtr At(int32 i) const { return first && i >= 0 && i < count ? first + i * CursorRecordSize() : nullptr; }
};
Cursors CursorsOf(ObjHeap heap, int32 graph) {
    Cursors c;
    c.first = GetFirstCursorPtr(heap, PrivateData(heap, graph), &c.count);
    if (!c.first) c.count = 0;
    return c;
}

// The changes of x, y and z between two readings as GraphCursorCoordBits.
int32 ChangeBits(float64 x0, float64 y0, float64 z0, const uint8 *rec) {
    int32 bits = 0;
    if (Get<float64>(rec, kCrsX) != x0) bits |= kCrsCoordX;
    if (Get<float64>(rec, kCrsY) != y0) bits |= kCrsCoordY;
    if (Get<float64>(rec, kCrsZ) != z0) bits |= kCrsCoordZ;
    return bits;
}

// The intensity cell's z at column, row; 0 when it lies outside the data.
float64 CellZ(ObjHeap heap, int32 graph, const GraphValue &v, int32 column, int32 row) {
    float64 x = 0, y = 0, z = 0;
    if (PlotIndexToPt(heap, graph, v.td, v.data, row, column, &x, &y, &z) != kPtFound) return 0;
    return z;
}

// floor of a value as an int32, saturated (NaN 0).
int32 FloorInt(float64 v) {
    if (!(v == v)) return 0;
    v = std::floor(v);
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32(-2147483647 - 1);
    return int32(v);
}
int32 TruncInt(float64 v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32(-2147483647 - 1);
    return int32(v);
}

}  // namespace

extern "C" void GCPixelToValue(ObjHeap heap, int32 graph, Point p, int32 xScale, float64 *x, int32 yScale,
                               float64 *y) {
    if (x) *x = ValueAt(heap, xScale ? xScale : AxisRef(heap, graph, kPartXScale), p.h);
    if (y) *y = ValueAt(heap, yScale ? yScale : AxisRef(heap, graph, kPartYScale), p.v);
}

extern "C" int32 GCValueToPixel(ObjHeap heap, int32 graph, int32 xScale, int32 yScale, UPtr rec, int32) {
    if (!rec) return 0;
    const Point old = PointOf(rec);
    const int16 h = PixelOf(heap, xScale ? xScale : AxisRef(heap, graph, kPartXScale), Get<float64>(rec, kCrsX), old.h);
    const int16 v = PixelOf(heap, yScale ? yScale : AxisRef(heap, graph, kPartYScale), Get<float64>(rec, kCrsY), old.v);
    if (h != old.h) Put<int16>(rec, kCrsH, h);
    if (v != old.v) Put<int16>(rec, kCrsV, v);
    return 0;
}

extern "C" int32 RemapCursor(ObjHeap heap, int32 graph, UPtr rec, int32) {
    if (!rec) return 0;
    const Point old = PointOf(rec);
    GCValueToPixel(heap, graph, 0, 0, rec, 0);
    const Point now = PointOf(rec);
    MoveLabel(rec, now.v - old.v, now.h - old.h);
    return 0;
}

extern "C" int32 GCHitTest(ObjHeap heap, int32 graph, Point p, int32, uint32 *flagsOut) {
    const Cursors c = CursorsOf(heap, graph);
    for (int32 i = 0; i < c.count; i++) SetFlagsOf(c.At(i), FlagsOf(c.At(i)) & ~uint32(kCrsKeepH | kCrsKeepV));
    const int32 kind = Kind(heap, graph);
    const bool waveform = WaveformGraph(kind);
    bool onePlotWave = false;
    if (waveform) {
        const int32 code = ValueOf(heap, graph, nullptr).code;
        onePlotWave = code == kGDWaveform || code == kGDWaveformCluster;
    }
    int32 best = -1, bestDistance = kHitMiss;
    for (int32 i = 0; i < c.count; i++) {
        const uint8 *rec = c.At(i);
        const uint32 flags = FlagsOf(rec);
        if (waveform && (flags & kCrsSnapped)) {
            const bool free = !(flags & kCrsLocked) && !onePlotWave;
            if (!free && std::abs(Get<int16>(rec, kCrsH) - p.h) > kHairReach) continue;
        }
        const int32 d = HitDistance(rec, p);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 0 || bestDistance >= kHitMiss) return -1;
    UPtr rec = c.At(best);
    if (bestDistance >= kHairHit) {
        const bool keepH = std::abs(Get<int16>(rec, kCrsH) - p.h) > kHairReach;
        SetFlagsOf(rec, FlagsOf(rec) | (keepH ? kCrsKeepH : kCrsKeepV));
    }
    if (flagsOut) *flagsOut = FlagsOf(rec);
    return best;
}

extern "C" int32 SnapToPlot(ObjHeap heap, int32 graph, UPtr rec, int32 *snapped, const Point *at, int32,
                            int32 *changed) {
    if (snapped) *snapped = 0;
    if (changed) *changed = 0;
    if (!rec) return 0;
    const Point p = at ? *at : PointOf(rec);
    const uint32 flags = FlagsOf(rec);
    const int32 kind = Kind(heap, graph);
    if (flags & kCrsSnapped) {
        const GraphValue v = ValueOf(heap, graph);
        const int32 own = int32(Get<uint32>(rec, kCrsPlot));
        const int32 plot = (flags & kCrsLocked) || (WaveformGraph(kind) && (flags & kCrsKeepV)) ? own : -1;
        const int32 mode = (flags & kCrsKeepV) ? kNearestHorizontal : (flags & kCrsKeepH) ? kNearestVertical
                                                                                        : kNearestBoth;
        int32 foundPlot = -1, foundPoint = -1;
        const int32 r = FindNearestPlotPt(heap, graph, v.td, v.data, p, plot, &foundPlot, &foundPoint, mode);
        if ((r == kPtNoPoints && OnePlotCode(v.code)) || r == kPtNoPlots || foundPlot < 0 || foundPoint < 0)
            return 0;
        float64 x = 0, y = 0, z = 0;
        const int32 got = PlotIndexToPt(heap, graph, v.td, v.data, foundPlot, foundPoint, &x, &y, &z);
        if (got == kPtNoPoints || got == kPtNoPlots) return 0;
        const bool moved = x != Get<float64>(rec, kCrsX) || y != Get<float64>(rec, kCrsY);
        if (moved || z != Get<float64>(rec, kCrsZ) || foundPlot != own ||
            foundPoint != int32(Get<uint32>(rec, kCrsPoint))) {
            Put<uint32>(rec, kCrsPlot, uint32(foundPlot));
            Put<uint32>(rec, kCrsPoint, uint32(foundPoint));
            Put<float64>(rec, kCrsX, x);
            Put<float64>(rec, kCrsY, y);
            Put<float64>(rec, kCrsZ, z);
        }
        if (changed) *changed = moved ? 1 : 0;
        if (snapped) *snapped = 1;
        return 0;
    }
    if (!IntensityGraph(kind)) return 0;
    float64 x = Get<float64>(rec, kCrsX), y = Get<float64>(rec, kCrsY);
    if (snapped) GCPixelToValue(heap, graph, p, 0, &x, 0, &y);
    const float64 z = CellZ(heap, graph, ValueOf(heap, graph), FloorInt(x), FloorInt(y));
    if (z != Get<float64>(rec, kCrsZ)) Put<float64>(rec, kCrsZ, z);
    return 0;
}

extern "C" int32 RemapGraphCursors(ObjHeap heap, int32 graph) {
    if (!PrivateDataSpan(reinterpret_cast<UHandle>(heap), PrivateData(heap, graph), 4)) {
        DBPrintf("we are messing up our cursors because we are moving without private data");
        return 0;
    }
    const Cursors c = CursorsOf(heap, graph);
    for (int32 i = 0; i < c.count; i++)
        if (!(FlagsOf(c.At(i)) & kCrsSnapped)) RemapCursor(heap, graph, c.At(i), i);
    return 0;
}

namespace {

// The palette's element cluster when the palette and the cluster are shown;
// 0 otherwise.
int32 ShownPaletteCell(ObjHeap heap, int32 graph, int32 *palette) {
    *palette = FindPart(heap, graph, kPartCursorPalette, 0);
    if (!*palette || ObjHidden(heap, *palette) || ObjDpID(heap, *palette) != kClassArray) return 0;
    const int32 cell = ObjAt<ArrayRec>(heap, *palette)->element;
    return cell && !ObjHidden(heap, cell) ? cell : 0;
}

}  // namespace

extern "C" int32 RemapGraphMarkers(ObjHeap heap, int32 graph, const void *data, int32 noPalette, int32) {
    int32 palette = 0;
    const int32 cell = noPalette ? 0 : ShownPaletteCell(heap, graph, &palette);
    const GraphValue v = data ? ValueOf(heap, graph, data) : ValueOf(heap, graph);
    const bool onePlot = OnePlotCode(v.code);
    int32 firstCurrent = -1;
    const int32 count = CursorsOf(heap, graph).count;
    for (int32 i = 0; i < count; i++) {
        UPtr rec = CursorsOf(heap, graph).At(i);
        if (!rec || !(FlagsOf(rec) & kCrsSnapped)) continue;
        const uint32 flags = FlagsOf(rec);
        const int32 plot = int32(Get<uint32>(rec, kCrsPlot)), point = int32(Get<uint32>(rec, kCrsPoint));
        float64 x = 0, y = 0, z = 0;
        bool take = false;
        const int32 r = PlotIndexToPt(heap, graph, v.td, v.data, plot, point, &x, &y, &z);
        if (r == kPtFound) {
            take = true;
        } else if (!(r == kPtNoPlots || (r == kPtNoPoints && (onePlot || (flags & kCrsLocked))))) {
            int32 foundPlot = -1, foundPoint = -1;
            const int32 f = FindNearestPlotPt(heap, graph, v.td, v.data, PointOf(rec), r == kPtIndexMoved ? plot : -1,
                                              &foundPlot, &foundPoint, kNearestBoth);
            if (f != kPtNoPlots && foundPlot >= 0 && foundPoint >= 0) {
                if (foundPlot != plot) Put<uint32>(rec, kCrsPlot, uint32(foundPlot));
                if (foundPoint != point) Put<uint32>(rec, kCrsPoint, uint32(foundPoint));
                take = PlotIndexToPt(heap, graph, v.td, v.data, foundPlot, foundPoint, &x, &y, &z) == kPtFound;
            }
        }
        if (take) {
            const float64 x0 = Get<float64>(rec, kCrsX), y0 = Get<float64>(rec, kCrsY), z0 = Get<float64>(rec, kCrsZ);
            if (x != x0 || y != y0 || z != z0) {
                Put<float64>(rec, kCrsX, x);
                Put<float64>(rec, kCrsY, y);
                Put<float64>(rec, kCrsZ, z);
                const int32 bits = ChangeBits(x0, y0, z0, rec);
                if (cell) {
                    int32 previous = -1;
                    const int32 shown = SelectCurrentArrayDDO(heap, palette, i, &previous);
                    if (shown && firstCurrent < 0) firstCurrent = previous;
                    if (shown) RedrawOneActiveCoordinate(heap, cell, CursorsOf(heap, graph).At(i), bits | kCrsCoordInactiveToo);
                }
            }
        }
        RemapCursor(heap, graph, CursorsOf(heap, graph).At(i), i);
    }
    if (cell && firstCurrent >= 0) SelectCurrentArrayDDO(heap, palette, firstCurrent, nullptr);
    return 0;
}

extern "C" int32 GCStepActiveCursors(ObjHeap heap, int32 graph, int32, Point *step) {
    if (!step || (!step->v && !step->h)) return 0;
    const int32 kind = Kind(heap, graph);
    const GraphValue v = ValueOf(heap, graph);
    int32 bits = 0;
    bool wiped = false;
    const int32 count = CursorsOf(heap, graph).count;
    for (int32 i = 0; i < count; i++) {
        UPtr rec = CursorsOf(heap, graph).At(i);
        if (!rec || !Active(rec)) continue;
        const uint32 flags = FlagsOf(rec);
        const Point old = PointOf(rec);
        const float64 x0 = Get<float64>(rec, kCrsX), y0 = Get<float64>(rec, kCrsY), z0 = Get<float64>(rec, kCrsZ);
        if (flags & kCrsSnapped) {
            const int32 plot = int32(Get<uint32>(rec, kCrsPlot)), point = int32(Get<uint32>(rec, kCrsPoint));
            if (int64(plot) - step->v < 0) step->v = 0;
            if (int64(point) + step->h < 0) step->h = 0;
            const int32 newPlot = int32(int64(plot) - step->v), newPoint = int32(int64(point) + step->h);
            float64 x = 0, y = 0, z = 0;
            if (PlotIndexToPt(heap, graph, v.td, v.data, newPlot, newPoint, &x, &y, &z) != kPtFound) continue;
            Put<uint32>(rec, kCrsPlot, uint32(newPlot));
            Put<uint32>(rec, kCrsPoint, uint32(newPoint));
            if (x == x0 && y == y0 && (!IntensityGraph(kind) || z == z0)) continue;
            Put<float64>(rec, kCrsX, x);
            Put<float64>(rec, kCrsY, y);
            Put<float64>(rec, kCrsZ, z);
            GCValueToPixel(heap, graph, 0, 0, rec, 0);
        } else {
            const Point p{Pin16(old.v + step->v), Pin16(old.h + step->h)};
            Put<int16>(rec, kCrsV, p.v);
            Put<int16>(rec, kCrsH, p.h);
            float64 x = x0, y = y0;
            GCPixelToValue(heap, graph, p, 0, step->h ? &x : nullptr, 0, step->v ? &y : nullptr);
            Put<float64>(rec, kCrsX, x);
            Put<float64>(rec, kCrsY, y);
            if (IntensityGraph(kind)) {
                const float64 z = CellZ(heap, graph, v, TruncInt(x), TruncInt(y));
                if (z != z0) Put<float64>(rec, kCrsZ, z);
            }
        }
        bits |= ChangeBits(x0, y0, z0, rec);
        const Point now = PointOf(rec);
        MoveLabel(rec, now.v - old.v, now.h - old.h);
        if ((flags & (kCrsVHairMask | kCrsHHairMask | kCrsShowName)) || Get<uint32>(rec, kCrsPointStyle))
            wiped |= GCEraseMovedCursor(heap, graph, rec, now.h - old.h, now.v - old.v, 0) != 0;
    }
    if (wiped) DrawGraphCursors(heap, graph, kCrsDrawAll);
    GCPRedrawAllCoordinates(heap, graph, bits);
    return 0;
}

extern "C" int32 GCDoit(ObjHeap heap, int32 graph, PathSeg *seg, int32 action, ActionRec *rec, int32 reply) {
    if (action != kActTrack || !seg || !rec) return reply;
    const int32 index = seg->index;
    Cursors c = CursorsOf(heap, graph);
    if (!c.At(index)) {
        DBAssert(kDBSource, __LINE__, "a cursor drag of a cursor the graph does not have");
        return reply & ~kReplyHandled;
    }
    const Point mouse{WEventPointV(rec->event.where), WEventPointH(rec->event.where)};
    switch (rec->event.what) {
        case weMouseDown: {
            ObjHeap trackHeap = nullptr;
            int32 tracked = 0;
            GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
            if (tracked && (trackHeap != heap || tracked != graph))
                DBAssert(kDBSource, __LINE__, "a cursor drag while another object is tracked");
            GetSetCurrentTrack(heap, graph, nullptr, nullptr, 1);
            bool othersChanged = false;
            for (int32 i = 0; i < c.count; i++) {
                const uint8 want = i == index ? 1 : 0;
                if (Get<uint8>(c.At(i), kCrsActive) != want) {
                    if (i != index) othersChanged = true;
                    Put<uint8>(c.At(i), kCrsActive, want);
                }
            }
            gDragCellVisible = false;
            if (const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0)) {
                gDragCellVisible = SelectCurrentArrayDDO(heap, palette, index, nullptr) != 0;
                if (othersChanged) GCPRedrawAllCoordinates(heap, graph, kCrsCoordActive | kCrsCoordInactiveToo);
            }
            gCursorScroll = GraphAutoScroll{};
            c = CursorsOf(heap, graph);
            const Point at = PointOf(c.At(index));
            const uint32 grab = (uint32(at.h - mouse.h) << 16) | (uint32(at.v - mouse.v) & 0xFFFF);
            GetSetCurrentTrackState(int32(grab), nullptr, 1);
            return reply | kReplyHandled;
        }
        case weMouseUp:
        case weTrackEnd:
            SetFlagsOf(c.At(index), FlagsOf(c.At(index)) & ~uint32(kCrsKeepH | kCrsKeepV));
            GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
            GetSetCurrentTrackState(0, nullptr, 1);
            return reply & ~kReplyHandled;
        case weMouseMove:
        case weMouseIdle: break;
        default: return reply;
    }
    int32 grab = 0;
    GetSetCurrentTrackState(0, &grab, 0);
    UPtr cur = c.At(index);
    const uint32 flags = FlagsOf(cur);
    const Point old = PointOf(cur);
    Point p{Pin16(mouse.v + int16(uint32(grab) & 0xFFFF)), Pin16(mouse.h + int16(uint32(grab) >> 16))};
    if (flags & kCrsKeepH) p.h = old.h;
    if (flags & kCrsKeepV) p.v = old.v;
    if (p.v == old.v && p.h == old.h && !(rec->event.what == weMouseIdle && gCursorScroll.armed))
        return reply | kReplyHandled;
    const float64 x0 = Get<float64>(cur, kCrsX), y0 = Get<float64>(cur, kCrsY), z0 = Get<float64>(cur, kCrsZ);
    int32 snapped = 0;
    SnapToPlot(heap, graph, cur, &snapped, &p, 0, nullptr);
    cur = CursorsOf(heap, graph).At(index);
    if (!snapped) {
        float64 x = x0, y = y0;
        GCPixelToValue(heap, graph, p, 0, (flags & kCrsKeepH) ? nullptr : &x, 0, (flags & kCrsKeepV) ? nullptr : &y);
        if (x != x0 || y != y0) {
            Put<float64>(cur, kCrsX, x);
            Put<float64>(cur, kCrsY, y);
        }
    }
    const int32 bits = ChangeBits(x0, y0, z0, cur);
    if (bits & (kCrsCoordX | kCrsCoordY)) {
        RemapCursor(heap, graph, cur, index);
        const Point now = PointOf(cur);
        GCEraseMovedCursor(heap, graph, cur, now.h - old.h, now.v - old.v, 1);
    }
    if (bits && gDragCellVisible) {
        int32 palette = 0;
        if (const int32 cell = ShownPaletteCell(heap, graph, &palette))
            RedrawOneActiveCoordinate(heap, cell, CursorsOf(heap, graph).At(index), bits);
    }
    if (gGraphSettings.scrollGraphCursors()) {
        Rect plot{};
        if (PlotArea(heap, graph, &plot) &&
            ScrollGraphToShow(heap, graph, &plot, mouse, nullptr, 1, &gCursorScroll, 0) != 0)
            return kReplyMemFull;
    }
    return reply | kReplyHandled;
}

// ---- The palette (being built) ----



extern "C" int32 GCPDoit(ObjHeap, int32, PathSeg *, int32, ActionRec *, int32 reply) { return reply; }
extern "C" void GCPDrawStyles(ObjHeap, int32) {}
extern "C" void GCPInvalStyles(ObjHeap, int32) {}
extern "C" void InvalOneCursorStyle(ObjHeap, int32, UPtr, const Rect *) {}
extern "C" int32 CalcCursorClipRect(ObjHeap, int32, Rect *out) {
    if (out) *out = Rect{};
    return 0;
}
extern "C" void GCPSetColor(ObjHeap, int32, uint32, int32) {}
extern "C" void GCPSetStyleBGColor(ObjHeap, int32, uint32) {}
extern "C" void RedrawOneActiveCoordinate(ObjHeap, int32, UPtr, int32) {}
extern "C" void GCPRedrawAllCoordinates(ObjHeap, int32, int32) {}
extern "C" void GCPForEachCell(ObjHeap, int32, UPtr, GCPCellProc, int32, void *) {}
extern "C" int32 SelectCurrentArrayDDO(ObjHeap, int32, int32, int32 *previous) {
    if (previous) *previous = 0;
    return 0;
}
