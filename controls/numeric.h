// The Mouse and Doit methods of numerics and strings: the increment arrows,
// the radix menu, typed numbers taken into the control's value, string text
// stored into the string's value; the keyboard focus of a numeric in a
// dialog, the radix menu's marks and the panel's hot keys. Registered by
// CtlInstallServices; rings, colour boxes, slides and ramps build on the
// numeric methods.
#pragma once

#include "controls/ctlmethods.h"
#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "windows/menu.h"
#include "windows/textrec.h"

// Flag bits of a numeric (the head's flags word) read here: its typed text
// is filtered as a complex number in decimal notation.
constexpr uint32 kNumFilterAsComplex = 0x10000;

// The radix menu's items (the menu is the fixed menu 57 of the menu table,
// objects/objmenu.h: "Format Base", then the items).
enum : int32 {
    kRadixItemDecimal = 1,
    kRadixItemHex = 2,
    kRadixItemOctal = 3,
    kRadixItemBinary = 4,
};

// The hot-key slots of the panel root's hot-key list.
enum : int32 {
    kHotKeyReturn = 0,
    kHotKeyEscape = 1,
    kHotKeyHome = 2,
    kHotKeyEnd = 3,
    kHotKeyPageUp = 4,
    kHotKeyPageDown = 5,
    kHotKeyClear = 6,
    kHotKeyF1 = 7,             // F1..F12: 7..18
    kHotKeyShiftF1 = 19,       // Shift with F1..F12: 19..30
    kHotKeyMkOffset = 24,      // the two F-key groups with Mk: 31..54
};

// What numerics ask of other managers, with the defaults that hold
// until those register theirs at start-up:
//   incDecArgs(heap, numeric, rec, useText): prepares the step of rec's
//     increment view (the value, its range and step; with useText the
//     text's cursor decides the digit). Returns 1 when it could, 0 when not
//     (no value, no memory). Default: the value's address only, 1.
//   minMaxIncArgs(heap, control, rec): takes the range of control (a digital
//     display's slide) into rec's increment view. Default: nothing.
//   incDecUpdateSNum(heap, numeric, rec, value, repr): one step from value
//     (null: from the prepared arguments), written into the operate value
//     and shown. Returns reply bits. Default: 0, the value left as it is.
//   setNumCtrlK(heap, numeric, fmt): gives the numeric the display format
//     fmt. Returns mgNoErr or the error. Default: the format word set.
//   unitToBase(heap, numeric, value, repr): converts a typed value (repr) in
//     place from the units of the numeric's unit label to base units.
//     Returns 1 when it converted. Default: 0, no conversion.
//   saveUnitText(heap, unitLabel): keeps the unit label's text to compare
//     after an edit. Default: nothing.
//   unitChange(heap, numeric, unitLabel): applies an edited unit label.
//     Returns reply bits. Default: 0.
//   disposeUnitText(): forgets the kept unit text. Default: nothing.
//   preserveData(heap): keeps the panel's data before a format change.
//     Default: nothing.
#define QB_NUMERIC_SERVICES(X)                                                            \
    X(int32, incDecArgs, (ObjHeap heap, int32 numeric, ActionRec * rec, int32 useText))   \
    X(void, minMaxIncArgs, (ObjHeap heap, int32 control, ActionRec * rec))                \
    X(int32, incDecUpdateSNum, (ObjHeap heap, int32 numeric, ActionRec * rec, const void *value, int32 repr)) \
    X(MgErr, setNumCtrlK, (ObjHeap heap, int32 numeric, int32 fmt))                       \
    X(int32, unitToBase, (ObjHeap heap, int32 numeric, void *value, int32 repr))          \
    X(void, saveUnitText, (ObjHeap heap, int32 unitLabel))                                \
    X(int32, unitChange, (ObjHeap heap, int32 numeric, int32 unitLabel))                  \
    X(void, disposeUnitText, (void))                                                      \
    X(void, preserveData, (ObjHeap heap))

QB_HOOK_STRUCT(NumericServices, QB_NUMERIC_SERVICES);
QB_HOOK_DECLARE(NumericServices, Numeric);

extern "C" {
// Slot 7 and 8 of Numeric (and, standing in, Ring and Color Box) and of
// String.
int32 StdNumOMouseMethod(ObjHeap heap, int32 numeric, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdNumODoitMethod(ObjHeap heap, int32 numeric, PathSeg *seg, int32 action, ActionRec *rec);
int32 StdStringOMouseMethod(ObjHeap heap, int32 string, PanelEvent *event, PathSeg *seg, ActionRec *rec);
int32 StdStringODoitMethod(ObjHeap heap, int32 string, PathSeg *seg, int32 action, ActionRec *rec);

// Stores the text of text (the string's text part, textPart, edited) into
// the string's operate value, backslash codes decoded when the part shows
// them (flag 0x1000000; the part and the string are then laid out again).
// Returns: reply without 0x40 and with 0x8; reply unchanged without a text;
// reply | 0x10, the old string kept, when there is no value or it cannot be
// resized.
int32 StdStringSetData(ObjHeap heap, int32 string, int32 textPart, TH text, int32 reply);

// Gives a numeric, ring or colour box the keyboard focus in a dialog (not
// in edit mode): the path at seg ends at the control, a visible numeric
// text is selected whole and activated, the control becomes the installed
// text object and its focus frame is drawn. Nothing outside dialogs.
void SNumInstallTabObj(ObjHeap heap, int32 control, PathSeg *seg);

// The radix menu (the menu table's fixed menu 57; null when it cannot be
// had).
MenuHandle RadixMenu(void);
// Marks the radix menu for the numeric: Hex, Octal and Binary enabled for
// integers only; the item of the numeric's format checked.
// Returns: the checked item; 0 when none.
int32 BuildRadixMenu(ObjHeap heap, int32 numeric);

// The hot-key slot of a key event (rec's event view), -1 when the key is no
// hot key. Return counts only when no Boolean holds the text edit (boolEdit).
int32 HotKeySlot(const ActionRec *rec, bool boolEdit);
// The control bound to the key of rec on a panel in operate mode (not the
// clipboard VI's); 0 when none or for any other event.
int32 FilterHotKeys(ObjHeap heap, ActionRec *rec);
}

// The methods above for the class registry (CtlInstallServices).
CtlMethodTable NumericMethods(void);
// Registers FilterHotKeys with the panel keyboard's services.
void CtlInstallNumericServices(void);
