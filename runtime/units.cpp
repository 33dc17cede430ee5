// The unit manager: its start-up, which parses the unit table's definitions
// into the record block, and the parser of unit text with the two routines
// that give a text's offset and factor (UnitTD for unit labels,
// UnitCvtFactor for the format and scan engines on any thread).
#include "runtime/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/units_internal.h"

namespace {

const char kDBSource[] = "units";

// Placeholder and exponent digits beyond this only have to stay too large
// for their range.
constexpr int32 kDigitsCap = 1000000;

// The record block: the scratch record, then one record per derived row in
// table order. Null before start-up.
UnitRec *gUnitRecords = nullptr;
// The rows that name lookup may find: the base units always, a derived row
// once its record is parsed (start-up parses in table order, each
// definition in terms of earlier rows).
int32 gUnitRowsReady = kUnitBaseCount;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// What may follow a unit's abbreviation (and the word pi).
bool EndsName(char c) { return c == '\0' || IsBlank(c) || c == '/' || c == '^'; }

const char *SkipBlanks(const char *p) {
    while (IsBlank(*p)) p++;
    return p;
}

void ClearRecord(UnitRec *rec) {
    rec->offset = 0;
    rec->factor = 1;
    rec->count = 0;
}

bool FitsExponent(int32 e) { return e >= INT16_MIN && e <= INT16_MAX; }

// Reads the decimal digits at *cursor (none gives 0) and moves it behind
// them. Returns their value, capped at kDigitsCap.
int32 ReadCappedDigits(const char **cursor) {
    const char *p = *cursor;
    int32 n = 0;
    for (; IsDigit(*p); p++) n = std::min(n * 10 + (*p - '0'), kDigitsCap);
    *cursor = p;
    return n;
}

// Whether a number starts at p: a digit, a decimal point before a digit, or
// the word pi standing alone.
bool NumberStarts(const char *p) {
    return IsDigit(p[0]) || (p[0] == '.' && IsDigit(p[1])) || (p[0] == 'p' && p[1] == 'i' && EndsName(p[2]));
}

// Reads a number at *cursor: pi, or digits with at most one decimal point
// "." and an optional exponent. Returns false, the cursor unmoved, when
// there is none or it does not fit a float64.
bool ReadNumber(const char **cursor, float64 *value) {
    const char *p = *cursor;
    if (p[0] == 'p' && p[1] == 'i' && EndsName(p[2])) {
        *value = DPi;
        *cursor = p + 2;
        return true;
    }
    const char *start = p;
    int32 digits = 0;
    for (; IsDigit(*p); p++) digits++;
    if (*p == '.')
        for (p++; IsDigit(*p); p++) digits++;
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        if (*q == '+' || *q == '-') q++;
        if (IsDigit(*q)) {
            while (IsDigit(*q)) q++;
            p = q;
        }
    }
    float64 v = 0;
    std::from_chars_result r = std::from_chars(start, p, v);
    if (r.ec != std::errc() || r.ptr != p) return false;
    *value = v;
    *cursor = p;
    return true;
}

// Adds base^exponent to the sorted terms of rec: equal base words add their
// exponents (a sum of 0 removes the term), a new base word is inserted in
// order. Returns false when the sum does not fit 16 bits.
bool MergeTerm(UnitRec *rec, int32 base, int32 exponent) {
    if (exponent == 0) return true;
    int32 i = 0;
    while (i < rec->count && rec->terms[i].base < base) i++;
    if (i < rec->count && rec->terms[i].base == base) {
        int32 sum = rec->terms[i].exponent + exponent;
        if (!FitsExponent(sum)) return false;
        if (sum == 0) {
            memmove(&rec->terms[i], &rec->terms[i + 1], sizeof(UnitTerm) * size_t(rec->count - i - 1));
            rec->count--;
        } else {
            rec->terms[i].exponent = int16(sum);
        }
        return true;
    }
    if (!FitsExponent(exponent)) return false;
    // Text names at most every base unit and every placeholder once.
    if (rec->count >= kUnitMaxTerms) {
        QB_ASSERT(rec->count < kUnitMaxTerms);
        return false;
    }
    memmove(&rec->terms[i + 1], &rec->terms[i], sizeof(UnitTerm) * size_t(rec->count - i));
    rec->terms[i] = UnitTerm{int16(base), int16(exponent)};
    rec->count++;
    return true;
}

