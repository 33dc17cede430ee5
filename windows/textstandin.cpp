// Stand-ins for the text manager's start-up and shut-down: the font manager
// alone, until text records exist.
#include "windows/textstandin.h"

#include "platform/qberrors.h"
#include "windows/fontmgr.h"

#include "graphics/xdoor.h"

extern "C" MgErr TInitText(void) { return gDisplay ? TXInitFonts() : mgNoErr; }

extern "C" void TFinishText(void) { TXFinishFonts(); }
