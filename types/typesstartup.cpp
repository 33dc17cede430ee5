// The type layer's start-up step and its undoing. Until the unit manager
// exists, this step stands in for the part of its start-up that the type
// layer reads: the number of base units and the data-space alignment limit.
#include "types/typesstartup.h"

#include "types/taglist.h"
#include "types/typedesc.h"
#include "types/typeheap.h"

namespace {

// rad, sr, s, m, kg, A, K, mol, cd.
constexpr int32 kBaseUnits = 9;
// No value aligns to more than 8 bytes in a data space.
constexpr int16 kDataSpaceAlignLimit = 8;

}  // namespace

extern "C" MgErr InitTypes(void) {
    gTotalUnitBases = kBaseUnits;
    gCompile.alignLimit = kDataSpaceAlignLimit;
    MgErr err = InitDataTypeMgr();
    // The tag list is the application shell's to start; it starts here until
    // the shell does.
    if (!err) err = InitTags();
    return err;
}

extern "C" void FinishTypes(void) {
    UnInitTags();
    DisposeDataTypeMgr();
    gCompile.alignLimit = 0;
    gTotalUnitBases = 0;
}
