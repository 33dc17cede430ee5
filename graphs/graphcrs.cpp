// Graph cursors: the record's layout, drawing the cursors into the plot
// area, repairing what a changed or moved cursor covered, new cursors and
// the size and font of their name labels.
#include "graphs/graphcrs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include <cmath>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphs/graph.h"
#include "graphs/graphservices.h"
#include "controls/attr.h"
#include "controls/drawglobals.h"
#include "graphs/crsrsupp.h"
#include "graphs/graphsettings.h"
#include "graphs/graphsup.h"
#include "graphs/linmap.h"
#include "graphs/scalelimits.h"
#include "graphs/stdgraph.h"
#include "controls/colormenu.h"
#include "graphs/plotsupp.h"
#include "objects/blink.h"
#include "objects/dataptr.h"
#include "objects/colorchg.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/actionrec.h"
#include "objects/objloadhooks.h"
#include "objects/objmenu.h"
#include "objects/objpath.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/resize.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbtime.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdtable.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "graphcrs";

// The palette's parts.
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

// Byte offset of each record field, and the size of one record.
struct FieldTable {
    int32 at[kCrsFieldCount];
    int32 size;
};

// Walks the cursor record's type descriptor once, on the first call, and keeps the result for the
// life of the program; gTDTable must therefore be filled before any cursor is touched. Each offset
// is rounded up for its field before it is used: a field needing 8-byte alignment that follows
// offset 33 starts at 40.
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

// The field is copied with memcpy, so records may lie at any address. The caller picks T, and it
// has to match the field's stored width.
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
    // A decoded snapshot of one record, taken by Read. Changing it does not change the record. The
    // name is not copied: it points into the record's string handle and is usable only until that
    // handle is resized or moved.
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
    // The record stores the label's centre and size. The far edges are computed from the near
    // ones, so odd sizes survive the halving: centre 50 and height 13 give top 44 and bottom 57.
    c.label.top = Pin16(cv - lh / 2);
    c.label.left = Pin16(ch - lw / 2);
    c.label.bottom = Pin16(c.label.top + lh);
    c.label.right = Pin16(c.label.left + lw);
    c.labelMode = Get<uint32>(rec, kCrsLabelMode);
    c.name = "";
    if (UHandle name = LoadHandleSlot(rec + Layout().at[kCrsName]); name && *name) {
        int32 n = 0;
        std::memcpy(&n, *name, 4);
        // The sum is done in 64 bits, so a huge stored length cannot wrap round and pass the test.
        // A name that fails it is treated as empty.
        if (n > 0 && int64(n) + 4 <= DSGetHandleSize(name)) {
            c.name = reinterpret_cast<const char *>(*name + 4);
            c.nameLen = n;
        }
    }
    return c;
}

Rect R(int32 top, int32 left, int32 bottom, int32 right) { return Rect{Pin16(top), Pin16(left), Pin16(bottom), Pin16(right)}; }

bool HHairFull(uint32 flags) { return (flags & kCrsHHairFull) != 0; }
// The whole field is compared here, while the full test looks at one bit. A cursor is thus never
// both full and short in the same direction.
bool HHairShort(uint32 flags) { return (flags & kCrsHHairMask) == kCrsHHairShort; }
bool VHairFull(uint32 flags) { return (flags & kCrsVHairFull) != 0; }
bool VHairShort(uint32 flags) { return (flags & kCrsVHairMask) == kCrsVHairShort; }

// Five by five pixels around the point; bottom and right are exclusive, so v = 10 covers rows 8 to
// 12.
Rect PointBox(int32 v, int32 h) { return R(v - 2, h - 2, v + 3, h + 3); }
// Eleven pixels in one row: the two short arms, which reach five pixels out, and the gap between
// them.
Rect ShortHRow(int32 v, int32 h) { return R(v, h - 5, v + 1, h + 6); }
Rect ShortVColumn(int32 v, int32 h) { return R(v - 5, h, v + 6, h + 1); }
Rect FullRow(int32 v, const Rect &plot) { return R(v, plot.left, v + 1, plot.right); }
Rect FullColumn(int32 h, const Rect &plot) { return R(plot.top, h, plot.bottom, h + 1); }
// The five pixels around the point that a hair leaves blank. When a cursor slides along its own
// full hair, this stretch is all of the hair that changes.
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

// Cuts the rectangle to clip first and sets any only when something is left; any is never cleared,
// so the caller starts it as false and can collect over several rectangles.
void Invalidate(const Rect &r, const Rect &clip, bool *any) {
    Rect cut{};
    if (!DSectRect(&r, &clip, &cut)) return;
    gOverlapHooks.invalRect(gCurWind, &cut);
    *any = true;
}

void Restore(ImageID image, const Rect &r, const Rect &clip, bool *any) {
    Rect cut{};
    if (!DSectRect(&r, &clip, &cut)) return;
    // Source and destination are the same rectangle: the pixmap is addressed in the window's own
    // coordinates, so no offset is needed.
    IDraw(image, &cut, &cut, &gGraphColors);
    *any = true;
}

int32 PrivateData(ObjHeap heap, int32 graph) { return ObjField<be32>(heap, graph, kGraphValueAt); }

// The plot area (part 28, the first) and its inside; 0 without one.
int32 PlotArea(ObjHeap heap, int32 graph, Rect *inside) {
    // The one-pixel inset leaves out the area's border, so neither hairs nor repairs touch it. The
    // rectangle is left alone when there is no plot area, which is why callers clear it first.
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
    // Copying straight to the window would paint over whatever covers the plot area, and with a
    // transparent fill the pixmap does not hold what shows through. In both cases the caller has
    // to invalidate instead, as it does when the graph has no pixmap.
    if (ObjAt(heap, area)->flags & kFPObjOverlapped) return 0;
    if (uint32(int32(ObjAt<CosmeticRec>(heap, area)->back)) == kDColorNone) return 0;
    return ImageID(int32(ObjField<be32>(heap, graph, kGraphImageAt)));
}

bool NeedsDraw(const Rect &r) { return WNeedsDraw(&r) != 0; }
bool Meets(const Rect &a, const Rect &b) {
    Rect cut{};
    return DSectRect(&a, &b, &cut);
}

// Each part is tested on its own against the area that needs drawing, so an update that touches
// only the label does not draw the hairs. plot serves as the extent of the full hairs;
// DrawOneStyle passes a palette cell's rectangle in its place.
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
            // A full hair is two lines that stop three pixels short of the point. With h = 100 and
            // a plot from 20 to 200 they run from 97 to 20 and from 103 to 199; the right edge is
            // exclusive, hence the - 1.
            DMoveTo(c.h - 3, c.v);
            DLineTo(plot.left, c.v);
            DMoveTo(c.h + 3, c.v);
            DLineTo(plot.right - 1, c.v);
        } else {
            // Short arms run from three to five pixels away from the point on each side, which
            // stays inside ShortHRow and ShortVColumn.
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
        // Only the justification is taken from the stored label mode; the other bits do not reach
        // the text box.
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

// Resizes the handle the record has, or makes one and stores it in the slot, after which it
// belongs to the record. A new handle is stored only once it exists, so a failed allocation leaves
// the slot as it was.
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

// A field number out of range yields 0, which is also the offset of the first field. The result
// does not tell an error apart, so callers must pass valid field numbers.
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

// Decides between drawing single cursors over the plot and redrawing the whole plot area. With
// smooth markers off, any request other than fixed-only draws the cursors of both kinds on top.
// With them on, an explicit redraw, or a draw-all while a movable cursor exists, goes through
// RedrawPlotArea instead.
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
            // Reached only when no cursor is movable. The request shrinks to the movable pass,
            // which then finds nothing to draw.
            mode = kCrsDrawMovable;
        }
    }
    Rect plot{};
    if (!PlotArea(heap, graph, &plot)) return;
    WSetClipScope clip(plot);
    const FontId font = GCGetFont(heap, graph);
    // Fixed cursors are drawn first and movable ones second, so the movable ones lie on top.
    // Within a pass the loop runs backwards, which leaves the lowest index uppermost; GCHitTest
    // prefers the same cursor when two are equally near.
    for (int32 pass = 0; pass < 2; pass++) {
        if (pass == 0 && !(mode & kCrsDrawFixed)) continue;
        if (pass == 1 && !(mode & kCrsDrawMovable)) continue;
        // The heap may not move while drawing, but read the array afresh
        // per pass all the same: the text box may lay out fonts.
        first = GetFirstCursorPtr(heap, PrivateData(heap, graph), &count);
        for (int32 i = count - 1; first && i >= 0; i--) {
            const Cursor c = Read(first + i * Layout().size);
            if (((c.flags & kCrsFixed) != 0) != (pass == 0)) continue;
            // This colour value hides the cursor altogether: hairs, marker and label.
            if (c.colour == kCrsNotDrawn) continue;
            if (!(c.flags & (kCrsHHairMask | kCrsVHairMask | kCrsShowName)) && !c.pointStyle) continue;
            DrawOne(c, plot, font);
        }
    }
    TDisposeFont(font);
}

