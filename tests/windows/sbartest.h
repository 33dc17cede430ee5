// Shared by the scroll-bar tests: arrow glyphs for gScrollArrows made as
// picture-callback images, 7 x 4 blocks painted in the glyph colour.
#pragma once

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "platform/qberrors.h"
#include "windows/wglyphs.h"

inline int32 TestArrowGlyph(int32 message, uintptr_t *, PiccParams *p) {
    if (message == kPiccDefaultBounds) *p->rect = Rect{0, 0, 4, 7};
    if (message == kPiccDraw) {
        DSelectNormPen(p->frameColor, p->frameColor);
        DPaintRect(p->rect);
    }
    return 0;
}

// Fills gScrollArrows with the test glyphs. Returns: mgNoErr, or the error
// of an image that could not be made.
inline MgErr MakeTestArrows() {
    for (ImageID &arrow : gScrollArrows)
        if (MgErr err = ICreatePicc(TestArrowGlyph, 0, &arrow)) return err;
    return mgNoErr;
}

inline void ReleaseTestArrows() {
    for (ImageID &arrow : gScrollArrows) {
        if (arrow) IRelease(arrow);
        arrow = 0;
    }
}
