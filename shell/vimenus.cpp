// The VI window's menu commands and the updating of the shared menus (see
// shell/vimenus.h).
#include "shell/vimenus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exec/datalogmode.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "loader/loadhooks.h"
#include "loader/vititle.h"
#include "objects/actionrec.h"
#include "objects/clipboard.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "shell/appmenu.h"
#include "shell/appmenus.h"
#include "shell/datalog.h"
#include "shell/datalogmodes.h"
#include "shell/onlinehelp.h"
#include "shell/printvi.h"
#include "shell/rtmenu.h"
#include "shell/statepnl_internal.h"
#include "shell/viwind.h"
#include "windows/listmenu.h"
#include "windows/listmenugroups.h"
#include "windows/selection.h"
#include "windows/textrec.h"
#include "windows/whelp.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"

namespace {

// Passed as the source name to each DBAssert call in this code.
static const char kDBSource[] = "viwind";

// Menus of the window's commands.
enum : int32 {
    // These ids share one number space: 10 to 25 name single menus and the kBar ids, 2 to 5, name
    // whole menu bars. Both kinds are looked up with GetMenuByID, so a new id must not collide
    // with either.
    kMenuFile = 10,
    kMenuEdit = 11,
    kMenuOperate = 12,
    kMenuWindows = 13,
    kMenuDialogEdit = 14,
    kMenuDialogFile = 15,
    kMenuEditToo = 16,
    kMenuHelp = 18,
    kMenuEditThird = 20,
    kMenuProject = 21,
    kMenuDataLogging = 25,
    kBarDialog = 2,
    kBarPanelToo = 3,
    kBarPanel = 4,
    kBarVIDialog = 5,
};

// Commands.
enum : int32 {
    // Command numbers have a meaning only together with their menu: 4 is Cut in an Edit menu,
    // Print at Completion in Operate and Change Log Binding in Data Logging. A command must
    // therefore be tested after the menu has been chosen, as the switch in DoVIMenuCommand does.
    kCmdClose = 3,
    kCmdPrinterSetup = 11,
    kCmdPageSetup = 12,
    kCmdPrintWindow = 14,
    kCmdUndo = 1,
    kCmdRedo = 2,
    kCmdCut = 4,
    kCmdCopy = 5,
    kCmdPaste = 6,
    kCmdClear = 7,
    kCmdSelectAll = 9,
    kCmdImportClipboard = 10,
    kCmdExportClipboard = 11,
    kCmdRun = 1,
    kCmdPrintAtCompletion = 4,
    kCmdLogAtCompletion = 5,
    kCmdReinitToDefault = 10,
    kCmdShowVIInfo = 2,
    kCmdFullSize = 13,
    kCmdWindowsSeparator = 14,
    kCmdShowHelp = 1,
    kCmdVIHelp = 7,
    kCmdLog = 1,
    kCmdRetrieve = 2,
    kCmdPurgeData = 3,
    kCmdChangeLogBinding = 4,
    kCmdClearLogBinding = 5,
};

// The Help menu's list entry that is the VI help item's text.
constexpr int32 kHelpMenuVIHelpString = 8;

// VI record words.
constexpr uint32 kRunStateBusy = 0xE;            // running or reserved
constexpr uint32 kOptionNoRun = 0x1;             // run-time options: no Run button
constexpr uint32 kOptionNoCompletion = 0x100;    // no print and log at completion
constexpr uint32 kExecSingleControl = kVIExecNotReservableMode;

// Datalog alerts.
constexpr int32 kNoPanelDataItem = 1;
constexpr int32 kLogErrorItem = 5;
constexpr int32 kBrokenRunArrowItem = 7;
// Shares the number 7 with kBrokenRunArrowItem without a clash, since the two index different
// string lists: this one the retrieval strings, the other the logging strings.
constexpr int32 kIncompatibleItem = 7;
constexpr MgErr kNotADatalogErr = 71;

// OpenInstrument's mode of a VI opened from a menu without a dialog.
constexpr int32 kOpenNoDialog = 5;

// The casts keep the low 16 bits and prevent sign extension: a stored 0x8001 gives 0x00008001
// here, where a direct widening of the negative int16 would give 0xFFFF8001.
uint32 RunOptions(UHandle vi) { return uint32(uint16(int16(VIRec(vi)->hiddenButtons))); }
// The state is tested as a bit mask, so a state with any of bits 1 to 3 set counts as busy. A null
// VI counts as not busy, which lets callers ask before they know whether there is a VI.
bool Busy(UHandle vi) { return vi && (uint32(VIExecState(vi)) & kRunStateBusy) != 0; }
bool Retrieving(UHandle vi) { return (VIGetExecFlags(vi) & kVIExecRetrieveMode) != 0; }
// The heap handle and the panel's UHandle are the same handle under two types, hence the casts
// here and elsewhere. A null heap gives a null window, which WindowHas accepts.
WindHandle HeapWindow(ObjHeap heap) {
    return heap ? reinterpret_cast<WindHandle>(PanelWindow(reinterpret_cast<UHandle>(heap))) : nullptr;
}
bool WindowHas(WindHandle window, int32 style) { return window && (WGetStyle(window) & style) != 0; }

// Does nothing for a null menu or for a command the menu does not contain (item 0), so the update
// code can name commands without first checking that the menu at hand has them.
void Enable(MenuHandle menu, int32 command, bool on) {
    if (!menu) return;
    if (int32 item = MGetCommandItem(menu, command)) on ? MEnableItem(menu, item) : MDisableItem(menu, item);
}
void Check(MenuHandle menu, int32 command, bool on) {
    if (!menu) return;
    if (int32 item = MGetCommandItem(menu, command)) MCheckItem(menu, item, on ? 1 : 0);
}
// Titles are addressed by their position in the bar and not by a command, so the count is checked
// first: a bar with two titles ignores a request for title 3.
void EnableTitle(MenuHandle bar, int32 item, bool on) {
    if (bar && item <= MCountItems(bar)) on ? MEnableItem(bar, item) : MDisableItem(bar, item);
}

void DatalogAlert(int32 id, int32 item, const char *builtIn) {
    // A Pascal string: one length byte and up to 255 characters.
    uint8 message[256];
    AppIndString(id, item, builtIn, message);
    gVIMenuCalls.alert(message);
}

// ---- Commands ----

void LogCommand(ObjHeap heap, UHandle vi) {
    // Text entry is ended before any check, so it is ended even when one of the alerts below then
    // refuses the logging.
    gVIMenuCalls.emptyText(heap);
    if (VIExecState(vi) == kVIStateBad) {
        DatalogAlert(kDatalogLoggingStringsID, kBrokenRunArrowItem,
                     "Cannot log front panel of VI with broken run arrow.");
        return;
    }
    // Without a record type there is no description of the data to write, so a missing record and
    // a record with an empty type are refused alike.
    const VIDatalogRecord *log = statepnl::DatalogRec(vi);
    if (!log || !log->recordType.get()) {
        DatalogAlert(kDatalogLoggingStringsID, kNoPanelDataItem, "There is no front panel data to log.");
        return;
    }
    const MgErr err = gVIMenuCalls.dataLog(vi);
    // A cancel by the user is silent and keeps the log file binding. Any other error shows one of
    // the two alerts and then drops the binding.
    if (err == mgNoErr || err == mgErrCancelled) return;
    if (err == kNotADatalogErr)
        DatalogAlert(kDatalogRetrieveStringsID, kIncompatibleItem,
                     "The data in the VI's log file is incompatible with the VI's front panel.");
    else
        DatalogAlert(kDatalogLoggingStringsID, kLogErrorItem, "Error logging front panel data to VI's log file.");
    gVIMenuCalls.unbindLogFile(vi);
}

void RetrieveCommand(UHandle vi) {
    if (uint32(VIExecState(vi)) & kVIStateActive) {
        // The update keeps the item disabled while the VI runs.
        DBAssert(kDBSource, 920, "retrieve of a running VI");
        return;
    }
    // One command both enters and leaves retrieval; the VI's present mode decides which.
    if (Retrieving(vi))
        gVIMenuCalls.clearRetrieve(vi);
    else
        gVIMenuCalls.setRetrieve(vi);
}

// A known command returns 1 even if the routine called fails or is cancelled, because the result
// tells the caller whether to look for another handler and not whether the work succeeded.
// OperateCommand and EditCommand follow the same rule.
int32 DataLoggingCommand(int32 command, ObjHeap heap, UHandle vi) {
    switch (command) {
        case kCmdLog: LogCommand(heap, vi); return 1;
        case kCmdRetrieve: RetrieveCommand(vi); return 1;
        case kCmdPurgeData: gVIMenuCalls.purgeData(vi); return 1;
        case kCmdChangeLogBinding: gVIMenuCalls.bindLogFile(vi); return 1;
        case kCmdClearLogBinding: gVIMenuCalls.unbindLogFile(vi); return 1;
        default: return 0;
    }
}

int32 EditCommand(int32 command, ObjHeap heap) {
    switch (command) {
        case kCmdCut:
        case kCmdCopy:
        case kCmdClear:
            gVIMenuCalls.panelAction(heap, kActClipboard, command);
            return 1;
        case kCmdPaste:
            // When there is nothing to paste the command still counts as handled, so it is not
            // offered to a later handler.
            if (gVIMenuCalls.isPasteOK(heap)) gVIMenuCalls.panelAction(heap, kActClipboard, command);
            return 1;
        case kCmdImportClipboard: gVIMenuCalls.pasteFromExternal(); return 1;
        case kCmdExportClipboard: gVIMenuCalls.toggleExternalClip(); return 1;
        // Undo, Redo and Select All end here and are left to the next handler.
        default: return 0;
    }
}

int32 OperateCommand(int32 command, UHandle vi) {
    switch (command) {
        case kCmdRun:
            // The run option is tested here as well as in UpdateOperate, so a command that arrives
            // without going through a freshly updated menu still respects it.
            if (!(RunOptions(vi) & kOptionNoRun)) gVIMenuCalls.runVI(vi);
            return 1;
        case kCmdPrintAtCompletion: gVIMenuCalls.togglePrinting(vi); return 1;
        case kCmdLogAtCompletion: gVIMenuCalls.toggleLogging(vi); return 1;
        case kCmdReinitToDefault:
            // The action goes to the VI's own panel heap, not to the heap the menu command came
            // with. A VI without a panel gives a null heap, which PanelActionDefault turns into no
            // action.
            gVIMenuCalls.panelAction(reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi)), kActResetDefaults, 0);
            return 1;
        default: return 0;
    }
}

