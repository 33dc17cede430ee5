// The page level of PostScript output: a page image opened with IOpen starts
// a page in its page file, IClose ends it. Used by the port (IOpen, IClose)
// and printing. User-interface thread only.
#pragma once

#include "platform/manager.h"

extern "C" {
// Starts a page in the page file of the PostScript page image id.
void PSOpen(int32 id);
// Ends the page of the PostScript page image id.
void PSClose(int32 id);
}
