// Stand-in for the colormap set-up: the screen's default colormap, nothing
// allocated in it.
#include "graphics/colormapstandin.h"

Colormap gColormap;
bool gColormapOwned;

void DSetUpColormap() {
    gColormapOwned = false;
    gColormap = gDisplay ? gXDoor.XDefaultColormap(gDisplay, gXDoor.XDefaultScreen(gDisplay)) : 0;
}
