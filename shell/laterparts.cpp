// The defaults of the shell's services that are not built yet: each answers
// as the issue that builds it is not there (see shell/laterparts.h).
#include "shell/laterparts.h"

#include "platform/qberrors.h"
#include "shell/rtmenu.h"
#include "shell/viwind_internal.h"

namespace laterpartsdefaults {

int32 doVIMenuCommand(ObjHeap, int32, int32, int32) { return 0; }
// The application's menus are not made yet: only a running VI's run-time
// bar opens, its application items brought up to date, unless the VI keeps
// it locked.
int32 viUpdateMenus(ObjHeap heap) {
    ObjHeapHdrExtension *ext = heap ? PanelHdrExt(reinterpret_cast<UHandle>(heap)) : nullptr;
    MenuHandle bar = ext ? reinterpret_cast<MenuHandle>(ext->menuBar.get()) : nullptr;
    UHandle vi = HeapVI(heap);
    if (!vi || !IsRTMenu(bar) || IsMenuBarLocked(vi)) return 0;
    UpdateRunTimeMenu(vi, bar);
    return 1;
}
void showAboutBox() {}
int32 dlgFilterVIEvents(WEvent *, ObjHeap) { return 0; }
int32 dlgGetHotKey(ObjHeap, int32) { return 0; }
void dlgInvalHotCtl(ObjHeap, int32) {}
MenuHandle defaultMenuBar(int32) { return nullptr; }

}  // namespace laterpartsdefaults

QB_HOOK_DEFINE(LaterPartServices, LaterParts, QB_LATER_PART_SERVICES, laterpartsdefaults)
