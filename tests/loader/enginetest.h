// Shared by the test programs that run against a started engine: an
// environment that starts it once for the whole program (with no preference
// file), the text of the program's own path, an environment that also
// opens the application resource file and records the error dialogs and
// alerts, the user events of runs kept for the test's thread, and made VIs
// opened from a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exec/exechooks.h"
#include "loader/loaderstartup.h"
#include "exec/linker.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/linkinfo.h"
#include "loader/loader.h"
#include "platform/occur.h"
#include "platform/qbrsrc.h"
#include "tests/loader/loadshelltest.h"
#include "tests/platform/waitlimit.h"
#include "tests/vilib/vilibtest.h"

// Starts the engine in SetUp as "quarbit -pref ''" and shuts it down in
// TearDown.
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char program[] = "quarbit", pref[] = "-pref", none[] = "";
        char *argv[] = {program, pref, none, nullptr};
        ASSERT_EQ(LoaderStartUp(3, argv, nullptr, nullptr), mgNoErr);
    }
    void TearDown() override { EXPECT_EQ(LoaderShutDown(nullptr, nullptr), mgNoErr); }
};

// The text of the running program's path.
inline std::string ProgramText() {
    char text[kFMaxPathText];
    EXPECT_EQ(FAppCStr(text), mgNoErr);
    return text;
}

// The application resource file while an AppFileEnvironment runs, and the
// alerts and error dialogs recorded, as text.
inline RsrcFileRefnum gAppFile = kNoRsrcFile;
inline std::vector<std::string> gAlerts;

// A one-button alert of the loader (gLoaderShellServices.oneButtonAlert),
// recorded.
inline void RecordAlert(int32 valueType, const void *message, ConstPStr, int32, int32) {
    gAlerts.push_back(AlertText(valueType, message));
}
inline void RecordErrDialog(MgErr err, ConstPStr message) {
    gAlerts.push_back("[error " + std::to_string(err) + "] " + PStrText(message));
}

// The engine started, with the resource file at appFile open in gAppFile and
// answered by the appResFile hook, and the error dialogs recorded in
// gAlerts. A test program adds hooks of its own in AddHooks.
class AppFileEnvironment : public EngineEnvironment {
public:
    explicit AppFileEnvironment(std::string appFile) : fAppFile(std::move(appFile)) {}
    void SetUp() override {
        EngineEnvironment::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        PathGuard app{fAppFile};
        ASSERT_EQ(ROpenFile(app, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        hooks.errDialog = RecordErrDialog;
        AddHooks(hooks);
        fSaved = EngineSetHooks(hooks);
    }
    void TearDown() override {
        EngineRestoreHooks(fSaved);
        EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
        EngineEnvironment::TearDown();
    }

protected:
    virtual void AddHooks(EngineHooks &) {}

private:
    std::string fAppFile;
    EngineHooks fSaved{};
};

// Loads the VI file at file under name with LoadInstrument, with the file
// globals set around the call as LoadVIByName sets them; around(true) runs
// just before LoadInstrument and around(false) just after. Returns
// LoadInstrument's answer.
inline int32 LoadVIFile(const std::string &file, const std::string &name, UHandle *vi, int32 flags = 0,
                        const std::function<void(bool)> &around = nullptr) {
    FPath path = nullptr;
    EXPECT_EQ(FTextToPath(file.data(), int32(file.size()), &path), mgNoErr);
    RsrcFileRefnum ref = kNoRsrcFile;
    EXPECT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr) << file;
    gCurrentVIRf = ref;
    gCurrentVIPath = path;
    const std::string pname = PStrOf(name);
    if (around) around(true);
    const int32 result = LoadInstrument(path, flags, P(pname), ref, vi, false);
    if (around) around(false);
    gCurrentVIRf = kNoRsrcFile;
    gCurrentVIPath = nullptr;
    return result;
}

// The object published under name in class cls; null when none.
inline UHandle PublicObject(const std::string &name, uint32 cls) {
    const std::string pname = PStrOf(name);
    int32 row = 0;
    return PublicPresent(P(pname), cls, &row) ? reinterpret_cast<UHandle>(LinkRowAt(row)->object) : nullptr;
}

// The user events a run posts from the engine's threads, kept for the test's
// thread: RunEvents::Post is the engine's postUserEvent hook, and
// ServeDone waits for the end of a run (user event kUEvtDone) and serves it.
struct RunEvents {
    struct Event {
        int32 code;
        intptr_t a1;
        std::thread::id poster;
    };
    static inline std::mutex lock;
    static inline std::condition_variable posted;
    static inline std::deque<Event> queue;

