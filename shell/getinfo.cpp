// The VI Information dialog (see shell/getinfo.h).
#include "shell/getinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "loader/loadhooks.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "shell/appsettings.h"
#include "shell/dialogitems.h"
#include "types/flatten.h"

namespace {

// Fills a modal dialog with one VI's name, path, description and sizes, and discards the dialog
// without reading anything back. DoVIGetInfoBox only starts a transaction; the hook registered by
// ShellInstallGetInfo leads through GetInfoTransaction to VIGetInfoBox, which loads the dialog,
// fills it, runs its loop and unloads it. The size lines share a running total that VIGetInfoBox
// owns and resets. IsLocked and ConfirmLockChange stand apart from the dialog and both depend on
// the readOnlyLock setting and the VI's write-protected load flag.
constexpr char kDBSource[] = "getinfo";

// A size line: "-" for an unknown (negative) size, else the size in
// kilobytes with one decimal, added to the running total.
void ShowSize(Dlg dlg, int32 item, int64 size, double *total) {
    char text[64] = "-";
    // Zero counts as known: it shows "0.0K", while -1 keeps the "-" and leaves the total alone. A
    // size of 1536 shows "1.5K" and adds 1.5; the total sums unrounded values.
    if (size >= 0) {
        const double k = double(size) / 1024.0;
        *total += k;
        std::snprintf(text, sizeof text, "%.1fK", k);
    }
    DlgSetCtrlVal(dlg, item, kDlgValCStr, text);
}

// A string item's text from bytes, through a string handle of its own.
void SetText(Dlg dlg, int32 item, const uint8 *bytes, int32 length) {
    // The handle holds a 32-bit count followed by the bytes, so a 5-byte text takes 9 bytes. When
    // memory fails the item keeps what it had.
    UHandle text = DSNewHandle(int32(sizeof(int32)) + length);
    if (!text) return;
    *reinterpret_cast<int32 *>(*text) = length;
    // bytes may be null when length is 0, as for an empty description.
    if (length) std::memcpy(*text + sizeof(int32), bytes, size_t(length));
    DlgSetCtrlVal(dlg, item, kDlgValLStr, &text);
    DSDisposeHandle(text);
}

// A null handle gives -1, not 0, so that ShowSize prints "-" for it.
int32 HandleSize(UHandle h) { return h ? AZGetHandleSize(h) : -1; }

// The description can be typed in only while nothing else owns the VI: not
// for an internal VI, a running or reserved one, or one whose panel is open
// in a window without panel editing.
bool DescriptionReadOnly(UHandle vi) {
    if (VIGetFlags(vi) & kVIFlagLoaded) return true;
    if (VIExecState(vi) & (kVIStateBitActive | kVIStateBitReserved | kVIStateBitRunning)) return true;
    UHandle panel = VIGetPanelHeap(vi);
    // A panel heap without a window does not block typing; an open window does unless the
    // edit-mode flag is set.
    return panel && PanelWindow(panel) && !(VIGetExecFlags(vi) & kVIExecEditMode);
}

// The path line and the file's size (-1 when unknown).
int64 ShowPath(Dlg dlg, UHandle vi) {
    FPath path = VIGetPath(vi);
    LStrHandle text = nullptr;
    if (path && FPathToAZString(path, &text) == mgNoErr && text) {
        SetText(dlg, kInfoPath, (*text)->str, (*text)->cnt);
        AZDisposeHandle(reinterpret_cast<UHandle>(text));
        FileInfo info{};
        // Going through uint32 keeps a size with its top bit set positive; as a negative number it
        // would be shown as unknown.
        return FGetInfo(path, &info) == mgNoErr ? int64(uint32(info.size)) : -1;
    }
    const int32 kind = VIGetKind(vi);
    // The index counts from 1 for the string list, hence the minus one for the built-in fallback:
    // a global VI takes string 3 and kBuiltIn[2].
    const int32 index = kind == kVIKindCustomControl ? 2 : kind == kVIKindGlobal ? 3 : 1;
    static const char *const kBuiltIn[] = {"VI not saved to disk", "Control not saved to disk",
                                           "Global variable not saved to disk"};
    uint8 reason[256];
    AppIndString(kNotSavedStrings, index, kBuiltIn[index - 1], reason);
    DlgSetCtrlVal(dlg, kInfoPath, kDlgValPStr, reason);
    return -1;
}

// Adapts VIGetInfoBox to the hook's signature, which carries focus as an intptr_t.
int32 GetInfoTransaction(UHandle vi, intptr_t focus) { return VIGetInfoBox(vi, int32(focus)); }

}  // namespace

extern "C" int32 DoVIGetInfoBox(UHandle vi, int32 focus) {
    VIActionBlock block{};
    block.args[1] = focus;
    DoVITransaction(vi, kActGetInfo, &block);
    return 0;
}

extern "C" int32 VIGetInfoItemProc(WEvent *event, Dlg dlg, intptr_t) {
    if (!event) return 0;
    if (event->what == kDlgEvCancel) {
        DlgQuit(dlg, 0);
    } else if (event->what == kDlgEvDoit && (event->global & kDlgReplyValueChanged)) {
        // For a value change, where holds the item number. VIGetInfoBox ignores the quit value, so
        // both ways out end alike.
        if (event->where == kInfoOK) DlgQuit(dlg, 1);
        if (event->where == kInfoCancel) DlgQuit(dlg, 0);
    }
    return 0;
}

