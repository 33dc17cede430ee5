// Pictures made from pixels: the one bitmap record and its picture entry,
// and its three sources (8-bit pixels, window dumps, pixmaps).
#include "graphics/imagebuild.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/colormap.h"
#include "graphics/pict.h"
#include "graphics/imageconv.h"
#include "graphics/xerror.h"

namespace {

// One colour table entry with 16-bit channels, the width at which MakeBitsPicture stores them.
// Both the 8-bit DColor values and the X colours are brought to this form first.
struct RGB16 {
    uint16 red, green, blue;
};

// Sides must be positive and fit the int16 fields of a PictInfo frame. Taking int64 lets an
// unsigned header value such as 0xFFFFFFFF arrive as a large number and fail, not turn into -1.
bool SideOK(int64 v) { return v >= 1 && v <= 32767; }

// Makes the picture of one bitmap record: width x height at depth, rows of
// rowBytes written by fill into the record, fore and back, and the colour
// table (count entries; none for 0). A table of one colour is written with
// that colour twice, since a count field of 0 means no table.
MgErr MakeBitsPicture(ImageID *out, int32 width, int32 height, int32 depth, DColor fore, DColor back,
                      const RGB16 *table, int32 count, int64 rowBytes, const std::function<void(uint8 *)> &fill) {
    *out = 0;
    // The padding entry is counted here, before any size is worked out, so the size, the count
    // field and the table loop all agree.
    const int32 entries = count == 1 ? 2 : count;
    const int64 pixelBytes = rowBytes * height;
    // Sizes are summed in 64 bits so that the limit check sees the true total. Example: 3x2 at
    // depth 8 with rowBytes 4 and 256 colours has 8 pixel bytes, a payload of 24 + 2 + 2048 + 8 =
    // 2082 and a total of 2092. The extra 10 are the leading length (4), then the opcode and
    // payload length (6).
    const int64 payload = 24 + (entries ? 2 + 8 * int64(entries) : 0) + pixelBytes;
    const int64 total = 4 + 6 + payload;
    if (total > INT32_MAX) return mgErrMemFull;
    UHandle data = AZNewHandle(int32(total));
    if (!data) return mgErrMemFull;
    UHandle info = AZNewHClr(int32(sizeof(PictInfo)));
    if (!info) {
        AZDisposeHandle(data);
        return mgErrImageMemory;
    }
    // Everything that can fail to allocate is obtained before a byte is written, and each failure
    // gives back what came before it. The caller's id therefore stays 0 on any error.
    const ImageID id = AllocateImage();
    if (!id) {
        AZDisposeHandle(info);
        AZDisposeHandle(data);
        return mgErrMemFull;
    }
    uint8 *p = *data;
    // The leading length leaves out its own four bytes. Numbers in the record are stored
    // big-endian through ube16 and ube32, whatever the byte order of the machine.
    StoreNum(p, ube32(uint32(total - 4)));
    uint8 *r = p + 4;
    StoreNum(r, ube16(uint16(kPictOpBits)));
    StoreNum(r + 2, ube32(uint32(payload)));
    StoreNum(r + kBitsRecordDataLength, ube32(uint32(pixelBytes)));
    StoreNum(r + kBitsRecordBounds, ube16(uint16(0)));
    StoreNum(r + kBitsRecordBounds + 2, ube16(uint16(0)));
    StoreNum(r + kBitsRecordBounds + 4, ube16(uint16(height)));
    StoreNum(r + kBitsRecordBounds + 6, ube16(uint16(width)));
    StoreNum(r + kBitsRecordDepth, ube16(uint16(depth)));
    StoreNum(r + kBitsRecordFore, ube32(uint32(fore)));
    StoreNum(r + kBitsRecordBack, ube32(uint32(back)));
    // The field holds the index of the last entry, so 256 colours are stored as 255 and a doubled
    // single colour as 1.
    StoreNum(r + kBitsRecordCount, ube16(uint16(entries ? entries - 1 : 0)));
    uint8 *pixels = r + kBitsRecordPixelsNoTable;
    if (entries) {
        StoreNum(r + kBitsRecordTableFlags, ube16(uint16(0)));
        uint8 *t = r + kBitsRecordTable;
        for (int32 i = 0; i < entries; i++, t += 8) {
            const RGB16 &c = table[i < count ? i : count - 1];
            StoreNum(t, ube16(uint16(0)));
            StoreNum(t + 2, ube16(uint16(c.red)));
            StoreNum(t + 4, ube16(uint16(c.green)));
            StoreNum(t + 6, ube16(uint16(c.blue)));
        }
        pixels = t;
    }
    // Clearing first gives defined values to row padding and to anything fill leaves unwritten.
    // fill cannot report failure through its return type, so callers whose conversion may fail
    // capture a flag and check it afterwards.
    memset(pixels, 0, size_t(pixelBytes));
    fill(pixels);

    PictInfo *pi = reinterpret_cast<PictInfo *>(*info);
    pi->frame = Rect{0, 0, int16(height), int16(width)};
    pi->depth = depth;
    pi->defs = 0;
    ImageEntry *e = IEntry(id);
    e->flags = kImageOwnsData;
    e->kind = kImagePicture;
    // From here the image entry owns both handles; a caller that then rejects the picture drops it
    // with IRelease and must not dispose of them itself.
    e->word[0] = reinterpret_cast<uintptr_t>(data);
    e->word[1] = reinterpret_cast<uintptr_t>(info);
    e->word[2] = 0;
    e->word[3] = 0;
    *out = id;
    return mgNoErr;
}

// Multiplying by 257 puts the byte in both halves: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF, so
// full intensity stays full. Bits above the low 24 are ignored.
RGB16 FromDColor(DColor c) {
    // 8-bit channels repeated in both bytes of the 16-bit ones.
    return RGB16{uint16(((c >> 16) & 0xFF) * 257), uint16(((c >> 8) & 0xFF) * 257), uint16((c & 0xFF) * 257)};
}

}  // namespace

