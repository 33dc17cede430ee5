// The IEEE 488.2 run-time routines: one entry that compiled VIs reach every
// IEEE 488.2 call of the board-level interface (instruments/gpib.h) through by
// a selector, with the address lists, result lists and data of the call
// record, and an asynchronous wait for a service request. Both work on the
// board's unit under gGPIBMutex and report through the call record and a
// status array as the GPIB run-time routines (instruments/gpibrt.h) do.
#pragma once

#include "instruments/gpibrt.h"

// The selectors of GPIB4882, each naming its IEEE 488.2 call; 17, 35 and
// any other number name none.
enum GPIB4882Selector : int32 {
    kGPIB4882AllSpoll = 10,
    kGPIB4882DevClear = 11,
    kGPIB4882DevClearList = 12,
    kGPIB4882EnableLocal = 13,
    kGPIB4882EnableRemote = 14,
    kGPIB4882FindLstn = 15,
    kGPIB4882FindRQS = 16,
    kGPIB4882PassControl = 18,
    kGPIB4882PPoll = 19,
    kGPIB4882PPollConfig = 20,
    kGPIB4882PPollUnconfig = 21,
    kGPIB4882RcvRespMsg = 22,
    kGPIB4882ReadStatusByte = 23,
    kGPIB4882Receive = 24,
    kGPIB4882ReceiveSetup = 25,
    kGPIB4882ResetSys = 26,
    kGPIB4882Send = 27,
    kGPIB4882SendCmds = 28,
    kGPIB4882SendDataBytes = 29,
    kGPIB4882SendIFC = 30,
    kGPIB4882SendList = 31,
    kGPIB4882SendLLO = 32,
    kGPIB4882SendSetup = 33,
    kGPIB4882SetRWLS = 34,
    kGPIB4882TestSRQ = 36,
    kGPIB4882TestSys = 37,
    kGPIB4882Trigger = 38,
    kGPIB4882TriggerList = 39,
    kGPIB4882WaitSRQ = 40,
};

// GPIB4882's result when a send's data string is missing (the number the
// interface has always given it; a missing list or received string gives
// mgErrDevParam).
constexpr MgErr kGPIB4882ErrNoSendData = 31;

// FindLstn's room: the addresses its result list holds for each primary
// address of its list.
constexpr int32 kGPIBListenersPerPad = 30;

extern "C" {

// Runs the IEEE 488.2 call that selector names on board, with the call
// record's fields as arguments: address list (rec->addressList, a DS handle
// of {int32 count, int16 address words}), result list (rec->resultList, the
// same form), data string (rec->dataString), count (rec->count), listener
// limit or line sense (rec->limit), address word (rec->address), end mode,
// termination or data line (rec->mode). First the board is opened or set
// back to the default time-out (made controller-in-charge unless the
// selector is SendIFC), and interface clear is sent once with remote enabled
// unless the selector is SendIFC, which does that itself.
// Outputs: the status word (ibsta's low 16 bits) and error code in rec and
// statusArray; FindRQS, PPoll, ReadStatusByte, TestSRQ and WaitSRQ put their
// result in rec->result; rec->count receives ibcnt after a list call with
// results, FindRQS and a send, and the listeners found or bytes received
// after FindLstn and a receive. An address list is grown by one word for its
// end during the call and put back; a result list ends with one entry per
// address (FindLstn: per listener found, at most kGPIBListenersPerPad per
// address and never more than the limit); a received string ends as long as
// what was received. Selectors 17, 35 and unknown ones report status 0.
// Returns: mgNoErr; mgErrMemFull without a unit or when a list or string
// cannot be sized; mgErrDevParam (38) when the address list, result list or
// a receive's data string is missing; kGPIB4882ErrNoSendData when a send's
// data string is missing. Those return at once, with nothing reported.
MgErr GPIB4882(int32 board, UHandle statusArray, int32 selector, GPIBCallRec *rec);

// Waits for a device on board to assert SRQ, polled by compiled code: each
// call tests SRQ (rec->result gets TestSRQ's result) and is done when SRQ is
// asserted or the test fails (error code iberr). Otherwise phase 1 starts the
// wait with a deadline of the default time-out (none for 0), phase 2 polls it
// until the deadline passes (status 0xC000 added, error code 6), phase 3
// stops it with the status as it is; phase 0 and a poll without a deadline
// wait on. While not done the not-done flag is set and nothing is reported.
// Returns: mgNoErr; mgErrMemFull without a unit; the status array's resize
// error.
MgErr GPIB4882WaitSRQ(int32 board, UHandle statusArray, GPIBCallRec *rec);
}
