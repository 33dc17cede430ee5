// The string primitives of compiled code: substrings, splitting, the
// concatenate and strip families, character classes and the conversions
// between long strings and Pascal or C strings.
#include "runtime/strprims.h"

#include <cstring>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

// The longest string a handle can hold: its length word and bytes within
// int32.
constexpr int64 kMaxStrLen = INT32_MAX - int64(sizeof(int32));

// A byte range one piece of a result comes from.
struct Bytes {
    const uint8 *p = nullptr;
    int32 n = 0;
};

int32 Len(LStrHandle h) {
    if (!h || !*h) return 0;
    int32 n = (*h)->cnt;
    return n > 0 ? n : 0;
}

Bytes Of(LStrHandle h) { return {h && *h ? (*h)->str : nullptr, Len(h)}; }

Bytes Range(const uint8 *p, int32 n) { return p && n > 0 ? Bytes{p, n} : Bytes{}; }

// Sets h's length to n, resizing the block only when the length changes.
MgErr SetLen(LStrHandle h, int32 n) {
    if ((*h)->cnt != n) {
        MgErr err = DSSetHandleSize(reinterpret_cast<UHandle>(h), n + int32(sizeof(int32)));
        if (err != mgNoErr) return err;
        (*h)->cnt = n;
    }
    return mgNoErr;
}

// Makes out hold a followed by b. Either piece may lie inside out's own
// block (the usual case: out is also the input): the pieces are then moved
// before a shrinking resize or after a growing one, and anything more
// tangled goes through a copy.
MgErr SetPieces(LStrHandle out, Bytes a, Bytes b) {
    if (!out || !*out) return mgErrArg;
    int64 total = int64(a.n) + b.n;
    if (total > kMaxStrLen) return mgErrMemFull;
    const uint8 *base = reinterpret_cast<const uint8 *>(*out);
    int32 size = DSGetHandleSize(reinterpret_cast<UHandle>(out));
    auto inside = [&](const Bytes &x) { return x.n > 0 && x.p >= base && x.p < base + size; };
    bool aIn = inside(a), bIn = inside(b);
    if (!aIn && !bIn) {
        MgErr err = SetLen(out, int32(total));
        if (err != mgNoErr) return err;
        if (a.n) MoveBlock(a.p, (*out)->str, a.n);
        if (b.n) MoveBlock(b.p, (*out)->str + a.n, b.n);
        return mgNoErr;
    }
    const uint8 *start = (*out)->str;
    bool aInPlace = !a.n || (aIn && a.p == start);
    if (!aInPlace && !b.n) {
        // A range of out itself becomes all of it: move, then shrink.
        MoveBlock(a.p, (*out)->str, a.n);
        return SetLen(out, int32(total));
    }
    if (aInPlace) {
        // a already stands where it belongs; b comes from out or elsewhere.
        int32 bOff = bIn ? int32(b.p - base) : 0;
        bool shrinking = total < Len(out);
        if (bIn && shrinking) MoveBlock(b.p, (*out)->str + a.n, b.n);
        MgErr err = SetLen(out, int32(total));
        if (err != mgNoErr) return err;
        if (b.n && !(bIn && shrinking))
            MoveBlock(bIn ? reinterpret_cast<const uint8 *>(*out) + bOff : b.p, (*out)->str + a.n, b.n);
        return mgNoErr;
    }
    std::vector<uint8> copy(static_cast<size_t>(total));
    if (a.n) memcpy(copy.data(), a.p, size_t(a.n));
    if (b.n) memcpy(copy.data() + a.n, b.p, size_t(b.n));
    MgErr err = SetLen(out, int32(total));
    if (err != mgNoErr) return err;
    MoveBlock(copy.data(), (*out)->str, int32(total));
    return mgNoErr;
}

// The handle in a 4-byte slot of typed data.
LStrHandle SlotString(const void *slot) {
    uint32 v;
    memcpy(&v, slot, sizeof v);
    return reinterpret_cast<LStrHandle>(HandleSlot::SlotValueToHandle(v));
}

