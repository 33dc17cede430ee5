// The stand-in for the data manager's copy records and value carrying,
// until the data manager is built: every copied control recorded by the
// Copy methods gets the operate value of the control it was copied from
// when the copy's VI runs PreserveData. Registered over the type layer's
// transactInfo and preserveData hooks at start-up.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

extern "C" {
// Registers the stand-in's transactInfo and preserveData.
void ObjInstallDataStandIn(void);
// The number of copy records kept (for tests).
int32 ObjDataStandInRecords(void);
}
