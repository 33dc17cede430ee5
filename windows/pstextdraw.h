// Text on PostScript pages: the text slots of the PostScript drawable
// table, registered with the host text drawing by TXInstallTextDrawing.
// User-interface thread only.
#pragma once

#include "graphics/drawport.h"
#include "platform/manager.h"

extern "C" {
// Writes a text box onto the page: kinds 0 and 8 directly as one drawText
// call (the background painted first, a dimmed text in grey), other kinds
// through a temporary text record.
void TXPageTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font, DColorBlock *c);
// Writes a whole text record onto the page: line by line, run by run,
// when it is laid out in more than one line, has several runs, is active
// or scrolled; else as one text box of kind 8 in its view. Its scroll bars
// follow.
void TXPageText(TH t);
}
