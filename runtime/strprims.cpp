// The string primitives of compiled code: substrings, splitting, the
// concatenate and strip families, character classes and the conversions
// between long strings and Pascal or C strings.
#include "runtime/strprims.h"

#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/lstrstore.h"
#include "types/datamgr.h"

namespace {

// The longest C string taken from a caller's buffer: what a handle can hold.
constexpr int64 kMaxStrLen = INT32_MAX - int64(sizeof(int32));

// The bytes of a string input; a null handle reads as empty.
StrPiece Of(LStrHandle h) { return LStrPiece(reinterpret_cast<UHandle>(h)); }

// Makes out hold a followed by b (either may lie inside out's own block).
MgErr SetPieces(LStrHandle out, StrPiece a, StrPiece b) {
    return SetLStrPieces(reinterpret_cast<UHandle>(out), a, b);
}

// The length test comes first so that memcmp never reads past the end of text; an empty prefix
// matches any text without its pointer being used.
bool BeginsWith(StrPiece text, StrPiece prefix) {
    return prefix.n <= text.n && (prefix.n == 0 || memcmp(text.p, prefix.p, size_t(prefix.n)) == 0);
}

// Offset of the first CR or LF at or after from; n when none.
int32 LineEnd(const uint8 *p, int32 from, int32 n) {
    while (from < n && p[from] != '\r' && p[from] != '\n') from++;
    return from;
}

// The classes of the 7-bit character codes.
constexpr auto kLexTable = [] {
    // The array sits in a struct because a lambda cannot return a bare array; the whole table is
    // built at compile time.
    struct {
        uint8 c[128];
    } t{};
    for (int32 i = 0; i < 128; i++) {
        // Later tests override earlier ones, so their order matters: a tab (0x09) is first set to
        // kLexControl and then to kLexSpace. Codes that no test claims stay kLexPunct.
        uint8 k = kLexPunct;
        if (i < 0x20 || i == 0x7F) k = kLexControl;
        if ((i >= 0x09 && i <= 0x0D) || i == ' ') k = kLexSpace;
        if (i >= '0' && i <= '9') k = kLexDigit;
        if (i >= 'A' && i <= 'Z') k = kLexUpper;
        if (i >= 'a' && i <= 'z') k = kLexLower;
        t.c[i] = k;
    }
    return t;
}();

// The two zones have separate size calls, so the handle's zone has to be found first.
int32 HandleBlockSize(UHandle h) { return IsAZHandle(h) ? AZGetHandleSize(h) : DSGetHandleSize(h); }

}  // namespace

MgErr StoreStrBytes(void *slot, const uint8 *p, int32 len) { return SetLStrSlot(slot, PieceOf(p, len)); }

extern "C" MgErr SubString(LStrHandle s, int32 offset, int32 length, LStrHandle out) {
    const StrPiece all = Of(s);
    if (offset < 0) offset = 0;
    StrPiece piece;
    // The length is compared with what is left after offset, rather than by adding offset and
    // length, which could overflow. With 10 bytes, offset 7 and length 5, the piece is 3 bytes. An
    // offset at or past the end leaves the piece empty.
    if (offset < all.n && length > 0) piece = {all.p + offset, length < all.n - offset ? length : all.n - offset};
    return SetPieces(out, piece, {});
}

extern "C" MgErr SplitString(LStrHandle s, int32 offset, LStrHandle search, LStrHandle before,
                             LStrHandle after, int32 *position) {
    const StrPiece all = Of(s), key = Of(search);
    const int32 n = all.n;
    if (offset < 0) offset = 0;
    int32 pos = offset;
    if (key.n > 0) {
        // n stands for "not found" until memchr finds the first byte of search; later bytes of
        // search play no part. Searching "xayb" for "ab" therefore splits at 1.
        pos = n;
        if (offset < n) {
            const void *hit = memchr(all.p + offset, key.p[0], size_t(n - offset));
            if (hit) pos = int32(static_cast<const uint8 *>(hit) - all.p);
        }
    }
    // Catches a failed search as well as an offset at or past the end with an empty search. For 5
    // bytes, offset 5 and no search, *position is -1, before gets all 5 bytes and after is empty.
    if (pos >= n) {
        if (position) *position = -1;
        pos = n;
    } else if (position) {
        *position = pos;
    }
    // One handle given for both outputs can hold only one result, and the head is the one kept.
    if (before && before == after) after = nullptr;
    // Both pieces point into s's own block, so they hold good only until s is rewritten.
    const StrPiece head = PieceOf(all.p, pos), tail = PieceOf(all.p + pos, n - pos);
    // When an output is s itself, the other one is filled first, while s
    // still holds all of its bytes.
    if (after == s) {
        if (before) {
            MgErr err = SetPieces(before, head, {});
            if (err != mgNoErr) return err;
        }
        return SetPieces(after, tail, {});
    }
    // Here after is not s, but before may be, so before is written last.
    if (after) {
        MgErr err = SetPieces(after, tail, {});
        if (err != mgNoErr) return err;
    }
    return before ? SetPieces(before, head, {}) : mgNoErr;
}

extern "C" MgErr IndexConcat(LStrHandle s, int32 index, UHandle list, LStrHandle out) {
    StrPiece tail;
    if (index >= 0 && index < StrArrayCount(list)) tail = LStrPiece(StrArrayElement(list, index));
    return SetPieces(out, Of(s), tail);
}

extern "C" MgErr SelectConcat(LStrHandle s, int32 select, LStrHandle trueString, LStrHandle falseString,
                              LStrHandle out) {
    return SetPieces(out, Of(s), Of(select ? trueString : falseString));
}

