// What the platform managers use of the window layer before it exists: the
// program's file name, alerts written to standard error, and sleeping.
#pragma once

#include "manager.h"

extern "C" {
// The program's file name as passed in argv[0] (at most 1024 bytes).
extern char gAppFileName[1025];

// Writes the message (a Pascal string) and a line end to standard error and
// returns the message. kind 1 is the memory-full message.
ConstPStr WAlert(ConstPStr message, int32 kind);
// Sleeps for the given milliseconds (0 returns at once); returns them.
int32 WSleep(int32 milliseconds);
// Offset of the character after the one at offset in text, for the character
// set of the font; every character is one byte here, so offset + 1.
int32 TNextChar(const uint8 *text, int32 offset, int32 font);
}
