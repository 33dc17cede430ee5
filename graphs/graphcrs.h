// Graph cursors: the cursor record and its flags, drawing the cursors into
// the plot area (hairs, point marker, name label), erasing the drawing of a
// changed or moved cursor (copied back from the chart pixmap or
// invalidated), initialising new cursors and sizing their name labels. The
// cursor array itself is reached through GetCursorArrayPtr and
// GetFirstCursorPtr (graphs/graph.h). Also moving cursors: pixels and
// values, the hit test, the drag, snapping to data points, remapping after
// data or scale changes and the cursor mover's step; and the cursor
// palette: its Doit, its menus, the style cells and the cells' coordinates.
// Used by the plot-area drawing, the graph's mouse and Doit, the scale
// changes and the cursor properties.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/fontmgr.h"

struct ActionRec;
struct PathSeg;

// The fields of a cursor record, in the order of its cluster.
enum GraphCursorField : int32 {
    kCrsFlags = 0,       // uint32: GraphCursorFlags
    kCrsPlot,            // uint32 used as int32: the plot (intensity: the row)
    kCrsPointStyle,      // uint32: 0 none, 4..19 a marker shape
    kCrsColour,          // uint32 DColor; kCrsNotDrawn: not drawn at all
    kCrsName,            // string handle
    kCrsX,               // float64, displayed units of the X scale
    kCrsY,               // float64
    kCrsZ,               // float64
    kCrsPoint,           // uint32 used as int32: the point (intensity: the column)
    kCrsV,               // int16 pixel row of the cursor point
    kCrsH,               // int16 pixel column
    kCrsReserved,        // uint32, kept
    kCrsLabelMode,       // uint32: text mode of the label (justification bits 0x30)
    kCrsLabelHeight,     // int16
    kCrsLabelWidth,      // int16
    kCrsLabelV,          // int16: centre of the label
    kCrsLabelH,          // int16
    kCrsActive,          // boolean
    kCrsStyleButton,     // boolean
    kCrsLockButton,      // boolean, equal to kCrsSnapped
    kCrsFieldCount
};

// The cursor flags.
enum GraphCursorFlags : uint32 {
    kCrsVHairMask = 0x3,     // vertical hair: 0 none, 1 short, 2 full
    kCrsVHairShort = 0x1,
    kCrsVHairFull = 0x2,
    kCrsHHairMask = 0xC,     // horizontal hair: 0 none, 4 short, 8 full
    kCrsHHairShort = 0x4,
    kCrsHHairFull = 0x8,
    kCrsShowName = 0x10,
    kCrsSnapped = 0x20,      // sits on a data point
    kCrsNew = 0x80,          // still to be initialised
    kCrsKeepH = 0x100,       // during a drag: moves only vertically
    kCrsKeepV = 0x200,       // during a drag: moves only horizontally
    kCrsLocked = 0x800,      // with kCrsSnapped: stays on its plot
    kCrsFixed = 0x1000,      // not movable; drawn with the data
    kCrsNoHit = 0x2000,      // ignored by the hit test
};

// The colour of a cursor that is not drawn.
constexpr uint32 kCrsNotDrawn = 0x1000000;

// Modes of DrawGraphCursors.
enum GraphCursorDrawMode : int32 {
    kCrsDrawMovable = 1,
    kCrsDrawFixed = 2,
    kCrsDrawAll = 3,
    kCrsDrawRedraw = 4,   // added: the whole plot area is redrawn
};

// The byte offset of a field inside a cursor record and a record's size
// (its stride in the cursor array), walked from the record's descriptor.
int32 CursorFieldOffset(int32 field);
int32 CursorRecordSize(void);

// The graph's cursor records: the first and the count (0 without cursors
// or private data). Read afresh after anything that may move the data.
struct GraphCursors {
    UPtr first = nullptr;
    int32 count = 0;
    UPtr At(int32 i) const { return first && i >= 0 && i < count ? first + i * CursorRecordSize() : nullptr; }
};
GraphCursors GraphCursorsOf(ObjHeap heap, int32 graph);