// ---- Defaults of the calls ----

int32 PanelActionDefault(ObjHeap heap, int32 action, int32 command) {
    if (!heap) return 0;
    // The record is zeroed so that the transaction sees no stray values in the fields not set
    // here; the command number travels in the event's what word.
    ActionRec rec{};
    rec.event.what = command;
    return DoTransaction(heap, nullptr, action, &rec);
}
void RunVIDefault(UHandle vi) {
    // The cursor is reset before the run starts, and the step is skipped for a VI whose panel is
    // not loaded, which can still be run.
    if (UHandle panel = VIGetPanelHeap(vi)) ResetQBCursor(reinterpret_cast<ObjHeap>(panel), nullptr, 0);
    DoRunCommand(vi, 1);
}
void MaximizeDefault(WindHandle window, int32 on) {
    WBringToFront(window);
    WMaximize(window, on);
}
int32 OpenVIDefault(FPath path, UHandle *vi) { return OpenInstrument(path, vi, kOpenNoDialog); }
// Retrieval is entered and left with the VI's window as the current port.
void InWindowOf(UHandle vi, void (*change)(UHandle)) {
    UHandle panel = VIGetPanelHeap(vi);
    WindHandle window = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
    WPortSave save{};
    // Setup and restore are paired on the same window test. Without a window the change is still
    // made, just with whatever port is current.
    if (window) WSetup(window, &save);
    change(vi);
    if (window) WRestore(&save);
}
void AlertDefault(ConstPStr message) { OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre); }