// The table must hold 256 entries, as all are read. The pixels are copied in one block, so the
// source rows must already have the stride IConvRowBytes gives for this width, padding included.
MgErr ICreatePictFrom8BitPixels(ImageID *out, int32 width, int32 height, const uint8 *pixels,
                                const DColor *table) {
    if (!out) return mgErrArg;
    *out = 0;
    if (!SideOK(width) || !SideOK(height) || !pixels || !table) return mgErrArg;
    RGB16 colours[256];
    for (int32 i = 0; i < 256; i++) colours[i] = FromDColor(table[i]);
    const int64 rowBytes = IConvRowBytes(8, width);
    return MakeBitsPicture(out, width, height, 8, 0x000000, 0xFFFFFF, colours, 256, rowBytes,
                           [&](uint8 *rows) { memcpy(rows, pixels, size_t(rowBytes * height)); });
}

MgErr ICreatePictFromWindowDump(ImageID *out, const XWDHeader *header, int32, const uint8 *data, int64 dataSize,
                                int32 count, const XWDColour *colours) {
    if (!out) return mgErrArg;
    *out = 0;
    if (!header || !data) return mgErrArg;
    const uint32 depth = header->pixmapDepth, width = header->pixmapWidth, height = header->pixmapHeight;
    const uint32 bpp = header->bitsPerPixel, unit = header->bitmapUnit, pad = header->bitmapPad;
    const uint32 bytesPerLine = header->bytesPerLine, xOffset = header->xOffset;
    if (depth != 1 && depth != 8 && depth != 24) return mgErrArg;
    if (!SideOK(width) || !SideOK(height)) return mgErrArg;
    // Each depth has one pixel size here: bits, bytes, and 32-bit words.
    if (bpp != (depth == 24 ? 32u : depth)) return mgErrArg;
    if ((unit != 8 && unit != 16 && unit != 32) || xOffset >= 32) return mgErrArg;
    if (depth == 1 && pad != 32) DBPrintf("Unexpected bitmap pad, %d", int(pad));
    if (pad != 8 && pad != 16 && pad != 32) return mgErrArg;
    // The rows as the dump says they are must lie in its data.
    if (int64(bytesPerLine) * 8 < (int64(xOffset) + width) * bpp) return mgErrArg;
    if (int64(bytesPerLine) * height > dataSize) return mgErrArg;
    if (count < 0 || (count > 0 && !colours)) return mgErrArg;

    // This image lives on the stack and borrows the caller's data, so it must not go to
    // XDestroyImage, which would free both.
    XImage image{};
    image.width = int(width);
    image.height = int(height);
    image.xoffset = int(xOffset);
    image.format = int32(header->pixmapFormat) == XYPixmap && depth == 1 ? XYBitmap : ZPixmap;
    image.data = reinterpret_cast<char *>(const_cast<uint8 *>(data));
    image.byte_order = header->byteOrder ? MSBFirst : LSBFirst;
    image.bitmap_unit = int(unit);
    image.bitmap_bit_order = header->bitmapBitOrder ? MSBFirst : LSBFirst;
    image.bitmap_pad = int(pad);
    image.depth = int(depth);
    image.bytes_per_line = int(bytesPerLine);
    image.bits_per_pixel = int(bpp);
    image.red_mask = header->redMask;
    image.green_mask = header->greenMask;
    image.blue_mask = header->blueMask;
    // The masks are taken as a set: if even one is zero, all three are replaced by the usual 8-8-8
    // layout.
    if (depth == 24 && !(image.red_mask && image.green_mask && image.blue_mask))
        image.red_mask = 0xFF0000, image.green_mask = 0xFF00, image.blue_mask = 0xFF;
    // XInitImage installs the pixel access functions from the fields above, so it has to follow
    // them; it returns zero when they are inconsistent.
    if (!gXDoor.XInitImage(&image)) return mgErrArg;

    std::vector<RGB16> table;
    if (depth <= 8) {
        // Colours beyond what the depth can index are dropped: at most 2 for depth 1 and 256 for
        // depth 8. At depth 24 the table stays empty and none is written.
        const int32 n = std::min<int32>(count, 1 << depth);
        for (int32 i = 0; i < n; i++)
            table.push_back(RGB16{uint16(colours[i].red), uint16(colours[i].green), uint16(colours[i].blue)});
    }
    // Rows of a bits record are padded to an even number of bytes (24-bit
    // rows of an odd width too).
    const int64 rowBytes = IPictBitsRowBytes(int32(depth), int32(width));
    bool ok = true;
    const MgErr err = MakeBitsPicture(out, int32(width), int32(height), int32(depth), 0x000000, 0xFFFFFF,
                                      table.data(), int32(table.size()), rowBytes, [&](uint8 *rows) {
                                          ok = depth == 24 ? XImageToForm(&image, 0, 0, int32(width), int32(height),
                                                                          kXFormRGB24, 0, rows, rowBytes)
                                                           : XImageToForm(&image, 0, 0, int32(width), int32(height),
                                                                          kXFormRaw, int32(depth), rows, rowBytes);
                                      });
    // The picture was already made when the conversion failed, so it is released here and not
    // handed out half filled.
    if (!err && !ok) {
        IRelease(*out);
        *out = 0;
        return mgErrArg;
    }
    return err;
}

