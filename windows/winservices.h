// What the platform managers use of the window layer before it exists: the
// program's file name, the display (none yet), alerts written to standard
// error, sleeping and the application font.
#pragma once

#include "manager.h"

extern "C" {
// The program's file name as passed in argv[0] (at most 1024 bytes).
extern char gAppFileName[1025];
// The X display connection and the colormap of the program's palette; null
// and 0 while no display is open.
extern struct _XDisplay *gDisplay;
extern unsigned long gColormap;

// Writes the message (a Pascal string) and a line end to standard error and
// returns the message. kind 1 is the memory-full message.
ConstPStr WAlert(ConstPStr message, int32 kind);
// Sleeps for the given milliseconds (0 returns at once); returns them.
int32 WSleep(int32 milliseconds);
// Offset of the character after the one at offset in text, for the character
// set of the font; every character is one byte here, so offset + 1.
int32 TNextChar(const uint8 *text, int32 offset, int32 font);
// The font number of the font with the name (a Pascal string), size, style
// bits and weight. There are no fonts yet: every font is the application
// font, number 0.
int32 TNewFont(ConstPStr name, int16 size, int16 style, int16 weight);
// Describes a font number: its name, size, style bits and weight (each out
// argument may be null); returns the font. Font 0 is the application font,
// named "0" with the configured size 0; any other font is invalid and gets
// an empty name.
int32 TGetFontInfo(int32 font, PStr name, int16 *size, int16 *style, int16 *weight);
}