// ---- Updating ----

bool TextSelected(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    if (!ext || !ext->installedTextObj) return false;
    TH t = reinterpret_cast<TH>(ext->installedText.get());
    int32 start = 0, end = 0;
    // A caret is a selection with equal ends, for example 5 to 5, and does not count. Copy, Cut
    // and Clear depend on this for text.
    return t && TGetSelection(t, &start, &end) && start != end;
}
bool ObjectsSelected(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    // Counts the entries of the panel's selection list; a heap without its extension has nothing
    // selected.
    return ext && ListCount(heap, int32(ext->selection)) > 0;
}

void UpdateOperate(UHandle vi) {
    MenuHandle operate = GetMenuByID(kMenuOperate);
    if (!vi) {
        DBAssert(kDBSource, 1457, "the Operate menu updated without a panel");
        return;
    }
    const int32 state = VIExecState(vi), kind = VIGetKind(vi);
    // A VI in the bad state keeps Run enabled, unlike front panel logging, which LogCommand
    // refuses for such a VI.
    bool runnable = state == kVIStateBad || state == kVIStateIdle || state == kVIStateSuspended;
    // Applied after the state test and overriding it: globals and custom controls have nothing to
    // run, and a panel showing retrieved records must leave retrieval first.
    if (kind == kVIKindGlobal || kind == kVIKindCustomControl || Retrieving(vi)) runnable = false;
    const uint32 options = RunOptions(vi), exec = VIGetExecFlags(vi);
    Enable(operate, kCmdRun, runnable && !(options & kOptionNoRun));
    const bool completion = kind == kVIKindStandard && !(options & kOptionNoCompletion) && !Retrieving(vi);
    Enable(operate, kCmdPrintAtCompletion, completion);
    Enable(operate, kCmdLogAtCompletion, completion);
    // The check marks follow the VI's flags whether or not the items are enabled, so a disabled
    // item still shows the current setting.
    Check(operate, kCmdPrintAtCompletion, (exec & kVIExecPrintAtCompletion) != 0);
    Check(operate, kCmdLogAtCompletion, (exec & kVIExecLogAtCompletion) != 0);
}

