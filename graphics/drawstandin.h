// Stand-in for the drawing manager's start-up and shut-down, which the
// platform start-up calls at their places until the drawing manager exists.
#pragma once

#include "platform/manager.h"

// Start-up of pens and shared graphics contexts; here it only records that
// drawing is up.
void DInitDraw();
// Shut-down of drawing; here it only records that drawing is down.
void DFinishDraw();
// True between DInitDraw and DFinishDraw.
bool DDrawIsUp();
