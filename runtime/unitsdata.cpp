// The unit manager's static tables: every unit with its definition, and the
// decimal prefixes. Read by the parser and the text forms (runtime/units.cpp,
// runtime/unitstext.cpp).
#include "runtime/units_internal.h"

// Defined constexpr so that its layout is checked where it is written.
constexpr UnitRow gUnitTable[] = {
    {nullptr, nullptr, "rad", nullptr},  // 0
    {nullptr, nullptr, "sr", nullptr},  // 1
    {nullptr, nullptr, "s", nullptr},  // 2
    {nullptr, nullptr, "m", nullptr},  // 3
    {nullptr, nullptr, "kg", nullptr},  // 4
    {nullptr, nullptr, "A", nullptr},  // 5
    {nullptr, nullptr, "K", nullptr},  // 6
    {nullptr, nullptr, "mol", nullptr},  // 7
    {nullptr, nullptr, "cd", nullptr},  // 8
    {nullptr, nullptr, "g", "/ 1000 kg"},  // 9
    {nullptr, nullptr, "Hz", "s^-1"},  // 10
    {nullptr, nullptr, "N", "kg m/s^2"},  // 11
    {nullptr, nullptr, "Pa", "N/m^2"},  // 12
    {nullptr, nullptr, "J", "N m"},  // 13
    {nullptr, nullptr, "W", "J/s"},  // 14
    {nullptr, nullptr, "C", "A s"},  // 15
    {nullptr, nullptr, "V", "W/A"},  // 16
    {nullptr, nullptr, "F", "C/V"},  // 17
    {nullptr, nullptr, "Ohm", "V/A"},  // 18
    {nullptr, nullptr, "S", "A/V"},  // 19
    {nullptr, nullptr, "Wb", "V s"},  // 20
    {nullptr, nullptr, "T", "Wb/m^2"},  // 21
    {nullptr, nullptr, "H", "Wb/A"},  // 22
    {nullptr, nullptr, "lm", "cd sr"},  // 23
    {nullptr, nullptr, "lx", "lm/m^2"},  // 24
    {nullptr, nullptr, "degC", "+ 273.15 K"},  // 25
    {nullptr, nullptr, "Bq", "s^-1"},  // 26
    {nullptr, nullptr, "Gy", "J/kg"},  // 27
    {nullptr, nullptr, "Sv", "J/kg"},  // 28
    {nullptr, nullptr, "min", "* 60 s"},  // 29
    {nullptr, nullptr, "h", "* 60 min"},  // 30
    {nullptr, nullptr, "d", "* 24 h"},  // 31
    {nullptr, nullptr, "deg", "/ 180 * pi rad"},  // 32
    {nullptr, nullptr, "'", "/ 60 deg"},  // 33
    {nullptr, nullptr, "\"", "/ 60 '"},  // 34
    {nullptr, nullptr, "l", "/ 1000 m^3"},  // 35
    {nullptr, nullptr, "t", "* 1000 kg"},  // 36
    {nullptr, nullptr, "ha", "* 10000 m^2"},  // 37
    {nullptr, nullptr, "eV", "* 1.602e-19 J"},  // 38
    {nullptr, nullptr, "u", "* 1.66057e-27 kg"},  // 39
    {nullptr, nullptr, "b", "* 1e-24 cm^2"},  // 40
    {nullptr, nullptr, "dyn", "g cm s^-2"},  // 41
    {nullptr, nullptr, "erg", "dyn cm"},  // 42
    {nullptr, nullptr, "bar", "* 1e6 dyn cm^-2"},  // 43
    {nullptr, nullptr, "Mx", "/ 1e8 Wb"},  // 44
    {nullptr, nullptr, "Gs", "/ 1e4 T"},  // 45
    {nullptr, nullptr, "Oe", "/4 / pi kA m^-1"},  // 46
    {nullptr, nullptr, "emu", "/ 1000 A m^2"},  // 47
    {nullptr, nullptr, "Rad", "* 1e-2 J/kg"},  // 48
    {nullptr, nullptr, "degF", "- 32 * 5 / 9 degC"},  // 49
    {nullptr, nullptr, "Cdeg", "K"},  // 50
    {nullptr, nullptr, "Fdeg", "* 5 / 9 Cdeg"},  // 51
    {nullptr, nullptr, "a", "* 365.2531897 d"},  // 52
    {nullptr, nullptr, "lb", "* .45359237 kg"},  // 53
    {nullptr, nullptr, "oz", "/ 16 lb"},  // 54
    {nullptr, nullptr, "dr", "/ 16 oz"},  // 55
    {nullptr, nullptr, "slug", "* 32.174 lb"},  // 56
    {nullptr, nullptr, "stone", "* 14 lb"},  // 57
    {nullptr, nullptr, "ton", "* 2000 lb"},  // 58
    {nullptr, nullptr, "Ton", "* 2240 lb"},  // 59
    {nullptr, nullptr, "gr", "/ 7000 lb"},  // 60
    {nullptr, nullptr, "CM", "* 200 mg"},  // 61
    {nullptr, nullptr, "fermi", "fm"},  // 62
    {nullptr, nullptr, "Angstrom", "/ 1e10 m"},  // 63
    {nullptr, nullptr, "ft", "* 0.3048 m"},  // 64
    {nullptr, nullptr, "in", "/ 12 ft"},  // 65
    {nullptr, nullptr, "line", "/ 12 in"},  // 66
    {nullptr, nullptr, "cubit", "* 20.6 in"},  // 67
    {nullptr, nullptr, "rod", "* 16.5 ft"},  // 68
    {nullptr, nullptr, "mi", "* 5280 ft"},  // 69
    {nullptr, nullptr, "yd", "* 3 ft"},  // 70
    {nullptr, nullptr, "chain", "* 22 yd"},  // 71
    {nullptr, nullptr, "furlong", "* 10 chain"},  // 72
    {nullptr, nullptr, "fathom", "* 2 yd"},  // 73
    {nullptr, nullptr, "AU", "* 149498845000 m"},  // 74
    {nullptr, nullptr, "ly", "* 9.4605 Pm"},  // 75
    {nullptr, nullptr, "hubble", "Gly"},  // 76
    {nullptr, nullptr, "acre", "* 43560 ft^2"},  // 77
    {nullptr, nullptr, "UKgal", "* 4.54596 l"},  // 78
    {nullptr, nullptr, "gal", "/ 1.20094 UKgal"},  // 79
    {nullptr, nullptr, "quart", "/ 4 gal"},  // 80
    {nullptr, nullptr, "pint", "/ 2 quart"},  // 81
    {nullptr, nullptr, "gill", "/ 4 pint"},  // 82
    {nullptr, nullptr, "fl.oz", "/ 4 gill"},  // 83
    {nullptr, nullptr, "fl.dr", "/ 32 gill"},  // 84
    {nullptr, nullptr, "minim", "/ 1920 gill"},  // 85
    {nullptr, nullptr, "barrel", "* 42 gal"},  // 86
    {nullptr, nullptr, "bushel", "* 8 gal"},  // 87
    {nullptr, nullptr, "peck", "/ 4 bushel"},  // 88
    {nullptr, nullptr, "kn", "* 1852 m h^-1"},  // 89
    {nullptr, nullptr, "lbf", "* 4.448 N"},  // 90
    {nullptr, nullptr, "atm", "* 1.01325 bar"},  // 91
    {nullptr, nullptr, "torr", "/ 760 atm"},  // 92
    {nullptr, nullptr, "m.Hg", "ktorr"},  // 93
    {nullptr, nullptr, "psi", "lbf in^-2"},  // 94
    {nullptr, nullptr, "cal", "* 4.184 J"},  // 95
    {nullptr, nullptr, "Btu", "* 1055.79 J"},  // 96
    {nullptr, nullptr, "hp", "* 745.7 W"},  // 97
    {nullptr, nullptr, "P", "g cm^-1 s^-1"},  // 98
    {nullptr, nullptr, "fc", "* 10.764 lx"},  // 99
    {nullptr, nullptr, "r", "* 2.58e-4 C/kg"},  // 100
    {nullptr, nullptr, "rem", "Rad"},  // 101
    {nullptr, nullptr, "Ci", "* 3.7e10 s^-1"},  // 102
    {nullptr, nullptr, "dpt", "m^-1"},  // 103
    {nullptr, nullptr, nullptr, nullptr},
};

