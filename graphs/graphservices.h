// The graphs layer's registration with the layers below it: the methods of
// scales and graphs put into the class tables. The program registers them
// after the controls layer (AppInstallServices); tests that re-size panels
// with scales or graphs do too.
#pragma once

// Registers the methods above. Once, before any thread but the first runs;
// calling it again registers the same methods again.
void GraphInstallServices(void);
