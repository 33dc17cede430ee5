// Fuzz target of the unit manager and of text-to-number at any offset. The
// first byte picks what the rest is: unit text parsed as user text or as a
// definition, each parse checked and its record written back as text and
// parsed again; unit text matched against a unit descriptor built from the
// input; the terms of unit content of any count written as text; a long
// string read as a number from any offset; or a value of any numeric code,
// valid or not, converted to and from base units. Built with libFuzzer under
// clang, and replayed over the corpus by fuzz_replay.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/extended.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbmemory.h"
#include "runtime/numprims.h"
#include "runtime/units.h"
#include "runtime/units_internal.h"

namespace {

// Longer texts and contents teach nothing the short ones do not.
constexpr size_t kMaxInput = 1 << 14;

enum Op { opParseUser, opParseDefinition, opCvtFactor, opUnitString, opStrToNum, opConvert, opCount };

void Require(bool ok) {
    if (!ok) abort();
}

// The input's bytes as a C string (up to its first NUL).
std::string Text(const uint8_t *data, size_t size) { return std::string(reinterpret_cast<const char *>(data), size).c_str(); }

void PutBE16(std::vector<uint8> &bytes, int32 v) {
    bytes.push_back(uint8(uint16(v) >> 8));
    bytes.push_back(uint8(v));
}

// The record's terms as descriptor content.
std::vector<uint8> ContentOf(const UnitRec &rec) {
    std::vector<uint8> bytes;
    PutBE16(bytes, rec.count);
    for (int32 i = 0; i < rec.count; i++) {
        PutBE16(bytes, rec.terms[i].base);
        PutBE16(bytes, rec.terms[i].exponent);
    }
    return bytes;
}

// Writes content as text in a buffer of exactly the measured length; the
// text holds no NUL before its end.
std::string WriteUnit(const uint8 *content, bool better) {
    auto write = better ? TDToBetterUnitString : TDToUnitString;
    const int32 n = write(content, nullptr);
    Require(n >= 0);
    std::vector<char> buf(size_t(n) + 1);
    Require(write(content, buf.data()) == n);
    Require(strlen(buf.data()) == size_t(n));
    return std::string(buf.data(), size_t(n));
}

// A parsed record keeps its form: a count within the record, base words of
// base units or placeholders in ascending order, no exponent 0.
void CheckRecord(const UnitRec &rec) {
    Require(rec.count >= 0 && rec.count <= kUnitMaxTerms);
    for (int32 i = 0; i < rec.count; i++) {
        const int32 base = rec.terms[i].base;
        Require(base >= -kUnitMaxPlaceholder && base < kUnitBaseCount);
        Require(rec.terms[i].exponent != 0);
        if (i) Require(rec.terms[i - 1].base < base);
    }
}

bool SameTerms(const UnitRec &a, const UnitRec &b) {
    return a.count == b.count && memcmp(a.terms, b.terms, sizeof(UnitTerm) * size_t(a.count)) == 0;
}

void ParseText(const std::string &text, int32 mode) {
    UnitRec rec;
    const char *cursor = text.c_str();
    const int32 err = UnitParseText(&cursor, &rec, mode);
    Require(err >= 0 && err <= unitErrOperator);
    Require(cursor >= text.c_str() && cursor <= text.c_str() + text.size());
    CheckRecord(rec);
    if (err) return;
    Require(*cursor == '\0');

    // The record written as text reads back as the same terms.
    const std::vector<uint8> content = ContentOf(rec);
    const std::string written = WriteUnit(content.data(), false);
    (void)WriteUnit(content.data(), true);
    UnitRec again;
    const char *back = written.c_str();
    Require(UnitParseText(&back, &again, unitModeUser) == 0);
    Require(SameTerms(rec, again));

    float64 offset = 0, factor = 0;
    Require(UnitTD(nullptr, 0, 0, &offset, &factor, 0, text.c_str()) == 0);
    if (mode == unitModeUser) {
        // A unit descriptor of the record's terms matches the text.
        std::vector<uint8> td;
        PutBE16(td, int32(6 + 4 * rec.count));
        PutBE16(td, tdUnitFloat64);
        td.insert(td.end(), content.begin(), content.end());
        Require(UnitCvtFactor(text.c_str(), &offset, &factor, td.data()) == 1);
    }
}

// A unit descriptor from the input (code, up to 20 terms of any words),
// or a plain float64 descriptor; the rest is the text.
void MatchText(const uint8_t *data, size_t size) {
    if (size < 2) return;
    const bool plain = data[0] & 0x80;
    const int32 code = tdUnitFloat32 + data[0] % 6;
    const int32 count = data[1] % 21;
    data += 2;
    size -= 2;
    std::vector<uint8> td;
    if (plain) {
        PutBE16(td, 4);
        PutBE16(td, tdFloat64);
    } else {
        PutBE16(td, 6 + 4 * count);
        PutBE16(td, code);
        PutBE16(td, count);
        for (int32 i = 0; i < 4 * count; i++) {
            td.push_back(size ? *data : 0);
            if (size) data++, size--;
        }
    }
    const std::string text = Text(data, size);
    float64 offset = -1, factor = -1;
    const int32 matched = UnitCvtFactor(text.c_str(), &offset, &factor, td.data());
    Require(matched == 0 || matched == 1);
    if (!matched) Require(offset == 0 && factor == 0);
    float64 tdOffset = -1, tdFactor = -1;
    Require(UnitTD(nullptr, 0, 0, &tdOffset, &tdFactor, 0, text.c_str()) == 0);
    if (matched) Require(std::isnan(offset) ? std::isnan(tdOffset) : offset == tdOffset);
}

// Unit content of the input's count (any int16) and words; terms beyond the
// input are zero.
void WriteTerms(const uint8_t *data, size_t size) {
    if (size < 2) return;
    const int32 count = int16(uint16(data[0] << 8 | data[1]));
    std::vector<uint8> content(2 + 4 * size_t(count > 0 ? count : 0));
    memcpy(content.data(), data, std::min(size, content.size()));
    (void)WriteUnit(content.data(), false);
    (void)WriteUnit(content.data(), true);
}

// A long string of the input's text read as a number from an offset of
// the input, by each notation and a numeric type of the input. The result
// lies in a buffer of the largest type; the offset returned stays within
// the text, or is the offset given.
void ReadNumber(const uint8_t *data, size_t size) {
    if (size < 6) return;
    int32 offset = int32(uint32(data[0]) << 24 | uint32(data[1]) << 16 | uint32(data[2]) << 8 | data[3]);
    // Mostly offsets near the text, sometimes anything.
    if (!(data[4] & 0x80)) offset = int32(int8(data[0]));
    static const int32 kFormats[] = {1, numFmtDecimal, numFmtHex, numFmtOctal, 0};
    static const int32 kTypes[] = {numInt8,    numInt16,   numInt32,    numUInt8,     numUInt16,     numUInt32,
                                   numFloat32, numFloat64, numFloatExt, numComplex64, numComplex128, numComplexExt};
    const int32 format = kFormats[(data[4] & 0x7F) % 5];
    const int32 type = kTypes[data[5] % 12];
    data += 6;
    size -= 6;
    UHandle h = DSNewHandle(int32(sizeof(int32) + size));
    if (!h) return;
    LStrHandle text = reinterpret_cast<LStrHandle>(h);
    (*text)->cnt = int32(size);
    if (size) memcpy((*text)->str, data, size);
    alignas(16) uint8 result[sizeof(cmplxExt)];
    memset(result, 0, sizeof result);
    const int32 end = RTStrToNum(text, offset, format, type, result);
    if (offset >= 0 && offset <= int32(size)) Require(end >= offset && end <= int32(size));
    else Require(end == offset);
    DSDisposeHandle(h);
}

// A value of the input's code (any int32) and bytes, converted to base
// units and back by an offset and factor of the input. A code without a
// value to convert leaves the destination as it was; no code reads or
// writes beyond the largest value.
void ConvertValue(const uint8_t *data, size_t size) {
    constexpr size_t kHead = sizeof(int32) + 2 * sizeof(float64);
    if (size < kHead) return;
    int32 code;
    float64 offset, factor;
    memcpy(&code, data, sizeof code);
    memcpy(&offset, data + 4, sizeof offset);
    memcpy(&factor, data + 12, sizeof factor);
    uint8 value[sizeof(cmplxExt)] = {};
    memcpy(value, data + kHead, std::min(size - kHead, sizeof value));
    uint8 dst[sizeof(cmplxExt)];
    memset(dst, 0xA5, sizeof dst);
    UnitConv2(value, 1, dst, code, offset, factor);
    UnitConv2(dst, 0, dst, code, offset, factor);
    const int32 c = code & ~0x10;
    const bool convertible = c >= numInt8 && c <= numComplexExt && c != numInt64 && c != numUInt64;
    const size_t written = convertible ? size_t(NumSize(c)) : 0;
    for (size_t i = written; i < sizeof dst; i++) Require(dst[i] == 0xA5);
}

}  // namespace

// The platform up to its support routines, through the program's start-up,
// and the unit manager.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::support);
    FuzzRequire(InitUnitManager(), "unit manager start-up");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const uint8_t *body = data + 1;
    const size_t n = size - 1;
    switch (data[0] % opCount) {
    case opParseUser: ParseText(Text(body, n), unitModeUser); break;
    case opParseDefinition: ParseText(Text(body, n), unitModeDefinition); break;
    case opCvtFactor: MatchText(body, n); break;
    case opUnitString: WriteTerms(body, n); break;
    case opStrToNum: ReadNumber(body, n); break;
    case opConvert: ConvertValue(body, n); break;
    }
    return 0;
}
