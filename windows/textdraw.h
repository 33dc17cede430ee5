// Drawing text on X drawables: a string in a box (labels, single-line
// fields, menus) and whole text records with their runs, background,
// highlight and scroll bars, reached through TBox and TDraw once the text
// manager has started; the chiselled box and the black-and-white hints of a
// colour block. User-interface thread only.
#pragma once

#include "graphics/drawport.h"
#include "platform/manager.h"
#include "platform/qbrect.h"

extern "C" {
// Non-zero: text on black-and-white ports is white on black (GetHints).
extern int32 gInvertBWText;

// Fills the black-and-white pair of the block: black on white (gBlackHint,
// gWhiteHint), or white on black while gInvertBWText is set.
// Returns: c.
DColorBlock *GetHints(DColorBlock *c);
// Draws like TBox, with a copy of the colour block.
void TChiselBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font, const DColorBlock *c);
// Draws the record's scroll bars: nothing for a hidden record or one without
// bars.
void DrawScroll(TH t);
// The scroll bar of a text record (vertical non-zero: the one at its right,
// else the one below it) of the given thickness: its rectangle and the
// numbers it shows, the vertical in the destination's pixels, the horizontal
// counted from the text's start one pixel inside the view, as the record's
// scrolling counts them.
void TXScrollBarOf(TH t, int32 vertical, int32 thickness, Rect *bar, int32 *value, int32 *visible, int32 *total);

// The host table's text drawing (registered by TXInstallTextDrawing). Box
// kinds 0 and 8 draw the string directly; other kinds through a temporary
// record.
void TXDrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font, DColorBlock *c);
void TXDrawText(TH t);
// Registers the two routines above as the host table's text drawing
// (graphics/drawtext.h), DrawScroll as the text records' scroll bars, and
// the text records and fonts that recorded pictures copy, scale and store
// (the image manager's hooks, graphics/image.h); TXRemoveTextDrawing puts
// drawing's, the text services' and the image manager's defaults back.
void TXInstallTextDrawing(void);
void TXRemoveTextDrawing(void);
}