extern "C" int32 VIGetInfoBox(UHandle vi, int32 focus) {
    if (!vi) return 0;
    if (UHandle panel = VIGetPanelHeap(vi)) EnterText(reinterpret_cast<ObjHeap>(panel));
    Dlg dlg = DlgLoad(RsrcFileRefnum(gEngineHooks.appResFile()), kGetInfoDialogID, 0, kDlgWindowStyle, VIGetInfoItemProc, 0);
    if (!dlg) {
        DBAssert(kDBSource, __LINE__, "the VI Information dialog");
        return 0;
    }
    DlgSetCtrlVal(dlg, kInfoName, kDlgValPStr, VIGetName(vi));
    for (int32 item : {kInfoLocked, kInfoUnlocked, kInfoPassword, kInfoChangePassword, kInfoCancel, kInfoExplain,
                       kInfoReadOnlyNote})
        DlgHideControl(dlg, item);
    if (DescriptionReadOnly(vi))
        if (const int32 dco = DItemToDCOId(dlg, kInfoDescription)) oSetDir(dlg, dco, 1);
    // The description is an AZ string handle; its length is trusted no
    // further than the handle's size.
    UHandle description = VIRec(vi)->description.get();
    // The room is what the handle holds past its 32-bit count: 14 bytes leave 10, so a stored
    // count of 50 is cut to 10 and a negative one becomes 0. With no handle, or one shorter than
    // the count field, room is negative and the count is not read.
    const int32 room = description ? AZGetHandleSize(description) - int32(sizeof(int32)) : -1;
    const int32 length = room >= 0 ? std::clamp((*reinterpret_cast<LStrHandle>(description))->cnt, 0, room) : 0;
    SetText(dlg, kInfoDescription, length ? *description + sizeof(int32) : nullptr, length);
    if (focus == 0) DlgSetKbdFocus(dlg, kInfoDescription, 0x7FFFFFFF, 0x7FFFFFFF);
    const int64 fileSize = ShowPath(dlg, vi);
    double total = 0;
    ShowSize(dlg, kInfoResources, fileSize, &total);
    DlgHideControl(dlg, kInfoFileData);
    DlgHideControl(dlg, kInfoFileTotal);
    // The file's size on disk is not part of the memory total, so what ShowSize just added is
    // dropped.
    total = 0;
    ShowSize(dlg, kInfoPanel, HandleSize(VIGetPanelHeap(vi)), &total);
    // The diagram's size is always given as unknown: it shows "-" and adds nothing.
    ShowSize(dlg, kInfoDiagram, -1, &total);
    ShowSize(dlg, kInfoCode, HandleSize(VIGetCode(vi)), &total);
    ShowSize(dlg, kInfoData, DataSpaceSizes(vi), &total);
    char text[64] = "-";
    // 2048 bytes of panel, 1024 of code and 512 of data give "~3.5K"; a zero total keeps the "-".
    if (total != 0) std::snprintf(text, sizeof text, "~%.1fK", total);
    DlgSetCtrlVal(dlg, kInfoTotal, kDlgValCStr, text);
    DlgHideControl(dlg, kInfoRevision);
    // Relies on the item numbers being consecutive from kInfoResources (10) to kInfoName (18); an
    // item added between them is covered too. The path and description lie outside the range.
    for (int32 item = kInfoResources; item <= kInfoName; item++) DlgDisableTextSelection(dlg, item, 1);
    DlgMove(dlg, kDlgCentre, kDlgCentre);
    // Returns once the item callback has called DlgQuit, so every item must be filled before this
    // point.
    DlgBoxLoop(dlg);
    DlgUnload(dlg);
    return 0;
}

extern "C" int32 DataSpaceSizes(UHandle vi) {
    UHandle dsh = vi ? VIGetOwnDS(vi) : nullptr;
    UHandle typeMap = vi ? VIGetDSTypeMap(vi) : nullptr;
    // Both the handles and the pointers they hold are tested, because FlatSize is given the
    // dereferenced pointers.
    if (!dsh || !*dsh || !typeMap || !*typeMap) return 0;
    return FlatSize(reinterpret_cast<ConstTDPtr>(*typeMap), *dsh);
}

extern "C" int32 IsLocked(UHandle vi) {
    if (!vi) return 0;
    // Tested first, so an internal VI reports 2 even when its file is also write-protected.
    if (VIGetFlags(vi) & kVIFlagLoaded) return 2;
    if (gQBConfigSettings.readOnlyLock && (VIGetLoadFlags(vi) & kVILoadWriteProtected)) return 1;
    return 0;
}

extern "C" int32 ConfirmLockChange(UHandle vi, int32 itemA, Dlg dlg, int32 itemB) {
    // Without the preference, a VI or the write-protected flag there is nothing to ask, and the
    // change goes ahead with dlg untouched.
    if (!gQBConfigSettings.readOnlyLock || !vi || !(VIGetLoadFlags(vi) & kVILoadWriteProtected)) return 1;
    uint8 message[256], change[256];
    AppIndString(kLockChangeStrings, 3,
                 "This file is read-only. You can change the lock status but you will not be able to save your "
                 "changes to the same location. Do you really want to change the lock status?",
                 message);
    AppIndString(kLockChangeStrings, 1, "Change", change);
    if (TwoButtonAlert(kAlertPStr, message, change, nullptr, 1, kAlertCentre, kAlertCentre)) return 1;
    const uint8 no = 0, yes = 1;
    DlgSetCtrlVal(dlg, itemA, kDlgValBoolean, &no);
    DlgSetCtrlVal(dlg, itemB, kDlgValBoolean, &yes);
    return 0;
}

void ShellInstallGetInfo() {
    TransactServices transact{};
    transact.viGetInfoBox = GetInfoTransaction;
    TransactSetHooks(transact);
    ShellServices shell{};
    shell.isLocked = IsLocked;
    ShellSetHooks(shell);
}
