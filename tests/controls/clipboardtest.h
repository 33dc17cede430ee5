// The hook tables that the clipboard tests' registrations fill, each put
// back when the scope ends: the fixtures register the program's own
// services over them in their constructors.
#pragma once

#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/transfer.h"
#include "objects/overlap.h"
#include "objects/transact.h"
#include "types/dataspace.h"
#include "types/typeshooks.h"
#include "tests/platform/scopedhooks.h"

struct ClipboardHookTables {
    ScopedHooks<ObjectServices> objects{ObjSetHooks, ObjRestoreHooks, ObjectServices{}};
    ScopedHooks<PanelServices> panels{PanelSetHooks, PanelRestoreHooks, PanelServices{}};
    ScopedHooks<DSHost> host{DSSetHost, DSRestoreHost, DSHost{}};
    ScopedHooks<EngineHooks> engine{EngineSetHooks, EngineRestoreHooks, EngineHooks{}};
    ScopedHooks<TransferServices> transfers{TransferSetHooks, TransferRestoreHooks, TransferServices{}};
    ScopedHooks<TransactServices> transact{TransactSetHooks, TransactRestoreHooks, TransactServices{}};
    ScopedHooks<TypesHooks> types{TypesSetHooks, TypesRestoreHooks, TypesHooks{}};
    ScopedHooks<OverlapHooks> overlap{OverlapSetHooks, OverlapRestoreHooks, OverlapHooks{}};
};