// Renumbers the pixels in place to a dense range from 0 and returns the colours used, in ascending
// order of old pixel value. Pixels 7, 3, 200, 3 become 1, 0, 2, 0 with colours for 3, 7 and 200.
// The caller frees the list with free. Both allocations precede the rewriting, so running out of
// memory leaves the image unchanged.
int32 CountColors(XImage *image, unsigned long colormap, int32 depth, XColor **list) {
    *list = nullptr;
    if (depth <= 1 || depth > 16 || !image) return 0;
    const size_t slots = size_t(1) << depth;
    std::unique_ptr<int32[]> number(new (std::nothrow) int32[slots]());
    if (!number) {
        DBPrintf("CountColors: can't allocate %ld bytes for conversion array", long(slots * sizeof(int32)));
        return 0;
    }
    // Pixel values can carry bits above the depth; masking keeps them inside the number array.
    const unsigned long mask = slots - 1;
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) number[XGetPixel(image, x, y) & mask] = 1;
    int32 n = 0;
    // Numbers start at 1 so that 0 can go on meaning an unused value; the index is the number less
    // one.
    for (size_t v = 0; v < slots; v++)
        if (number[v]) number[v] = ++n;
    XColor *colours = static_cast<XColor *>(calloc(size_t(n), sizeof(XColor)));
    if (!colours) {
        DBPrintf("CountColors: can't allocate %ld bytes for color table", long(size_t(n) * sizeof(XColor)));
        return 0;
    }
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++)
            XPutPixel(image, x, y, (unsigned long)(number[XGetPixel(image, x, y) & mask] - 1));
    for (size_t v = 0; v < slots; v++) {
        if (!number[v]) continue;
        XColor &c = colours[number[v] - 1];
        c.pixel = v;
        c.flags = DoRed | DoGreen | DoBlue;
    }
    // XQueryColors looks up each entry by the pixel value set above. Without a colormap or display
    // the entries stay black from calloc.
    if (colormap && gDisplay) {
        XErrorTrap trap(gDisplay);
        gXDoor.XQueryColors(gDisplay, colormap, colours, n);
    }
    *list = colours;
    return n;
}

