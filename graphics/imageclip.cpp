// Pixmap images leaving the program: X window dumps of printed pages, and
// the clipboard's pixmap images with the hand-over of their X pixmap.
#include "graphics/imageclip.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/imagedraw.h"
#include "graphics/pens.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/imagebuild.h"
#include "graphics/xerror.h"

namespace {

constexpr const char *kDBSource = "image2";

// The formats of XGetImage a dump is written in.
constexpr int32 kXYPixmapFormat = XYPixmap;
constexpr int32 kZPixmapFormat = ZPixmap;

// FMWrite takes an int32 count: larger data go in parts.
constexpr int64 kWritePart = int64(1) << 30;

MgErr WriteAll(File file, const void *data, int64 size) {
    const uint8 *p = static_cast<const uint8 *>(data);
    while (size > 0) {
        const int32 n = int32(std::min(size, kWritePart));
        if (MgErr err = FMWrite(file, n, nullptr, p)) return err;
        p += n;
        size -= n;
    }
    return mgNoErr;
}

// A colour entry as stored.
XWDColour Entry(uint32 pixel, uint16 red, uint16 green, uint16 blue, uint8 flags) {
    XWDColour c{};
    c.pixel = int32(pixel);
    c.red = int16(red);
    c.green = int16(green);
    c.blue = int16(blue);
    c.flags = flags;
    c.pad = 0;
    return c;
}

unsigned long LowestBit(unsigned long mask) { return mask & (~mask + 1); }

// The colour entries of a deep dump: one per entry of the colormap of a
// colormapped visual, pixel i (for DirectColor, i steps of each mask's
// lowest bit, each part back to 0 once past its mask) with the colour the
// colormap holds for it.
bool DeepColours(const XWindowAttributes &top, std::vector<XWDColour> *out) {
    out->clear();
    const Visual *visual = top.visual;
    if (!top.colormap || !visual || visual->c_class == TrueColor || visual->map_entries <= 0) return true;
    const int n = visual->map_entries;
    std::vector<XColor> colours;
    try {
        colours.resize(size_t(n));
        out->resize(size_t(n));
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (visual->c_class == DirectColor) {
        const unsigned long r1 = LowestBit(visual->red_mask), g1 = LowestBit(visual->green_mask),
                            b1 = LowestBit(visual->blue_mask);
        unsigned long red = 0, green = 0, blue = 0;
        for (XColor &c : colours) {
            c.pixel = red | green | blue;
            red += r1;
            if (red > visual->red_mask) red = 0;
            green += g1;
            if (green > visual->green_mask) green = 0;
            blue += b1;
            if (blue > visual->blue_mask) blue = 0;
        }
    } else {
        for (int i = 0; i < n; i++) colours[size_t(i)].pixel = static_cast<unsigned long>(i);
    }
    {
        XErrorTrap trap(gDisplay);
        gXDoor.XQueryColors(gDisplay, top.colormap, colours.data(), n);
        if (trap.Sync() != Success) DBPrintf("IDumpImage: the colormap could not be read");
    }
    for (int i = 0; i < n; i++) {
        const XColor &c = colours[size_t(i)];
        XWDColour &w = (*out)[size_t(i)];
        w = Entry(uint32(c.pixel), c.red, c.green, c.blue, uint8(c.flags));
    }
    return true;
}

}  // namespace

extern "C" MgErr IDumpImage(ImageID id, File file, int32 format) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return mgErrArg;
    if (IGetType(id) != kImagePixmap) return mgErrArg;
    if (format != kXYPixmapFormat && format != kZPixmapFormat) return mgErrArg;
    if (!gDisplay) return mgErrGeneric;

    XWindowAttributes top{};
    const unsigned long topLevel = gImageHooks.topLevel();
    {
        XErrorTrap trap(gDisplay);
        if (!topLevel || !gXDoor.XGetWindowAttributes(gDisplay, topLevel, &top) || trap.Sync() != Success) {
            DBAssert(kDBSource, __LINE__, "IDumpImage: no attributes of the top-level window");
            return mgErrGeneric;
        }
    }

    Rect r{};
    IGetRect(id, &r);
    const int32 width = int32(r.right) - r.left, height = int32(r.bottom) - r.top;
    int32 depth = 0;
    const unsigned long pixmap = ILockHostPixelCache(id, nullptr, &depth);
    XImage *image = nullptr;
    if (pixmap && width > 0 && height > 0) {
        XErrorTrap trap(gDisplay);
        image = gXDoor.XGetImage(gDisplay, pixmap, 0, 0, unsigned(width), unsigned(height), AllPlanes, format);
        if (trap.Sync() != Success && image) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image) {
        DBPrintf("unable to get xImage at (%d,%d,%d,%d)", int(r.left), int(r.top), int(r.right), int(r.bottom));
        DBAssert(kDBSource, __LINE__, "IDumpImage: the pixmap could not be read");
        return mgErrGeneric;
    }

