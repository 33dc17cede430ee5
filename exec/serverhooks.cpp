// The defaults of the engine's table of VI-server services: no reference is
// open; a VI's reference list is only freed.
#include "exec/serverhooks.h"

#include "exec/viaccess.h"
#include "platform/qberrors.h"
#include "types/lists.h"

namespace server_defaults {

bool viHasReferences(UHandle, int32 *count) {
    if (count) *count = 0;
    return false;
}

void disposeVIRefList(UHandle vi) {
    VIRecord *rec = VIRec(vi);
    if (!rec) return;
    if (UHandle list = rec->viRefs) GenericListDispose(reinterpret_cast<GenericList>(list));
    rec->viRefs = nullptr;
}

void appServerShutDown(void) {}
MgErr pxCalleeCompile(UHandle) { return mgNoErr; }

}  // namespace server_defaults

QB_HOOK_DEFINE(ServerServices, Server, QB_SERVER_SERVICES, server_defaults)
