// Old-form types and values: the classification of a descriptor's form, the
// insertion and removal of string size codes, and the conversion of a type
// string and its flattened value between the forms. The descriptors handled
// here come from files and peers and are not in the layout the descriptor
// check knows, so every walk here checks its own bounds.
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/oldform.h"
#include "types/tdcheck.h"

namespace {

// The largest size word a descriptor can have.
constexpr int32 kMaxTDSize = 0x7FFE;

bool IsStringLike(uint8 code) {
    return code == tdString || code == tdPath || code == tdStringKind33 || code == tdStringKind37;
}

// The bytes a padded Pascal string of length len takes (length byte included).
int32 PaddedPStr(uint8 len) { return (len + 2) & ~1; }

// Where the inner descriptors of td start and how many there are, for the
// kinds the conversions look into; strings says whether arrays count (the
// walks of string descriptors enter arrays of code 0x40 only, the boolean
// rewrite sub-arrays as well).
// Returns: false when td is no such kind (leaf) or its header does not fit
// its size, *bad telling which.
bool InnerLayout(const uint8 *td, int32 size, bool subArrays, int32 *first, int32 *count, bool *bad) {
    *bad = false;
    uint8 code = td[3];
    auto fits = [&](int32 end) {
        if (end > size) *bad = true;
        return end <= size;
    };
    switch (code) {
    case tdArray:
    case tdSubArray: {
        if (code == tdSubArray && !subArrays) return false;
        if (!fits(6)) return false;
        int32 dims = TDReadI16(td, 4);
        if (dims < 0) {
            *bad = true;
            return false;
        }
        *first = 6 + 4 * dims;
        *count = 1;
        return fits(*first);
    }
    case tdCluster:
    case tdUnion:
        if (!fits(6)) return false;
        *first = 6;
        *count = TDReadI16(td, 4);
        if (*count < 0) *bad = true;
        return *count >= 0;
    case tdConnPane:
        if (!fits(8)) return false;
        *count = TDReadI16(td, 4);
        if (*count < 0) {
            *bad = true;
            return false;
        }
        *first = 8 + 2 * *count;
        return fits(*first);
    case tdWrapper:
    case tdWrapperNoData:
        *first = 4;
        *count = 1;
        return true;
    case tdRefnum:
        if (!fits(6)) return false;
        if (TDReadI16(td, 4) != refKindRecordType) return false;
        *first = 6;
        *count = 1;
        return true;
    case tdTypeDef:
        if (!fits(9)) return false;
        *first = 8 + PaddedPStr(td[8]);
        *count = 1;
        return fits(*first);
    default:
        return false;
    }
}

// The size word of the descriptor at td when it is sound against avail
// bytes (at least 4, even, within avail), else -1.
int32 CheckedSize(const uint8 *td, int32 avail) {
    if (avail < 4) return -1;
    int32 size = TDSize(td);
    if (size < 4 || (size & 1) || size > avail) return -1;
    return size;
}

int32 CountStrings(const uint8 *td, int32 avail, int32 depth) {
    int32 size = CheckedSize(td, avail);
    if (size < 0 || depth > kTDMaxDepth) return -1;
    if (IsStringLike(td[3])) return 1;
    int32 pos, count;
    bool bad;
    if (!InnerLayout(td, size, false, &pos, &count, &bad)) return bad ? -1 : 0;
    int32 total = 0;
    for (int32 i = 0; i < count; i++) {
        int32 n = CountStrings(td + pos, size - pos, depth + 1);
        if (n < 0) return -1;
        total += n;
        pos += TDSize(td + pos);
    }
    return total;
}

// What a rewrite of a descriptor does.
struct Rewrite {
    bool insert;     // string size codes: insert -1 (true) or remove them
    bool strings;    // change string descriptors at all
    uint8 boolCode;  // new code of every boolean (0: leave them)
};

// Writes the rewritten form of the descriptor at src (avail bytes readable)
// to dst (null: only measures); dst must not overlap src and have room.
// Returns: the size of the rewritten descriptor; -1 when src is malformed,
// a string descriptor is too short to lose its size code, or a size grows
// past what a descriptor can hold.
int32 RewriteTD(const uint8 *src, int32 avail, uint8 *dst, const Rewrite &how, int32 depth) {
    int32 size = CheckedSize(src, avail);
    if (size < 0 || depth > kTDMaxDepth) return -1;
    uint8 code = src[3];
    int32 out;
    if (IsStringLike(code) && how.strings) {
        if (how.insert) {
            out = size + 4;
            if (dst) {
                memcpy(dst, src, 4);
                *reinterpret_cast<be32 *>(dst + 4) = kTDSizeVariable;
                memcpy(dst + 8, src + 4, size_t(size - 4));
            }
        } else {
            if (size < 8) return -1;
            out = size - 4;
            if (dst) {
                memcpy(dst, src, 4);
                memcpy(dst + 4, src + 8, size_t(size - 8));
            }
        }
    } else {
        int32 pos, count;
        bool bad;
        bool inner = InnerLayout(src, size, how.boolCode != 0, &pos, &count, &bad);
        if (bad) return -1;
        if (!inner) {
            out = size;
            if (dst) {
                memcpy(dst, src, size_t(size));
                if (how.boolCode && (code == tdBooleanOld || code == tdBoolean)) dst[3] = how.boolCode;
            }
        } else {
            // A sub-array's strings are left alone; only its booleans change.
            Rewrite innerHow = how;
            if (code == tdSubArray) innerHow.strings = false;
            if (dst) memcpy(dst, src, size_t(pos));
            out = pos;
            for (int32 i = 0; i < count; i++) {
                int32 n = RewriteTD(src + pos, size - pos, dst ? dst + out : nullptr, innerHow, depth + 1);
                if (n < 0) return -1;
                pos += TDSize(src + pos);
                out += n;
            }
            // The label (or whatever follows the content) moves along.
            if (dst) memcpy(dst + out, src + pos, size_t(size - pos));
            out += size - pos;
        }
    }
    if (out > kMaxTDSize) return -1;
    if (dst) *reinterpret_cast<be16 *>(dst) = int16(out);
    return out;
}

// Rewrites the bytes [src, src + n): the descriptor at the start and, after
// it, whatever else the buffer holds unchanged. dst must have room.
// Returns: the number of bytes written, or -1 as RewriteTD.
int32 RewriteBuffer(const uint8 *src, int32 n, uint8 *dst, const Rewrite &how) {
    int32 out = RewriteTD(src, n, dst, how, 0);
    if (out < 0) return -1;
    int32 size = TDSize(src);
    if (dst) memcpy(dst + out, src + size, size_t(n - size));
    return out + n - size;
}

// Of a string-like descriptor: which layouts its size fits, by its label.
struct LayoutFit {
    bool old;
    bool current;
};
LayoutFit FitLayouts(const uint8 *td, int32 size) {
    LayoutFit fit{false, false};
    if (size > 4) fit.old = size == 4 + PaddedPStr(td[4]);
    if (size > 8) fit.current = size == 8 + PaddedPStr(td[8]);
    return fit;
}

int32 OldStrings(const uint8 *td, int32 avail, int32 depth) {
    int32 size = CheckedSize(td, avail);
    if (size < 0 || depth > kTDMaxDepth) return -1;
    uint8 code = td[3];
    if (IsStringLike(code)) {
        if (!TDHasLabel(td)) return size == 4 ? 1 : size == 8 ? 0 : -1;
        LayoutFit fit = FitLayouts(td, size);
        if (fit.old && !fit.current) return 1;
        if (fit.current && !fit.old) return 0;
        if (fit.old && fit.current) return size < 10 ? 1 : -1;
        return -1;  // fits neither: cannot tell
    }
    int32 pos, count;
    bool bad;
    if (!InnerLayout(td, size, false, &pos, &count, &bad)) return bad ? -1 : 0;
    if (code != tdCluster && code != tdUnion && code != tdConnPane) return OldStrings(td + pos, size - pos, depth + 1);
    int32 last = 0;
    bool undecided = false;
    for (int32 i = 0; i < count; i++) {
        last = OldStrings(td + pos, size - pos, depth + 1);
        if (last == 1) return 1;
        if (last == -1) {
            if (CheckedSize(td + pos, size - pos) < 0) return -1;
            undecided = true;
        }
        pos += TDSize(td + pos);
    }
    return undecided ? -1 : last;
}

int32 FormClass(const uint8 *td, int32 avail, int32 depth) {
    int32 size = CheckedSize(td, avail);
    if (size < 0 || depth > kTDMaxDepth) return tdFormMalformed;
    uint8 code = td[3];
    switch (code) {
    case tdBooleanOld:
        return tdFormOld;
    case tdBoolean:
    case tdTypeDef:
        return tdFormCurrent;
    default:
        break;
    }
    if (IsStringLike(code)) {
        if (!TDHasLabel(td)) return size == 4 ? tdFormOld : size == 8 ? tdFormCurrent : tdFormMalformed;
        if (size < 10) return tdFormOld;
        LayoutFit fit = FitLayouts(td, size);
        if (fit.current && !fit.old) return tdFormCurrent;
        if (fit.old && !fit.current) return tdFormOld;
        return fit.old ? tdFormMalformed : tdFormUndecided;
    }
    if (code == tdRefnum && size >= 6) {
        int16 kind = TDReadI16(td, 4);
        if (kind >= 7 && kind <= 10) return tdFormCurrent;
    }
    int32 pos, count;
    bool bad;
    if (!InnerLayout(td, size, false, &pos, &count, &bad)) return bad ? tdFormMalformed : tdFormNeither;
    if (code != tdCluster && code != tdUnion && code != tdConnPane) return FormClass(td + pos, size - pos, depth + 1);
    int32 last = tdFormNeither;
    bool undecided = false;
    for (int32 i = 0; i < count; i++) {
        last = FormClass(td + pos, size - pos, depth + 1);
        if (last == tdFormOld || last == tdFormCurrent || last == tdFormMalformed) return last;
        if (last == tdFormUndecided) undecided = true;
        pos += TDSize(td + pos);
    }
    return undecided ? tdFormUndecided : last;
}

// A block of the DS zone released when it goes out of scope.
class DSBlock {
public:
    explicit DSBlock(int32 size) : fP(DSNewPClr(size > 0 ? size : 1)) {}
    ~DSBlock() {
        if (fP) DSDisposePtr(fP);
    }
    DSBlock(const DSBlock &) = delete;
    DSBlock &operator=(const DSBlock &) = delete;
    UPtr get() const { return fP; }

private:
    UPtr fP;
};

// The word count of the type string h when it fits the handle, else -1.
int32 TypeStringWords(UHandle h) {
    int32 size = DSGetHandleSize(h);
    if (size < 4) return -1;
    int32 words = LoadI32(*h);
    if (words < 0 || 4 + 2 * int64(words) > size) return -1;
    return words;
}

// The descriptor bytes of n words of a type string (native words holding
// big-endian word values) into dst, and back.
void WordsToBytes(const uint8 *words, int32 n, uint8 *dst) {
    for (int32 i = 0; i < n; i++) {
        uint16 v;
        memcpy(&v, words + 2 * i, 2);
        *reinterpret_cast<ube16 *>(dst + 2 * i) = v;
    }
}
void BytesToWords(const uint8 *src, int32 n, uint8 *words) {
    for (int32 i = 0; i < n; i++) {
        uint16 v = *reinterpret_cast<const ube16 *>(src + 2 * i);
        memcpy(words + 2 * i, &v, 2);
    }
}

// Replaces the contents of the type string h by the descriptor bytes (an
// even count).
// Returns: mgNoErr; the resize error (h then unchanged).
MgErr StoreTypeString(UHandle h, const uint8 *bytes, int32 count) {
    if (MgErr err = DSSetHandleSize(h, 4 + count)) return err;
    StoreI32(*h, count / 2);
    BytesToWords(bytes, count / 2, *h + 4);
    return mgNoErr;
}

}  // namespace

