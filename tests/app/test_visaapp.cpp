// The VISA layer in the whole program, run inside the test on the test
// server with the program's own registrations (ProgramInstallServices) and
// the project's own VISA library found below $VXIPNPPATH: the start-up's
// "PInit" step starts the layer and its undoing "VUnInitVisa" closes every
// session and unloads the library; and the VISA example
// (examples/visa/VisaIdentify.vi), opened as the program opens a document
// with the preference gpib.simulate on, shows the simulated instrument's
// identification in its string indicator.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/programservices.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "instruments/sbdoor.h"
#include "instruments/visa.h"
#include "instruments/visa_internal.h"
#include "loader/loader.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "runtime/fileref.h"
#include "shell/appmain.h"
#include "windows/mainloop.h"
#include "windows/textrec.h"
#include "windows/wind.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

namespace {

const std::string kPrefs = "*gpib.simulate: True\n";

class VisaApp : public XDisplayTest {
protected:
    // Runs the program as its main does once ProgramInstallServices has
    // registered every layer's services, with body between InitApp and
    // UnInitApp, on screen 0 of the test server, the start-up's steps
    // recorded; the simulated board is chosen by the program's preferences,
    // and the door is put back after.
    MgErr RunProgram(const std::function<void()> &body) {
        static const bool installed = (ProgramInstallServices("quarbit"), true);
        (void)installed;
        ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, nullptr};
        apptest::AppFolder folder;
        folder.SetPrefs(kPrefs);
        std::string screen = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        screen = screen.substr(0, screen.rfind('.')) + ".0";
        std::vector<std::string> args = {folder.exe, "-pref", folder.prefs, "-display", screen};
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        apptest::gBody = body;
        apptest::gSteps.clear();
        AppSetStartUpReport(apptest::RecordStep, nullptr);
        WAppHooks hooks{};
        hooks.appMain = apptest::BodyMain;
        WAppHooks saved = WAppSetHooks(hooks);
        const MgErr err = WRunApp(int32(args.size()), argv.data(), nullptr, nullptr);
        WAppRestoreHooks(saved);
        AppSetStartUpReport(nullptr, nullptr);
        apptest::gBody = nullptr;
        return err;
    }

    // Serves X input and queued events with one-pass main loops until done
    // holds; false after timeoutMs.
    bool Serve(const std::function<bool()> &done, int timeoutMs = 10000) {
        return PumpUntil(done, [] { WMainLoop(0); }, timeoutMs);
    }

    EnvGuard vxi{"VXIPNPPATH", QB_VISA_ROOT};
    EnvGuard ld{"LD_LIBRARY_PATH", nullptr};
};

// The text the first element of the VI's panel shows in its text part.
std::string ShownText(UHandle vi) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    if (!heap) return "";
    const int32 root = PanelHdrExt(reinterpret_cast<UHandle>(heap))->topObject;
    const int32 elements = ObjAt<FrontPanelObj>(heap, root)->elements;
    if (ListCount(heap, elements) < 1) return "";
    const int32 control = ObjAt<FPDCORec>(heap, ListEntry(heap, elements, 0))->ddo;
    const int32 part = FindPart(heap, control, kPartText, 0);
    if (!part) return "";
    TH text = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, part)->text.get());
    if (!text) return "";
    LStrHandle s = TGetText(text);
    return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
}

}  // namespace

// "PInit" starts the layer: a session opens (the library loads on that
// first call) and is a refnum the run-time library knows; "VUnInitVisa"
// closes it, closes the default resource manager and unloads the library.
TEST_F(VisaApp, PInitStartsTheLayerAndItsUndoingEndsIt) {
    uint32 refnum = 0;
    bool loaded = false;
    const MgErr err = RunProgram([&] {
        ASSERT_NE(gVisa.jar, nullptr) << "VisaInit ran";
        EXPECT_EQ(gVisa.lib, nullptr) << "the library loads on the first call";
        LStrHandle name = reinterpret_cast<LStrHandle>(DSNewHandle(4 + 15));
        ASSERT_NE(name, nullptr);
        (*name)->cnt = 15;
        memcpy((*name)->str, "GPIB0::5::INSTR", 15);
        EXPECT_EQ(VisaOpen(name, 0, 2000, nullptr, &refnum), 0);
        DSDisposeHandle(reinterpret_cast<UHandle>(name));
        loaded = gVisa.lib != nullptr;
        EXPECT_TRUE(FPIsARefnum(refnum, kRefKindVisa, 0));
    });
    EXPECT_EQ(err, mgNoErr);
    EXPECT_TRUE(loaded);
    const auto step = std::find(apptest::gSteps.begin(), apptest::gSteps.end(), "PInit");
    ASSERT_NE(step, apptest::gSteps.end());
    EXPECT_NE(std::find(step, apptest::gSteps.end(), "VUnInitVisa"), apptest::gSteps.end());
    EXPECT_EQ(VIsAVisaRefnum(refnum), 0);
    EXPECT_EQ(gVisa.rmSession.load(), 0u);
    EXPECT_EQ(gVisa.lib, nullptr);
    EXPECT_EQ(gVisa.jar, nullptr);
}

// The example runs when opened: through the VISA slots it opens the
// resource, writes "*IDN?" and reads the answer, each transfer polled, and
// its indicator shows the simulated instrument's identification without the
// line feed; it closes its session as it ends.
TEST_F(VisaApp, TheExampleShowsTheInstrumentsIdentification) {
    std::string shown;
    int32 sessionsLeft = -1;
    const MgErr err = RunProgram([&] {
        Display *program = gDisplay;
        const ::testing::AssertionResult reader = OpenScreen(0, kScreen24);
        gDisplay = program;
        ASSERT_TRUE(reader);
        // As the program's main loop: the application window serves the
        // user events of the run (its end, its indicator's refresh) and
        // idle time runs execution.
        WSetEventProc(gAppWind, AppEventProc);
        ScopedHooks<WMainLoopHooks> background{WSetMainLoopHooks, WRestoreMainLoopHooks,
                                               WMainLoopHooks{WBackground, WBackgroundImportant}};
        FPath path = nullptr;  // OpenInstrument takes it over
        const std::string file = QB_VISA_EXAMPLE_VI;
        ASSERT_EQ(FTextToPath(file.data(), int32(file.size()), &path), mgNoErr);
        UHandle vi = nullptr;
        ASSERT_EQ(OpenInstrument(path, &vi, 1), 0);
        ASSERT_NE(vi, nullptr);
        AtScopeEnd close([&] {
            CloseInstrument(vi, 0, 0, 0);
            PurgeTestSet(0);
        });
        EXPECT_TRUE(Serve([&] {
            shown = ShownText(vi);
            return VIExecState(vi) == kVIStateIdle && !shown.empty();
        })) << "shown \"" << shown << '"';
        UHandle list = DSNewHClr(4);
        if (VGetAllOpenSessions(list) == 0) memcpy(&sessionsLeft, *list, 4);
        DSDisposeHandle(list);
    });
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(shown, "QUARBIT,SIMULATED INSTRUMENT,5,1.0");
    EXPECT_EQ(sessionsLeft, 0);
}
