// Stand-in for the colormap set-up of the platform start-up: the program
// draws with the default colormap of the default screen until palette
// allocation exists. Include after the project's own headers (see xdoor.h).
#pragma once

#include "graphics/xdoor.h"

// The colormap the program draws with; 0 before DSetUpColormap.
extern Colormap gColormap;
// True when gColormap was made by the program and is to be freed at
// shut-down; the stand-in uses the screen's own and never makes one.
extern bool gColormapOwned;

// Takes the default colormap of gDisplay's default screen into gColormap
// (0 without a display).
void DSetUpColormap();