void UpdateDataLogging(UHandle vi) {
    MenuHandle menu = GetMenuByID(kMenuDataLogging);
    if (!menu) return;
    // A submenu for a VI that fails any of these conditions is disabled as a whole, which also
    // covers a busy VI: none of the log commands can be chosen while it runs or is reserved.
    const bool loggable = vi && VIGetKind(vi) == kVIKindStandard && !(VIGetExecFlags(vi) & kExecSingleControl) &&
                          !Busy(vi);
    if (!loggable) {
        // The loop relies on the five data-logging commands having consecutive numbers, 1 to 5. A
        // command added outside that range would stay enabled here.
        for (int32 c = kCmdLog; c <= kCmdClearLogBinding; c++) Enable(menu, c, false);
        Check(menu, kCmdRetrieve, false);
        return;
    }
    const VIDatalogRecord *log = statepnl::DatalogRec(vi);
    if (Retrieving(vi)) {
        Enable(menu, kCmdLog, false);
        // Retrieve stays enabled and checked during retrieval because choosing it again is the way
        // out, see RetrieveCommand.
        Enable(menu, kCmdRetrieve, true);
        Check(menu, kCmdRetrieve, true);
        Enable(menu, kCmdPurgeData, gVIMenuCalls.anyRunsToDelete(vi) != 0);
        Enable(menu, kCmdChangeLogBinding, true);
        Enable(menu, kCmdClearLogBinding, false);
    } else {
        Enable(menu, kCmdLog, true);
        // Retrieval can be entered only with at least one stored record: a count of 0, or no
        // datalog record, leaves the item disabled.
        Enable(menu, kCmdRetrieve, log && int32(log->recordCount) > 0);
        Check(menu, kCmdRetrieve, false);
        Enable(menu, kCmdPurgeData, false);
        Enable(menu, kCmdChangeLogBinding, true);
        // There is a binding to clear only when the stored log path is a real path; an empty or
        // invalid one disables the item.
        Enable(menu, kCmdClearLogBinding, log && FIsAPath(reinterpret_cast<FPath>(log->logPath.get())));
    }
}

// The VI help item: "Online Help for" the VI's title, enabled when the VI's
// help file exists.
void UpdateVIHelpItem(MenuHandle help, int32 item, UHandle vi) {
    uint8 entry[256], format[256], title[256] = {0}, name[256];
    if (RGetIndString(RsrcFileRefnum(gEngineHooks.appResFile()), entry, kMenuHelp, kHelpMenuVIHelpString) ==
        mgNoErr) {
        // The search covers the characters after the length byte. The part before the first colon
        // becomes the format for the title; without a colon the whole entry does.
        const uint8 *colon = static_cast<const uint8 *>(memchr(entry + 1, ':', entry[0]));
        // With the colon as the 16th character the difference is 15, so the format is the 15
        // characters before it and the colon itself is left out.
        format[0] = uint8(colon ? colon - (entry + 1) : entry[0]);
        memcpy(format + 1, entry + 1, format[0]);
        BuildVIWindowTitle(vi, 0, title, 1);
        uint8 text[256];
        PPrintfp(text, format, title);
        // The title's characters are not read as underline markers.
        const int32 n = text[0] > 253 ? 253 : text[0];
        name[0] = uint8(n + 2);
        name[1] = name[2] = '_';
        memcpy(name + 3, text + 1, size_t(n));
        MChangeLItem(help, item, name, nullptr);
    }
    // Owned by this scope and released on return. If the path cannot be allocated, the item is
    // disabled as if the VI had no help file.
    OwnedPath path(FEmptyPath(nullptr));
    std::string keyword;
    if (path.p && GetVIOnlineHelp(vi, path.p, &keyword)) {
        MEnableItem(help, item);
        // Registered just when the help file was found, so that the path and keyword belong to the
        // item that has been enabled. In the other branch the earlier registration is left as it
        // was, which the disabled item keeps out of reach.
        RegisterVIMenuHelp(path.p, keyword.c_str());
    } else {
        MDisableItem(help, item);
    }
}

void UpdateHelp(ObjHeap heap, UHandle vi) {
    MenuHandle help = GetMenuByID(kMenuHelp);
    if (!help) return;
    const bool dialog = vi && VIGetKind(vi) == kVIKindDialog;
    WindHandle helpWind = gAppMenuServices.helpWindow();
    Check(help, kCmdShowHelp, helpWind && WIsVisible(helpWind));
    // A dialog panel offers the help window only if one of its items has a description to show
    // there. Other windows, and the case of no panel, have it enabled.
    Enable(help, kCmdShowHelp, !heap || !dialog || DlgHasHelp(heap));
    if (int32 item = MGetCommandItem(help, kCmdVIHelp)) {
        if (heap && vi && !dialog)
            UpdateVIHelpItem(help, item, vi);
        else
            MDisableItem(help, item);
    }
    // The help documents: items 7 to the next-to-last.
    const int32 n = MCountItems(help);
    // The bound is exclusive, so the last item is left alone: with 10 items the loop visits 7, 8
    // and 9.
    for (int32 item = 7; item < n; item++) {
        uint8 name[256];
        MGetItemName(help, item, name);
        // An item whose whole name is a hyphen is a separator and keeps its state.
        if (name[0] == 1 && name[1] == '-') continue;
        dialog && heap ? MDisableItem(help, item) : MEnableItem(help, item);
    }
}

