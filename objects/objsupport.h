// Small services the panel classes share: the program's cursor table and a
// timing helper, the re-layout of aggregates around their content, the
// names of objects as the user sees them, the lookup of built-in images by
// number, and the VI a type definition stands for. Used by the class
// methods of the object and control layers.
#pragma once

#include <cstddef>

#include "graphics/drawport.h"
#include "objects/fpobject.h"
#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// ---- Cursors and timing ----

constexpr int32 kQBCursorCount = 67;
// The first of the cursor image resources: cursor n is resource n + 20.
constexpr int32 kQBCursorRsrcBase = 20;

// ---- Built-in images ----

// The numbers of the built-in images: panel graphics, glyphs and icons.
constexpr int32 kFPPiccFirst = 9, kFPPiccLast = 383;
constexpr int32 kFPGlyphFirst = 2000, kFPGlyphLast = 2093;
constexpr int32 kFPIconFirst = 7000, kFPIconLast = 7028;

// ---- Type definitions ----

// A Type Definition (class 100): the VI that defines the type and whether
// the definition is strict.
struct TypeDefRec {
    DDORec ddo;
    beHandleSlot vi;           // the defining VI; run time, meaningful only when resolved
    be32 strict;               // non-zero: a strict type definition
    be32 reserved48;
};
static_assert(sizeof(TypeDefRec) == 52 && alignof(TypeDefRec) == 1);
static_assert(offsetof(TypeDefRec, vi) == 40 && offsetof(TypeDefRec, strict) == 44);
constexpr uint32 kTypeDefNoAutoUpdate = 0x20000;   // flags: does not update automatically
constexpr uint32 kTypeDefUnresolved = 0x100000;    // flags: the defining VI is missing
// The linker's flags of the definition's reference to its VI, 0x10000 and
// 0x40000, are kRefObjOutOfDate and kRefObjRecursive (exec/virecbits.h).

// "VI has been modified on disk since it was last loaded or saved."
constexpr MgErr kErrVIModifiedOnDisk = 1017;

// ---- Drawing ----

extern "C" {
// Whether the object's bounds must be drawn in the current update
// (WNeedsDraw).
bool ObjNeedsDraw(ObjHeap heap, int32 object);
// The panel colour of the heap's panel root; kDColorNone without a root.
DColor PanelColour(ObjHeap heap);
// The text record of a label (class Label and below); null for none or an
// object of another class.
TH LabelText(ObjHeap heap, int32 label);
}

// ---- Names ----

// The 'STR#' list that names objects by class index.
constexpr int32 kClassNameListID = 11120;

