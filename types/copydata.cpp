// Copying typed values into storage of the same type (CopyData and the old
// boolean form of CopyData2HO), the string, path, handle and array copy
// helpers they share with value conversion, and the reset of existing
// storage to its type's default. Used by conversion, array reshaping and
// every data-space operation that moves values.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "types/datamgr.h"
#include "types/datamgr_internal.h"
#include "types/dataview.h"

static const char kDBSource[] = "copydata";

using namespace datamgr_detail;

namespace {

constexpr uint16 kOldTrue = 0x8000;

bool IsNumberCode(uint8 code) { return code >= 1 && code <= 30; }

// The code of td with type definitions looked through.
uint8 InnerCode(ConstTDPtr td) { return TDTypeCode(SkipTypeDefPtr(td)); }

int32 HandleSize(UHandle h) { return h ? DSGetHandleSize(h) : 0; }

// A copy of an element or cluster descriptor with its booleans in the other
// form, made in the DS zone so that memory failure is reported. Released by
// its destructor.
class OtherFormTD {
public:
    explicit OtherFormTD(ConstTDPtr td) {
        if (!td) return;
        int32 size = TDSize(td);
        fTD = DSNewPtr(size);
        if (!fTD) return;
        MoveBlock(td, fTD, size);
        MutateBooleanTD(fTD, ContainsBooleanTD(td) ? tdBooleanOld : tdBoolean);
    }
    ~OtherFormTD() {
        if (fTD) DSDisposePtr(fTD);
    }
    OtherFormTD(const OtherFormTD &) = delete;
    OtherFormTD &operator=(const OtherFormTD &) = delete;
    ConstTDPtr td() const { return fTD; }

private:
    UPtr fTD = nullptr;
};

// True when td holds a boolean of either form, so that option bit 0 changes
// its layout.
bool HasAnyBoolean(ConstTDPtr td) {
    if (ContainsBooleanTD(td)) return true;
    std::vector<uint8> copy(td, td + TDSize(td));
    return MutateBooleanTD(copy.data(), tdBoolean) != 0;
}

MgErr CopyEngine(ConstTDPtr td, const void *src, void *dst, int32 options);

// The product of the first n - 1 sizes and the words each run of the last
// size takes, computed in 64 bits; -1 for a negative size.
int64 PackedWords(int32 n, const int32 *sizes) {
    int64 runs = 1;
    for (int32 i = 0; i < n - 1; i++) {
        if (sizes[i] < 0) return -1;
        runs = std::min<int64>(runs * sizes[i], int64(1) << 32);
    }
    int32 last = sizes[n - 1];
    if (last < 0) return -1;
    return runs * ((int64(last) + 15) / 16);
}

// Boolean arrays change form: a 0x21 source is packed into 16-bit words, a
// 0x20 source unpacked into bytes.
MgErr CopyBooleanArrayForm(int32 n, bool packing, UHandle src, void *dstSlot) {
    std::vector<int32> sizes(size_t(n), 0);
    if (src)
        for (int32 i = 0; i < n; i++) sizes[size_t(i)] = LoadI32(*src + 4 * i);
    int32 runLength = sizes[size_t(n - 1)];
    int64 dataBytes;
    if (packing) {
        int64 words = PackedWords(n, sizes.data());
        if (words < 0 || words > 0x1FFFFFFF) return mgErrMemFull;
        dataBytes = 2 * words;
    } else {
        int32 count = NArrayElts(n, sizes.data());
        if (count < 0 || count > 0x3FFFFFFF) return mgErrMemFull;
        dataBytes = count;
    }
    int32 total = int32(4 * n + dataBytes);
    UHandle dst = LoadHandleSlot(dstSlot);
    if (!dst) {
        dst = DSNewHClr(total);
        if (!dst) return mgErrMemFull;
        StoreHandleSlot(dstSlot, dst);
    } else if (MgErr err = DSSetHandleSize(dst, total)) {
        return err;
    }
    UPtr out = *dst + 4 * n;
    ClearMem(out, int32(dataBytes));
    if (src && dataBytes > 0) {
        // Every size is positive here and the checks above bound the runs.
        int64 runs = 1;
        for (int32 i = 0; i < n - 1; i++) runs *= sizes[size_t(i)];
        const uint8 *in = *src + 4 * n;
        if (packing) {
            int32 perRun = int32((int64(runLength) + 15) / 16);
            for (int64 r = 0; r < runs; r++) {
                const uint8 *bools = in + r * runLength;
                UPtr words = out + r * perRun * 2;
                for (int32 i = 0; i < runLength; i++) {
                    if (!bools[i]) continue;
                    UPtr w = words + 2 * (i / 16);
                    uint16 v = LoadNum<uint16>(w);
                    StoreNum<uint16>(w, uint16(v | (kOldTrue >> (i % 16))));
                }
            }
        } else {
            int32 perRun = int32((int64(runLength) + 15) / 16);
            for (int64 r = 0; r < runs; r++) {
                const uint8 *words = in + r * perRun * 2;
                UPtr bools = out + r * runLength;
                for (int32 i = 0; i < runLength; i++) {
                    uint16 v = LoadNum<uint16>(words + 2 * (i / 16));
                    bools[i] = (v & (kOldTrue >> (i % 16))) ? 1 : 0;
                }
            }
        }
    }
    MoveBlock(sizes.data(), *dst, 4 * n);
    return mgNoErr;
}

// The array case of the copy engine: src is the source handle, dstSlot the
// destination's slot.
MgErr CopyArrayEngine(ConstTDPtr td, UHandle src, void *dstSlot, int32 options) {
    td = SkipTypeDefPtr(td);
    int32 n = ArrayDims(td);
    ConstTDPtr elt = ArrayElement(td);
    uint8 eltCode = InnerCode(elt);
    bool oldForm = (options & kCopyOldForm) != 0;
    if (oldForm && (eltCode == tdBoolean || eltCode == tdBooleanOld))
        return CopyBooleanArrayForm(n, eltCode == tdBoolean, src, dstSlot);

    // With option bit 0 the destination's elements are laid out with their
    // booleans in the other form; without booleans the layouts agree.
    bool otherLayout = oldForm && HasAnyBoolean(elt);
    OtherFormTD other(otherLayout ? elt : nullptr);
    if (otherLayout && !other.td()) return mgErrMemFull;
    ConstTDPtr dstElt = otherLayout ? other.td() : elt;
    bool flat = DataShape(elt) == 0 && !otherLayout;
    int32 srcOffset = AlignDatum(elt, 4 * n), dstOffset = AlignDatum(dstElt, 4 * n);
    int32 srcSize = DataSize(elt), dstSize = DataSize(dstElt);

    int32 capacityClass = BoundedOrFixedArrayType(td);
    if (capacityClass == kTDSizeVariable) {
        if (flat) return CopyFlatArray(dstOffset, src, dstSlot);
        return CopyVariableElements(dstElt, n, src, {srcOffset, srcSize}, dstSlot, {dstOffset, dstSize},
                                    [elt, options](UPtr from, UPtr to) { return CopyEngine(elt, from, to, options); });
    }

    // A bounded or fixed array: both handles hold room for exactly the
    // capacity, so the elements are copied in place.
    if (capacityClass == kTDSizeFixedBit) return mgErrMemFull;
    int32 capacity = capacityClass & 0x7FFFFFFF;
    UHandle dst = LoadHandleSlot(dstSlot);
    if (RoomInHandle(dst, dstOffset, dstSize, capacity) != capacity) return mgErrMemFull;
    if (!src) {
        // The empty value: a bounded array loses its elements, a fixed one
        // (which cannot be empty) gets its default.
        if (!dst) return mgNoErr;
        if (!otherLayout && FixedArrayTD(td) != 0) return ResetToDefaultData(td, dstSlot);
        ClearMem(*dst, 4 * n);
        return mgNoErr;
    }
    if (RoomInHandle(src, srcOffset, srcSize, capacity) != capacity) return mgErrMemFull;
    if (!dst) {  // capacity 0: only the dimension words
        dst = DSNewHClr(dstOffset);
        if (!dst) return mgErrMemFull;
        StoreHandleSlot(dstSlot, dst);
    }
    if (flat) {
        MoveBlock(*src, *dst, srcOffset + capacity * srcSize);
        return mgNoErr;
    }
    MoveBlock(*src, *dst, std::min(srcOffset, dstOffset));
    int32 count = std::min(NArrayElts(n, reinterpret_cast<const int32 *>(*src)), capacity);
    for (int32 i = 0; i < count; i++) {
        MgErr err = CopyEngine(elt, *src + srcOffset + int64(i) * srcSize, *dst + dstOffset + int64(i) * dstSize,
                               options);
        if (err) return err;
    }
    return mgNoErr;
}

MgErr CopyCluster(ConstTDPtr td, const uint8 *src, uint8 *dst, int32 options) {
    bool oldForm = (options & kCopyOldForm) != 0;
    bool otherLayout = oldForm && HasAnyBoolean(td);
    if (!otherLayout && DataShape(td) == 0) {
        MoveBlock(src, dst, DataSize(td));
        return mgNoErr;
    }
    OtherFormTD other(otherLayout ? td : nullptr);
    if (otherLayout && !other.td()) return mgErrMemFull;
    ConstTDPtr dstTD = otherLayout ? other.td() : td;
    int32 count = TDReadI16(td, 4);
    ConstTDPtr s = td + 6, d = dstTD + 6;
    int32 srcOffset = 0, dstOffset = 0;
    for (int32 i = 0; i < count; i++, s = NextTDPtr(s), d = NextTDPtr(d)) {
        srcOffset = AlignDatum(s, srcOffset);
        dstOffset = AlignDatum(d, dstOffset);
        if (MgErr err = CopyEngine(s, src + srcOffset, dst + dstOffset, options)) return err;
        srcOffset += DataSize(s);
        dstOffset += DataSize(d);
    }
    return mgNoErr;
}

// A union's data begins with its int16 selector, which is also the first
// field of every member's data.
int16 UnionSelector(const void *p) { return LoadNum<int16>(p); }

// Frees the destination union's storage and gives it member's default, so
// that the member is copied into a valid value of its own type.
MgErr SwitchUnionMember(ConstTDPtr td, ConstTDPtr member, uint8 *dst) {
    int32 size = DataSize(td);
    DeflateData(td, dst, dst + size);
    ClearMem(dst, size);
    return InflateDefData(member, dst);
}

MgErr CopyUnion(ConstTDPtr td, const uint8 *src, uint8 *dst, int32 options) {
    int32 count = TDReadI16(td, 4);
    int16 selector = UnionSelector(src);
    if (selector < 0 || selector >= count) return mgNoErr;
    ConstTDPtr member = NthTDPtr(td, selector);
    if (UnionSelector(dst) != selector && DataShape(td) != 0)
        if (MgErr err = SwitchUnionMember(td, member, dst)) return err;
    return CopyEngine(member, src, dst, options);
}

MgErr CopyEngine(ConstTDPtr td, const void *srcv, void *dstv, int32 options) {
    const uint8 *src = static_cast<const uint8 *>(srcv);
    uint8 *dst = static_cast<uint8 *>(dstv);
    td = SkipTypeDefPtr(td);
    uint8 code = TDTypeCode(td);
    switch (code) {
    case tdVoid:
    case tdWrapperNoData:
    case tdVariant:  // variants are not copied here
        return mgNoErr;
    case tdBooleanOld:
        *dst = (LoadNum<uint16>(src) & kOldTrue) ? 1 : 0;
        return mgNoErr;
    case tdBoolean:
        if (options & kCopyOldForm) StoreNum<uint16>(dst, *src ? kOldTrue : 0);
        else *dst = *src;
        return mgNoErr;
    case tdString:
    case tdStringKind33:
    case tdStringKind37: {
        int32 sizeCode = StringSizeCode(td);
        if (sizeCode == kTDSizeVariable) return CopyString(LoadHandleSlot(src), dst);
        return CopyBndFixString(LoadHandleSlot(src), dst, sizeCode);
    }
    case tdHandle:
        return CopyHandle(LoadHandleSlot(src), dst);
    case tdPath:
        return CopyPath(LoadHandleSlot(src), dst);
    // Views, pointer ids, fixed blocks, wrappers, refnums and the 4-byte
    // kinds without content hold no storage of their own: their bytes are
    // the value.
    case tdCString:
    case tdPascalString:
    case tdStringView:
    case tdSubArray:
    case tdFixedBlock:
    case tdWrapper:
    case tdRefnum:
    case tdCode80:
    case tdCode81:
    case tdInner4:
        MoveBlock(src, dst, DataSize(td));
        return mgNoErr;
    case tdArray:
        return CopyArrayEngine(td, LoadHandleSlot(src), dst, options);
    case tdCluster:
        return CopyCluster(td, src, dst, options);
    case tdUnion:
        return CopyUnion(td, src, dst, options);
    case tdConnPane:
        QB_ASSERT(!"CopyData: a connector pane holds no data");
        return mgErrArg;
    default:
        if (IsNumberCode(code)) {
            MoveBlock(src, dst, NumSize(code));
            return mgNoErr;
        }
        QB_ASSERT(!"CopyData: type code not expected");
        return mgErrArg;
    }
}

// The default of a bounded or fixed string or array whose handle is missing.
MgErr InflateMissing(ConstTDPtr td, void *p) { return InflateDefData(td, static_cast<UPtr>(p)); }

MgErr ResetArray(ConstTDPtr td, void *slot) {
    int32 n = ArrayDims(td);
    ConstTDPtr elt = ArrayElement(td);
    int32 capacityClass = BoundedOrFixedArrayType(td);
    int32 eltSize = DataSize(elt), offset = AlignDatum(elt, 4 * n);
    int32 capacity = 0;
    if (capacityClass != kTDSizeVariable) {
        if (capacityClass == kTDSizeFixedBit) return mgErrMemFull;
        capacity = capacityClass & 0x7FFFFFFF;
        if (int64(capacity) * eltSize >= kArrayByteLimit) return mgErrMemFull;
    }
    UHandle h = LoadHandleSlot(slot);
    if (!h) return capacity ? InflateMissing(td, slot) : mgNoErr;
    if (capacity == 0) {
        DeflateSubData(td, static_cast<UPtr>(slot), static_cast<UPtr>(slot) + 4);
        return mgNoErr;
    }
    int32 needed = offset + capacity * eltSize;
    if (DSGetHandleSize(h) < needed)
        if (MgErr err = DSSetHSzClr(h, needed)) return err;
    for (int32 i = 0; i < n; i++) {
        int32 sizeCode = DimSizeCode(td, i);
        StoreI32(*h + 4 * i, TDSizeCodeIsFixed(sizeCode) ? sizeCode & 0x7FFFFFFF : 0);
    }
    if (DataShape(elt) == 0) {
        ClearMem(*h + offset, capacity * eltSize);
        return mgNoErr;
    }
    for (int32 i = 0; i < capacity; i++)
        if (MgErr err = ResetToDefaultData(elt, *h + offset + int64(i) * eltSize)) return err;
    return mgNoErr;
}

}  // namespace

