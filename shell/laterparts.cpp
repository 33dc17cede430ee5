// The defaults of the shell's services that are not built yet: each answers
// as the issue that builds it is not there (see shell/laterparts.h).
#include "shell/laterparts.h"

#include "objects/textentry.h"
#include "platform/qberrors.h"
#include "shell/rtmenu.h"
#include "shell/statepnl.h"
#include "shell/viwind_internal.h"

namespace laterpartsdefaults {

void enterKeyRule(WEvent *, ObjHeap) {}
int32 viKey(WEvent *event, ObjHeap heap) {
    if (RetrieveBoxKey(event, heap)) return 0;
    DoKey(event, heap);
    return 0;
}
void showAboutBox() {}
int32 dlgFilterVIEvents(WEvent *, ObjHeap) { return 0; }
int32 dlgGetHotKey(ObjHeap, int32) { return 0; }
void dlgInvalHotCtl(ObjHeap, int32) {}
int32 retrieveText(UHandle, PStr) { return 0; }
void setRunNum(UHandle, int32) {}
void invalRetrieveTime(UHandle) {}

}  // namespace laterpartsdefaults

QB_HOOK_DEFINE(LaterPartServices, LaterParts, QB_LATER_PART_SERVICES, laterpartsdefaults)