extern "C" {
// Draws the graph's cursors into the current port (the caller has set up
// the window), clipped to the plot area inset by 1: mode kCrsDrawMovable
// the cursors without kCrsFixed, kCrsDrawFixed the fixed ones, kCrsDrawAll
// both, plus kCrsDrawRedraw to redraw the whole plot area. Without the
// "smoothGraphMarkers" setting every mode but kCrsDrawFixed alone draws
// all cursors; with it a change of a movable cursor (kCrsDrawRedraw, or
// kCrsDrawAll with any movable cursor) redraws the plot area through the
// graph's drawing instead. Later cursors are drawn first, so the lower
// index lies on top. Charts have no cursors.
void DrawGraphCursors(ObjHeap heap, int32 graph, int32 mode);
// Erases the old drawing of a changed cursor (rec: its record): the point
// box when oldPointStyle is not 0, the hairs and label that oldFlags name.
// When defer is 0, the plot area is uncovered and not transparent and the
// graph has a chart pixmap, they are copied back from the pixmap and, with
// drawMode not 0, the cursors drawn again (DrawGraphCursors); otherwise
// they are invalidated in the current window.
// Returns: 1 when anything was copied from the pixmap, else 0 (also
// without a plot area).
int32 CursorChanged(ObjHeap heap, int32 graph, UPtr rec, int32 oldPointStyle, uint32 oldFlags, int32 drawMode,
                    int32 defer);
// Invalidates in the current window each rectangle covering the parts that
// pointStyle (not 0: the point box) and flags (hairs, label) name, cut by
// *clip. Nothing when pointStyle is 0 and flags have none of the bits 0x1F.
// Returns: 1 when anything was invalidated.
int32 InvalidateCursor(const uint8 *rec, const Rect *clip, int32 pointStyle, uint32 flags);
// Repairs the old place of a cursor that moved by (dh, dv) (the record
// already holds its new point): copied back from the chart pixmap when that
// can be used (then all cursors drawn again when redraw is set), else the
// old and new places invalidated. A full hair along a direction that did
// not change stays; only the gap around the point is repaired.
// Returns: 1 when the old place was copied from the pixmap, else 0 (also
// for dh = dv = 0).
int32 GCEraseMovedCursor(ObjHeap heap, int32 graph, UPtr rec, int32 dh, int32 dv, int32 redraw);
// Initialises a record carrying kCrsNew: a name "Cursor n" when it has
// none, the label centred 20 pixels above the point and sized, kCrsNew
// cleared, the cursor's parts invalidated. paletteCell is the place of the
// palette cell that shows the record in the palette's visible grid: its
// row offset in the high 16 bits, its column offset in the low 16; n is the
// column offset when that is not 0, else the row offset. The palette
// invalidates its own cell. A record without kCrsNew is left alone.
void GCInitNewCursor(ObjHeap heap, int32 graph, int32 paletteCell, UPtr rec);
// Sizes the record's name label to its name in font.
// Returns: 1 when the size changed and the name is shown, else 0 (also when
// no text record can be made: the size then stays).
int32 ResizeCursorText(UPtr rec, FontId font);
// Sizes every cursor's label with the graph's cursor font; *anyChanged (when
// given) gets 1 when a shown label changed size. Returns 0.
int32 ResizeCursorTexts(ObjHeap heap, int32 graph, int32 unused, int32 *anyChanged);
// The font of the cursor labels: the font of the cursor palette's name text,
// else the application font. The caller releases it with TDisposeFont.
FontId GCGetFont(ObjHeap heap, int32 graph);
// 1 when label is the text part of a cursor palette's name control, with
// *graph (when given) the graph that owns the palette; else 0.
int32 IsGraphCursorTextLabel(ObjHeap heap, int32 label, int32 *graph);
// After a text or font change of the selection (edit actions 21 and 32) on
// a graph that is not a chart: every label sized again, the whole graph
// invalidated when a shown label changed size. Returns 0.
int32 GCPostEditSelection(ObjHeap heap, int32 graph, int32 action);
// Draws the cursor point marker of pointStyle centred on p with the pen in
// force; styles outside 4..19 draw nothing.
void GCDrawPointMarker(int32 pointStyle, Point p);
}

// The graph's parts that hold the cursor mover and the cursor palette.
constexpr int32 kPartCursorMover = 8011;
constexpr int32 kPartCursorPalette = 8014;

// What RedrawOneActiveCoordinate shows of a cursor in its palette cell.
enum GraphCursorCoordBits : int32 {
    kCrsCoordX = 0x1,
    kCrsCoordY = 0x2,
    kCrsCoordZ = 0x4,
    kCrsCoordActive = 0x8,
    kCrsCoordInactiveToo = 0x10,  // also for a cursor that is not active
    kCrsCoordInval = 0x20,        // invalidate the controls instead of displaying
    kCrsCoordShowCovered = 0x40,  // display even when the palette is covered
};

// The callback of GCPForEachCell: cell is the palette's element cluster
// (moved to the cell), rec the cell's cursor record or null past the end.
typedef void (*GCPCellProc)(ObjHeap heap, int32 cell, UPtr rec, void *user);

