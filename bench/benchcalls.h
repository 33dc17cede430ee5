// Shared by the picture and page benchmarks: a fixed pseudo-random series of
// drawing calls (normal and user pens, lines, framed and painted
// rectangles, text boxes) within a frame, and drawing them into the port.
#pragma once

#include <string>
#include <vector>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "windows/textedit.h"

constexpr DColor kBenchColours[8] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                     0x336699, 0x996633, 0x808080, 0xCC00CC};

// One drawing call.
struct Call {
    enum Kind { kNormPen, kPen, kLineTo, kFrameRect, kPaintRect, kTextBox } kind;
    DColor colour;
    int32 pen;  // 0 or 1: index into the caller's two pens
    Rect r;
    Point to;
    std::string text;
};

// count calls within a frame of width x height, the same series each time:
// eight kinds in turn, the colours and pens changing every eight calls.
inline std::vector<Call> MakeCalls(int32 count, int16 width, int16 height) {
    std::vector<Call> calls;
    uint32 seed = 2463534242u;
    auto next = [&](uint32 n) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return int16(seed % n);
    };
    for (int32 i = 0; i < count; i++) {
        Call c{};
        const int32 kind = i % 8;
        c.kind = kind == 0 ? Call::kNormPen
                 : kind == 4 ? Call::kPen
                 : kind == 1 || kind == 5 ? Call::kLineTo
                 : kind == 2 ? Call::kPaintRect
                 : kind == 7 ? Call::kTextBox
                             : Call::kFrameRect;
        c.colour = kBenchColours[(i / 8) % 8];
        c.pen = (i / 8) % 2;
        c.r.left = next(uint32(width - 80));
        c.r.top = next(uint32(height - 40));
        c.r.right = int16(c.r.left + 1 + next(80));
        c.r.bottom = int16(c.r.top + 1 + next(40));
        c.to = Point{next(uint32(height)), next(uint32(width))};
        if (c.kind == Call::kTextBox) c.text = "Label " + std::to_string(i);
        calls.push_back(c);
    }
    return calls;
}

// Makes the calls in the current port with the two pens and the text
// boxes' colours given.
inline void DrawCalls(const std::vector<Call> &calls, const int32 pens[2], const DColorBlock &textColours) {
    for (const Call &c : calls) {
        switch (c.kind) {
            case Call::kNormPen: DSelectNormPen(c.colour, gBlackHint); break;
            case Call::kPen: DSelectPen(pens[c.pen], gBlackHint, gWhiteHint); break;
            case Call::kLineTo: DLineTo(c.to.h, c.to.v); break;
            case Call::kFrameRect: DFrameRect(&c.r); break;
            case Call::kPaintRect: DPaintRect(&c.r); break;
            case Call::kTextBox:
                TBox(&c.r, 0, c.text.data(), int32(c.text.size()), gMGConfigSettings.appFont, &textColours);
                break;
        }
    }
}