void UpdateWindowList(MenuHandle windows, ObjHeap heap) {
    // Full Size is the last of the fixed items and so marks where the window list begins.
    // Everything after it is thrown away and rebuilt at each update.
    int32 fullSize = MGetCommandItem(windows, kCmdFullSize);
    if (!fullSize) {
        DBPrintf("couldn't find last item in the window menu");
        return;
    }
    if (fullSize < MCountItems(windows)) MUngroupLItem(windows, fullSize + 1);
    while (MCountItems(windows) > fullSize) MDeleteItem(windows, MCountItems(windows));
    // The titles are sorted first and appended in order: the menu's items
    // are packed, and inserting each in place would walk and move them all
    // for every window. Equal titles keep the order sorted insertion gives
    // them, the later VI first.
    struct Entry {
        uint8 title[256];
        UHandle panel;
        int32 order;
    };
    std::vector<Entry> entries;
    for (UHandle vi = gTestSet; vi; vi = VIRec(vi)->testSetLink.get()) {
        UHandle panel = VIGetPanelHeap(vi);
        // A VI in memory without a loaded panel, or whose panel has no window, gets no entry.
        if (!panel || !PanelWindow(panel)) continue;
        Entry &e = entries.emplace_back();
        e.title[0] = 0;
        BuildVIWindowTitle(vi, 0, e.title, 0);
        e.panel = panel;
        // The entry has already been added, so the numbers start at 1 and grow in list order.
        e.order = int32(entries.size());
    }
    std::vector<const Entry *> sorted;
    sorted.reserve(entries.size());
    // Pointers into the vector are taken after its last insertion; growing it later would leave
    // them dangling. Sorting pointers also avoids moving the 256-byte titles.
    for (const Entry &e : entries) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Entry *a, const Entry *b) {
        const int32 c = MCompareLItemNames(a->title, b->title);
        // The order number makes the comparison total: of two equal titles numbered 2 and 5, the
        // one numbered 5 comes first. std::sort is not stable, so without this their order would
        // not be defined.
        return c ? c < 0 : a->order > b->order;
    });
    int32 added = 0;
    for (const Entry *at : sorted) {
        const Entry &e = *at;
        // The panel handle becomes the item's data, which lets MenuItemData find the window again
        // from the chosen entry.
        const HandleSlot slot(e.panel);
        // The mark goes to the entry whose panel is the heap being updated. A heap that is no
        // panel marks nothing.
        const int32 marked = IsPanelHeap(heap) && reinterpret_cast<UHandle>(heap) == e.panel ? 1 : 0;
        // An entry that could not be inserted is skipped and not counted, so the group made below
        // has the length of what is really in the menu.
        if (MInsertLItem(windows, e.title, nullptr, marked, &slot, int32(sizeof slot), -1, 0) == 0) added++;
    }
    if (!added) return;
    // The separator goes in after the entries and pushes them down by one. With Full Size at 5 and
    // three windows, the entries move from 6 to 8 down to 7 to 9, which is why the first one is
    // addressed as fullSize + 2. With no entries the return above also avoids a separator with
    // nothing below it.
    MInsertLSeparator(windows, RTMSpecialTag(kRTMTagSeparator), fullSize, kCmdWindowsSeparator);
    if (ConstPStr tag = RTMSpecialTag(kRTMTagOpenWindows)) MChangeLItem(windows, fullSize + 2, nullptr, tag);
    MGroupLItems(windows, fullSize + 2, added, nullptr);
}

