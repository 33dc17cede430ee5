// The run-time library's VISA refnum test once instrument I/O has
// registered its own: sessions of both VISA kinds, asked from any thread.
#include <gtest/gtest.h>

#include <thread>

#include "instruments/visastandin.h"
#include "runtime/fileref.h"
#include "runtime/rtservices.h"

namespace {

TEST(VisaStandIn, BothVisaKindsAskTheLiveSessions) {
    RTUpperServices before = RTUpperSetHooks(RTUpperDefaultHooks());
    InstrSetVisaSession(0x60001, true);
    EXPECT_FALSE(FPIsARefnum(0x60001, kRefKindVisa, 0)) << "not registered yet";
    InstrInstallRTStandIns();
    bool visa = false, ivi = false, other = true;
    std::thread([&] {
        visa = FPIsARefnum(0x60001, kRefKindVisa, 0);
        ivi = FPIsARefnum(0x60001, kRefKindIVI, 0);
        other = FPIsARefnum(0x60002, kRefKindVisa, 0);
    }).join();
    EXPECT_TRUE(visa);
    EXPECT_TRUE(ivi);
    EXPECT_FALSE(other);
    EXPECT_FALSE(FPIsARefnum(0x60001, kRefKindAutomation, 0));
    InstrSetVisaSession(0x60001, false);
    EXPECT_FALSE(FPIsARefnum(0x60001, kRefKindVisa, 0));
    InstrResetVisaSessions();
    RTUpperRestoreHooks(before);
}

}  // namespace
