// The keys of a VI window (see shell/vikeys.h).
#include "shell/vikeys.h"

#include <mutex>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/bounds.h"
#include "objects/objmenu.h"
#include "objects/textentry.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "shell/appmenu.h"
#include "shell/appsettings.h"
#include "shell/dialog.h"
#include "shell/statepnl.h"
#include "shell/vimenus.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/menu.h"

int32 gNitPickManagers = 0;

namespace vikeycalls {

constexpr auto doKey = DoKey;
constexpr auto retrieveBoxKey = RetrieveBoxKey;
constexpr auto menuCommand = QBMenuCommand;
// The window's own menu commands, as a menu choice in the panel's window.
int32 doVIMenuCommand(ObjHeap heap, int32 menu, int32 item, int32) {
    return DoVIMenuCommand(menu, item, heap, ListedPanelWindow(heap));
}
constexpr auto enterText = EnterText;
constexpr auto heapCheck = AZHeapCheck;
constexpr auto toggleMemoryDebugging = ToggleMemoryDebugging;
constexpr auto compact = AZCompact;

}  // namespace vikeycalls

QB_HOOK_DEFINE(VIKeyCalls, VIKeyCalls, QB_VIKEY_CALLS, vikeycalls)

namespace {

// ---- The keyboard hook ----

// The one hook of the application. Installed and removed from any thread;
// the user-interface thread holds the lock while it calls the hook, so a
// removal waits for a call under way and no call starts after it. The lock
// is recursive: a hook may remove itself.
struct KeyboardHook {
    KeyboardHandlerProc proc = nullptr;
    int32 before = 0;
    intptr_t refcon = 0;
};
std::recursive_mutex &HookLock() {
    static std::recursive_mutex lock;
    return lock;
}
KeyboardHook gKeyboardHook;

// Calls the hook when one is installed to run before (wantBefore) or after
// the window's keys; *called tells whether it ran.
int32 CallHook(WEvent *event, bool wantBefore, bool *called) {
    std::lock_guard<std::recursive_mutex> hold(HookLock());
    *called = false;
    const KeyboardHook hook = gKeyboardHook;
    if (!hook.proc || (hook.before != 0) != wantBefore) return 0;
    *called = true;
    return hook.proc(event, hook.refcon);
}

// ---- Debug keys ----

const char *OnOff(int32 flag) { return flag ? "on" : "off"; }

void PrintDebugKeyList() {
    static const char *const kLines[] = {
        "Quarbit options",
        " |  toggle DPrintfs.  Currently on.",
        " :  print global font table",
        " A  check app heap",
        " F  Flush Debug Window",
        " M  toggle memory checking.",
        " N  toggle NO manager checking",
        " O  toggle drawing on/offscreen",
        " P  prints out this list",
        " S  print net connection table",
        " {  compact AZ now.",
    };
    for (const char *line : kLines) DBPrintf("%s", line);
    DBPrintf(" +  toggles PostScript printing. Currently %s (level %s, %s)",
             OnOff(gMGConfigSettings.postScriptPrinting), gMGConfigSettings.postScriptLevel2 ? "2" : "1",
             gMGConfigSettings.colorPrinting ? "color" : "b/w");
}

// ---- The window's own keys ----

bool IsKey(const WEvent *event) { return event->what == weKey || event->what == weKeyRepeat; }

void MakeReturn(WEvent *event) {
    event->vkey = WEventVKeyWord(vkAscii);
    event->ch = 10;
}

// Cut, Copy or Paste: the Edit menu's item of the command (the dialog Edit
// menu's under the plain dialog bar), run for the window when enabled.
void ClipboardKey(ObjHeap heap, int32 command) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    MenuHandle bar = ext ? reinterpret_cast<MenuHandle>(ext->menuBar.get()) : nullptr;
    const int32 menuID = bar && MGetMenuID(bar) == kVIKeyDialogBar ? kVIKeyDialogEditMenu : kVIKeyEditMenu;
    MenuHandle menu = GetMenuByID(menuID);
    const int32 item = menu && IsListMenu(menu) ? MGetCommandItem(menu, command) : 0;
    if (!item) return;
    MenuItemInfo info{};
    MGetItemInfo(menu, item, &info);
    if (info.enabled && !MAllDisabled()) gVIKeyCalls.doVIMenuCommand(heap, menuID, item, command);
}

}  // namespace

