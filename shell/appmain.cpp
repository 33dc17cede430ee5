// The application body, idle execution and the application event procedure
// (see shell/appmain.h). User-interface thread.
#include "shell/appmain.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "graphs/graphservices.h"
#include "exec/callchain.h"
#include "exec/cleanup.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/shellhooks.h"
#include "exec/subvi.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "loader/loadhooks.h"
#include "loader/searchpath.h"
#include "objects/blink.h"
#include "objects/clipboard.h"
#include "objects/objmenu.h"
#include "objects/objservices.h"
#include "platform/qbdebug.h"
#include "platform/qbhooks.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "runtime/rtinstall.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/folders.h"
#include "shell/helpwind.h"
#include "loader/loadprogress.h"
#include "shell/shellservices.h"
#include "shell/vikeys.h"
#include "shell/vimenus.h"
#include "vilib/vilib.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/menukeys.h"
#include "windows/wind.h"
#include "windows/winservices.h"
#include "windows/wrunapp.h"
#include "windows/wstartup.h"

namespace {

constexpr const char kDBSource[] = "appmain";

// Event codes of the application window beyond the window layer's own.
constexpr intptr_t kWeMenuBarInstall = -130;
constexpr intptr_t kWeMenuBarRemove = -131;
constexpr intptr_t kWeMenuHilite = -116;
constexpr intptr_t kWeAbout = 27;
constexpr intptr_t kWeClipboardChanged = 28;
constexpr intptr_t kWeUserEventAlt = 1000;

constexpr int32 kTimerIdleHelp = 2;
constexpr int32 kTimerBlink = 200;
constexpr int32 kVKeyHelp = 14;
constexpr int32 kOpenMode = 1;
constexpr int32 kOpenModePrint = 3;
constexpr int32 kAutoLaunchMode = 12;
constexpr int32 kLaunchStrings = 14545;
constexpr int32 kLoadingStrings = 15001;
constexpr int32 kAutoLaunchPaths = 200;
constexpr uint32 kVILibTopLevelFlag = 0x10;

// Whether the context is in the middle of a clump or has work queued. The
// words are read without the queue's lock: a peek, as the engine's own.
bool ContextHasWork(EC *ec) {
    if (std::atomic_ref<QE *>(ec->current).load(std::memory_order_relaxed)) return true;
    PrEQ *rq = ec->runQueue;
    if (!rq) return false;
    if (rq->mainQ && std::atomic_ref<QE *>(rq->mainQ->head).load(std::memory_order_relaxed))
        return true;
    return std::atomic_ref<int32>(rq->resting).load(std::memory_order_relaxed) != 0;
}

int32 Urgency(EC *ui) {
    if (!gState[kAppStateBusy]) return gRemoteExecEngine ? 1 : 0;
    return ui && ContextHasWork(ui) ? 2 : 1;
}

template <typename T>
T *Arg(const WEvent *event, int32 i) {
    return reinterpret_cast<T *>(WEventUserArg(*event, i));
}

int32 IntArg(const WEvent *event, int32 i) { return int32(WEventUserArg(*event, i)); }

void AlertString(int32 item, const char *fallback) {
    uint8 text[256];
    AppString(kLaunchStrings, item, fallback, text);
    gAppManagers.oneButtonAlert(text);
}

// The launch: the first failure of a document or of a built application's
// top-level VIs, whether some document opened, and the status the program
// ends with when it quits at the end of the launch because nothing opened.
// A document that opened and was closed again before the launch ended (its
// window's close served while a later document loaded) still counts as
// opened: the program then ends as the user closed it, with status 0.
MgErr gLaunchFailure = mgNoErr;
bool gLaunchOpened = false;
MgErr gQuitStatus = mgNoErr;

void NoteLaunchFailure(MgErr err) {
    if (!gLaunchFailure) gLaunchFailure = err;
}

// Writes on standard error which document could not be opened and why: the
// text why when it has one (a load error's explanation), else the error's
// description.
void ReportOpenFailure(const char *document, MgErr err, ConstPStr why) {
    const char *text = MgErrDescription(err);
    if (why && why[0])
        fprintf(stderr, "Could not open '%s': %.*s\n", document, int(why[0]), reinterpret_cast<const char *>(why + 1));
    else if (text[0])
        fprintf(stderr, "Could not open '%s': %s\n", document, text);
    else
        fprintf(stderr, "Could not open '%s': error %d.\n", document, int(err));
    fflush(stderr);
}

// The text of path for a report; empty when it cannot be had.
std::string PathText(FPath path) {
    LStrHandle text = nullptr;
    std::string out;
    if (FPathToAZString(path, &text) == mgNoErr && text)
        out.assign(reinterpret_cast<const char *>((*text)->str), size_t((*text)->cnt));
    if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
    return out;
}

// Opens the VI file at path (taken over) with the open flags mode; when it
// cannot, reports why and notes the failure for the launch, else notes that
// a document opened.
// Returns: OpenVIDocument's result.
MgErr OpenReported(FPath path, int32 mode) {
    const std::string document = PathText(path);
    uint8 why[256];
    const MgErr err = OpenVIDocument(path, nullptr, mode, why);
    if (err) {
        ReportOpenFailure(document.c_str(), err, why);
        NoteLaunchFailure(err);
    } else {
        gLaunchOpened = true;
    }
    return err;
}

// A posted request (user events 3 and 5): run it when it is still safe,
// fire its occurrence and free it, unless the procedure kept it.
void ServePostedEvent(PostedEvtHandle h) {
    if (!h) return;
    bool safe = IsSafeHandler(h);
    int32 r = 0;
    bool ran = false;
    if (safe && (*h)->proc) {
        r = (*h)->proc((*h)->arg);
        ran = true;
    }
    if (r) return;  // kept: it will be posted again
    if (ran) safe = IsSafeHandler(h);
    if (safe && (*h)->occurrence) {
        MgErr err = Occur((*h)->occurrence);
        if (err) DBMgErr(kDBSource, __LINE__, err, "firing a posted request's occurrence");
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
}

void RunTimeMenuFinished(UHandle vi) {
    if (!OnTestSet(vi) || !(VIExecState(vi) & 1)) return;
    if (UHandle panel = VIGetPanelHeap(vi)) gPanelServices.setHeapMenu(panel);
    gShellServices.clearRTMInfo(vi);
}

int32 ServeUserEvent(WEvent *event) {
    switch (WEventUserSubCode(*event)) {
        case kUEvtPurgeTestSet:
            PurgeTestSet(0);
            CheckEmptyTestSet();
            break;
        case kUEvtOpenPanel:
            ExecOpenFPService(Arg<uint8 *>(event, 0), Arg<QE>(event, 1), Arg<DataSpace>(event, 2),
                              IntArg(event, 3));
            break;
        case kUEvtClosePanel:
            ExecCloseFPService(Arg<uint8 *>(event, 0), Arg<QE>(event, 1), Arg<DataSpace>(event, 2),
                               IntArg(event, 3));
            break;
        case kUEvtPostedEvt:
        case kUEvtPostedEvt2:
            ServePostedEvent(reinterpret_cast<PostedEvtHandle>(WEventUserArg(*event, 0)));
            break;
        case kUEvtDone:
            DoneService(Arg<uint8 *>(event, 0));
            break;
        case kUEvtSuspend:
            SuspendService(Arg<DataSpace>(event, 0));
            break;
        case kUEvtReset:
            ResetService(Arg<uint8 *>(event, 0), WEventUserArg(*event, 1), IntArg(event, 2),
                         IntArg(event, 3), IntArg(event, 4));
            break;
        case kUEvtRunningState:
            SetVIRunningState(Arg<uint8 *>(event, 0));
            break;
        case kUEvtSubVIFinish:
            SubVIFinishService(Arg<DataSpace>(event, 0), Arg<QE>(event, 1));
            break;
        case kUEvtUpdateQueue:
            gPanelServices.processUpdateQueue(Arg<uint8 *>(event, 0), Arg<uint8 *>(event, 1), 1);
            break;
        case kUEvtVIRefDestroy:
            gAppManagers.viRefDestroyMessage(WEventUserArg(*event, 0));
            break;
        case kUEvtServerEvent:
            gAppManagers.tsHandlePostedEvent(event);
            break;
        case kUEvtCloseVI: {
            UHandle vi = Arg<uint8 *>(event, 0);
            if (OnTestSet(vi)) CloseInstrument(vi, 0, 1, 0);
            PurgeTestSet(1);
            CheckEmptyTestSet();
            break;
        }
        case kUEvtRTMenuCleared:
            RunTimeMenuFinished(Arg<uint8 *>(event, 0));
            break;
        default:
            break;
    }
    return 0;
}

// Open document: a VI library opens its top-level VIs, anything else is
// opened as a VI. The path is the open's from here on.
int32 OpenDocument(WEvent *event) {
    FPath path = reinterpret_cast<FPath>(event->where);
    event->where = 0;
    if (!path) {
        // A document that could not be made a path comes with its error and
        // its text.
        const char *document = reinterpret_cast<const char *>(event->extra[0]);
        if (event->ch && document) {
            ReportOpenFailure(document, MgErr(event->ch), nullptr);
            NoteLaunchFailure(MgErr(event->ch));
        }
        return 0;
    }
    const bool library = IsReadableArchive(path);
    uint8 format[256], name[256], text[256];
    if (RGetIndString(AppResFile(), format, kLoadingStrings, 1) == mgNoErr &&
        FNamePtr(path, name) == mgNoErr) {
        PPrintfp(text, format, name);
        gAppManagers.launchMessage(text);
    }
    const bool progress = event->modifiers != -2 && InstallLoadProgressProc();
    const int32 mode = int16(event->global) ? kOpenModePrint : kOpenMode;
    if (library) {
        if (MgErr err = OpenVILibTopLevel(path, mode)) NoteLaunchFailure(err);
        FDisposePath(path);
    } else {
        OpenReported(path, mode);
    }
    UninstallLoadProgressProc(progress);
    CloseLaunchQuitWinds();
    return 0;
}

int32 LaunchDone() {
    if (PanelOpenBesides(nullptr)) return 0;
    gAppManagers.closeLaunchWindow();
    // The top-level VIs that fail are noted as they fail: the program
    // without a library of its own is no failure.
    if (IsBoundApp())
        OpenVILibTopLevel(nullptr, kOpenMode);
    else
        OpenInstrument(nullptr, nullptr, kOpenMode);
    // A quit served while the file dialog asked for a VI (a termination
    // signal, the window manager closing the hidden top-level window) is
    // the program's end as asked, with its status 0, not the launch's.
    if (gWQuitFlag.load(std::memory_order_relaxed)) return 0;
    if (!gTestSet) {
        gQuitStatus = gLaunchOpened ? mgNoErr : gLaunchFailure;
        WPostQuit();
    }
    return 0;
}

// The VIs that the application resource file names to open at launch.
void AutoLaunchVIs() {
    for (int32 n = 1;; n++) {
        FPath path = nullptr;
        if (RGetIndPath(AppResFile(), &path, kAutoLaunchPaths, n) != mgNoErr) break;
        if (FIsAbsPath(path)) {
            PseudoPathToPath(path, 0);
            OpenInstrument(path, nullptr, kAutoLaunchMode);
        } else {
            DBPrintf("AutoLaunch VI %z has a bad path type", path);
            FDisposePath(path);
        }
    }
}

// Memory is short: ask for a compaction at the next chance.
void AppMemFullProc() { AZCompactSoon(); }

// The engine's hook: serves the queued user events of one sub-code, in order.
struct TakenUserEvents {
    int32 subCode;
    std::vector<WEvent> events;
};

int32 TakeUserEventOf(intptr_t, WEvent *event, void *data) {
    auto *taken = static_cast<TakenUserEvents *>(data);
    if (event->what != weUserEvent || WEventUserSubCode(*event) != taken->subCode) return 0;
    taken->events.push_back(*event);
    return 1;
}

void ServeQueuedUserEvents(int32 subCode) {
    TakenUserEvents taken{subCode, {}};
    WFilterEvents(0, TakeUserEventOf, &taken);
    for (WEvent &event : taken.events) AppEventProc(&event, 0);
}

// The application's menu commands; a run-time menu's selection has no
// handler yet.
void MenuCommand(int32 menu, int32 item, int32 command) { QBMenuCommand(menu, item, command); }

}  // namespace

extern "C" MgErr WMain(void) {
    gLaunchFailure = gQuitStatus = mgNoErr;
    gLaunchOpened = false;
    if (MgErr err = InitApp()) return err;
    MemFullProc formerMemFull = AZSetMemFullProc(AppMemFullProc);
    AutoLaunchVIs();
    // A quit of an earlier run in this process is forgotten.
    gWQuitFlag.store(0, std::memory_order_relaxed);
    WMainLoopHooks before = WSetMainLoopHooks(WMainLoopHooks{WBackground, WBackgroundImportant, AppQuitOnSignal});
    WMainLoop(1);
    WRestoreMainLoopHooks(before);
    CallCleanupProcs(nullptr);
    UnInitApp();
    AZSetMemFullProc(formerMemFull);
    return gQuitStatus;
}

extern "C" int32 WBackground(int32 flag) {
    ChkOccurrences();
    EC *ui = gEC;  // context 0, the user-interface context
    if (!ui || gInExec || GetCurrentEC() != ui) return 0;
    std::atomic_ref<int32> slice(gExecSlice);
    if (gTickerWorking) slice.store(flag ? 1 : 2, std::memory_order_relaxed);
    AsyncActionBlock *aa = gThreadedApp ? nullptr : gAA.load(std::memory_order_acquire);
    if (aa) aa->uiCountdown.store(slice.load(std::memory_order_relaxed), std::memory_order_relaxed);
    gInExec = 1;
    Exec(ui);
    gInExec = 0;
    if (aa) aa->uiCountdown.store(0, std::memory_order_relaxed);
    return Urgency(ui);
}

extern "C" int32 WBackgroundImportant(void) {
    EC *ui = gEC;
    if (!ui || GetCurrentEC() != ui || !gState[kAppStateBusy]) return 0;
    return Urgency(ui);
}

extern "C" int32 AppEventProc(WEvent *event, intptr_t) {
    if (!event) return 0;
    switch (event->what) {
        case weKey:
            if (WEventVKey(*event) == kVKeyHelp)
                gAppManagers.menuCommand(kAppHelpMenu, 0, 1);
            else
                VIDbgKey(event);
            return VIUpdateMenus(nullptr);
        case kWeMenuBarInstall:
        case weMenuInit:
            return VIUpdateMenus(nullptr);
        case kWeMenuBarRemove:
            return 0;
        case kWeMenuHilite:
            // A palette menu's item is described as the object under the
            // mouse: the menu, minus the item.
            if (MenuIDKind(int32(event->where)) == kMenuKindBrowser)
                if (MenuHandle menu = GetMenuByID(int32(event->where)))
                    NewIdleHelpObj(reinterpret_cast<ObjHeap>(menu), -int32(event->global), Point{0, 0});
            return 0;
        case weMenuSelect:
            gAppManagers.menuCommand(int32(event->where), int32(event->global), int32(event->modifiers));
            return 0;
        case weCloseRequest:
        case weQuit:
            gAppManagers.menuCommand(kAppFileMenu, 0, kAppCmdQuit);
            return 0;
        case kWeAbout:
            gAppManagers.showAboutBox();
            return 0;
        case kWeClipboardChanged:
            gPanelServices.setClipVIFromExt(1);
            return 0;
        case weTimer:
            if (event->where == kTimerIdleHelp)
                gAppManagers.updateHelp();
            else if (event->where == kTimerBlink)
                gAppManagers.handleBlinkEvent(kTimerBlink);
            else
                DBMgErr(kDBSource, __LINE__, mgErrArg, "an unknown window timer");
            return 0;
        case weOpenDocument:
            return OpenDocument(event);
        case weAppMessage:
            return mgErrNotSupported;
        case weLaunchDone:
            return LaunchDone();
        case weUserEvent:
        case kWeUserEventAlt:
            return ServeUserEvent(event);
        default:
            return 0;
    }
}

extern "C" int32 AppServeEvents(int32 max) {
    int32 n = 0;
    WEvent event;
    while ((max < 0 || n < max) && WGetAppEvent(&event)) {
        n++;
        // An event of another window (a dialog's, the window manager's
        // disposal of a destroyed window) goes to that window, as the main
        // loop would send it; dropped here, a destroyed window's record
        // would never be freed.
        const intptr_t w = event.window;
        if (w == 0 || w == kWAppWindow || w == reinterpret_cast<intptr_t>(gAppWind))
            AppEventProc(&event, 0);
        else
            WDispatchEvent(&event);
    }
    return n;
}

extern "C" MgErr OpenVILibTopLevel(FPath path, int32 mode) {
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    UHandle entries = AZNewHandle(0);
    MgErr err = names && entries ? mgNoErr : mgErrMemFull;
    RsrcFileRefnum ref = kNoRsrcFile;
    bool own = false;
    FPath base = nullptr;
    if (!err && !path && IsBoundApp()) {
        ref = AppLibraryRefnum();
        if (ref == kNoRsrcFile) ref = AppResFile();
        own = true;
        base = FEmptyPath(nullptr);
        err = base ? FAppName(base) : mgErrMemFull;
    } else if (!err && path) {
        base = FEmptyPath(nullptr);
        err = base ? FPathCpy(base, path) : mgErrMemFull;
        if (!err) err = ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr);
    }
    int32 entryCount = 0, opened = 0;
    MgErr firstFailure = mgNoErr;
    if (!err && ref != kNoRsrcFile) {
        err = ArcRefNumDirList(ref, names, entries, 2, nullptr);
        if (!err) entryCount = (*names)->cnt;
        for (int32 i = 0; !err && i < entryCount; i++) {
            const int32 flags = reinterpret_cast<const int32 *>(*entries)[3 * i];
            if (!(uint32(flags) & kVILibTopLevelFlag)) break;
            uint8 memberName[256];
            PStrCpy(memberName, CPStrIndex(names, i));
            FPath member = FEmptyPath(nullptr);
            err = member ? FPathCpy(member, base) : mgErrMemFull;
            if (!err) err = FAppendName(member, memberName);
            if (err) {
                if (member) FDisposePath(member);
                break;
            }
            DBPrintf("OpenVILibTopLevel: opening %p", memberName);
            if (MgErr failed = OpenReported(member, mode))
                firstFailure = firstFailure ? firstFailure : failed;
            else
                opened++;
        }
    }
    if (!err && !opened) {
        if (IsBoundApp()) {
            if (entryCount)
                AlertString(10, "Top level VI(s) could not be opened.");
            else
                AlertString(11, "This is the application template and cannot be run alone.");
            err = firstFailure;
        } else {
            CloseLaunchQuitWinds();
            FPath chosen = nullptr;
            if (gAppManagers.getVerifiedVIFile(&chosen) && chosen)
                OpenInstrument(chosen, nullptr, mode);
            else
                err = firstFailure ? firstFailure : mgErrCancelled;
        }
    }
    // The members' failures are reported as they happen; the library's own
    // here.
    if (err && path && err != firstFailure) ReportOpenFailure(PathText(path).c_str(), err, nullptr);
    if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
    if (entries) AZDisposeHandle(entries);
    if (base) FDisposePath(base);
    if (ref != kNoRsrcFile && !own) RCloseFile(ref);
    return err;
}

