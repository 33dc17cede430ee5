// Type descriptors: the walkers that step through descriptors and compute
// sizes, alignment, shape and capacity, labels and the bare form without
// names, and the numeric class tables. Every routine here only reads, except
// SetPadBytesToNULL and MutateBooleanTD, which write into their argument.
#include "types/typedesc.h"

#include <bit>
#include <cstring>

#include "platform/numeric.h"
#include "platform/qbdebug.h"

static const char kDBSource[] = "typedesc";

extern "C" {
DSCompileRec gCompile;
int32 gTotalUnitBases;

const uint8 gQBNumClass[32] = {
    0, 0, 0, 0, 0,     // void, signed integers
    1, 1, 1, 1,        // unsigned integers
    2, 2, 2,           // reals
    3, 3, 3,           // complex
    0, 0, 0, 0, 0, 0,  // 15..20
    1, 1, 1,           // enumerations
    0,                 // 24
    4, 4, 4,           // reals with unit
    5, 5, 5,           // complex with unit
    0,                 // 31
};

const uint8 gQBNumPrec[32] = {
    0, 0, 1, 2, 3,     // void, signed integers
    0, 1, 2, 3,        // unsigned integers
    0, 1, 2,           // reals
    0, 1, 2,           // complex
    0, 0, 0, 0, 0, 0,  // 15..20
    0, 1, 2,           // enumerations
    0,                 // 24
    0, 1, 2,           // reals with unit
    0, 1, 2,           // complex with unit
    0,                 // 31
};

const uint8 gQBNumCode[6][4] = {
    {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 11}, {12, 13, 14, 14}, {25, 26, 27, 27}, {28, 29, 30, 30},
};
}

