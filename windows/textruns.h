// Font runs and clip records: the styles of a text record's stretches (font
// and colour) kept right through every edit, style and colour changes of the
// selection, and copying and pasting styled text between a record and a clip
// record (another text record). Plain text goes to and comes from the
// system's clipboard. Key handling, string controls and the panel's clipboard
// use them. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "windows/textrec.h"

// Flags of TSetFont are those of TModifyFont (kFontMod*).

extern "C" {
// Changes the font of the selection (or, for an empty selection, of the
// typing style) by the kFontMod* flags, taking the aspects from font;
// kFontModStyleAdd with kFontModToggle takes a style bit away where every
// run of the selection has it. Redraws when laid out and asked.
void TSetFont(TH t, FontId font, int32 flags, int32 redraw);
// The typing style's font with a reference added (none for an invalid font).
FontId TGetFont(TH t);
// The number of font runs; 0 when the whole text has one style.
int32 TGetNumFonts(TH t);
// Run n (pinned to the runs) with its font (no reference added), colour,
// start and end (the next run's start, or the text length); a single-style
// text reports its typing style over the whole text. Outputs may be null.
void TGetIthFontRun(TH t, int32 n, FontId *font, DColor *colour, int32 *start, int32 *end);

// The clip record gets the selection of src with its runs (nothing for a
// password display; hexadecimal digits for a hexadecimal display).
void TCopy(TH src, TH clip);
// Replaces dest's selection by the clip record's text and runs (only the
// hexadecimal digits of the clip, paired into bytes, into a hexadecimal
// display; any other character there rings the bell). Without a clip record
// the selection is deleted. The caret follows the pasted bytes; redraws when
// laid out and asked.
// Returns: mgNoErr; mgErrArg without dest, or for a hexadecimal display
// offered other characters; mgErrMemFull when the text would grow beyond
// kTextMaxBytes or memory is short. A refused paste leaves dest as it was.
MgErr TPaste(TH clip, TH dest, int32 redraw);

// Offers the clip record's text, as plain text, on the system's clipboard
// (TSetClipboard).
// Returns: mgNoErr; mgErrArg without a clip record; the clipboard's error.
MgErr TXClipToSystem(TH clip);
// The clip record's text becomes the system clipboard's plain text
// (TGetClipboard), in the clip's typing style.
// Returns: mgNoErr; mgErrArg without a clip record; mgErrMemFull; the
// clipboard's error (the clip unchanged).
MgErr TXClipFromSystem(TH clip);
}
