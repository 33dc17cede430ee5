// Shared by the tests of drawing through the drawable tables: one call of
// every drawing entry point, for tests that check a table draws nothing.
#pragma once

#include "graphics/drawport.h"

// Calls every drawing entry point (all but the three queries) once with
// harmless arguments; image is the id given to IDraw.
inline void DrawEverything(ImageID image) {
    static const DColorBlock colours = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    Rect r = {1, 2, 3, 4};
    Point pts[2] = {{1, 1}, {2, 2}};
    DBitsRec bits{};
    DSelectNormPen(0, 0);
    DSelectPen(2, 0, 0xFFFFFF);
    DSetPixel(1, 1);
    DMove(1, 1);
    DMoveTo(1, 1);
    DLine(1, 1);
    DLineTo(1, 1);
    DMHLine(1, 1, 0);
    DMHLineTo(1, 1, 1);
    DPolyLine(pts, 1);
    DPaintPoly(pts, 1, 0);
    DFrameRect(&r);
    DPaintRect(&r);
    DFrameRoundRect(&r, 4, 4);
    DPaintRoundRect(&r, 4, 4);
    DFrameOval(&r);
    DPaintOval(&r);
    DFrameArc(&r, 0, 90);
    DPaintArc(&r, 0, 90);
    DGrayOutRect(&r, 0x808080);
    IDraw(image, nullptr, &r, &colours);
    DDrawBits(&bits, nullptr, nullptr);
    TBox(&r, 0, "x", 1, 0, &colours);
    // A record handle that nothing reads while the text manager is not
    // started (a null record is an internal error).
    static TextRec *noRecord = nullptr;
    TDraw(&noRecord);
    DHiliteRect(&r, &colours, 0);
    DScrollRect(&r, 1, 0, 0, kDColorNone, kDColorNone);
    DFlush();
}
