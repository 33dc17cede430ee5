// The bounding box of the pixels of one colour in a rectangle read back from
// a window, for the tests that look where something was drawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/qbrect.h"

// The bounding box, in the coordinates of r, of the pixels of px (r's
// pixels, row by row) that are the colour; empty (all zero) when none is.
inline Rect InkBox(const std::vector<uint32_t> &px, const Rect &r, uint32_t colour) {
    const int width = r.right - r.left;
    Rect box{};
    bool any = false;
    for (size_t i = 0; i < px.size(); i++) {
        if (px[i] != colour) continue;
        const int16 h = int16(r.left + int(i) % width), v = int16(r.top + int(i) / width);
        if (!any) box = Rect{v, h, int16(v + 1), int16(h + 1)};
        box.top = std::min(box.top, v), box.left = std::min(box.left, h);
        box.bottom = std::max(box.bottom, int16(v + 1)), box.right = std::max(box.right, int16(h + 1));
        any = true;
    }
    return box;
}
