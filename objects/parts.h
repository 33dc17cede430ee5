// Parts of panel objects: the part ids the generic code fixes, and the
// lookup and visibility of an object's parts by part id and index. A part is
// an object in its owner's parts list (the head's parts word), known by its
// role (partID) and, among parts of one role, by its partOrd. Used by every
// class's methods and by the support routines.
#pragma once

#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// The part ids the generic code gives a meaning; the class methods add
// their own. Part id 0 names no part: a lookup of 0 asks for the topmost
// free part.
enum PartID : int32 {
    kPartNone = 0,
    kPartIncFirst = 2,          // increment and decrement buttons 2..5 of numerics and rings
    kPartIncLast = 5,
    kPartSlideArrowLo = 6,      // the arrows of a slide
    kPartSlideArrowHi = 7,
    kPartHousing = 8,           // housing of a slide or knob
    kPartFrame = 9,             // frame (housing) of an aggregate around its content area
    kPartNumText = 10,          // text display of a numeric
    kPartText = 11,             // text of strings, tags, paths and refnums
    kPartRingTexts = 12,        // the texts of a ring
    kPartRingPicts = 14,        // the pictures of a ring
    kPartLabel = 16,
    kPartRadix = 15,            // radix of a numeric
    kPartScale = 17,            // the scale of a slide or knob
    kPartXScale = 18,           // a graph's scales
    kPartYScale = 19,
    kPartRangeIndicator = 20,   // range indicator of a control or aggregate
    kPartBoolImage = 21,        // the image of a Boolean
    kPartBoolText = 22,         // the text of a Boolean
    kPartThumb = 23,            // thumb (needle) of a slide or knob, one per value
    kPartListboxList = 26,      // the list of a listbox
    kPartScaleMarkers = 27,     // the marker list of a scale
    kPartContent = 28,          // content area of an aggregate, inside its frame
    kPartIndexFrame = 30,       // frame around an array's index displays
    kPartFill = 31,             // fill of a slide, one per value it fills from
    kPartLegend = 32,           // the legend of a graph
    kPartColour = 41,           // colour part of colour boxes and colour ramps
    kPartBrowse = 43,           // browse button of paths (and part 43 of strings)
    kPartSlideExtra = 44,       // the extra part of a slide
    kPartUnitLabel = 65,        // the unit label of a numeric
    kPartBoolMark1 = 63,        // the two marks a Boolean places beside its button
    kPartBoolMark2 = 64,
    kPartUnlisted = 66,         // a part the part-id-0 lookup skips
    kPartColourScale = 68,      // the scale of a colour ramp
    kPartTagPopUp = 79,         // pop-up part of a tag
    kPartRingShownText = 81,    // the text of a text ring shown in the control
    kPartDigDisplay = 8001,     // digital display of a slide or knob, one per value
    kPartIndexDisplay = 8002,   // index display of an array, one per dimension
    kPartTypeDefInner = 8010,   // the control inside a type definition
    kPartRampMarkers = 8009,    // marker list of a colour ramp
    kPartRampLow = 8012,        // low end of a colour ramp
    kPartRampHigh = 8013,       // high end of a colour ramp
};

// A part index that asks for the part of the id with the greatest partOrd.
constexpr int32 kPartOrdHighest = 0x7fffffff;

// Whether id is a valid part id: 0-83 and 8001-8015.
constexpr bool PartIDValid(int32 id) { return (id >= 0 && id <= 83) || (id >= 8001 && id <= 8015); }

extern "C" {
// The object's part with part id and index (kPartOrdHighest: the one of the
// greatest partOrd, the first in list order among equals). Part id 0 asks
// for the topmost part that follows no master and is not kPartUnlisted.
// Returns: the part's offset; 0 when none, or the object has no parts.
int32 FindPart(ObjHeap heap, int32 object, int32 partID, int32 partIndex);
// Shows (show 1) or hides (show 0) every part of the id, invalidating each
// part that changes (after showing, before hiding; oInvalidate mode 0).
// Returns: 1 when a part changed, else 0.
int32 ShowHidePart(ObjHeap heap, int32 object, int32 partID, int32 show);
// 1 when no visible part of the id exists (also when there is none), else 0.
int32 IsHidden(ObjHeap heap, int32 object, int32 partID);
// 1 when one of the object's parts follows master part partID, else 0 (and
// 0 for part id 0).
int32 IsSlavedTo(ObjHeap heap, int32 object, int32 partID);
// The parts list of an object (the head's parts word); 0 when none.
int32 ObjPartsList(ObjHeap heap, int32 object);
}

// Calls visit(part) for each part of the object that is not hidden, from the
// last in its parts list (the backmost) to the first. The list and its count
// are read afresh at every step: a visit may move the heap or change the
// list.
template <typename Visit>
void ForVisiblePartsBackToFront(ObjHeap heap, int32 object, Visit visit) {
    for (int32 i = ListCount(heap, ObjPartsList(heap, object)) - 1; i >= 0; i--) {
        const int32 list = ObjPartsList(heap, object);
        if (i >= ListCount(heap, list)) continue;
        const int32 part = ListEntry(heap, list, i);
        if (!ObjHidden(heap, part)) visit(part);
    }
}
