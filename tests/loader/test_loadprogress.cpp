// The progress procedure of a top-level load: the dialog opens on the first
// search after the top-level name, its texts follow the reports at most
// every 500 ms per kind (a stepped clock), and the user's presses become the
// decisions the loader acts on, with the question after "Stop...". The
// dialog is a recording fake of the shell's dialog services.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "exec/virecbits.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "platform/qbtime.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/platformtest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// What the fake dialog was asked, one line a call, and what the user does.
struct FakeDialog {
    std::vector<std::string> calls;
    std::deque<int32> presses;   // items pressed, one per event pass
    int32 passes = 0;            // dlgBoxStep calls
    int32 threeButtonAnswer = 3;
    std::string question;
    std::vector<std::string> buttons;
    bool loadFails = false;
    LoaderDlgItemProc proc = nullptr;
    void *refcon = nullptr;
} gDlg;

uint32 gNow = 1000;
uint32 Clock() { return gNow; }

std::string Str(ConstPStr s) { return s ? std::string(reinterpret_cast<const char *>(s + 1), s[0]) : "(null)"; }
constexpr intptr_t kFakeDlg = 0x5150;

LoaderShellServices FakeServices() {
    LoaderShellServices s{};
    s.dlgLoad = [](int32 id, LoaderDlgItemProc proc, void *refcon) -> intptr_t {
        gDlg.calls.push_back("load " + std::to_string(id));
        if (gDlg.loadFails) return 0;
        gDlg.proc = proc;
        gDlg.refcon = refcon;
        return kFakeDlg;
    };
    s.dlgSetTitle = [](intptr_t, ConstPStr t) { gDlg.calls.push_back("title " + Str(t)); };
    s.dlgMove = [](intptr_t, int32 h, int32 v) {
        gDlg.calls.push_back("move " + std::to_string(h) + " " + std::to_string(v));
    };
    s.dlgShow = [](intptr_t) { gDlg.calls.push_back("show"); };
    s.dlgUnload = [](intptr_t d) { gDlg.calls.push_back(d == kFakeDlg ? "unload" : "unload?"); };
    s.dlgBoxStep = [](intptr_t) -> int32 {
        gDlg.passes++;
        if (gDlg.presses.empty()) return 0;
        const int32 item = gDlg.presses.front();
        gDlg.presses.pop_front();
        gDlg.proc(gDlg.refcon, item);
        return 1;
    };
    s.dlgDisableTextSelection = [](intptr_t, int32 item) { gDlg.calls.push_back("fixed " + std::to_string(item)); };
    s.dlgSetItemText = [](intptr_t, int32 item, ConstPStr t) {
        gDlg.calls.push_back("text " + std::to_string(item) + " " + Str(t));
    };
    s.dlgGrayControl = [](intptr_t, int32 item, int32 state) {
        gDlg.calls.push_back("state " + std::to_string(item) + " " + std::to_string(state));
    };
    s.dlgSetBoolText = [](intptr_t, int32 item, ConstPStr t) {
        gDlg.calls.push_back("button " + std::to_string(item) + " " + Str(t));
    };
    s.threeButtonAlert = [](int32 type, const void *msg, ConstPStr b1, ConstPStr b2, ConstPStr b3, int32 def,
                            int32 h, int32 v) -> int32 {
        gDlg.question = AlertText(type, msg);
        gDlg.buttons = {Str(b1), Str(b2), Str(b3), std::to_string(def), std::to_string(h), std::to_string(v)};
        return gDlg.threeButtonAnswer;
    };
    s.closeLaunchQuitWinds = [] { gDlg.calls.push_back("close launch"); };
    s.updateWindows = [] {};
    return s;
}

class LoadProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        gDlg = FakeDialog{};
        gNow = 1000;
        savedClock_ = SetMilliSecsSource(Clock);
        ASSERT_TRUE(gLoaderShellServices.installLoadProgress());
        installed_ = true;
    }
    void TearDown() override {
        if (installed_) gLoaderShellServices.uninstallLoadProgress(true);
        SetMilliSecsSource(savedClock_);
    }
    // The calls made since the last look.
    std::vector<std::string> Calls() {
        std::vector<std::string> c = std::move(gDlg.calls);
        gDlg.calls.clear();
        return c;
    }
    // The top-level VI reported and a first subVI loaded.
    void StartLoad() {
        EXPECT_EQ(LoadProgress(P(PStrOf("Top.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn);
        EXPECT_EQ(LoadProgress(P(PStrOf("Sub.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn);
    }
    void Uninstall() {
        gLoaderShellServices.uninstallLoadProgress(true);
        installed_ = false;
    }

    LoaderShellScope shell_{FakeServices()};
    MilliSecsSource savedClock_ = nullptr;
    bool installed_ = false;
};

using Lines = std::vector<std::string>;

// Loading alone never opens the dialog; the first search after the top-level
// name opens it at (150, 150), titled with that name, and shows the folder,
// the count and the item that was loading.
TEST_F(LoadProgressTest, TheDialogOpensOnTheFirstSearch) {
    EXPECT_EQ(SearchProgress(P(PStrOf("Top.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn)
        << "the first report only names the top-level VI";
    EXPECT_EQ(LoadProgress(P(PStrOf("A.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn);
    gNow += 1000;
    EXPECT_EQ(LoadProgress(P(PStrOf("B.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn);
    EXPECT_EQ(Calls(), Lines{});
    EXPECT_EQ(LoadProgressState()->loaded, 2);

    PathGuard folder("/vis/lib");
    EXPECT_EQ(SearchProgress(nullptr, folder, kRsrcKindQBCC), kLoadGoOn);
    EXPECT_EQ(Calls(), (Lines{"close launch", "load 6306", "title Top.vi", "move 150 150", "fixed 1", "fixed 2",
                              "fixed 6", "fixed 7", "text 6 Loading:", "show", "state 5 0", "text 2 /vis/lib",
                              "text 7 2 Loaded", "text 1 B.vi", "state 2 0", "state 3 0", "state 4 0",
                              "button 3 Ignore Control"}));
    EXPECT_GE(gDlg.passes, 1) << "the dialog serves its events";
    // A second search of the same kind of file keeps the button's title.
    EXPECT_EQ(SearchProgress(nullptr, folder, kRsrcKindQBCC), kLoadGoOn);
    EXPECT_EQ(Calls(), Lines{"text 2 /vis/lib"});
    Uninstall();
    EXPECT_EQ(Calls(), Lines{"unload"});
}

// A loading report within 500 ms of the last shown one changes no text but
// counts, becomes the current item shown by the next update, and still lets
// the dialog serve its events; at 500 ms the texts follow.
TEST_F(LoadProgressTest, LoadingUpdatesWaitForTheInterval) {
    StartLoad();
    PathGuard folder("/vis");
    SearchProgress(nullptr, folder, kRsrcKindQBIN);
    EXPECT_EQ(LoadProgress(P(PStrOf("C.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn);
    EXPECT_EQ(Calls().back(), "text 7 3 Loaded") << "Top.vi, Sub.vi and C.vi";
    gNow += 499;
    const int32 passes = gDlg.passes;
    PathGuard file("/vis/D.vi");
    EXPECT_EQ(LoadProgress(P(PStrOf("D.vi")), file, kRsrcKindQBIN), kLoadGoOn);
    EXPECT_EQ(Calls(), Lines{});
    EXPECT_GT(gDlg.passes, passes);
    EXPECT_EQ(LoadProgressState()->loaded, 4);
    EXPECT_EQ(Str(LoadProgressState()->current), "/vis/D.vi");
    gNow += 1;
    EXPECT_EQ(LoadProgress(P(PStrOf("E.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn);
    EXPECT_EQ(Calls(), (Lines{"text 1 E.vi", "text 7 5 Loaded"}));
}

// Ignore and Browse answer only a search; a loading report answers go on.
// Each press applies to its own report: the next one goes on again.
TEST_F(LoadProgressTest, PressesBecomeTheDecisionsOfSearches) {
    StartLoad();
    PathGuard folder("/vis");
    SearchProgress(nullptr, folder, kRsrcKindQBIN);
    const struct {
        int32 press;
        bool search;
        int32 decision;
    } cases[] = {
        {kProgressItemIgnore, true, kLoadIgnore}, {kProgressItemBrowse, true, kLoadBrowse},
        {kProgressItemIgnore, false, kLoadGoOn},  {kProgressItemBrowse, false, kLoadGoOn},
        {kProgressItemCurrent, true, kLoadGoOn},  {0, true, kLoadGoOn},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.press) + (c.search ? " searching" : " loading"));
        gDlg.presses = {c.press};
        gNow += 1000;
        EXPECT_EQ(c.search ? SearchProgress(nullptr, folder, kRsrcKindQBIN)
                           : LoadProgress(P(PStrOf("X.vi")), nullptr, kRsrcKindQBIN),
                  c.decision);
        EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), kLoadGoOn) << "the press is used up";
    }
    EXPECT_TRUE(gDlg.question.empty());
}

// "Stop..." asks whether to open the top-level VI without what is missing:
// "Continue Loading" answers 0 for that report and loading goes on; "No"
// stops, and stays the answer of every later report; "Yes" opens without.
TEST_F(LoadProgressTest, StopAsksAndAStopStays) {
    const struct {
        int32 button;
        int32 first, later;
    } cases[] = {
        {3, kLoadContinue, kLoadGoOn},
        {2, kLoadStop, kLoadStop},
        {1, kLoadOpenWithout, kLoadOpenWithout},
    };
    for (bool search : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(c.button) + (search ? " searching" : " loading"));
            if (!installed_) ASSERT_TRUE(gLoaderShellServices.installLoadProgress());
            installed_ = true;
            StartLoad();
            PathGuard folder("/vis");
            SearchProgress(nullptr, folder, kRsrcKindQBIN);
            gDlg.question.clear();
            gDlg.threeButtonAnswer = c.button;
            gDlg.presses = {kProgressItemStop};
            gNow += 1000;
            EXPECT_EQ(search ? SearchProgress(nullptr, folder, kRsrcKindQBIN)
                             : LoadProgress(P(PStrOf("X.vi")), nullptr, kRsrcKindQBIN),
                      c.first);
            EXPECT_EQ(gDlg.question,
                      "Some subVIs or controls have not been loaded yet. Do you want to open Top.vi without them?");
            EXPECT_EQ(gDlg.buttons, (Lines{"Yes", "No", "Continue Loading", "1", "-32768", "-32768"}));
            gDlg.question.clear();
            const int32 passes = gDlg.passes;
            EXPECT_EQ(LoadProgress(P(PStrOf("Y.vi")), nullptr, kRsrcKindQBIN), c.later);
            EXPECT_EQ(SearchProgress(nullptr, nullptr, 0), c.later);
            EXPECT_TRUE(gDlg.question.empty()) << "asked once";
            if (c.later != kLoadGoOn) EXPECT_EQ(gDlg.passes, passes) << "a stop answers at once";
            Uninstall();
        }
    }
}

// A dialog that cannot be loaded leaves the load without questions; a new
// top-level load starts afresh.
TEST_F(LoadProgressTest, WithoutTheDialogTheLoadGoesOn) {
    gDlg.loadFails = true;
    StartLoad();
    PathGuard folder("/vis");
    EXPECT_EQ(SearchProgress(nullptr, folder, kRsrcKindQBIN), kLoadGoOn);
    EXPECT_EQ(LoadProgress(P(PStrOf("C.vi")), nullptr, kRsrcKindQBIN), kLoadGoOn);
    EXPECT_EQ(gDlg.passes, 0);
    EXPECT_FALSE(gLoaderShellServices.installLoadProgress()) << "a nested load";
    Uninstall();
    EXPECT_EQ(Calls(), (Lines{"close launch", "load 6306"}));
    ASSERT_TRUE(gLoaderShellServices.installLoadProgress());
    installed_ = true;
    EXPECT_EQ(LoadProgressState()->loaded, 0);
    EXPECT_EQ(LoadProgressState()->topName[0], 0);
}

// The ignore button names the kind of file searched for.
TEST_F(LoadProgressTest, TheIgnoreButtonNamesTheKindSearchedFor) {
    StartLoad();
    PathGuard folder("/vis");
    const struct {
        uint32 kind;
        const char *text;  // null: unchanged
    } cases[] = {
        {kRsrcKindQBIN, "Ignore SubVI"}, {kRsrcKindQBSB, "Ignore QBSB"}, {kRsrcKindQBSB, nullptr},
        {kRsrcKindXFun, "Ignore Library"}, {0, nullptr}, {kRsrcKindQBCC, "Ignore Control"},
    };
    for (const auto &c : cases) {
        Calls();
        gNow += 1000;
        SearchProgress(nullptr, folder, c.kind);
        Lines calls = Calls();
        const std::string last = calls.empty() ? "" : calls.back();
        if (c.text)
            EXPECT_EQ(last, std::string("button 3 ") + c.text);
        else
            EXPECT_EQ(last.rfind("button", 0), std::string::npos) << last;
    }
}

}  // namespace
