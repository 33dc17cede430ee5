// The string layer: conversions between Pascal, long and C strings,
// comparison, copying, Pascal-string lists in handles, line-end conversion,
// wildcard matching, backslash codes and version text. Every manager and the
// run-time call these; characters are bytes and compare unsigned.
#include "platform/qbstring.h"

#include <cstring>
#include <utility>

#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"

static const char kDBSource[] = "strings";

namespace {

constexpr int32 kPStrMax = 255;
constexpr uint8 kCR = 13;
constexpr uint8 kLF = 10;

// The font whose character set steps the wildcard matcher: the application
// font.
constexpr int32 kMatchFont = 0;

// Native lengths and counts read and written at any alignment: LStrs and
// lists live inside typed data where 4-byte alignment is not guaranteed.
int32 LoadInt32(const void *p) {
    int32 v;
    memcpy(&v, p, sizeof v);
    return v;
}
void StoreInt32(void *p, int32 v) { memcpy(p, &v, sizeof v); }

// The parts of a counted record (LStr, CPStr, CLStr) are reached through
// byte offsets, never through members: the record may be unaligned.
const uint8 *Bytes(const void *p) { return static_cast<const uint8 *>(p); }
uint8 *Bytes(void *p) { return static_cast<uint8 *>(p); }
const uint8 *Body(const void *p) { return Bytes(p) + 4; }
uint8 *Body(void *p) { return Bytes(p) + 4; }

// Length of an LStr; a negative stored length counts as empty.
int32 LStrLength(const LStr *l) {
    int32 n = LoadInt32(l);
    return n < 0 ? 0 : n;
}

uint8 LowerByte(uint8 c) { return static_cast<uint8>(ToLower(c)); }
uint8 UpperByte(uint8 c) { return static_cast<uint8>(ToUpper(c)); }

// First differing byte over n bytes, with both bytes lowered when caseless.
int32 CompareBytes(const uint8 *a, const uint8 *b, int32 n, bool caseless) {
    for (int32 i = 0; i < n; i++) {
        if (a[i] == b[i]) continue;
        if (!caseless) return int32(a[i]) - int32(b[i]);
        uint8 la = LowerByte(a[i]), lb = LowerByte(b[i]);
        if (la != lb) return int32(la) - int32(lb);
    }
    return 0;
}

int32 ComparePStrs(ConstPStr a, ConstPStr b, bool caseless) {
    if (a == b) return 0;
    int32 la = a[0], lb = b[0];
    int32 r = CompareBytes(a + 1, b + 1, la < lb ? la : lb, caseless);
    return r ? r : la - lb;
}

int32 CompareLStrs(const LStr *a, const LStr *b, bool caseless) {
    if (a == b) return 0;
    int32 la = LStrLength(a), lb = LStrLength(b);
    int32 r = CompareBytes(Body(a), Body(b), la < lb ? la : lb, caseless);
    return r ? r : la - lb;
}

// Byte offset of element i of a CPStr, 0 <= i <= count. Summed in 64 bits:
// a count that claims more elements than any handle holds passes INT32_MAX.
int64 CPStrOffset(const CPStr *list, int32 i) {
    int64 off = 4;
    const uint8 *base = reinterpret_cast<const uint8 *>(list);
    for (int32 k = 0; k < i; k++) off += base[off] + 1;
    return off;
}

int32 CPStrCount(const CPStr *list) { return LoadInt32(list); }

uint8 *CPStrBytes(CPStrHandle h) { return Bytes(*h); }

bool ValidList(CPStrHandle h) {
    QB_ASSERT(h && *h);
    return h && *h;
}

// Step of one element of a CLStr whose string has length n.
int64 CLStrStep(int32 n) { return 4 + ((int64(n) + 3) & ~int64(3)); }

bool IsLineEnd(uint8 c) { return c == kCR || c == kLF; }

// Replaces every line end from offset to the end of the block with one line
// feed (a CR LF or LF CR pair counts as one line end) and sets the handle to
// the new size.
MgErr ConvertLineEnds(UHandle h, int32 offset, int32 isAZ) {
    QB_ASSERT(h && *h);
    if (!h || !*h) return mgErrArg;
    int32 size = isAZ ? AZGetHandleSize(h) : DSGetHandleSize(h);
    QB_ASSERT(offset >= 0 && offset <= size);
    if (offset < 0 || offset > size) return mgErrArg;
    uint8 *p = *h;
    int32 w = offset;
    for (int32 r = offset; r < size;) {
        uint8 c = p[r++];
        if (IsLineEnd(c)) {
            if (r < size && IsLineEnd(p[r]) && p[r] != c) r++;
            c = kLF;
        }
        p[w++] = c;
    }
    return isAZ ? AZSetHandleSize(h, w) : DSSetHandleSize(h, w);
}

// Matches the whole text against the whole pattern by walking the pattern
// once and keeping the set of text offsets its prefix can end at: one pass
// over the text per literal run, '?', escaped character or star, so that
// no pattern (a run of stars, "*a*a*a...") costs more than the pattern's
// length times the text's.
struct WildCardMatcher {
    WildCardCompareProc compare;
    uint8 escape;
    uint8 excluded;

