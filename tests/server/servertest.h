// Shared by the tests of VI references and of properties: the whole program
// run inside the test (tests/shell/apptest.h) with the VI server's
// registrations as the program makes them, the VIs that qbvi makes from
// tests/server/vi, and helpers to open references to them, serve the posted
// events, run the program's main loop and check that a case left nothing
// behind. Include after the X fixture.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "exec/serverhooks.h"
#include "exec/virecord.h"
#include "loader/standardize.h"
#include "platform/qbpath.h"
#include "runtime/rtservices.h"
#include "server/access.h"
#include "server/serverservices.h"
#include "server/proxycaller.h"
#include "server/viref.h"
#include "server/viref_internal.h"
#include "shell/appmain.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/appsettings.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/scriptedfiledialog.h"
#include "tests/types/typestest.h"

namespace servertest {

// The options of the program's own callers: native calls, no remote guard.
constexpr uint32 kLocal = kVIRefNative | kVIRefLocal;
// A remote caller's options (native, so that it may be reserved for calling).
constexpr uint32 kRemote = kVIRefNative;

inline std::string VIFile(const std::string &name) { return std::string(QB_SERVER_VI_DIR) + "/" + name; }

inline std::vector<uint8> PStrOf(const std::string &s) {
    std::vector<uint8> p(1, uint8(s.size()));
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

// A path of the text, freed at the end of the scope.
struct TextPath {
    FPath p = nullptr;
    explicit TextPath(const std::string &text) {
        EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr) << text;
    }
    ~TextPath() {
        if (p) FDisposePath(p);
    }
    TextPath(const TextPath &) = delete;
    TextPath &operator=(const TextPath &) = delete;
    operator FPath() const { return p; }
};

// Opens a reference to the VI file of that name (in QB_SERVER_VI_DIR) by
// path; connTD, when given, is a connector pane in the compact notation.
inline MgErr OpenByPath(const std::string &name, VIRef *ref, uint32 options = kLocal, const char *connTD = nullptr) {
    TextPath path(VIFile(name));
    Bytes td = connTD ? TD(connTD) : Bytes();
    return VIRefGetByPath(kThisAppRef, path, connTD ? td.data() : nullptr, options, nullptr, ref, nullptr, nullptr,
                          nullptr);
}

inline MgErr OpenByName(const std::string &name, VIRef *ref, uint32 options = kLocal, const char *connTD = nullptr) {
    Bytes td = connTD ? TD(connTD) : Bytes();
    return VIRefGetByName(kThisAppRef, PStrOf(name).data(), connTD ? td.data() : nullptr, options, nullptr, ref,
                          nullptr, nullptr, nullptr);
}

inline UHandle InMemory(const std::string &name) { return FindVIByName(PStrOf(name).data()); }

// Serves the events queued for the application window (user events 22, 25
// and the purge among them) until none is left. A purge that leaves no
// panel open quits the program, as it should; the test's program goes on.
inline void Serve() {
    for (int i = 0; i < 100 && AppServeEvents(-1) > 0; i++) {
    }
    gWQuitFlag = 0;
}

// While it lives, the main loop's passes serve events and run execution as
// the program's main loop does; background, when given, runs in place of
// the loop's execution slice.
struct ProgramLoop {
    WMainLoopHooks before;
    WEventProc proc = WGetEventProc(gAppWind);
    explicit ProgramLoop(int32 (*background)(int32) = WBackground)
        : before(WSetMainLoopHooks(WMainLoopHooks{background, WBackgroundImportant, nullptr})) {
        WSetEventProc(gAppWind, AppEventProc);
    }
    ~ProgramLoop() {
        WSetEventProc(gAppWind, proc);
        WRestoreMainLoopHooks(before);
    }
    ProgramLoop(const ProgramLoop &) = delete;
    ProgramLoop &operator=(const ProgramLoop &) = delete;
};

// Closes and purges every VI the case left in memory but the clipboard VI.
inline void PurgeAll() {
    Serve();
    for (int i = 0; i < 10 && gTestSet; i++) {
        CloseInstrument(gTestSet, 0, 0, 1);
        PurgeTestSet(0);
        Serve();
    }
}

// The program's registrations and settings for one test: the VI server's
// services as the program installs them, calls and properties enabled, the
// exported-VI list open to every VI; everything put back at the end.
class ServerApp : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        apptest::InstallServices();
        saved_.managers = gAppManagers;
        saved_.server = gServerServices;
        saved_.upper = gRTUpperServices;
        saved_.standardize = gStandardizeHooks;
        saved_.engine = gEngineHooks;
        saved_.menu = gAppMenuServices;
        ServerInstallEngineHooks();
        ServerInstallServices();
    }
    void TearDown() override {
        AppManagersRestoreHooks(saved_.managers);
        ServerRestoreHooks(saved_.server);
        RTUpperRestoreHooks(saved_.upper);
        TDStandardizeRestoreHooks(saved_.standardize);
        EngineRestoreHooks(saved_.engine);
        AppMenuRestoreHooks(saved_.menu);
        XDisplayTest::TearDown();
    }

    // Runs body in the program with the preference lines given (the server
    // switches on unless they say otherwise), then closes every VI the body
    // left; the body's references must all be released by then.
    void Run(const std::function<void()> &body, const std::string &prefs = "") {
        apptest::AppFolder folder;
        folder.SetPrefs(prefs);
        prefsFile_ = folder.prefs;
        const MgErr err = apptest::RunApp(folder, {}, [&] {
            // The launch's question for a VI is answered at once (cancelled)
            // by a scripted file dialog, whatever the body does meanwhile.
            scripteddialog::ScriptedFileDialog scripted;
            ScopedValue<int32> calls(gQBConfigSettings.viCallsEnabled, 1);
            ScopedValue<int32> vi(gQBConfigSettings.viPropertiesEnabled, 1);
            ScopedValue<int32> app(gQBConfigSettings.appPropertiesEnabled, 1);
            body();
            PurgeAll();
        });
        EXPECT_EQ(err, mgNoErr);
    }

    // Runs a case twice and checks that the second run leaves as many
    // handles in use as it found once its VIs are purged (the first fills
    // the program's caches: the last top-level folder, the search path's).
    void NoLeak(const std::function<void()> &oneCase) {
        oneCase();
        PurgeAll();
        if (::testing::Test::HasFailure()) return;
        const LiveHandleCounts before = CountLiveHandles();
        oneCase();
        PurgeAll();
        EXPECT_EQ(CountLiveHandles(), before) << "handles left behind";
    }

    std::string prefsFile_;

private:
    struct {
        AppManagers managers;
        ServerServices server;
        RTUpperServices upper;
        StandardizeHooks standardize;
        EngineHooks engine;
        AppMenuServices menu;
    } saved_{};
};

}  // namespace servertest
