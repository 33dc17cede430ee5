// Front panel windows until the panel layer is built: opening a panel puts a
// stand-in window (a small handle) into the heap header's window slot and
// marks the shown data space's window open; closing takes it away with the
// panel's selection, text edit and idle-help region. Registered as the
// engine's panel services by ObjInstallEngineServices (objects/objservices.h);
// every other panel service keeps the engine's default.
#pragma once

#include "platform/manager.h"

extern "C" {
// Opens the VI's panel window: the panel heap is loaded first when absent
// (GetFPHeap); a stand-in window goes into the header's window slot unless
// one is there, and the shown data space's window status is set.
// Returns: 1; 0 when the VI has no panel heap, is a proxy VI, or memory
// fails (the window status then off).
int32 OpenFrontPanel(UHandle vi);
// Closes the panel's stand-in window: the selection and the text edit end
// (gPanelServices.emptySelection, emptyText), the window handle and the
// Front Panel object's idle region are freed and the shown data
// space's window status goes off. A panel without a window is left alone.
void CloseVIWindow(UHandle panel, int32 unused);
}
