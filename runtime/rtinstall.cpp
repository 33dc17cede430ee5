// The run-time library's registration with the type layer.
#include "runtime/rtinstall.h"

#include "runtime/fileio.h"
#include "runtime/omid.h"
#include "runtime/units.h"
#include "types/typeshooks.h"

// Fills a local table with run-time library routines, then hands it to the type layer in one call.
void RTInstallTypesHooks(void) {
    // The empty braces keep any member not assigned below from holding indeterminate values.
    TypesHooks hooks = {};
    hooks.omIdCmp = OMIdCmp;
    hooks.omIdStandardize = OMIdStandardize;
    hooks.checkEnoughBytesLeft = CheckEnoughBytesLeft;
    hooks.initUnitManager = InitUnitManager;
    hooks.disposeUnitManager = DisposeUnitManager;
    TypesSetHooks(hooks);
}
