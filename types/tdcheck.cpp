// The check of a type descriptor against its bytes: one recursive pass that
// reads nothing outside the bytes it was given and accepts only what the
// walkers can walk without meeting a broken invariant.
#include "types/tdcheck.h"

#include "platform/qberrors.h"

namespace {

// Alignment padding that any one element may add to a cluster, whatever the
// data-space builder's limit is.
constexpr int64 kAlignSlack = 15;

class Checker {
public:
    // Checks the descriptor at td, which may use avail bytes, nested depth
    // levels deep. inData: its value is laid out as data (a connector pane
    // is not allowed there). On success *size is its size word and *dataMax
    // at least the in-memory size of a value.
    // dsType: td is a data-space type, a cluster whose size word is read in
    // its long form (DSTypeSize).
    bool Check(const uint8 *td, int32 avail, int32 depth, bool inData, int32 *size, int64 *dataMax,
               bool dsType = false) {
        if (depth > kTDMaxDepth || avail < 4) return false;
        if (dsType && TDTypeCode(td) != tdCluster) return false;
        const int32 tdSize = dsType ? DSTypeSize(td, avail) : TDSize(td);
        if (tdSize < 4 || (tdSize & 1) || tdSize > avail) return false;
        const uint8 code = TDTypeCode(td);
        int32 pos = 4;
        int64 data = 0;
        bool ok = Content(td, tdSize, code, depth, inData, &pos, &data);
        if (!ok) return false;
        if (TDHasLabel(td)) {
            // Labels follow a content whose end the label finder knows.
            if (code == tdBooleanOld || code == tdCode80 || code == tdCode81) return false;
            if (pos >= tdSize) return false;
            int32 len = td[pos];
            pos += (len + 2) & ~1;
        }
        if (pos != tdSize) return false;
        *size = tdSize;
        *dataMax = data;
        return true;
    }

private:
    static bool Fits(int32 pos, int64 bytes, int32 size) { return int64(pos) + bytes <= size; }

    // A nested descriptor at *pos, which must lie within size; advances *pos.
    bool Nested(const uint8 *td, int32 size, int32 depth, bool inData, int32 *pos, int64 *dataMax) {
        int32 innerSize = 0;
        if (!Check(td + *pos, size - *pos, depth + 1, inData, &innerSize, dataMax)) return false;
        *pos += innerSize;
        return true;
    }

    // A Pascal string padded to an even length at *pos; its length in *len.
    static bool PaddedName(const uint8 *td, int32 size, int32 *pos, int32 *len) {
        if (*pos >= size) return false;
        *len = td[*pos];
        if (!Fits(*pos, (*len + 2) & ~1, size)) return false;
        *pos += (*len + 2) & ~1;
        return true;
    }

