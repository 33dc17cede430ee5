// The image slots of the PostScript table: icons, icon families, masks,
// pixmaps and bits records written as hexadecimal samples after the image
// operators (one-bit images through imagemask, deeper ones as grey image or
// colorimage data); recorded pictures and picture callbacks play back
// through the table. User-interface thread only.
#include <algorithm>
#include <cstdlib>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

#include "graphics/imageconv.h"
#include "graphics/imagedraw.h"
#include "graphics/imageint.h"
#include "graphics/pict.h"
#include "graphics/psdraw_internal.h"

namespace {

static const char kDBSource[] = "postscpt";

// Hexadecimal lines of one-bit rows are written once longer than this, and
// sample text once it passes kSampleFlush.
constexpr size_t kMaskLine = 55;
// Also sets the stretch size in WriteSamples: 248 / 2 + 1 = 125 pixels, which is 250 digits in
// grey and so just past this limit.
constexpr size_t kSampleFlush = 248;
// The longest string a page asks for (the interpreters' limit).
constexpr int64 kMaxPictStr = 65535;

// Two upper-case hexadecimal digits of each byte value.
struct HexPairs {
    // Filled at compile time by the constexpr constructor. Byte 0xA7 has the pair 'A', '7', high
    // digit first, which is the order readhexstring expects.
    char pair[256][2];
    constexpr HexPairs() : pair() {
        const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; i++) {
            pair[i][0] = digits[i >> 4];
            pair[i][1] = digits[i & 0xF];
        }
    }
};
constexpr HexPairs kHex;

// Returns the position after the two digits so that calls can follow one another. The caller must
// have reserved the room, since nothing is checked here.
inline char *PutHex(char *out, uint8 b) {
    out[0] = kHex.pair[b][0];
    out[1] = kHex.pair[b][1];
    return out + 2;
}