bool BeginsWith(Bytes text, Bytes prefix) {
    return prefix.n <= text.n && (prefix.n == 0 || memcmp(text.p, prefix.p, size_t(prefix.n)) == 0);
}

// Offset of the first CR or LF at or after from; n when none.
int32 LineEnd(const uint8 *p, int32 from, int32 n) {
    while (from < n && p[from] != '\r' && p[from] != '\n') from++;
    return from;
}

// The classes of the 7-bit character codes.
constexpr auto kLexTable = [] {
    struct {
        uint8 c[128];
    } t{};
    for (int32 i = 0; i < 128; i++) {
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

int32 HandleBlockSize(UHandle h) { return IsAZHandle(h) ? AZGetHandleSize(h) : DSGetHandleSize(h); }

}  // namespace

MgErr StoreStrBytes(LStrHandle *h, const uint8 *p, int32 len) {
    if (!h) return mgErrArg;
    Bytes b = Range(p, len);
    if (!*h) {
        if (int64(b.n) > kMaxStrLen) return mgErrMemFull;
        auto fresh = reinterpret_cast<LStrHandle>(DSNewHandle(b.n + int32(sizeof(int32))));
        if (!fresh) return mgErrMemFull;
        if (b.n) MoveBlock(b.p, (*fresh)->str, b.n);
        (*fresh)->cnt = b.n;
        *h = fresh;
        return mgNoErr;
    }
    return SetPieces(*h, b, {});
}

extern "C" MgErr SubString(LStrHandle s, int32 offset, int32 length, LStrHandle out) {
    int32 n = Len(s);
    if (offset < 0) offset = 0;
    Bytes piece;
    if (offset < n && length > 0) piece = {(*s)->str + offset, length < n - offset ? length : n - offset};
    return SetPieces(out, piece, {});
}

extern "C" MgErr SplitString(LStrHandle s, int32 offset, LStrHandle search, LStrHandle before,
                             LStrHandle after, int32 *position) {
    int32 n = Len(s);
    if (offset < 0) offset = 0;
    int32 pos = offset;
    if (Len(search) > 0) {
        pos = n;
        if (offset < n) {
            const void *hit = memchr((*s)->str + offset, (*search)->str[0], size_t(n - offset));
            if (hit) pos = int32(static_cast<const uint8 *>(hit) - (*s)->str);
        }
    }
    if (pos >= n) {
        if (position) *position = -1;
        pos = n;
    } else if (position) {
        *position = pos;
    }
    if (before && before == after) after = nullptr;
    // When an output is s itself, the other one is filled first, while s
    // still holds all of its bytes.
    if (after == s) {
        if (before) {
            MgErr err = SetPieces(before, Range(n ? (*s)->str : nullptr, pos), {});
            if (err != mgNoErr) return err;
        }
        return SetPieces(after, Range(n ? (*s)->str + pos : nullptr, n - pos), {});
    }
    if (after) {
        MgErr err = SetPieces(after, Range(n ? (*s)->str + pos : nullptr, n - pos), {});
        if (err != mgNoErr) return err;
    }
    return before ? SetPieces(before, Range(n ? (*s)->str : nullptr, pos), {}) : mgNoErr;
}

extern "C" MgErr IndexConcat(LStrHandle s, int32 index, UHandle list, LStrHandle out) {
    Bytes tail;
    if (list && *list && index >= 0) {
        int32 count = *reinterpret_cast<const int32 *>(*list);
        int32 room = (DSGetHandleSize(list) - int32(sizeof(int32))) / int32(sizeof(uint32));
        if (count > room) count = room;
        if (index < count) tail = Of(SlotString(*list + sizeof(int32) + size_t(index) * sizeof(uint32)));
    }
    return SetPieces(out, Of(s), tail);
}

extern "C" MgErr SelectConcat(LStrHandle s, int32 select, LStrHandle trueString, LStrHandle falseString,
                              LStrHandle out) {
    return SetPieces(out, Of(s), Of(select ? trueString : falseString));
}

extern "C" MgErr IndexLineConcat(int32 prefixLength, const uint8 *prefix, int32 line, int32 textLength,
                                 const uint8 *text, LStrHandle out) {
    Bytes found;
    Bytes all = Range(text, textLength);
    if (line >= 0) {
        int32 at = 0;
        bool exists = true;
        for (int32 k = 0; k < line; k++) {
            int32 end = LineEnd(all.p, at, all.n);
            if (end == all.n) {
                exists = false;
                break;
            }
            at = end + ((all.p[end] == '\r' && end + 1 < all.n && all.p[end + 1] == '\n') ? 2 : 1);
        }
        if (exists) found = Range(all.p + at, LineEnd(all.p, at, all.n) - at);
    }
    return SetPieces(out, Range(prefix, prefixLength), found);
}

extern "C" MgErr IndexStrip(int32 length, const uint8 *text, const StridedStrList *list, int32 *index,
                            LStrHandle *rest) {
    Bytes all = Range(text, length);
    int32 match = -1;
    Bytes matched;
    if (list && list->first) {
        const uint8 *first = reinterpret_cast<const uint8 *>(list->first);
        for (int32 k = 0; k < list->count; k++) {
            Bytes element = Of(SlotString(first + int64(k) * list->stride));
            if (BeginsWith(all, element)) {
                match = k;
                matched = element;
                break;
            }
        }
    }
    if (index) *index = match;
    if (!rest) return mgNoErr;
    return StoreStrBytes(rest, all.p + matched.n, all.n - matched.n);
}

extern "C" MgErr SelectStrip(int32 length, const uint8 *text, int32 trueLength, const uint8 *trueText,
                             int32 falseLength, const uint8 *falseText, uint8 *selected, LStrHandle *rest) {
    Bytes all = Range(text, length);
    Bytes yes = Range(trueText, trueLength), no = Range(falseText, falseLength);
    int32 cut = 0;
    uint8 which = 0;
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
    uint8 b = uint8(c);
    return b < 0x80 ? int16(kLexTable.c[b]) : int16(kLexHighBit);
}

extern "C" MgErr LStrToXStr(LStrHandle s, void *dest, int32 flags) {
    if (!dest) return mgErrArg;
    bool pascal = flags & kXStrPascal;
    int32 n = Len(s);
    if (pascal && n > 255) n = 255;
    uint8 *to;
    if (flags & kXStrDirect) {
        to = static_cast<uint8 *>(dest);
    } else {
        auto *hp = static_cast<UHandle *>(dest);
        if (!*hp) {
            UHandle h = AZNewHandle(n + 1);
            if (!h) return mgErrMemFull;
            *hp = h;
        } else if (AZSetHandleSize(*hp, n + 1) != mgNoErr) {
            return mgErrMemFull;
        }
        to = **hp;
    }
    if (pascal) {
        to[0] = uint8(n);
        if (n) MoveBlock((*s)->str, to + 1, n);
    } else {
        if (n) MoveBlock((*s)->str, to, n);
        to[n] = 0;
    }
    return mgNoErr;
}

extern "C" MgErr XStrToLStr(const void *source, LStrHandle *out, int32 flags) {
    if (!out) return mgErrArg;
    bool pascal = flags & kXStrPascal;
    const uint8 *p = nullptr;
    int32 limit = INT32_MAX;  // bytes that may be read at p
    if (flags & kXStrDirect) {
        p = static_cast<const uint8 *>(source);
    } else if (source) {
        auto h = static_cast<UHandle>(const_cast<void *>(source));
        if (*h) {
            p = *h;
            limit = HandleBlockSize(h);
        }
    }
    Bytes text;
    if (p && limit > 0) {
        if (pascal) {
            int32 n = p[0];
            text = Range(p + 1, n < limit - 1 ? n : limit - 1);
        } else if (limit == INT32_MAX) {
            text = Range(p, int32(strnlen(reinterpret_cast<const char *>(p), size_t(kMaxStrLen))));
        } else {
            const void *nul = memchr(p, 0, size_t(limit));
            text = Range(p, nul ? int32(static_cast<const uint8 *>(nul) - p) : limit);
        }
    }
    return StoreStrBytes(out, text.p, text.n);
}
