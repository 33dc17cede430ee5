// The fixed answers of the external-code wizard's and the probes' entry
// points, which this platform does not support.
#include "runtime/rtstubs.h"

#include "platform/qberrors.h"

extern "C" MgErr CINCopyWizardTemplate(void) { return mgErrNotSupported; }

extern "C" MgErr CINGetObjType(void) { return mgErrNotSupported; }

extern "C" MgErr CINGetWizardData(void) { return mgErrNotSupported; }

extern "C" MgErr CINSetWizardData(void) { return mgErrNotSupported; }

extern "C" MgErr CINGetHeapVIPath(void) { return mgErrNotSupported; }

extern "C" intptr_t NodeProbeUpdate(intptr_t arg) { return arg; }
