// Stand-in of instrument I/O's VISA refnum test (see
// instruments/visastandin.h).
#include "instruments/visastandin.h"

#include "runtime/rtservices.h"
#include "shell/rtstandin.h"

namespace {

// VIsAVisaRefnum reads this set, which the two functions after it change.
LiveValueSet gSessions;

}  // namespace

extern "C" bool VIsAVisaRefnum(uint32 value) { return gSessions.Has(value); }
extern "C" void InstrSetVisaSession(uint32 value, bool live) { gSessions.Set(value, live); }
extern "C" void InstrResetVisaSessions(void) { gSessions.Clear(); }

// Only visaIsARefnum is assigned; every other member goes to RTUpperSetHooks as the empty braces
// initialise it.
void InstrInstallRTStandIns() {
    RTUpperServices upper{};
    upper.visaIsARefnum = VIsAVisaRefnum;
    RTUpperSetHooks(upper);
}
