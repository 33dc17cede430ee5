// The defaults of the shell's services that are not built yet: each answers
// as the issue that builds it is not there (see shell/laterparts.h).
#include "shell/laterparts.h"

#include "platform/qberrors.h"

namespace laterpartsdefaults {

void showAboutBox() {}
int32 dlgFilterVIEvents(WEvent *, ObjHeap) { return 0; }
int32 dlgGetHotKey(ObjHeap, int32) { return 0; }
void dlgInvalHotCtl(ObjHeap, int32) {}

}  // namespace laterpartsdefaults

QB_HOOK_DEFINE(LaterPartServices, LaterParts, QB_LATER_PART_SERVICES, laterpartsdefaults)
