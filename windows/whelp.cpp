// The help viewer call: the path as text, and the viewer client seam with
// its default.
#include "windows/whelp.h"

#include <cstring>
#include <string>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

namespace whelp_defaults {

int32 winHelp(Display *, const char *helpFile, uint32 command, uintptr_t) {
    DBPrintf("WinHelp: no help viewer for \"%s\", command 0x%lx", helpFile ? helpFile : "",
             static_cast<unsigned long>(command));
    return mgNoErr;
}

}  // namespace whelp_defaults

QB_HOOK_DEFINE(WHelpHooks, WHelp, QB_WHELP_HOOKS, whelp_defaults)

extern "C" MgErr WHelp(intptr_t /*reserved*/, FPath helpFile, uint32 command, uintptr_t data) {
    UHandle text = PathToCString(helpFile);
    if (!text) return mgErrMemFull;
    const std::string path(reinterpret_cast<const char *>(*text));
    AZDisposeHandle(text);
    return gWHelpHooks.winHelp(gDisplay, path.c_str(), command, data);
}

extern "C" int32 OSSupportOnLineHelp(void) { return 1; }
