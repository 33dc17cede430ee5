// Stand-ins for the VI server's services (see exec/serverstandin.h).
#include "exec/serverstandin.h"

#include <vector>

#include "exec/panelstandin.h"
#include "exec/viaccess.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/lists.h"
#include "platform/qbstring.h"

extern "C" bool CallerVI(UHandle vi, ConstPStr name) {
    if (!vi || !name) return false;
    // Walks the callers graph breadth first; a VI already met is skipped, so
    // a cycle in broken lists cannot loop.
    std::vector<UHandle> seen{vi};
    for (size_t i = 0; i < seen.size(); i++) {
        UHandle v = seen[i];
        if (PStrEqual(VIGetName(v), name)) return true;
        for (int32 c = 0; c < VICallerCount(v); c++) {
            UHandle caller = VICallerAt(v, c);
            bool met = false;
            for (UHandle s : seen) met = met || s == caller;
            if (caller && !met) seen.push_back(caller);
        }
    }
    return false;
}

extern "C" bool VIHasReferences(UHandle, int32 *count) {
    PanelRecordCall("VIHasReferences");
    if (count) *count = 0;
    return false;
}

extern "C" void DisposeVIRefList(UHandle vi) {
    PanelRecordCall("DisposeVIRefList");
    VIRecord *rec = VIRec(vi);
    if (!rec) return;
    if (UHandle list = rec->viRefs) GenericListDispose(reinterpret_cast<GenericList>(list));
    rec->viRefs = nullptr;
}

extern "C" void AppServerShutDown(void) { PanelRecordCall("AppServerShutDown"); }

extern "C" MgErr PxCalleeCompile(UHandle) {
    PanelRecordCall("PxCalleeCompile");
    return mgNoErr;
}