// The place comes from the record, the parts from the arguments. The result is 1 only if one of
// the rectangles met clip.
extern "C" int32 InvalidateCursor(const uint8 *rec, const Rect *clip, int32 pointStyle, uint32 flags) {
    if (!rec || !clip) return 0;
    if (!pointStyle && !(flags & (kCrsHHairMask | kCrsVHairMask | kCrsShowName))) return 0;
    bool any = false;
    for (const Rect &r : Covering(Read(rec), pointStyle, flags, *clip)) Invalidate(r, *clip, &any);
    return any ? 1 : 0;
}

// Repairs what the cursor covered and, if asked, draws it again. The record must still hold the
// position that is on the screen, while the old marker and parts are passed in because the record
// may already hold new ones. The result is 1 when pixels were copied back at once and 0 when the
// area was only invalidated, or nothing was done.
extern "C" int32 CursorChanged(ObjHeap heap, int32 graph, UPtr rec, int32 oldPointStyle, uint32 oldFlags,
                               int32 drawMode, int32 defer) {
    Rect plot{};
    const int32 area = PlotArea(heap, graph, &plot);
    if (!area || !rec) return 0;
    // A non-zero defer forces the invalidating path even where the pixmap could have been used.
    const ImageID image = defer ? 0 : RestoringImage(heap, graph, area);
    if (!image) {
        InvalidateCursor(rec, &plot, oldPointStyle, oldFlags);
        return 0;
    }
    const Cursor c = Read(rec);
    bool any = false;
    for (const Rect &r : Covering(c, oldPointStyle, oldFlags, plot)) Restore(image, r, plot, &any);
    // Mode 0 leaves the cursor erased. A fixed cursor belongs to the other drawing pass, so the
    // redraw flag is added and the whole plot area is drawn.
    if (drawMode) DrawGraphCursors(heap, graph, drawMode + ((c.flags & kCrsFixed) ? kCrsDrawRedraw : 0));
    return any ? 1 : 0;
}

// Expects the record to hold the new position and works the old one out from the move: h = 120
// with dh = 15 means the cursor stood at 105. A result of 1 tells the caller that pixels were
// wiped and cursors need drawing; 0 means that an update will do it or that nothing changed.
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
        // Wiping may also have cut into other cursors, so they are all drawn. A caller that moves
        // several cursors passes 0 and draws once at the end.
        if (redraw) DrawGraphCursors(heap, graph, kCrsDrawAll);
        return 1;
    }
    // Without the pixmap both the old and the new place are invalidated, since the coming update
    // both removes the old drawing and makes the new one.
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

// Measures the name by laying it out in a temporary text record and storing the resulting size.
// The label's centre is untouched, so the label grows or shrinks evenly to all sides. The result
// is 1 only if the size changed and the label is shown, that is, when something visible is out of
// date.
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

// Measures the labels of the whole list with one font. The array is fetched again for each cursor,
// so no pointer is kept across the text layout. Whether a visible label changed is reported
// through anyChanged alone; the result is 0 in any case.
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

// The labels use the font of the palette's name control, reached through the palette array, its
// element cluster, the fifth element and that element's text part. If any link is missing, a
// default font is made instead. The callers dispose of the result with TDisposeFont in either
// case.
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
    // Climbs the owners from the text: string control, cluster, then an array that is a graph's
    // cursor palette. A mismatch at any level gives 0 and leaves *graph at 0; otherwise the
    // array's owner is the graph.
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
    // A font or text change that leaves the visible labels at their old size needs no repair here.
    if (changed) oInvalidate(heap, graph, 0);
    return 0;
}

extern "C" void GCInitNewCursor(ObjHeap heap, int32 graph, int32 paletteCell, UPtr rec) {
    if (!rec) return;
    uint32 flags = Get<uint32>(rec, kCrsFlags);
    // The new flag makes this a one-time step: it is cleared below, so later calls return here.
    if (!(flags & kCrsNew)) return;
    if (Read(rec).nameLen == 0) {
        // The palette cell arrives packed, row in the high half and column in the low. The number
        // is whichever is not zero: row 3, column 0 gives 3, or "Cursor 3" in the default format,
        // and the very first cell gives 0.
        const int32 column = int16(uint32(paletteCell) & 0xFFFF), row = int16(uint32(paletteCell) >> 16);
        const std::string name =
            GraphNumberedName(GraphNameFormat(kGraphNameCursor, "Cursor %ld"), column ? column : row);
        if (!SetName(rec, name)) DBPrintf("%s: no memory for a new cursor's name", kDBSource);
    }
    // Cleared even when no memory was found for the name, so the attempt is not repeated with each
    // drawing.
    flags &= ~uint32(kCrsNew);
    Put<uint32>(rec, kCrsFlags, flags);
    // The pixel point stays as the record holds it until cursors are
    // remapped from their scale values.
    Put<uint32>(rec, kCrsLabelMode, kLabelCentred);
    // The label is centred over the point, 20 pixels up: a cursor at v = 100 gets its label centre
    // at 80. Width and height start at 0 and are filled in by the measuring below.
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

// Fills hook tables with the cursor functions, through which text editing, geometry changes,
// colour changes and object loading reach the cursors. It has to run before those modules need
// them.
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
    // A palette's name text loads as a free label, its fonts checked.
    ObjLoadHooks load{};
    load.isGraphCursorTextLabel = IsGraphCursorTextLabel;
    ObjLoadSetHooks(load);
}

// ---- Moving cursors ----

