// Property access: the property nodes of running VIs read and write the
// properties of panel objects by index. DoDDOAttrCall turns one access into
// action 27 down the object's path; the class's Attribute method splits the
// index among the property clusters of its class and hands it to the
// cluster's handler. Holds the handlers of the common properties and of the
// control classes, and the routines they share with the graph handlers.
// Used by the engine's property-node routine (through the transfers'
// services), the dialog code and the graphs layer.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

// The selector of the shared pair routines: the whole cluster, or one of
// its two elements.
enum AttrSelector : int32 {
    kAttrPair = 0,
    kAttrFirst = 1,
    kAttrSecond = 2,
};

// The built-in clusters (gTDTable indices) of the common properties and of
// each class.
enum AttrCluster : int32 {
    kAttrCommon = 48,
    kAttrBoolean = 49,
    kAttrString = 50,
    kAttrPathTag = 51,
    kAttrNumeric = 52,
    kAttrRing = 53,
    kAttrSlide = 54,
    kAttrIChart = 55,
    kAttrArray = 56,
    kAttrChart = 57,
    kAttrGraph = 58,
    kAttrRamp = 63,
    kAttrCursors = 64,
    kAttrIGraph = 65,
    kAttrMoreSlide = 67,
    kAttrTable = 68,
    kAttrPicture = 77,
    kAttrListbox = 79,
    kAttrColorBox = 97,
};

// What the property handlers ask of the graphs layer, whose scales own
// their properties: readScaleInfo and writeScaleInfo (the scale cluster's
// sub-properties 0-11 of the control's scale part), readColorScaleInfo and
// writeColorScaleInfo (the colour scale's 0-15), each (heap, control, scale
// part id, part index, sub-index, block) -> reply. Defaults: the value is
// left alone, reply 0.
#define QB_ATTR_SERVICES(X)                                                                                  \
    X(int32, readScaleInfo, (ObjHeap heap, int32 control, int32 partID, int32 partIndex, int32 sub, AttrParams *p)) \
    X(int32, writeScaleInfo, (ObjHeap heap, int32 control, int32 partID, int32 partIndex, int32 sub, AttrParams *p)) \
    X(int32, readColorScaleInfo,                                                                             \
      (ObjHeap heap, int32 control, int32 partID, int32 partIndex, int32 sub, AttrParams *p))                \
    X(int32, writeColorScaleInfo,                                                                            \
      (ObjHeap heap, int32 control, int32 partID, int32 partIndex, int32 sub, AttrParams *p))

QB_HOOK_STRUCT(AttrServices, QB_ATTR_SERVICES);
QB_HOOK_DECLARE(AttrServices, Attr);

