// Automation refnums (refnum kind 7): the manager keeps the registries that
// refnum checks consult, but this system offers no automation server, so
// every operation that would reach an automation object answers
// kAutomationNotAvailable (runtime/automation.h, which also holds the
// automation type of an object-manager id and the comparison of two ids).
// Started and stopped by the application's start-up and shut-down; compiled
// VIs reach AutoOpen .. AutoPropGet through the run-time table.
#pragma once

#include <atomic>

#include "platform/cookie.h"
#include "platform/manager.h"
#include "types/typedesc.h"

// The registries while the manager is started, else null: the jar of
// automation refnums, whose payload is pointer-sized and which nothing in
// this system fills; and the list of refnum data, an AZ handle of a count
// and that many pointers to AZ pointer blocks (count 0, room for one).
extern std::atomic<MagicCookieJar> gAutoRefnumJar;
extern UHandle gAutoRefnumDataList;

// The list of refnum data as it lies in its handle.
struct AutoRefnumDataList {
    int32 count;
    UPtr data[1];
};

extern "C" {
// Starts the manager: makes the jar and the data list. A second start does
// nothing. Returns: mgNoErr; mgErrMemFull when either cannot be made
// (nothing is then left made and the manager stays stopped).
MgErr InitAutomation(void);
// Stops the manager: frees the jar and the data list. Stopping a stopped
// manager does nothing. Returns mgNoErr.
MgErr UnInitAutomation(void);
// Whether value is a live automation refnum: a cookie of the jar while the
// manager is started; never 0. Any thread.
bool AutoRefIsARefNum(uint32 value);
// Frees every non-null pointer of the data list, then the list. Returns
// mgNoErr.
MgErr AMFreeRefnumDataList(UHandle list);
// The automation type of a refnum descriptor's object-manager id
// (AMGetAutoTypeFromOMId); 0 for a descriptor too short to hold a name.
int32 AMGetAutoType(ConstTDPtr td);
// kAutomationNotAvailable for automation type 1, else mgNoErr.
int32 AMGetCleanupProc(int32 autoType);
int32 AMValidTD(int32 unused, int32 autoType);
// Every operation on an automation object: kAutomationNotAvailable.
int32 AMOpenRefnum(void);
int32 AMCloseRefnum(void);
// The standardisation of an automation refnum descriptor (registered with
// the loader's descriptor walk): kAutomationNotAvailable.
int32 AMStandardize(ConstTDPtr td);

// Run-time routines of compiled VIs (run-time table slots 1620-1624); each
// answers kAutomationNotAvailable and changes nothing. A null refnum
// storage for AutoOpen or AutoClose is a broken invariant.
int32 AutoOpen(int32 unused, uint32 *refnum);
int32 AutoClose(uint32 *refnum, int32 autoType);
int32 AutoInvoke(void);
int32 AutoPropSet(void);
int32 AutoPropGet(void);
}
