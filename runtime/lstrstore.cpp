// Reading and storing DS string handles for the run-time library's string
// results: bounded reads of strings and string arrays, and the one store that
// copes with bytes lying inside the handle being stored.
#include "runtime/lstrstore.h"

#include <cstring>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

// The longest string a handle can hold: its length word and bytes within
// int32.
constexpr int64 kMaxStrLen = INT32_MAX - int64(sizeof(int32));

// The built-in string descriptor, the element type of string arrays.
constexpr int32 kStringTD = 15;

// Compares addresses as numbers: the pieces may come from anywhere.
uintptr_t Addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

bool Overlaps(StrPiece x, uintptr_t base, int32 size) {
    return x.n > 0 && Addr(x.p) < base + uintptr_t(size) && base < Addr(x.p) + uintptr_t(x.n);
}

bool Within(StrPiece x, uintptr_t base, int32 size) {
    return Addr(x.p) >= base && Addr(x.p) + uintptr_t(x.n) <= base + uintptr_t(size);
}

}  // namespace

StrPiece LStrPiece(UHandle h) {
    if (!h || !*h) return {};
    const int32 size = DSGetHandleSize(h);
    if (size < int32(sizeof(int32))) return {};
    const int32 n = LoadI32(*h);
    return PieceOf(*h + sizeof(int32), n < size - int32(sizeof(int32)) ? n : size - int32(sizeof(int32)));
}

int32 StrArrayCount(UHandle list) {
    if (!list || !*list) return 0;
    const int32 size = DSGetHandleSize(list);
    if (size < int32(sizeof(int32))) return 0;
    const int32 count = LoadI32(*list);
    const int32 room = (size - int32(sizeof(int32))) / int32(sizeof(uint32));
    return count < 0 ? 0 : count < room ? count : room;
}

UHandle StrArrayElement(UHandle list, int32 i) {
    return LoadHandleSlot(*list + sizeof(int32) + size_t(i) * sizeof(uint32));
}

MgErr SetLStrPieces(UHandle h, StrPiece a, StrPiece b) {
    if (!h || !*h) return mgErrArg;
    a = PieceOf(a.p, a.n);
    b = PieceOf(b.p, b.n);
    const int64 total = int64(a.n) + b.n;
    if (total > kMaxStrLen) return mgErrMemFull;
    const int32 want = int32(total) + int32(sizeof(int32));
    const uintptr_t base = Addr(*h);
    const int32 size = DSGetHandleSize(h);
    auto resize = [&] { return size == want ? mgNoErr : DSSetHandleSize(h, want); };
    auto at = [&](int64 offset) { return *h + sizeof(int32) + offset; };
    auto finish = [&] {
        StoreI32(*h, int32(total));
        return mgNoErr;
    };

    const bool aIn = Overlaps(a, base, size), bIn = Overlaps(b, base, size);
    if (!aIn && !bIn) {
        if (MgErr err = resize()) return err;
        if (a.n) memcpy(at(0), a.p, size_t(a.n));
        if (b.n) memcpy(at(a.n), b.p, size_t(b.n));
        return finish();
    }
    const bool aInPlace = !a.n || (Addr(a.p) == base + sizeof(int32) && Within(a, base, size));
    if (aInPlace && (!bIn || Within(b, base, size))) {
        // a already stands where it belongs; b comes from elsewhere, or from
        // the block: moved ahead of a shrink, found again after a growth.
        // A shrink never fails for memory, so nothing is moved in vain.
        if (bIn && want < size) {
            memmove(at(a.n), b.p, size_t(b.n));
            if (MgErr err = resize()) return err;
            return finish();
        }
        const uintptr_t bOffset = bIn ? Addr(b.p) - base : 0;
        if (MgErr err = resize()) return err;
        if (b.n) memmove(at(a.n), bIn ? *h + bOffset : b.p, size_t(b.n));
        return finish();
    }
    if (!b.n && Within(a, base, size) && want <= size) {
        // A range of the block becomes all of it: move, then shrink.
        memmove(at(0), a.p, size_t(a.n));
        if (MgErr err = resize()) return err;
        return finish();
    }
    // Anything more tangled goes through a copy.
    std::vector<uint8> copy(static_cast<size_t>(total));
    if (a.n) memcpy(copy.data(), a.p, size_t(a.n));
    if (b.n) memcpy(copy.data() + a.n, b.p, size_t(b.n));
    if (MgErr err = resize()) return err;
    memcpy(at(0), copy.data(), copy.size());
    return finish();
}

MgErr SetLStrSlot(void *slot, StrPiece a, StrPiece b) {
    if (!slot) return mgErrArg;
    if (UHandle h = LoadHandleSlot(slot)) return SetLStrPieces(h, a, b);
    a = PieceOf(a.p, a.n);
    b = PieceOf(b.p, b.n);
    const int64 total = int64(a.n) + b.n;
    if (total > kMaxStrLen) return mgErrMemFull;
    UHandle fresh = DSNewHandle(int32(total) + int32(sizeof(int32)));
    if (!fresh) return mgErrMemFull;
    StoreI32(*fresh, int32(total));
    if (a.n) memcpy(*fresh + sizeof(int32), a.p, size_t(a.n));
    if (b.n) memcpy(*fresh + sizeof(int32) + a.n, b.p, size_t(b.n));
    StoreHandleSlot(slot, fresh);
    return mgNoErr;
}

MgErr StrArrayResize(UHandle list, int32 count) {
    if (!list) return mgErrArg;
    HandleSlot slot = list;  // a resize keeps the handle
    if (MgErr err = SetArraySizeFromTDPtr(gTDTable[kStringTD], 1, &slot, count)) return err;
    StoreI32(*list, count);
    return mgNoErr;
}

MgErr StrArraySet(UHandle list, int32 i, StrPiece text) {
    return SetLStrSlot(*list + sizeof(int32) + size_t(i) * sizeof(uint32), text);
}

MgErr LStrToPascal(UHandle s, PStr out) {
    out[0] = 0;
    if (s && *s && DSGetHandleSize(s) >= int32(sizeof(int32)) && LoadI32(*s) < 0) return mgErrArg;
    const StrPiece text = LStrPiece(s);
    out[0] = uint8(text.n < 255 ? text.n : 255);
    if (out[0]) memcpy(out + 1, text.p, out[0]);
    return mgNoErr;
}
