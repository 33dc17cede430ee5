// Pixel conversion between the program's image data and X: uploads of image
// data into pixmaps at every port depth, the one reading of server images
// into the program's forms, pixel copies between forms, colour tables and
// dithering.
#include "graphics/imageconv.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "platform/numeric.h"
#include "platform/qbdebug.h"

#include "graphics/colormap.h"
#include "graphics/image.h"
#include "graphics/xerror.h"

namespace {

constexpr const char *kDBSource = "imageconv";

typedef std::unique_ptr<uint8[]> Buffer;

// A buffer of n bytes, cleared; null when n is not positive, too large or
// cannot be had.
Buffer NewBuffer(int64 n) {
    if (n <= 0 || uint64(n) > (uint64(1) << 40)) return nullptr;
    uint8 *p = new (std::nothrow) uint8[size_t(n)]();
    return Buffer(p);
}

inline int32 Red(DColor c) { return (c >> 16) & 0xFF; }
inline int32 Green(DColor c) { return (c >> 8) & 0xFF; }
inline int32 Blue(DColor c) { return c & 0xFF; }

// Pixel value of a 16-bit 5-5-5 source pixel as a colour, each channel
// widened by repeating its top 3 bits below it.
inline DColor From555(uint32 p) {
    const uint32 r = (p >> 10) & 0x1F, g = (p >> 5) & 0x1F, b = p & 0x1F;
    return DColor(((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2));
}
inline uint32 To555(DColor c) {
    return uint32((Red(c) >> 3) << 10 | (Green(c) >> 3) << 5 | (Blue(c) >> 3));
}

inline void Store24(uint8 *p, uint32 v) {
    p[0] = uint8(v >> 16);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v);
}

int32 DefaultScreenDepth() {
    if (!gDisplay) return 0;
    return gXDoor.XDefaultDepth(gDisplay, gXDoor.XDefaultScreen(gDisplay));
}

int32 PortDepth() { return gPort.depth > 0 ? gPort.depth : DefaultScreenDepth(); }

// The drawable new pixmaps are made on: the program's top-level window, or
// the default screen's root before there is one.
unsigned long PixmapScreenDrawable() {
    if (const unsigned long top = gImageHooks.topLevel()) return top;
    return gXDoor.XRootWindow(gDisplay, gXDoor.XDefaultScreen(gDisplay));
}

// Bytes of one 24-bit pixel in the server's pixmap format.
int32 Bytes24() { return gBitsPerPixel == 24 ? 3 : 4; }

// Bytes per row of the upload form of a pixmap of the depth.
int64 UploadRowBytes(int32 depth, int64 w) {
    switch (depth) {
    case 1: return (w + 15) / 16 * 2;
    case 8: return (w + 1) & ~int64(1);
    case 16: return 2 * w;
    case 24: return Bytes24() * w;
    }
    return 0;
}

bool SideOK(int64 side) { return side >= 1 && side <= kMaxXPixmapSide; }

// The source depths the program's forms have.
bool FormDepth(int32 d) { return d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32; }

// ---- The shared graphics contexts of uploads ----

// The depth the image manager's conversion context was made for.
int32 gConvertGCDepth;

// A context for putting images into drawables of the depth: the image
// manager's shared one for 1-bit pixmaps or for deeper ones (made on first
// use, graphics exposures off), or, for a deep depth other than the shared
// one's or another display, one of its own that the caller frees (own).
struct UploadContext {
    GC gc = nullptr;
    bool made = false;  // made now: forgotten again when the server refused it
    bool own = false;   // the caller's, to free after the put
};

UploadContext UploadGCFor(Display *display, unsigned long drawable, int32 depth) {
    UploadContext u;
    GC *shared = reinterpret_cast<GC *>(&gImageGCs[depth == 1 ? kImageGCBitmap : kImageGCConvert]);
    // The shared contexts belong to the program's display.
    const bool ours = display == gDisplay;
    if (ours && *shared && (depth == 1 || gConvertGCDepth == depth)) {
        u.gc = *shared;
        return u;
    }
    XGCValues v{};
    v.graphics_exposures = False;
    u.gc = gXDoor.XCreateGC(display, drawable, GCGraphicsExposures, &v);
    if (!u.gc) return u;
    if (*shared || !ours) {
        u.own = true;
    } else {
        *shared = u.gc;
        if (depth != 1) gConvertGCDepth = depth;
        u.made = true;
    }
    return u;
}

// Frees a context of the caller's, and a shared one whose making the server
// refused.
void ReleaseUploadGC(Display *display, const UploadContext &u, bool failed) {
    if (!u.gc || (!u.own && !(u.made && failed))) return;
    for (auto &gc : gImageGCs)
        if (reinterpret_cast<GC>(gc) == u.gc) gc = nullptr;
    XErrorTrap trap(display);
    gXDoor.XFreeGC(display, u.gc);
}

// ---- Index maps and the scaling maps ----

// The X pixel of a palette index; the first entry's for one out of range.
inline uint32 XPixelOfIndex(DColorIndex i) {
    return i >= 0 && i < gNumXColors ? uint32(gXColorTable[i]) : uint32(gXColorTable[0]);
}

// Stores an X pixel value of bytes bytes, most significant first.
inline void StorePixel(uint8 *out, int32 bytes, uint32 v) {
    switch (bytes) {
    case 1: *out = uint8(v); break;
    case 2: StoreNum(out, ube16(uint16(v))); break;
    case 3: Store24(out, v); break;
    default: StoreNum(out, ube32(v)); break;
    }
}

// The same with the least significant byte first.
inline void StorePixelLSB(uint8 *out, int32 bytes, uint32 v) {
    out[0] = uint8(v);
    if (bytes >= 2) out[1] = uint8(v >> 8);
    if (bytes >= 3) out[2] = uint8(v >> 16);
    if (bytes >= 4) out[3] = uint8(v >> 24);
}

// Converted uploads are laid out in the server's own byte order, which
// Xlib then sends as it is (a test compares them with the
// most-significant-first form that Xlib converts).
bool gUploadInServerOrder = true;

// The X pixel of each source index (4- or 8-bit) for a port of the depth.
void BuildIndexMap(uint32 *map, int32 srcDepth, int32 portDepth, const DBitsColor *table, int32 count) {
    const uint32 none = uint32(gXColorTable[0]);
    for (int i = 0; i < 256; i++) map[i] = none;
    const int32 n = srcDepth == 4 ? 16 : 256;
    if (table) {
        if (count > n) count = n;
        DColor colours[256];
        ConvertMacCTToDColor(table, count, colours);
        if (portDepth >= 24) {
            unsigned long pixels[256];
            DColorsToXColors(colours, pixels, count);
            for (int32 i = 0; i < count; i++) map[i] = uint32(pixels[i]);
            return;
        }
        for (int32 i = 0; i < count; i++) map[i] = XPixelOfIndex(DColorToIndex(colours[i], 8, nullptr));
        return;
    }
    for (int32 i = 0; i < n; i++) {
        if (portDepth >= 24) {
            map[i] = uint32(DColorToXColor(MIndexToDColor(i, srcDepth)));
        } else if (srcDepth == 4 && DPaletteSize(4) != DPaletteSize(8)) {
            // gXColorTable holds the 8-bit palette's pixels: a 4-bit system
            // index is mapped by its colour into that palette, not into the
            // smaller palette of depth 4.
            map[i] = XPixelOfIndex(DColorToIndex(MIndexToDColor(i, 4), 8, nullptr));
        } else {
            map[i] = XPixelOfIndex(MIndexToIndex(i, srcDepth));
        }
    }
}

// Nearest-neighbour map of n target positions onto m source ones, by a walk
// of integer error terms: the error starts at 2m - n; each target position
// takes the current source one, then while the error is not negative the
// source advances one and the error drops by 2n; then the error grows by
// 2m. Target i so takes source (2im + n) / 2n, i x m / n rounded half up,
// which an enlargement of two or more would carry past the last source
// position at its end: there the last one is taken.
// Returns: the map; null when n or m is not positive or memory is short.
std::unique_ptr<int32[]> ScaleMap(int32 n, int32 m) {
    if (n < 1 || m < 1) return nullptr;
    std::unique_ptr<int32[]> map(new (std::nothrow) int32[size_t(n)]);
    if (!map) return map;
    int64 error = 2 * int64(m) - n;
    int32 source = 0;
    for (int32 i = 0; i < n; i++) {
        map[i] = std::min(source, m - 1);
        for (; error >= 0; error -= 2 * int64(n)) source++;
        error += 2 * int64(m);
    }
    return map;
}

inline uint32 Bit1(const uint8 *row, int32 x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline uint32 Nibble(const uint8 *row, int32 x) { return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; }
inline DColor RGBAt(const uint8 *row, int32 x) {
    const uint8 *p = row + 3 * x;
    return DColor(p[0] << 16 | p[1] << 8 | p[2]);
}
inline DColor Src16At(const uint8 *row, int32 x) { return From555(uint32(row[2 * x] << 8 | row[2 * x + 1])); }

// Converts one source row into one upload row of the port depth. cols maps
// target pixels to source pixels (null: the same).
struct RowConverter {
    int32 srcDepth;
    int32 portDepth;
    int32 bytesPerPixel;  // of the target
    const uint32 *map;    // X pixel by index (4 and 8 bits)
    bool bgr;             // 24-bit ports whose visual keeps blue high

    // The X pixel of a colour at ports below 24 bits: through the palette.
    static uint32 PaletteXPixel(DColor c) { return XPixelOfIndex(DColorToIndex(c, 8, nullptr)); }

    // Pixels go out most significant byte first, or least (lsb).
    void Row(const uint8 *src, uint8 *dst, int32 width, const int32 *cols, bool lsb) const {
        if (lsb) RowIn<true>(src, dst, width, cols);
        else RowIn<false>(src, dst, width, cols);
    }

    template <bool kLSB>
    void Put(uint8 *out, uint32 v) const {
        if constexpr (kLSB) StorePixelLSB(out, bytesPerPixel, v);
        else StorePixel(out, bytesPerPixel, v);
    }

    template <bool kLSB>
    void RowIn(const uint8 *src, uint8 *dst, int32 width, const int32 *cols) const {
        const int32 bpp = bytesPerPixel;
        if (srcDepth == 1) {
            if (!cols) return;  // copied whole by the caller
            for (int32 i = 0; i < width; i++)
                if (Bit1(src, cols[i])) dst[i >> 3] |= uint8(0x80 >> (i & 7));
            return;
        }
        if (srcDepth == 4 || srcDepth == 8) {
            if (srcDepth == 8 && bpp == 4 && !cols) {
                for (int32 i = 0; i < width; i++) Put<kLSB>(dst + 4 * i, map[src[i]]);
                return;
            }
            for (int32 i = 0; i < width; i++) {
                const int32 x = cols ? cols[i] : i;
                Put<kLSB>(dst + bpp * i, map[srcDepth == 8 ? src[x] : Nibble(src, x)]);
            }
            return;
        }
        // 16- and 24-bit sources: colours.
        if (portDepth >= 24) {
            if (srcDepth == 24 && bpp == 4 && !cols && !bgr && std::endian::native == std::endian::little) {
                // Four bytes read at each pixel hold its red, green and blue
                // and the next pixel's red, which the shift drops.
                int32 i = 0;
                for (; i + 1 < width; i++) {
                    uint32 v;
                    memcpy(&v, src + 3 * i, 4);
                    v = kLSB ? __builtin_bswap32(v) >> 8 : v << 8;
                    memcpy(dst + 4 * i, &v, 4);
                }
                const uint8 *p = src + 3 * i;
                Put<kLSB>(dst + 4 * i, uint32(p[0]) << 16 | uint32(p[1]) << 8 | p[2]);
                return;
            }
            for (int32 i = 0; i < width; i++) {
                const int32 x = cols ? cols[i] : i;
                const DColor c = srcDepth == 24 ? RGBAt(src, x) : Src16At(src, x);
                Put<kLSB>(dst + bpp * i, bgr ? __builtin_bswap32(uint32(c)) >> 8 : uint32(c));
            }
            return;
        }
        // A pixel equal to its left neighbour reuses its result.
        DColor last = -1;
        uint32 v = 0;
        for (int32 i = 0; i < width; i++) {
            const int32 x = cols ? cols[i] : i;
            const DColor c = srcDepth == 24 ? RGBAt(src, x) : Src16At(src, x);
            if (c != last) v = PaletteXPixel(c), last = c;
            Put<kLSB>(dst + bpp * i, v);
        }
    }
};

// Converts (and scales) source data into target rows y0 to y0 + n - 1 of
// the upload form: 1-bit rows for a 1-bit source, else rows of the port
// depth. cols and rows map target columns and rows to source ones (null:
// the same size).
struct UploadRows {
    const uint8 *src;
    int32 srcDepth;
    int64 srcRowBytes;
    int32 width;       // of the target
    const int32 *cols;
    const int32 *rows;
    RowConverter conv;
    int64 rowBytes;    // of the target

    void Convert(int32 y0, int32 n, uint8 *dst, bool lsb) const {
        for (int32 k = 0; k < n; k++) {
            const int32 j = y0 + k;
            const int32 sy = rows ? rows[j] : j;
            uint8 *out = dst + rowBytes * k;
            // Rows repeated by enlargement are copied, not converted again.
            if (k > 0 && rows && rows[j - 1] == sy) {
                memcpy(out, out - rowBytes, size_t(rowBytes));
                continue;
            }
            const uint8 *in = src + srcRowBytes * sy;
            if (srcDepth == 1 && !cols) {
                memcpy(out, in, size_t(std::min(srcRowBytes, rowBytes)));
                continue;
            }
            if (srcDepth == 1) memset(out, 0, size_t(rowBytes));
            else if (conv.bytesPerPixel == 1 && rowBytes > width) out[width] = 0;
            conv.Row(in, out, width, cols, lsb);
        }
    }
};

// The colours of a 4- or 8-bit source's indexes: its table, else the system
// palette of its depth. Returns the count.
int32 SourceColours(int32 srcDepth, const DBitsColor *table, int32 count, DColor *out) {
    const int32 n = srcDepth == 4 ? 16 : 256;
    if (table) {
        count = std::min(std::max(count, int32(0)), n);
        ConvertMacCTToDColor(table, count, out);
        return count;
    }
    for (int32 i = 0; i < n; i++) out[i] = MIndexToDColor(i, srcDepth);
    return n;
}

bool BlackIsZero() {
    if (!gDisplay) return false;
    return (gXDoor.XBlackPixel(gDisplay, gXDoor.XDefaultScreen(gDisplay)) & 1) == 0;
}

// The reversed bits of every byte.
constexpr struct BitReversal {
    uint8 t[256];
    constexpr BitReversal() : t() {
        for (int b = 0; b < 256; b++) {
            int r = 0;
            for (int i = 0; i < 8; i++)
                if (b & (1 << i)) r |= 0x80 >> i;
            t[b] = uint8(r);
        }
    }
} kReverse;

// The channel values of a deep pixel: shift and width of each mask.
struct MaskChannel {
    int32 shift = 0, bits = 0;
    void Set(unsigned long mask) {
        if (!mask) return;
        shift = __builtin_ctzl(mask);
        bits = __builtin_popcountl(mask);
    }
    // The channel widened to 8 bits by repeating its top bits.
    uint32 Get(unsigned long pixel) const {
        if (!bits) return 0;
        uint32 v = uint32((pixel >> shift) & ((1UL << bits) - 1));
        if (bits >= 8) return v >> (bits - 8);
        uint32 out = 0;
        for (int32 have = 0; have < 8; have += bits) out |= (v << 8 >> bits) >> have;
        return out & 0xFF;
    }
    // The 8-bit channel reduced to the mask's width, in place.
    unsigned long Put(uint32 c8) const {
        if (!bits) return 0;
        const uint32 v = bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits);
        return (unsigned long)v << shift;
    }
};

struct VisualMasks {
    MaskChannel red, green, blue;
    // The image's own masks when it has them (a window dump's), else the
    // default visual's for its depth.
    explicit VisualMasks(int32 depth, const XImage *image = nullptr) {
        unsigned long r = 0, g = 0, b = 0;
        if (image && image->red_mask && image->green_mask && image->blue_mask) {
            r = image->red_mask, g = image->green_mask, b = image->blue_mask;
        } else if (gXVisualInfo.depth == depth && (gXVisualInfo.c_class == TrueColor || gXVisualInfo.c_class == DirectColor)) {
            r = gXVisualInfo.red_mask, g = gXVisualInfo.green_mask, b = gXVisualInfo.blue_mask;
        }
        if (!r || !g || !b) {
            // A pixmap whose depth no known visual describes: the usual layouts.
            if (depth == 16) r = 0xF800, g = 0x7E0, b = 0x1F;
            else if (depth == 15) r = 0x7C00, g = 0x3E0, b = 0x1F;
            else r = 0xFF0000, g = 0xFF00, b = 0xFF;
        }
        red.Set(r), green.Set(g), blue.Set(b);
    }
    bool Standard24() const {
        return red.shift == 16 && red.bits == 8 && green.shift == 8 && green.bits == 8 && blue.shift == 0 &&
               blue.bits == 8;
    }
};

// Writes a pixel value of bits bits at position x of an MSB-first packed row.
inline void PutPacked(uint8 *row, int32 x, int32 bits, uint32 v) {
    if (bits == 8) {
        row[x] = uint8(v);
    } else if (bits == 4) {
        row[x >> 1] |= uint8((v & 0xF) << ((x & 1) ? 0 : 4));
    } else if (v & 1) {
        row[x >> 3] |= uint8(0x80 >> (x & 7));
    }
}

}  // namespace