// The division counts 105 rows with the ending one, and the subtraction drops that one: 104 units,
// the last at index 103. TDToBetterUnitString walks rows below this bound and may take the strlen
// of an abbreviation, which is null in the ending row. As a constexpr it can be tested by the
// assertions below, and the extern declaration seen first in the header keeps it linkable from
// other sources.
constexpr int32 gUnitTableRows = int32(sizeof(gUnitTable) / sizeof(gUnitTable[0])) - 1;

// A prefix's position is its index in bits 10-14 of a base word, so moving an entry changes the
// meaning of words already built. GramPrefix searches by power and relies on each power standing
// here once: "c" on kg gives -2 + 3 = 1, found at index 9, so the term is written "dag"; "E" on kg
// gives 21, which no entry has, so it stays "Ekg". An entry left out at the end would have a null
// text and power 0, and still compile.
const UnitPrefix gUnitPrefixes[kUnitPrefixCount] = {
    {"", 0},    {"a", -18}, {"f", -15}, {"p", -12}, {"n", -9}, {"u", -6}, {"m", -3}, {"c", -2}, {"d", -1},
    {"da", 1},  {"h", 2},   {"k", 3},   {"M", 6},   {"G", 9},  {"T", 12}, {"P", 15}, {"E", 18},
};

namespace {

// The base units lead the table: no row before kUnitBaseCount has a
// definition, and the row after them has one.
constexpr bool BaseRowsLead(const UnitRow *rows) {
    // A null definition is what marks a base row. This loop catches a count that is too large:
    // with 10 it would reach row 9, "g", whose definition "/ 1000 kg" makes the result false.
    for (int32 i = 0; i < kUnitBaseCount; i++)
        if (rows[i].definition) return false;
    // This catches a count that is too small, which the loop alone would accept: with 8, the row
    // tested here would be "cd", which has no definition. Both tests together hold only for a
    // count of 9.
    return rows[kUnitBaseCount].definition != nullptr;
}

}  // namespace

// FormatTerm uses the index from a base word directly as a row number, and TDToBetterUnitString
// starts its search at kUnitBaseCount, so a new base unit must go before "g" and the count must
// grow with it. The order among the base rows is not tested here: kUnitKilogram must remain the
// row of "kg", and stored indexes depend on the rest.
static_assert(BaseRowsLead(gUnitTable), "the base units lead the unit table");
// Nine base and 95 derived units. Adding or removing a row means changing this number too. Where a
// row goes matters: it must follow the units its definition uses, and of equal units the earlier
// one names the result, so s^-1 is written "Hz" (row 10) and not "Bq" (row 26).
static_assert(gUnitTableRows == 104, "104 units");
