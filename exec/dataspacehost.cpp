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
    DSLayout layout{int32(sizeof(DataSpace)), int32(offsetof(DataSpace, size)),
                    int32(offsetof(DataSpace, typeMap))};
    layout.dcoCountOffset = int32(offsetof(DataSpace, nDCOs));
    layout.dcoTableOffsetOffset = int32(offsetof(DataSpace, dcoTableOffset));
    layout.ownQEDataSpaceOffset = int32(offsetof(DataSpace, ownQE) + offsetof(QE, ds));
    // code436[3] and code436[4]: the words compiled code keeps about the
    // block's address.
    layout.codeAddressWordsOffset = int32(offsetof(DataSpace, code436) + 3 * sizeof(int32));
    DSSetLayout(layout);
    DSHost host = {};
    host.viDSType = VIDataSpaceType;
    host.viDataSpace = VIDataSpace;
    host.heapToDS = HeapToDS;
    DSSetHost(host);
}