namespace {

// The hit distance of a miss, and the distance past which a hit is on a
// hair rather than on the point.
constexpr int32 kHitMiss = 1000;
// Larger than the largest point distance (5), so a hit on any cursor's point wins over a hit on
// another one's hair, however close to the hair it is.
constexpr int32 kHairHit = 6;
constexpr int32 kPointReach = 5, kHairReach = 4;

// The auto-scroll state of the cursor drag in progress, and whether the
// dragged cursor's palette cell is visible.
GraphAutoScroll gCursorScroll;
// Set when a drag starts and read on each move, so moves of a cursor whose cell is scrolled out of
// the palette skip the palette.
bool gDragCellVisible = false;

int32 Kind(ObjHeap heap, int32 graph) { return int16(ObjField<be16>(heap, graph, kGraphKindAt)); }
bool IntensityGraph(int32 kind) { return kind == 3 || kind == 4; }
bool WaveformGraph(int32 kind) { return kind == 1 || kind == 2; }
// The layouts treated as holding a single plot. For them a missing point ends a search, as there
// is no other plot to turn to.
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
        // GraphDataCode gets a copy of the pointer, so td still names the whole value afterwards.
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
    // The scale map gives raw values; multiplier and offset turn them into displayed ones. With
    // mult 0.5 and off 10, raw 40 is shown as 30. PixelOf goes the other way, (30 - 10) / 0.5 =
    // 40, and the two have to stay inverse.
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

// Near the point the distance is the larger of the two offsets: 3 across and 4 down gives 4. Away
// from it only full hairs can be hit: 2 pixels beside a vertical one gives 2 + 6 = 8. Short hairs
// are reached through the point's box alone, and fixed or no-hit cursors count as missed.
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

using Cursors = GraphCursors;
Cursors CursorsOf(ObjHeap heap, int32 graph) { return GraphCursorsOf(heap, graph); }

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
    // The row is passed as the plot index and the column as the point index.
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

// A scale reference of 0 stands for the graph's own axis. Passing null for x or y skips that axis,
// which callers use to leave a coordinate exactly as it is.
extern "C" void GCPixelToValue(ObjHeap heap, int32 graph, Point p, int32 xScale, float64 *x, int32 yScale,
                               float64 *y) {
    if (x) *x = ValueAt(heap, xScale ? xScale : AxisRef(heap, graph, kPartXScale), p.h);
    if (y) *y = ValueAt(heap, yScale ? yScale : AxisRef(heap, graph, kPartYScale), p.v);
}

// Moves only the pixel point. The label stays behind, so a caller must move it too or use
// RemapCursor, which does both.
extern "C" int32 GCValueToPixel(ObjHeap heap, int32 graph, int32 xScale, int32 yScale, UPtr rec, int32) {
    if (!rec) return 0;
    const Point old = PointOf(rec);
    const int16 h = PixelOf(heap, xScale ? xScale : AxisRef(heap, graph, kPartXScale), Get<float64>(rec, kCrsX), old.h);
    const int16 v = PixelOf(heap, yScale ? yScale : AxisRef(heap, graph, kPartYScale), Get<float64>(rec, kCrsY), old.v);
    if (h != old.h) Put<int16>(rec, kCrsH, h);
    if (v != old.v) Put<int16>(rec, kCrsV, v);
    return 0;
}

// Recomputes the pixel point from x and y and shifts the label by the same distance, so a label
// the cursor carries 20 pixels above its point stays there.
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
    // Axis locks left by an earlier hit are cleared on every cursor first; only the cursor found
    // below gets one again.
    for (int32 i = 0; i < c.count; i++) SetFlagsOf(c.At(i), FlagsOf(c.At(i)) & ~uint32(kCrsKeepH | kCrsKeepV));
    const int32 kind = Kind(heap, graph);
    const bool waveform = WaveformGraph(kind);
    bool onePlotWave = false;
    if (waveform) {
        // Only the value's layout matters here, so no data pointer is passed.
        const int32 code = ValueOf(heap, graph, nullptr).code;
        onePlotWave = code == kGDWaveform || code == kGDWaveformCluster;
    }
    int32 best = -1, bestDistance = kHitMiss;
    for (int32 i = 0; i < c.count; i++) {
        const uint8 *rec = c.At(i);
        const uint32 flags = FlagsOf(rec);
        if (waveform && (flags & kCrsSnapped)) {
            const bool free = !(flags & kCrsLocked) && !onePlotWave;
            // A snapped cursor bound to one plot of a waveform graph can be grabbed only within 4
            // pixels sideways of its point. Its horizontal hair therefore does not catch a click
            // farther along the row.
            if (!free && std::abs(Get<int16>(rec, kCrsH) - p.h) > kHairReach) continue;
        }
        const int32 d = HitDistance(rec, p);
        // The strict comparison keeps the first of equally distant cursors, which is also the one
        // drawn on top.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 0 || bestDistance >= kHitMiss) return -1;
    UPtr rec = c.At(best);
    if (bestDistance >= kHairHit) {
        // The hit was on a hair, so the drag is held to one direction. More than 4 pixels away
        // sideways means the horizontal hair was caught: h is kept and the cursor moves up and
        // down. Otherwise the vertical hair was caught and v is kept.
        const bool keepH = std::abs(Get<int16>(rec, kCrsH) - p.h) > kHairReach;
        SetFlagsOf(rec, FlagsOf(rec) | (keepH ? kCrsKeepH : kCrsKeepV));
    }
    if (flagsOut) *flagsOut = FlagsOf(rec);
    return best;
}

// Puts a snapped cursor on the data point nearest to at, or to its own pixel point when at is
// null. Plot, point and values are stored, but not the pixel point: a caller has to remap the
// cursor afterwards. For a free cursor only z on intensity graphs is refreshed.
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
        // A locked cursor may not leave its plot. On a waveform graph a cursor held at its height
        // keeps to its own plot as well; any other cursor may jump to whichever plot is nearest.
        const int32 plot = (flags & kCrsLocked) || (WaveformGraph(kind) && (flags & kCrsKeepV)) ? own : -1;
        // The search ignores the direction that the drag holds still, so the nearest point is
        // judged by the movable direction alone.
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
        // changed speaks of x and y only; a new z, plot or point with the same place does not
        // count as a move.
        if (changed) *changed = moved ? 1 : 0;
        if (snapped) *snapped = 1;
        return 0;
    }
    if (!IntensityGraph(kind)) return 0;
    float64 x = Get<float64>(rec, kCrsX), y = Get<float64>(rec, kCrsY);
    // With snapped given, the caller is dragging and z belongs to the point p. Without it, the
    // record's own x and y are used, so typed values are not rounded to a pixel.
    if (snapped) GCPixelToValue(heap, graph, p, 0, &x, 0, &y);
    const float64 z = CellZ(heap, graph, ValueOf(heap, graph), FloorInt(x), FloorInt(y));
    if (z != Get<float64>(rec, kCrsZ)) Put<float64>(rec, kCrsZ, z);
    return 0;
}

namespace {

// Whether the graph's private data, as its VI's data-space type stores it,
// has the cursor list: graphs of an older layout stop before it. Without a
// stored type the built-in layout holds.
bool HasCursorList(ObjHeap heap, int32 graph) {
    const UHandle vi = HeapVI(heap);
    const UHandle map = vi ? VIGetDSTypeMap(vi) : nullptr;
    const int32 at = ObjField<be32>(heap, graph, kGraphTypeAt);
    if (!map || !*map || at <= 0) return true;
    const int32 size = DSGetHandleSize(map);
    // The descriptor is read only after its offset, and then its length, are known to lie within
    // the type map. Six bytes are the least that can hold the element count read below.
    if (at > size - 4) return false;
    const ConstTDPtr td = *map + at;
    const int32 length = TDReadI16(td, 0);
    if (length < 6 || length > size - at || TDTypeCode(td) != tdCluster) return false;
    return NumOfElts(td) > kGraphPrivCursors;
}

}  // namespace

extern "C" int32 RemapGraphCursors(ObjHeap heap, int32 graph) {
    if (!PrivateDataSpan(reinterpret_cast<UHandle>(heap), PrivateData(heap, graph), 4)) {
        DBPrintf("we are messing up our cursors because we are moving without private data");
        return 0;
    }
    if (!HasCursorList(heap, graph)) return 0;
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

// Brings the snapped cursors onto the graph's present data. Each keeps its plot and point indices
// where they still name a point and takes over the new values; otherwise the nearest point is
// sought, where the data allow it. The pixel point is remapped in either case, as the scales may
// have changed too.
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
            // After kPtIndexMoved the search stays on the cursor's plot; otherwise any plot will
            // do.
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
                    // The palette has one element control that is moved from cell to cell. The
                    // cell it showed before the first move is remembered, and only that one: later
                    // calls would report cells chosen by this loop. It is put back at the end.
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

// Moves the active cursors by one step: free ones by pixels, snapped ones along the data. Each is
// wiped on its own without drawing, and the cursors are drawn once after the loop, so that several
// moving cursors do not cause a redraw each.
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
            // Sideways steps change the point index and vertical steps the plot index, with the
            // sign turned: up is -1 in pixels and plot + 1. A step that would give a negative
            // index is zeroed in the caller's step, so it stays zero for the cursors that follow.
            if (int64(plot) - step->v < 0) step->v = 0;
            if (int64(point) + step->h < 0) step->h = 0;
            const int32 newPlot = int32(int64(plot) - step->v), newPoint = int32(int64(point) + step->h);
            float64 x = 0, y = 0, z = 0;
            // No data point at the new indices means that the cursor stays where it is, for
            // example at the end of its plot.
            if (PlotIndexToPt(heap, graph, v.td, v.data, newPlot, newPoint, &x, &y, &z) != kPtFound) continue;
            Put<uint32>(rec, kCrsPlot, uint32(newPlot));
            Put<uint32>(rec, kCrsPoint, uint32(newPoint));
            // The new indices are kept, but a point with the same values looks the same, so
            // nothing is repaired or redrawn.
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
            // Only the axis that was stepped is read back from the scale. Converting the other one
            // as well would round its exact value to that of a pixel.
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
        // A cursor that shows no hairs, label or marker left nothing on the screen to wipe.
        if ((flags & (kCrsVHairMask | kCrsHHairMask | kCrsShowName)) || Get<uint32>(rec, kCrsPointStyle))
            wiped |= GCEraseMovedCursor(heap, graph, rec, now.h - old.h, now.v - old.v, 0) != 0;
    }
    if (wiped) DrawGraphCursors(heap, graph, kCrsDrawAll);
    GCPRedrawAllCoordinates(heap, graph, bits);
    return 0;
}