extern "C" {
// ---- Moving cursors ----

// The values in displayed units at pixel p: x from p.h on the X scale
// (xScale: its record's data-space offset; 0 the graph's X scale), y from
// p.v on the Y scale (0 the graph's Y scale). A null output is not computed.
void GCPixelToValue(ObjHeap heap, int32 graph, Point p, int32 xScale, float64 *x, int32 yScale, float64 *y);
// The cursor's pixel point from its x and y on the two scales (records'
// data-space offsets; 0 the graph's X and Y scale), stored when it differs.
// Returns: 0.
int32 GCValueToPixel(ObjHeap heap, int32 graph, int32 xScale, int32 yScale, UPtr rec, int32 unused);
// GCValueToPixel on the graph's X and Y scale; the label moves with the
// point. Returns: 0.
int32 RemapCursor(ObjHeap heap, int32 graph, UPtr rec, int32 unused);
// The index of the cursor under p (a point within 5 pixels, or a full hair
// within 4), -1 when none. Sets kCrsKeepH or kCrsKeepV on a cursor hit by
// a hair (cleared on every other); *flags (may be null) gets its flags.
int32 GCHitTest(ObjHeap heap, int32 graph, Point p, int32 unused, uint32 *flags);
// One step of a cursor drag (action 14; the path's element index is the
// cursor): mouse down starts it, up or the end of tracking ends it, moves
// and idles move the cursor (snapped to the data when it is snapped) and
// auto-scroll the graph.
// Returns: the reply with kReplyHandled while the drag goes on; 16 when
// the scroll failed; other actions answer reply unchanged.
int32 GCDoit(ObjHeap heap, int32 graph, PathSeg *seg, int32 action, ActionRec *rec, int32 reply);
// Puts a snapped cursor on the data point nearest to p (null: its own
// pixel point); a free cursor on an intensity graph takes the z of the
// cell under p (with snapped given) or under its x and y.
// *snapped: 1 when the cursor sits on a point; *changed: 1 when x or y
// changed (either may be null). Returns: 0.
int32 SnapToPlot(ObjHeap heap, int32 graph, UPtr rec, int32 *snapped, const Point *p, int32 unused,
                 int32 *changed);
// Every free cursor's pixel point recomputed from its x and y (after a
// scale change or a move of the graph). Returns: 0.
int32 RemapGraphCursors(ObjHeap heap, int32 graph);
// Every snapped cursor put on its data point again in data (the graph's
// value); the palette's cells show the changes unless noPalette.
// Returns: 0.
int32 RemapGraphMarkers(ObjHeap heap, int32 graph, const void *data, int32 noPalette, int32 unused);
// Steps the active cursors by step {v, h}: free ones by pixels, snapped
// ones by plots (-v) and points (+h). A step that would make a plot or
// point index negative is set to 0 in *step. Returns: 0.
int32 GCStepActiveCursors(ObjHeap heap, int32 graph, int32 unused, Point *step);

// ---- The cursor palette and mover ----

// The graph's work after the palette (8014) or mover (8011) handled an
// action: edits of names and coordinates, the lock and style menus, the
// mover's steps.
// Returns: the reply to pass on; 16 when memory ran out.
int32 GCPDoit(ObjHeap heap, int32 graph, PathSeg *seg, int32 action, ActionRec *rec, int32 reply);
// Draws the style cells of the visible palette cells that need drawing.
void GCPDrawStyles(ObjHeap heap, int32 graph);
// Invalidates the style cells of the visible palette cells.
void GCPInvalStyles(ObjHeap heap, int32 graph);
// Invalidates the style cell of the palette cell cluster, cut by clip.
void InvalOneCursorStyle(ObjHeap heap, int32 cell, UPtr rec, const Rect *clip);
// Returns: 1 with *out the palette's element area when the palette and
// that area are visible; else 0 with *out empty.
int32 CalcCursorClipRect(ObjHeap heap, int32 graph, Rect *out);
// The current cell's cursor takes colour; its style cell is invalidated;
// with final the cursor is drawn again in the plot area.
void GCPSetColor(ObjHeap heap, int32 graph, uint32 colour, int32 final);
// Gives the palette's style cell (part 21 of the style button) the colour
// as its background, so that the pictures show on the plot background.
void GCPSetStyleBGColor(ObjHeap heap, int32 graph, uint32 colour);
// Shows the changed fields of rec in the palette cell (bits:
// GraphCursorCoordBits).
void RedrawOneActiveCoordinate(ObjHeap heap, int32 cell, UPtr rec, int32 bits);
// RedrawOneActiveCoordinate for every visible cell, invalidating instead
// when the palette is covered.
void GCPRedrawAllCoordinates(ObjHeap heap, int32 graph, int32 bits);
// Calls proc for every visible cell of the palette (with all 0 only when
// the palette needs drawing), the current cell last; the element cluster
// ends where it was. cursors: the cursor-array slot (null: the palette's).
void GCPForEachCell(ObjHeap heap, int32 palette, UPtr cursors, GCPCellProc proc, int32 all, void *user);
// Moves the array's element control to the cell that shows index.
// Returns: 1 (with *previous, when given, the index shown before), 0 when
// the index is not visible (nothing moved).
int32 SelectCurrentArrayDDO(ObjHeap heap, int32 array, int32 index, int32 *previous);
}

// Registers the cursor font, the graph's work after an edit of the
// selection (the labels re-sized), the cursors' remapping after a move of
// the graph, the style cells' background colour and the telling of a
// palette's name text from other labels (for the panel load) with the
// objects layer.
// Part of GraphInstallServices.
void GraphCursorInstallServices(void);
