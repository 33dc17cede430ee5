// The panel-object layer's registration with the layers below it: the class
// registry, the objects' load and unload methods, the panel-heap check,
// object creation and the objects' rectangles as the engine's object
// services (exec/objhooks.h), the selection, the text edit and the copy of
// the controls' values into the data space as its panel services, and the
// layer's permanent start-up allocations. The program registers them before
// the engine starts (AppInstallServices); tests and fuzz targets do too.
#pragma once

// Registers the services above; the other members of each table keep the
// engine's defaults. Once, before any thread but the first runs.
void ObjInstallEngineServices(void);

extern "C" {
// The layer's permanent start-up allocations, run with the memory zones'
// set-up (gEngineHooks.appPermAlloc): the per-class message table
// (InitObjMsg for the registry's 179 classes), the object-path buffer, the
// cursor table (gCursorTable) cleared and the empty custom image table.
void ObjPermAlloc(void);
}
