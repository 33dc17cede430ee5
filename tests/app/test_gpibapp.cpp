// The GPIB run-time routines in the whole program, run inside the test on
// the test server with the program's own registrations
// (ProgramInstallServices): the GPIB example (examples/gpib/Identify.vi),
// opened as the program opens a document with the preference gpib.simulate
// on, shows the simulated instrument's identification in its string
// indicator; and the program's shut-down closes every board's GPIB unit.
#include <functional>
#include <string>
#include <vector>

#include "app/programservices.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "instruments/gpib.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/sbdoor.h"
#include "loader/loader.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "shell/appmain.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/textrec.h"
#include "tests/platform/scopedhooks.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

namespace {

const std::string kPrefs = "*gpib.simulate: True\n";

class GpibApp : public XDisplayTest {
protected:
    // Runs the program as its main does once ProgramInstallServices has
    // registered every layer's services, with body between InitApp and
    // UnInitApp, on screen 0 of the test server; the simulated board is
    // chosen by the program's preferences, and the door is put back after.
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
        WAppHooks hooks{};
        hooks.appMain = apptest::BodyMain;
        WAppHooks saved = WAppSetHooks(hooks);
        const MgErr err = WRunApp(int32(args.size()), argv.data(), nullptr, nullptr);
        WAppRestoreHooks(saved);
        apptest::gBody = nullptr;
        return err;
    }

    // Serves X input and queued events with one-pass main loops until done
    // holds; false after timeoutMs.
    bool Serve(const std::function<bool()> &done, int timeoutMs = 10000) {
        return PumpUntil(done, [] { WMainLoop(0); }, timeoutMs);
    }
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

// The example runs when opened: it writes "*IDN?" to address 5 and reads the
// answer through the GPIB slots, and its indicator shows the simulated
// instrument's identification without the line feed.
TEST_F(GpibApp, TheExampleShowsTheInstrumentsIdentification) {
    std::string shown;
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
        const std::string file = QB_GPIB_EXAMPLE_VI;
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
    });
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(shown, "QUARBIT,SIMULATED INSTRUMENT,5,1.0");
}

// A unit left open (a device cached, a board open) when the program ends is
// closed by the shut-down: the unit is gone and the device's descriptor is
// offline.
TEST_F(GpibApp, TheShutDownClosesEveryUnit) {
    int32 dev = -1;
    const MgErr err = RunProgram([&] {
        GPIBUnit *u = GetGPIBUnit(0);
        ASSERT_NE(u, nullptr);
        dev = GetGPIBDevDescriptor(0, 5, -1, -1, -1, u);
        ASSERT_GE(dev, 0);
        EXPECT_EQ(ibwait(dev, 0), kGPIBStaCmpl);
    });
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(GPIBUnitAt(0), nullptr);
    ASSERT_GE(dev, 0);
    EXPECT_EQ(ibwait(dev, 0), kGPIBStaErr | kGPIBStaCmpl) << "offline";
}
