// MD5 message digest (RFC 1321) of a long string, for external code and VIs.
// Words are assembled from bytes in MD5's little-endian order, so the code
// does not depend on the processor's byte order.
#include "platform/md5.h"

#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

// floor(|sin(i + 1)| * 2^32) for i = 0..63.
constexpr uint32 kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShifts[4][4] = {
    {7, 12, 17, 22},
    {5, 9, 14, 20},
    {4, 11, 16, 23},
    {6, 10, 15, 21},
};

constexpr int kBlockSize = 64;
constexpr int kDigestSize = 16;

uint32 RotateLeft(uint32 x, int n) { return (x << n) | (x >> (32 - n)); }

uint32 LoadLittle32(const uint8 *p) {
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

void StoreLittle32(uint8 *p, uint32 v) {
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
    p[3] = uint8(v >> 24);
}

struct MD5Context {
    uint32 state[4];
    uint64 length;            // bytes taken in so far
    uint8 buffer[kBlockSize]; // the partial block, length % 64 bytes of it
};

void MD5Init(MD5Context *ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->length = 0;
}

// Mixes one 64-byte block into the state: four rounds of sixteen steps, each
// round with its own boolean function and order of message words.
void MD5Transform(uint32 state[4], const uint8 *block) {
    uint32 x[16];
    for (int i = 0; i < 16; i++) x[i] = LoadLittle32(block + 4 * i);
    uint32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; step++) {
        int round = step / 16;
        uint32 f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * step) % 16;
            break;
        }
        uint32 sum = a + f + x[k] + kSineTable[step];
        uint32 next = b + RotateLeft(sum, kShifts[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Update(MD5Context *ctx, const uint8 *data, size_t count) {
    size_t used = size_t(ctx->length % kBlockSize);
    ctx->length += count;
    if (used) {
        size_t take = kBlockSize - used;
        if (count < take) {
            memcpy(ctx->buffer + used, data, count);
            return;
        }
        memcpy(ctx->buffer + used, data, take);
        MD5Transform(ctx->state, ctx->buffer);
        data += take;
        count -= take;
    }
    for (; count >= size_t(kBlockSize); data += kBlockSize, count -= kBlockSize)
        MD5Transform(ctx->state, data);
    if (count) memcpy(ctx->buffer, data, count);
}

// Pads with 0x80 and zeros to 56 bytes modulo 64, appends the message length
// in bits (low word first) and stores the state as the digest.
void MD5Final(MD5Context *ctx, uint8 digest[kDigestSize]) {
    uint64 bits = ctx->length * 8;
    uint8 tail[kBlockSize] = {0x80};
    size_t used = size_t(ctx->length % kBlockSize);
    size_t padding = (used < 56 ? 56 : 56 + kBlockSize) - used;
    MD5Update(ctx, tail, padding);
    uint8 lengthBytes[8];
    StoreLittle32(lengthBytes, uint32(bits));
    StoreLittle32(lengthBytes + 4, uint32(bits >> 32));
    MD5Update(ctx, lengthBytes, sizeof lengthBytes);
    for (int i = 0; i < 4; i++) StoreLittle32(digest + 4 * i, ctx->state[i]);
}

}  // namespace

extern "C" MgErr GetMD5Digest(LStrHandle input, LStrHandle output) {
    // Digest first: input and output may be the same handle.
    MD5Context ctx;
    MD5Init(&ctx);
    if (input && *input && (*input)->cnt > 0)
        MD5Update(&ctx, (*input)->str, size_t((*input)->cnt));
    uint8 digest[kDigestSize];
    MD5Final(&ctx, digest);

    if (MgErr err = AZSetHandleSize(reinterpret_cast<UHandle>(output), int32(sizeof(int32)) + kDigestSize))
        return err;
    (*output)->cnt = kDigestSize;
    MoveBlock(digest, (*output)->str, kDigestSize);
    return mgNoErr;
}