// Runs a cursor drag from press to release. The press records who is tracked and where the cursor
// was grabbed; moves and idle events use that to find the new place; the release clears the
// tracking and the axis locks set by GCHitTest. The handled bit stays in the reply for as long as
// the drag goes on.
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
            // Grabbing a cursor makes it the only active one.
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
            // Keeps the distance between cursor and mouse, h in the high half and v in the low, so
            // the cursor does not jump to the mouse on the first move. Cursor at 105 and mouse at
            // 102 store 3, and each move adds it back.
            const uint32 grab = (uint32(at.h - mouse.h) << 16) | (uint32(at.v - mouse.v) & 0xFFFF);
            GetSetCurrentTrackState(int32(grab), nullptr, 1);
            return reply | kReplyHandled;
        }
        case weMouseUp:
        case weTrackEnd:
            // The axis locks belong to one drag; left in place they would go on steering how
            // SnapToPlot searches.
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
    // The casts to int16 bring back the sign of each half, so a grab left of or above the mouse
    // works too.
    Point p{Pin16(mouse.v + int16(uint32(grab) & 0xFFFF)), Pin16(mouse.h + int16(uint32(grab) >> 16))};
    if (flags & kCrsKeepH) p.h = old.h;
    if (flags & kCrsKeepV) p.v = old.v;
    // A still mouse usually means nothing to do. The exception is an idle event with auto-scroll
    // armed: the scales then move under the mouse, and the same pixel stands for a new value.
    if (p.v == old.v && p.h == old.h && !(rec->event.what == weMouseIdle && gCursorScroll.armed))
        return reply | kReplyHandled;
    const float64 x0 = Get<float64>(cur, kCrsX), y0 = Get<float64>(cur, kCrsY), z0 = Get<float64>(cur, kCrsZ);
    int32 snapped = 0;
    // Tried first, because a snapped cursor takes its values from the data. Only when it did not
    // snap are x and y read from the mouse position below, leaving out the axis that the drag
    // holds.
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
    // A change of z alone does not move the cursor, so just the palette needs to show it.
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

// ---- The cursor palette and mover ----

namespace {

// The element controls of a palette cell, by record field (their position
// in the cell cluster is the field number - 1).
constexpr int32 kCellName = 4, kCellX = 5, kCellY = 6, kCellZ = 7, kCellActive = 17, kCellStyle = 18, kCellLock = 19;
constexpr int32 kCellFields = 20;
// The style button's picture part.
constexpr int32 kPartStyleCell = kPartBoolImage;
// The VI execution flag under which disabled controls still take actions.
constexpr uint32 kVIExecDoitWhenDisabled = 0x80000;
// The lock-style menu's list, its items and the first plot item.
constexpr int32 kLockMenuID = 81;
constexpr int32 kLockFree = 1, kLockSnap = 2, kLockPlot = 3, kLockFirstPlotItem = 5;
// The cursor menu's list and items.
constexpr int32 kCursorMenuID = 80;
constexpr int32 kHairMenuID = 79, kPointMenuID = 47, kColourMenuID = 65;
constexpr int32 kShowNameItem = 4, kBringToCenterItem = 5, kGoToCursorItem = 6;
// The hair styles of the hair-style menu's items, in item order.
constexpr uint32 kHairStyles[9] = {0x0, 0x1, 0x2, 0x4, 0x5, 0x6, 0x8, 0x9, 0xA};
// The point-style menu's items: no marker, then styles 1..19.
constexpr int32 kMaxPointStyleItem = 20;
// The colour pop-up's flags for a cursor: the foreground, one label.
constexpr uint32 kCursorColourFlags = kColorMenuFore | kColorMenuOneLabel;
// A cursor further than this from the plot's centre first moves the scales
// to it before centring.
constexpr int32 kFarAway = 1000;

bool Framed(ObjHeap heap, int32 array) { return (ObjAt(heap, array)->flags & kArrayCellsFramed) != 0; }

// The pitch of the array's cells: the element's rect, framed one pixel
// larger on each side.
Point CellPitch(ObjHeap heap, int32 array, int32 element) {
    const Rect r = ObjBounds(heap, element);
    // A framed element of 20 by 60 pixels gives a pitch of 22 by 62.
    const int32 frame = Framed(heap, array) ? 2 : 0;
    return Point{Pin16(r.bottom - r.top + frame), Pin16(r.right - r.left + frame)};
}

// The index the array's first cell shows (its index record's first entry).
int32 IndexOrigin(ObjHeap heap, int32 array) {
    const UPtr priv = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjAt<ArrayRec>(heap, array)->privateData, 4);
    if (!priv) return 0;
    uint32 slot = 0;
    std::memcpy(&slot, priv, 4);
    UHandle index = HandleSlot::SlotValueToHandle(slot);
    // The index record starts with a 4-byte count, followed by the entries, so the first entry
    // needs at least 8 bytes. Anything shorter, or no record at all, reads as origin 0.
    if (!index || DSCheckHandle(index) != mgNoErr || DSGetHandleSize(index) < 8) return 0;
    int32 origin = 0;
    std::memcpy(&origin, *index + 4, 4);
    return origin;
}

// lastColumn counts from 0, so anything but 0 means more than one column. A palette of a single
// cell counts as a column and uses row.
bool RowLayout(ObjHeap heap, int32 array) { return ObjAt<ArrayRec>(heap, array)->lastColumn != 0; }
int32 CellOffset(ObjHeap heap, int32 array) {
    const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    return RowLayout(heap, array) ? int32(a->column) : int32(a->row);
}

// The element control of field (0-based) in the cell cluster; 0 when the
// cluster has no such element.
int32 CellControl(ObjHeap heap, int32 cell, int32 field) {
    if (!cell || ObjDpID(heap, cell) != kClassCluster) return 0;
    const int32 elements = ObjAt<ClusterRec>(heap, cell)->elements;
    return field >= 0 && field < ListCount(heap, elements) ? ListEntry(heap, elements, field) : 0;
}

// The palette's element area (its part 28).
int32 PaletteArea(ObjHeap heap, int32 palette) { return FindPart(heap, palette, kPartContent, 0); }
bool Covered(ObjHeap heap, int32 object) { return object && (ObjAt(heap, object)->flags & kFPObjOverlapped); }

// The record the palette's current cell shows; null past the end.
UPtr CurrentRecord(ObjHeap heap, int32 graph, int32 palette, int32 *index) {
    // The scroll position plus the cell within the palette: origin 10 with the element on the
    // third row (2) is cursor 12.
    const int32 i = IndexOrigin(heap, palette) + CellOffset(heap, palette);
    if (index) *index = i;
    return CursorsOf(heap, graph).At(i);
}

// Raises gInArray for a scope and puts back the value it found, so nested uses and early returns
// both leave the flag right.
class InArray {
public:
    InArray() : saved_(gInArray) { gInArray = 1; }
    ~InArray() { gInArray = saved_; }
    InArray(const InArray &) = delete;
    InArray &operator=(const InArray &) = delete;

private:
    int32 saved_;
};

void InvalCut(const Rect &r, const Rect *clip) {
    Rect cut = r;
    if (clip && !DSectRect(&r, clip, &cut)) return;
    gOverlapHooks.invalRect(gCurWind, &cut);
}

// Draws one cell's style picture (a GCPForEachCell callback; user: graph).
void DrawOneStyle(ObjHeap heap, int32 cell, UPtr rec, void *user) {
    const int32 graph = int32(intptr_t(user));
    const int32 button = CellControl(heap, cell, kCellStyle);
    const int32 styleCell = button ? FindPart(heap, button, kPartStyleCell, 0) : 0;
    if (!rec || !styleCell) return;
    // The picture is drawn by the same code as the real cursor, with the cell as its plot area and
    // the cell's middle as its point. The label is switched off in the copy, and the record itself
    // is not changed.
    Rect r = ObjBounds(heap, styleCell);
    if (NeedsDraw(r)) {
        DInsetRect(&r, 1, 1);
        const Point c{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)};
        DSelectNormPen(DColor(uint32(int32(ObjAt<CosmeticRec>(heap, styleCell)->back))), gWhiteHint);
        DPaintRect(&r);
        Cursor shown = Read(rec);
        shown.v = c.v;
        shown.h = c.h;
        shown.flags &= ~uint32(kCrsShowName);
        // Full hairs reach the cell's edges; the plot-area drawing does the rest.
        if (shown.colour != kCrsNotDrawn) DrawOne(shown, r, 0);
    }
    // A cursor flagged as new is set up the first time its cell is visited here. That happens
    // after the picture and does not depend on whether the cell needed drawing.
    if (FlagsOf(rec) & kCrsNew) {
        const ArrayRec *a = ObjAt<ArrayRec>(heap, ObjAt(heap, cell)->owner);
        GCInitNewCursor(heap, graph, (int32(int16(a->row)) << 16) | (int32(a->column) & 0xFFFF), rec);
    }
}

