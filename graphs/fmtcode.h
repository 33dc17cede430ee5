// Display format codes (the int16 FmtCode of numerics, scale labels and
// graph digital displays) split into the (format kind, digits) pair that
// the format and precision menus and the format properties show, and built
// back; and the two custom pop-up menus that offer a plot's line width and
// line style as pictures of lines. Used by the graph's pop-up and Doit, the
// scale and numeric format properties and the spacing of scale labels; the
// shell makes the two menus at start-up.
#pragma once

#include "platform/manager.h"
#include "windows/menu.h"

// Format kinds, in the order of the format menu's items (item k is kind
// k - 1).
enum : int16 {
    kFmtKindDecimal = 0,      // codes -64..0, digits -code
    kFmtKindScientific = 1,   // codes 1..63, digits code - 1
    kFmtKindEngineering = 2,  // codes 100..162, digits code - 100
    kFmtKindBinary = 3,       // code 68
    kFmtKindOctal = 4,        // code 67
    kFmtKindHex = 5,          // code 66
    kFmtKindRelTime = 6,      // codes 200..299, digits code - 200
    kFmtKindAbsTime = 7,      // codes 512..1536, digits code & 3
};

// The FmtCode values that bound the kinds.
enum : int32 {
    kFmtDecimalMin = -64,
    kFmtScientificMax = 63,
    kFmtHex = 66,
    kFmtOctal = 67,
    kFmtBinary = 68,
    kFmtEngineeringMin = 100,
    kFmtEngineeringMax = 162,
    kFmtRelTimeMin = 200,
    kFmtRelTimeMax = 299,
    kFmtAbsTimeMin = 512,
    kFmtAbsTimeMax = 1536,
};

// The flags of an absolute-time code (code - 512), as the number formatter
// reads them.
enum : int32 {
    kAbsTimeFractionMask = 0x003,  // digits of fractions of a second
    kAbsTimeShowTime = 0x004,
    kAbsTime24Hour = 0x008,
    kAbsTimeShowSeconds = 0x010,
    kAbsTimeShowDate = 0x020,
    kAbsTimeDayFirst = 0x040,
    kAbsTimeShowYear = 0x080,
    kAbsTimeYearFirst = 0x100,
    kAbsTimeFourDigitYear = 0x200,
    kAbsTimeFlagBits = 0x3FC,      // every flag but the fraction digits
};

// The line menus' ids (their places in the fixed menu table).
constexpr int32 kLineWidthMenuID = 93;
constexpr int32 kLineStyleMenuID = 48;

// A line menu's data (an application-zone handle, the menu's procedure
// word): its items, each item's height and width, and the marked item
// (1-based; 0 none).
struct LineMenuData {
    int16 itemCount;
    int16 itemHeight;
    int16 itemWidth;
    int32 marked;
};

extern "C" {
// Splits a code into its format kind and digits.
// Returns: 1; 0 when the code belongs to no kind (64, 65, 69..99, 163..199,
// 300..511, above 1536, below -64), the outputs then untouched.
int32 ToFormatAndDigits(int32 code, int16 *kind, int16 *digits);
// Builds the code of a kind with digits into *code. An absolute-time code
// keeps the flags of an absolute-time code already in *code (the seconds
// only with the time, and set whenever fraction digits are asked for; the
// year only with the date); from another code it gets time, seconds, date,
// year and four-digit year, and the 24-hour clock, day first and year first
// as the preferences say. Fraction digits are capped at 3.
// Returns: 1 with the new code stored; 0 with *code unchanged for a kind
// outside 0..7 or digits out of the kind's range.
int32 FromFormatAndDigits(int16 *code, int16 kind, int16 digits);
// The digit count of a code (0 for binary, octal and hexadecimal, the
// fraction digits of an absolute-time code). A code of no kind writes a
// debug line and gives 0.
int32 FmtToDigits(int32 code);

// Make the line width menu (6 items, widths 0 to 5, "LineWidth") and the
// line style menu (5 items, styles 0 to 4, "Linestyles") with the id given,
// stored under that id in the fixed menu table and in *menu. Item k is
// width (style) k - 1.
// Returns: mgNoErr; mgErrMemFull when the menu's data cannot be had (no
// menu made); the failure of MCreateCustomMenu (no menu made).
MgErr NewLineWidthMenu(int32 id, MenuHandle *menu);
MgErr NewLineStyleMenu(int32 id, MenuHandle *menu);
// Frees a line menu and its data and takes it out of the fixed menu table;
// null does nothing.
void DisposeLineMenu(MenuHandle menu);
}
