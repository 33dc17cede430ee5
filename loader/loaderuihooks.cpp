// The defaults of the loader's table of hooks into the user-interface
// layers: a panel whose font table cannot be found keeps its texts as saved.
#include "loader/loaderuihooks.h"

#include "platform/qberrors.h"

namespace loaderui_defaults {

MgErr panelFontCheck(RsrcFileRefnum, int32 *textStatus) {
    *textStatus = 0;
    return mgErrRsrcNotFound;
}

}  // namespace loaderui_defaults

QB_HOOK_DEFINE(LoaderUIHooks, LoaderUI, QB_LOADER_UI_HOOKS, loaderui_defaults)
