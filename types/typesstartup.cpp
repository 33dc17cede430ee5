// The type layer's start-up step and its undoing: the unit manager (through
// the type layer's hook, which the run-time library fills), which sets the
// number of base units and the data-space alignment limit, then the type
// heap and the tag list.
#include "types/typesstartup.h"

#include "types/taglist.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "types/typeshooks.h"

extern "C" MgErr InitTypes(void) {
    // The unit manager starts before the data-type manager, whose layouts
    // read the alignment limit.
    MgErr err = gTypesHooks.initUnitManager();
    if (!err) err = InitDataTypeMgr();
    // The tag list is the application shell's to start; it starts here until
    // the shell does.
    if (!err) err = InitTags();
    return err;
}

extern "C" void FinishTypes(void) {
    UnInitTags();
    DisposeDataTypeMgr();
    gTypesHooks.disposeUnitManager();
    gCompile.alignLimit = 0;
    gTotalUnitBases = 0;
}