// A buffer from the ordinary allocator, freed with its scope.
struct Scratch {
    uint8 *p = nullptr;
    // The memory starts as zeros. A size of 0 still asks for one byte, so a null p means only that
    // memory ran out, and callers can test it even when they needed no buffer.
    explicit Scratch(size_t n) : p(static_cast<uint8 *>(calloc(n ? n : 1, 1))) {}
    ~Scratch() { free(p); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

// The leftmost pixel is the high bit of its byte: h = 10 reads byte 1 with the mask 0x20.
bool Bit(const uint8 *rows, int64 rowBytes, int32 h, int32 v) {
    return rows[v * rowBytes + h / 8] & (0x80 >> (h % 8));
}

// One-bit rows in hexadecimal, (w + 7) / 8 bytes of each, whole rows to a
// line.
void WriteBitRows(const uint8 *rows, int64 rowBytes, int32 w, int32 h) {
    // Only the bytes that hold pixels are written, because imagemask takes exactly (w + 7) / 8
    // bytes a row. A row 17 pixels wide gives 3 bytes, and any padding in memory is stepped over
    // through rowBytes.
    const size_t out = size_t((w + 7) / 8);
    PSLine line;
    for (int32 v = 0; v < h; v++) {
        // Tested before the row is added, so a line past the limit still takes one more row. With
        // 32-pixel rows of 8 digits, the text is 56 long after seven rows, and the eighth ends the
        // line at 64.
        const bool flush = line.size() > kMaskLine;
        line.Hex(rows + v * rowBytes, out);
        if (flush || v == h - 1) line.Char('\n').Write();
    }
}

// The operand true makes 1 bits paint in the current colour and leaves 0 bits untouched. The
// matrix spreads the w by h samples over the unit square, which PSCopyImage has already scaled to
// the destination. pictstr must be defined before this, and the hexadecimal rows must follow at
// once, since the procedure reads them from the page file itself.
void WriteImageMaskHeader(int32 w, int32 h) {
    PSLine line;
    line.Int(w).Char(' ').Int(h).Str(" true ").Char('[').Int(w).Str(" 0 0 ").Int(h).Str(" 0 0]\n");
    line.Str("{currentfile pictstr readhexstring pop} imagemask\n").Write();
}

void WriteColour(DColor c) {
    char text[kPSColorTextMax];
    PSWrite(text, size_t(PSColorText(c, text, 1)));
}

// The colour of every value of a 4- or 8-bit image.
void Palette(int32 depth, const DColor *table, DColor out[256]) {
    // At depth 4 only 16 entries of table are read, so a caller may pass a table that short. The
    // remaining entries become 0, which keeps the whole array defined for the 256-entry grey
    // conversion.
    const int32 n = depth == 4 ? 16 : 256;
    for (int32 i = 0; i < 256; i++) out[i] = i < n ? (table ? table[i] : MIndexToDColor(i, depth)) : 0;
}

// The row is read byte by byte, high byte first, whatever the machine's byte order. Depth 1 never
// comes here; PSCopyImage writes it through imagemask.
DColor PixelColour(const uint8 *row, int32 depth, int32 h, const DColor *palette) {
    switch (depth) {
        // Two pixels share a byte, the even one in the high half.
        case 4: return palette[(h & 1) ? row[h / 2] & 0xF : row[h / 2] >> 4];
        case 8: return palette[row[h]];
        case 16: {
            // Five bits each of red, green and blue; the top bit is ignored. Repeating a
            // component's high bits below it stretches it to the full range: 0x1F becomes 0xFF and
            // 0x10 becomes 0x84.
            const uint32 p = uint32(row[2 * h] << 8 | row[2 * h + 1]);
            const uint32 r = (p >> 10) & 0x1F, g = (p >> 5) & 0x1F, b = p & 0x1F;
            return DColor(((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2));
        }
        case 24: return DColor(row[3 * h] << 16 | row[3 * h + 1] << 8 | row[3 * h + 2]);
        // Depth 32: the first byte of each pixel is skipped, then red, green and blue follow.
        default: return DColor(row[4 * h + 1] << 16 | row[4 * h + 2] << 8 | row[4 * h + 3]);
    }
}

// Weights red by 3/8, green by 1/2 and blue by 1/8 in whole numbers, each term rounded down. Pure
// red gives 63 + 31 = 94. The sum cannot pass 252, so it fits the byte. Palette images use the
// converted grey table instead.
uint8 Grey(DColor c) {
    const int32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return uint8(r / 4 + r / 8 + g / 2 + b / 8);
}

// The samples of a deeper image: six digits a pixel in colour, two in grey.
void WriteSamples(const uint8 *rows, int64 rowBytes, int32 depth, int32 w, int32 h, const DColor *table,
                  bool colour) {
    DColor palette[256];
    uint8 grey[256];
    // Deeper pixels carry their own colour, so at depths 16 and above both arrays stay unset and
    // must not be read.
    if (depth <= 8) {
        Palette(depth, table, palette);
        ConvertRGBTableToGrayTable(palette, grey, 256);
    }
    PSLine line;
    for (int32 v = 0; v < h; v++) {
        const uint8 *row = rows + v * rowBytes;
        int32 x = 0;
        while (x < w) {
            // A stretch of pixels that keeps the text near the flush point.
            const int32 n = std::min<int32>(w - x, int32(kSampleFlush / 2) + 1);
            // Six digits a pixel is the colour case, the larger one, and the extra byte is for the
            // newline. The loops below write through a bare pointer and rely on this room. On
            // failure the line is marked failed, and writing it fails the page instead of leaving
            // a short row unnoticed.
            if (!line.Reserve(size_t(n) * 6 + 1)) break;
            char *out = line.end();
            if (!colour && depth == 8) {
                for (int32 i = 0; i < n; i++) out = PutHex(out, grey[row[x + i]]);
            } else if (!colour && depth == 4) {
                for (int32 i = 0; i < n; i++) {
                    const int32 hh = x + i;
                    out = PutHex(out, grey[(hh & 1) ? row[hh / 2] & 0xF : row[hh / 2] >> 4]);
                }
            } else {
                for (int32 i = 0; i < n; i++) {
                    const DColor c = PixelColour(row, depth, x + i, palette);
                    if (colour) {
                        out = PutHex(out, uint8(c >> 16));
                        out = PutHex(out, uint8(c >> 8));
                        out = PutHex(out, uint8(c));
                    } else {
                        out = PutHex(out, Grey(c));
                    }
                }
            }
            line.Advance(size_t(out - line.end()));
            x += n;
            // Breaks a long row only while pixels remain, as the end of the row writes its own
            // newline. A grey row of 300 pixels gives lines of 250, 250 and 100 digits.
            // readhexstring skips the newlines, so they may fall inside a row.
            if (x < w && line.size() > kSampleFlush) line.Char('\n').Write();
        }
        line.Char('\n').Write();
    }
}

// The bounding rectangle of the set bits of one-bit rows; false when none
// is set.
bool MaskBounds(const uint8 *mask, int64 rowBytes, int32 w, int32 h, Rect *out) {
    // The start values are reversed so that the first set bit replaces all four. A bottom still at
    // -1 means no bit was set.
    int32 top = h, left = w, bottom = -1, right = -1;
    for (int32 v = 0; v < h; v++)
        for (int32 x = 0; x < w; x++)
            if (Bit(mask, rowBytes, x, v)) {
                top = std::min(top, v), bottom = std::max(bottom, v);
                left = std::min(left, x), right = std::max(right, x);
            }
    // On false, out is left unchanged. Otherwise bottom and right are exclusive: one set bit at
    // column 5, row 3 gives top 3, left 5, bottom 4, right 6.
    if (bottom < 0) return false;
    *out = Rect{int16(top), int16(left), int16(bottom + 1), int16(right + 1)};
    return true;
}

}  // namespace

// Cuts out the source part, works out the clip, then writes gsave, the mapping to dest, the
// samples and grestore. Each early return comes before the gsave, so the pair stays balanced; keep
// it so when adding a check. fore and back matter only at depth 1, table only at depths 4 and 8.
extern "C" void PSCopyImage(const void *rows, const DColor *table, const Rect *bounds, const Rect *source,
                            const Rect *dest, DColor fore, DColor back, const void *mask, int32 depth) {
    if (!rows || !source || !dest || DEmptyRect(source) || DEmptyRect(dest)) return;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return;
    const int32 w = RectWidth(source), h = RectHeight(source);
    const Rect all = bounds ? *bounds : *source;
    // The stride of a row as wide as the source. It fits the caller's rows only when bounds equals
    // source; otherwise the part is first repacked to this stride.
    const int64 rowBytes = IConvRowBytes(depth, w);
    const int64 maskRowBytes = IConvRowBytes(1, w);
    const uint8 *pixels = static_cast<const uint8 *>(rows);
    const uint8 *maskRows = static_cast<const uint8 *>(mask);
    // A part of larger bits is copied out first, its mask likewise.
    Scratch part(DEqualRect(&all, source) ? 0 : size_t(rowBytes * h));
    Scratch maskPart(DEqualRect(&all, source) || !mask ? 0 : size_t(maskRowBytes * h));
    if (!DEqualRect(&all, source)) {
        if (!part.p || (mask && !maskPart.p)) return;
        const int32 allW = RectWidth(&all);
        GetBits(pixels, part.p, &all, source, depth, depth, int32(IConvRowBytes(depth, allW)), int32(rowBytes));
        pixels = part.p;
        if (mask) {
            GetBits(maskRows, maskPart.p, &all, source, 1, 1, int32(IConvRowBytes(1, allW)), int32(maskRowBytes));
            maskRows = maskPart.p;
        }
    }
    // Must come before the gsave: a clip written inside would be undone by the grestore while
    // still recorded as written.
    PSSyncClip();
    const bool colour = depth > 1 && gMGConfigSettings.postScriptLevel2;
    // The bytes of one row as the operator reads them: 3 for 17 one-bit pixels, 300 for 100 pixels
    // in colour, 100 in grey. In colour at a width of 30000, 90000 is over the limit, so the
    // string becomes 30000 and three reads fill a row.
    int64 pictstr = depth == 1 ? (w + 7) / 8 : colour ? 3 * int64(w) : w;
    // Rows longer than a string may be are read in pieces that divide them.
    if (pictstr > kMaxPictStr) pictstr = w;

    // Entry 0 is the clip last written to the page and entry 1 the one asked for. PSSyncClip works
    // from these two, so the code below steers it by changing them and puts both back at the end.
    Rect &written = gQBPSDrawableFuncTab.clipRects[0];
    Rect &wanted = gQBPSDrawableFuncTab.clipRects[1];
    const Rect savedWritten = written, savedWanted = wanted;
    // A deeper image under a mask paints only the bounds of the mask's set
    // bits, scaled to the destination and within the clip asked for.
    bool maskClip = false;
    Rect clip = {};
    if (depth > 1 && maskRows) {
        Rect set;
        if ((w + 7) / 8 != maskRowBytes) {
            DBPrintf("PSCopyImage: the mask's rows are padded; it is not used");
        } else if (Bit(maskRows, maskRowBytes, 0, 0) && Bit(maskRows, maskRowBytes, w - 1, h - 1)) {
            // A mask set at both corners is taken as full.
        } else if (!MaskBounds(maskRows, maskRowBytes, w, h, &set)) {
            // No bit of the mask is set, so nothing would paint.
            return;
        } else {
            // The mask's bounds count from the source's top left corner and are scaled to dest:
            // with 32 rows drawn 64 high, a top of 4 lands 8 below dest->top. The 64-bit width
            // keeps the products from overflowing.
            const int64 dw = RectWidth(dest), dh = RectHeight(dest);
            clip = Rect{Pin16(dest->top + set.top * dh / h), Pin16(dest->left + set.left * dw / w),
                        Pin16(dest->top + set.bottom * dh / h), Pin16(dest->left + set.right * dw / w)};
            // An empty clip asked for is taken as no limit here. If the two rectangles do not
            // meet, nothing is visible and the page is left untouched.
            if (!DEmptyRect(&savedWanted) && !DSectRect(&clip, &savedWanted, &clip)) return;
            maskClip = true;
        }
    }
    PSWrite("gsave\n");
    if (maskClip) {
        // Done after the gsave so that the grestore removes the narrowed clip again.
        wanted = clip;
        PSSyncClip();
    }
    PSLine line;
    // After translate and scale the destination is the unit square. The image matrices and the
    // background's 0 0 1 1 rectangle both depend on that.
    line.Str("/pictstr ").Int(pictstr).Str(" string def\n").Int(dest->left).Char(' ').Int(dest->top);
    line.Str(" translate ").Int(RectWidth(dest)).Char(' ').Int(RectHeight(dest)).Str(" scale\n").Write();
    if (depth == 1) {
        // The background goes first because the foreground paints over it. kDColorNone for either
        // colour leaves that part of the page as it was. With a mask, its set bits serve as the
        // shape of the background.
        if (back != kDColorNone) {
            WriteColour(back);
            if (maskRows) {
                WriteImageMaskHeader(w, h);
                WriteBitRows(maskRows, maskRowBytes, w, h);
            } else {
                PSWrite("0 0 1 1 rect fill\n");
            }
        }
        if (fore != kDColorNone) {
            // Under a mask only the bits inside it paint, as on the screen.
            Scratch masked(maskRows ? size_t(rowBytes * h) : 0);
            if (maskRows && masked.p) {
                // At depth 1 the mask's rows have the same stride as the image's, so one index
                // serves both.
                for (int64 i = 0; i < rowBytes * h; i++) masked.p[i] = pixels[i] & maskRows[i];
                pixels = masked.p;
            }
            WriteColour(fore);
            WriteImageMaskHeader(w, h);
            WriteBitRows(pixels, rowBytes, w, h);
        }
    } else {
        // Samples are always 8 bits, whatever the depth, since WriteSamples expands each pixel.
        // The operands false 3 announce a single data source with red, green and blue interleaved.
        line.Int(w).Char(' ').Int(h).Str(" 8 [").Int(w).Str(" 0 0 ").Int(h).Str(" 0 0] ");
        line.Str("{currentfile pictstr readhexstring pop} ").Str(colour ? "false 3 colorimage\n" : "image\n");
        line.Write();
        WriteSamples(pixels, rowBytes, depth, w, h, table, colour);
    }
    PSWrite("grestore\n");
    // The grestore brought back the clip in force before the image.
    written = savedWritten;
    // The narrowed clip was only for this image; later drawing must again ask for the caller's.
    wanted = savedWanted;
}

// ---- The slots ----

namespace {

// The data of an icon kind (1-4), loaded again when it is a kept resource;
// null, with a debug line, when it has none or too little.
const uint8 *IconData(ImageID id) {
    const ImageEntry &e = *IEntry(id);
    UHandle data = reinterpret_cast<UHandle>(e.word[0]);
    if (!data || ((e.flags & kImageRsrcKept) && RLoad(data) != mgNoErr) || !ILongEnough(e.kind, data)) {
        DBPrintf("PSDrawImage: image %d has no data", int(id));
        return nullptr;
    }
    // Points into the block the handle refers to, not to a copy, so the caller must not free it.
    return *data;
}

void DrawPixmap(ImageID id, const Rect &src, const Rect &dest, DColor fore, DColor back) {
    const ImageEntry &e = *IEntry(id);
    const PixmapInfo info = *reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(e.word[0]));
    Rect source = src;
    // Moves the rectangle from the pixmap's coordinates to rows that start at 0, 0: with
    // info.rect.left at 10, a left of 15 becomes 5.
    DOffsetRect(&source, -info.rect.left, -info.rect.top);
    if (info.bmap) {
        UHandle bmap = info.bmap;
        if (((e.flags & kImageRsrcKept) && RLoad(bmap) != mgNoErr) || !ILongEnough(kImagePixmap, bmap)) return;
        // The data starts with the height and the width, two bytes each, and the rows follow at
        // byte 4.
        const int16 height = LoadNum<be16>(*bmap), width = LoadNum<be16>(*bmap + 2);
        const Rect bounds = {0, 0, height, width};
        Rect cut;
        // A source reaching outside the bits is not trimmed but left undrawn, so PSCopyImage never
        // reads past the rows.
        if (width <= 0 || height <= 0 || !DSectRect(&source, &bounds, &cut) || !DEqualRect(&cut, &source)) return;
        PSCopyImage(*bmap + 4, nullptr, &bounds, &source, &dest, fore, back, nullptr, 1);
        return;
    }
    int32 depth = 0, rowBytes = 0, size = 0;
    Rect r = {};
    // Called twice: first without buffers to learn the size, then with them to fetch the bits and
    // colours. A result other than 0 ends the drawing.
    if (IGetHostBits(id, 0, &depth, &r, &rowBytes, &size, nullptr, nullptr)) return;
    Scratch bits{size_t(size)};
    if (!bits.p) return;
    r = Rect{};
    depth = 0;
    // The values read back come with their colours.
    DColor colours[256] = {};
    if (IGetHostBits(id, 0, &depth, &r, &rowBytes, &size, bits.p, colours)) return;
    const Rect bounds = {0, 0, int16(RectHeight(&r)), int16(RectWidth(&r))};
    Rect cut;
    if (!DSectRect(&source, &bounds, &cut) || !DEqualRect(&cut, &source)) return;
    // PSCopyImage works out the stride from the depth and the width of the bounds, so rows laid
    // out otherwise cannot be passed on.
    if (rowBytes != IConvRowBytes(depth, RectWidth(&r))) return;
    PSCopyImage(bits.p, depth == 4 || depth == 8 ? colours : nullptr, &bounds, &source, &dest, fore, back, nullptr,
                depth);
}

}  // namespace

// Finds the image that holds the data, settles the colours and the source rectangle, and passes
// one-bit rows or deeper samples to PSCopyImage. Pictures leave earlier through HostDrawImage. A
// null source means the image's whole rectangle; a null dest draws nothing.
void PSDrawImage(ImageID id, const Rect *source, const Rect *dest, DColorBlock colours) {
    if (!ICheckImage(id, kDBSource, __LINE__) || !dest) return;
    id &= 0xFFFF;
    ImageID drawn = id;
    // A sub-image has no data of its own here: the kind and the bits come from the parent, while
    // id is kept for the rectangle.
    if (IEntry(id)->kind == kImageSubImage) {
        drawn = IEntry(id)->sub.parent;
        if (drawn < 1 || !IIsImage(drawn)) {
            DBAssert(kDBSource, __LINE__, "a sub-image without a parent");
            return;
        }
    }
    const int16 kind = IEntry(drawn)->kind;
    if (kind == kImagePicture || kind == kImagePicc) {
        HostDrawImage(id, source, dest, &colours);
        return;
    }
    const DColor fore = DGetColor(colours.fore, colours.bwFore);
    const DColor back = DGetColor(colours.back, colours.bwBack);
    Rect src = {};
    if (source) src = *source;
    else IGetRect(id, &src);
    if (DEmptyRect(&src) || DEmptyRect(dest)) return;
    const Rect icon = {0, 0, kIconSide, kIconSide};
    Rect cut;
    // Shared by the icon kinds. The source must lie wholly inside the icon square, or nothing is
    // drawn. mask may be null; f and b count only at depth 1.
    auto drawIcon = [&](ImageID member, int32 depth, const uint8 *mask, DColor f, DColor b) {
        const uint8 *data = IconData(member);
        if (!data || !DSectRect(&src, &icon, &cut) || !DEqualRect(&cut, &src)) return;
        PSCopyImage(data, nullptr, &icon, &src, dest, f, b, mask, depth);
    };
    switch (kind) {
        case kImageICON: drawIcon(drawn, 1, nullptr, fore, back); break;
        case kImageIcl4: drawIcon(drawn, 4, nullptr, fore, back); break;
        case kImageIcl8: drawIcon(drawn, 8, nullptr, fore, back); break;
        // The colours are swapped, so set bits paint in back and clear ones in fore.
        case kImageICNMask: drawIcon(drawn, 1, nullptr, back, fore); break;
        case kImageFamily: {
            const ImageEntry e = *IEntry(drawn);
            const ImageID icon1 = ImageID(e.word[0]), icl4 = ImageID(e.word[1]), icl8 = ImageID(e.word[2]);
            const ImageID maskId = ImageID(e.word[3]);
            const bool deep = PSDepth() >= 8;
            // Pages of 8 bits or more prefer the 8-bit member, then the 4-bit one, then the
            // one-bit icon; shallower pages always take the one-bit icon.
            ImageID member = !deep ? icon1 : IIsImage(icl8) ? icl8 : IIsImage(icl4) ? icl4 : icon1;
            if (!IIsImage(member) || !IIsImage(maskId)) {
                DBAssert(kDBSource, __LINE__, "an icon family without its members");
                return;
            }
            const uint8 *mask = IconData(maskId);
            if (!mask) return;
            const int16 memberKind = IEntry(member)->kind;
            // The depth follows the kind of the member found, not its place in the family. A
            // one-bit member has its background and foreground limited by the mask bit by bit, a
            // deeper one only by the mask's bounds.
            drawIcon(member, memberKind == kImageIcl8 ? 8 : memberKind == kImageIcl4 ? 4 : 1, mask, fore, back);
            break;
        }
        case kImagePixmap: DrawPixmap(drawn, src, *dest, fore, back); break;
        default: break;
    }
}

void PSDrawBits(const DBitsRec *bits, const DBitsColor *table, const void *pixels) {
    if (!bits) return;
    // With both colours none nothing is drawn, even for depths that would not use them.
    if (bits->fore == kDColorNone && bits->back == kDColorNone) return;
    PSSyncClip();
    const DColor fore = DGetColor(bits->fore, gBlackHint);
    const DColor back = DGetColor(bits->back, gWhiteHint);
    const int32 width = RectWidth(&bits->source), height = RectHeight(&bits->source);
    const int32 depth = bits->depth;
    // Comes before the rows are touched: the dimensions, depth and length are from the record and
    // must agree before anything is read.
    if (!IPictBitsDrawable(pixels, depth, width, height, bits->length)) return;
    // Declared here so that it outlives rows, which may point into it until PSCopyImage returns.
    std::vector<uint8> repacked;
    const uint8 *rows = IPictBitsRows(pixels, depth, width, height, &repacked);
    if (!rows) return;
    DColor colours[256] = {};
    // Held to the 256 entries of colours; a negative count becomes 0. With no entries the null
    // table below selects the system palettes, and values past a short table stay 0, black.
    const int32 count = table ? std::clamp<int32>(bits->colorCount, 0, 256) : 0;
    if (count) ConvertMacCTToDColor(table, count, colours);
    const Rect source = {0, 0, int16(height), int16(width)};
    PSCopyImage(rows, count ? colours : nullptr, &source, &source, &bits->dest, fore, back, nullptr, depth);
}
