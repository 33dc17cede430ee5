// The window layer's services that the layers below use, before the window
// layer itself is built: alerts on standard error,
// the sleep that the user-interface thread's time slices know about, the
// application event queue's wake-up event and availability check, and the
// check of a loading panel's saved fonts.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/qbthread.h"
#include "windows/eventq.h"

extern "C" {
// The event that wakes the user-interface thread's main loop: made by
// WInstallEngineHooks, and each signal of it ends the main loop's idle sleep.
extern ThEvent gUIWakeUpEvt;

// Writes the message (a Pascal string) and a line end to standard error and
// returns the message. kind 1 is the memory-full message.
ConstPStr WAlert(ConstPStr message, int32 kind);
// Sleeps for the given milliseconds (0 returns at once); returns them. While
// it sleeps, the user-interface countdown word of gAA reads 0.
int32 WSleep(int32 milliseconds);
}

// Registers the window layer's alert and sleep, and the font manager's font
// services, as the platform's hooks; the program calls it before the
// platform starts.
void WInstallPlatformHooks();
// Registers the main loop's WEventAvail (windows/mainloop.h) and gUIWakeUpEvt
// as the engine's hooks; the program calls it before the engine starts.
void WInstallEngineHooks();
// Registers the check of a loading panel's saved font table against the
// live standard fonts (TLoadFontTable with gQBFonts, and the gTextStatus it
// leaves) as the loader's panel font check; the program calls it before a
// VI is loaded.
void WInstallLoaderHooks();
