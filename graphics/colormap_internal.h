// The colormap layer's internal routines that its tests share. Include after
// the project's own headers (it brings in Xlib through colormap.h).
#pragma once

#include "graphics/colormap.h"

// An X colour request for a DColor: each component widened to 16 bits
// (times 257), all three components asked for.
XColor DXColorOf(DColor c);