extern "C" {
// The image ids of the program's cursors; 0 while not loaded.
extern int32 gCursorTable[kQBCursorCount];
// The built-in image tables (handles of int32 image ids) filled at start-up
// by the built-in graphics; null until they exist.
extern UHandle gFPPICCTable, gFPGlyphTable, gFPIconTable;

// Loads cursor n (image kind 11, resource n + 20 of the application
// resource file) into the table unless it is there.
// Returns: 0 when the cursor is in the table; mgErrArg for n outside
// 0..66; the image load's error (the entry then unchanged).
MgErr PreloadQBCursor(int32 n);
// Shows the cursor in the window (ISetCursor): cursors 0..66 through the
// table (nothing when the load fails), any other number as it is.
void SetQBCursor(int32 n, UHandle window);
// 1 when the millisecond clock is more than interval beyond the remembered
// time, which then becomes now; 0 otherwise. A non-zero start first
// replaces the remembered time (one for all callers).
int32 EnoughTimeElapsed(uint32 start, uint32 interval);

// Re-size an aggregate's frame (part 9) around its content and let the
// aggregate lay itself out again (oInvalidate, oSize), keeping the margin
// between the frame and the content area (part 28).
// SizeArrayToDDO: around the grid of cells of the array's element display.
// SizeRefNumToDDO: 5 pixels around the inner display; when that already
// fills the content area the refnum is only invalidated (mode 1).
// ShrinkWrapCluster: around its visible elements grown by margin; the
// frame keeps its left and right without flag 0x200000, its top and
// bottom without flag 0x400000.
// Returns: 1 when the frame was re-sized; 0 when it was right already or
// the aggregate lacks the display, the frame or the content area.
int32 SizeArrayToDDO(ObjHeap heap, int32 array);
// Moves the array's element display onto the cell of its grid (the cells
// continue beyond the visible ones) under the event's point, updating its
// cell word; ends any text entry first for a click or drag (not for a
// cursor query). During a drag of objects from this panel that include the
// array or lie inside it nothing moves and the event's point is moved back
// by the cells' distance instead.
// Returns: the offset (v, h) by which the element display moved; (0, 0)
// when it did not.
Point MoveArrDDOToPt(ObjHeap heap, int32 array, struct PanelEvent *event, struct ActionRec *rec);
int32 SizeRefNumToDDO(ObjHeap heap, int32 refnum);
int32 ShrinkWrapCluster(ObjHeap heap, int32 cluster, int32 margin);

// The label's text as a Pascal string in out (256 bytes), cut at 255
// characters; empty without a text.
void LabelToPStr(ObjHeap heap, int32 label, PStr out);
// The control's label text (a front-panel data controller names its data
// display object's), blanks trimmed, in a static buffer valid until the
// next call; empty without a label.
ConstPStr DDOName(ObjHeap heap, int32 object);
// Removes leading and trailing blanks, backspaces, form feeds, line feeds,
// carriage returns and tabs from the Pascal string, in place.
void TrimBlanks(PStr s);
// The 'STR#' list that names this kind of object (refnums by kind,
// enumeration rings, tables, graphs by kind), or 0.
int32 GetObjResID(ObjHeap heap, int32 object);
// The object's printable class name in out (256 bytes): the first string
// of its GetObjResID list; when it has none or that list is missing, the
// string of 'STR#' 11120 at its class index; when that is missing too, the
// class's registry name.
void PrintableName(ObjHeap heap, int32 object, PStr out);

// Shows a new value in a numeric through its DisplayVal method, with the
// panel's installed text object cleared for the call (so that its text is
// rewritten even while it holds the text edit) and restored after.
// Returns: the method's reply; 0 for a null new value or a numeric without
// its text display (part 10).
int32 UpdateSNum(ObjHeap heap, int32 numeric, const void *newValue, const void *previous);

// The image id of a built-in image number (0 for 0); 0 while the built-in
// images do not exist. A number that names no built-in image is a broken
// invariant (debug line "index %ld", assertion, 0).
int32 IndexFPImagesTable(int32 n);
// An image reference for a built-in image number from a panel: the image
// id (a private copy when the image holds data) in the low half, the
// negated adjusted number in the high half; 0 for 0. Numbers below 9 name
// glyphs (n + 1999), 1000..1999 are moved up by 7000. A number that names
// no built-in image gives no image (debug line "index %ld" only).
int32 GetBuiltInImage(int32 n);
// 1 when a picture-callback image answers message 10 (has data) without
// error and with a non-zero result; 0 otherwise and for image 0.
int32 InternalImageHasData(int32 image, int32 word);

// The VI a type definition stands for; 0 while unresolved, and for an
// object that is not a Type Definition (a broken invariant, reported).
UHandle GetReferencedVI(ObjHeap heap, int32 typeDef);
// Whether site (a call site of a VI file's link information) is the start
// of a live Type Definition of its full size: the engine's object service
// objRefersToVI.
bool TypeDefAtSite(ObjHeap heap, int32 site);
// SetReferencedVI for a call site named by a VI file's link information
// (the engine's object service setReferencedVI): a site that TypeDefAtSite
// refuses is ignored, with a debug line.
void SetReferencedVISite(ObjHeap heap, int32 site, UHandle vi);
// Whether the VI's file still has the modification date recorded in the VI
// when it was loaded (a library member's date from its library).
// Returns: 0; kErrVIModifiedOnDisk when the date differs; the error of the
// lookup (mgErrArg for a VI without a path).
MgErr VerifyVIRsrcModDate(UHandle vi);
// Stores the VI of a type definition and marks it resolved (null marks it
// unresolved). An object that is not a Type Definition is a broken
// invariant (reported, nothing stored).
void SetReferencedVI(ObjHeap heap, int32 typeDef, UHandle vi);
}