int64 IConvRowBytes(int32 depth, int64 w) {
    if (w < 1) return 0;
    switch (depth) {
    case 1: return (w + 15) / 16 * 2;
    case 4: return (w + 3) / 4 * 2;
    case 8: return (w + 1) & ~int64(1);
    case 16: return 2 * w;
    case 24: return 3 * w;
    case 32: return 4 * w;
    }
    return 0;
}

// ---- The one reading of server images ----

namespace {

// The bits of a 1-bit image, most significant first, inverted when invert.
void ReadBits1(XImage *image, int32 x0, int32 y0, int32 width, int32 height, bool invert, uint8 *out,
               int64 rowBytes) {
    const uint8 *data = reinterpret_cast<const uint8 *>(image->data);
    const int64 stride = image->bytes_per_line;
    const uint8 flip = invert ? 0xFF : 0x00;
    const int32 bitX = x0 + image->xoffset;
    // Pixel p lies in byte p / 8 when the bytes of a unit come in the order
    // of its bits (or a unit is one byte).
    const bool byteWise = image->bitmap_unit == 8 || image->byte_order == image->bitmap_bit_order;
    const bool lsb = image->bitmap_bit_order == LSBFirst;
    for (int32 y = 0; y < height; y++) {
        uint8 *o = out + rowBytes * y;
        memset(o, 0, size_t((width + 7) / 8));
        if (byteWise && (bitX & 7) == 0) {
            const uint8 *in = data + stride * (y0 + y) + bitX / 8;
            const int32 n = (width + 7) / 8;
            for (int32 i = 0; i < n; i++) o[i] = uint8((lsb ? kReverse.t[in[i]] : in[i]) ^ flip);
            if (width & 7) o[n - 1] &= uint8(0xFF00 >> (width & 7));
            continue;
        }
        for (int32 x = 0; x < width; x++) {
            const unsigned long p = XGetPixel(image, x0 + x, y0 + y);
            if (((p & 1) ^ (flip & 1)) != 0) o[x >> 3] |= uint8(0x80 >> (x & 7));
        }
    }
}

}  // namespace

