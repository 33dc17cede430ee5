// What the pattern matcher and the tokenizer share inside the run-time
// library: storing bytes into the DS string handles they return.
#pragma once

#include "platform/manager.h"

// Makes the DS string handle h hold n bytes from src (resized only when its
// size changes; src may lie inside h's own block).
// Returns: mgNoErr; mgErrMemFull when h cannot grow (its length is then 0);
// mgErrArg for a null h or a block too small for the length word.
MgErr PatSetString(LStrHandle h, const uint8 *src, int32 n);

// The same for the string handle in the 4-byte slot at slot, which is
// allocated when it holds null; a null slot address is skipped.
MgErr PatSetStringSlot(LStrHandle *slot, const uint8 *src, int32 n);