struct CoordVisit {
    int32 bits;
};
void RedrawCoordinatesOfCell(ObjHeap heap, int32 cell, UPtr rec, void *user) {
    RedrawOneActiveCoordinate(heap, cell, rec, static_cast<CoordVisit *>(user)->bits);
}
void InvalStyleOfCell(ObjHeap heap, int32 cell, UPtr rec, void *user) {
    InvalOneCursorStyle(heap, cell, rec, static_cast<const Rect *>(user));
}

}  // namespace

// Moves the array's one element control onto the cell that shows index. The result is 0, and
// nothing moves, when that cell is not visible: with origin 5 and last 3, indices 5 to 8 can be
// chosen. previous is written only on success.
extern "C" int32 SelectCurrentArrayDDO(ObjHeap heap, int32 array, int32 index, int32 *previous) {
    if (!array || ObjDpID(heap, array) != kClassArray) return 0;
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    if (!element) return 0;
    const bool row = RowLayout(heap, array);
    const ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    const int32 last = row ? int32(a->lastColumn) : int32(a->lastRow);
    const int32 origin = IndexOrigin(heap, array);
    const int64 offset = int64(index) - origin;
    if (offset < 0 || offset > last) return 0;
    const int32 now = CellOffset(heap, array);
    if (previous) *previous = origin + now;
    const Point pitch = CellPitch(heap, array, element);
    const int32 change = int32(offset) - now;
    // The control moves by whole cells: from offset 1 to 3 at a pitch of 22 is 44 pixels. The
    // array's row or column has to be updated along with it, because later moves are worked out
    // from that value.
    const Point delta = row ? Point{0, Pin16(change * pitch.h)} : Point{Pin16(change * pitch.v), 0};
    if (delta.v || delta.h) MoveWithoutBackup(heap, element, &delta);
    ArrayRec *w = ObjAt<ArrayRec>(heap, array);
    if (row) w->column = int16(offset);
    else w->row = int16(offset);
    return 1;
}

// Calls proc for each visible cell, moving the single element control from one to the next. A null
// rec is passed for a cell past the last cursor. Without all, nothing happens unless the palette
// needs drawing.
extern "C" void GCPForEachCell(ObjHeap heap, int32 palette, UPtr cursors, GCPCellProc proc, int32 all, void *user) {
    if (!palette || ObjDpID(heap, palette) != kClassArray || !proc) return;
    if (!all && !NeedsDraw(ObjBounds(heap, palette))) return;
    const int32 cell = ObjAt<ArrayRec>(heap, palette)->element;
    const int32 area = PaletteArea(heap, palette);
    if (!area) {
        DBAssert(kDBSource, __LINE__, "a cursor palette without its element area");
        return;
    }
    if (!cell || ObjHidden(heap, area) || ObjHidden(heap, cell)) return;
    InArray inArray;
    const Point pitch = CellPitch(heap, palette, cell);
    ObjHeap trackHeap = nullptr;
    int32 tracked = 0, trackState = 0;
    GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
    GetSetCurrentTrackState(0, &trackState, 0);
    const int32 graph = ObjAt(heap, palette)->owner;
    const ArrayRec *a = ObjAt<ArrayRec>(heap, palette);
    const int32 columns = int32(a->lastColumn) + 1, rows = int32(a->lastRow) + 1;
    if (columns <= 0 || rows <= 0) return;
    const int32 origin = IndexOrigin(heap, palette);
    const bool rowLayout = RowLayout(heap, palette);
    // The walk starts after the current cell and wraps round, so the last visit is the cell it
    // began with and the control ends where it was. With three rows and row 1 current the order is
    // 2, 0, 1.
    const int32 visits = columns * rows;
    for (int32 n = 0; n < visits; n++) {
        ArrayRec *w = ObjAt<ArrayRec>(heap, palette);
        int32 column = int32(w->column) + 1, row = w->row;
        if (column >= columns) {
            column = 0;
            row++;
        }
        if (row >= rows) row = 0;
        const Point delta{Pin16((row - w->row) * pitch.v), Pin16((column - w->column) * pitch.h)};
        if (delta.v || delta.h) MoveWithoutBackup(heap, cell, &delta);
        w = ObjAt<ArrayRec>(heap, palette);
        w->row = int16(row);
        w->column = int16(column);
        const int32 index = origin + (rowLayout ? column : row);
        UPtr rec = nullptr;
        if (cursors) {
            UHandle h = LoadHandleSlot(cursors);
            int32 count = 0;
            if (h && *h && DSGetHandleSize(h) >= 4) std::memcpy(&count, *h, 4);
            // With a given array the record must lie wholly inside its handle. The product is
            // taken in 64 bits so that a large index cannot wrap, and 8 bytes are allowed for what
            // precedes the records.
            if (index >= 0 && index < count && int64(CursorRecordSize()) * (index + 1) + 8 <= DSGetHandleSize(h))
                rec = GetFirstCursorPtr(heap, PrivateData(heap, graph), &count) + index * CursorRecordSize();
        } else {
            rec = CursorsOf(heap, graph).At(index);
        }
        // The tracking state found at the start is put back before the last callback, which runs
        // on the cell the walk started from.
        if (n == visits - 1) {
            GetSetCurrentTrack(trackHeap, tracked, nullptr, nullptr, 1);
            GetSetCurrentTrackState(trackState, nullptr, 1);
        }
        proc(heap, cell, rec, user);
    }
}

extern "C" void RedrawOneActiveCoordinate(ObjHeap heap, int32 cell, UPtr rec, int32 bits) {
    if (!rec || !cell || (!Active(rec) && !(bits & kCrsCoordInactiveToo))) return;
    const int32 array = ObjAt(heap, cell)->owner;
    // bits says both which fields to show and how. Direct display is replaced by invalidation when
    // it is asked for or when the palette's element area is covered, unless the caller has stated
    // that covered cells may be drawn.
    const bool inval = !(bits & kCrsCoordShowCovered) &&
                       ((bits & kCrsCoordInval) || Covered(heap, array ? PaletteArea(heap, array) : 0));
    // The element controls show one cell of the array.
    InArray inArray;
    const struct {
        int32 bit, control, field;
    } shown[] = {{kCrsCoordX, kCellX, kCrsX}, {kCrsCoordY, kCellY, kCrsY}, {kCrsCoordZ, kCellZ, kCrsZ},
                 {kCrsCoordActive, kCellActive, kCrsActive}};
    for (const auto &s : shown) {
        if (!(bits & s.bit)) continue;
        const int32 control = CellControl(heap, cell, s.control);
        if (!control) {
            DBAssert(kDBSource, __LINE__, "a cursor palette cell without its coordinate control");
            continue;
        }
        if (inval) oInvalidate(heap, control, 0);
        else DisplayValWithoutBackup(heap, control, nullptr, rec + CursorFieldOffset(s.field));
    }
}

extern "C" void GCPRedrawAllCoordinates(ObjHeap heap, int32 graph, int32 bits) {
    const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
    if (!palette || ObjDpID(heap, palette) != kClassArray) return;
    // Whether the palette is covered is found once and passed on as a flag, so the visited cells
    // need not look it up again.
    CoordVisit visit{bits | (Covered(heap, PaletteArea(heap, palette)) ? kCrsCoordInval : kCrsCoordShowCovered)};
    InArray inArray;
    GCPForEachCell(heap, palette, nullptr, RedrawCoordinatesOfCell, 1, &visit);
}

// The rectangle is empty and the result 0 while the palette or its element area is hidden, which
// lets the style functions stop early.
extern "C" int32 CalcCursorClipRect(ObjHeap heap, int32 graph, Rect *out) {
    *out = Rect{};
    const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
    const int32 area = palette ? PaletteArea(heap, palette) : 0;
    if (!area || ObjHidden(heap, palette) || ObjHidden(heap, area)) return 0;
    *out = ObjBounds(heap, area);
    return 1;
}

extern "C" void GCPDrawStyles(ObjHeap heap, int32 graph) {
    Rect clip{};
    if (!CalcCursorClipRect(heap, graph, &clip)) return;
    // The style pictures are drawn directly, so they are clipped to the element area to keep a
    // partly visible cell from painting outside it.
    WSetClipScope clipped(clip);
    GCPForEachCell(heap, FindPart(heap, graph, kPartCursorPalette, 0), nullptr, DrawOneStyle, 0,
                   reinterpret_cast<void *>(intptr_t(graph)));
}