// Looks up a unit name after the blanks at *cursor: a placeholder "$1".."$9"
// (*placeholder set) or the longest abbreviation of the ready rows (the
// first in table order among equal lengths) followed by the end of the
// text, a blank, a tab, "/" or "^" (*row set). Returns 0 with *cursor
// behind the name, or 3, 5 or 6 with *cursor at the name.
int32 LookUpName(const char **cursor, int32 *row, int32 *placeholder) {
    const char *p = SkipBlanks(*cursor);
    *cursor = p;
    if (!*p) return unitErrUnitMissing;
    if (*p == '$') {
        const char *q = p + 1;
        const int32 n = ReadCappedDigits(&q);
        if (q == p + 1 || n < 1 || n > kUnitMaxPlaceholder) return unitErrBadPlaceholder;
        *placeholder = n;
        *cursor = q;
        return 0;
    }
    int32 best = -1;
    size_t bestLength = 0;
    for (int32 r = 0; r < gUnitRowsReady && r < gUnitTableRows; r++) {
        const char *abbreviation = gUnitTable[r].abbreviation;
        size_t n = strlen(abbreviation);
        if (n > bestLength && strncmp(p, abbreviation, n) == 0 && EndsName(p[n])) {
            best = r;
            bestLength = n;
        }
    }
    if (best < 0) return unitErrUnknownUnit;
    *row = best;
    *cursor = p + bestLength;
    return 0;
}

// The prefix at p, tried from the largest index down ("da" needs both of
// its letters); moves *cursor behind it and a "-" right after it. Returns
// its index, 0 (cursor unmoved) when none matches.
int32 LookUpPrefix(const char **cursor) {
    const char *p = *cursor;
    for (int32 i = kUnitMaxPrefix; i >= 1; i--) {
        const char *text = gUnitPrefixes[i].text;
        size_t n = strlen(text);
        if (strncmp(p, text, n) != 0) continue;
        p += n;
        if (*p == '-') p++;
        *cursor = p;
        return i;
    }
    return 0;
}

// Reads "^" and a signed decimal integer at *cursor, when there, into
// *exponent (else 1). Returns 0, or 4 with *cursor where the integer is
// missing.
int32 ReadExponent(const char **cursor, int32 *exponent) {
    const char *p = *cursor;
    *exponent = 1;
    if (*p != '^') return 0;
    p++;
    bool negative = false;
    const char *digits = p;
    if (*digits == '-' || *digits == '+') {
        negative = *digits == '-';
        digits++;
    }
    if (!IsDigit(*digits)) {
        *cursor = p;
        return unitErrExponentMissing;
    }
    const int32 n = ReadCappedDigits(&digits);
    *exponent = negative ? -n : n;
    *cursor = digits;
    return 0;
}

// Parses one unit term at *cursor into rec: a unit, else a prefix and a
// unit, then an optional exponent, negated when a "/" is pending.
int32 ParseTerm(const char **cursor, UnitRec *rec, bool negate) {
    const char *p = SkipBlanks(*cursor);
    int32 row = -1, placeholder = 0, prefix = 0;
    int32 err = LookUpName(&p, &row, &placeholder);
    if (err == unitErrUnitMissing || err == unitErrUnknownUnit) {
        prefix = LookUpPrefix(&p);
        const char *afterPrefix = p;
        err = LookUpName(&p, &row, &placeholder);
        if (err == unitErrUnitMissing) p = afterPrefix;
        if (!err && prefix && row == kUnitKilogram) {
            p = afterPrefix;
            err = unitErrUnknownUnit;
        }
    }
    if (err) {
        *cursor = p;
        return err;
    }
    int32 exponent = 1;
    err = ReadExponent(&p, &exponent);
    *cursor = p;
    if (err) return err;
    if (negate) exponent = -exponent;
    if (!FitsExponent(exponent)) return unitErrExponentMissing;

    const float64 factorBefore = rec->factor;
    if (prefix) rec->factor *= pow(10.0, float64(gUnitPrefixes[prefix].power * exponent));
    if (placeholder) return MergeTerm(rec, -placeholder, exponent) ? 0 : unitErrExponentMissing;
    const UnitRec *r = UnitRowRecord(row);
    if (!r) return MergeTerm(rec, row, exponent) ? 0 : unitErrExponentMissing;
    if (r->offset != 0 && exponent != 1) return unitErrOffsetExponent;
    rec->offset += r->offset / factorBefore;
    rec->factor *= exponent == 1 ? r->factor : pow(r->factor, float64(exponent));
    for (int32 i = 0; i < r->count; i++) {
        int32 e = int32(r->terms[i].exponent) * exponent;
        if (!FitsExponent(e) || !MergeTerm(rec, r->terms[i].base, e)) return unitErrExponentMissing;
    }
    return 0;
}

// The terms of unit content (be16 count, terms) equal those of rec.
bool TermsEqual(const UnitRec *rec, const uint8 *content) {
    if (TDReadI16(content, 0) != rec->count) return false;
    for (int32 i = 0; i < rec->count; i++)
        if (TDReadI16(content, 2 + 4 * i) != rec->terms[i].base ||
            TDReadI16(content, 4 + 4 * i) != rec->terms[i].exponent)
            return false;
    return true;
}

// Whether td is a number with a unit: of class 4 (real with a unit) or 5
// (complex with a unit) in the type layer's numeric classes.
bool IsUnitDescriptor(ConstTDPtr td) {
    const uint8 code = TDTypeCode(td);
    return code < std::size(gQBNumClass) && gQBNumClass[code] >= 4;
}

}  // namespace

