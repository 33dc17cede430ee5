// What the engine asks of the VI loader above it: loading a VI's panel heap
// from its file when a panel is first used. The loader registers its own at
// start-up (LoaderRegisterWithEngine); until then a VI has no panel to load.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"

// loadPanelHeap: loads the VI's panel heap from its file into the VI's
// panel-heap word. Returns mgNoErr (and the word holds the heap) or the
// load's error. Default: mgErrRsrcNotFound, nothing loaded.
#define QB_LOADER_SERVICES(X) X(MgErr, loadPanelHeap, (UHandle vi))

QB_HOOK_STRUCT(LoaderServices, QB_LOADER_SERVICES);
QB_HOOK_DECLARE(LoaderServices, Loader);
