// Stand-ins for the text manager's start-up and shut-down until the text-edit
// engine is built: they bring the font manager up and down. The shell's
// application start-up and its shut-down call them.
#pragma once

#include "platform/manager.h"

extern "C" {
// Starts the font manager (TXInitFonts) when a display is open; without one
// there is nothing to measure with and nothing is done.
// Returns: mgNoErr; the font manager's error.
MgErr TInitText(void);
// Stops the font manager (TXFinishFonts); nothing when it is not running.
void TFinishText(void);
}