    static intptr_t Post(intptr_t window, int32 code, intptr_t a1, intptr_t, intptr_t, intptr_t, intptr_t, int32,
                         int32) {
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back({code, a1, std::this_thread::get_id()});
        posted.notify_all();
        return window;
    }
    static void Clear() {
        std::lock_guard<std::mutex> guard(lock);
        queue.clear();
    }
    // The end of a run posted meanwhile, taken off the queue: the run's data
    // space, or null when none is there.
    static UHandle TakeDone() {
        std::lock_guard<std::mutex> guard(lock);
        Event e{};
        return TakeDoneLocked(&e) ? reinterpret_cast<UHandle>(e.a1) : nullptr;
    }
    // Serves the end of a run, posted by a thread of the engine; false at
    // the deadline. With checkOccurrences, the wait checks occurrences every
    // millisecond, as the main loop does between events: what signal
    // handlers fire (the network manager's SIGIO) is served only there.
    static bool ServeDone(std::chrono::milliseconds deadline = kHangTime,
                          bool checkOccurrences = false) {
        Event e{};
        {
            std::unique_lock<std::mutex> guard(lock);
            auto done = [&] { return TakeDoneLocked(&e); };
            const auto end = std::chrono::steady_clock::now() + deadline;
            for (;;) {
                const auto slice = checkOccurrences ? std::chrono::steady_clock::now() + std::chrono::milliseconds(1)
                                                    : end;
                if (posted.wait_until(guard, std::min(slice, end), done)) break;
                if (std::chrono::steady_clock::now() >= end) return false;
                guard.unlock();
                ChkOccurrences();
                guard.lock();
            }
        }
        EXPECT_NE(e.poster, std::this_thread::get_id()) << "the run ended on an engine thread";
        DoneService(reinterpret_cast<UHandle>(e.a1));
        return true;
    }

private:
    // With lock held: takes the first end of a run off the queue into *e;
    // false when none is there.
    static bool TakeDoneLocked(Event *e) {
        for (auto at = queue.begin(); at != queue.end(); ++at)
            if (at->code == kUEvtDone) {
                *e = *at;
                queue.erase(at);
                return true;
            }
        return false;
    }
};

// Made VIs copied from the folder made into a scratch folder and opened
// without their panels, their runs' user events posted to RunEvents; closed
// and purged, and the engine's hooks put back, at the end of the scope or by
// Close. With resetStep, the engine's reset wait is served from the test's
// thread too: its dialog is "shown" (dlgLoad gives one) and each pass of the
// wait runs resetStep.
struct MadeVIs {
    ScratchDir dir;
    std::vector<UHandle> vis;  // in the order named; null where one did not open
    UHandle vi = nullptr;      // the first
    EngineHooks saved{};
    // files: the name of each made VI in made and the name of its copy.
    MadeVIs(const std::string &made, std::initializer_list<std::pair<std::string, std::string>> files,
            void (*resetStep)(intptr_t) = nullptr) {
        EngineHooks hooks{};
        hooks.postUserEvent = RunEvents::Post;
        if (resetStep) {
            hooks.dlgLoad = [](int32, ConstPStr) -> intptr_t { return 1; };
            hooks.dlgBoxStep = resetStep;
        }
        saved = EngineSetHooks(hooks);
        RunEvents::Clear();
        for (const auto &[from, file] : files) {
            std::filesystem::copy_file(made + "/" + from, dir / file);
            const std::string text = dir / file;
            FPath path = nullptr;  // the VI keeps it
            EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &path), mgNoErr);
            UHandle opened = nullptr;
            EXPECT_EQ(OpenInstrument(path, &opened, 0), 0) << file;
            vis.push_back(opened);
        }
        if (!vis.empty()) vi = vis[0];
    }
    ~MadeVIs() { Close(); }
    MadeVIs(const MadeVIs &) = delete;
    MadeVIs &operator=(const MadeVIs &) = delete;
    void Close() {
        for (UHandle &v : vis)
            if (v) CloseInstrument(v, 0, 0, 0);
        vis.clear();
        vi = nullptr;
        PurgeTestSet(0);
        EngineRestoreHooks(saved);
    }
    UHandle dsh(size_t i = 0) const { return VIGetOwnDS(vis[i]); }
};
