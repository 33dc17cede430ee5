// The VI server's services that VI records and the linker ask for, until the
// VI server is built: the recursion check over the callers lists is real;
// VI references, the server's shut-down and proxy callee code are recorded
// stand-ins (PanelCallCount) that keep no state.
#pragma once

#include "platform/manager.h"

extern "C" {
// Whether vi is named name or, through its callers lists, is called from a
// VI of that name (a VI met twice is walked once).
bool CallerVI(UHandle vi, ConstPStr name);
// Whether the VI has open VI references (*count gets their number when not
// null). VI references are not built: recorded, false with 0.
bool VIHasReferences(UHandle vi, int32 *count);
// Releases the VI's references and disposes of its list (a generic list):
// recorded; the list is freed and the record's word cleared.
void DisposeVIRefList(UHandle vi);
// Releases every VI reference and stops the server: recorded.
void AppServerShutDown(void);
// Makes a proxy callee VI runnable: recorded, mgNoErr.
MgErr PxCalleeCompile(UHandle vi);
}