extern "C" {

// Set when a property of the node being served asked for a redraw on a
// panel with a window; cleared after the node's last property.
extern int32 gAttrBreakOut;

// Carries out one property access (read 1, write 0) of object on the panel:
// property index, the node's descriptor handle and the offset in it of the
// value's descriptor, the value at data. The access runs as a transaction
// with action 27 down the object's path, with the panel's window as the
// port (the closed window for a panel without one); a read of a common
// property other than the caption, of a control of the panel's top level
// whose classes route the action as the program registers them, gives the
// same answer straight from the control, without the path or the port.
// Returns: the reply bits of the access (0 for a null heap or an object that
// cannot be addressed; 0x10 when memory ran out, 0x80 when its bounds
// changed, 0x20000 when it was invalidated).
// Side effects: *err (when given) becomes mgErrArg for a value of the wrong
// type or length, mgErrMemFull when memory ran out (also recorded for the
// memory-full message), else mgNoErr; gAttrBreakOut as above; the panel's
// document bounds are marked stale when the bounds changed.
int32 DoDDOAttrCall(ObjHeap heap, int32 object, UHandle typeMap, int32 typeOffset, int32 read, int32 last,
                    int32 index, void *data, MgErr *err);

// The number of indices a cluster descriptor takes, counted in pre-order:
// one for each element and, for an element that is a cluster, one for it
// and those of its elements. Type definitions are looked through. A
// descriptor that is no cluster is a broken invariant (reported; 0).
int32 NumOfElts(ConstTDPtr cluster);

// 1 when the object that path names is the panel's installed text object or
// one of its owners; 0 otherwise and when no text is installed.
int32 AffectsTextObj(ObjHeap heap, const PathSeg *path);

// ---- Handlers: (heap, control, block) -> reply ----
//
// Each reads or writes the property the block's (reduced) index names in
// its own cluster. An index outside the cluster writes a debug line and is a
// broken invariant (reported; 0). A value of another type than the
// property's sets the block's err to mgErrArg and changes nothing.
int32 HandleDDOClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleSnumClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleColorNumClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleSRampClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleRingClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleSlideClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleMoreSlideClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleBoolClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleStringClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandlePathTagClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleSPictClassAttr(ObjHeap heap, int32 control, AttrParams *p);
int32 HandleArrayClassAttr(ObjHeap heap, int32 control, AttrParams *p);

// ---- Display formats ----

// Splits a display-format code into a kind (kFmtKind..., controls/operate.h:
// 0 decimal, 1 scientific, 2 engineering, 3 binary, 4 octal, 5 hexadecimal,
// 6 relative time, 7 absolute time) and a digit count. Returns 1; 0 for a code of no kind (the
// outputs then untouched).
int32 ToFormatAndDigits(int32 code, int16 *kind, int16 *digits);
// Builds the code of kind and digits into *code. An absolute-time code
// keeps the flags of an absolute-time code already in *code (the seconds
// only with the time, and set whenever fraction digits are asked for; the
// year only with the date); from another code it gets time, seconds, date,
// year and four-digit year, and the 24-hour clock, day first and year first
// as the preferences "hour24", "dateDayFirst" and "yearFirst" say; fraction
// digits are capped at 3. Returns 1; 0 for a kind outside 0..7 or digits
// out of range for the kind (*code then unchanged).
int32 FromFormatAndDigits(int16 *code, int32 kind, int32 digits);

// ---- Shared routines ----
//
// Each reads or writes the value of the block (its descriptor and data) as
// the pair property the selector names.
// ReadPartSize: the width and height of the part's bounds.
int32 ReadPartSize(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector, AttrParams *p);
// WritePartSize: width and/or height of the part of the id with index 0,
// each clamped to 5..16000; the top-left corner stays.
// Returns: 0 when unchanged or without the part; else 0x30080 with the
// block's part id the part's.
int32 WritePartSize(ObjHeap heap, int32 object, int32 partID, int32 selector, AttrParams *p);
// The same for a graph's plot area (part 28 of the plot index) through its
// frame (part 9), with gGrowProg the plot index during the re-size.
int32 WriteGraphPlotSize(ObjHeap heap, int32 graph, int32 plot, int32 selector, AttrParams *p);
// The text and background colours of a text part.
int32 ReadTextColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector, AttrParams *p);
// Sets them (text colour up to 0xFFFFFF, background up to 0x1000000).
// Returns: 0 when unchanged; 0x20100 when changed (the part invalidated).
int32 WriteTextColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector, AttrParams *p);
// The foreground and background colour words of a cosmetic part.
int32 ReadPartColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector, AttrParams *p);
// Sets them through oColorChg on the part and on the object (colours above
// 0x1000000 ignored). Returns: 0 when unchanged; 0x20100 when changed, with
// the block's part id and index the part's.
int32 WritePartColors(ObjHeap heap, int32 object, int32 partID, int32 partIndex, int32 selector, AttrParams *p);
// Shows (show non-zero) or hides every part of the id. Returns: 0 when they
// already match; else 0x30080.
int32 ShowHideIf(ObjHeap heap, int32 object, int32 partID, int32 show);
}

// The number of indices of built-in cluster n (an AttrCluster): NumOfElts of
// gTDTable[n], counted on the first call only. An n outside the table is a
// broken invariant (reported; 0).
int32 AttrClusterCount(int32 n);
// The Attribute methods (slot 11) of the control classes, for the class
// registry (CtlInstallServices).
CtlMethodTable AttrMethods(void);
// Registers DoDDOAttrCall as the transfers' property access.
void CtlInstallAttrServices(void);
