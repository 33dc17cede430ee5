// The colormap the program draws with and the X pixels of its palette: the
// platform start-up takes the default colormap (DSetUpColormap), the
// application start-up allocates every palette colour in it, sharing cells
// with other clients on 8-bit visuals or moving to a private copy when the
// default colormap is full (DSetAppColors), and builds the table from X
// pixels to 8-bit system-palette indexes (MapXColorsToDColorIndex).
// User-interface thread only. Include after the project's own headers (see
// xdoor.h).
#pragma once

#include "graphics/color.h"
#include "graphics/xdoor.h"

extern "C" {
// The colormap the program draws with: the default colormap of the default
// screen, or the private copy that DSetAppColors made; 0 before
// DSetUpColormap or without a display.
extern Colormap gColormap;
// True when gColormap is the program's private copy, to be freed at
// shut-down.
extern bool gColormapOwned;
// By X pixel 0-255: the 8-bit system-palette index of the palette colour
// that pixel shows, 0 where none.
extern int32 gXToDIdx[256];

// Takes the default colormap of the default screen into gColormap and sizes
// the palette by the default visual (gXVisualInfo): deeper than 7 bits,
// gNumXColors is the palette size at that depth, topLevel (0: none) gets the
// colormap, and black and white are allocated in it; shallower, the palette is
// black and white (gCfgUseBWColors) with the screen's black and white pixels
// and gNumXColors is 2. Without a display gColormap and gNumXColors are 0.
// Side effects: gXColorTable holds only black and white; a failed allocation
// writes a debug line.
void DSetUpColormap(unsigned long topLevel);

// Installs palette (a 'PALT' body) as the program's palette and gives every
// palette index that the palette size at depth 8 covers an X pixel: first the
// indexes of the preferred colours (a 'PALT' body whose second colour of each
// entry counts, up to the first 0; null or short for none), then every index
// from the last down. colors (the application's 'CLR#') must be there but is
// not used further.
// Returns: 0; 1 when colors or palette is null or palette is shorter than its
// count (nothing is allocated then).
// Side effects: gXColorTable; on an 8-bit visual whose default colormap is
// full, gColormap becomes a private copy (gColormapOwned). Allocation trouble
// writes debug lines and leaves the index with the screen's black pixel.
int32 DSetAppColors(UHandle colors, UHandle palette, UHandle preferred);

// Rebuilds gXToDIdx from the palette indexes below gNumXColors whose pixels
// lie in 0-255 (lower indexes win a pixel they share). More than 256 palette
// entries is a broken invariant.
void MapXColorsToDColorIndex(void);
}