void UpdatePanelBar(MenuHandle titles, ObjHeap heap, UHandle vi) {
    const WindHandle window = HeapWindow(heap);
    // -1 stands for no VI and is meant to match none of the kinds compared below.
    const int32 kind = vi ? VIGetKind(vi) : -1;
    const uint32 exec = vi ? VIGetExecFlags(vi) : 0;
    MenuHandle file = GetMenuByID(kMenuFile), edit = GetMenuByID(kMenuEdit);
    MenuHandle windows = GetMenuByID(kMenuWindows);
    if (!heap) {
        for (int32 c : {kCmdClose, kCmdPageSetup, kCmdPrintWindow}) Enable(file, c, false);
    } else {
        const bool print = kind != kVIKindClipboard;
        Enable(file, kCmdPageSetup, print);
        Enable(file, kCmdPrintWindow, print);
        // Close is disabled just when all four tests fail: a panel, not in edit mode, in a window
        // without a close box, of a busy VI. A busy VI whose window is closeable keeps the item.
        Enable(file, kCmdClose, !IsPanelHeap(heap) || (exec & kVIExecEditMode) ||
                                    WindowHas(window, kWStyleCloseable) || !Busy(vi));
    }
    if (edit) {
        UpdateExternalClipItems(edit);
        if (!heap) {
            for (int32 item = 1; item <= MCountItems(edit); item++) {
                MenuItemInfo info{};
                MGetItemInfo(edit, item, &info);
                const int32 c = info.command;
                // Without a panel the items are decided one by one from their command number, and
                // everything outside this short list is disabled.
                c == 19 || c == 20 || c == 21 || c == 24 ? MEnableItem(edit, item) : MDisableItem(edit, item);
            }
        } else {
            const bool text = TextSelected(heap);
            Enable(edit, kCmdPaste, gVIMenuCalls.isPasteOK(heap) != 0);
            // Selected objects can be copied in edit mode only, while selected text can be copied
            // in either mode. The clipboard's own window allows neither.
            Enable(edit, kCmdCopy,
                   kind != kVIKindClipboard && ((ObjectsSelected(heap) && (exec & kVIExecEditMode)) || text));
            // Stricter than Copy: it needs selected text, and the hierarchy window allows copying
            // but no removal. Clear shares the result since it removes text too.
            const bool cut = text && kind != kVIKindClipboard && kind != kVIKindHierarchy;
            Enable(edit, kCmdCut, cut);
            Enable(edit, kCmdClear, cut);
        }
    }
    if (windows) {
        if (!heap) {
            Enable(windows, kCmdFullSize, false);
            Enable(windows, kCmdShowVIInfo, false);
        } else {
            Enable(windows, kCmdFullSize, WindowHas(window, kWStyleResizable));
            // The mark shows the window's present state, which is what DoVIMenuCommand inverts
            // when the item is chosen.
            Check(windows, kCmdFullSize, window && WIsMaximized(window));
            Enable(windows, kCmdShowVIInfo, kind != kVIKindClipboard && kind != kVIKindHierarchy);
            UpdateWindowList(windows, heap);
        }
    }
    // Positions of the titles in the panel bar, counted from 1.
    constexpr int32 kTitleEdit = 2, kTitleOperate = 3;
    if (!heap || !vi) {
        EnableTitle(titles, kTitleOperate, false);
        return;
    }
    // When the Operate title is disabled its items are not updated, since they cannot be reached
    // through it; UpdateOperate also needs a VI, which the return above guarantees.
    const bool operate = !(exec & kExecSingleControl) && kind != kVIKindClipboard;
    EnableTitle(titles, kTitleOperate, operate);
    if (operate) UpdateOperate(vi);
    EnableTitle(titles, kTitleEdit, !(exec & kExecSingleControl) && !Retrieving(vi));
    UpdateDataLogging(vi);
}

}  // namespace

// ---- The calls' defaults ----

namespace vimenucalls {
// The functions of this namespace carry the names listed in QB_VI_MENU_CALLS and have matching
// signatures; QB_HOOK_DEFINE below is given the namespace. A call added to that list needs its
// function here.
MgErr pageSetup(UHandle vi, WindHandle window) { return PageSetup(vi, window); }
MgErr printWindow(UHandle vi, WindHandle window) { return PrintWindow(vi, window, 0); }
int32 panelAction(ObjHeap heap, int32 action, int32 command) { return PanelActionDefault(heap, action, command); }
int32 isPasteOK(ObjHeap heap) { return IsPasteOK(heap); }
void pasteFromExternal() { SetClipVIFromExt(1); }
void toggleExternalClip() { ToggleExternalClipControl(); }
int32 haveExternalClipData() { return HaveExternalClipData(); }
int32 haveExternalClipControl() { return HaveExternalClipControl(); }
void runVI(UHandle vi) { RunVIDefault(vi); }
void togglePrinting(UHandle vi) { ToggleVIPrinting(vi); }
void toggleLogging(UHandle vi) { ToggleVILogging(vi); }
void getInfo(UHandle vi) { gTransactServices.viGetInfoBox(vi, 0); }
void maximize(WindHandle window, int32 on) { MaximizeDefault(window, on); }
int32 openVI(FPath path, UHandle *vi) { return OpenVIDefault(path, vi); }
MgErr showHelpFile(FPath path) { return WHelp(0, path, 3, 0); }
int32 emptyText(ObjHeap heap) { return EmptyText(heap); }
MgErr dataLog(UHandle vi) { return VIDataLog(vi, 0); }
void alert(ConstPStr message) { AlertDefault(message); }
void unbindLogFile(UHandle vi) { UnbindLogFile(vi); }
void setRetrieve(UHandle vi) { InWindowOf(vi, SetVIRetrieve); }
void clearRetrieve(UHandle vi) { InWindowOf(vi, ClearVIRetrieve); }
MgErr purgeData(UHandle vi) { return PurgeData(vi); }
void bindLogFile(UHandle vi) { BindLogFile(vi); }
int32 anyRunsToDelete(UHandle vi) { return AnyRunsToDelete(vi); }
}  // namespace vimenucalls