extern "C" {

MgErr CopyData(ConstTDPtr td, const void *src, void *dst) { return CopyEngine(td, src, dst, 0); }

MgErr CopyData2HO(UHandle tdh, int32 tdOffset, const void *src, void *dst, int32 options) {
    return CopyEngine(*tdh + tdOffset, src, dst, options);
}

MgErr CopyArray(ConstTDPtr arrayTD, UHandle src, void *dstSlot) { return CopyArrayEngine(arrayTD, src, dstSlot, 0); }

MgErr CopyString(UHandle src, void *dstSlot) {
    // The length word is trusted only as far as the handle's bytes reach.
    int32 length = src ? std::clamp(LoadI32(*src), 0, std::max(DSGetHandleSize(src) - 4, 0)) : 0;
    UHandle dst = LoadHandleSlot(dstSlot);
    if (!dst) {
        dst = DSNewHandle(4 + length);
        if (!dst) return mgErrMemFull;
        StoreHandleSlot(dstSlot, dst);
    } else if (LoadI32(*dst) != length || DSGetHandleSize(dst) < 4 + length) {
        if (MgErr err = DSSetHandleSize(dst, 4 + length)) return err;
    }
    if (src && src != dst) MoveBlock(*src + 4, *dst + 4, length);
    StoreI32(*dst, length);
    return mgNoErr;
}

MgErr CopyBndFixString(UHandle src, void *dstSlot, int32 sizeCode) {
    int32 capacity = sizeCode & 0x7FFFFFFF;
    UHandle dst = LoadHandleSlot(dstSlot);
    if ((dst ? DSGetHandleSize(dst) - 4 : 0) != capacity) return mgErrArg;
    if (!dst) {
        dst = DSNewHClr(4);
        if (!dst) return mgErrMemFull;
        StoreHandleSlot(dstSlot, dst);
    }
    // The source's length word, limited to its handle, says how many of its
    // bytes are text: a bounded source may hold fewer than its capacity.
    int32 length = src ? std::clamp(LoadI32(*src), 0, std::max(DSGetHandleSize(src) - 4, 0)) : 0;
    int32 n = std::min(capacity, length);
    if (src && src != dst) MoveBlock(*src + 4, *dst + 4, n);
    SetBndFixLength(dst, n, capacity, sizeCode);
    return mgNoErr;
}

MgErr CopySString(const void *view, void *dstSlot) {
    const uint8 *v = static_cast<const uint8 *>(view);
    UHandle viewed = nullptr;
    int32 offset = 0;
    int32 length = 0;
    if (DataViewGet(LoadI32(v), &viewed, &offset))
        length = std::clamp(LoadI32(v + 4), 0, std::max(HandleSize(viewed) - offset, 0));
    UHandle dst = LoadHandleSlot(dstSlot);
    if (!dst) {
        dst = DSNewHandle(4 + length);
        if (!dst) return mgErrMemFull;
        StoreHandleSlot(dstSlot, dst);
    } else if (DSGetHandleSize(dst) != 4 + length) {
        if (MgErr err = DSSetHandleSize(dst, 4 + length)) return err;
    }
    // The view may name bytes of the destination itself: its address is
    // taken after the resize.
    if (length) MoveBlock(*viewed + offset, *dst + 4, length);
    StoreI32(*dst, length);
    return mgNoErr;
}

MgErr CopyPath(UHandle src, void *dstSlot) {
    FPath dst = reinterpret_cast<FPath>(LoadHandleSlot(dstSlot));
    if (src) {
        FPath from = reinterpret_cast<FPath>(src);
        if (dst) return FPathCpy(dst, from);
        FPath copy = from;
        if (MgErr err = FPathToPath(&copy)) return err;
        StoreHandleSlot(dstSlot, reinterpret_cast<UHandle>(copy));
        return mgNoErr;
    }
    FPath made = FNotAPath(dst);
    if (!made) return mgErrMemFull;
    StoreHandleSlot(dstSlot, reinterpret_cast<UHandle>(made));
    return mgNoErr;
}

MgErr CopyHandle(UHandle src, void *dstSlot) {
    int32 size = src ? AZGetHandleSize(src) : 0;
    UHandle dst = LoadHandleSlot(dstSlot);
    if (!dst) {
        dst = AZNewHandle(size);
        if (!dst) return mgErrMemFull;
        StoreHandleSlot(dstSlot, dst);
    } else if (AZGetHandleSize(dst) != size) {
        if (AZSetHandleSize(dst, size)) return mgErrMemFull;
    }
    if (src && src != dst) MoveBlock(*src, *dst, size);
    return mgNoErr;
}

MgErr CopyFlatArray(int32 emptySize, UHandle src, void *dstSlot) {
    UHandle dst = LoadHandleSlot(dstSlot);
    if (src == dst && src) return mgNoErr;
    if (!dst) {
        UHandle made = src;
        if (src) {
            if (DSHandToHand(&made)) return mgErrMemFull;
        } else {
            made = DSNewHClr(emptySize);
            if (!made) return mgErrMemFull;
        }
        StoreHandleSlot(dstSlot, made);
        return mgNoErr;
    }
    int32 size = src ? DSGetHandleSize(src) : emptySize;
    if (DSGetHandleSize(dst) != size)
        if (MgErr err = DSSetHandleSize(dst, size)) return err;
    if (src) MoveBlock(*src, *dst, size);
    else ClearMem(*dst, size);
    return mgNoErr;
}

MgErr ResetToDefaultData(ConstTDPtr td, void *p) {
    td = SkipTypeDefPtr(td);
    uint8 *at = static_cast<uint8 *>(p);
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37: {
        int32 sizeCode = StringSizeCode(td);
        UHandle h = LoadHandleSlot(p);
        if (sizeCode == kTDSizeVariable) {
            if (!h) return CopyString(nullptr, p);
            if (DSGetHandleSize(h) != 4)
                if (MgErr err = DSSetHandleSize(h, 4)) return err;
            StoreI32(*h, 0);
            return mgNoErr;
        }
        if (!h && (sizeCode & 0x7FFFFFFF) != 0) return InflateMissing(td, p);
        CopyBndFixString(nullptr, p, sizeCode);
        return mgNoErr;
    }
    case tdHandle: {
        UHandle h = LoadHandleSlot(p);
        return h ? AZSetHandleSize(h, 0) : mgNoErr;
    }
    case tdPath: {
        UHandle h = LoadHandleSlot(p);
        if (h && !FEmptyPath(reinterpret_cast<FPath>(h))) return mgErrMemFull;
        return mgNoErr;
    }
    case tdArray:
        return ResetArray(td, p);
    case tdCluster: {
        int32 count = TDReadI16(td, 4), offset = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) {
            offset = AlignDatum(e, offset);
            if (MgErr err = ResetToDefaultData(e, at + offset)) return err;
            offset += DataSize(e);
        }
        return mgNoErr;
    }
    case tdUnion: {
        int32 count = TDReadI16(td, 4);
        int16 selector = UnionSelector(p);
        if (selector < 0 || selector >= count) return mgErrArg;
        ConstTDPtr first = td + 6;
        if (DataShape(td) == 0) {
            ClearMem(p, DataSize(td));
            return mgNoErr;
        }
        // Another member's storage is freed and member 0 made anew, so that
        // no handle of the old member is read as one of member 0.
        if (selector != 0) return SwitchUnionMember(td, first, at);
        return ResetToDefaultData(first, p);
    }
    case tdConnPane:
        QB_ASSERT(!"ResetToDefaultData: a connector pane holds no data");
        return mgErrArg;
    default:
        ClearMem(p, DataSize(td));
        return mgNoErr;
    }
}

}  // extern "C"
