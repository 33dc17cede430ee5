// What the loader asks of the user-interface layers above it (the window and
// text layers) while it loads a VI's panel, as one table of hooks with
// working defaults. Those layers register their own at start-up; the loader
// never calls up into them by name. Used by the heap loader.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrsrc.h"

// Every member is always set: the defaults stand in until a layer registers.
#define QB_LOADER_UI_HOOKS(X)                                                   \
    /* The text layer's check of a panel's saved font table in file against */ \
    /* the live standard fonts (TLoadFontTable): its result and, in */          \
    /* *textStatus, the text status it left (non-zero when the fonts */         \
    /* differ). Default: finds no table (mgErrRsrcNotFound, status 0). */       \
    X(MgErr, panelFontCheck, (RsrcFileRefnum file, int32 *textStatus))

QB_HOOK_STRUCT(LoaderUIHooks, QB_LOADER_UI_HOOKS);

// gLoaderUIHooks, the hooks in force (read them, never write them directly);
// LoaderUISetHooks registers the non-null members over them and returns the
// table in force before, for LoaderUIRestoreHooks (called at start-up, before
// a VI is loaded); LoaderUIDefaultHooks, the loader's own defaults.
QB_HOOK_DECLARE(LoaderUIHooks, LoaderUI);
