// The engine's registration with the type layer's data-space builders: the
// header's layout as this build derives it, and the VI record's and panel's
// fields they read.
#include <cstddef>

#include "exec/dataspace.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "types/dataspace.h"

namespace {

UHandle VIDataSpaceType(UHandle vi) { return vi ? VIGetDSTypeMap(vi) : nullptr; }
UHandle VIDataSpace(UHandle vi) { return vi ? VIGetOwnDS(vi) : nullptr; }

}  // namespace

void ExecInstallDSHost(void) {
    DSSetLayout(DSLayout{int32(sizeof(DataSpace)), int32(offsetof(DataSpace, size)),
                         int32(offsetof(DataSpace, typeMap))});
    DSHost host = {};
    host.viDSType = VIDataSpaceType;
    host.viDataSpace = VIDataSpace;
    host.heapToDS = HeapToDS;
    DSSetHost(host);
}
