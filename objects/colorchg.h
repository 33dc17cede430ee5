// Colour changes: how decorations and labels take new colours (ColorChg,
// slot 19) and how each control class passes a change of one of its parts
// on to the parts that share its colours (the arrows of a numeric, an
// array's frames, a ramp's scale, a tank's fills). Used by the colour
// action, the colour properties and the colour pop-up.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// What colour changes ask of the graphs layer:
//   gcpSetStyleBGColor(heap, graph, colour): the cursor palette's style
//     cells take the colour as background. Default: nothing (no cursor
//     palette).
#define QB_COLOR_CHG_SERVICES(X) X(void, gcpSetStyleBGColor, (ObjHeap heap, int32 graph, uint32 colour))

QB_HOOK_STRUCT(ColorChgServices, QB_COLOR_CHG_SERVICES);
QB_HOOK_DECLARE(ColorChgServices, ColorChg);

extern "C" {
// The value indices (partOrd of their fill parts) whose fills a tank slide
// draws as liquid: *first the fill of kind 2, *second of kind 1, swapped
// when the slide's scale runs in the pixel direction of its values; -1 for
// none, and both -1 for a slide without tank fills. Either pointer may be
// null.
void TankFills(ObjHeap heap, int32 slide, int32 *first, int32 *second);
}
