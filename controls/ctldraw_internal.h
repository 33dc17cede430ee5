// Internal to the drawing of controls (ctldraw.cpp, ctldrawslide.cpp): the
// class words it reads beside the shared records and the small readings of
// values and parts that both files make.
#pragma once

#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The Numeric class's words after the data display words: the display
// format code (int16), then (Slide and below) the background copy's image
// and the active thumb's index.
constexpr int32 kNumFmtCodeAt = int32(sizeof(DDORec));   // int16
constexpr int32 kSlideBackImageAt = 52;                  // int32, an ImageID; 0 none
constexpr int32 kSlideActiveThumbAt = 56;                // int32

// A label that sizes itself to its text.
constexpr uint32 kLabelFitsText = 0x20000;
// A Boolean's pressed look while the mouse tracks it.
constexpr uint32 kBoolPressedLook = 0x40000;
// A string's or path's direction bit, handed to its part 43.
constexpr uint32 kStringDirBit = 0x1;

// The control part ids this drawing names beside objects/parts.h.
enum CtlDrawPartID : int32 {
    kPartIncFirst = 2,          // increment and decrement buttons 2..5
    kPartIncLast = 5,
    kPartSlideArrowLo = 6,
    kPartSlideArrowHi = 7,
    kPartTextPart = 11,         // text of strings, tags and paths
    kPartRadix = 15,
    kPartRange = 20,
    kPartColour = 41,
    kPartBrowse = 43,
    kPartTagPopUp = 79,
};

inline int32 ReadBE32At(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<const be32 *>(reinterpret_cast<const uint8 *>(*heap) + object + at);
}
inline int16 ReadBE16At(ObjHeap heap, int32 object, int32 at) {
    return *reinterpret_cast<const be16 *>(reinterpret_cast<const uint8 *>(*heap) + object + at);
}
inline void WriteBE32At(ObjHeap heap, int32 object, int32 at, int32 v) {
    *reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*heap) + object + at) = v;
}

inline Rect ObjBounds(ObjHeap heap, int32 object) { return FromStoredRect(ObjAt(heap, object)->bounds); }

// The numeric base code (1..14) of the control's type: the low byte of its
// type code without the unit and enumeration bit 0x10; 0 when the type is
// missing or not a number.
int32 CtlNumCode(ObjHeap heap, int32 control);
// The pressed look of an increment button or arrow: 1 while the mouse
// tracks it, else 0.
int16 CtlPressedLook(int32 part);
// The range state the control's range indicator shows for value.
int16 CtlRangeState(ObjHeap heap, int32 control, const void *value);