    const bool oneBit = image->depth == 1;
    std::vector<XWDColour> colours;
    if (oneBit) {
        // A 1-bit pixmap is drawn with the low bit of the screen's pixel of
        // each colour, so white is 1 on a TrueColor screen: the entries say
        // which of the two pixels is white, so that converters do not print
        // the page inverted.
        const uint32 white = uint32(DColorToXColor(0xFFFFFF) & 1);
        colours = {Entry(0, white ? 0 : 0xFFFF, white ? 0 : 0xFFFF, white ? 0 : 0xFFFF, kXWDColourFlags),
                   Entry(1, white ? 0xFFFF : 0, white ? 0xFFFF : 0, white ? 0xFFFF : 0, kXWDColourFlags)};
    } else if (!DeepColours(top, &colours)) {
        DBPrintf("Not enough memory");
        DBAssert(kDBSource, __LINE__, "IDumpImage: no memory for the colour list");
        XDestroyImage(image);
        return mgErrMemFull;
    }

    // Every field is a 32-bit word as X gives it.
    auto word = [](auto v) { return int32(uint32(v)); };
    XWDHeader h{};
    h.headerSize = word(sizeof(XWDHeader));
    h.fileVersion = word(kXWDFileVersion);
    h.pixmapFormat = word(format);
    h.pixmapDepth = word(image->depth);
    h.pixmapWidth = word(image->width);
    h.pixmapHeight = word(image->height);
    h.xOffset = word(image->xoffset);
    h.byteOrder = word(image->byte_order);
    h.bitmapUnit = word(image->bitmap_unit);
    h.bitmapBitOrder = word(image->bitmap_bit_order);
    h.bitmapPad = word(image->bitmap_pad);
    h.bitsPerPixel = word(image->bits_per_pixel);
    h.bytesPerLine = word(image->bytes_per_line);
    const Visual *visual = top.visual;
    h.visualClass = word(oneBit || !visual ? 0 : visual->c_class);
    h.redMask = word(oneBit || !visual ? 0 : visual->red_mask);
    h.greenMask = word(oneBit || !visual ? 0 : visual->green_mask);
    h.blueMask = word(oneBit || !visual ? 0 : visual->blue_mask);
    h.bitsPerRGB = word(oneBit ? 1 : visual ? visual->bits_per_rgb : 0);
    h.colormapEntries = word(oneBit ? 2 : visual ? visual->map_entries : 0);
    h.colourCount = word(colours.size());
    h.windowWidth = word(width);
    h.windowHeight = word(height);
    h.windowX = word(0);
    h.windowY = word(0);
    h.windowBorderWidth = word(0);

    // The pixels: the image's rows, once per plane in the XY format.
    int64 dataSize = int64(image->bytes_per_line) * image->height;
    if (format == kXYPixmapFormat) dataSize *= image->depth;
    MgErr err = WriteAll(file, &h, int64(sizeof h));
    if (!err && !colours.empty()) err = WriteAll(file, colours.data(), int64(colours.size() * sizeof(XWDColour)));
    if (!err) err = WriteAll(file, image->data, dataSize);
    XDestroyImage(image);
    return err;
}

extern "C" MgErr ICreateClipPict(WindHandle window, int32 depth, Rect *r, ImageID *out) {
    if (!r || !out) return mgErrArg;
    DOffsetRect(r, -r->left, -r->top);
    return ICreatePixmap(window, r, depth, out);
}

extern "C" void IDrawClipPictRect(ImageID id) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return;
    Rect r{};
    IGetRect(id, &r);
    gDWindowHooks.setClipRect(&r, nullptr);
    if (IGetType(id) == kImageWEMF) return;
    DSelectNormPen(0xFFFFFF, gWhiteHint);
    DPaintRect(&r);
}

extern "C" unsigned long ITakeXPixmap(ImageID id, int32 *depth) {
    if (!IIsImage(id) || IGetType(id) != kImagePixmap) return 0;
    int32 d = 0;
    const unsigned long pixmap = ILockHostPixelCache(id, nullptr, &d);
    if (!pixmap) return 0;
    IEntry(id)->word[1] = 0;
    if (depth) *depth = d;
    return pixmap;
}