bool XImageToForm(const XImage *cimage, int32 x0, int32 y0, int32 width, int32 height, XImageForm form,
                  int32 rawDepth, uint8 *out, int64 rowBytes) {
    XImage *image = const_cast<XImage *>(cimage);
    const int32 depth = image->depth;
    const int32 bpp = image->bits_per_pixel;
    const uint8 *data = reinterpret_cast<const uint8 *>(image->data);
    const int64 stride = image->bytes_per_line;
    switch (form) {
    case kXFormBits1: {
        if (depth != 1) return false;
        ReadBits1(image, x0, y0, width, height, BlackIsZero(), out, rowBytes);
        return true;
    }
    case kXFormMIndex8: {
        if (depth < 2 || depth > 8) return false;
        for (int32 y = 0; y < height; y++) {
            uint8 *o = out + rowBytes * y;
            if (bpp == 8) {
                const uint8 *in = data + stride * (y0 + y) + x0;
                for (int32 x = 0; x < width; x++) o[x] = uint8(gXToDIdx[in[x]]);
            } else {
                for (int32 x = 0; x < width; x++) o[x] = uint8(gXToDIdx[XGetPixel(image, x0 + x, y0 + y) & 0xFF]);
            }
        }
        return true;
    }
    case kXFormRGB24: {
        if (depth <= 8) return false;
        const VisualMasks masks(depth, image);
        const bool lsb = image->byte_order == LSBFirst;
        for (int32 y = 0; y < height; y++) {
            uint8 *o = out + rowBytes * y;
            const uint8 *in = data + stride * (y0 + y);
            if (bpp == 32 && masks.Standard24()) {
                // Blue, green, red, pad in least-significant-first order.
                const uint8 *p = in + 4 * int64(x0);
                const int r = lsb ? 2 : 1, g = lsb ? 1 : 2, b = lsb ? 0 : 3;
                for (int32 x = 0; x < width; x++, p += 4, o += 3) o[0] = p[r], o[1] = p[g], o[2] = p[b];
                continue;
            }
            for (int32 x = 0; x < width; x++, o += 3) {
                unsigned long pixel;
                if (bpp == 16 || bpp == 24 || bpp == 32) {
                    const int32 n = bpp / 8;
                    const uint8 *p = in + int64(n) * (x0 + x);
                    pixel = 0;
                    for (int32 i = 0; i < n; i++)
                        pixel |= (unsigned long)p[i] << (lsb ? 8 * i : 8 * (n - 1 - i));
                } else {
                    pixel = XGetPixel(image, x0 + x, y0 + y);
                }
                o[0] = uint8(masks.red.Get(pixel));
                o[1] = uint8(masks.green.Get(pixel));
                o[2] = uint8(masks.blue.Get(pixel));
            }
        }
        return true;
    }
    case kXFormRaw: {
        if (depth > 8 || (rawDepth != 1 && rawDepth != 4 && rawDepth != 8)) return false;
        if (depth == 1 && rawDepth == 1) {
            ReadBits1(image, x0, y0, width, height, false, out, rowBytes);
            return true;
        }
        for (int32 y = 0; y < height; y++) {
            uint8 *o = out + rowBytes * y;
            memset(o, 0, size_t((int64(width) * rawDepth + 7) / 8));
            if (bpp == 8 && rawDepth == 8) {
                memcpy(o, data + stride * (y0 + y) + x0, size_t(width));
                continue;
            }
            for (int32 x = 0; x < width; x++) PutPacked(o, x, rawDepth, uint32(XGetPixel(image, x0 + x, y0 + y)));
        }
        return true;
    }
    }
    return false;
}