namespace {

bool IsNumberCode(uint8 code) { return code >= 1 && code <= 30; }
bool IsEnumCode(uint8 code) { return code >= tdEnumU8 && code <= tdEnumU32; }
bool IsUnitCode(uint8 code) { return code >= tdUnitFloat32 && code <= tdUnitComplexExt; }
bool IsArrayCode(uint8 code) { return code == tdArray || code == tdSubArray; }

int16 RefnumKind(ConstTDPtr td) { return TDReadI16(td, 4); }

// The first element of a cluster or union, or the first terminal of a
// connector pane.
ConstTDPtr FirstElement(ConstTDPtr td) {
    return td[3] == tdConnPane ? td + 8 + 2 * TDReadI16(td, 4) : td + 6;
}

// The descriptor inside a type definition: behind the definition word and
// the name, which is padded to an even length.
ConstTDPtr TypeDefInner(ConstTDPtr td) { return td + 8 + ((td[8] + 2) & ~1); }

// The bytes a padded Pascal string takes (the length byte included).
int32 PaddedPStrSize(const uint8 *p) { return (p[0] + 2) & ~1; }

// The descriptor of a refnum's content, or null when its kind has none.
ConstTDPtr RefnumInner(ConstTDPtr td) {
    int16 kind = RefnumKind(td);
    if (kind == refKindRecordType) return td + 6;
    if (kind == refKindObject && TDReadI16(td, 6) == 2) return td + 8;
    return nullptr;
}

// The offset where the content of td ends and a label would begin, for
// every code whose content the walkers know; -1 for others.
int32 ContentEnd(ConstTDPtr td) {
    uint8 code = td[3];
    if (IsEnumCode(code)) {
        int32 n = TDReadI16(td, 4), total = 0;
        for (int32 i = 0; i < n; i++) total += 1 + td[6 + total];
        return 6 + total + (total & 1);
    }
    if (IsUnitCode(code)) return 6 + 4 * TDReadI16(td, 4);
    if (code <= 31) return 4;
    switch (code) {
    case tdBooleanOld:
    case tdBoolean:
    case tdCString:
    case tdPascalString:
    case tdCode80:
    case tdCode81:
        return 4;
    case tdString:
    case tdPath:
    case tdStringKind33:
    case tdStringKind37:
    case tdStringView:
    case tdFixedBlock:
        return 8;
    case tdHandle:
    case tdVariant:
        return 6;
    case tdArray:
    case tdSubArray: {
        ConstTDPtr e = ArrayElement(td);
        return int32(e - td) + TDSize(e);
    }
    case tdWrapper:
    case tdWrapperNoData:
    case tdInner4:
        return 4 + TDSize(td + 4);
    case tdCluster:
    case tdUnion:
    case tdConnPane: {
        ConstTDPtr e = FirstElement(td);
        for (int32 i = TDReadI16(td, 4); i > 0; i--) e = NextTDPtr(e);
        return int32(e - td);
    }
    case tdTypeDef: {
        ConstTDPtr inner = TypeDefInner(td);
        return int32(inner - td) + TDSize(inner);
    }
    case tdRefnum:
        switch (RefnumKind(td)) {
        case refKindRecordType:
            return 6 + TDSize(td + 6);
        case refKindClassName6:
        case refKindClassName7:
        case refKindClassName10:
            return 6 + PaddedPStrSize(td + 6);
        case refKindObject:
            return TDReadI16(td, 6) == 2 ? 8 + TDSize(td + 8) : 10;
        default:
            return 6;
        }
    default:
        return -1;
    }
}

// Codes whose label TDName finds; the others carry none by design.
bool TDNameAcceptsCode(uint8 code) {
    if (code <= tdComplexExt || IsEnumCode(code) || IsUnitCode(code)) return true;
    switch (code) {
    case tdBoolean:
    case tdString:
    case tdHandle:
    case tdPath:
    case tdStringKind33:
    case tdCString:
    case tdPascalString:
    case tdStringKind37:
    case tdStringView:
    case tdArray:
    case tdSubArray:
    case tdCluster:
    case tdUnion:
    case tdFixedBlock:
    case tdWrapper:
    case tdWrapperNoData:
    case tdRefnum:
    case tdInner4:
    case tdVariant:
    case tdConnPane:
    case tdTypeDef:
        return true;
    default:
        return false;
    }
}

int32 RoundUp(int32 offset, int32 align) {
    if (align <= 1) return offset;
    if ((align & (align - 1)) == 0) return (offset + align - 1) & ~(align - 1);
    return (offset + align - 1) / align * align;
}

// The smallest k with 2^k >= n (0 for 0 and 1).
int32 CeilLog2(uint32 n) { return n <= 1 ? 0 : 32 - std::countl_zero(n - 1); }

// Product of an array's dimension sizes (bit 31 of each cleared), with
// overflowed set when the running product and the next size together would
// pass 2^(logLimit). Stops at the first zero size.
uint32 DimensionProduct(ConstTDPtr td, int32 logLimit, bool *overflowed) {
    int32 n = TDReadI16(td, 4);
    uint32 product = 1;
    *overflowed = false;
    for (int32 i = 0; i < n; i++) {
        uint32 size = uint32(TDReadI32(td, 6 + 4 * i)) & 0x7FFFFFFFu;
        if (size == 0) return 0;
        if (CeilLog2(product) + CeilLog2(size) > logLimit) {
            *overflowed = true;
            return 0;
        }
        product *= size;
    }
    return product;
}

int32 Defined(ConstTDPtr td, bool unitMode) {
    for (;;) {
        uint8 code = td[3];
        if (code == tdVoid) return 0;
        if (IsNumberCode(code)) {
            if (unitMode && IsUnitCode(code) && TDReadI16(td, 4) == 1 &&
                int32(uint16(TDReadI16(td, 6))) >= gTotalUnitBases)
                return 0;
            return 1;
        }
        switch (code) {
        case tdBoolean:
        case tdString:
        case tdHandle:
        case tdPath:
        case tdStringKind33:
        case tdStringKind37:
        case tdStringView:
        case tdFixedBlock:
        case tdWrapper:
        case tdWrapperNoData:
        case tdVariant:
            return 1;
        case tdBooleanOld:
        case tdCString:
        case tdPascalString:
        case tdCode80:
        case tdCode81:
        case tdInner4:
            // Well-formed codes that hold no data of their own kind: counted
            // as defined. They reach here from stored descriptors (the record
            // type of a refnum), so they are no broken invariant.
            return 1;
        case tdArray:
        case tdSubArray:
            td = ArrayElement(td);
            continue;
        case tdTypeDef:
            td = TypeDefInner(td);
            continue;
        case tdCluster:
        case tdUnion:
        case tdConnPane: {
            int32 n = TDReadI16(td, 4);
            if (n <= 0 && code != tdConnPane) return unitMode ? 1 : 0;
            ConstTDPtr e = FirstElement(td);
            for (int32 i = 0; i < n; i++, e = NextTDPtr(e))
                if (!Defined(e, unitMode)) return 0;
            return 1;
        }
        case tdRefnum: {
            uint16 kind = uint16(RefnumKind(td));
            if (kind > refKindLastDefined) return 0;
            if (kind != refKindRecordType) return 1;
            td += 6;
            continue;
        }
        default:
            QB_ASSERT(!"DefinedType: type code not expected");
            return 1;
        }
    }
}

// Which inner descriptor of a refnum a walk enters.
enum class RefnumDescent { none, recordType, anyInner };

// What a walk over a descriptor tree enters, and whether it ends at the
// first node the visitor reports.
struct TDWalk {
    RefnumDescent refnum;
    bool intoUnion;   // the elements of a union (those of clusters and connector panes always)
    bool intoInner4;  // the descriptor behind a tdInner4 header
    bool stopAtFirst;
};

// Calls visit on td and on every descriptor inside it that how admits, the
// outer before the inner. visit returns 1 for a node it reports (it may
// change the node's bytes, not its size or code class) and 0 otherwise.
// Returns: 1 when visit reported any node, else 0; with stopAtFirst the walk
// ends at the first report.
template <class Visit>
int32 WalkTD(TDPtr td, const TDWalk &how, const Visit &visit) {
    int32 found = 0;
    for (;;) {
        uint8 code = td[3];  // read first: a visitor may rewrite a leaf's code
        found |= visit(td);
        if (found && how.stopAtFirst) return 1;
        ConstTDPtr inner = nullptr;
        switch (code) {
        case tdArray:
        case tdSubArray:
            inner = ArrayElement(td);
            break;
        case tdWrapper:
        case tdWrapperNoData:
            inner = td + 4;
            break;
        case tdInner4:
            if (how.intoInner4) inner = td + 4;
            break;
        case tdTypeDef:
            inner = TypeDefInner(td);
            break;
        case tdRefnum:
            if (how.refnum == RefnumDescent::anyInner)
                inner = RefnumInner(td);
            else if (how.refnum == RefnumDescent::recordType && RefnumKind(td) == refKindRecordType)
                inner = td + 6;
            break;
        case tdUnion:
            if (!how.intoUnion) break;
            [[fallthrough]];
        case tdCluster:
        case tdConnPane: {
            int32 n = TDReadI16(td, 4);
            TDPtr e = const_cast<TDPtr>(FirstElement(td));
            for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
                found |= WalkTD(e, how, visit);
                if (found && how.stopAtFirst) return 1;
            }
            return found;
        }
        default:
            break;
        }
        if (!inner) return found;
        td = const_cast<TDPtr>(inner);
    }
}

}  // namespace