extern "C" int32 SetKeyboardHandlerProc(int32 mode, KeyboardHandlerProc proc, int32 before, intptr_t refcon) {
    std::lock_guard<std::recursive_mutex> hold(HookLock());
    switch (mode) {
        case 0:
            if (!gKeyboardHook.proc) return 1;
            gKeyboardHook = KeyboardHook{};
            return 0;
        case 1:
            if (gKeyboardHook.proc) return 1;
            gKeyboardHook = KeyboardHook{proc, before, refcon};
            return 0;
        default: return 0;
    }
}

extern "C" int32 VIDbgKey(WEvent *event) {
    if (!event || !gDebugKeys || !(event->modifiers & kWModMk)) return 0;
    switch (event->ch) {
        case '+':
            DBPrintf("Turning %s postscript printing", gMGConfigSettings.postScriptPrinting ? "off" : "on");
            gMGConfigSettings.postScriptPrinting = !gMGConfigSettings.postScriptPrinting;
            return 1;
        case 'A': gVIKeyCalls.heapCheck(1); return 1;
        case 'B': return 1;
        case 'M': gVIKeyCalls.toggleMemoryDebugging(); return 1;
        case 'N':
            DBPrintf("turning %s manager checks", gNitPickManagers ? "off" : "on");
            gNitPickManagers = !gNitPickManagers;
            return 1;
        case 'O':
            gQBConfigSettings.offscreenUpdates = !gQBConfigSettings.offscreenUpdates;
            DBPrintf("changing drawing to  %s", gQBConfigSettings.offscreenUpdates ? "offscreen" : "onscreen");
            return 1;
        case 'P': PrintDebugKeyList(); return 1;
        case '{': gVIKeyCalls.compact(); return 1;
        case '|':
            if (gDebugging) DBPrintf("turning DPrintf's off.");
            gDebugging = !gDebugging;
            if (gDebugging) DBPrintf("turning DPrintf's on.");
            return 1;
        default: return 0;
    }
}

extern "C" int32 VIKeyDown(WEvent *event, ObjHeap heap) {
    if (!event) return 0;
    switch (WEventVKey(*event)) {
        case vkHelp: gVIKeyCalls.menuCommand(kVIKeyHelpMenu, 0, kVIKeyShowHelp); return 1;
        case vkCut: ClipboardKey(heap, kVIKeyCmdCut); return 1;
        case vkCopy: ClipboardKey(heap, kVIKeyCmdCopy); return 1;
        case vkPaste: ClipboardKey(heap, kVIKeyCmdPaste); return 1;
        case vkEnter: {
            const uint32 mods = uint32(event->modifiers);
            const bool returnAction = gQBConfigSettings.returnKeyAction != 0;
            if ((!returnAction && !(mods & (kWModOpt | kWModShift | kWModMiddle))) || (returnAction && (mods & kWModOpt)))
                MakeReturn(event);
            break;
        }
        default: break;
    }
    if (gVIKeyCalls.retrieveBoxKey(event, heap)) return 0;
    return gVIKeyCalls.doKey(event, heap);
}

extern "C" void VIEnterKeyRule(WEvent *event, ObjHeap heap) {
    if (!event || !IsKey(event)) return;
    const bool enter = WEventVKey(*event) == vkEnter;
    // A Return presses the default button as the Enter it is made from does:
    // the button's handler reads the fields, so the text being typed is
    // committed first here too.
    const bool ret = WEventVKey(*event) == vkAscii && (event->ch == '\n' || event->ch == '\r');
    if (!enter && !ret) return;
    if (!DlgGetItemProc(heap) || PanelEditMode(heap) || !DlgHotKeyControl(heap, 0)) return;
    gVIKeyCalls.enterText(heap);
    if (enter) MakeReturn(event);
}

extern "C" int32 VIKeyEvent(WEvent *event, ObjHeap heap) {
    if (!event) return 0;
    bool called = false;
    if (const int32 verdict = CallHook(event, true, &called); called && verdict) return verdict;
    if (!VIDbgKey(event) && !VIKeyDown(event, heap)) CallHook(event, false, &called);
    return 0;
}