// ---- Uploads ----

namespace {

// The upload form of a pixmap of the depth: its row bytes and the image's
// bitmap pad (depth 1 pads to pad bits). False for a depth without one.
bool UploadForm(int32 depth, int32 pad, int64 width, int64 *rowBytes, int32 *bitmapPad) {
    if (depth == 1) {
        if (pad != 8 && pad != 16 && pad != 32) pad = 16;
        *rowBytes = (width + pad - 1) / pad * pad / 8;
        *bitmapPad = pad;
        return true;
    }
    if (depth == 8 || depth == 16 || depth == 24) {
        *rowBytes = UploadRowBytes(depth, width);
        *bitmapPad = depth == 24 ? (Bytes24() == 4 ? 32 : 8) : 16;
        return true;
    }
    return false;
}

// Rows converted per request of a banded upload: about 256 KB, so that the
// server takes one band while the next is converted.
constexpr int64 kBandBytes = 256 * 1024;

// A new width x height pixmap of the depth on the drawable's screen,
// filled with whole (rows of rowBytes in the upload form) or, when whole is
// null, band by band from rows->Convert.
// Returns: the pixmap; 0 when the server refuses it (its errors caught) or
// memory for a band cannot be had.
unsigned long MakeFilledPixmap(Display *display, unsigned long drawable, int32 width, int32 height, int32 depth,
                               int32 bitmapPad, int64 rowBytes, const uint8 *whole, const UploadRows *rows) {
    const int32 bandRows =
        whole ? height : int32(std::max<int64>(1, std::min<int64>(height, kBandBytes / std::max<int64>(rowBytes, 1))));
    Buffer band;
    if (!whole) {
        band.reset(new (std::nothrow) uint8[size_t(rowBytes * bandRows)]);
        if (!band) return 0;
    }
    XErrorTrap trap(display);
    const Pixmap pixmap = gXDoor.XCreatePixmap(display, drawable, unsigned(width), unsigned(height), unsigned(depth));
    if (!pixmap) return 0;
    Visual *visual = gXVisualInfo.visual ? gXVisualInfo.visual
                                         : gXDoor.XDefaultVisual(display, gXDoor.XDefaultScreen(display));
    char *data = reinterpret_cast<char *>(whole ? const_cast<uint8 *>(whole) : band.get());
    XImage *image = gXDoor.XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, data, unsigned(width),
                                        unsigned(bandRows), bitmapPad, int(rowBytes));
    const int32 wantBpp = depth == 24 ? 8 * Bytes24() : depth;
    bool ok = image && image->bits_per_pixel == wantBpp;
    if (!image) DBPrintf("OurXCreatePixmapFromData: XCreateImage failed");
    else if (!ok) DBPrintf("OurXCreatePixmapFromData: the server keeps %d bits a pixel", image->bits_per_pixel);
    // Rows converted here are laid out least significant byte first when the
    // server keeps them so; others are most significant byte first, which
    // Xlib converts to the server's order.
    const bool lsb = ok && !whole && depth >= 16 && image->byte_order == LSBFirst && gUploadInServerOrder;
    UploadContext gc;
    if (ok) {
        image->byte_order = lsb ? LSBFirst : MSBFirst;
        image->bitmap_bit_order = MSBFirst;
        gc = UploadGCFor(display, pixmap, depth);
        ok = gc.gc != nullptr;
    }
    for (int32 y = 0; ok && y < height; y += bandRows) {
        const int32 n = std::min(bandRows, height - y);
        if (!whole) rows->Convert(y, n, band.get(), lsb);
        gXDoor.XPutImage(display, pixmap, gc.gc, image, 0, 0, 0, y, unsigned(width), unsigned(n));
    }
    if (image) {
        image->data = nullptr;  // the caller's, or the band's
        XDestroyImage(image);
    }
    const bool refused = trap.Sync() != Success;
    ReleaseUploadGC(display, gc, refused);
    if (refused || !ok) {
        if (trap.error() != Success)
            DBPrintf("OurXCreatePixmapFromData: the server refused a %ldx%ld pixmap of depth %ld (error %d)",
                     long(width), long(height), long(depth), trap.error());
        XErrorTrap freeing(display);
        gXDoor.XFreePixmap(display, pixmap);
        return 0;
    }
    return pixmap;
}

}  // namespace