extern "C" {

TDPtr NextTDPtr(ConstTDPtr td) {
    int32 size = TDSize(td);
    if (size <= 0) {
        QB_ASSERT(size > 0);
        size = 4;
    }
    return const_cast<TDPtr>(td + size);
}

TDPtr SkipTypeDefPtr(ConstTDPtr td) {
    while (td[3] == tdTypeDef) td = TypeDefInner(td);
    return const_cast<TDPtr>(td);
}

TDPtr NthTDPtr(ConstTDPtr td, int32 n) {
    uint8 code = td[3];
    if (code != tdCluster && code != tdUnion && code != tdConnPane) {
        QB_ASSERT(!"NthTDPtr: not a cluster, union or connector pane");
        return nullptr;
    }
    int32 count = TDReadI16(td, 4);
    if (n < 0 || n > count) {
        QB_ASSERT(n >= 0 && n <= count);
        return nullptr;
    }
    ConstTDPtr e = FirstElement(td);
    for (; n > 0; n--) e = NextTDPtr(e);
    return const_cast<TDPtr>(e);
}

int32 NthTD(UHandle h, int32 tdOffset, int32 n) {
    if (n < 0) {
        QB_ASSERT(n >= 0);
        return -1;
    }
    ConstTDPtr td = *h + tdOffset;
    ConstTDPtr e = NthTDPtr(td, n);
    return e ? tdOffset + int32(e - td) : -1;
}

int32 DataShape(ConstTDPtr td) {
    for (;;) {
        switch (td[3]) {
        case tdString:
        case tdHandle:
        case tdPath:
        case tdStringKind33:
        case tdCString:
        case tdPascalString:
        case tdStringKind37:
        case tdStringView:
            return 2;
        case tdArray:
        case tdSubArray:
            return 1;
        case tdCluster:
        case tdUnion: {
            int32 n = TDReadI16(td, 4);
            ConstTDPtr e = td + 6;
            for (int32 i = 0; i < n; i++, e = NextTDPtr(e))
                if (DataShape(e) != 0) return 1;
            return 0;
        }
        case tdVariant:
            QB_ASSERT(TDReadI16(td, 4) == 1);
            return 1;
        case tdTypeDef:
            td = TypeDefInner(td);
            continue;
        default:
            return 0;
        }
    }
}

int32 DataSize(ConstTDPtr td) {
    for (;;) {
        uint8 code = td[3];
        switch (code) {
        case tdVoid:
        case tdWrapperNoData:
            return 0;
        case tdBoolean:
            return 1;
        case tdBooleanOld:
            return 2;
        case tdString:
        case tdHandle:
        case tdPath:
        case tdStringKind33:
        case tdCString:
        case tdPascalString:
        case tdStringKind37:
        case tdArray:
        case tdRefnum:
        case tdCode80:
        case tdCode81:
        case tdInner4:
            return 4;
        case tdStringView:
            return 12;
        case tdSubArray:
            return 4 + 8 * TDReadI16(td, 4);
        case tdFixedBlock:
            return TDReadI32(td, 4);
        case tdWrapper:
            td += 4;
            continue;
        case tdTypeDef:
            td = TypeDefInner(td);
            continue;
        case tdCluster: {
            int32 n = TDReadI16(td, 4), offset = 0;
            ConstTDPtr e = td + 6;
            for (int32 i = 0; i < n; i++, e = NextTDPtr(e))
                offset = AlignDatum(e, offset) + DataSize(e);
            return AlignDatum(td, offset);
        }
        case tdUnion: {
            int32 n = TDReadI16(td, 4), largest = 0;
            ConstTDPtr e = td + 6;
            for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) {
                int32 size = DataSize(e);
                if (size > largest) largest = size;
            }
            return largest;
        }
        case tdVariant:
            QB_ASSERT(TDReadI16(td, 4) == 1);
            return 16;
        case tdConnPane:
            QB_ASSERT(!"DataSize: a connector pane holds no data");
            return 4;
        default:
            if (IsNumberCode(code)) return NumSize(code);
            QB_ASSERT(!"DataSize: type code not expected");
            return 0;
        }
    }
}

