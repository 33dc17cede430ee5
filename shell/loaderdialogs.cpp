// The loader's dialogs on the dialog manager (shell/loaderdialogs.h).
#include "shell/loaderdialogs.h"

#include <map>

#include "exec/exechooks.h"
#include "shell/appmain.h"
#include "shell/dialog.h"
#include "shell/dialogitems.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

namespace {

// The loader's item procedure of a dialog and its refcon; the dialog
// manager's refcon names the record.
struct Binding {
    LoaderDlgItemProc proc;
    void *refcon;
};

// Holds the record of each loaded dialog from LoaderDlgLoad until LoaderDlgUnload deletes it.
std::map<Dlg, Binding *> gBindings;

// The loader holds a dialog as an integer, with 0 for none; the routines below do nothing when
// given 0.
Dlg AsDlg(intptr_t dlg) { return reinterpret_cast<Dlg>(dlg); }

// Item presses (an action whose value changed) go to the loader; the close
// box and Escape are left alone.
int32 ItemProc(WEvent *event, Dlg, intptr_t refcon) {
    const Binding *b = reinterpret_cast<const Binding *>(refcon);
    if (!b || !event || event->what != kDlgEvDoit) return 0;
    // Word 2 of the event is the item's number and word 3 a set of reply bits, of which only the
    // changed value is tested.
    const int32 item = int32(WEventWord(*event, 2));
    const int32 reply = int32(WEventWord(*event, 3));
    if (item > 0 && (reply & kDlgReplyValueChanged) && b->proc) b->proc(b->refcon, item);
    return 0;
}

void SetTitle(intptr_t dlg, ConstPStr title) {
    if (WindHandle w = dlg ? DlgWindow(AsDlg(dlg)) : nullptr) WSetTitle(w, title);
}
void Move(intptr_t dlg, int32 h, int32 v) {
    if (dlg) DlgMove(AsDlg(dlg), h, v);
}
void Show(intptr_t dlg) {
    if (dlg) DlgShow(AsDlg(dlg), 1);
}
// Without a dialog the step answers 0.
int32 BoxStep(intptr_t dlg) { return dlg ? DlgBoxStep(AsDlg(dlg)) : 0; }
void DisableTextSelection(intptr_t dlg, int32 item) {
    if (dlg) DlgDisableTextSelection(AsDlg(dlg), item, 1);
}
void SetItemText(intptr_t dlg, int32 item, ConstPStr text) {
    if (dlg && text) DlgSetCtrlVal(AsDlg(dlg), item, kDlgValPStr, text);
}
void GrayControl(intptr_t dlg, int32 item, int32 state) {
    if (dlg) DlgGrayControl(AsDlg(dlg), item, state);
}
void SetBoolText(intptr_t dlg, int32 item, ConstPStr text) {
    if (dlg && text) DlgSetBoolText(AsDlg(dlg), item, text);
}
void UpdateWindows() { WUpdate(kWindAllVisible); }

}  // namespace

intptr_t LoaderDlgLoad(int32 id, LoaderDlgItemProc proc, void *refcon) {
    // Made before the dialog, because its address is the refcon that DlgLoad is given; a failed
    // load deletes it again.
    Binding *b = new Binding{proc, refcon};
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    Dlg dlg = DlgLoad(file, id, 0, kDlgWindowStyle, ItemProc, reinterpret_cast<intptr_t>(b));
    if (!dlg) {
        delete b;
        return 0;
    }
    gBindings[dlg] = b;
    return reinterpret_cast<intptr_t>(dlg);
}

void LoaderDlgUnload(intptr_t dlg) {
    if (!dlg) return;
    // The dialog goes before its record: ItemProc reads the record through the refcon, so an event
    // during the unloading would otherwise meet freed memory.
    DlgUnload(AsDlg(dlg));
    auto at = gBindings.find(AsDlg(dlg));
    // A dialog without a record here has still been unloaded; there is just nothing more to free.
    if (at == gBindings.end()) return;
    delete at->second;
    gBindings.erase(at);
}

void ShellInstallLoaderDialogs() {
    // Only the services set below are filled in; the other members stay zero.
    LoaderShellServices s{};
    s.dlgLoad = LoaderDlgLoad;
    s.dlgUnload = LoaderDlgUnload;
    s.dlgSetTitle = SetTitle;
    s.dlgMove = Move;
    s.dlgShow = Show;
    s.dlgBoxStep = BoxStep;
    s.dlgDisableTextSelection = DisableTextSelection;
    s.dlgSetItemText = SetItemText;
    s.dlgGrayControl = GrayControl;
    s.dlgSetBoolText = SetBoolText;
    s.closeLaunchQuitWinds = CloseLaunchQuitWinds;
    s.updateWindows = UpdateWindows;
    LoaderShellSetHooks(s);
}