unsigned long OurXCreatePixmapFromData(Display *display, unsigned long drawable, const void *data,
                                       int32 width, int32 height, int32 depth, int32 pad) {
    if (!display || !data || !SideOK(width) || !SideOK(height)) return 0;
    int64 rowBytes;
    int32 bitmapPad;
    if (!UploadForm(depth, pad, width, &rowBytes, &bitmapPad)) {
        DBPrintf("OurXCreatePixmapFromData: depth %ld has no upload form", long(depth));
        return 0;
    }
    return MakeFilledPixmap(display, drawable, width, height, depth, bitmapPad, rowBytes,
                            static_cast<const uint8 *>(data), nullptr);
}

unsigned long CreateXHostData(const void *data, int32 srcWidth, int32 srcHeight, int32 width, int32 height,
                              int32 srcDepth, const DBitsColor *table, int32 count) {
    if (srcDepth != 1 && srcDepth != 4 && srcDepth != 8 && srcDepth != 16 && srcDepth != 24) {
        DBPrintf("CreateXHostData: Invalid depth of %ld. No hostData created.", long(srcDepth));
        return 0;
    }
    if (!gDisplay || !SideOK(srcWidth) || !SideOK(srcHeight)) return 0;
    const unsigned long root = PixmapScreenDrawable();
    if (!data) {
        const int32 depth = DefaultScreenDepth() == 1 ? 1 : srcDepth;
        XErrorTrap trap(gDisplay);
        const Pixmap p = gXDoor.XCreatePixmap(gDisplay, root, unsigned(srcWidth), unsigned(srcHeight), unsigned(depth));
        if (trap.Sync() != Success) {
            XErrorTrap freeing(gDisplay);
            if (p) gXDoor.XFreePixmap(gDisplay, p);
            return 0;
        }
        return p;
    }
    if (!SideOK(width) || !SideOK(height)) return 0;
    const int32 portDepth = PortDepth();

    // Deeper data on a 1-bit port is dithered to black and white first.
    Buffer dithered;
    const uint8 *src = static_cast<const uint8 *>(data);
    if (srcDepth != 1 && portDepth == 1) {
        dithered = NewBuffer(IConvRowBytes(1, srcWidth) * srcHeight);
        if (!dithered) return 0;
        DColor colours[256];
        const int32 n = srcDepth <= 8 ? SourceColours(srcDepth, table, count, colours) : 0;
        DitherColorToBW(srcDepth, src, dithered.get(), srcWidth, srcHeight, colours, n);
        src = dithered.get();
        srcDepth = 1;
    }
    if (srcDepth == 1 && width == srcWidth && height == srcHeight)
        return OurXCreatePixmapFromData(gDisplay, root, src, width, height, 1, 16);
    if (srcDepth != 1 && portDepth != 8 && portDepth != 16 && portDepth != 24) {
        DBPrintf("CreateXHostData: port depth %ld has no upload form", long(portDepth));
        return 0;
    }
    const int32 targetDepth = srcDepth == 1 ? 1 : portDepth;
    int64 rowBytes = 0;
    int32 bitmapPad = 0;
    if (!UploadForm(targetDepth, 16, width, &rowBytes, &bitmapPad)) return 0;
    std::unique_ptr<int32[]> cols, rows;
    if (width != srcWidth && !(cols = ScaleMap(width, srcWidth))) return 0;
    if (height != srcHeight && !(rows = ScaleMap(height, srcHeight))) return 0;
    uint32 map[256];
    if (srcDepth == 4 || srcDepth == 8) BuildIndexMap(map, srcDepth, portDepth, table, count);
    const RowConverter conv{srcDepth, portDepth, targetDepth == 24 ? Bytes24() : targetDepth == 16 ? 2 : 1, map,
                            gXVisualMask == 1};
    const UploadRows upload{src, srcDepth, IConvRowBytes(srcDepth, srcWidth), width, cols.get(), rows.get(),
                            conv, rowBytes};
    return MakeFilledPixmap(gDisplay, root, width, height, targetDepth, bitmapPad, rowBytes, nullptr, &upload);
}

