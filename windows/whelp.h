// The call into the help viewer: WHelp hands the help file, the command and
// its keyword to the viewer's client routine, a seam whose default only
// writes a debug line; the shell registers the one that starts the
// configured viewer, tests one that records. Used by the shell's help
// commands.
#pragma once

#include <cstdint>

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbpath.h"

// Xlib's display record, named here without bringing in Xlib's macros.
struct _XDisplay;

// The help viewer's commands that WHelp knows.
enum : uint32 {
    kWHelpContents = 3,     // data: none
    kWHelpQuit = 2,         // data: none
    kWHelpKey = 0x101,      // data: a keyword (C string)
    kWHelpCommand = 0x102,  // data: a macro (C string)
};

#define QB_WHELP_HOOKS(X)                                                              \
    /* The help viewer's client: shows help file for the command and its */          \
    /* data (for kWHelpKey and kWHelpCommand a C string valid during the call). */   \
    /* Returns mgNoErr when the request was passed on, else the error that */        \
    /* kept it from the viewer. Default: a debug line, mgNoErr. */                   \
    X(int32, winHelp, (struct _XDisplay * display, const char *helpFile, uint32 command, uintptr_t data))

QB_HOOK_STRUCT(WHelpHooks, QB_WHELP_HOOKS);
// gWHelpHooks, the hook in force; WHelpSetHooks registers a viewer client
// (the non-null members) and returns the hooks in force before, for
// WHelpRestoreHooks; WHelpDefaultHooks, the default.
QB_HOOK_DECLARE(WHelpHooks, WHelp);

extern "C" {
// Calls the help viewer for helpFile (reserved is not used) with the
// command and its data unchanged: a keyword stays the keyword, never text
// spliced into a viewer command, so whatever a VI names as its keyword
// reaches the viewer as that keyword and nothing else.
// Returns: the viewer client's answer (mgNoErr when the request was passed
// on); mgErrMemFull when the path cannot be made into a string (also the
// answer for a path that is neither a path nor not-a-path).
MgErr WHelp(intptr_t reserved, FPath helpFile, uint32 command, uintptr_t data);
// Whether the help viewer is offered: always 1.
int32 OSSupportOnLineHelp(void);
}