int32 AlignDatum(ConstTDPtr td, int32 offset) {
    int32 limit = gCompile.alignLimit;
    if (limit < 2) return offset;
    int32 align;
    for (;;) {
        uint8 code = td[3];
        switch (code) {
        case tdVoid:
        case tdBoolean:
        case tdFixedBlock:
        case tdWrapperNoData:
            align = 1;
            break;
        case tdBooleanOld:
            align = 2;
            break;
        case tdString:
        case tdHandle:
        case tdPath:
        case tdStringKind33:
        case tdCString:
        case tdPascalString:
        case tdStringKind37:
        case tdStringView:
        case tdArray:
        case tdSubArray:
        case tdRefnum:
        case tdInner4:
        // 4-byte values without content: aligned like the other 4-byte kinds.
        case tdCode80:
        case tdCode81:
            align = 4;
            break;
        case tdCluster:
        case tdUnion: {
            // The strictest element wins; no element can ask for more than
            // the limit, so the scan ends once that is reached.
            int32 n = TDReadI16(td, 4);
            int32 ceiling = RoundUp(offset, limit), result = offset;
            ConstTDPtr e = td + 6;
            for (int32 i = 0; i < n && result < ceiling; i++, e = NextTDPtr(e)) {
                int32 aligned = AlignDatum(e, offset);
                if (aligned > result) result = aligned;
            }
            return result;
        }
        case tdVariant:
            align = limit;
            break;
        case tdWrapper:
            td += 4;
            continue;
        case tdTypeDef:
            td = TypeDefInner(td);
            continue;
        case tdConnPane:
            QB_ASSERT(!"AlignDatum: a connector pane holds no data");
            align = 4;
            break;
        default:
            if (IsNumberCode(code)) {
                // A complex number aligns as its parts.
                int32 part = (code & 0x0F) >= numComplex64 ? code - 3 : code;
                int32 size = NumSize(part);
                align = size ? size & -size : 1;
            } else {
                QB_ASSERT(!"AlignDatum: type code not expected");
                align = 1;
            }
            break;
        }
        break;
    }
    return RoundUp(offset, align < limit ? align : limit);
}

