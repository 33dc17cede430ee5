// The front-panel controls' registration with the layers below them: the
// control classes' methods (drawing, value display) put into the class
// tables, the controls' services registered over the panel-object layer's
// hooks, and the panel objects' current track (objects/transact.h) given to
// the controls' own drawing, which shows what the mouse holds pressed. The
// program registers them after the panel-object layer
// (AppInstallServices); tests and fuzz targets that draw or display panels
// do too.
#pragma once

// Registers the methods and services above. Once, before any thread but the
// first runs; calling it again registers the same methods again.
void CtlInstallServices(void);
