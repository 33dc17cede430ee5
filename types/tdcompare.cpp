// Comparison of type descriptors: one recursive engine that ORs the
// difference bits of nested comparisons, in the plain mode and in the mode of
// VI-refnum connector panes; label comparison and enumeration look-ups.
#include "types/tdcompare.h"

#include "platform/qbdebug.h"
#include "platform/qbstring.h"
#include "types/typeshooks.h"

// Classifies how two type descriptors differ by walking both in step. Compare first strips type
// definitions, then branches on the left type code. Numbers, refnums and connector panes go to
// their own helpers, while containers come back to Compare for each nested descriptor with the
// mode passed along. Nothing here checks bounds: offsets, counts and nested sizes are read
// straight from the bytes, so both inputs must already have passed the descriptor check. The label
// and enumeration look-ups can be called on their own, and the number comparison also uses
// EnumConflict.
static const char kDBSource[] = "tdcompare";

namespace {

enum CompareMode { kPlainMode, kConnPaneMode };

// Terminal flag bits that count when connector panes of VI refnums are
// compared.
constexpr int32 kVIRefTermFlagMask = 0x1100;
// A result bit that ends the pairwise walk of elements.
constexpr int32 kStopElementWalk = tdCmpIncompatible | tdCmpDimensions | tdCmpElementCount;

bool IsNumber(uint8 code) { return code >= 1 && code <= 30; }
bool IsEnum(uint8 code) { return code >= tdEnumU8 && code <= tdEnumU32; }
bool IsUnit(uint8 code) { return code >= tdUnitFloat32 && code <= tdUnitComplexExt; }
bool IsStringOrView(uint8 code) { return code == tdString || code == tdStringView; }
bool IsArray(uint8 code) { return code == tdArray || code == tdSubArray; }

// The inner descriptor of a type definition: behind its definition word and
// its name, padded to an even length.
ConstTDPtr TypeDefInner(ConstTDPtr td) { return td + 8 + ((td[8] + 2) & ~1); }

// The first item of an enumeration; items follow each other.
ConstPStr FirstEnumItem(ConstTDPtr td) { return td + 6; }
// Items are packed without padding, unlike the name in a type definition: an item of length 2
// takes 3 bytes, and the next length byte follows directly.
ConstPStr NextEnumItem(ConstPStr item) { return item + 1 + item[0]; }

// Two fixed codes that differ give tdCmpFixedSize; if at least one side is not fixed, the
// difference counts as the milder tdCmpFamilyCode. Strings, paths and single array dimensions
// share this rule.
int32 CompareSizeCodes(int32 left, int32 right) {
    if (left == right) return 0;
    return TDSizeCodeIsFixed(left) && TDSizeCodeIsFixed(right) ? tdCmpFixedSize : tdCmpFamilyCode;
}

int32 Compare(ConstTDPtr l, ConstTDPtr r, CompareMode mode);

// Compares n element descriptors from each side pairwise, stopping after the
// first whose result makes the rest meaningless.
int32 CompareElements(ConstTDPtr l, ConstTDPtr r, int32 n, CompareMode mode) {
    int32 result = 0;
    for (int32 i = 0; i < n; i++) {
        int32 one = Compare(l, r, mode);
        result |= one;
        // Bits gathered so far are kept. A stop bit from deep inside a nested cluster also ends
        // the walks around it, because each level tests the combined result of its element.
        if (one & kStopElementWalk) break;
        // Each side advances by its own descriptor's size, since paired elements may have
        // different lengths.
        l = NextTDPtr(l);
        r = NextTDPtr(r);
    }
    return result;
}

// Unit, enumeration and representation are judged independently, so one pair of numbers can return
// several bits.
int32 CompareNumbers(ConstTDPtr l, ConstTDPtr r) {
    uint8 lc = TDTypeCode(l), rc = TDTypeCode(r);
    int32 result = 0;
    if (IsUnit(lc) != IsUnit(rc)) {
        result |= tdCmpUnit;
    } else if (IsUnit(lc)) {
        // Terms are matched by position, so the same terms in another order count as a different
        // unit.
        int16 n = TDReadI16(l, 4);
        if (n != TDReadI16(r, 4)) {
            result |= tdCmpUnit;
        } else {
            for (int32 i = 0; i < n; i++)
                if (TDReadI32(l, 6 + 4 * i) != TDReadI32(r, 6 + 4 * i)) {
                    result |= tdCmpUnit;
                    break;
                }
        }
    }
    if (IsEnum(lc) != IsEnum(rc)) {
        result |= tdCmpNumeric;
    } else if (IsEnum(lc)) {
        // Items {a, b} against {a, b, c} have no conflict in the common two, so the unequal counts
        // give tdCmpNumeric; {a, b} against {a, c, d} gives tdCmpEnumItem alone.
        if (EnumConflict(l, r))
            result |= tdCmpEnumItem;
        else if (TDReadI16(l, 4) != TDReadI16(r, 4))
            result |= tdCmpNumeric;
    }
    // Clearing bit 0x10 folds codes that lie 16 apart onto one base code, so they do not differ in
    // representation. Codes 1 to 30 end up in 0 to 15, the range used to index the two tables
    // below.
    uint8 lp = lc & 0xEF, rp = rc & 0xEF;
    if (lp != rp) {
        if (gQBNumClass[lp] >= 2 || gQBNumClass[rp] >= 2)
            result |= tdCmpNumeric;
        else
            result |= gQBNumPrec[lp] == gQBNumPrec[rp] ? tdCmpRepresentation : tdCmpNumeric;
    }
    return result;
}

// Refnums of the same code.
int32 CompareRefnums(ConstTDPtr l, ConstTDPtr r) {
    int16 lk = TDReadI16(l, 4), rk = TDReadI16(r, 4);
    if (lk == rk) {
        switch (lk) {
        case refKindRecordType:
            // Whatever differs inside the record types is reduced to the single bit tdCmpRefnum,
            // and the inner comparison runs in plain mode even when the caller compares VI-refnum
            // panes.
            return Compare(l + 6, r + 6, kPlainMode) ? tdCmpRefnum : 0;
        case refKindClassName6:
        case refKindObject:
        case refKindClassName10:
            // The hook's value is returned as it is and so gets ORed into the difference bits,
            // unlike kind 7 below, where a non-zero value becomes tdCmpRefnumClass.
            return gTypesHooks.omIdCmp(l + 4, r + 4);
        case refKindClassName7: {
            // A right-hand class name whose first character has any of its
            // low four bits set stands for every class.
            ConstPStr rightName = r + 6;
            // 'A' (0x41) has a low bit set and matches every class; 'P' (0x50) has none and goes
            // to the hook. Only the right side is tested, so swapping the operands can change the
            // result.
            if (rightName[0] > 0 && (rightName[1] & 0x0F)) return 0;
            return gTypesHooks.omIdCmp(l + 4, r + 4) ? tdCmpRefnumClass : 0;
        }
        default:
            return 0;
        }
    }
    if (lk != 0 && rk != 0) return tdCmpRefnum;
    // The kinds differ and at least one is 0, so exactly one side has kind 0 and other is the
    // opposite side.
    ConstTDPtr other = lk == 0 ? r : l;
    if (TDReadI16(other, 4) == refKindRecordType && !DefinedType(other + 6)) return tdCmpRefnum;
    return tdCmpRepresentation;
}

int32 CompareConnPanes(ConstTDPtr l, ConstTDPtr r, CompareMode mode) {
    int16 n = TDReadI16(l, 4);
    if (n != TDReadI16(r, 4)) return tdCmpElementCount;
    int32 result = 0;
    if (mode == kPlainMode && TDFlagByte(l) != TDFlagByte(r)) result |= tdCmpConnPane;
    if (TDReadI16(l, 6) != TDReadI16(r, 6)) result |= tdCmpConnPane;
    // Terminal words 0x0100 and 0x0101 differ in plain mode, but are equal under the mask 0x1100.
    int32 termMask = mode == kPlainMode ? 0xFFFF : kVIRefTermFlagMask;
    for (int32 i = 0; i < n; i++)
        if ((TDReadI16(l, 8 + 2 * i) ^ TDReadI16(r, 8 + 2 * i)) & termMask) {
            result |= tdCmpConnPane;
            break;
        }
    return result | CompareElements(l + 8 + 2 * n, r + 8 + 2 * n, n, mode);
}

int32 Compare(ConstTDPtr l, ConstTDPtr r, CompareMode mode) {
    if (l == r) return 0;
    uint8 lc = TDTypeCode(l), rc = TDTypeCode(r);
    // This must come before the switch, which has no case for type definitions. A definition on
    // one side only adds tdCmpRepresentation to whatever the inner types give; two definitions
    // avoid that bit only if both definition word and name agree, and their inner types are
    // compared either way.
    if (lc == tdTypeDef || rc == tdTypeDef) {
        int32 result = tdCmpRepresentation;
        if (lc == tdTypeDef && rc == tdTypeDef) {
            result = TDReadI32(l, 4) != TDReadI32(r, 4) || PStrCmp(l + 8, r + 8) != 0 ? tdCmpRepresentation : 0;
            return result | Compare(TypeDefInner(l), TypeDefInner(r), mode);
        }
        if (lc == tdTypeDef) return result | Compare(TypeDefInner(l), r, mode);
        return result | Compare(l, TypeDefInner(r), mode);
    }
    switch (lc) {
    case tdBooleanOld:  // compared like the other codes without content
    case tdVoid:
    case tdBoolean:
        return lc != rc ? tdCmpIncompatible : 0;
    case tdString:
    case tdStringView: {
        int32 result;
        if (rc == tdStringKind37)
            result = tdCmpStringFlavour;
        else if (IsStringOrView(rc))
            result = lc != rc ? tdCmpFamilyCode : 0;
        else
            return tdCmpIncompatible;
        return result | CompareSizeCodes(TDReadI32(l, 4), TDReadI32(r, 4));
    }
    case tdStringKind37: {
        int32 result;
        if (rc == tdStringKind37)
            result = 0;
        else if (IsStringOrView(rc))
            result = tdCmpStringFlavour;
        else
            return tdCmpIncompatible;
        return result | CompareSizeCodes(TDReadI32(l, 4), TDReadI32(r, 4));
    }
    case tdPath:
    case tdStringKind33:
        if (lc != rc) return tdCmpIncompatible;
        return CompareSizeCodes(TDReadI32(l, 4), TDReadI32(r, 4));
    case tdHandle:
        return lc != rc || TDReadI16(l, 4) != TDReadI16(r, 4) ? tdCmpIncompatible : 0;
    case tdArray:
    case tdSubArray: {
        if (!IsArray(rc)) return tdCmpIncompatible;
        int32 result = lc != rc ? tdCmpFamilyCode : 0;
        int16 ln = TDReadI16(l, 4), rn = TDReadI16(r, 4);
        if (ln != rn) result |= tdCmpDimensions;
        // Only the dimensions both arrays have are compared, yet the elements are compared even
        // when the counts differ: 2 against 3 dimensions checks two size codes, then the element
        // types.
        int16 common = ln < rn ? ln : rn;
        for (int32 i = 0; i < common; i++) result |= CompareSizeCodes(TDReadI32(l, 6 + 4 * i), TDReadI32(r, 6 + 4 * i));
        return result | Compare(ArrayElement(l), ArrayElement(r), mode);
    }
    case tdCluster:
    case tdUnion: {
        if (lc != rc) return tdCmpIncompatible;
        int16 n = TDReadI16(l, 4);
        if (n != TDReadI16(r, 4)) return tdCmpElementCount;
        return CompareElements(l + 6, r + 6, n, mode);
    }
    case tdFixedBlock:
        return lc != rc || TDReadI32(l, 4) != TDReadI32(r, 4) ? tdCmpIncompatible : 0;
    case tdWrapper:
    case tdWrapperNoData:
        if (lc != rc) return tdCmpIncompatible;
        return Compare(l + 4, r + 4, mode);
    case tdRefnum:
        if (lc != rc) return tdCmpIncompatible;
        return CompareRefnums(l, r);
    case tdVariant:
        QB_ASSERT(TDReadI16(l, 4) == 1);
        // Two variants of the same kind are still incompatible unless that kind is 1.
        return rc == tdVariant && TDReadI16(l, 4) == 1 && TDReadI16(r, 4) == 1 ? 0 : tdCmpIncompatible;
    case tdConnPane:
        if (lc != rc) return tdCmpIncompatible;
        return CompareConnPanes(l, r, mode);
    default:
        // Equal number codes go there too, because units and enumeration items can differ under
        // one code.
        if (IsNumber(lc) && IsNumber(rc)) return CompareNumbers(l, r);
        return lc != rc ? tdCmpIncompatible : 0;
    }
}

}  // namespace

