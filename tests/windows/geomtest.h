// Shared by the tests of window geometry and placement: the program's
// start-up on screen 0 of the test server with a preference file of the
// test's own (kept across a restart, removed after the test), windows whose
// event procedure records what reaches it, and a pump through one-pass main
// loops. Include it after tests/windows/xtest.h and the project's headers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "tests/windows/eventlog.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"

namespace geomtest {

// What a geometry test looks at of an event a window's procedure was given.
struct Delivered {
    WindHandle window;
    int32 what;
    intptr_t where;
};

// The recorded events of the kinds a test looks at, in order.
inline std::vector<Delivered> LogOf(std::initializer_list<int32> kinds) {
    std::vector<Delivered> out;
    for (const SeenEvent &s : SeenEvents())
        for (int32 k : kinds)
            if (s.event.what == k) out.push_back({s.window, k, s.event.where});
    return out;
}

inline bool SameRect(const Rect &a, const Rect &b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline std::string Text(const Rect &r) {
    return "{" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) +
           ", " + std::to_string(r.right) + "}";
}

}  // namespace geomtest

// Each test runs the program's start-up on screen 0 and shuts it down after.
class GeomTest : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        SeenEvents().clear();
    }
    void TearDown() override {
        WShutDown(nullptr, nullptr);
        WForgetShellRects();
        if (!prefPath_.empty()) {
            unlink(prefPath_.c_str());
            unlink((prefPath_ + ".bak").c_str());
        }
        XDisplayTest::TearDown();
    }
    // Starts up with a preference file holding the lines; with no lines and
    // no file asked for, without a preference file (nothing can be written).
    void StartUp(const std::string &prefLines = "", bool withFile = false) {
        if (!prefLines.empty() || withFile) {
            char name[] = "/tmp/qbwindgeomXXXXXX";
            int fd = mkstemp(name);
            ASSERT_GE(fd, 0);
            std::string text = prefLines.empty() ? "! window geometry test\n" : prefLines;
            ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
            close(fd);
            if (!prefPath_.empty()) unlink(prefPath_.c_str());
            prefPath_ = name;
        }
        Run();
    }
    // Shuts down and starts a new run with the same preference file.
    void Restart() {
        WShutDown(nullptr, nullptr);
        Run();
    }
    // Identifies the preference file's present contents: a write replaces
    // the file, so the number changes with every write; 0 without a file.
    unsigned long PrefFileId() const {
        struct stat st {};
        if (prefPath_.empty() || stat(prefPath_.c_str(), &st) != 0) return 0;
        return (unsigned long)st.st_ino;
    }
    WindHandle Make(int32 style, Rect rect, int32 show = 0) {
        WindHandle w = WCreate(style, "test"_ps, RecordEvent, &rect, 0, show, 0);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Runs single passes of the main loop until done holds (or 5 s pass).
    bool LoopUntil(const std::function<bool()> &done) {
        return PumpUntil(done, [] {
            while (gXDoor.XPending(gDisplay)) WMainLoop(0);
        });
    }
    std::string prefPath_;

private:
    void Run() {
        args_ = {"quarbit", "-pref", prefPath_, "-display", ScreenName(0)};
        argv_.clear();
        for (auto &a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        WForgetShellRects();
        ASSERT_EQ(WStartUpTo(int32(args_.size()), argv_.data(), WLevel::complete, nullptr, nullptr), mgNoErr);
        ASSERT_NE(gDisplay, nullptr);
        SeenEvents().clear();
    }
    std::vector<std::string> args_;
    std::vector<char *> argv_;
};
