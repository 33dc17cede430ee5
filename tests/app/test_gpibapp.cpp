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
#include "tests/app/exampleapp.h"

namespace {

class GpibApp : public ExampleApp {};

}  // namespace

// The example runs when opened: it writes "*IDN?" to address 5 and reads the
// answer through the GPIB slots, and its indicator shows the simulated
// instrument's identification without the line feed.
TEST_F(GpibApp, TheExampleShowsTheInstrumentsIdentification) {
    std::string shown;
    const MgErr err = RunProgram([&] { RunExample(QB_GPIB_EXAMPLE_VI, shown); });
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
