// The scale class's pop-up menu: the items a scale adds (marker spacing,
// adding, deleting and colouring markers, a colour scale's ramp and colour
// interpolation) and the carrying out of those and of the scale style and
// spacing menus; the scale's markers added and deleted. Registered into the
// scale class's table by GraphInstallServices.
#pragma once

#include "graphics/color.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// The menus the scale carries out: marker spacing ('STR#' 98: uniform,
// arbitrary), the scale style items (1-9) and the scale spacing (linear,
// logarithmic) that the graphs' pop-ups attach.
constexpr int32 kMenuMarkerSpacing = 98;
constexpr int32 kMenuScaleStyle = 69;
constexpr int32 kMenuScaleSpacing = 59;
enum : int32 {
    kMarkerSpacingUniform = 1,
    kMarkerSpacingArbitrary = 2,
};
// A colour scale's colour ramp part.
constexpr int32 kPartColourRampBand = 69;

// What the colour menu colours for the scale's pop-up: the marker of the
// label index of the scale.
struct ScaleMarkerColourRecord {
    ObjHeap heap;
    int32 scale;
    int32 labelIndex;
};

extern "C" {
// The PopUp method (slot 44): while a menu is built, the scale's items
// (each tagged with the scale's level); when its level comes to 0, the
// chosen item carried out, the scale then measured again and invalidated.
// The clicked label index is the record's scaleLabel, the click its where.
// Returns: reply bits; 0 while building and for an item of another level;
// kReplyMemFull when the style or the list cannot change.
int32 ScaleOPopUpMethod(ObjHeap heap, int32 scale, void *state);
// Adds a marker of value (a colour scale's of the ramp's colour there) and
// moves it into order. Returns: 0x280; kReplyMemFull when the list cannot
// grow.
int32 AddScaleMarker(ObjHeap heap, int32 scale, float64 value);
// Deletes the marker of label index (2 or more). Returns: 0x280; 0 for an
// index that names no marker.
int32 DeleteScaleMarker(ObjHeap heap, int32 scale, int32 labelIndex);
// The colour menu's callback for the marker being coloured (refcon, a
// ScaleMarkerColourRecord): a
// colour only shown changes nothing (0); the marker's own colour 0x200 at a
// pick, else 0; another colour is taken and the scale invalidated:
// 0x20200.
int32 ScaleMarkerColorCallback(DColor colour, DColor back, uint32 flags, void *refcon);
}

// Registers the scale's pop-up method.
void ScaleMouseInstallMethods(void);
