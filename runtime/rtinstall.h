// Registers the run-time library's services with the layers below it. The
// program calls it at start-up beside the other layers' installers.
#pragma once

// Registers the object-manager id routines and the check of the bytes left
// in a file of the run-time library as the type layer's hooks
// (types/typeshooks.h); the list-object routines are the type layer's own
// already.
void RTInstallTypesHooks(void);
