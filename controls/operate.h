// What the user may do to a control: whether the mouse may operate it, which
// keys and display formats a numeric takes, the fill style of a slide's fill
// part, and the re-fit of a label whose text changes. Used by the Mouse and
// Doit methods of the controls, the scale's key filter and, through the text
// entry's services, the panel keyboard.
#pragma once

#include "objects/actionrec.h"
#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// Format codes of a numeric's display (the Numeric class's format word).
enum : int32 {
    kNumFmtNone = -2,           // a number without a radix (decimal notation)
    kNumFmtDecimal = 64,        // 64 and 65: decimal radix of an integer
    kNumFmtDecimal2 = 65,
    kNumFmtHex = 66,
    kNumFmtOctal = 67,
    kNumFmtBinary = 68,
    kNumFmtRelTimeFirst = 200,  // relative time
    kNumFmtRelTimeLast = 299,
    kNumFmtAbsTimeFirst = 512,  // absolute time
    kNumFmtAbsTimeLast = 1536,
};

// The kinds a format code splits into (ToFormatAndDigits, controls/attr.h),
// in the order of the format menu's items (item k is kind k - 1).
enum : int16 {
    kFmtKindDecimal = 0,      // codes -64..0, digits -code
    kFmtKindScientific = 1,   // codes 1..63, digits code - 1
    kFmtKindEngineering = 2,  // codes 100..162, digits code - 100
    kFmtKindBinary = 3,
    kFmtKindOctal = 4,
    kFmtKindHex = 5,
    kFmtKindRelTime = 6,      // digits code - 200
    kFmtKindAbsTime = 7,      // digits: the fraction digits
};

// The flags of an absolute-time code (code - 512), as the number formatter
// reads them.
enum : int32 {
    kAbsTimeFraction = 0x003,  // digits of fractions of a second
    kAbsTimeShowTime = 0x004,
    kAbsTime24Hour = 0x008,
    kAbsTimeShowSeconds = 0x010,
    kAbsTimeShowDate = 0x020,
    kAbsTimeDayFirst = 0x040,
    kAbsTimeShowYear = 0x080,
    kAbsTimeYearFirst = 0x100,
    kAbsTimeFourDigitYear = 0x200,
    kAbsTimeFlagBits = 0x3FC,  // every flag but the fraction digits
};


extern "C" {
// 1 when the mouse may operate the object: in datalog retrieval (execution
// flag 0x800 of the panel's VI) only the parts IndTrackPart names; otherwise
// anything but an indicator (flag 0x1).
int32 Trackable(ObjHeap heap, int32 object);

// 1 when a numeric of the type word (low byte: the type code) shown in
// format fmt takes the key of rec (its event view; for Paste, the text of
// rec's text record), else 0. Only key and key-repeat events are filtered;
// every other event answers 0. A typed line feed counts as Enter, a shifted
// Enter as a line feed, which is refused.
int32 FilterNumEditText(const ActionRec *rec, int32 typeWord, int32 fmt);

// 1 when the format suits the representation: the radix formats 64..68 only
// for integer types; every other format always.
int32 FilterFmt(int32 typeWord, int32 fmt);

// The fill style 1..5 of a fill part's flags word (5: hidden, no fill).
int32 WhichFillItem(uint32 flags);

// Changes the text record of a label and re-fits the label to it.
//   text, length >= 0: the new text (backslash codes expanded for a label
//     that shows them, flag 0x1000000);
//   length < 0: a key: the virtual key with its character (text unused);
//   no text, length >= 0: the text is laid out again (font, size or style
//     changed).
// A label with flag 0x20000, or 0x40000 unless its owner is a plain
// Numeric, re-sizes afterwards (never for the arrow keys or Copy).
// Returns: 0; 0x10 when memory ran out (nothing changed when the temporary
// copy could not be made); 0x80 when the label re-sized; or both.
int32 LabelUpdate(ObjHeap heap, int32 label, const char *text, int32 length, int32 key, int32 character,
                  uint32 modifiers);
}

// Registers Trackable and LabelUpdate with the panel keyboard's services
// (called by CtlInstallServices).
void CtlInstallOperateServices(void);
