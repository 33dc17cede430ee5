// MD5 message digest (RFC 1321) of a long string, for external code and VIs.
// Message words are read in MD5's little-endian order (swapped on a
// big-endian processor), so the digest does not depend on the byte order.
#include "platform/md5.h"

#include <bit>
#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

constexpr int kBlockSize = 64;
constexpr int kDigestSize = 16;

constexpr uint32 RotateLeft(uint32 x, int n) { return (x << n) | (x >> (32 - n)); }

// A message word: MD5 reads its input as little-endian 32-bit words.
inline uint32 LoadLittle32(const uint8 *p) {
    uint32 v;
    memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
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

// The four rounds' boolean functions, in forms with one operation fewer than
// the textbook ones but the same truth tables: F selects c or d by b, G
// selects b or c by d.
constexpr uint32 F(uint32 b, uint32 c, uint32 d) { return d ^ (b & (c ^ d)); }
constexpr uint32 G(uint32 b, uint32 c, uint32 d) { return c ^ (d & (b ^ c)); }
constexpr uint32 H(uint32 b, uint32 c, uint32 d) { return b ^ c ^ d; }
constexpr uint32 I(uint32 b, uint32 c, uint32 d) { return c ^ (b | ~d); }

// One step: a = b + ((a + fn(b, c, d) + word + constant) <<< shift).
#define MD5_STEP(fn, a, b, c, d, word, constant, shift) \
    a += fn(b, c, d) + (word) + (constant);             \
    a = b + RotateLeft(a, shift)

// Mixes count consecutive 64-byte blocks into the state: four rounds of
// sixteen steps, each round with its own boolean function, order of message
// words and rotations; the constants are floor(|sin(i + 1)| * 2^32).
void MD5Transform(uint32 state[4], const uint8 *block, size_t count) {
    uint32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count > 0; count--, block += kBlockSize) {
        uint32 x[16];
        for (int i = 0; i < 16; i++) x[i] = LoadLittle32(block + 4 * i);
        const uint32 a0 = a, b0 = b, c0 = c, d0 = d;

        MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

        MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

        MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_STEP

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
        MD5Transform(ctx->state, ctx->buffer, 1);
        data += take;
        count -= take;
    }
    size_t blocks = count / kBlockSize;
    if (blocks) {
        MD5Transform(ctx->state, data, blocks);
        data += blocks * kBlockSize;
        count -= blocks * kBlockSize;
    }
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