void SetUploadInServerOrder(bool on) { gUploadInServerOrder = on; }

void FreeHostData(unsigned long pixmap) {
    if (pixmap && gDisplay) gXDoor.XFreePixmap(gDisplay, pixmap);
}

void IDropIconCache(ImageEntry *e) {
    if (!e->word[1]) return;
    FreeHostData(e->word[1]);
    e->word[1] = 0;
    gCurIconsCached--;
}

void IConvFinish() {
    for (ImageGC k : {kImageGCBitmap, kImageGCConvert, kImageGCCursor}) {
        if (gImageGCs[k] && gDisplay) gXDoor.XFreeGC(gDisplay, reinterpret_cast<GC>(gImageGCs[k]));
        gImageGCs[k] = nullptr;
    }
    gConvertGCDepth = 0;
    IForgetArrowCursor();
}

// ---- Copies between forms ----

namespace {

// The colour of pixel x of a row of the program's form.
inline DColor ColourAt(const uint8 *row, int32 x, int32 depth) {
    switch (depth) {
    case 1: return MIndexToDColor(int32(Bit1(row, x)), 1);
    case 4: return MIndexToDColor(int32(Nibble(row, x)), 4);
    case 8: return MIndexToDColor(row[x], 8);
    case 16: return Src16At(row, x);
    case 24: return RGBAt(row, x);
    case 32: return DColor(row[4 * x + 1] << 16 | row[4 * x + 2] << 8 | row[4 * x + 3]);
    }
    return 0;
}

inline void PutColour(uint8 *row, int32 x, int32 depth, DColor c) {
    switch (depth) {
    case 1:
    case 4:
    case 8: PutPacked(row, x, depth, uint32(DColorToMIndex(c, depth))); break;
    case 16: StoreNum(row + 2 * x, ube16(uint16(To555(c)))); break;
    case 24: Store24(row + 3 * x, uint32(c)); break;
    case 32: StoreNum(row + 4 * x, ube32(uint32(c) & 0xFFFFFF)); break;
    }
}

}  // namespace

void GetBits(const void *source, void *target, const Rect *sourceRect, const Rect *wanted, int32 sourceDepth,
             int32 targetDepth, int32 sourceRowBytes, int32 targetRowBytes) {
    QB_ASSERT(FormDepth(sourceDepth) && FormDepth(targetDepth));
    if (!FormDepth(sourceDepth) || !FormDepth(targetDepth) || !source || !target) return;
    const int32 w = wanted->right - wanted->left, h = wanted->bottom - wanted->top;
    if (w <= 0 || h <= 0 || wanted->left < sourceRect->left || wanted->top < sourceRect->top ||
        wanted->right > sourceRect->right || wanted->bottom > sourceRect->bottom)
        return;
    const int32 dx = wanted->left - sourceRect->left, dy = wanted->top - sourceRect->top;
    const uint8 *src = static_cast<const uint8 *>(source) + int64(dy) * sourceRowBytes;
    uint8 *dst = static_cast<uint8 *>(target);
    const int64 bitX = int64(dx) * sourceDepth;
    if (sourceDepth == targetDepth && (bitX & 7) == 0) {
        // Whole rows from the wanted left edge, never past the source row.
        const int64 offset = bitX / 8;
        const int64 n = std::min<int64>(targetRowBytes, sourceRowBytes - offset);
        if (n <= 0) return;
        for (int32 y = 0; y < h; y++)
            memcpy(dst + int64(y) * targetRowBytes, src + int64(y) * sourceRowBytes + offset, size_t(n));
        return;
    }
    for (int32 y = 0; y < h; y++) {
        const uint8 *in = src + int64(y) * sourceRowBytes;
        uint8 *out = dst + int64(y) * targetRowBytes;
        if (targetDepth <= 8) memset(out, 0, size_t((int64(w) * targetDepth + 7) / 8));
        for (int32 x = 0; x < w; x++) PutColour(out, x, targetDepth, ColourAt(in, dx + x, sourceDepth));
    }
}

void XSwapBits(const uint8 *source, uint8 *target, int32 n) {
    for (int32 i = 0; i < n; i++) target[i] = kReverse.t[source[i]];
}

void ConvertMacCTToDColor(const DBitsColor *table, int32 count, DColor *out) {
    for (int32 i = 0; i < count; i++)
        out[i] = DColor((table[i].red >> 8) << 16 | (table[i].green >> 8) << 8 | (table[i].blue >> 8));
}

void ConvertRGBTableToGrayTable(const DColor *table, uint8 *gray, int32 count) {
    for (int32 i = 0; i < count; i++) {
        const int32 r = Red(table[i]), g = Green(table[i]), b = Blue(table[i]);
        gray[i] = uint8(r / 4 + r / 8 + g / 2 + b / 8);
    }
}