extern "C" MgErr IndexLineConcat(int32 prefixLength, const uint8 *prefix, int32 line, int32 textLength,
                                 const uint8 *text, LStrHandle out) {
    StrPiece found;
    const StrPiece all = PieceOf(text, textLength);
    if (line >= 0) {
        int32 at = 0;
        bool exists = true;
        for (int32 k = 0; k < line; k++) {
            int32 end = LineEnd(all.p, at, all.n);
            if (end == all.n) {
                exists = false;
                break;
            }
            // The bound is tested before the byte after CR is read. The new position may equal
            // all.n, from which LineEnd simply returns all.n.
            at = end + ((all.p[end] == '\r' && end + 1 < all.n && all.p[end + 1] == '\n') ? 2 : 1);
        }
        if (exists) found = PieceOf(all.p + at, LineEnd(all.p, at, all.n) - at);
    }
    return SetPieces(out, PieceOf(prefix, prefixLength), found);
}

extern "C" MgErr IndexStrip(int32 length, const uint8 *text, const StridedStrList *list, int32 *index,
                            void *rest) {
    const StrPiece all = PieceOf(text, length);
    int32 match = -1;
    StrPiece matched;
    if (list && list->first) {
        const uint8 *first = static_cast<const uint8 *>(list->first);
        for (int32 k = 0; k < list->count; k++) {
            // The byte offset is worked out in 64 bits, since index times stride can exceed an
            // int32.
            StrPiece element = LStrPiece(LoadHandleSlot(first + int64(k) * list->stride));
            // The first match wins, not the longest: for "abc" and the list "a", "ab", the index
            // is 0 and the rest is "bc".
            if (BeginsWith(all, element)) {
                match = k;
                matched = element;
                break;
            }
        }
    }
    if (index) *index = match;
    if (!rest) return mgNoErr;
    // Without a match matched is still empty, so the whole text is stored.
    return StoreStrBytes(rest, all.p + matched.n, all.n - matched.n);
}

extern "C" MgErr SelectStrip(int32 length, const uint8 *text, int32 trueLength, const uint8 *trueText,
                             int32 falseLength, const uint8 *falseText, uint8 *selected, void *rest) {
    const StrPiece all = PieceOf(text, length);
    const StrPiece yes = PieceOf(trueText, trueLength), no = PieceOf(falseText, falseLength);
    int32 cut = 0;
    uint8 which = 0;
    // The true text is tested first and wins even when the false text is a longer match: "abc"
    // with "a" and "ab" gives 1 and "bc".
    if (BeginsWith(all, yes)) {
        which = 1;
        cut = yes.n;
    } else if (BeginsWith(all, no)) {
        cut = no.n;
    }
    if (selected) *selected = which;
    if (!rest) return mgNoErr;
    return StoreStrBytes(rest, all.p + cut, all.n - cut);
}

extern "C" int16 LexClass(int16 c) {
    // The high byte is dropped, so 0x0141 is classed as 0x41, an upper-case letter.
    uint8 b = uint8(c);
    return b < 0x80 ? int16(kLexTable.c[b]) : int16(kLexHighBit);
}

extern "C" MgErr LStrToXStr(LStrHandle s, void *dest, int32 flags) {
    if (!dest) return mgErrArg;
    bool pascal = flags & kXStrPascal;
    const StrPiece all = Of(s);
    int32 n = all.n;
    // The length of a Pascal string has to fit in its one leading byte.
    if (pascal && n > 255) n = 255;
    uint8 *to;
    if (flags & kXStrDirect) {
        to = static_cast<uint8 *>(dest);
    } else {
        // dest is the 4-byte slot of an AZ handle.
        UHandle h = LoadHandleSlot(dest);
        if (!h) {
            // The extra byte holds either the Pascal length or the closing NUL.
            h = AZNewHandle(n + 1);
            if (!h) return mgErrMemFull;
            StoreHandleSlot(dest, h);
        } else if (AZSetHandleSize(h, n + 1) != mgNoErr) {
            return mgErrMemFull;
        }
        // The block's address is read only after the resize, which may have moved it.
        to = *h;
    }
    if (pascal) {
        to[0] = uint8(n);
        if (n) MoveBlock(all.p, to + 1, n);
    } else {
        if (n) MoveBlock(all.p, to, n);
        to[n] = 0;
    }
    return mgNoErr;
}

extern "C" MgErr XStrToLStr(const void *source, void *out, int32 flags) {
    if (!out) return mgErrArg;
    bool pascal = flags & kXStrPascal;
    const uint8 *p = nullptr;
    // INT32_MAX also marks a direct source, whose real size is unknown.
    int32 limit = INT32_MAX;  // bytes that may be read at p
    if (flags & kXStrDirect) {
        p = static_cast<const uint8 *>(source);
    } else if (source) {
        // Here source is the handle itself, whereas LStrToXStr takes the address of a slot that
        // holds one.
        auto h = static_cast<UHandle>(const_cast<void *>(source));
        if (*h) {
            p = *h;
            limit = HandleBlockSize(h);
        }
    }
    StrPiece text;
    if (p && limit > 0) {
        if (pascal) {
            int32 n = p[0];
            // The length byte is not taken beyond the block: a length of 10 in a 6-byte block
            // gives 5 bytes.
            text = PieceOf(p + 1, n < limit - 1 ? n : limit - 1);
        } else if (limit == INT32_MAX) {
            // The scan stops at kMaxStrLen so that the text plus its length word still fits an
            // int32 size.
            text = PieceOf(p, int32(strnlen(reinterpret_cast<const char *>(p), size_t(kMaxStrLen))));
        } else {
            const void *nul = memchr(p, 0, size_t(limit));
            // When the block has no NUL, all of it is the text.
            text = PieceOf(p, nul ? int32(static_cast<const uint8 *>(nul) - p) : limit);
        }
    }
    return StoreStrBytes(out, text.p, text.n);
}
