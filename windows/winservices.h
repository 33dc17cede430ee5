// The window layer's services that the layers below use, before the window
// layer itself is built: the display (none yet), alerts on standard error and
// the sleep that the user-interface thread's time slices know about.
#pragma once

#include "platform/manager.h"

extern "C" {
// The X display connection and the colormap of the program's palette; null
// and 0 while no display is open.
extern struct _XDisplay *gDisplay;
extern unsigned long gColormap;

// Writes the message (a Pascal string) and a line end to standard error and
// returns the message. kind 1 is the memory-full message.
ConstPStr WAlert(ConstPStr message, int32 kind);
// Sleeps for the given milliseconds (0 returns at once); returns them. While
// it sleeps, the user-interface countdown word of gAA reads 0.
int32 WSleep(int32 milliseconds);
}

// Registers the window layer's alert and sleep as the platform's hooks; the
// program calls it before the platform starts.
void WInstallPlatformHooks();