    // The content of a descriptor of the given code; *pos ends behind it.
    bool Content(const uint8 *td, int32 size, uint8 code, int32 depth, bool inData, int32 *pos, int64 *data) {
        switch (code) {
        case tdVoid:
            return true;
        case tdInt8: case tdUInt8: case tdBoolean:
            *data = 1;
            return true;
        case tdInt16: case tdUInt16: case tdBooleanOld:
            *data = 2;
            return true;
        case tdInt32: case tdUInt32: case tdFloat32: case tdCString: case tdPascalString:
        case tdCode80: case tdCode81:
            *data = 4;
            return true;
        case tdInt64: case tdUInt64: case tdFloat64: case tdComplex64:
            *data = 8;
            return true;
        case tdFloatExt: case tdComplex128:
            *data = 16;
            return true;
        case tdComplexExt:
            *data = 32;
            return true;
        case tdEnumU8: case tdEnumU16: case tdEnumU32: {
            if (!Fits(*pos, 2, size)) return false;
            int32 count = TDReadI16(td, 4);
            if (count < 0) return false;
            *pos = 6;
            for (int32 i = 0; i < count; i++) {
                if (*pos >= size) return false;
                *pos += 1 + td[*pos];
                if (*pos > size) return false;
            }
            if ((*pos - 6) & 1) (*pos)++;
            *data = code == tdEnumU8 ? 1 : code == tdEnumU16 ? 2 : 4;
            return *pos <= size;
        }
        case tdUnitFloat32: case tdUnitFloat64: case tdUnitFloatExt:
        case tdUnitComplex64: case tdUnitComplex128: case tdUnitComplexExt: {
            if (!Fits(*pos, 2, size)) return false;
            int32 terms = TDReadI16(td, 4);
            if (terms < 0 || !Fits(6, int64(terms) * 4, size)) return false;
            *pos = 6 + terms * 4;
            static constexpr int64 kSizes[] = {4, 8, 16, 8, 16, 32};
            *data = kSizes[code - tdUnitFloat32];
            return true;
        }
        case tdString: case tdPath: case tdStringKind33: case tdStringKind37: case tdStringView:
            if (!Fits(*pos, 4, size)) return false;
            *pos = 8;
            *data = code == tdStringView ? 12 : 4;
            return true;
        case tdHandle:
            if (!Fits(*pos, 2, size)) return false;
            *pos = 6;
            *data = 4;
            return true;
        case tdArray: case tdSubArray: {
            if (!Fits(*pos, 2, size)) return false;
            int32 dims = TDReadI16(td, 4);
            if (dims < 1 || !Fits(6, int64(dims) * 4, size)) return false;
            *pos = 6 + dims * 4;
            int64 element = 0;
            if (!Nested(td, size, depth, true, pos, &element)) return false;
            *data = code == tdArray ? 4 : 4 + 8 * int64(dims);
            return true;
        }
        case tdCluster: case tdUnion: {
            if (!Fits(*pos, 2, size)) return false;
            int32 count = TDReadI16(td, 4);
            if (count < 0) return false;
            *pos = 6;
            int64 total = 0;
            for (int32 i = 0; i < count; i++) {
                int64 element = 0;
                if (!Nested(td, size, depth, true, pos, &element)) return false;
                if (code == tdCluster) total += element + kAlignSlack;
                else if (element > total) total = element;
            }
            *data = total + kAlignSlack;
            // DataSize and every offset inside a value are int32.
            return *data <= INT32_MAX;
        }
        case tdFixedBlock: {
            if (!Fits(*pos, 4, size)) return false;
            int32 bytes = TDReadI32(td, 4);
            if (bytes < 0) return false;
            *pos = 8;
            *data = bytes;
            return true;
        }
        case tdWrapper: case tdWrapperNoData: case tdInner4: {
            int64 inner = 0;
            if (!Nested(td, size, depth, true, pos, &inner)) return false;
            *data = code == tdWrapper ? inner : code == tdInner4 ? 4 : 0;
            return true;
        }
        case tdRefnum: {
            if (!Fits(*pos, 2, size)) return false;
            int32 kind = TDReadI16(td, 4);
            *pos = 6;
            *data = 4;
            int64 ignored = 0;
            switch (kind) {
            case refKindRecordType:
                return Nested(td, size, depth, true, pos, &ignored);
            case refKindClassName6: case refKindClassName7: case refKindClassName10: {
                int32 len = 0;
                if (!PaddedName(td, size, pos, &len)) return false;
                // A kind-7 class name is told by its first byte.
                return kind != refKindClassName7 || (len >= 1 && td[7] != 0);
            }
            case refKindObject: {
                if (!Fits(*pos, 2, size)) return false;
                int32 subKind = TDReadI16(td, 6);
                *pos = 8;
                if (subKind == 2) return Nested(td, size, depth, false, pos, &ignored);
                if (!Fits(*pos, 2, size)) return false;
                *pos = 10;
                return true;
            }
            default:
                return true;
            }
        }
        case tdVariant:
            if (!Fits(*pos, 2, size) || TDReadI16(td, 4) != 1) return false;
            *pos = 6;
            *data = 16;
            return true;
        case tdConnPane: {
            if (inData || !Fits(*pos, 4, size)) return false;
            int32 count = TDReadI16(td, 4);
            if (count < 0 || !Fits(8, int64(count) * 2, size)) return false;
            *pos = 8 + count * 2;
            for (int32 i = 0; i < count; i++) {
                int64 ignored = 0;
                if (!Nested(td, size, depth, true, pos, &ignored)) return false;
            }
            return true;
        }
        case tdTypeDef: {
            if (!Fits(*pos, 4, size)) return false;
            *pos = 8;
            int32 len = 0;
            if (!PaddedName(td, size, pos, &len)) return false;
            return Nested(td, size, depth, inData, pos, data);
        }
        default:
            return false;
        }
    }
};

}  // namespace

extern "C" MgErr TDCheck(const void *td, int32 avail) {
    if (!td) return mgErrArg;
    Checker checker;
    int32 size = 0;
    int64 dataMax = 0;
    if (!checker.Check(static_cast<const uint8 *>(td), avail, 0, false, &size, &dataMax)) return mgErrArg;
    return mgNoErr;
}

extern "C" MgErr TDCheckDSType(const void *td, int32 avail) {
    if (!td) return mgErrArg;
    Checker checker;
    int32 size = 0;
    int64 dataMax = 0;
    if (!checker.Check(static_cast<const uint8 *>(td), avail, 0, false, &size, &dataMax, true)) return mgErrArg;
    return mgNoErr;
}
