// Stand-in for the application shell's font step until the shell is built:
// the live standard fonts that the VI loader hands to TLoadFontTable. The
// shell's start-up stand-in fills them once the text manager is up and
// clears them (with the font map) before it stops.
#pragma once

#include "platform/manager.h"
#include "windows/fontmgr.h"

extern "C" {
// The application, system and dialog fonts, and their number (3 while the
// text manager runs, 0 otherwise).
extern FontId gQBFonts[3];
extern int16 gNumQBFonts;

// Fills gQBFonts with the current standard fonts of the managers' settings
// and gNumQBFonts with 3.
void QBFontsStartUp(void);
// Releases the font map of the last VI font table and empties gQBFonts.
void QBFontsFinish(void);
}
