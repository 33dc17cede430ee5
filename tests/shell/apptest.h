// The whole program run inside a test: the services registered as the
// program's main registers them, a copy of the application resource file
// standing in for the executable (the file door's readlink of
// /proc/self/exe), a temporary folder of the test's own (TMPDIR) and a
// preference file of the test's own; WRunApp with the real WMain or with a
// body run between InitApp and UnInitApp. Include after the X fixture.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exec/callchain.h"
#include "loader/loader.h"
#include "objects/objservices.h"
#include "platform/qberrors.h"
#include "platform/qbfile_sys.h"
#include "platform/qbhooks.h"
#include "platform/qbpath.h"
#include "runtime/rtinstall.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "shell/shellservices.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/winservices.h"
#include "windows/wrunapp.h"
#include "windows/wstartup.h"
#include "tests/shell/alertclick.h"

namespace apptest {

// The file that stands in for the executable.
inline std::string gExecutable;

inline ssize_t FakeReadlink(const char *path, char *buf, size_t size) {
    if (strcmp(path, "/proc/self/exe") == 0 && !gExecutable.empty()) {
        size_t n = std::min(size, gExecutable.size());
        memcpy(buf, gExecutable.data(), n);
        return ssize_t(n);
    }
    return kDefaultFileSys.readlink(path, buf, size);
}

// The names of the steps reported, in order ("!" before a failed one).
inline std::vector<std::string> gSteps;

// Called with each step's name as it is reported (null: nothing), so that
// a test can act between two steps.
inline std::function<void(const std::string &)> gAfterStep;

inline void RecordStep(const char *routine, MgErr err, void *) {
    gSteps.push_back(std::string(err ? "!" : "") + routine);
    if (gAfterStep) gAfterStep(routine);
}

inline std::function<void()> gBody;

// The application body for a test: the start-up, the test's body, the
// shut-down.
inline MgErr BodyMain() {
    if (MgErr err = InitApp()) return err;
    gBody();
    UnInitApp();
    return mgNoErr;
}

inline void InstallServices() {
    static bool done = false;
    if (done) return;
    done = true;
    AppInstallServices("quarbit");
}

inline int32 OpenFileCount() {
    int32 n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d)) n++;
        closedir(d);
    }
    return n;
}