    bool Match(const uint8 *pat, int32 plen, const uint8 *text, int32 tlen) const;
};

// The offset of the character after the one at offset, kept within limit.
int32 NextCharIn(const uint8 *s, int32 offset, int32 limit) {
    int32 next = gPlatformHooks.nextChar(s, offset, kMatchFont);
    return next <= offset ? offset + 1 : (next > limit ? limit : next);
}

// A set of text offsets 0..n, one bit each.
struct OffsetSet {
    uint64 *words;
    int32 count;
    bool Has(int32 t) const { return (words[t >> 6] >> (t & 63)) & 1; }
    void Add(int32 t) { words[t >> 6] |= uint64(1) << (t & 63); }
    void Clear() { memset(words, 0, size_t(count) * sizeof(uint64)); }
    bool Empty() const {
        for (int32 i = 0; i < count; i++)
            if (words[i]) return false;
        return true;
    }
};

bool WildCardMatcher::Match(const uint8 *pat, int32 plen, const uint8 *text, int32 tlen) const {
    // Texts up to kLocalText characters (the longest path the system opens)
    // need no allocation.
    constexpr int32 kLocalText = 4096;
    constexpr int32 kLocalWords = kLocalText / 64 + 1;
    uint64 local[2 * kLocalWords];
    const int32 words = tlen / 64 + 1;
    UPtr heap = nullptr;
    if (words > kLocalWords) {
        heap = AZNewPtr(2 * words * int32(sizeof(uint64)));
        if (!heap) return false;
    }
    struct Free {
        UPtr p;
        ~Free() {
            if (p) AZDisposePtr(p);
        }
    } freeHeap{heap};
    uint64 *base = heap ? reinterpret_cast<uint64 *>(heap) : local;
    // cur holds the offsets the pattern read so far can end at.
    OffsetSet cur{base, words}, next{base + words, words};
    cur.Clear();
    cur.Add(0);
    auto advance = [&] {
        std::swap(cur, next);
        return !cur.Empty();
    };

    int32 pp = 0;
    while (pp < plen) {
        int32 run = pp;
        const bool special = FindWildCardMatchCh(pat, &run, plen, escape);
        if (run > pp) {
            const int32 n = run - pp;
            next.Clear();
            for (int32 t = 0; t + n <= tlen; t++)
                if (cur.Has(t) &&
                    compare(reinterpret_cast<const char *>(pat + pp), reinterpret_cast<const char *>(text + t), n) == 0)
                    next.Add(t + n);
            if (!advance()) return false;
            pp = run;
        }
        if (!special) break;

        const uint8 c = pat[pp];
        next.Clear();
        if (c == '?') {
            for (int32 t = 0; t < tlen; t++)
                if (cur.Has(t) && !(excluded && text[t] == excluded)) next.Add(NextCharIn(text, t, tlen));
            pp = NextCharIn(pat, pp, plen);
        } else if (c == escape) {
            // An escape at the very end of the pattern stands for itself.
            const int32 at = plen - pp > 1 ? NextCharIn(pat, pp, plen) : pp;
            const int32 n = NextCharIn(pat, at, plen) - at;
            for (int32 t = 0; t + n <= tlen; t++)
                if (cur.Has(t) &&
                    StrNEqual(reinterpret_cast<const char *>(pat + at), reinterpret_cast<const char *>(text + t), n))
                    next.Add(t + n);
            pp = at + n;
        } else {
            // A star; a second star right behind it may also span the
            // excluded character, which a single star stops at (unless it is
            // 128 or above, which may be part of a character).
            int32 skip = NextCharIn(pat, pp, plen);
            const bool doubleStar = skip < plen && pat[skip] == '*';
            if (doubleStar) skip = NextCharIn(pat, skip, plen);
            pp = skip;
            if (pp == plen && !doubleStar && excluded) {
                // A final single star: the rest of the text without the
                // excluded character at all.
                for (int32 t = 0; t <= tlen; t++)
                    if (cur.Has(t) && memchr(text + t, excluded, size_t(tlen - t)) == nullptr) return true;
                return false;
            }
            const bool stops = !doubleStar && excluded && excluded < 128;
            bool reach = false;
            for (int32 t = 0; t <= tlen;) {
                reach = reach || cur.Has(t);
                if (reach) next.Add(t);
                if (t == tlen) break;
                if (reach && stops && text[t] == excluded) {
                    reach = false;
                    t++;
                } else {
                    t = reach ? NextCharIn(text, t, tlen) : t + 1;
                }
            }
        }
        if (!advance()) return false;
    }
    return cur.Has(tlen);
}

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int32 UpperHexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

// ---------------------------------------------------------------------------
// Conversions

extern "C" int32 PToCStr(ConstPStr p, CStr c) {
    int32 n = p[0];
    MoveBlock(p + 1, c, n);
    c[n] = '\0';
    return n;
}

extern "C" int32 CToPStr(ConstCStr c, PStr p) {
    int32 n = int32(strnlen(c, kPStrMax));
    MoveBlock(c, p + 1, n);
    p[0] = uint8(n);
    return n;
}

extern "C" int32 LToPStr(const LStr *l, PStr p) {
    int32 n = LStrLength(l);
    if (n > kPStrMax) n = kPStrMax;
    MoveBlock(Body(l), p + 1, n);
    p[0] = uint8(n);
    return n;
}

// The characters move before the length is stored: in a shared buffer the
// length field overlaps the source's first characters.
extern "C" void PToLStr(ConstPStr p, LStrPtr l) {
    int32 n = p[0];
    MoveBlock(p + 1, Body(l), n);
    StoreInt32(l, n);
}

extern "C" void LToCStr(const LStr *l, CStr c) {
    int32 n = LStrLength(l);
    MoveBlock(Body(l), c, n);
    c[n] = '\0';
}

extern "C" PStr TempCToPStr(ConstCStr c) {
    static uint8 buffer[256];
    CToPStr(c, buffer);
    return buffer;
}

// ---------------------------------------------------------------------------
// Copying and concatenation

extern "C" PStr PStrCpy(PStr dst, ConstPStr src) {
    MoveBlock(src, dst, int32(src[0]) + 1);
    return dst;
}

// Copies at most n bytes (length byte included), for a destination of n
// bytes; n <= 0 leaves the destination alone.
extern "C" PStr PStrNCpy(PStr dst, ConstPStr src, int32 n) {
    int32 count = int32(src[0]) + 1;
    if (n < count) count = n;
    if (count <= 0) return dst;
    MoveBlock(src, dst, count);
    dst[0] = uint8(count - 1);
    return dst;
}

extern "C" int32 PStrCat(PStr dst, ConstPStr src) {
    int32 old = dst[0], add = src[0];
    if (old + add > kPStrMax) add = kPStrMax - old;
    MoveBlock(src + 1, dst + 1 + old, add);
    dst[0] = uint8(old + add);
    return old + add;
}

/*
 * LStrCatEfficient --
 *   Appends src to the LStr in the AZ handle h, growing the block only when
 *   it is smaller than the joined string needs; never shrinks it. src may lie
 *   inside h's own block. Returns the resize error, the string unchanged.
 */
extern "C" MgErr LStrCatEfficient(LStrHandle h, const LStr *src) {
    QB_ASSERT(h && *h && src);
    if (!h || !*h || !src) return mgErrArg;
    UHandle uh = reinterpret_cast<UHandle>(h);
    int32 old = LStrLength(*h), add = LStrLength(src);
    int64 need = int64(old) + add + 4;
    if (need > INT32_MAX) return mgErrMemFull;
    if (AZGetHandleSize(uh) < need) {
        // The source may be this very block, which can move when it grows.
        const uint8 *block = *uh;
        const uint8 *s = reinterpret_cast<const uint8 *>(src);
        bool inside = s >= block && s < block + AZGetHandleSize(uh);
        ptrdiff_t srcOffset = s - block;
        MgErr err = AZSetHandleSize(uh, int32(need));
        if (err) return err;
        if (inside) src = reinterpret_cast<const LStr *>(*uh + srcOffset);
    }
    MoveBlock(Body(src), Body(*h) + old, add);
    StoreInt32(*h, old + add);
    return mgNoErr;
}

extern "C" MgErr LStrCat(LStrHandle h, const LStr *src) {
    MgErr err = LStrCatEfficient(h, src);
    if (err) return err;
    return AZSetHandleSize(reinterpret_cast<UHandle>(h), LStrLength(*h) + 4);
}

// ---------------------------------------------------------------------------
// Comparison

extern "C" int32 PStrCmp(ConstPStr a, ConstPStr b) { return ComparePStrs(a, b, false); }
extern "C" int32 PStrCaseCmp(ConstPStr a, ConstPStr b) { return ComparePStrs(a, b, true); }
extern "C" bool PStrEqual(ConstPStr a, ConstPStr b) { return a[0] == b[0] && PStrCmp(a, b) == 0; }
extern "C" bool PStrCaseEqual(ConstPStr a, ConstPStr b) { return a[0] == b[0] && PStrCaseCmp(a, b) == 0; }

extern "C" int32 PPStrCmp(const void *a, const void *b) {
    return PStrCmp(*static_cast<const ConstPStr *>(a), *static_cast<const ConstPStr *>(b));
}
extern "C" int32 PPStrCaseCmp(const void *a, const void *b) {
    return PStrCaseCmp(*static_cast<const ConstPStr *>(a), *static_cast<const ConstPStr *>(b));
}

extern "C" int32 LStrCmp(const LStr *a, const LStr *b) { return CompareLStrs(a, b, false); }
extern "C" int32 LStrCaseCmp(const LStr *a, const LStr *b) { return CompareLStrs(a, b, true); }

// Caseless comparison of at most n characters, stopping where either string
// ends; the one that ends first is smaller.
extern "C" int32 StrNCaseCmp(ConstCStr a, ConstCStr b, int32 n) {
    for (int32 i = 0; i < n; i++) {
        uint8 la = LowerByte(uint8(a[i])), lb = LowerByte(uint8(b[i]));
        if (la != lb) return int32(la) - int32(lb);
        if (la == 0) return 0;
    }
    return 0;
}

extern "C" bool StrNCaseEqual(ConstCStr a, ConstCStr b, int32 n) { return StrNCaseCmp(a, b, n) == 0; }

extern "C" int32 BlockCmp(const void *a, const void *b, int32 n) {
    return CompareBytes(static_cast<const uint8 *>(a), static_cast<const uint8 *>(b), n, false);
}

extern "C" int32 CPStrCmp(const CPStr *a, const CPStr *b) {
    int32 ca = CPStrCount(a), cb = CPStrCount(b);
    const uint8 *pa = Body(a), *pb = Body(b);
    for (int32 i = 0; i < ca && i < cb; i++) {
        int32 r = PStrCmp(pa, pb);
        if (r) return r;
        pa += pa[0] + 1;
        pb += pb[0] + 1;
    }
    return ca - cb;
}

extern "C" bool CPStrEqual(const CPStr *a, const CPStr *b) {
    return CPStrCount(a) == CPStrCount(b) && CPStrCmp(a, b) == 0;
}

// ---------------------------------------------------------------------------
// Case and cleaning

extern "C" void TextToUpper(uint8 *bytes, int32 n) {
    for (int32 i = 0; i < n; i++) bytes[i] = UpperByte(bytes[i]);
}

extern "C" void TextToLower(uint8 *bytes, int32 n) {
    for (int32 i = 0; i < n; i++) bytes[i] = LowerByte(bytes[i]);
}

// A null string handle is the empty string of typed data.
extern "C" void RTToUpper(LStrHandle h) {
    if (h && *h) TextToUpper(Body(*h), LStrLength(*h));
}

extern "C" void RTToLower(LStrHandle h) {
    if (h && *h) TextToLower(Body(*h), LStrLength(*h));
}

extern "C" PStr CleanPStr(PStr p) {
    for (int32 i = 1; i <= p[0]; i++)
        if (p[i] == '\n' || p[i] == '\t') p[i] = ' ';
    return p;
}

// The suffix is given in lower case; only the string's case is ignored.
extern "C" bool PStrEndsWith(ConstPStr p, ConstCStr lowerSuffix) {
    size_t n = strlen(lowerSuffix);
    if (n > p[0]) return false;
    const uint8 *tail = p + 1 + p[0] - n;
    for (size_t i = 0; i < n; i++)
        if (LowerByte(tail[i]) != uint8(lowerSuffix[i])) return false;
    return true;
}

extern "C" ConstPStr StrPoundIndex(const void *body, int32 i) {
    const uint8 *b = static_cast<const uint8 *>(body);
    int32 count = GetAWord(b);
    if (i < 0 || i >= count) return nullptr;
    const uint8 *p = b + 2;
    for (int32 k = 0; k < i; k++) p += p[0] + 1;
    return p;
}

// ---------------------------------------------------------------------------
// Lists of Pascal strings in handles

// The list's size, or INT32_MAX when the sum passes it (no handle holds such
// a list, so growing it is refused as memory full).
extern "C" int32 CPStrSize(const CPStr *list) {
    int64 size = CPStrOffset(list, CPStrCount(list));
    return size > INT32_MAX ? INT32_MAX : int32(size);
}

extern "C" PStr CPStrIndex(CPStrHandle h, int32 i) {
    if (!ValidList(h)) return nullptr;
    i = Pin(i, 0, CPStrCount(*h) - 1);
    return CPStrBytes(h) + CPStrOffset(*h, i);
}

extern "C" MgErr CPStrInsert(CPStrHandle h, ConstPStr s, int32 i) { return CPStrInsertEfficient(h, s, i, 1); }

/*
 * CPStrInsertEfficient --
 *   Inserts a copy of s before element i (clamped to 0..count). With exact
 *   set, the handle becomes exactly the list's new size; otherwise it grows
 *   only when too small, keeping spare room. s may be an element of the list
 *   itself. A failed resize returns its error, the list unchanged.
 */
extern "C" MgErr CPStrInsertEfficient(CPStrHandle h, ConstPStr s, int32 i, int32 exact) {
    QB_ASSERT(s);
    if (!ValidList(h) || !s) return mgErrArg;
    uint8 copy[256];
    PStrCpy(copy, s);
    UHandle uh = reinterpret_cast<UHandle>(h);
    int32 count = CPStrCount(*h);
    i = Pin(i, 0, count);
    int64 size = CPStrOffset(*h, count);
    int32 add = int32(copy[0]) + 1;
    int64 newSize = size + add;
    if (newSize > INT32_MAX) return mgErrMemFull;
    if (exact || AZGetHandleSize(uh) < newSize) {
        MgErr err = AZSetHandleSize(uh, int32(newSize));
        if (err) return err;
    }
    uint8 *base = CPStrBytes(h);
    int64 off = CPStrOffset(*h, i);
    MoveBlock(base + off, base + off + add, int32(size - off));
    MoveBlock(copy, base + off, add);
    StoreInt32(*h, count + 1);
    return mgNoErr;
}

extern "C" CPStrHandle CPStrRemove(CPStrHandle h, int32 i) {
    if (!ValidList(h)) return h;
    int32 count = CPStrCount(*h);
    QB_ASSERT(count > 0);
    if (count <= 0) return h;
    i = Pin(i, 0, count - 1);
    uint8 *base = CPStrBytes(h);
    int64 size = CPStrOffset(*h, count);
    // A list beyond INT32_MAX bytes cannot lie in a handle.
    bool listFitsAHandle = size <= INT32_MAX;
    QB_ASSERT(listFitsAHandle);
    if (!listFitsAHandle) return h;
    int64 off = CPStrOffset(*h, i);
    int32 len = int32(base[off]) + 1;
    MoveBlock(base + off + len, base + off, int32(size - off - len));
    // Shrinking cannot fail in a way that loses data: the list is complete
    // within the smaller size either way.
    AZSetHandleSize(reinterpret_cast<UHandle>(h), int32(size - len));
    StoreInt32(*h, count - 1);
    return h;
}

/*
 * CPStrReplace --
 *   Replaces element i (clamped) with a copy of s, which may be an element
 *   of the list itself. A longer string grows the handle first (a failure
 *   returns its error, the list unchanged); a shorter one shrinks it after
 *   the tail has moved down.
 */
extern "C" MgErr CPStrReplace(CPStrHandle h, ConstPStr s, int32 i) {
    QB_ASSERT(s);
    if (!ValidList(h) || !s) return mgErrArg;
    int32 count = CPStrCount(*h);
    QB_ASSERT(count > 0);
    if (count <= 0) return mgErrArg;
    uint8 copy[256];
    PStrCpy(copy, s);
    UHandle uh = reinterpret_cast<UHandle>(h);
    i = Pin(i, 0, count - 1);
    int64 size = CPStrOffset(*h, count);
    int64 off = CPStrOffset(*h, i);
    int32 oldLen = int32(CPStrBytes(h)[off]) + 1;
    int32 newLen = int32(copy[0]) + 1;
    int64 newSize = size - oldLen + newLen;
    if (size > INT32_MAX || newSize > INT32_MAX) return mgErrMemFull;
    if (newLen > oldLen && AZGetHandleSize(uh) < newSize) {
        MgErr err = AZSetHandleSize(uh, int32(newSize));
        if (err) return err;
    }
    uint8 *base = CPStrBytes(h);
    MoveBlock(base + off + oldLen, base + off + newLen, int32(size - off - oldLen));
    MoveBlock(copy, base + off, newLen);
    if (newLen < oldLen) return AZSetHandleSize(uh, int32(newSize));
    return mgNoErr;
}

extern "C" CPStrHandle CPStrClear(CPStrHandle h) {
    if (!ValidList(h)) return h;
    if (AZSetHandleSize(reinterpret_cast<UHandle>(h), 5) != mgNoErr) return h;
    StoreInt32(*h, 1);
    Body(*h)[0] = 0;
    return h;
}

extern "C" LStrPtr CLStrIndex(const CLStr *list, int32 i) {
    QB_ASSERT(list);
    if (!list) return nullptr;
    i = Pin(i, 0, LoadInt32(list) - 1);
    const uint8 *p = Body(list);
    for (int32 k = 0; k < i; k++) p += CLStrStep(LoadInt32(p));
    return reinterpret_cast<LStrPtr>(const_cast<uint8 *>(p));
}

/*
 * StdToCLStr --
 *   Converts a CLStr read from a resource (big-endian count and lengths)
 *   into the native form in place. The whole list is checked first against
 *   the handle's size: every length word and every string must lie inside
 *   it (the padding of the last string may be missing). Returns h, or null
 *   when the list does not fit, leaving it untouched.
 */
extern "C" UHandle StdToCLStr(UHandle h) {
    if (!h || !*h) return nullptr;
    int64 size = AZGetHandleSize(h);
    uint8 *base = *h;
    if (size < 4) return nullptr;
    int32 count = GetALong(base);
    if (count < 0) return nullptr;
    int64 off = 4;
    for (int32 k = 0; k < count; k++) {
        if (off + 4 > size) return nullptr;
        int32 n = GetALong(base + off);
        if (n < 0 || off + 4 + n > size) return nullptr;
        off += CLStrStep(n);
    }
    StoreInt32(base, count);
    off = 4;
    for (int32 k = 0; k < count; k++) {
        int32 n = GetALong(base + off);
        StoreInt32(base + off, n);
        off += CLStrStep(n);
    }
    return h;
}

// ---------------------------------------------------------------------------
// Line ends. The native and the exchanged forms are the same here, so both
// directions make every line end one line feed.

extern "C" MgErr StrHConvertToNative(UHandle h, int32 offset, int32 isAZ) {
    return ConvertLineEnds(h, offset, isAZ);
}

extern "C" MgErr StrHConvertFromNative(UHandle h, int32 offset, int32 isAZ) {
    return ConvertLineEnds(h, offset, isAZ);
}

// ---------------------------------------------------------------------------
// Wildcard matching

/*
 * MatchWildCardPattern --
 *   True when the whole text matches the whole pattern: '?' matches one
 *   character, '*' any run, "**" any run including the excluded character,
 *   which '?' and a single '*' never match; the escape character makes the
 *   next pattern character literal. Literal runs compare with compare.
 */
extern "C" bool MatchWildCardPattern(const uint8 *pattern, const uint8 *text, int32 patternLength,
                                     int32 textLength, WildCardCompareProc compare, uint8 escape,
                                     uint8 excluded) {
    if (patternLength < 0 || textLength < 0) return false;
    WildCardMatcher m{compare ? compare : StrNCmp, escape ? escape : uint8('\\'), excluded};
    return m.Match(pattern, patternLength, text, textLength);
}

extern "C" bool FindWildCardMatchCh(const uint8 *pattern, int32 *index, int32 length, uint8 escape) {
    while (*index < length) {
        uint8 c = pattern[*index];
        if (c == '*' || c == '?' || c == escape) return true;
        *index = gPlatformHooks.nextChar(pattern, *index, kMatchFont);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Backslash codes

/*
 * ScanForBackslash --
 *   Decodes one character at *cursor (which must be before end) and moves
 *   the cursor past what it used: \b \f \n \r \s \t, one or two upper-case
 *   hex digits after a backslash, or any other character after a backslash
 *   stands for that character. Returns the character (0..255).
 */
extern "C" int32 ScanForBackslash(const char **cursor, const char *end) {
    const char *p = *cursor;
    if (p >= end) return 0;
    if (*p != '\\' || p + 1 >= end) {
        *cursor = p + 1;
        return uint8(*p);
    }
    char c = p[1];
    p += 2;
    int32 result;
    switch (c) {
        case 'b': result = 8; break;
        case 'f': result = 12; break;
        case 'n': result = 10; break;
        case 'r': result = 13; break;
        case 's': result = 32; break;
        case 't': result = 9; break;
        default:
            if (IsUpperHexDigit(c)) {
                result = UpperHexValue(c);
                if (p < end && IsUpperHexDigit(*p)) result = result * 16 + UpperHexValue(*p++);
            } else {
                result = uint8(c);
            }
    }
    *cursor = p;
    return result;
}

/*
 * ExpandToBackslash --
 *   Writes c in backslash form at *cursor and advances it (with a null
 *   cursor it only counts). Returns the number of bytes: 1, 2 or 3.
 */
extern "C" int32 ExpandToBackslash(char **cursor, int32 c) {
    char out[3];
    int32 n = 2;
    uint8 b = uint8(c);
    out[0] = '\\';
    switch (b) {
        case 8: out[1] = 'b'; break;
        case 9: out[1] = 't'; break;
        case 10: out[1] = 'n'; break;
        case 12: out[1] = 'f'; break;
        case 13: out[1] = 'r'; break;
        case 32: out[1] = 's'; break;
        case '\\': out[1] = '\\'; break;
        default:
            if (b < 32 || b > 126) {
                out[1] = HexChar(b >> 4);
                out[2] = HexChar(b);
                n = 3;
            } else {
                out[0] = char(b);
                n = 1;
            }
    }
    if (cursor) {
        memcpy(*cursor, out, size_t(n));
        *cursor += n;
    }
    return n;
}

extern "C" char HexChar(int32 n) { return "0123456789ABCDEF"[n & 15]; }

// ---------------------------------------------------------------------------
// Version text

/*
 * BuildVersStr --
 *   Formats a packed version (BCD major byte, minor and bug-fix nibbles,
 *   stage byte, BCD build byte) as a Pascal string such as 5.0.1 or 5.0d7.
 *   Returns the version.
 */
extern "C" uint32 BuildVersStr(uint32 version, PStr text) {
    uint8 *out = text + 1;
    int32 n = 0;
    int32 majorHigh = (version >> 28) & 15, majorLow = (version >> 24) & 15;
    int32 minor = (version >> 20) & 15, fix = (version >> 16) & 15;
    int32 stage = (version >> 8) & 0xFF;
    int32 buildHigh = (version >> 4) & 15, buildLow = version & 15;
    if (majorHigh) out[n++] = uint8(HexChar(majorHigh));
    out[n++] = uint8(HexChar(majorLow));
    out[n++] = '.';
    out[n++] = uint8(HexChar(minor));
    if (fix) {
        out[n++] = '.';
        out[n++] = uint8(HexChar(fix));
    }
    char letter = stage == 0x20 ? 'd' : stage == 0x40 ? 'a' : stage == 0x60 ? 'b' : 0;
    if (letter) {
        out[n++] = uint8(letter);
        if (buildHigh) out[n++] = uint8(HexChar(buildHigh));
        if (buildHigh || buildLow) out[n++] = uint8(HexChar(buildLow));
    }
    text[0] = uint8(n);
    return version;
}