int32 DitherColorToBW(int32 depth, const void *source, void *target, int32 width, int32 height,
                      const DColor *table, int32 count) {
    static constexpr uint8 kThreshold[4][4] = {
        {0, 192, 48, 240}, {128, 64, 176, 112}, {32, 224, 16, 208}, {160, 96, 144, 80}};
    if (width < 1 || height < 1) return 0;
    int32 perRow;
    switch (depth) {
    case 4: perRow = (width + 3) & ~3; break;
    case 8: perRow = (width + 1) & ~1; break;
    case 16:
    case 24: perRow = width; break;
    default: return 0;
    }
    // Gray of each index; an index beyond the table is black.
    uint8 gray[256] = {};
    if (depth <= 8 && table) ConvertRGBTableToGrayTable(table, gray, std::min(std::max(count, int32(0)), int32(256)));
    const int64 srcRowBytes = IConvRowBytes(depth, width);
    const int64 dstRowBytes = IConvRowBytes(1, width);
    const uint8 *src = static_cast<const uint8 *>(source);
    uint8 *dst = static_cast<uint8 *>(target);
    // Rows of the target hold whole 16-bit words: padding pixels beyond them
    // are decided but not stored.
    const int32 stored = int32(dstRowBytes * 8);
    for (int32 y = 0; y < height; y++) {
        const uint8 *in = src + srcRowBytes * y;
        uint8 *out = dst + dstRowBytes * y;
        memset(out, 0, size_t(dstRowBytes));
        const uint8 *t = kThreshold[y & 3];
        for (int32 x = 0; x < perRow && x < stored; x++) {
            int32 g;
            switch (depth) {
            case 4: g = gray[Nibble(in, x)]; break;
            case 8: g = gray[in[x]]; break;
            default: {
                const DColor c = depth == 24 ? RGBAt(in, x) : Src16At(in, x);
                g = Red(c) / 4 + Red(c) / 8 + Green(c) / 2 + Blue(c) / 8;
            }
            }
            // The two pixels of a 4-bit byte share the threshold of its even column.
            const int32 threshold = t[depth == 4 ? (x & 2) : (x & 3)];
            if (threshold >= g) out[x >> 3] |= uint8(0x80 >> (x & 7));
        }
    }
    return perRow;
}

void Reduce24To8Bits(int32 depth, const void *source, void *target, int32 width, int32 height, DBitsColor *table,
                     int32 count) {
    count = std::min(std::max(count, int32(0)), int32(256));
    for (int32 i = 0; i < count; i++) {
        const DColor c = DIndexToColor(i, depth);
        // The 8-bit value in the high byte of each 16-bit field.
        table[i] = {int16(0), uint16(Red(c) << 8), uint16(Green(c) << 8), uint16(Blue(c) << 8)};
    }
    if (width < 1 || height < 1) return;
    const uint8 *src = static_cast<const uint8 *>(source);
    uint8 *dst = static_cast<uint8 *>(target);
    const int64 outRow = IConvRowBytes(8, width);
    for (int32 y = 0; y < height; y++) {
        const uint8 *in = src + 3 * int64(width) * y;
        uint8 *out = dst + outRow * y;
        DColor last = -1;
        uint8 v = 0;
        for (int32 x = 0; x < width; x++) {
            const DColor c = RGBAt(in, x);
            if (c != last) v = uint8(DColorToIndex(c, depth, nullptr)), last = c;
            out[x] = v;
        }
        if (outRow > width) out[width] = 0;
    }
}

// ---- Pixmaps read and written ----

namespace {

bool Inside(const Rect &r, const Rect &outer) {
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom &&
           r.right > r.left && r.bottom > r.top;
}

bool EmptyRect(const Rect &r) { return r.right <= r.left || r.bottom <= r.top; }

// The form a pixmap of the depth is read into, and that form's depth.
XImageForm FormOfPixmap(int32 pixDepth, int32 *formDepth) {
    if (pixDepth == 1) return *formDepth = 1, kXFormBits1;
    if (pixDepth <= 8) return *formDepth = 8, kXFormMIndex8;
    return *formDepth = 24, kXFormRGB24;
}

}  // namespace

int32 IGetPixmapBits(unsigned long pixmap, const Rect &pixRect, int32 pixDepth, int32 *depth, Rect *r,
                     int32 *rowBytes, int32 *size, void *buffer, DColor *colours) {
    if (!depth || !r || !rowBytes || !size) return 1;
    int32 d = *depth ? *depth : pixDepth;
    if (!FormDepth(d)) return 1;
    Rect want = EmptyRect(*r) ? pixRect : *r;
    if (!Inside(want, pixRect)) return 1;
    const int32 w = want.right - want.left, h = want.bottom - want.top;
    int64 rb = *rowBytes;
    if (rb == 0) rb = IConvRowBytes(d, w);
    int64 sz = *size ? int64(*size) : rb * h;
    if (rb < 0 || sz < 0 || sz > INT32_MAX || rb > INT32_MAX) return 1;
    *depth = d, *r = want, *rowBytes = int32(rb), *size = int32(sz);
    if (buffer) {
        // The caller's rows must hold the width, and all rows its buffer.
        if (rb < (int64(w) * d + 7) / 8 || rb * h > sz) return 1;
        if (!gDisplay || !pixmap) return 1;
        XImage *image;
        {
            XErrorTrap trap(gDisplay);
            image = gXDoor.XGetImage(gDisplay, pixmap, want.left - pixRect.left, want.top - pixRect.top, unsigned(w),
                                     unsigned(h), AllPlanes, pixDepth == 1 ? XYPixmap : ZPixmap);
            if (trap.Sync() != Success && image) {
                XDestroyImage(image);
                image = nullptr;
            }
        }
        if (!image) {
            DBPrintf("unable to get xImage at (%d,%d,%d,%d)", want.left, want.top, want.right, want.bottom);
            return 1;
        }
        int32 formDepth;
        const XImageForm form = FormOfPixmap(image->depth, &formDepth);
        bool ok;
        if (formDepth == d) {
            ok = XImageToForm(image, 0, 0, w, h, form, 0, static_cast<uint8 *>(buffer), rb);
        } else {
            const int64 tmpRow = IConvRowBytes(formDepth, w);
            Buffer tmp = NewBuffer(tmpRow * h);
            ok = tmp && XImageToForm(image, 0, 0, w, h, form, 0, tmp.get(), tmpRow);
            const Rect at = {0, 0, int16(h), int16(w)};
            if (ok) GetBits(tmp.get(), buffer, &at, &at, formDepth, d, int32(tmpRow), int32(rb));
        }
        XDestroyImage(image);
        if (!ok) return 1;
    }
    if (colours) {
        if (d == 8)
            for (int32 i = 0; i < 256; i++) colours[i] = MIndexToDColor(i, 8);
        else if (d == 4)
            for (int32 i = 0; i < 16; i++) colours[i] = MIndexToDColor(i, 4);
        else if (d == 1)
            colours[0] = 0xFFFFFF, colours[1] = 0x000000;
    }
    return 0;
}