inline std::vector<std::string> FolderEntries(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A folder of the test's own with the executable's copy, the temporary
// folder (named by the preference "tmpdir" and TMPDIR) and the preference
// file; removed at the end.
struct AppFolder {
    std::string dir, tmp, exe, prefs;
    std::string savedTmp;
    bool hadTmp = false;
    AppFolder() {
        char text[] = "/tmp/qbappXXXXXX";
        EXPECT_NE(mkdtemp(text), nullptr);
        dir = text;
        tmp = dir + "/tmp";
        exe = dir + "/quarbit";
        prefs = dir + "/prefs";
        mkdir(tmp.c_str(), 0700);
        std::ifstream in(QB_APP_RESOURCE_FILE, std::ios::binary);
        std::ofstream out(exe, std::ios::binary);
        out << in.rdbuf();
        SetPrefs("");
        if (const char *t = getenv("TMPDIR")) {
            hadTmp = true;
            savedTmp = t;
        }
        setenv("TMPDIR", tmp.c_str(), 1);
        gExecutable = exe;
        gFileSys.readlink = FakeReadlink;
    }
    ~AppFolder() {
        gFileSys = kDefaultFileSys;
        gExecutable.clear();
        if (hadTmp)
            setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // The preference file: the temporary folder, then the lines given.
    void SetPrefs(const std::string &lines) const {
        std::ofstream out(prefs);
        out << "*tmpdir: " << tmp << "\n" << lines;
    }
};

// Whether the user of FileDialogCanceller cancels the file dialogs it sees; a
// test that answers the file dialog itself turns it off (and back on, with
// CancellingFileDialogs), on the program's thread, once the launch's dialog
// is gone. The user holds gCancelTurn while it looks for a dialog and
// cancels it, so turning it off waits for a look already begun; then the
// program takes what the user sent as the root loop does. The user types
// Escape again while the dialog stays, so on a busy machine a second key
// may still be on its way when the first has ended the dialog: the modal
// dialog the test shows next would take it.
inline std::atomic<bool> gCancelFileDialogs{true};
inline std::mutex gCancelTurn;
struct CancellingFileDialogs {
    explicit CancellingFileDialogs(bool on) : was(gCancelFileDialogs.exchange(on)) {
        if (on) return;
        {
            std::lock_guard<std::mutex> lookEnded(gCancelTurn);
        }
        if (!gDisplay) return;
        XSync(gDisplay, False);
        while (XPending(gDisplay)) WMainLoop(0);
    }
    ~CancellingFileDialogs() { gCancelFileDialogs.store(was); }
    CancellingFileDialogs(const CancellingFileDialogs &) = delete;
    CancellingFileDialogs &operator=(const CancellingFileDialogs &) = delete;
    bool was;
};

// Serves the end of the launch, queued at start-up, before a body that
// shows dialogs: without a document the launch asks for one with the file
// dialog (cancelled from the screen) and quits, which would end every modal
// loop at once. The launch's end is queued before the body runs, so one
// serving of the queue reaches it; that it did is checked by its quit,
// which is then forgotten. A second Escape that the canceller typed while
// the dialog was going is served here too, with no dialog to take it, where
// later it would answer the first modal dialog the body shows.
inline void ServeLaunchEnd() {
    AppServeEvents(-1);
    EXPECT_NE(gWQuitFlag.load(), 0) << "the launch did not end";
    gWQuitFlag = 0;
    CancellingFileDialogs settled(false);
}

// While it lives, a user at the screen cancels each file dialog the program
// shows there (the one a launch without documents asks for a VI with), from
// a connection of its own (alertclick.h), while gCancelFileDialogs holds.
class FileDialogCanceller {
public:
    explicit FileDialogCanceller(const std::string &display) {
        thread_ = std::thread([this, display] {
            Display *d = XOpenDisplay(display.c_str());
            if (!d) return;
            alertclick::IgnoreErrors(d);
            while (!stop_.load()) {
                {
                    std::lock_guard<std::mutex> turn(gCancelTurn);
                    if (gCancelFileDialogs.load()) {
                        if (alertclick::CancelFileDialog(d, 100)) cancelled_++;
                        continue;
                    }
                }
                poll(nullptr, 0, 20);
            }
            XCloseDisplay(d);
        });
    }
    ~FileDialogCanceller() {
        stop_.store(true);
        thread_.join();
    }
    FileDialogCanceller(const FileDialogCanceller &) = delete;
    FileDialogCanceller &operator=(const FileDialogCanceller &) = delete;
    int cancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> cancelled_{0};
    std::thread thread_;
};

// The file dialogs the last RunApp cancelled.
inline int gFileDialogsCancelled = 0;

// Opens the VI file as the program opens a document (OpenInstrument with
// flags): the VI, or null when its path or its opening failed, which fails
// the test.
inline UHandle OpenVIFile(const std::string &file, int32 flags) {
    FPath path = nullptr;  // OpenInstrument takes it over
    EXPECT_EQ(FTextToPath(file.data(), int32(file.size()), &path), mgNoErr) << file;
    UHandle vi = nullptr;
    if (path) EXPECT_EQ(OpenInstrument(path, &vi, flags), 0) << file;
    EXPECT_NE(vi, nullptr) << file;
    return vi;
}

// Runs the program on the display's screen (the first by default) with the
// documents given; body (when set) runs between InitApp and UnInitApp in
// place of WMain. A file dialog shown meanwhile is cancelled from the
// screen (FileDialogCanceller).
inline MgErr RunApp(const AppFolder &folder, std::vector<std::string> documents = {},
                    std::function<void()> body = nullptr, int screen = 0) {
    InstallServices();
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    display = display.substr(0, display.rfind('.')) + "." + std::to_string(screen);
    FileDialogCanceller canceller(display);
    std::vector<std::string> args = {folder.exe, "-pref", folder.prefs, "-display", display};
    for (auto &d : documents) args.push_back(d);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    gSteps.clear();
    gBody = std::move(body);
    WAppHooks hooks{};
    hooks.appMain = gBody ? BodyMain : WMain;
    WAppHooks saved = WAppSetHooks(hooks);
    // A quit that ended an earlier run in this process would end this run's
    // first modal loop (the launch's file dialog) before anyone answers it.
    gWQuitFlag = 0;
    AppSetStartUpReport(RecordStep, nullptr);
    MgErr err = WRunApp(int32(args.size()), argv.data(), RecordStep, nullptr);
    AppSetStartUpReport(nullptr, nullptr);
    WAppRestoreHooks(saved);
    gBody = nullptr;
    gFileDialogsCancelled = canceller.cancelled();
    return err;
}

}  // namespace apptest