extern "C" void InvalOneCursorStyle(ObjHeap heap, int32 cell, UPtr, const Rect *clip) {
    const int32 button = CellControl(heap, cell, kCellStyle);
    const int32 styleCell = button ? FindPart(heap, button, kPartStyleCell, 0) : 0;
    if (styleCell) InvalCut(ObjBounds(heap, styleCell), clip);
}

extern "C" void GCPInvalStyles(ObjHeap heap, int32 graph) {
    Rect clip{};
    if (!CalcCursorClipRect(heap, graph, &clip)) return;
    GCPForEachCell(heap, FindPart(heap, graph, kPartCursorPalette, 0), nullptr, InvalStyleOfCell, 1, &clip);
}

// While a colour is only being tried out, the record and the palette's picture follow it. The
// cursor in the plot is repaired and redrawn only with the final choice.
extern "C" void GCPSetColor(ObjHeap heap, int32 graph, uint32 colour, int32 final) {
    const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
    if (!palette || ObjDpID(heap, palette) != kClassArray) return;
    UPtr rec = CurrentRecord(heap, graph, palette, nullptr);
    if (!rec) return;
    Put<uint32>(rec, kCrsColour, colour);
    Rect clip{};
    CalcCursorClipRect(heap, graph, &clip);
    InvalOneCursorStyle(heap, ObjAt<ArrayRec>(heap, palette)->element, rec, &clip);
    if (final) CursorChanged(heap, graph, rec, int32(Get<uint32>(rec, kCrsPointStyle)), FlagsOf(rec), 1, 0);
}

extern "C" void GCPSetStyleBGColor(ObjHeap heap, int32 graph, uint32 colour) {
    const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
    if (!palette || ObjDpID(heap, palette) != kClassArray) return;
    const int32 button = CellControl(heap, ObjAt<ArrayRec>(heap, palette)->element, kCellStyle);
    if (button && FindPart(heap, button, kPartStyleCell, 0))
        oColorChg(heap, button, kPartStyleCell, 0, colour, colour, int32(kColorBackground));
}

