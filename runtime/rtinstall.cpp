// The run-time library's registration with the type layer.
#include "runtime/rtinstall.h"

#include "runtime/lists.h"
#include "runtime/omid.h"
#include "types/typeshooks.h"

void RTInstallTypesHooks(void) {
    TypesHooks hooks = {};
    hooks.objListInsert = ObjListInsert;
    hooks.objListDelete = ObjListDelete;
    hooks.objListSearch = ObjListSearch;
    hooks.objListSearchDelete = ObjListSearchDelete;
    hooks.objListReplace = ObjListReplace;
    hooks.compactObjList = CompactObjList;
    hooks.omIdCmp = OMIdCmp;
    hooks.omIdStandardize = OMIdStandardize;
    TypesSetHooks(hooks);
}
