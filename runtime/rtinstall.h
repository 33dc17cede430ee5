// Registers the run-time library's services with the layers below it. The
// program calls it at start-up beside the other layers' installers.
#pragma once

// Registers the object-manager id routines, the check of the bytes left in
// a file and the unit manager's start-up and release of the run-time
// library as the type layer's hooks (types/typeshooks.h); the list-object
// routines are the type layer's own already. Called before the engine
// starts, so that InitTypes starts the unit manager.
void RTInstallTypesHooks(void);
