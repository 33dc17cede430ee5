// Proxy callees: the VIs (kind 9) that stand in this process for a VI of
// another program reached over TCP. Compiled code calls one natively like
// any subVI; its code sends the call to the other program and resumes the
// caller with the outputs when the reply comes. The shared code, the data
// spaces, the call's send and its end live here.
#pragma once

#include "server/asyncref.h"
#include "server/callbyref.h"

struct ConnInfo;

// Run phases of a proxy callee's entry element while it serves a caller.
enum : int32 {
    kPxCalleeCallOut = 0x10,  // the call was sent; the reply resumes it
    kPxCalleeReplied = 0x11,  // the reply is in; the caller may go on
};

extern "C" {
// Finds or makes the proxy callee called name (the remote VI's name, "@"
// and the machine's name). connPane, when given, becomes its connector
// pane. *dsh gets its own data space, or a new one when it is reentrant.
// Returns: mgNoErr; mgErrArg for a pane that is no connector pane or a VI
// of that name that is no proxy callee; kVIErrTypeMismatch when the
// pane differs while another reference holds it for calling; mgErrMemFull
// (a VI made here is gone).
MgErr GetPxCalleeVI(ConstPStr name, ConstTDPtr connPane, UHandle *vi, UHandle *dsh);
// Makes a new proxy callee runnable: an empty connector pane when it has
// none and its own data space running the shared proxy code. Registered as
// the server's pxCalleeCompile. Returns: mgNoErr; mgErrMemFull.
MgErr PxCalleeCompile(UHandle vi);
void DisposePxCalleeVI(UHandle vi);
// Disposes of a clone data space of a reentrant proxy callee.
void DisposePxCalleeDS(UHandle vi, UHandle dsh);
// A new clone data space of a reentrant proxy callee.
// Returns: mgNoErr; mgErrArg for a VI that is not a reentrant proxy
// callee; mgErrMemFull.
MgErr GetPxCalleeReentrantDS(UHandle vi, UHandle *dsh);
void MakePxCalleeReentrant(UHandle vi);

// The proxy code's C routine: sends the call of the entry's owner, or,
// resumed by the reply, leaves the entry and gives the caller back.
QBCodeAddr PxCalleeRunProc(DataSpace *ds, QE *qe);
// The reset of a proxy callee: qe leaves the entry; a call that is out for
// the caller being reset is reset on the other side too, and one posted but
// not yet sent is not sent (it ends as a reset on the other side would).
QBCodeAddr PxCalleeResetProc(DataSpace *ds, QE *qe);

// Sends the call of the caller inside dsh's entry through ref. Any thread:
// the send is posted to the user-interface thread, which owns the
// connections; a send that fails there ends the call with its error.
// Returns: mgNoErr; mgErrMemFull when the post fails (nothing sent).
MgErr TSCall(VIRef ref, UHandle dsh);
// Ends the call out through ref: its error and text go to the caller's
// status record and the caller is resumed; with unlink the data space's
// operation leaves its list and is freed. A reference that does not
// resolve only prints a debug line.
void FinishPxCallee(VIRef ref, MgErr err, ConstPStr errText, int32 unlink);
// Asks the other side to reset the call of the operation (posted to the
// user-interface thread like TSCall); a request that cannot go out ends the
// call there with mgErrNetClosed.
void TSSendResetDown(AsyncRef *op);
// Delivers an error stop reported by the other side to the code of the
// caller inside dsh's entry.
void PxCalleeDoErrorStop(UHandle dsh, MgErr err);
}

// The operation of the call out of dsh; null when none.
AsyncRef *PxCalleeOp(UHandle dsh);
// The user-interface thread's halves of TSCall and TSSendResetDown, run by
// the server's posted event.
void PxCalleeSendCall(VIRef ref, UHandle dsh);
void PxCalleeSendResetDown(uint32 opCookie);
// A reply to a call read on a client connection: the outputs, an error
// stop or the end of a reset. Other messages are dropped.
void TSClientMessage(ConnInfo *c);
// A client connection is closing: every call out on it ends with
// mgErrNetClosed.
void TSClientConnClosing(ConnInfo *c);