QB_HOOK_DEFINE(VIMenuCalls, VIMenuCalls, QB_VI_MENU_CALLS, vimenucalls)

// ---- The routines ----

extern "C" int32 DoVIMenuCommand(int32 menu, int32 item, ObjHeap heap, WindHandle window) {
    // Cleared before anything can fail, so a name found afterwards was set by this command,
    // through OpenFromMenuItem.
    gLastProjVI[0] = 0;
    int32 command = 0;
    if (menu > 0) {
        MenuHandle m = GetMenuByID(menu);
        // An item outside the menu leaves the command at 0, which matches no case in the command
        // handlers, so the request is declined there.
        if (m && item > 0 && item <= MCountItems(m)) {
            MenuItemInfo info{};
            MGetItemInfo(m, item, &info);
            command = info.command;
        }
        // May replace menu, item and command together, so that an item of a run-time menu is
        // handled as the application item it stands for. This has to come before the switch on
        // menu.
        if (IsRTMenu(m)) RTMMapToAppItem(m, &menu, &item, &command);
    }
    UHandle vi = HeapVI(heap);
    switch (menu) {
        case kMenuFile:
        case kMenuDialogFile:
            if (command == kCmdPrinterSetup || command == kCmdPageSetup) {
                gVIMenuCalls.pageSetup(vi, window);
                return 1;
            }
            if (command == kCmdPrintWindow) {
                gVIMenuCalls.printWindow(vi, window);
                return 1;
            }
            // Close is enabled by the update but not carried out here; returning 0 passes it on.
            return 0;
        case kMenuEdit:
        case kMenuDialogEdit:
        case kMenuEditToo:
        case kMenuEditThird:
            return EditCommand(command, heap);
        case kMenuOperate:
            return vi ? OperateCommand(command, vi) : 0;
        case kMenuWindows:
            if (command == kCmdShowVIInfo && vi) {
                gVIMenuCalls.getInfo(vi);
                return 1;
            }
            if (command == kCmdFullSize) {
                // Choosing the item inverts the window's maximised state. A window of fixed size
                // is left as it is, and the command still counts as handled.
                if (WindowHas(window, kWStyleResizable)) gVIMenuCalls.maximize(window, WIsMaximized(window) ? 0 : 1);
                return 1;
            }
            return 0;
        case kMenuProject:
            // The last argument 0 skips the test of the menu's marks. The default case below
            // passes 1, so an arbitrary menu is used only when it is marked as holding VIs or help
            // documents.
            return OpenFromMenuItem(heap, kMenuProject, item, 0);
        case kMenuDataLogging:
            return vi ? DataLoggingCommand(command, heap, vi) : 0;
        default:
            return OpenFromMenuItem(heap, menu, item, 1);
    }
}

extern "C" int32 OpenFromMenuItem(ObjHeap heap, int32 menu, int32 item, int32 flagTest) {
    MenuHandle m = GetMenuByID(menu);
    if (!m || item < 1 || item > MCountItems(m)) return 0;
    intptr_t flags = 0;
    MGetUserInfo(m, &flags, nullptr, nullptr, nullptr);
    if (flagTest && !(flags & (kFolderMenuHelpDocs | kFolderMenuVIs))) return 0;
    HandleSlot slot{};
    // The size is compared exactly, so an item with no data, or data of another size, is declined
    // and not read as a path.
    if (MGetItemData(m, item, &slot, int32(sizeof slot)) != int32(sizeof slot)) return 0;
    FPath path = reinterpret_cast<FPath>(slot.get());
    if (!FIsAPathOrNotAPath(path)) return 0;
    // The open works on a copy, which OwnedPath releases on each return below; the path stored in
    // the menu item is never handed to the loader.
    OwnedPath copy(FEmptyPath(nullptr));
    if (!copy.p || FPathCpy(copy.p, path) != mgNoErr) {
        MMShowMemFullInfo(7, 0);
        return 0;
    }
    UHandle vi = nullptr;
    if (OpenVINoDlg(copy.p, &vi) == mgNoErr) {
        // Recorded after a successful open and only if the heap belongs to a VI, so the name left
        // is that of the VI the command came from, not of the one opened.
        if (UHandle own = HeapVI(heap)) PStrCpy(gLastProjVI, VIGetName(own));
        return 1;
    }
    // A file that opened as no VI goes to the help viewer unless the marks are being tested and
    // the menu is not marked for help documents. With flagTest 0 the viewer is tried for any such
    // file.
    if (flagTest && !(flags & kFolderMenuHelpDocs)) return 0;
    return gVIMenuCalls.showHelpFile(copy.p) == mgNoErr ? 1 : 0;
}