const UnitRec *UnitRowRecord(int32 row) {
    if (!gUnitRecords || row < kUnitBaseCount || row >= gUnitRowsReady || row >= gUnitTableRows) return nullptr;
    return &gUnitRecords[1 + row - kUnitBaseCount];
}

UnitRec *UnitScratchRecord(void) { return gUnitRecords; }

bool UnitContentEquals(const UnitRec *rec, const uint8 *content) { return TermsEqual(rec, content); }

extern "C" int32 UnitParseText(const char **cursor, UnitRec *rec, int32 mode) {
    ClearRecord(rec);
    const char *p = *cursor;
    // A lone "-" is the explicit absence of a unit.
    const char *first = SkipBlanks(p);
    if (*first == '-' && !*SkipBlanks(first + 1)) {
        *cursor = SkipBlanks(first + 1);
        return 0;
    }
    const bool definition = mode == unitModeDefinition;
    bool slashPending = false;
    for (;;) {
        p = SkipBlanks(p);
        const char c = *p;
        if (!c) {
            *cursor = p;
            return slashPending ? unitErrUnitMissing : 0;
        }
        if (c == '*' || c == '+' || c == '-') {
            p++;
            if (!definition || slashPending) {
                *cursor = p;
                return unitErrOperator;
            }
            p = SkipBlanks(p);
            float64 n = 0;
            if (!ReadNumber(&p, &n)) {
                *cursor = p;
                return unitErrBadNumber;
            }
            if (c == '*') rec->factor *= n;
            else if (c == '+') rec->offset += n / rec->factor;
            else rec->offset -= n / rec->factor;
            continue;
        }
        if (c == '/') {
            p++;
            const char *number = SkipBlanks(p);
            if (!NumberStarts(number)) {
                slashPending = true;
                continue;
            }
            if (!definition) {
                *cursor = number;
                return unitErrOperator;
            }
            float64 n = 0;
            if (!ReadNumber(&number, &n)) {
                *cursor = number;
                return unitErrBadNumber;
            }
            rec->factor /= n;
            p = number;
            continue;
        }
        int32 err = ParseTerm(&p, rec, slashPending);
        slashPending = false;
        if (err) {
            *cursor = p;
            return err;
        }
    }
}

extern "C" MgErr InitUnitManager(void) {
    DisposeUnitManager();
    gTotalUnitBases = kUnitBaseCount;
    gCompile.alignLimit = kDataSpaceAlignLimit;
    const int32 derived = gUnitTableRows - kUnitBaseCount;
    gUnitRecords = reinterpret_cast<UnitRec *>(DSNewPClr(int32(sizeof(UnitRec)) * (1 + derived)));
    if (!gUnitRecords) {
        QB_ASSERT(gUnitRecords != nullptr);
        return mgErrMemFull;
    }
    MgErr result = mgNoErr;
    for (int32 row = kUnitBaseCount; row < gUnitTableRows; row++) {
        const char *definition = gUnitTable[row].definition;
        const char *cursor = definition;
        int32 err = UnitParseText(&cursor, &gUnitRecords[1 + row - kUnitBaseCount], unitModeDefinition);
        if (err) {
            DBPrintf("error %ld on unit conversion:%s at #%s", err, definition, cursor);
            QB_ASSERT(err == 0);
            result = mgErrArg;
        }
        gUnitRowsReady = row + 1;
    }
    return result;
}

extern "C" void DisposeUnitManager(void) {
    gUnitRowsReady = kUnitBaseCount;
    if (gUnitRecords) DSDisposePtr(reinterpret_cast<UPtr>(gUnitRecords));
    gUnitRecords = nullptr;
}

extern "C" int32 UnitTD(ObjHeap heap, int32, int32, float64 *offset, float64 *factor, int32, const char *text) {
    QB_ASSERT(heap == nullptr);
    UnitRec own;
    UnitRec *rec = gUnitRecords ? gUnitRecords : &own;
    const char *cursor = text ? text : "";
    if (UnitParseText(&cursor, rec, unitModeUser) != 0) {
        *offset = 0;
        *factor = 0;
    } else {
        *offset = rec->offset;
        *factor = rec->factor;
    }
    return 0;
}

extern "C" int32 UnitCvtFactor(const char *text, float64 *offset, float64 *factor, ConstTDPtr td) {
    UnitRec rec;
    const char *cursor = text ? text : "";
    const bool parsed = UnitParseText(&cursor, &rec, unitModeUser) == 0;
    const bool same = td && IsUnitDescriptor(td) ? TermsEqual(&rec, td + 4) : rec.count == 0;
    if (!parsed || !same) {
        *offset = 0;
        *factor = 0;
        return 0;
    }
    *offset = rec.offset;
    *factor = rec.factor;
    return 1;
}