int32 DataIsFixedSize(ConstTDPtr td) {
    for (;;) {
        uint8 code = td[3];
        if (code <= 30) return 1;
        switch (code) {
        case tdBooleanOld:
        case tdBoolean:
        case tdRefnum:
        case tdVariant:
        case tdFixedBlock:
        case tdWrapperNoData:
        case tdCString:
        case tdPascalString:
        case tdCode80:
        case tdCode81:
        case tdInner4:
            return 1;
        case tdString:
        case tdPath:
        case tdStringKind33:
        case tdStringKind37:
        case tdStringView:
            return TDSizeCodeIsFixed(TDReadI32(td, 4)) ? 1 : 0;
        case tdHandle:
            return 0;
        case tdArray:
        case tdSubArray:
            if (FixedArrayTD(td) == 0) return 0;
            td = ArrayElement(td);
            continue;
        case tdCluster:
        case tdUnion: {
            int32 n = TDReadI16(td, 4);
            ConstTDPtr e = td + 6;
            for (int32 i = 0; i < n; i++, e = NextTDPtr(e))
                if (!DataIsFixedSize(e)) return 0;
            return 1;
        }
        case tdWrapper:
            td += 4;
            continue;
        case tdTypeDef:
            td = TypeDefInner(td);
            continue;
        default:
            QB_ASSERT(!"DataIsFixedSize: type code not expected");
            return 0;
        }
    }
}

int32 DefinedType(ConstTDPtr td) { return Defined(td, false); }

int32 DefinedUnit(ConstTDPtr td) { return Defined(td, true); }

int32 ContainsBooleanTD(ConstTDPtr td) {
    static constexpr TDWalk kHow{RefnumDescent::recordType, true, false, true};
    return WalkTD(const_cast<TDPtr>(td), kHow, [](TDPtr e) { return e[3] == tdBoolean ? 1 : 0; });
}

int32 TDContainsFX(ConstTDPtr td) {
    static constexpr TDWalk kHow{RefnumDescent::none, false, false, true};
    return WalkTD(const_cast<TDPtr>(td), kHow, [](TDPtr e) {
        uint8 code = e[3];
        return code == tdFloatExt || code == tdComplexExt || code == tdUnitFloatExt || code == tdUnitComplexExt ? 1 : 0;
    });
}

int32 FixedArrayTD(ConstTDPtr td) {
    if (!IsArrayCode(td[3])) {
        QB_ASSERT(!"FixedArrayTD: not an array");
        return 0;
    }
    int32 n = TDReadI16(td, 4);
    for (int32 i = 0; i < n; i++)
        if (!TDSizeCodeIsFixed(TDReadI32(td, 6 + 4 * i))) return 0;
    bool overflowed;
    uint32 product = DimensionProduct(td, 30, &overflowed);
    return overflowed ? -1 : int32(product);
}

int32 BoundedOrFixedArrayType(ConstTDPtr td) {
    if (!IsArrayCode(td[3])) {
        QB_ASSERT(!"BoundedOrFixedArrayType: not an array");
        return 0;
    }
    int32 n = TDReadI16(td, 4);
    bool allFixed = true;
    for (int32 i = 0; i < n; i++) {
        int32 size = TDReadI32(td, 6 + 4 * i);
        if (size == kTDSizeVariable) return -1;
        if (!TDSizeCodeIsFixed(size)) allFixed = false;
    }
    bool overflowed;
    uint32 product = DimensionProduct(td, 29, &overflowed);
    if (overflowed) return kTDSizeFixedBit;
    if (product == 0) return 0;
    return int32(allFixed ? product | 0x80000000u : product);
}

