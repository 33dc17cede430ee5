// The application settings records.
#include "shell/appsettings.h"

QBConfigSettings gQBConfigSettings;
QBConfigSettings gQBConfigDefaults;

uint8 gQuarbitDirToken[] = "\006libdir";
