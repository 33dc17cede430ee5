// Zero suppression of VI library members in both directions. Pure byte work
// on caller buffers, so that the resource compiler can compile it in.
#include "platform/qbcompress.h"

#include <cstring>

#include "platform/qberrors.h"

namespace {

uint32 LoadLength(const uint8 *p) {
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}

}  // namespace

size_t ZSEncodePiece(const uint8 *src, size_t n, uint64 start, uint8 *flags, uint8 *data) {
    size_t out = 0;
    for (size_t i = 0; i < n; i++) {
        uint8 b = src[i];
        if (b != 0) {
            uint64 pos = start + i;
            flags[pos >> 3] |= uint8(1u << (pos & 7));
            data[out++] = b;
        }
    }
    return out;
}

MgErr ZSCompress(const uint8 *src, size_t n, uint8 *dst, size_t *used) {
    if (used) *used = 0;
    if (!dst || !used || (n && !src) || uint64(n) > 0xFFFFFFFFu) return mgErrArg;
    dst[0] = uint8(n >> 24);
    dst[1] = uint8(n >> 16);
    dst[2] = uint8(n >> 8);
    dst[3] = uint8(n);
    size_t nFlags = ZSFlagBytes(n);
    uint8 *flags = dst + kZSHeaderSize;
    memset(flags, 0, nFlags);
    size_t stored = ZSEncodePiece(src, n, 0, flags, flags + nFlags);
    *used = kZSHeaderSize + nFlags + stored;
    return mgNoErr;
}

MgErr ZSCheck(const uint8 *image, size_t size, uint32 *length) {
    if (length) *length = 0;
    if (!image || size < kZSHeaderSize) return mgErrRsrcFileNotFound;
    uint32 n = LoadLength(image);
    size_t nFlags = ZSFlagBytes(n);
    // Compare before adding, so that no sum can wrap.
    if (nFlags > size - kZSHeaderSize) return mgErrRsrcFileNotFound;
    const uint8 *flags = image + kZSHeaderSize;
    size_t setBits = 0;
    for (size_t k = 0; k < nFlags; k++) setBits += size_t(__builtin_popcount(flags[k]));
    // Bits of the last flag byte past N stand for no byte and are ignored.
    if (n % 8) setBits -= size_t(__builtin_popcount(flags[nFlags - 1] >> (n % 8)));
    if (setBits > size - kZSHeaderSize - nFlags) return mgErrRsrcFileNotFound;
    if (length) *length = n;
    return mgNoErr;
}

MgErr ZSDecoderInit(ZSDecoder *dec, const uint8 *image, size_t size) {
    if (!dec) return mgErrArg;
    *dec = ZSDecoder{};
    uint32 n = 0;
    MgErr err = ZSCheck(image, size, &n);
    if (err) return err;
    dec->flags = image + kZSHeaderSize;
    dec->data = dec->flags + ZSFlagBytes(n);
    dec->dataEnd = image + size;
    dec->length = n;
    dec->produced = 0;
    return mgNoErr;
}

size_t ZSDecodePiece(ZSDecoder *dec, uint8 *out, size_t want) {
    if (!dec || !out) return 0;
    size_t left = size_t(dec->length - dec->produced);
    if (want > left) want = left;
    uint32 pos = dec->produced;
    const uint8 *data = dec->data;
    for (size_t i = 0; i < want; i++, pos++) {
        if (dec->flags[pos >> 3] & (1u << (pos & 7))) {
            // The check at the start counted one stored byte per set bit;
            // the bound here keeps a changed image from reading past it.
            out[i] = data < dec->dataEnd ? *data++ : 0;
        } else {
            out[i] = 0;
        }
    }
    dec->data = data;
    dec->produced = pos;
    return want;
}

MgErr ZSDecompress(const uint8 *image, size_t size, uint8 *out, size_t outSize) {
    ZSDecoder dec;
    MgErr err = ZSDecoderInit(&dec, image, size);
    if (err) return err;
    if (outSize < dec.length || (dec.length && !out)) return mgErrArg;
    ZSDecodePiece(&dec, out, dec.length);
    return mgNoErr;
}
