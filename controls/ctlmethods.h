// Internal to the controls layer: the tables of class methods that each
// family of the layer gives the class registry, gathered by
// CtlInstallServices (ctlservices.cpp).
#pragma once

#include "objects/dispatch.h"

// One family's methods.
struct CtlMethodTable {
    const DPMethodEntry *entries;
    int32 count;
};
