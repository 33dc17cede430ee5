// The defaults of the engine's table of loader services: no panel to load.
#include "exec/loaderhooks.h"

#include "platform/qberrors.h"

namespace loader_defaults {

MgErr loadPanelHeap(UHandle) { return mgErrRsrcNotFound; }

}  // namespace loader_defaults

QB_HOOK_DEFINE(LoaderServices, Loader, QB_LOADER_SERVICES, loader_defaults)