namespace {

// The segment after the one that names object; null when none does.
PathSeg *SegmentAfter(PathSeg *seg, int32 object) {
    // The path ends with a segment of kind 0. An object that is the last segment has nothing after
    // it and also gives null, so a caller cannot tell this from an object that is not on the path.
    for (PathSeg *s = seg; s && s->kind; s++)
        if (s->object == object) return s[1].kind ? s + 1 : nullptr;
    return nullptr;
}

// The position of object in the cluster's element list; -1 when absent.
int32 ElementPosition(ObjHeap heap, int32 cluster, int32 object) {
    if (!cluster || ObjDpID(heap, cluster) != kClassCluster) return -1;
    const int32 elements = ObjAt<ClusterRec>(heap, cluster)->elements;
    for (int32 i = 0; i < ListCount(heap, elements); i++)
        if (ListEntry(heap, elements, i) == object) return i;
    return -1;
}

// Whether mover button (0 left, 1 right, 2 up, 3 down) is held: its
// Boolean in the graph's private data.
bool MoverHeld(ObjHeap heap, int32 graph, int32 button) {
    ConstTDPtr td = gTDTable[kGraphPrivateTD];
    const UPtr base = PrivateDataSpan(reinterpret_cast<UHandle>(heap), PrivateData(heap, graph), DataSize(td));
    if (!base) return false;
    // IndexClustPtr steps td on to the element's type as it returns the element's address, so td
    // describes the mover here and the button after the next call.
    UPtr mover = IndexClustPtr(&td, base, kGraphPrivCursorMover);
    if (!mover || TDTypeCode(SkipTypeDefPtr(td)) != tdCluster || button >= NumOfElts(SkipTypeDefPtr(td))) return false;
    const UPtr held = IndexClustPtr(&td, mover, button);
    return held && *held != 0;
}

// Repairs the plot area after the cursor's pixel point moved from old.
void RepairMoved(ObjHeap heap, int32 graph, UPtr rec, Point old) {
    const Point now = PointOf(rec);
    GCEraseMovedCursor(heap, graph, rec, now.h - old.h, now.v - old.v, 1);
}

// Puts a snapped cursor on the data point nearest its pixel point (its own
// plot when locked); false when there is none.
bool SnapToNearest(ObjHeap heap, int32 graph, UPtr rec) {
    const GraphValue v = ValueOf(heap, graph);
    const uint32 flags = FlagsOf(rec);
    int32 plot = -1, point = -1;
    const int32 r = FindNearestPlotPt(heap, graph, v.td, v.data, PointOf(rec),
                                      (flags & kCrsLocked) ? int32(Get<uint32>(rec, kCrsPlot)) : -1, &plot, &point,
                                      kNearestBoth);
    if (r == kPtNoPlots || plot < 0 || point < 0) return false;
    // The indices are stored as soon as a nearest point is known; the position follows only if the
    // lookup yields values. The result is true in both cases.
    Put<uint32>(rec, kCrsPlot, uint32(plot));
    Put<uint32>(rec, kCrsPoint, uint32(point));
    float64 x = 0, y = 0, z = 0;
    if (PlotIndexToPt(heap, graph, v.td, v.data, plot, point, &x, &y, &z) == kPtFound) {
        Put<float64>(rec, kCrsX, x);
        Put<float64>(rec, kCrsY, y);
        Put<float64>(rec, kCrsZ, z);
        RemapCursor(heap, graph, rec, 0);
    }
    return true;
}

// Sets a boolean element control of the cell to value.
void ShowButton(ObjHeap heap, int32 cell, int32 field, UPtr rec, bool value) {
    // The record is set first, because the control displays its value from the record.
    Put<uint8>(rec, field == kCellLock ? kCrsLockButton : kCrsStyleButton, value ? 1 : 0);
    if (const int32 control = CellControl(heap, cell, field))
        DisplayValWithoutBackup(heap, control, nullptr, rec + CursorFieldOffset(field == kCellLock ? kCrsLockButton
                                                                                                  : kCrsStyleButton));
}

// The lock button's menu: free, snapped or locked, and the plots.
int32 LockMenu(ObjHeap heap, int32 graph, int32 cell, int32 index, Point click) {
    UPtr rec = CursorsOf(heap, graph).At(index);
    const uint32 before = FlagsOf(rec);
    // The press that opened the menu has already changed the button, so it is set back to what the
    // flags say while the menu is up.
    ShowButton(heap, cell, kCellLock, rec, (before & kCrsSnapped) != 0);
    int32 item = 0;
    // An intensity graph gets no menu: the button just toggles between free and snapped.
    if (IntensityGraph(Kind(heap, graph))) {
        item = (before & kCrsSnapped) ? kLockFree : kLockSnap;
    } else {
        MenuHandle menu = nullptr;
        if (MLoadListMenu(RsrcFileRefnum(gEngineHooks.appResFile()), kLockMenuID, kLockMenuID, &menu) != mgNoErr ||
            !menu) {
            DBPrintf("Couldn't load mLockedStyle");
            return 0;
        }
        const uint8 *plots = GraphPlots(heap, graph);
        int32 nPlots = 0;
        if (plots) std::memcpy(&nPlots, plots, 4);
        if (nPlots > 0) MInsertLSeparator(menu, nullptr, -1, 0);
        for (int32 k = 0; k < nPlots; k++) {
            uint8 name[256] = {2, '_', '_'};
            plots = GraphPlots(heap, graph);
            UHandle h = plots ? LoadHandleSlot(plots + PlotArrayHeader() + k * PlotRecordSize() +
                                               PlotFieldOffset(kPlotName))
                              : nullptr;
            if (h && *h && DSGetHandleSize(h) >= 4) {
                int32 n = 0;
                std::memcpy(&n, *h, 4);
                // The item text is a length-prefixed string of at most 255 bytes. Two are taken by
                // the prefix, which leaves 253 for the plot's name; the length is also held to
                // what the handle contains, and a negative one becomes 0.
                n = std::max(0, std::min({n, int32(DSGetHandleSize(h) - 4), int32(253)}));
                std::memcpy(name + 3, *h + 4, size_t(n));
                name[0] = uint8(2 + n);
            }
            MInsertLItem(menu, name, nullptr, 0, nullptr, 0, -1, 0);
        }
        // The plots follow the fixed items and the separator, so plot 2 is item 7.
        if (nPlots > 0) MCheckItem(menu, int32(Get<uint32>(rec, kCrsPlot)) + kLockFirstPlotItem, 1);
        MCheckItem(menu, (before & kCrsLocked) ? kLockPlot : (before & kCrsSnapped) ? kLockSnap : kLockFree, 1);
        if (before & kCrsFixed) MDisable(menu);
        int32 menuId = 0;
        const Rect anchor{click.v, click.h, click.v, click.h};
        gObjMenuHooks.trackPopUp(menu, &anchor, &menuId, &item, 0);
        MDispose(menu);
        // The record is looked up again after the menu, because the cursor list may have changed
        // while it was up.
        rec = CursorsOf(heap, graph).At(index);
        if (!rec) return 0;
    }
    uint32 flags = FlagsOf(rec);
    if (item == kLockFree) flags &= ~uint32(kCrsSnapped | kCrsLocked);
    else if (item == kLockSnap) flags = (flags | kCrsSnapped) & ~uint32(kCrsLocked);
    else if (item == kLockPlot) flags |= kCrsSnapped | kCrsLocked;
    else if (item >= kLockFirstPlotItem) Put<uint32>(rec, kCrsPlot, uint32(item - kLockFirstPlotItem));
    SetFlagsOf(rec, flags);
    ShowButton(heap, cell, kCellLock, rec, (flags & kCrsSnapped) != 0);
    if (!item || !(flags & kCrsSnapped)) return 0;
    const GraphValue v = ValueOf(heap, graph);
    int32 plot = int32(Get<uint32>(rec, kCrsPlot)), point = int32(Get<uint32>(rec, kCrsPoint));
    // A cursor that was free has no meaningful point index, so the nearest point is taken. One
    // that was already snapped keeps its point index and moves to the same point on the chosen
    // plot.
    if (!(before & kCrsSnapped)) {
        const int32 r = FindNearestPlotPt(heap, graph, v.td, v.data, PointOf(rec), (flags & kCrsLocked) ? plot : -1,
                                          &plot, &point, kNearestBoth);
        if (r == kPtNoPlots || plot < 0 || point < 0) return 0;
        Put<uint32>(rec, kCrsPlot, uint32(plot));
        Put<uint32>(rec, kCrsPoint, uint32(point));
    }
    float64 x = 0, y = 0, z = 0;
    if (PlotIndexToPt(heap, graph, v.td, v.data, plot, point, &x, &y, &z) != kPtFound) return 0;
    const Point old = PointOf(rec);
    Put<float64>(rec, kCrsX, x);
    Put<float64>(rec, kCrsY, y);
    Put<float64>(rec, kCrsZ, z);
    RemapCursor(heap, graph, rec, index);
    // The old pixel point was saved before the remap; without it the place to wipe could not be
    // worked out.
    RepairMoved(heap, graph, rec, old);
    RedrawOneActiveCoordinate(heap, cell, rec, kCrsCoordX | kCrsCoordY | kCrsCoordZ | kCrsCoordInactiveToo);
    return 0;
}

// "Go to Cursor": the scales brought to a far cursor, then scrolled so
// that it sits in the plot area's centre. Limits are raw scale values, the
// cursor's position displayed units: it is turned back first.
int32 GoToCursor(ObjHeap heap, int32 graph, int32 index) {
    Rect plot{};
    if (!PlotArea(heap, graph, &plot)) return 0;
    UPtr rec = CursorsOf(heap, graph).At(index);
    const Point at = PointOf(rec);
    const Point centre{int16((plot.top + plot.bottom) / 2), int16((plot.left + plot.right) / 2)};
    if (std::abs(at.h - centre.h) > kFarAway || std::abs(at.v - centre.v) > kFarAway) {
        const struct {
            int32 partID, field;
        } axes[] = {{kPartXScale, kCrsX}, {kPartYScale, kCrsY}};
        for (const auto &axis : axes) {
            const int32 scale = FindPart(heap, graph, axis.partID, 0);
            ScaleData s{};
            if (!scale || !GetScaleData(heap, ScaleDataRef(heap, scale), &s)) continue;
            const float64 raw = (Get<float64>(CursorsOf(heap, graph).At(index), axis.field) - s.off) / s.mult;
            // The scale's span is kept and its minimum set to the cursor's value: a span of 100
            // with the cursor at 250 gives 250 to 350. That brings the cursor near enough for the
            // scrolling below to centre it.
            if (int32 err = SetScaleLimits(heap, scale, raw, raw + (s.max - s.min), 1, 0, nullptr)) return err;
        }
        // The limits have changed, so the pixel point is computed afresh before it is handed to
        // the scrolling.
        RemapCursor(heap, graph, CursorsOf(heap, graph).At(index), index);
    }
    GraphAutoScroll due{1, MilliSecs()};
    return ScrollGraphToShow(heap, graph, &plot, PointOf(CursorsOf(heap, graph).At(index)), nullptr, 1, &due, 1);
}

// The hair style of flags: 3 × horizontal + vertical hairs, 0 for none.
int32 HairStyleOf(uint32 flags) { return int32(((flags >> 2) & 3) * 3 + (flags & 3)); }

// Checks or unchecks item of a shared menu when the menu has it.
void MarkItem(MenuHandle menu, int32 item, bool on) {
    if (menu && item >= 1 && item <= MCountItems(menu)) MCheckItem(menu, item, on ? 1 : 0);
}

// The style button's menu (the shared cursor menu, whose items 1..3 carry
// the hair-style, point-style and colour menus from start-up): hairs,
// point style, colour, name, centring. While it is up the palette's segment of the path
// is the colour pop-up's, so that its colour choices reach the graph's
// Doit; the path is put back afterwards.
int32 StyleMenu(ObjHeap heap, int32 graph, PathSeg *seg, PathSeg *own, int32 cell, int32 index, Point click) {
    UPtr rec = CursorsOf(heap, graph).At(index);
    ShowButton(heap, cell, kCellStyle, rec, false);
    MenuHandle menu = FixedMenu(kCursorMenuID);
    if (!menu) {
        DBPrintf("Couldn't load the cursor menu");
        return 0;
    }
    MenuHandle hairs = GetMenuByID(kHairMenuID), points = GetMenuByID(kPointMenuID);
    const uint32 before = FlagsOf(rec);
    const uint32 pointStyle = Get<uint32>(rec, kCrsPointStyle);
    const uint32 colour = Get<uint32>(rec, kCrsColour);
    // Item 1 is no marker, so style 0 is item 1 and style 19 item 20. A style beyond the menu
    // gives 0, which MarkItem ignores.
    const int32 pointItem = pointStyle < uint32(kMaxPointStyleItem) ? int32(pointStyle) + 1 : 0;
    MCheckItem(menu, kShowNameItem, (before & kCrsShowName) ? 1 : 0);
    // The menus are shared between uses, so the marks set here are taken off again by the same
    // item numbers once the menu closes.
    MarkItem(hairs, HairStyleOf(before) + 1, true);
    MarkItem(points, pointItem, true);
    // A fixed cursor may not be moved from the menu either, unless the execution flag lets
    // disabled controls act.
    if ((HeapExecFlags(heap) & kVIExecDoitWhenDisabled) || !(before & kCrsFixed))
        MEnableItem(menu, kBringToCenterItem);
    else
        MDisableItem(menu, kBringToCenterItem);
    std::vector<PathSeg> saved;
    // The end segment is not saved; the code below rewrites only the palette's own segment and
    // leaves the path's length alone.
    for (const PathSeg *s = seg; s->kind; s++) saved.push_back(*s);
    own->kind = uint32(kGraphSegCursorColour);
    own->mode = kPathSelf;
    ActionRec request{};
    request.partID = kPartCursorPalette;
    request.color.fore = DColor(colour);
    request.color.flags = kCursorColourFlags;
    ColorMenuRefcon refcon{};
    PopupColorPrepare(heap, seg, &request, &refcon);
    int32 menuId = 0, item = 0;
    const Rect anchor{click.v, click.h, click.v, click.h};
    gObjMenuHooks.trackPopUp(menu, &anchor, &menuId, &item, 0);
    FinishColorMenu(menuId, item);
    std::copy(saved.begin(), saved.end(), seg);
    MarkItem(points, pointItem, false);
    MarkItem(hairs, HairStyleOf(before) + 1, false);
    rec = CursorsOf(heap, graph).At(index);
    if (!rec) return 0;
    // Any colour the record took on while the menu was up is dropped first. The chosen one is
    // stored only if the choice came from the colour menu, so leaving the menu brings the old
    // colour back.
    Put<uint32>(rec, kCrsColour, colour);
    const uint32 flags = FlagsOf(rec);
    if (menuId == kColourMenuID && item >= 1) {
        Put<uint32>(rec, kCrsColour, uint32(request.color.fore));
    } else if (menuId == kHairMenuID && item >= 1 && item <= 9) {
        const uint32 now = (flags & ~uint32(0xF)) | kHairStyles[item - 1];
        SetFlagsOf(rec, now);
        // The exclusive or names the hair bits that differ, which is what has to be repaired. From
        // a full hair (0x8) to a short one (0x4) it is 0xC, which counts as full and covers the
        // whole row.
        CursorChanged(heap, graph, rec, 0, flags ^ now, 1, 0);
    } else if (menuId == kPointMenuID && item >= 1) {
        Put<uint32>(rec, kCrsPointStyle, uint32(item - 1));
        // Any non-zero style would do as the old one: the repair uses the same point box for each
        // of them.
        CursorChanged(heap, graph, rec, 16, 0, 1, 0);
    } else if (menuId == kCursorMenuID && item == kShowNameItem) {
        SetFlagsOf(rec, flags ^ kCrsShowName);
        CursorChanged(heap, graph, rec, 0, kCrsShowName, 1, 0);
    } else if (menuId == kCursorMenuID && item == kBringToCenterItem) {
        ScaleData sx{}, sy{};
        const int32 xRef = AxisRef(heap, graph, kPartXScale), yRef = AxisRef(heap, graph, kPartYScale);
        if (!GetScaleData(heap, xRef, &sx) || !GetScaleData(heap, yRef, &sy)) return 0;
        const Point old = PointOf(rec);
        // The middle of the scale in displayed units: limits 0 and 100 with mult 2 and off 10 give
        // 10 + 100 * 2 * 0.5 = 110.
        Put<float64>(rec, kCrsX, sx.off + (sx.min + sx.max) * sx.mult * 0.5);
        Put<float64>(rec, kCrsY, sy.off + (sy.min + sy.max) * sy.mult * 0.5);
        RemapCursor(heap, graph, rec, index);
        // A snapped cursor cannot stay at the exact centre, so it goes on to the data point
        // nearest to it. The remap just before is needed, as the search starts from the pixel
        // point.
        if (flags & kCrsSnapped) SnapToNearest(heap, graph, rec);
        RepairMoved(heap, graph, rec, old);
        RedrawOneActiveCoordinate(heap, cell, rec, kCrsCoordX | kCrsCoordY | kCrsCoordZ | kCrsCoordInactiveToo);
    } else if (menuId == kCursorMenuID && item == kGoToCursorItem) {
        if (GoToCursor(heap, graph, index)) return kReplyMemFull;
    }
    rec = CursorsOf(heap, graph).At(index);
    if (rec) ShowButton(heap, cell, kCellStyle, rec, false);
    return 0;
}

}  // namespace