extern "C" {

int32 CountStringTDs(ConstTDPtr td, int32 avail) {
    if (!td) return -1;
    return CountStrings(td, avail, 0);
}

int32 TDFormClass(ConstTDPtr td, int32 avail) {
    if (!td) return tdFormMalformed;
    return FormClass(td, avail, 0);
}

int32 HasOldStrings(ConstTDPtr td) {
    if (!td) return -1;
    return OldStrings(td, TDSize(td), 0);
}

MgErr MutateFlattenedStringTD(UHandle h, int32 direction) {
    if (!h) return mgNoErr;
    int32 words = TypeStringWords(h);
    if (words < 0) return mgErrArg;
    if (words == 0) return mgNoErr;
    int32 bytes = 2 * words;
    DSBlock in(bytes);
    if (!in.get()) return mgErrMemFull;
    WordsToBytes(*h + 4, words, in.get());
    int32 k = CountStringTDs(in.get(), bytes);
    if (k < 0) return mgErrArg;
    if (k == 0) return mgNoErr;
    bool insert = direction == 0;
    Rewrite how{insert, true, 0};
    DSBlock out(bytes + 4 * k);
    if (!out.get()) return mgErrMemFull;
    int32 n = RewriteBuffer(in.get(), bytes, out.get(), how);
    if (n < 0) return mgErrArg;
    return StoreTypeString(h, out.get(), n);
}

MgErr MutateStringTDsInTM(UHandle tm) {
    if (!tm) return mgErrArg;
    int32 size = AZGetHandleSize(tm);
    if (size < 4) return mgErrArg;
    int32 k = CountStringTDs(*tm, size);
    if (k < 0) return mgErrArg;
    if (k == 0) return mgNoErr;
    int32 tdSize = TDSize(*tm);
    if (size != tdSize)
        DBPrintf("MutateStringTDsInTM: handle size (0x%lx) does not match TD size (0x%lx)", size, tdSize);
    // The rewrite reads the old bytes while it writes the new ones.
    DSBlock copy(size);
    if (!copy.get()) return mgErrMemFull;
    memcpy(copy.get(), *tm, size_t(size));
    Rewrite how{true, true, 0};
    if (RewriteBuffer(copy.get(), size, nullptr, how) < 0) return mgErrArg;
    if (MgErr err = AZSetHandleSize(tm, size + 4 * k)) return err;
    RewriteBuffer(copy.get(), size, *tm, how);
    return mgNoErr;
}

MgErr ConvertTDAndData(UHandle typeIn, UHandle typeOut, UHandle dataIn, UHandle dataOut, int32 toOld) {
    if (!typeOut && !dataOut) return mgNoErr;
    if (!typeIn || (dataOut && !dataIn)) return mgErrArg;
    int32 words = TypeStringWords(typeIn);
    if (words < 0) return mgErrArg;
    int32 dataLength = 0;
    if (dataIn) {
        int32 dataSize = DSGetHandleSize(dataIn);
        if (dataSize < 4) return mgErrArg;
        dataLength = LoadI32(*dataIn);
        if (dataLength < 0 || dataLength > dataSize - 4) return mgErrArg;
        if (dataLength != 0 && words == 0) return mgErrArg;
    }
    int32 bytes = 2 * words;
    DSBlock in(bytes);
    if (!in.get()) return mgErrMemFull;
    WordsToBytes(*typeIn + 4, words, in.get());

    bool convert = false;
    if (words > 0) {
        int32 form = TDFormClass(in.get(), bytes);
        if (form == tdFormMalformed) return mgErrArg;
        if (toOld) {
            if (form == tdFormOld) return mgErrArg;
            convert = form == tdFormCurrent || form == tdFormUndecided;
        } else {
            if (form == tdFormCurrent) return mgErrArg;
            convert = form == tdFormOld || form == tdFormUndecided;
        }
    }
    if (!convert) {
        if (typeOut && typeOut != typeIn)
            if (MgErr err = DSPtrToXHand(*typeIn, typeOut, 4 + bytes)) return err;
        if (dataOut && dataOut != dataIn)
            if (MgErr err = DSPtrToXHand(*dataIn, dataOut, 4 + dataLength)) return err;
        return mgNoErr;
    }

    // The current form of the type, which lays out the value in memory.
    int32 k = CountStringTDs(in.get(), bytes);
    if (k < 0) return mgErrArg;
    int32 currentBytes = toOld ? bytes : bytes + 4 * k;
    DSBlock current(currentBytes);
    if (!current.get()) return mgErrMemFull;
    if (toOld) {
        memcpy(current.get(), in.get(), size_t(bytes));
    } else if (RewriteBuffer(in.get(), bytes, current.get(), Rewrite{true, true, tdBoolean}) < 0) {
        return mgErrArg;
    }
    ConstTDPtr td = current.get();
    if (TDCheck(td, currentBytes) != mgNoErr) return mgErrArg;

    if (dataOut) {
        if (TDTypeCode(td) == tdConnPane) return mgErrArg;
        int32 size = DataSize(td);
        DSBlock value(size);
        if (!value.get()) return mgErrMemFull;
        MgErr err = InflateDefData(td, value.get());
        if (!err && UnFlattenQBStr(dataIn, td, value.get(), toOld ? 0 : kFlatOldForm) != mgNoErr) err = mgErrArg;
        if (!err) err = FlattenInQBStr2(dataOut, td, value.get(), toOld ? kFlatOldForm : 0);
        DeflateData(td, value.get(), value.get() + size);
        if (err) return err;
    }
    if (!typeOut) return mgNoErr;
    if (!toOld) return StoreTypeString(typeOut, current.get(), currentBytes);

    MutateBooleanTD(current.get(), tdBooleanOld);
    DSBlock old(bytes);
    if (!old.get()) return mgErrMemFull;
    int32 n = RewriteBuffer(current.get(), bytes, old.get(), Rewrite{false, true, 0});
    if (n < 0) return mgErrArg;
    return StoreTypeString(typeOut, old.get(), n);
}
}
