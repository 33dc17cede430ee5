// Entry points of the run-time table and the by-name table for services this
// platform does not have: the external-code wizard and probes. They keep
// their names for compiled and external code, look at no argument and
// change nothing.
#pragma once

#include "platform/manager.h"

extern "C" {
// Each returns mgErrNotSupported (53).
MgErr CINCopyWizardTemplate(void);
MgErr CINGetObjType(void);
MgErr CINGetWizardData(void);
MgErr CINSetWizardData(void);
MgErr CINGetHeapVIPath(void);
// Probes show nothing here. Returns arg.
intptr_t NodeProbeUpdate(intptr_t arg);
}
