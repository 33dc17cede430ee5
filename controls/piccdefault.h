// The default picture-callback procedure: the plain rectangle graphic that
// stands in for the built-in panel graphics until they exist. Images made
// with ICreatePicc(PiccDefaultProc, ...) draw, size and hit-test as a
// rectangle. Used by the controls and their tests.
#pragma once

#include "platform/manager.h"

#include "graphics/image.h"

extern "C" {
// Answers the picture-callback messages as a filled, framed rectangle:
//  kPiccDraw: paints params->rect in the background colour (black when it
//    is kDColorNone) and frames it in the foreground colour (white when it
//    is kDColorNone);
//  kPiccPtHit: result = whether pt lies in params->rect;
//  kPiccRectHit: result = whether params->otherRect meets params->rect;
//  kPiccDefaultBounds: *params->rect = (0, 0, 32, 32);
//  kPiccGetShape: shape and result 0 (a rectangle that does not claim to
//    cover its whole area);
//  kPiccHasData: result 0 (no instance data: recorded as a nested image);
//  kPiccInit, kPiccBoundsChanged, kPiccFillColor: nothing.
// Any other message is an internal error. Returns 0.
int32 PiccDefaultProc(int32 message, uintptr_t *storage, PiccParams *params);
}