int32 IPutPixmapBits(unsigned long pixmap, const Rect &pixRect, int32 pixDepth, int32 depth, const Rect *r,
                     int32 rowBytes, const void *data) {
    if (!r || !data || !gDisplay || !pixmap) return 1;
    if (depth == 0) depth = pixDepth;
    if (!FormDepth(depth)) return 1;
    const Rect want = EmptyRect(*r) ? pixRect : *r;
    if (!Inside(want, pixRect)) return 1;
    const int32 w = want.right - want.left, h = want.bottom - want.top;
    if (rowBytes < (int64(w) * depth + 7) / 8) return 1;
    if (pixDepth != 1 && pixDepth != 8 && pixDepth != 16 && pixDepth != 24) {
        DBPrintf("IPutHostBits: depth %ld has no upload form", long(pixDepth));
        return 1;
    }
    const Rect at = {0, 0, int16(h), int16(w)};
    // The data in the form the pixmap reads back into, then in the upload form.
    int32 formDepth;
    FormOfPixmap(pixDepth, &formDepth);
    const int64 formRow = IConvRowBytes(formDepth, w);
    Buffer form = NewBuffer(formRow * h);
    const int64 upRow = UploadRowBytes(pixDepth, w);
    Buffer up = NewBuffer(upRow * h);
    if (!form || !up) return 1;
    GetBits(data, form.get(), &at, &at, depth, formDepth, rowBytes, int32(formRow));
    if (pixDepth == 1) {
        const uint8 flip = BlackIsZero() ? 0xFF : 0x00;
        for (int64 i = 0; i < upRow * h; i++) up[i] = form[i] ^ flip;
    } else if (pixDepth == 8) {
        uint32 map[256];
        BuildIndexMap(map, 8, 8, nullptr, 0);
        for (int32 y = 0; y < h; y++)
            for (int32 x = 0; x < w; x++) up[upRow * y + x] = uint8(map[form[formRow * y + x]]);
    } else {
        const VisualMasks masks(pixDepth);
        const int32 n = pixDepth == 16 ? 2 : Bytes24();
        for (int32 y = 0; y < h; y++) {
            for (int32 x = 0; x < w; x++) {
                const uint8 *c = form.get() + formRow * y + 3 * x;
                const unsigned long pixel = masks.red.Put(c[0]) | masks.green.Put(c[1]) | masks.blue.Put(c[2]);
                StorePixel(up.get() + upRow * y + int64(n) * x, n, uint32(pixel));
            }
        }
    }
    Visual *visual = gXVisualInfo.visual ? gXVisualInfo.visual
                                         : gXDoor.XDefaultVisual(gDisplay, gXDoor.XDefaultScreen(gDisplay));
    XErrorTrap trap(gDisplay);
    XImage *image = gXDoor.XCreateImage(gDisplay, visual, unsigned(pixDepth), ZPixmap, 0,
                                        reinterpret_cast<char *>(up.get()), unsigned(w), unsigned(h),
                                        pixDepth == 24 && Bytes24() == 4 ? 32 : pixDepth == 24 ? 8 : 16, int(upRow));
    const int32 wantBpp = pixDepth == 24 ? 8 * Bytes24() : pixDepth;
    bool ok = image && image->bits_per_pixel == wantBpp;
    UploadContext gc;
    if (ok) {
        image->byte_order = MSBFirst;
        image->bitmap_bit_order = MSBFirst;
        gc = UploadGCFor(gDisplay, pixmap, pixDepth);
        if (gc.gc)
            gXDoor.XPutImage(gDisplay, pixmap, gc.gc, image, 0, 0, want.left - pixRect.left, want.top - pixRect.top,
                             unsigned(w), unsigned(h));
        else
            ok = false;
    }
    if (image) {
        image->data = nullptr;
        XDestroyImage(image);
    }
    const bool refused = trap.Sync() != Success;
    ReleaseUploadGC(gDisplay, gc, refused);
    return ok && !refused ? 0 : 1;
}

// ---- Pixmap images ----

namespace {

// The X pixmap, rectangle and depth of a pixmap image; false for another
// kind (or a bad id, after its assertion).
bool PixmapOfImage(ImageID id, unsigned long *pixmap, Rect *rect, int32 *depth) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return false;
    const ImageEntry *e = IEntry(id);
    if (e->kind != kImagePixmap || !e->word[0]) return false;
    const PixmapInfo *info = reinterpret_cast<const PixmapInfo *>(*reinterpret_cast<UHandle>(e->word[0]));
    *pixmap = e->word[1];
    *rect = info->rect;
    *depth = info->depth;
    return true;
}

}  // namespace

int32 IGetHostBits(ImageID id, int32, int32 *depth, Rect *r, int32 *rowBytes, int32 *size, void *buffer,
                   DColor *colours) {
    unsigned long pixmap;
    Rect rect;
    int32 pixDepth;
    if (!PixmapOfImage(id, &pixmap, &rect, &pixDepth)) return 1;
    return IGetPixmapBits(pixmap, rect, pixDepth, depth, r, rowBytes, size, buffer, colours);
}

int32 IPutHostBits(ImageID id, int32, int32 depth, const Rect *r, int32 rowBytes, const void *data, int32) {
    unsigned long pixmap;
    Rect rect;
    int32 pixDepth;
    if (!PixmapOfImage(id, &pixmap, &rect, &pixDepth)) return 1;
    return IPutPixmapBits(pixmap, rect, pixDepth, depth, r, rowBytes, data);
}
