// Stand-in for the application shell's font step until the shell is built:
// fills the live standard fonts (gQBFonts, windows/fontstash.h) that the
// panel font check hands to TLoadFontTable once the text manager is up, and
// empties them (with the font map) before it stops.
#pragma once

#include "platform/manager.h"
#include "windows/fontstash.h"

extern "C" {
// Fills gQBFonts with the current standard fonts of the managers' settings
// and gNumQBFonts with 3.
void QBFontsStartUp(void);
// Releases the font map of the last VI font table and empties gQBFonts.
void QBFontsFinish(void);
}
