// The unit manager's tables and record block, shared by its parser, its
// text forms and their tests: the unit table (base units first), the prefix
// table and the records that start-up parses from the definitions.
#pragma once

#include "runtime/units.h"

// A row of the unit table. Units are looked up by their abbreviation; the
// two names are null in every row. A base unit has no definition; a derived
// unit's definition is text in the definition mode of the parser, in terms
// of the units of earlier rows.
struct UnitRow {
    const char *name;
    const char *secondName;
    const char *abbreviation;
    const char *definition;
};

// A decimal prefix: its text and power of ten.
struct UnitPrefix {
    const char *text;
    int16 power;
};

// Prefix indexes: 0 none, 1 a .. 16 E.
constexpr int32 kUnitPrefixCount = 17;
constexpr int32 kUnitMaxPrefix = kUnitPrefixCount - 1;
// The base unit that already carries a prefix: a prefix on it is refused,
// and it is written as grams when a descriptor gives it one.
constexpr int32 kUnitKilogram = 4;

// The unit table, ended by a row whose abbreviation is null; its first
// kUnitBaseCount rows are the base units (base index = row index).
extern const UnitRow gUnitTable[];
// The rows of gUnitTable before its end.
extern const int32 gUnitTableRows;
extern const UnitPrefix gUnitPrefixes[kUnitPrefixCount];

// The record of a derived row, or null for a base row, a row beyond the
// table, or before start-up has parsed it.
const UnitRec *UnitRowRecord(int32 row);
// The record shared by every parse of user text on the user-interface
// thread; null before start-up.
UnitRec *UnitScratchRecord(void);
// Whether unit content (be16 term count, then be16 base word and exponent
// per term) holds exactly the terms of rec, compared by value.
bool UnitContentEquals(const UnitRec *rec, const uint8 *content);
