// VISA reads and writes that compiled VIs call: a string moved between a VI
// and a session, started with the library's asynchronous entry points and
// polled later, so that no execution thread waits for the instrument, or
// done at once when the layer is synchronous. Execution threads only.
#pragma once

#include "instruments/gpibrt.h"
#include "platform/manager.h"

// The VISA statuses a transfer ends with besides the library's own.
enum : int32 {
    kVisaErrTmo = int32(0xBFFF0015),         // the session's time-out passed: the job was stopped
    kVisaErrQueueError = int32(0xBFFF003B),  // a start the library queued without a job
};

extern "C" {

// One step of a transfer on the session refnum: a read (read non-zero) of
// up to count bytes into str, or a write of str's bytes. rec is the record
// compiled code keeps for the transfer (the GPIB routines' record; its
// first four fields): err receives the transfer's VISA status, phase says
// what to do (kGPIBPhaseSync or kGPIBPhaseAsync start, the layer's mode
// deciding; kGPIBPhasePoll looks for the completion once; kGPIBPhaseAbort
// stops the transfer; any other does nothing), notDone is 1 while the
// transfer runs, deadline is when the session's time-out has passed
// (0xFFFFFFFF: never). *byteCount receives the bytes moved once the
// transfer is done, never more than asked for (0 until then). A read that
// ends leaves str holding exactly the bytes read; a read whose library
// count exceeds what was asked for leaves str as it was. While a transfer
// runs its string is pinned (see MMPinHandle), so that the VI can neither
// move nor free it under the library. Once the deadline has passed, a
// poll that finds no completion stops the transfer (status 0xBFFF0015); a
// completion found by that poll keeps its own status.
// Returns: 0; the load error; kVisaErrInvObject for a refnum that is not
// live (the record untouched, *byteCount 0); mgErrMemFull when str cannot
// be sized, is null or cannot be pinned; the error of the final resize.
int32 VisaAsyncIO(uint32 refnum, LStrHandle str, uint32 count, uint32 *byteCount, GPIBCallRec *rec, int32 read);
// VisaAsyncIO reading up to count bytes into buffer.
int32 VisaRead(uint32 refnum, LStrHandle buffer, uint32 count, uint32 *bytesRead, GPIBCallRec *rec);
// VisaAsyncIO writing data's bytes.
int32 VisaWrite(uint32 refnum, LStrHandle data, uint32 *bytesWritten, GPIBCallRec *rec);
}
