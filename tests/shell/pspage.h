// A printed PostScript page as a user gets it on paper: Ghostscript renders
// it at 72 dpi, a point a pixel, on one Letter page, written as a binary
// PPM and read back. Shared by the tests of printed panels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/manager.h"
#include "shell/cmdrun.h"

// A binary PPM image as Ghostscript writes it: width, height, RGB bytes.
struct Ppm {
    int32 width = 0, height = 0;
    std::string rgb;
    const uint8 *At(int32 x, int32 y) const {
        return reinterpret_cast<const uint8 *>(rgb.data()) + 3 * (size_t(y) * size_t(width) + size_t(x));
    }
};

// The smallest box around every pixel of one colour: top and left inclusive,
// bottom and right exclusive; bottom is -1 when the colour is not there.
struct PpmBox {
    int32 top = 0, left = 0, bottom = -1, right = -1;
};
inline PpmBox ColourBox(const Ppm &page, const uint8 rgb[3]) {
    PpmBox box{page.height, page.width, -1, -1};
    for (int32 y = 0; y < page.height; y++)
        for (int32 x = 0; x < page.width; x++)
            if (!memcmp(page.At(x, y), rgb, 3)) {
                box.top = std::min(box.top, y), box.left = std::min(box.left, x);
                box.bottom = std::max(box.bottom, y + 1), box.right = std::max(box.right, x + 1);
            }
    return box;
}

inline bool ReadPpm(const std::string &path, Ppm *out) {
    std::ifstream in(path, std::ios::binary);
    // The header's fields, skipping comment lines.
    auto field = [&in](auto *value) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        return bool(in >> *value);
    };
    std::string magic;
    int32 max = 0;
    if (!field(&magic) || !field(&out->width) || !field(&out->height) || !field(&max) || magic != "P6" || max != 255)
        return false;
    in.get();
    out->rgb.assign(size_t(out->width) * size_t(out->height) * 3, '\0');
    return bool(in.read(out->rgb.data(), std::streamsize(out->rgb.size())));
}

// Whether Ghostscript can be run (scripts/deps.sh installs it).
inline bool HaveGhostscript() {
    return CmdRun({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-c", "quit"}, nullptr) == 0;
}

// Renders the PostScript file ps into pages named by pattern ("NAME%d.ppm",
// numbered from 1). Returns whether Ghostscript succeeded.
inline bool RenderPages(const std::string &ps, const std::string &pattern) {
    return CmdRun({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r72", "-sPAPERSIZE=letter", "-dFIXEDMEDIA",
                   "-sDEVICE=ppmraw", "-sOutputFile=" + pattern, ps},
                  nullptr) == 0;
}
