// The blinking of the control classes: their Blink methods (slot 48),
// which redraw the parts that change colour on each blink tick, and the
// registration of the blink phase that the Draw methods and the value
// display ask for. Used by CtlInstallServices.
#pragma once

#include "controls/ctlmethods.h"

// The Blink methods of numerics, colour boxes, Booleans, strings, tags,
// paths, slides, knobs, colour ramps, rings, listboxes and tables.
CtlMethodTable BlinkMethods(void);
// Registers FindHowToDraw and ObjectBlinking (objects/blink.h) as the
// drawing's and the value display's blink answers.
void CtlInstallBlinkServices(void);
