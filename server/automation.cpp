// The automation manager (automation.h): its registries and the operations
// that a system without an automation server answers.
#include "server/automation.h"

#include <cstddef>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/automation.h"
#include "runtime/omid.h"

std::atomic<MagicCookieJar> gAutoRefnumJar{nullptr};
UHandle gAutoRefnumDataList = nullptr;

namespace {

constexpr const char kDBSource[] = "automation";

// The bytes of a refnum descriptor up to the first character of its class
// name: size and code, the kind word and the name's length.
constexpr int32 kAutoIdNameStart = 8;

int32 gInitAutomation = 0;

}  // namespace

extern "C" MgErr InitAutomation(void) {
    if (gInitAutomation) return mgNoErr;
    MagicCookieJar jar = MCNewBigJar(kMCDefaultPayloadSize);
    UHandle list = jar ? AZNewHClr(int32(sizeof(AutoRefnumDataList))) : nullptr;
    if (!list) {
        MCDisposeJar(jar);
        return mgErrMemFull;
    }
    gAutoRefnumDataList = list;
    gAutoRefnumJar.store(jar, std::memory_order_release);
    gInitAutomation = 1;
    return mgNoErr;
}

extern "C" MgErr UnInitAutomation(void) {
    if (!gInitAutomation) return mgNoErr;
    MCDisposeJar(gAutoRefnumJar.exchange(nullptr, std::memory_order_acq_rel));
    AMFreeRefnumDataList(gAutoRefnumDataList);
    gAutoRefnumDataList = nullptr;
    gInitAutomation = 0;
    return mgNoErr;
}

extern "C" bool AutoRefIsARefNum(uint32 value) {
    if (value == 0) return false;
    MagicCookieJar jar = gAutoRefnumJar.load(std::memory_order_acquire);
    return jar && MCIsACookie(jar, value);
}

extern "C" MgErr AMFreeRefnumDataList(UHandle list) {
    if (!list) return mgNoErr;
    // Only the pointers that lie inside the handle are read.
    const int32 size = AZGetHandleSize(list);
    int32 count = size >= int32(sizeof(int32)) ? reinterpret_cast<AutoRefnumDataList *>(*list)->count : 0;
    const int32 room = (size - int32(offsetof(AutoRefnumDataList, data))) / int32(sizeof(UPtr));
    if (count > room) count = room;
    for (int32 i = 0; i < count; i++)
        if (UPtr p = reinterpret_cast<AutoRefnumDataList *>(*list)->data[i]) AZDisposePtr(p);
    AZDisposeHandle(list);
    return mgNoErr;
}

extern "C" int32 AMGetAutoType(ConstTDPtr td) {
    if (!td || TDSize(td) < kAutoIdNameStart) return 0;
    return AMGetAutoTypeFromOMId(OMGetOMIdFromTDPtr(td));
}

extern "C" int32 AMGetCleanupProc(int32 autoType) { return autoType == 1 ? kAutomationNotAvailable : mgNoErr; }

extern "C" int32 AMValidTD(int32, int32 autoType) { return autoType == 1 ? kAutomationNotAvailable : mgNoErr; }

extern "C" int32 AMOpenRefnum(void) { return kAutomationNotAvailable; }

extern "C" int32 AMCloseRefnum(void) { return kAutomationNotAvailable; }

extern "C" int32 AMStandardize(ConstTDPtr) { return kAutomationNotAvailable; }

extern "C" int32 AutoOpen(int32, uint32 *refnum) {
    if (!refnum) DBAssert(kDBSource, __LINE__, "AutoOpen without refnum storage");
    return AMOpenRefnum();
}

// No clean-up is ever registered for an automation refnum, so closing one
// has none to remove.
extern "C" int32 AutoClose(uint32 *refnum, int32) {
    if (!refnum) DBAssert(kDBSource, __LINE__, "AutoClose without refnum storage");
    return AMCloseRefnum();
}

extern "C" int32 AutoInvoke(void) { return kAutomationNotAvailable; }

extern "C" int32 AutoPropSet(void) { return kAutomationNotAvailable; }

extern "C" int32 AutoPropGet(void) { return kAutomationNotAvailable; }
