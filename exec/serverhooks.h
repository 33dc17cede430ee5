// What VI records, the test set and the linker ask of the VI server above
// the engine: the VI references open on a VI, the server's shut-down and the
// code of proxy callee VIs. The server registers its own at start-up; the
// defaults answer as a server with no reference open.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"

// Members:
//   viHasReferences(vi, count): whether the VI has open VI references
//     (*count, when not null, gets their number). Default: false with 0.
//   disposeVIRefList(vi): releases the VI's references and disposes of its
//     list (a generic list). Default: the list freed and the record's word
//     cleared.
//   appServerShutDown(): releases every VI reference and stops the server.
//     Default: nothing.
//   pxCalleeCompile(vi): makes a proxy callee VI runnable. Default: mgNoErr.
#define QB_SERVER_SERVICES(X)                            \
    X(bool, viHasReferences, (UHandle vi, int32 * count)) \
    X(void, disposeVIRefList, (UHandle vi))              \
    X(void, appServerShutDown, (void))                   \
    X(MgErr, pxCalleeCompile, (UHandle vi))

QB_HOOK_STRUCT(ServerServices, QB_SERVER_SERVICES);
QB_HOOK_DECLARE(ServerServices, Server);
