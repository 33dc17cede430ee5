// The help viewer call: the keyword macro, the path as text, and the viewer
// client seam with its default.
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
    return 0;
}

}  // namespace whelp_defaults

QB_HOOK_DEFINE(WHelpHooks, WHelp, QB_WHELP_HOOKS, whelp_defaults)

extern "C" MgErr WHelp(intptr_t /*reserved*/, FPath helpFile, uint32 command, uintptr_t data) {
    UHandle text = PathToCString(helpFile);
    if (!text) return mgErrMemFull;
    const std::string path(reinterpret_cast<const char *>(*text));
    AZDisposeHandle(text);
    const char *keyword = reinterpret_cast<const char *>(data);
    std::string macro;
    if (command == kWHelpKey && keyword && *keyword) {
        // Built at its full length: a long path or keyword is never cut.
        macro = "JumpKeyword(" + path + ", " + keyword + ")";
        command = kWHelpCommand;
        data = reinterpret_cast<uintptr_t>(macro.c_str());
    }
    gWHelpHooks.winHelp(gDisplay, path.c_str(), command, data);
    return mgNoErr;
}

extern "C" int32 OSSupportOnLineHelp(void) { return 1; }
