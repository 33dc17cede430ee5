// Proxy callers: the VIs (kind 8) through which a reference that is not
// native calls its VI on behalf of a TCP client or of C code. Each such
// reference, while reserved for calling, owns one data space of its VI's
// proxy caller with a parameter table; a call fills the table, starts that
// data space at top level, and its code enters the real VI as a subVI; the
// end of the run (or its reset or error stop) reaches the operation of kind
// 4 that the call was started with. User-interface thread, but for the
// proxy caller's code, which runs on an execution thread.
#pragma once

#include "server/asyncref.h"
#include "server/callbyref.h"

struct VIRefObj;

extern "C" {
// Finds or makes the proxy caller of vi (named by the VI's name and
// ".ProxyCaller") and gives it a new data space for one reference.
// Returns: mgNoErr with *pxVI and *dsh; mgErrArg for a VI that is bad or
// must be recompiled first; mgErrMemFull (a proxy caller made here is gone).
MgErr NewPxCallerClient(UHandle vi, UHandle *pxVI, UHandle *dsh);
// Disposes of a reference's data space of the proxy caller, and of the
// proxy caller with its last one.
void DisposePxCallerClient(UHandle pxVI, UHandle dsh);

// The engine's hooks: the end of a proxy caller's run (reset when it was
// reset), its error stop, and its reset (a reference's data space, or every
// running one for the proxy caller's own).
void PxCallerDone(UHandle dsh, int32 reset);
void PxCallerErrorNotify(UHandle vi, UHandle dsh, MgErr code);
void ResetPxCaller(UHandle dsh);

// The parameter table of the next call through ref, its entries as first
// made. Returns: mgNoErr with *table; kVIErrRefInvalid; mgErrArg for
// another application's or a native reference; kVIErrReservation when it
// is not reserved for calling; kVIErrNotIdle while a call runs.
MgErr VIRefGetVIParamTable(VIRef ref, PTAB **table);
// Starts the call through ref with the table as filled; completion runs
// with the operation when the call ends (state kVIRefDoneSuccessful,
// kVIRefDoneReset) or stops on an error (kVIRefDoneErrorStop).
// Returns: mgNoErr with *op; the errors of VIRefGetVIParamTable; the
// engine's refusal of the run (*op null).
MgErr VIRefStartNonNativeCall(VIRef ref, AsyncCompletion completion, AsyncRef **op);
// Ends a call: the operation leaves its application's list and its
// completion runs with the state. Returns: mgNoErr; kVIErrRefInvalid when
// its reference no longer resolves (the completion still runs).
MgErr VIRefNotifyCallDone(AsyncRef *op, int32 state);
}

// Reserves viro for non-native calls of the real data space realDS: its
// proxy caller's data space and its operation of kind 4.
// Returns: mgNoErr; NewPxCallerClient's errors (nothing left made).
MgErr PxCallerReserve(VIRefObj *viro, UHandle realDS);
// Gives the reservation up. A call still running is reset and keeps what
// it uses (its operation, its data space and, when disposeRealDS is set,
// the real data space, which is a clone of a reentrant VI) until its run
// ends.
void PxCallerUnreserve(VIRefObj *viro, bool disposeRealDS);
// Disposes of the data space of a call that ended after its reference gave
// it up (posted by the end of the run; a data space no longer waiting for
// that is left alone).
void PxCallerDisposeEnded(UHandle dsh);
// The reference's pending operation of kind 4; null when it has none.
AsyncRef *PxCallerOp(UHandle dsh);
// The connector pane that the calls of op are made with: the proxy
// caller's own copy, alive as long as op, whether or not op's reference
// still resolves. Null for an operation that is no non-native call's.
ConstTDPtr PxCallerConnPane(const AsyncRef *op);

// Registers the hooks above as the engine's; the program does it before the
// engine starts.
void ServerInstallEngineHooks();
