// Stand-in for the window timers: the empty timer list. On the
// user-interface thread.
#include "windows/windstandin.h"

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

UHandle gWTimerList = nullptr;

namespace {

constexpr const char *kDBSource = "window";

}  // namespace

extern "C" MgErr WInitTimers(void) {
    if (gWTimerList) return mgNoErr;
    gWTimerList = AZNewHClr(sizeof(int32));
    if (!gWTimerList) {
        DBAssert(kDBSource, __LINE__, "cannot allocate the window-timer list");
        return mgErrMemFull;
    }
    return mgNoErr;
}

extern "C" void WFinishTimers(void) {
    if (gWTimerList) AZDisposeHandle(gWTimerList);
    gWTimerList = nullptr;
}