extern "C" MgErr OpenVINoDlg(FPath path, UHandle *vi) {
    *vi = nullptr;
    FPath copy = path;
    // FPathToPath replaces the variable's path with a duplicate. openVI takes over the path it is
    // given, so without this step the caller's path would be lost.
    if (FPathToPath(&copy) != mgNoErr) return mgErrMemFull;
    // Both the result and the handle are checked, so an open that reports success without
    // delivering a VI is treated as a failure.
    if (gVIMenuCalls.openVI(copy, vi) != 0 || !*vi) {
        *vi = nullptr;
        return mgErrFileNotFound;
    }
    return mgNoErr;
}

extern "C" int32 VIUpdateMenus(ObjHeap heap) {
    const ObjHeapHdrExtension *ext = heap ? PanelExt(heap) : nullptr;
    // A heap with an extension uses the bar stored there, which may be a run-time menu bar.
    // Without one the panel bar is used.
    MenuHandle bar = ext ? reinterpret_cast<MenuHandle>(ext->menuBar.get()) : GetMenuByID(kBarPanel);
    UHandle vi = HeapVI(heap);
    // Tested before the first change, so a locked bar leaves all the shared menus untouched, Help
    // included.
    if (heap && vi && IsMenuBarLocked(vi)) return 0;
    const bool runTime = bar && IsRTMenu(bar);
    // Done ahead of the choice by bar, because the Help menu is updated for all of them.
    UpdateHelp(heap, vi);
    if (bar && bar == GetMenuByID(kBarVIDialog)) {
        MenuHandle dialogEdit = GetMenuByID(kMenuDialogEdit);
        Enable(GetMenuByID(kMenuDialogFile), kCmdClose,
               WindowHas(HeapWindow(heap), kWStyleCloseable) || !vi || !Busy(vi));
        UpdateExternalClipItems(dialogEdit);
        Enable(dialogEdit, kCmdSelectAll, false);
        if (vi) UpdateOperate(vi);
        return 1;
    }
    if (runTime || (bar && (bar == GetMenuByID(kBarPanel) || bar == GetMenuByID(kBarPanelToo)))) {
        // For a run-time bar the standard panel bar and its menus are updated first, and the VI's
        // own bar is then handled by UpdateRunTimeMenu. The shared menus thus already hold the
        // state for this panel at that point.
        UpdatePanelBar(runTime ? GetMenuByID(kBarPanel) : bar, heap, vi);
        if (runTime && vi) UpdateRunTimeMenu(vi, bar);
        return 1;
    }
    MenuHandle dialogEdit = GetMenuByID(kMenuDialogEdit);
    // Any other bar comes here, also when no bar was found. Close depends on the active document
    // window, not on the heap.
    Enable(GetMenuByID(kMenuDialogFile), kCmdClose, WindowHas(WActiveDocWind(), kWStyleCloseable));
    UpdateExternalClipItems(dialogEdit);
    const bool dialog = heap && vi && VIGetKind(vi) == kVIKindDialog;
    for (int32 c : {kCmdUndo, kCmdRedo, kCmdSelectAll}) Enable(dialogEdit, c, dialog);
    return 1;
}

extern "C" void UpdateExternalClipItems(MenuHandle menu) {
    const bool data = gVIMenuCalls.haveExternalClipData() != 0;
    Enable(menu, kCmdExportClipboard, data);
    // The owner of the selection is asked for only when there is data, so the item is never
    // checked while it is disabled.
    Check(menu, kCmdExportClipboard, data && gVIMenuCalls.haveExternalClipControl() != 0);
}

extern "C" int32 DlgHasHelp(ObjHeap heap) {
    const FrontPanelObj *root = heap ? FPRootObj(reinterpret_cast<UHandle>(heap)) : nullptr;
    if (!root) return 0;
    const int32 list = int32(root->elements);
    // The count is read again at each step, and list entries are numbered from 0. The search stops
    // at the first item with a description.
    for (int32 i = 0; i < ListCount(heap, list); i++) {
        const int32 dco = ListEntry(heap, list, i);
        const int32 ddo = int32(ObjAt<FPDCORec>(heap, dco)->ddo);
        // A DCO without a DDO has no description to look at.
        if (ddo <= 0) continue;
        UHandle text = ObjAt<DDORec>(heap, ddo)->description.get();
        // The description begins with its length as an int32. A missing handle, an empty handle
        // and a length of 0 all count as no description.
        if (text && *text && *reinterpret_cast<const int32 *>(*text) > 0) return 1;
    }
    return 0;
}

intptr_t MenuItemData(int32 menu, int32 item) {
    MenuHandle m = GetMenuByID(menu);
    HandleSlot slot{};
    // The tests run from left to right, so the item data is asked for only with a menu and an item
    // number that exists. Any failure gives 0, the same answer as for an item whose slot is empty.
    if (!m || item < 1 || item > MCountItems(m) || MGetItemData(m, item, &slot, int32(sizeof slot)) != 4) return 0;
    return reinterpret_cast<intptr_t>(slot.get());
}
