// The text slots of the host drawable table. Drawing text needs the font
// manager and the text records, which live in the window layer above: the
// text manager registers its drawing here when it starts, and until then the
// host table draws no text. While the port records a picture the host slots
// record the call instead of drawing. Used by the host table and the text
// manager; user-interface thread only.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"

#include "graphics/drawport.h"

// The opcodes the text slots record while the port records a picture.
enum : int32 {
    kDOpTextBox = 18,
    kDOpText = 19,
};

// Every member is always set: the defaults draw nothing.
#define QB_DTEXT_HOOKS(X)                                                                    \
    /* Draws len bytes of text in box (slot 26 on an X drawable, not recording). The */     \
    /* colour block is the slot's own copy. Default: nothing. */                            \
    X(void, drawTextBox,                                                                     \
      (const Rect *box, int32 flags, const char *text, int32 len, FontId font, DColorBlock *colours)) \
    /* Draws a whole text record (slot 27 on an X drawable, not recording; never */         \
    /* null). Default: nothing. */                                                          \
    X(void, drawText, (TH text))                                                             \
    /* The same two on a PostScript page (slots 26 and 27 of the PostScript table), */     \
    /* written through the page writer's text routines (psdraw.h). Default: nothing. */     \
    X(void, psDrawTextBox,                                                                   \
      (const Rect *box, int32 flags, const char *text, int32 len, FontId font, DColorBlock *colours)) \
    X(void, psDrawText, (TH text))

QB_HOOK_STRUCT(DTextHooks, QB_DTEXT_HOOKS);

// gDTextHooks, the hooks in force (read them, never write them directly);
// DTextSetHooks registers the non-null members over them and returns the
// table in force before, for DTextRestoreHooks; DTextDefaultHooks, the
// defaults.
QB_HOOK_DECLARE(DTextHooks, DText);