extern "C" int32 CompareTD(ConstTDPtr left, ConstTDPtr right) { return Compare(left, right, kPlainMode); }

extern "C" int32 CompareTDVIRefFunction(ConstTDPtr left, ConstTDPtr right) {
    return Compare(left, right, kConnPaneMode);
}

// The results 1 and 2 are plain codes, not TDCompareBit values, so they must not be ORed into a
// CompareTD result.
extern "C" int32 CompareTDName(ConstTDPtr left, ConstTDPtr right) {
    ConstPStr l = TDName(left), r = TDName(right);
    if (!l && !r) return 0;
    if (!l || !r) return 1;
    return PStrCmp(l, r) == 0 ? 0 : 2;
}

extern "C" int32 EnumConflict(ConstTDPtr left, ConstTDPtr right) {
    QB_ASSERT(IsEnum(TDTypeCode(left)) && IsEnum(TDTypeCode(right)));
    if (!IsEnum(TDTypeCode(left)) || !IsEnum(TDTypeCode(right))) return 0;
    int16 ln = TDReadI16(left, 4), rn = TDReadI16(right, 4);
    int16 common = ln < rn ? ln : rn;
    ConstPStr l = FirstEnumItem(left), r = FirstEnumItem(right);
    for (int32 i = 0; i < common; i++, l = NextEnumItem(l), r = NextEnumItem(r))
        if (PStrCmp(l, r) != 0) return 1;
    return 0;
}

extern "C" int32 LookupEnum(ConstPStr item, ConstTDPtr enumTD) {
    QB_ASSERT(IsEnum(TDTypeCode(enumTD)));
    if (!IsEnum(TDTypeCode(enumTD))) return -1;
    int16 n = TDReadI16(enumTD, 4);
    ConstPStr p = FirstEnumItem(enumTD);
    // With duplicate items the lowest index wins.
    for (int32 i = 0; i < n; i++, p = NextEnumItem(p))
        if (PStrCmp(item, p) == 0) return i;
    return -1;
}
