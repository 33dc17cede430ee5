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
#include "tests/app/exampleapp.h"

namespace {

class VisaApp : public ExampleApp {
protected:
    EnvGuard vxi{"VXIPNPPATH", QB_VISA_ROOT};
    EnvGuard ld{"LD_LIBRARY_PATH", nullptr};
};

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
        RunExample(QB_VISA_EXAMPLE_VI, shown, [&] {
            UHandle list = DSNewHClr(4);
            if (VGetAllOpenSessions(list) == 0) memcpy(&sessionsLeft, *list, 4);
            DSDisposeHandle(list);
        });
    });
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(shown, "QUARBIT,SIMULATED INSTRUMENT,5,1.0");
    EXPECT_EQ(sessionsLeft, 0);
}
