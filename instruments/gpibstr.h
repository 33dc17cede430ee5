// GPIB address and command strings: the parsers that turn a VI's address
// string ("board:primary+secondary") and board command string ("board:cmd
// arguments") into the numbers the GPIB run-time routines take
// (instruments/gpibrt.h), and MakeAddress, which builds an address word from
// two numbers. Pure functions: no GPIB call, no lock, no state. Compiled code
// reaches them through the run-time table.
#pragma once

#include "platform/manager.h"

// The GPIB error codes these routines give (compiled code passes them on
// like the call record's).
enum : int32 {
    kGPIBErrCodeBadAddress = 30,  // an address string that does not parse or names an address out of range
    kGPIBErrCodeBadString = 38,   // a command string that does not parse; MakeAddress's numbers out of range
};

// The largest board index, primary and secondary address a string can name;
// 31 stands for "none" wherever an address number is given.
constexpr int32 kGPIBMaxBoardIndex = 999;
constexpr int32 kGPIBMaxAddress = 30;
constexpr int32 kGPIBNoAddressNumber = 31;

extern "C" {

// Reads the address string s (a null handle reads as empty), grammar
// [board ":"] primary ["+" secondary] in decimal digits without blanks, up to
// the string's length only. The board is 0..999; the primary and secondary
// addresses 0..30, a primary of 31 meaning none; the address word is
// primary | (0x60 + secondary) << 8, or -1 when no primary was taken.
// Outputs: *board 0, *address -1 and *err 0 unless the string sets them;
// *err kGPIBErrCodeBadAddress for a character out of place (what was read
// before it still counts), a board above 999 (board 0, nothing more read) or
// an address out of range (address -1).
void ParseAddressString(LStrHandle s, int32 *board, int16 *address, int32 *err);

// Reads the board command string s (a null handle reads as empty):
// optional blanks, an optional board index and ":", a command name of
// three lower-case letters (kGPIBMisc... of instruments/gpibrt.h), then the
// command's arguments: a value "0" or "1" (cac, dma, gts, ist, rsc, sre), one
// blank and one byte whose code is the value (rsv; ppc, followed by a
// required address), an address (pct required; loc required when anything
// follows; off optional, anything else meaning the board), or one blank and
// the command bytes to the end of the string (cmd: *bytes points into s's
// data, *length bytes, possibly none). Nothing is read past the string's
// length.
// Outputs: *board 0, *command kGPIBMiscNone, *address -1, *value 0, *bytes
// null, *length 0 and *err 0 unless the string sets them; *err
// kGPIBErrCodeBadString for an unknown name (command kGPIBMiscNone), a bad
// board, a missing or bad argument or a primary address above 30,
// kGPIBErrCodeBadAddress for a secondary address above 30 (address -1 in
// both cases).
void ParseMiscString(LStrHandle s, int32 *board, int32 *command, int16 *address, int32 *value,
                     const uint8 **bytes, int32 *length, int32 *err);

// Builds in *address the word of primary (0..30) and secondary (0..30, 31:
// none); a primary out of range gives -1.
// Returns: 0; kGPIBErrCodeBadString when a number is out of range, but for a
// primary and secondary both 31 (no address).
int32 MakeAddress(int16 primary, int16 secondary, int16 *address);
}