// Sorts out a finished action on the graph's parts. Actions that can change the cursor list as a
// whole invalidate the graph; a mover button steps the active cursors; a change in a palette cell
// is carried over to the cursor that cell shows. What belongs to none of these goes back with the
// reply unchanged.
extern "C" int32 GCPDoit(ObjHeap heap, int32 graph, PathSeg *seg, int32 action, ActionRec *rec, int32 reply) {
    if (!seg || !rec) return reply;
    const int32 palette = FindPart(heap, graph, kPartCursorPalette, 0);
    const int32 mover = FindPart(heap, graph, kPartCursorMover, 0);
    PathSeg *paletteSeg = palette ? SegmentAfter(seg, palette) : nullptr;
    const bool onPalette = palette && (paletteSeg || (seg->kind && seg->object == palette) ||
                                       (seg->kind && seg[1].kind && seg[1].object == palette));
    if (onPalette && (reply & kReplyValueChanged) &&
        ((action == kActPopUp && !(reply & kReplyObjectsCopied)) || action == kActEdit24 || action == kActEdit26)) {
        oInvalidate(heap, graph, 0);
        return reply;
    }
    if (mover && (reply & kReplyValueChanged)) {
        const PathSeg *last = nullptr;
        for (const PathSeg *s = seg; s->kind; s++) last = s;
        // The last segment of the path is the control that was hit; its place in the mover's
        // cluster tells which button it is.
        const int32 button = last ? ElementPosition(heap, mover, last->object) : -1;
        if (button >= 0) {
            const int32 step = action == kActTrack && (rec->event.modifiers & kWModShift) ? 2 : 1;
            // In the order of the buttons: left, right, up, down. Holding Shift while tracking
            // doubles the step.
            const Point steps[] = {{0, int16(-step)}, {0, int16(step)}, {int16(-step), 0}, {int16(step), 0}};
            // The button's value must be true, so a change that sets it back to false does not
            // step the cursors.
            if (button < 4 && MoverHeld(heap, graph, button)) {
                Point s = steps[button];
                GCStepActiveCursors(heap, graph, 0, &s);
            }
            return reply;
        }
    }
    if (!palette || !paletteSeg) return reply;
    const int32 cell = ObjAt<ArrayRec>(heap, palette)->element;
    if (!cell || paletteSeg->object != cell || !paletteSeg[1].kind) {
        GCPInvalStyles(heap, graph);
        return reply;
    }
    const int32 position = ElementPosition(heap, cell, paletteSeg[1].object);
    // The position in the cell picks the case below, so it has to be one of the record's fields.
    if (position < 0 || position >= kCellFields) {
        DBAssert(kDBSource, __LINE__, "a cursor palette cell with more fields than a cursor");
        return reply;
    }
    // Nothing to carry over unless the value changed. The name is the exception: new bounds of its
    // text count as well.
    if (!(reply & kReplyValueChanged) && !(position == kCellName && (reply & kReplyBoundsChanged))) return reply;
    int32 index = 0;
    UPtr cur = CurrentRecord(heap, graph, palette, &index);
    if (!cur) return reply;
    InArray inArray;
    const Point click = ActionEventPoint(*rec);
    switch (position) {
        case kCellName: {
            const bool shown = (FlagsOf(cur) & kCrsShowName) != 0;
            // The old label is wiped while the record still has its old size; the new size is
            // stored next, and only then is the label drawn again.
            if (shown) CursorChanged(heap, graph, cur, 0, kCrsShowName, 0, 0);
            ResizeCursorTexts(heap, graph, 0, nullptr);
            cur = CursorsOf(heap, graph).At(index);
            if (shown && cur) CursorChanged(heap, graph, cur, 0, 0, 1, 0);
            break;
        }
        case kCellX:
        case kCellY:
        case kCellZ: {
            const Point old = PointOf(cur);
            const float64 x0 = Get<float64>(cur, kCrsX), y0 = Get<float64>(cur, kCrsY);
            // The typed value is in the record, so the pixel point follows it first and the snap
            // search starts from there. If snapping then moved x or y to a data point, a second
            // remap brings the pixel point along.
            RemapCursor(heap, graph, cur, index);
            int32 changed = 0;
            SnapToPlot(heap, graph, cur, nullptr, nullptr, 0, &changed);
            if (changed || Get<float64>(cur, kCrsX) != x0 || Get<float64>(cur, kCrsY) != y0)
                RemapCursor(heap, graph, cur, index);
            RepairMoved(heap, graph, cur, old);
            // z depends on the position, so it is shown again with either coordinate.
            const int32 bits = position == kCellX   ? kCrsCoordX | kCrsCoordZ | kCrsCoordInactiveToo
                               : position == kCellY ? kCrsCoordY | kCrsCoordZ | kCrsCoordInactiveToo
                                                    : kCrsCoordZ;
            RedrawOneActiveCoordinate(heap, cell, cur, bits);
            break;
        }
        case kCellLock: LockMenu(heap, graph, cell, index, click); break;
        case kCellStyle:
            if (StyleMenu(heap, graph, seg, paletteSeg - 1, cell, index, click)) return kReplyMemFull;
            break;
        default: break;
    }
    // The handled fields can alter a style picture, so those that need drawing are drawn before
    // returning.
    GCPDrawStyles(heap, graph);
    return reply;
}

// The result points into the data space and is not a copy: it holds until that memory moves or the
// list is resized. Without a cursor array the count is forced to 0, so loops over it do not run.
GraphCursors GraphCursorsOf(ObjHeap heap, int32 graph) {
    GraphCursors c;
    c.first = GetFirstCursorPtr(heap, ObjField<be32>(heap, graph, kGraphValueAt), &c.count);
    if (!c.first) c.count = 0;
    return c;
}
