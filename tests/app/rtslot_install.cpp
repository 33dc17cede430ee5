// Linked into the tests of lower layers that call routines through their
// run-time table slots: makes the generated table the engine's table before
// any test runs, as the program does at start-up.
#include "app/rttable.h"

namespace {

const bool gInstalled = (ShellInstallRTTable(), true);

}  // namespace