// Copies a pixmap of depth 1, 4 or 8 from the server into a picture. Depth 1 gets no table and
// relies on fore and back; the deeper ones get a table of just the colours they use.
MgErr PixmapToDSIM(ImageID *out, unsigned long pixmap, int32 flags, DColor fore, DColor back,
                   unsigned long colormap) {
    if (!out) return mgErrArg;
    *out = 0;
    if (!gDisplay || !pixmap) return mgErrArg;
    Window root;
    int x, y;
    unsigned width = 0, height = 0, border, depth = 0;
    XImage *image = nullptr;
    {
        XErrorTrap trap(gDisplay);
        const Status got = gXDoor.XGetGeometry(gDisplay, pixmap, &root, &x, &y, &width, &height, &border, &depth);
        // X errors arrive asynchronously, so Sync is needed before the trap can tell whether the
        // request failed. The sizes are used only after this check.
        if (trap.Sync() != Success || !got) return mgErrArg;
        if (depth != 1 && depth != 4 && depth != 8) {
            DBPrintf("PixmapToDSIM: can't handle image depths other than 1, 4, or 8");
            return mgErrNotSupported;
        }
        image = gXDoor.XGetImage(gDisplay, pixmap, 0, 0, width, height, AllPlanes, depth == 1 ? XYPixmap : ZPixmap);
        if (trap.Sync() != Success && image) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image) {
        DBPrintf("unable to get xImage at (%d,%d,%d,%d)", 0, 0, int(width), int(height));
        return mgErrArg;
    }
    // Colours not given: black and white against the one that is.
    const bool hasFore = flags & kPixmapDSIMFore, hasBack = flags & kPixmapDSIMBack;
    if (!hasFore && !hasBack) fore = 0x000000, back = 0xFFFFFF;
    else if (!hasBack) back = fore != 0 ? 0x000000 : 0xFFFFFF;
    else if (!hasFore) fore = back == 0xFFFFFF ? 0x000000 : 0xFFFFFF;
    const unsigned long cmap = (flags & kPixmapDSIMColormap) ? colormap : gColormap;

    std::vector<RGB16> table;
    if (depth != 1) {
        XColor *list = nullptr;
        // This must come before the conversion below, which copies the renumbered pixels raw so
        // that they index the table.
        const int32 n = CountColors(image, cmap, int32(depth), &list);
        for (int32 i = 0; i < n; i++) table.push_back(RGB16{list[i].red, list[i].green, list[i].blue});
        free(list);
    }
    const int64 rowBytes = IConvRowBytes(int32(depth), width);
    bool ok = true;
    const MgErr err = MakeBitsPicture(out, int32(width), int32(height), int32(depth), fore, back, table.data(),
                                      int32(table.size()), rowBytes, [&](uint8 *rows) {
                                          ok = depth == 1 ? XImageToForm(image, 0, 0, int32(width), int32(height),
                                                                         kXFormBits1, 0, rows, rowBytes)
                                                          : XImageToForm(image, 0, 0, int32(width), int32(height),
                                                                         kXFormRaw, int32(depth), rows, rowBytes);
                                      });
    // The fill callback reads the image, so it is destroyed only after MakeBitsPicture returns,
    // whether or not that succeeded.
    XDestroyImage(image);
    if (!err && !ok) {
        IRelease(*out);
        *out = 0;
        return mgErrArg;
    }
    return err;
}
