// Registers the run-time library's services with the layers below it. The
// program calls it at start-up beside the other layers' installers.
#pragma once

// Registers the list-object routines and the object-manager id routines of
// the run-time library as the type layer's hooks (types/typeshooks.h).
void RTInstallTypesHooks(void);