extern "C" bool PanelOpenBesides(UHandle besides) {
    for (UHandle vi = gTestSet; vi; vi = VINextInMemory(vi)) {
        if (vi == gClipVI || vi == besides) continue;
        UHandle panel = VIGetPanelHeap(vi);
        if (panel && PanelWindow(panel)) return true;
    }
    return false;
}

extern "C" void CheckEmptyTestSet(void) {
    if (PanelOpenBesides(nullptr)) return;
    WPostQuit();
}

extern "C" void CloseLaunchQuitWinds(void) { gAppManagers.closeLaunchWindow(); }

void AppInstallMain(void) {
    WAppHooks app{};
    app.appMain = WMain;
    WAppSetHooks(app);
    EngineHooks hooks{};
    hooks.serveQueuedUserEvents = ServeQueuedUserEvents;
    hooks.appResFile = AppResFile;
    EngineSetHooks(hooks);
    AppManagers managers{};
    managers.menuCommand = MenuCommand;
    managers.handleBlinkEvent = [](int32 timer) { HandleBlinkEvent(timer); };
    AppManagersSetHooks(managers);
    AppMenuServices menus{};
    menus.checkEmptyTestSet = CheckEmptyTestSet;
    AppMenuSetHooks(menus);
    MenuKeyHooks menuKeys{};
    menuKeys.getApplicationString = GetApplicationString;
    MKeySetHooks(menuKeys);
}

void AppInstallServices(const char *appFileName) {
    // The managers read the program name and call these services from their
    // first step on; the engine reads its hooks when it starts.
    SetAppFileName(appFileName);
    ExecInstallPlatformHooks();
    MGInitAppGlobals(&gMGAppGlobals, gAppFileName);
    RTInstallTypesHooks();
    WInstallPlatformHooks();
    WInstallDisplayHooks();
    ShellInstallPlatformServices();
    WInstallEngineHooks();
    WInstallLoaderHooks();
    ObjInstallEngineServices();
    CtlInstallServices();
    GraphInstallServices();
    ShellInstallEngineHooks();
    HelpInstallServices();
    AppInstallMain();
}
