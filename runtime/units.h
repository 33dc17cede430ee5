// Physical units: the unit manager's start-up, the parser of unit text, the
// conversion of values to and from base units and the text forms of a unit
// descriptor. Used by the format and scan engines, numeric controls with
// their unit labels, graph scales and the data manager.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

// The base units of the unit table (kUnitBaseCount, types/typedesc.h) and
// the placeholders $1..$9 that text may name: every base word a parsed record
// can hold, so a record has room for each of them once.
constexpr int32 kUnitMaxPlaceholder = 9;
constexpr int32 kUnitMaxTerms = kUnitBaseCount + kUnitMaxPlaceholder;

// A term of a unit: the base word and its exponent. A base word of 0 and
// above, or of -1023 and below, holds a base-unit index in bits 0-9 and a
// prefix index (0..16) in bits 10-14; -1 .. -1022 is placeholder number
// -word. Descriptors hold the same two words big-endian.
struct UnitTerm {
    int16 base;
    int16 exponent;
};

// A parsed unit, in native order: a value x of the unit is (x + offset) *
// factor in base units. Terms are sorted by ascending signed base word, one
// per base word, never with exponent 0, and carry no prefix bits.
struct UnitRec {
    float64 offset;
    float64 factor;
    int16 count;
    UnitTerm terms[kUnitMaxTerms];
};

// Modes of UnitParseText.
enum UnitParseMode : int32 {
    unitModeUser = 0,        // text typed by a user: no operators
    unitModeDefinition = 1,  // the unit table's definitions
};

// Results of UnitParseText besides 0.
enum UnitParseError : int32 {
    unitErrOffsetExponent = 1,  // a unit with an offset raised to a power
    unitErrBadNumber = 2,       // an operator without its number
    unitErrUnitMissing = 3,     // the text ends where a unit is due
    unitErrExponentMissing = 4, // "^" without an exponent, or one beyond 16 bits
    unitErrUnknownUnit = 5,     // no such unit, or a prefix on kg
    unitErrBadPlaceholder = 6,  // "$" not followed by 1..9
    unitErrOperator = 7,        // an operator where none may stand
};

extern "C" {
// Starts the unit manager: sets gTotalUnitBases to kUnitBaseCount and the
// data-space builder's alignment limit to kDataSpaceAlignLimit,
// allocates the record block (the scratch record, then one record per
// derived unit) and parses every definition.
// Returns: mgNoErr; mgErrMemFull when the block cannot be allocated (after
// an assertion, as is a definition that does not parse). A second call
// builds the records again.
MgErr InitUnitManager(void);
// Frees the record block; the parser then knows the base units only.
void DisposeUnitManager(void);

// Parses the C string at *cursor into rec in mode unitModeUser or
// unitModeDefinition.
// Returns: 0, or one of the UnitParseError codes with *cursor at the place
// of the error (rec then holds what was parsed so far).
int32 UnitParseText(const char **cursor, UnitRec *rec, int32 mode);
// Parses text as user text into the scratch record and gives its offset and
// factor, both 0 when it does not parse. heap must be null.
// Returns: 0.
int32 UnitTD(ObjHeap heap, int32 unused1, int32 unused2, float64 *offset, float64 *factor, int32 unused3,
             const char *text);
// Parses text as user text into a record of its own (any thread may call
// it). Returns 1, with the record's offset and factor, when the text parses
// and its terms equal those of td (a unit descriptor; any other descriptor
// has no terms); else 0 with both 0.
int32 UnitCvtFactor(const char *text, float64 *offset, float64 *factor, ConstTDPtr td);
// Converts the value at src of numeric code (the unit flag 0x10 ignored) to
// base units when toBase is non-zero ((x + offset) * factor), else from
// them (y / factor - offset), and stores it at dst as the same code. Complex
// codes convert both parts; the other real codes (float32, extended, int8 ..
// uint32) are computed in float64 (complex float64 for complex codes) through
// ConvertNum. numNone, int64, uint64 and every code outside 1..14 (flag
// dropped) have no value to convert: dst is not written. src and dst may be
// the same; any alignment.
void UnitConv2(const void *src, int32 toBase, void *dst, int32 code, float64 offset, float64 factor);
// Writes the text form of a descriptor's unit content (be16 term count, then
// the terms) into buf, NUL-terminated; a null buf only measures. A term
// whose base index or prefix this table cannot name is written "??".
// Returns: the length without the NUL.
int32 TDToUnitString(const uint8 *content, char *buf);
// As TDToUnitString, but a unit that equals a derived unit of the table
// (offset 0, factor 1 and the same terms; the first in table order) is
// written as that unit's abbreviation.
// Returns: the length without the NUL.
int32 TDToBetterUnitString(const uint8 *content, char *buf);
}
