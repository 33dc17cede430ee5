// The transfer record that heads every control's area in a VI's data space:
// its flags, the record's mutex (named by a 32-bit id) and its options,
// with the creation and disposal of the mutex, the flag setter that compiled
// code calls, and a guard that holds the mutex for a scope. Execution
// threads write a control's value under that mutex; the panel's displays and
// draws read it under the same guard (controls/displayval.h).
#pragma once

#include "platform/manager.h"
#include "platform/qbthread.h"

// The record's head, native: three uint32 words, then the value slots, the
// first (the operand) at AlignDatum(type, area offset + kDCOTransferHeadSize).
struct DCOTransferRec {
    uint32 flags;          // kDCOTransfer... bits
    uint32 opRights;       // id of the record's mutex; 0 when it has none
    uint32 execOnlyFlags;  // kDCOOption... bits
};
static_assert(sizeof(DCOTransferRec) == 12);
constexpr int32 kDCOTransferHeadSize = int32(sizeof(DCOTransferRec));

// Transfer flags.
constexpr uint32 kDCOTransferOperandUnread = 0x2;    // the diagram has not read the operand
constexpr uint32 kDCOTransferSlotUnshown = 0x4;      // the display has not shown the transfer slot
constexpr uint32 kDCOTransferNoRefresh = 0x10;       // do not refresh the display
constexpr uint32 kDCOTransferRefreshClosed = 0x20;   // refresh even while the window is closed
// Options word.
constexpr uint32 kDCOOptionCopyUnchanged = 0x2;
constexpr uint32 kDCOOptionRefreshAtOnce = 0x400;

extern "C" {
// With create non-zero in a threaded application: makes the record's mutex
// and stores its id in opRights (a record that already has a live one keeps
// it). With create zero: destroys the mutex opRights names and clears the
// word. Unthreaded, opRights stays 0. A null record does nothing.
// Returns: mgNoErr; mgErrMemFull when the mutex or its id cannot be made
// (opRights is then 0).
MgErr InitDisposeDCOOpDataFlags(DCOTransferRec *rec, int32 create);
// Sets (set non-zero) or clears the bits of the record's transfer flags under
// its mutex. A null record does nothing.
void SetDCOOpDataFlags(DCOTransferRec *rec, uint32 bits, int32 set);
// The mutex the id names; null for 0, a stale id or a forged one.
ThMutex DCOTransferMutex(uint32 opRights);
}

// Holds the record's mutex for a scope; a record without one (unthreaded, or
// a stale id) locks nothing. The id is read once, when the guard is made.
class DCOTransferGuard {
public:
    explicit DCOTransferGuard(const DCOTransferRec *rec)
        : guard_(rec ? DCOTransferMutex(rec->opRights) : nullptr) {}
    DCOTransferGuard(const DCOTransferGuard &) = delete;
    DCOTransferGuard &operator=(const DCOTransferGuard &) = delete;

private:
    ThMutexGuard guard_;
};
