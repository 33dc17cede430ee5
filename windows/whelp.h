// The call into the help viewer: WHelp turns a keyword jump into the
// viewer's macro and hands the request to the viewer's client routine, a
// seam whose default only writes a debug line (no viewer exists here); tests
// register one that records. Used by the shell's help commands.
#pragma once

#include <cstdint>

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbpath.h"

// Xlib's display record, named here without bringing in Xlib's macros.
struct _XDisplay;

// The help viewer's commands that WHelp knows.
enum : uint32 {
    kWHelpKey = 0x101,      // data: a keyword (C string)
    kWHelpCommand = 0x102,  // data: a macro (C string)
};

#define QB_WHELP_HOOKS(X)                                                              \
    /* The help viewer's client: shows help file for the command and its */          \
    /* data (for kWHelpKey and kWHelpCommand a C string valid during the call). */   \
    /* Returns non-zero when the viewer took the request. Default: a debug */        \
    /* line, 0. */                                                                    \
    X(int32, winHelp, (struct _XDisplay * display, const char *helpFile, uint32 command, uintptr_t data))

QB_HOOK_STRUCT(WHelpHooks, QB_WHELP_HOOKS);
// gWHelpHooks, the hook in force; WHelpSetHooks registers a viewer client
// (the non-null members) and returns the hooks in force before, for
// WHelpRestoreHooks; WHelpDefaultHooks, the default.
QB_HOOK_DECLARE(WHelpHooks, WHelp);

extern "C" {
// Calls the help viewer for helpFile (reserved is not used). A kWHelpKey
// command with a non-empty keyword in data becomes kWHelpCommand with the
// macro "JumpKeyword(" path ", " keyword ")", built whole whatever the
// lengths; anything else passes unchanged.
// Returns: mgNoErr (whatever the viewer answered); mgErrMemFull when the
// path or the macro cannot be made into a string (mgErrMemFull is also the
// answer for a path that is neither a path nor not-a-path).
MgErr WHelp(intptr_t reserved, FPath helpFile, uint32 command, uintptr_t data);
// Whether the help viewer is offered: always 1.
int32 OSSupportOnLineHelp(void);
}
