// The colour step of the application start-up: the "moreColors" preference,
// the palette resources and their allocation, the system-palette tables and
// the table from X pixels to system-palette indexes. InitApp runs it before
// the text manager.
#pragma once

#include "platform/manager.h"
#include "platform/qbrsrc.h"

extern "C" {
// Reads the boolean preference "moreColors" (default off) into gMoreColors;
// hands 'CLR#' 1001, 'PALT' 1001 and 'PALT' 2000 of app to DSetAppColors;
// loads the system-palette tables (DLoadColorTables); then
// MapXColorsToDColorIndex.
// Side effects: a missing 'CLR#' 1001, 'PALT' 1001 or system-palette table
// is a fatal manager error (DBMgErr); a missing 'PALT' 2000 writes a debug
// line and the palette is allocated without preferred colours.
void InitAppColors(RsrcFileRefnum app);

}
