// The shell's standard-font step: gQBFonts from the managers' settings.
#include "shell/fontstandin.h"

#include "platform/mgconfig.h"
#include "windows/fontstash.h"

extern "C" void QBFontsStartUp(void) {
    gQBFonts[0] = gMGConfigSettings.appFont;
    gQBFonts[1] = gMGConfigSettings.systemFont;
    gQBFonts[2] = gMGConfigSettings.dialogFont;
    gNumQBFonts = 3;
}

extern "C" void QBFontsFinish(void) {
    TDisposeFontMap();
    gQBFonts[0] = gQBFonts[1] = gQBFonts[2] = -1;
    gNumQBFonts = 0;
}
