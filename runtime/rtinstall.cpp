// The run-time library's registration with the type layer.
#include "runtime/rtinstall.h"

#include "runtime/fileio.h"
#include "runtime/omid.h"
#include "types/typeshooks.h"

void RTInstallTypesHooks(void) {
    TypesHooks hooks = {};
    hooks.omIdCmp = OMIdCmp;
    hooks.omIdStandardize = OMIdStandardize;
    hooks.checkEnoughBytesLeft = CheckEnoughBytesLeft;
    TypesSetHooks(hooks);
}
