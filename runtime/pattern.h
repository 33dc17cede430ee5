// Text searching for compiled VI code: patterns compiled into opcode strings
// and matched against text, and the tokenizer that returns one token per
// call. Called through the run-time routine table and by external code.
#pragma once

#include "platform/manager.h"

// The tokenizer's cache: typed data that the caller keeps between calls
// (three 4-byte handle slots and an int32, native order). Each order handle
// holds an int32 count and that many int32 indexes into the caller's list;
// the first-byte table holds int32 512, then for each byte the 1-based
// position in the operator order of the first operator (without '%') that
// begins with it, then the same for the delimiter order, 0 for none.
struct TokenizerCache {
    HandleSlot delimiterOrder;  // delimiters sorted by byte comparison
    HandleSlot operatorOrder;   // operators with '%' first, each group sorted
    HandleSlot firstByteTable;
    int32 percentOperators;     // how many operators contain '%'
};
static_assert(sizeof(TokenizerCache) == 16);

// The opcodes of a compiled pattern (a DS handle: int32 count, then the
// opcode bytes ending with 0, the count including it). The repetition forms
// add kPatZeroOrMore, kPatOneOrMore or kPatZeroOrOne to a base opcode.
constexpr uint8 kPatEnd = 0;
constexpr uint8 kPatAnchor = 'X';     // match only at the search offset (first opcode only)
constexpr uint8 kPatEndAnchor = ' ';  // the text must end here
constexpr uint8 kPatLiteral = 0x60;   // one literal byte, which follows
constexpr uint8 kPatAny = '(';        // any one byte
constexpr uint8 kPatClass = '0';      // a length byte n, then n - 1 class bytes
constexpr uint8 kPatZeroOrMore = 1;
constexpr uint8 kPatOneOrMore = 2;
constexpr uint8 kPatZeroOrOne = 4;
// A class holds at most this many bytes (its length byte counts itself).
constexpr int32 kPatMaxClassBytes = 254;

extern "C" {

// Compiles length bytes of pattern text into the opcode string in *pattern
// (the address of a 4-byte handle slot; allocated when it holds null, else
// resized). A class longer than kPatMaxClassBytes is refused: *pattern then
// holds a pattern that never matches.
// Returns: mgNoErr; mgErrArg for a refused class (or a null slot address,
// reported); mgErrMemFull when the handle cannot be had.
MgErr MakePattern(int32 length, const uint8 *text, UHandle *pattern);

// Searches length bytes of text from offset (a negative one counts as 0) for
// the leftmost, greedy match of the compiled pattern. On a match *before
// gets the text from its start up to the match, *match the matched bytes,
// *after the rest and *offsetPastMatch the end of the match; without one
// *before gets the whole text, the other two are emptied and the offset is
// -1. Each string argument is the address of a 4-byte handle slot (filled
// when null; skipped when the address is null); offsetPastMatch may be null.
// A malformed opcode string (a count beyond its handle, an unknown opcode,
// an operand or class past the count, no final 0) never matches.
// Returns: mgNoErr; mgErrMemFull when a string cannot be sized (the match is
// still reported through offsetPastMatch).
MgErr MatchPattern(UHandle pattern, int32 length, const uint8 *text, int32 offset, LStrHandle *before,
                   LStrHandle *match, LStrHandle *after, int32 *offsetPastMatch);

// Reads one token of input at *offset. delimiters and operators are arrays
// of strings (null delimiters: white space delimits; null operators: none).
// Stores the token's bytes in token, its kind in *tokenIndex (-1 ordinary,
// n >= 0 operator n, -2 no token) and the offset of the next call (-1 when
// the text is used up) in *offset. cache may be null; one that is empty,
// partly filled or built for lists of other counts is rebuilt.
// Returns: mgNoErr; mgErrMemFull when the cache or the token cannot be sized
// (the token is then empty).
MgErr TokenizeString(LStrHandle input, UHandle delimiters, UHandle operators, int32 *offset,
                     int32 allowEmptyTokens, LStrHandle token, int32 *tokenIndex, TokenizerCache *cache);

}  // extern "C"
