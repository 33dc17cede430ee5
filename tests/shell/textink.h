// What a window's pixels show of a text, for the tests that watch the whole
// program on the test server: the extent of the black pixels in a rectangle
// of a picture, and the width of a text in a font as the program measures
// it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "windows/fontmgr.h"

// The pixel width of text in a font, as the program measures it.
inline int Width(const std::string &text, FontId font) {
    int16 size[2] = {0, 0};
    TTextSize(text.data(), int32(text.size()), font, size);
    return size[1];
}

// The extent of the black pixels (0x000000) in the rectangle [x0, x1) x
// [y0, y1) of a picture width pixels wide, row by row.
struct Ink {
    bool any = false;
    int left = 0, right = 0, top = 0, bottom = 0;
};
inline Ink InkIn(const std::vector<uint32_t> &px, int width, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            if (px[size_t(y) * size_t(width) + size_t(x)] != 0x000000) continue;
            if (!ink.any) ink = Ink{true, x, x + 1, y, y + 1};
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
        }
    return ink;
}
