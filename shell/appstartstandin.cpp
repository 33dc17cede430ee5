// Stand-ins for the application shell's start-up and main body: the
// application globals, and WMain running the root main loop until the
// application quits. On the user-interface thread.
#include "shell/appstartstandin.h"

#include <cctype>
#include <cstring>

#include "exec/exechooks.h"
#include "loader/loaderstartup.h"
#include "loader/loader.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "shell/appcolorstandin.h"
#include "shell/appresfile.h"
#include "shell/appstandin.h"
#include "shell/fontstandin.h"
#include "shell/shellservices.h"
#include "windows/mainloop.h"
#include "windows/textstandin.h"
#include "windows/wstartup.h"
#include "windows/wind.h"

MGAppGlobals gMGAppGlobals;

namespace {

AppStartRecord gRecord{};
PlatformStepReport gReport = nullptr;
void *gReportArg = nullptr;

}  // namespace

extern "C" void MGInitAppGlobals(MGAppGlobals *globals, const char *appFileName) {
    if (!globals) return;
    const char *name = appFileName && appFileName[0] ? appFileName : "quarbit";
    const char *slash = strrchr(name, '/');
    // Cuts at the last slash only when something follows it: "/opt/bin/Quarbit" gives "Quarbit",
    // while a name ending in a slash is kept whole.
    if (slash && slash[1]) name = slash + 1;
    // At most 1024 characters are taken, which leaves room for the terminator here and for "rc"
    // and its terminator in the 1028 bytes of prefFileName.
    size_t n = strnlen(name, sizeof globals->appName - 1);
    memcpy(globals->appName, name, n);
    globals->appName[n] = 0;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 may be.
    for (size_t i = 0; i < n; i++)
        globals->prefFileName[i] = char(tolower(static_cast<unsigned char>(name[i])));
    // The three bytes include the terminator, so "Quarbit" ends up as "quarbitrc".
    memcpy(globals->prefFileName + n, "rc", 3);
}

extern "C" void AppSetStartUpReport(PlatformStepReport report, void *arg) {
    gReport = report;
    gReportArg = arg;
}

extern "C" int32 AppStartEventCallback(WEvent *event, intptr_t /*refCon*/) {
    if (!event) return 0;
    switch (event->what) {
        case weLaunchDone:
            gRecord.launchDone++;
            return 1;
        case weQuit:
            gRecord.quit++;
            WQuit();
            return 1;
        case weOpenDocument: {
            FPath path = reinterpret_cast<FPath>(event->where);
            // The path now belongs to this callback, which disposes of it below; clearing the word
            // keeps the event from carrying a path that is gone.
            event->where = 0;
            gRecord.documents++;
            gRecord.lastDocument[0] = 0;
            // When no text can be made, the record keeps the empty string set above, and the
            // document still counts.
            if (UHandle text = PathToCString(path)) {
                strncpy(gRecord.lastDocument, reinterpret_cast<const char *>(*text),
                        sizeof gRecord.lastDocument - 1);
                // strncpy writes no terminator when the path fills the space, so the last byte is
                // set by hand.
                gRecord.lastDocument[sizeof gRecord.lastDocument - 1] = 0;
                AZDisposeHandle(text);
            }
            if (path) FDisposePath(path);
            return 1;
        }
        case weUserEvent:
            return AppEventCallback(event);
        default:
            return 0;
    }
}

extern "C" const AppStartRecord *AppStartRecordNow(void) { return &gRecord; }

extern "C" void AppStartResetRecord(void) { gRecord = AppStartRecord{}; }

extern "C" void AppVersionsStep(void) {
    RsrcFileRefnum app = gEngineHooks.appResFile();
    // The program's own file is opened only when the engine has no application resource file. The
    // flag remembers this, so that the engine's file, which others may be using, is not closed
    // below.
    const bool opened = app == kNoRsrcFile && AppOpenProgramResFile(&app) == mgNoErr;
    const MgErr err = app != kNoRsrcFile ? ReadProgramVersions(app) : mgErrRsrcNotFound;
    if (err) DBPrintf("the program's versions could not be read: error %ld; the built-in ones stay", err);
    if (opened) RCloseFile(app);
}

extern "C" MgErr WMain(void) {
    MgErr err = LoaderStartUp(gArgc, gArgv, gReport, gReportArg);
    // The text manager (for now the fonts) starts after the engine and stops
    // before it.
    bool textUp = false;
    // Each stage runs only if the one before it succeeded, and err keeps the first failure for the
    // return value.
    if (!err) {
        AppColorStep();
        AppVersionsStep();
        err = TInitText();
        textUp = err == mgNoErr;
        if (textUp) QBFontsStartUp();
    }
    if (!err) {
        gAppInitialized.store(1, std::memory_order_relaxed);
        // The callback must be in place before the main loop runs, or a weQuit served by the loop
        // would not reach WQuit through it.
        if (gAppWind) (*gAppWind)->proc = AppStartEventCallback;
        // A quit of an earlier run is forgotten.
        gWQuitFlag.store(0, std::memory_order_relaxed);
        // The hooks apply only while this loop runs; the ones in force before are put back as soon
        // as it returns.
        WMainLoopHooks before = WSetMainLoopHooks(WMainLoopHooks{WBackground, WBackgroundImportant});
        WMainLoop(1);
        WRestoreMainLoopHooks(before);
        gAppInitialized.store(0, std::memory_order_relaxed);
    }
    // Undoes the text steps in reverse order, and only if TInitText succeeded.
    if (textUp) {
        QBFontsFinish();
        TFinishText();
    }
    // Reached after a failed LoaderStartUp as well; err still holds the start-up error and is not
    // changed by the stop.
    LoaderStop(gReport, gReportArg);
    return err;
}