ConstPStr TDName(ConstTDPtr td) {
    if (!TDHasLabel(td)) return nullptr;
    uint8 code = td[3];
    if (!TDNameAcceptsCode(code)) {
        QB_ASSERT(!"TDName: type code carries no label");
        return nullptr;
    }
    if (code == tdRefnum && RefnumKind(td) == refKindClassName7 && td[6] > 0 && td[7] == 0) {
        QB_ASSERT(!"TDName: refnum class name begins with 0");
        return nullptr;
    }
    int32 pos = ContentEnd(td), size = TDSize(td);
    if (pos < 4 || pos >= size || pos + 1 + td[pos] > size) {
        QB_ASSERT(!"TDName: label outside the descriptor");
        return nullptr;
    }
    // Many descriptors carry the flag with an empty label only to lay out
    // data: they have no name.
    if (td[pos] == 0) return nullptr;
    return td + pos;
}

int32 SetPadBytesToNULL(TDPtr td) {
    static constexpr TDWalk kHow{RefnumDescent::anyInner, true, true, false};
    return WalkTD(td, kHow, [](TDPtr e) {
        if (!TDHasLabel(e)) return 0;
        int32 pos = ContentEnd(e), size = TDSize(e);
        if (pos < 4 || pos >= size || (e[pos] & 1) != 0) return 0;
        int32 pad = pos + 1 + e[pos];
        if (pad >= size || e[pad] == 0) return 0;
        e[pad] = 0;
        return 1;
    });
}

int32 MutateBooleanTD(TDPtr td, int32 newCode) {
    static constexpr TDWalk kHow{RefnumDescent::recordType, true, false, false};
    return WalkTD(td, kHow, [newCode](TDPtr e) {
        if (e[3] != tdBooleanOld && e[3] != tdBoolean) return 0;
        e[3] = uint8(newCode);
        return 1;
    });
}

int32 RemoveTypeNames(ConstTDPtr src, TDPtr dst) {
    uint8 code = src[3];
    uint8 flags = src[2] & uint8(~(tdLabelFlag >> 8));
    int32 size;
    // Copies the first n bytes (the header and whatever content is kept).
    auto copyHead = [&](int32 n) {
        if (dst) memcpy(dst, src, size_t(n));
    };
    // Appends the bare form of the inner descriptor e behind size bytes.
    auto appendBare = [&](ConstTDPtr e) { size += RemoveTypeNames(e, dst ? dst + size : nullptr); };
    if (IsEnumCode(code) || IsUnitCode(code)) {
        size = 4;
        if (dst) dst[3] = uint8(code & 0xEF);
    } else {
        switch (code) {
        case tdArray:
        case tdSubArray: {
            ConstTDPtr e = ArrayElement(src);
            size = int32(e - src);
            copyHead(size);
            appendBare(e);
            break;
        }
        case tdCluster:
        case tdUnion:
        case tdConnPane: {
            int32 n = TDReadI16(src, 4);
            if (n < 0) {
                QB_ASSERT(n >= 0);
                n = 0;
            }
            ConstTDPtr e = FirstElement(src);
            size = int32(e - src);
            copyHead(size);
            for (int32 i = 0; i < n; i++, e = NextTDPtr(e)) appendBare(e);
            break;
        }
        case tdTypeDef: {
            ConstTDPtr inner = TypeDefInner(src);
            size = int32(inner - src);
            copyHead(size);
            appendBare(inner);
            break;
        }
        default:
            if (code == tdRefnum && RefnumKind(src) == refKindRecordType) {
                size = 6;
                copyHead(size);
                appendBare(src + 6);
                break;
            }
            size = TDSize(src);
            if (TDHasLabel(src)) {
                int32 end = ContentEnd(src);
                if (end >= 4 && end <= size) size = end;
            }
            copyHead(size);
            break;
        }
    }
    if (dst) {
        *reinterpret_cast<be16 *>(dst) = int16(size);
        dst[2] = flags;
        if (IsEnumCode(code) || IsUnitCode(code)) dst[3] = uint8(code & 0xEF);
    }
    return size;
}

}  // extern "C"
