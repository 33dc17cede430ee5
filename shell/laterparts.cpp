// The defaults of the shell's services that are not built yet: each answers
// as the issue that builds it is not there (see shell/laterparts.h).
#include "shell/laterparts.h"

#include "graphics/drawport.h"
#include "objects/textentry.h"
#include "platform/qberrors.h"
#include "shell/appsettings.h"
#include "shell/loaderstandin.h"

namespace laterpartsdefaults {

void drawStatePanel(ObjHeap, const Rect *area) {
    if (!area || DEmptyRect(area)) return;
    DSelectNormPen(DColor(gQBConfigSettings.execPaletteBackground), DColor(0xFFFFFF));
    DPaintRect(area);
    const Rect line{int16(area->bottom - 1), area->left, area->bottom, area->right};
    DSelectNormPen(0, 0);
    DPaintRect(&line);
}
void trackStatePanel(ObjHeap, Point, int32) {}
void statePanelIdle(ObjHeap, Point, int32) {}
void showStateTipStrip(ObjHeap) {}
void hideStateTipStrip(ObjHeap) {}
int32 getTool() { return 0; }
int32 doVIMenuCommand(ObjHeap, int32, int32, int32) { return 0; }
int32 viUpdateMenus(ObjHeap) { return 0; }
void enterKeyRule(WEvent *, ObjHeap) {}
int32 viKey(WEvent *event, ObjHeap heap) {
    DoKey(event, heap);
    return 0;
}
MenuHandle rtmMenuBar(UHandle) { return nullptr; }
int32 isMenuBarLocked(UHandle) { return 0; }
int32 rtmHandleMenuSelection(UHandle, int32, int32) { return 0; }
MgErr checkDatalogPath(UHandle, int32, int32, int32) { return mgErrCancelled; }
void showAboutBox() {}
void showHelp(int32) {}
constexpr auto installLoadProgress = InstallLoadProgressProc;
constexpr auto uninstallLoadProgress = UninstallLoadProgressProc;
int32 dlgFilterVIEvents(WEvent *, ObjHeap) { return 0; }
int32 dlgGetHotKey(ObjHeap, int32) { return 0; }
void dlgInvalHotCtl(ObjHeap, int32) {}
MenuHandle defaultMenuBar(int32) { return nullptr; }

}  // namespace laterpartsdefaults

QB_HOOK_DEFINE(LaterPartServices, LaterParts, QB_LATER_PART_SERVICES, laterpartsdefaults)
