// The type cast: reinterprets the bytes of one value as a value of another
// type, through a byte string in the big-endian form the value has when
// flattened. Compiled code calls it through the run-time table, external
// code by name.
#include <algorithm>
#include <cstring>

#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/flatten.h"

namespace {

// How the bytes of a value of a type are had.
enum class ByteClass {
    raw,        // numbers of at most 4 bytes, enumerations, booleans, refnums: their memory bytes
    string,     // strings: their own bytes
    flattened,  // everything else: its flattened form
};

bool IsEnumCode(uint8 code) { return code >= tdEnumU8 && code <= tdEnumU32; }

ByteClass ClassOf(ConstTDPtr td) {
    switch (TDTypeCode(td)) {
    case tdInt8:
    case tdInt16:
    case tdInt32:
    case tdUInt8:
    case tdUInt16:
    case tdUInt32:
    case tdFloat32:
    case tdUnitFloat32:
    case tdEnumU8:
    case tdEnumU16:
    case tdEnumU32:
    case tdBoolean:
    case tdRefnum:
        return ByteClass::raw;
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
        return ByteClass::string;
    default:
        return ByteClass::flattened;
    }
}

// The number of bytes every value of td flattens to, or 0 when the values
// of the type differ in flattened size or the type has no flattened form.
int32 FixedFlatSize(ConstTDPtr td, int32 options) {
    uint8 code = TDTypeCode(td);
    if (code == tdConnPane || code == tdSubArray || code == tdStringView) return 0;
    if (!DataIsFixedSize(td)) return 0;
    return FlatSize2(td, nullptr, options);
}

// A raw value of size bytes (1, 2 or 4) between its native form at p and
// its big-endian bytes at be.
void RawToBigEndian(const uint8 *p, uint8 *be, int32 size) {
    for (int32 i = 0; i < size; i++) be[i] = p[size - 1 - i];
}
void RawFromBigEndian(const uint8 *be, uint8 *p, int32 size) {
    for (int32 i = 0; i < size; i++) p[i] = be[size - 1 - i];
}

// An enumeration value at or above the item count becomes the last item
// (compared unsigned, at the enumeration's width).
void ClampEnum(ConstTDPtr td, uint8 *p) {
    uint8 code = TDTypeCode(td);
    if (!IsEnumCode(code)) return;
    uint32 count = uint16(TDReadI16(td, 4));
    uint32 last = count ? count - 1 : 0;
    switch (code) {
    case tdEnumU8:
        if (*p >= count) *p = uint8(last);
        break;
    case tdEnumU16:
        if (LoadNum<uint16>(p) >= count) StoreNum<uint16>(p, uint16(last));
        break;
    default:
        if (LoadNum<uint32>(p) >= count) StoreNum<uint32>(p, last);
        break;
    }
}

// The byte string of a cast: an LStr in a DS handle, freed on leaving when
// the cast made it.
struct ByteString {
    UHandle h = nullptr;
    bool owned = false;
    ~ByteString() {
        if (owned && h) DSDisposeHandle(h);
    }
    int32 length() const { return h ? LoadI32(*h) : 0; }
    const uint8 *bytes() const { return h ? *h + 4 : nullptr; }
};

// What the destination needs, worked out before anything is written.
struct DestPlan {
    ConstTDPtr td = nullptr;    // the destination type, type definitions skipped
    ConstTDPtr elt = nullptr;   // of an array destination: its element type
    ByteClass cls = ByteClass::raw;  // of the destination, or of its elements
    bool array = false;
    int32 fixed = 0;            // flattened size of one element (flattened class)
};

// Checks that the cast can write a value of type td.
// Returns: mgNoErr; mgErrArg for a string view, a sub-array, a connector
// pane, an array of more than one dimension or of a bounded or fixed
// capacity, and an element without a fixed flattened size.
MgErr PlanDestination(ConstTDPtr td, int32 options, DestPlan *plan) {
    plan->td = td;
    uint8 code = TDTypeCode(td);
    if (code == tdArray) {
        if (ArrayDims(td) != 1 || BoundedOrFixedArrayType(td) != kTDSizeVariable) return mgErrArg;
        plan->array = true;
        plan->elt = SkipTypeDefPtr(ArrayElement(td));
        td = plan->elt;
        if (TDTypeCode(td) == tdBooleanOld) {  // packed words in memory
            plan->cls = ByteClass::raw;
            return mgNoErr;
        }
    }
    plan->cls = ClassOf(td);
    if (plan->cls == ByteClass::string && plan->array) plan->cls = ByteClass::flattened;
    if (plan->cls == ByteClass::flattened) {
        plan->fixed = FixedFlatSize(td, options);
        if (plan->fixed <= 0) return mgErrArg;
    }
    return mgNoErr;
}

// Makes str (a DS handle, created when null) hold the length word of a
// byte string of length bytes; the bytes themselves are left to the caller.
// Returns: mgNoErr; mgErrMemFull.
MgErr SizeByteString(ByteString *str, int32 length) {
    if (!str->h) {
        str->h = DSNewHClr(4 + length);
        if (!str->h) return mgErrMemFull;
        str->owned = true;
    } else if (MgErr err = DSSetHSzClr(str->h, 4 + length)) {
        return err;
    } else {
        ClearMem(*str->h + 4, length);
    }
    StoreI32(*str->h, length);
    return mgNoErr;
}

// Writes n raw elements of type elt lying DataSize bytes apart from first
// into the byte string. Old-form booleans of an array are packed 16 to a
// word, the first in bit 15, each run of run elements (the last dimension)
// starting a new word; a scalar one is a word of its own.
MgErr RawBytes(ConstTDPtr elt, const uint8 *first, int64 n, int64 run, int32 options, bool scalar,
               ByteString *str) {
    uint8 code = TDTypeCode(elt);
    bool oldBool = code == tdBoolean && (options & kFlatOldForm);
    int32 size = DataSize(elt);
    int64 runs = run > 0 ? n / run : 0;
    int64 runBytes = (run + 15) / 16 * 2;
    int64 length = oldBool ? (scalar ? 2 : runs * runBytes) : n * size;
    if (length >= kArrayByteLimit) return mgErrMemFull;
    if (MgErr err = SizeByteString(str, int32(length))) return err;
    uint8 *out = *str->h + 4;
    if (oldBool) {
        for (int64 r = 0; r < (scalar ? 1 : runs); r++)
            for (int64 i = 0; i < (scalar ? 1 : run); i++)
                if (first[r * run + i]) out[r * runBytes + i / 8] |= uint8(0x80 >> (i % 8));
        return mgNoErr;
    }
    for (int64 i = 0; i < n; i++) RawToBigEndian(first + i * size, out + i * size, size);
    return mgNoErr;
}

// Flattens n elements of type elt lying DataSize bytes apart from first into
// the byte string, each in fixed bytes.
// Returns: mgNoErr; mgErrMemFull; mgErrArg when an element flattens to more
// than fixed bytes.
MgErr FlattenedBytes(ConstTDPtr elt, const uint8 *first, int64 n, int32 fixed, int32 options, ByteString *str) {
    int64 length = n * fixed;
    if (length >= kArrayByteLimit) return mgErrMemFull;
    int32 stride = DataSize(elt);
    for (int64 i = 0; i < n; i++)
        if (FlatSize2(elt, first + i * stride, options) > fixed) return mgErrArg;
    if (MgErr err = SizeByteString(str, int32(length))) return err;
    for (int64 i = 0; i < n; i++) FlattenData2(*str->h + 4 + i * fixed, elt, first + i * stride, options);
    return mgNoErr;
}

// Builds the byte string of the value at src of type td (type definitions
// skipped) in str, which may already hold the destination's string handle.
// Returns: mgNoErr; mgErrMemFull for a count or byte length at the size
// limit or when memory is full; mgErrArg for a type that has no byte form
// (a sub-array, a connector pane, an element without a fixed flattened
// size) or an array handle smaller than its sizes say.
MgErr SourceBytes(ConstTDPtr td, const uint8 *src, int32 options, ByteString *str) {
    uint8 code = TDTypeCode(td);
    if (code == tdSubArray || code == tdConnPane) return mgErrArg;
    if (code == tdArray) {
        ConstTDPtr elt = SkipTypeDefPtr(ArrayElement(td));
        int32 dims = ArrayDims(td);
        if (dims < 1) return mgErrArg;
        UHandle h = LoadHandleSlot(src);
        // Every element of every dimension, row-major; the size words are
        // never data.
        int32 n = h ? NArrayElts(dims, reinterpret_cast<const int32 *>(*h)) : 0;
        if (n < 0) return mgErrMemFull;
        int32 handleSize = h ? DSGetHandleSize(h) : 0;
        if (h && handleSize < 4 * dims) return mgErrArg;
        if (TDTypeCode(elt) == tdBooleanOld) {
            // Packed in memory: the native 16-bit words, big-endian.
            int32 words = h ? NArrayBinwds(dims, reinterpret_cast<const int32 *>(*h)) : 0;
            if (words < 0 || int64(words) * 2 >= kArrayByteLimit) return mgErrMemFull;
            if (h && 4 * dims + int64(words) * 2 > handleSize) return mgErrArg;
            if (MgErr err = SizeByteString(str, words * 2)) return err;
            for (int32 i = 0; i < words; i++) RawToBigEndian(*h + 4 * dims + 2 * i, *str->h + 4 + 2 * i, 2);
            return mgNoErr;
        }
        ByteClass cls = ClassOf(elt);
        int32 fixed = 0;
        if (cls != ByteClass::raw) {
            fixed = FixedFlatSize(elt, options);
            if (fixed <= 0) return mgErrArg;
        }
        int32 first = AlignDatum(elt, 4 * dims);
        if (h && first + int64(n) * DataSize(elt) > handleSize) return mgErrArg;
        const uint8 *p = h ? *h + first : nullptr;
        int32 run = n > 0 ? LoadI32(*h + 4 * (dims - 1)) : 0;
        if (cls == ByteClass::raw) return RawBytes(elt, p, n, run, options, false, str);
        return FlattenedBytes(elt, p, n, fixed, options, str);
    }
    ByteClass cls = ClassOf(td);
    if (cls == ByteClass::raw) return RawBytes(td, src, 1, 1, options, true, str);
    int32 fixed = FixedFlatSize(td, options);
    if (fixed <= 0) return mgErrArg;
    return FlattenedBytes(td, src, 1, fixed, options, str);
}

// A raw scalar from the L bytes: missing bytes are 0; an old-form boolean is
// true when bit 15 of its first word is set.
void RawScalarFromBytes(ConstTDPtr td, const uint8 *bytes, int32 length, int32 options, uint8 *dst) {
    uint8 code = TDTypeCode(td);
    if (code == tdBoolean && (options & kFlatOldForm)) {
        *dst = (length > 0 && (bytes[0] & 0x80)) ? 1 : 0;
        return;
    }
    int32 size = DataSize(td);
    uint8 be[4] = {0, 0, 0, 0};
    if (length > 0) memcpy(be, bytes, size_t(std::min(length, size)));
    RawFromBigEndian(be, dst, size);
    ClampEnum(td, dst);
}

// The raw array destination: whole elements of the byte string; old-form
// booleans from its bits, 8 to a byte with the first in the high bit; old
// booleans kept packed (0x20) as its 16-bit words.
MgErr RawArrayFromBytes(ConstTDPtr elt, const ByteString &str, int32 options, void *dstSlot) {
    int32 length = str.length();
    uint8 code = TDTypeCode(elt);
    if (code == tdBooleanOld) {
        int64 count = int64(length) * 8;
        int32 words = (length + 1) / 2;
        if (count >= kArrayByteLimit) return mgErrMemFull;
        if (MgErr err = FlatHandleResize(dstSlot, 2, 4, words)) return err;
        UHandle h = LoadHandleSlot(dstSlot);
        StoreI32(*h, int32(count));
        uint8 be[2];
        for (int32 i = 0; i < words; i++) {
            be[0] = str.bytes()[2 * i];
            be[1] = 2 * i + 1 < length ? str.bytes()[2 * i + 1] : 0;
            RawFromBigEndian(be, *h + 4 + 2 * i, 2);
        }
        return mgNoErr;
    }
    if (code == tdBoolean && (options & kFlatOldForm)) {
        int64 count = int64(length) * 8;
        if (count >= kArrayByteLimit) return mgErrMemFull;
        if (MgErr err = FlatHandleResize(dstSlot, 1, 4, int32(count))) return err;
        UHandle h = LoadHandleSlot(dstSlot);
        StoreI32(*h, int32(count));
        for (int64 i = 0; i < count; i++) (*h)[4 + i] = (str.bytes()[i / 8] & (0x80 >> (i % 8))) ? 1 : 0;
        return mgNoErr;
    }
    int32 size = DataSize(elt);
    int32 count = length / size;
    if (MgErr err = FlatHandleResize(dstSlot, size, 4, count)) return err;
    UHandle h = LoadHandleSlot(dstSlot);
    StoreI32(*h, count);
    for (int32 i = 0; i < count; i++) {
        uint8 *p = *h + 4 + i * size;
        RawFromBigEndian(str.bytes() + i * size, p, size);
        ClampEnum(elt, p);
    }
    return mgNoErr;
}

// Reads one flattened value of type td at byte pos of the byte string, of
// which avail bytes remain, into the storage at dst. Fewer bytes than the
// value takes give the default with as much as there was read in (none
// for a value that owns handles).
// Returns: mgNoErr; mgErrArg when the bytes are malformed.
MgErr UnflattenOne(ConstTDPtr td, const ByteString &str, int32 pos, int32 avail, int32 fixed, int32 options,
                   uint8 *dst) {
    bool shortBytes = avail < fixed;
    if (shortBytes)
        if (MgErr err = ResetToDefaultData(td, dst)) return err;
    int32 taken = UnFlattenData(str.h, 4 + pos, td, dst, avail, options);
    if (taken <= avail) return mgNoErr;
    if (!shortBytes || DataShape(td) != 0) {
        if (MgErr err = ResetToDefaultData(td, dst)) return err;
    }
    return shortBytes ? mgNoErr : mgErrArg;
}

// The flattened array destination: as many whole elements as the byte
// string holds, each read from its fixed bytes.
MgErr FlattenedArrayFromBytes(const DestPlan &plan, const ByteString &str, int32 options, void *dstSlot) {
    ConstTDPtr elt = plan.elt;
    int32 length = str.length();
    int32 count = length / plan.fixed;
    int32 size = DataSize(elt);
    int32 first = AlignDatum(elt, 4);
    UHandle h = LoadHandleSlot(dstSlot);
    int32 before = h ? std::max(LoadI32(*h), 0) : 0;
    if (MgErr err = SetArraySizeFromTDPtr(elt, 1, dstSlot, count)) return err;
    h = LoadHandleSlot(dstSlot);
    if (!h) return mgNoErr;
    StoreI32(*h, count);
    if (DataShape(elt) != 0)
        for (int32 i = before; i < count; i++)
            if (MgErr err = InflateDefData(elt, *h + first + int64(i) * size)) return err;
    for (int32 i = 0; i < count; i++) {
        int32 pos = i * plan.fixed;
        if (MgErr err = UnflattenOne(elt, str, pos, length - pos, plan.fixed, options, *h + first + int64(i) * size))
            return err;
    }
    return mgNoErr;
}

MgErr TypeCastEngine(ConstTDPtr srcTD, ConstTDPtr dstTD, const void *srcv, void *dstv, int32 options) {
    if (!srcTD || !dstTD || !srcv || !dstv) return mgErrArg;
    const uint8 *src = static_cast<const uint8 *>(srcv);
    uint8 *dst = static_cast<uint8 *>(dstv);
    srcTD = SkipTypeDefPtr(srcTD);
    DestPlan plan;
    if (MgErr err = PlanDestination(SkipTypeDefPtr(dstTD), options, &plan)) return err;
    uint8 srcCode = TDTypeCode(srcTD);
    bool dstString = !plan.array && plan.cls == ByteClass::string;
    int32 dstSizeCode = dstString ? TDReadI32(plan.td, 4) : kTDSizeVariable;

    // A string source is its own byte string; a string view's bytes are
    // first copied out of the handle it views.
    ByteString str;
    // Every string layout, the 0x33 kind included, casts as its bytes.
    if (IsStringLayoutCode(srcCode) || srcCode == tdStringView) {
        if (srcCode == tdStringView) {
            if (MgErr err = CopySString(src, &str.h)) return err;
            str.owned = true;
        } else {
            str.h = LoadHandleSlot(src);
        }
        if (dstString) {
            if (dstSizeCode == kTDSizeVariable) return CopyString(str.h, dst);
            return CopyBndFixString(str.h, dst, dstSizeCode);
        }
        if (str.h && !str.owned && plan.array && str.h == LoadHandleSlot(dst)) {
            // The destination array's handle is the byte string itself.
            if (MgErr err = DSHandToHand(&str.h)) return err;
            str.owned = true;
        }
    } else {
        // A variable string destination gets the bytes in its own handle,
        // unless that handle is also where the source lies.
        bool inPlace = dstString && dstSizeCode == kTDSizeVariable && srcv != dstv;
        if (inPlace) str.h = LoadHandleSlot(dst);
        MgErr err = SourceBytes(srcTD, src, options, &str);
        if (inPlace) {
            if (str.owned) StoreHandleSlot(dst, str.h);
            str.owned = false;
            if (err && str.h) StoreI32(*str.h, 0);
            return err;
        }
        if (err) return err;
        if (dstString)
            return dstSizeCode == kTDSizeVariable ? CopyString(str.h, dst) : CopyBndFixString(str.h, dst, dstSizeCode);
    }

    int32 length = str.length();
    if (str.h && (length < 0 || length > DSGetHandleSize(str.h) - 4)) return mgErrArg;
    if (plan.array) {
        if (plan.cls == ByteClass::raw) return RawArrayFromBytes(plan.elt, str, options, dst);
        return FlattenedArrayFromBytes(plan, str, options, dst);
    }
    if (plan.cls == ByteClass::raw) {
        RawScalarFromBytes(plan.td, str.bytes(), length, options, dst);
        return mgNoErr;
    }
    if (!str.h) {
        // No bytes at all: the default value.
        return ResetToDefaultData(plan.td, dst);
    }
    return UnflattenOne(plan.td, str, 0, length, plan.fixed, options, dst);
}

}  // namespace

extern "C" {

MgErr TypeCast(UHandle srcTDH, int32 srcTDOffset, UHandle dstTDH, int32 dstTDOffset, const void *src, void *dst,
               int32 options) {
    if (!srcTDH || !dstTDH || !*srcTDH || !*dstTDH) return mgErrArg;
    return TypeCastEngine(*srcTDH + srcTDOffset, *dstTDH + dstTDOffset, src, dst, options);
}

MgErr TypeCastConvert(UHandle srcTDH, int32 srcTDOffset, UHandle dstTDH, int32 dstTDOffset, const void *src,
                      void *dst, int32 flags) {
    return TypeCast(srcTDH, srcTDOffset, dstTDH, dstTDOffset, src, dst,
                    (flags & kFlatConvertOldFormFlag) ? kFlatOldForm : 0);
}
}
