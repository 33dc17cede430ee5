// Zero suppression, the compression of VI library members: a uint32
// uncompressed length N (big-endian), ceil(N / 8) flag bytes whose bit i
// (least significant first) of byte k is set exactly when byte 8k + i is not
// zero, then the non-zero bytes in order. Used by VI libraries (reading and
// writing members) and by the resource compiler; it needs no other manager.
#pragma once

#include "platform/manager.h"

// Bytes before the flag bytes: the uncompressed length.
constexpr size_t kZSHeaderSize = 4;

// The number of flag bytes of n uncompressed bytes: ceil(n / 8).
constexpr size_t ZSFlagBytes(uint64 n) { return size_t((n + 7) / 8); }
// The largest stored size of n uncompressed bytes (none of them zero).
constexpr size_t ZSCompressBound(uint64 n) { return kZSHeaderSize + ZSFlagBytes(n) + size_t(n); }

// ---- Compressing ----

// Encodes one piece of the uncompressed data that starts at byte offset
// start: sets the flag bit of every non-zero byte in flags (the whole flag
// area, cleared by the caller before the first piece) and copies the
// non-zero bytes to data.
// Returns the number of bytes written to data (at most n).
size_t ZSEncodePiece(const uint8 *src, size_t n, uint64 start, uint8 *flags, uint8 *data);

// Compresses n bytes into dst, which holds at least ZSCompressBound(n) bytes.
// Returns: mgNoErr and *used, the stored size; mgErrArg when n does not fit
// the 32-bit length or an argument is null.
MgErr ZSCompress(const uint8 *src, size_t n, uint8 *dst, size_t *used);

// ---- Inflating ----

// Checks a stored member of size bytes: the length word, ceil(N / 8) flag
// bytes, and one stored byte for every set flag bit (so N never exceeds 8
// times size). Bytes past the last stored one are ignored.
// Returns: mgNoErr and *length (N, may be 0); mgErrRsrcFileNotFound for a
// member that is cut short or malformed.
MgErr ZSCheck(const uint8 *image, size_t size, uint32 *length);

// The state of an inflation in pieces; it reads the stored member in place,
// which must stay unchanged until the inflation ends.
struct ZSDecoder {
    const uint8 *flags;   // the flag bytes
    const uint8 *data;    // the next stored byte
    const uint8 *dataEnd; // one past the last stored byte
    uint32 length;        // N
    uint32 produced;      // uncompressed bytes given out so far
};

// Starts an inflation of a stored member after checking it as ZSCheck does.
// Returns: as ZSCheck.
MgErr ZSDecoderInit(ZSDecoder *dec, const uint8 *image, size_t size);
// Gives out the next min(want, bytes left) uncompressed bytes into out.
// Returns the number of bytes written; 0 once all N are out.
size_t ZSDecodePiece(ZSDecoder *dec, uint8 *out, size_t want);

// Inflates a stored member whole into out, which holds at least its length
// (ZSCheck gives it).
// Returns: as ZSCheck; mgErrArg when outSize is smaller than the length.
MgErr ZSDecompress(const uint8 *image, size_t size, uint8 *out, size_t outSize);
