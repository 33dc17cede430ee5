// The TCP nodes of compiled code: covers of the network manager
// (platform/qbnet.h) that suspend the calling clump while an operation is
// pending (mgErrNetInProgress) and resume it from the completion procedure,
// which fills the node's wait record (runtime/rtrecords.h). Connections and
// listeners made here are closed when the calling top-level VI stops.
// Execution threads; completions come on whichever thread drains the
// network manager's queue.
#pragma once

#include "platform/manager.h"
#include "platform/qbnet.h"
#include "runtime/rtrecords.h"

extern "C" {
// Connects from the local port to the address (null or empty: this host)
// and the remote port. The new connection goes to wr->connection (also
// while pending) and *connection.
// Returns: mgNoErr (registered for closing); mgErrNetInProgress (the clump
// in wr->qe is queued again by the completion); the resolve or connect
// error (wr->qe and wr->connection cleared).
MgErr TCPOpenConCover(TCPWaitRec *wr, int32 timeout, const int16 *localPort, const int16 *remotePort,
                      NCRefnum *connection, LStrHandle address);
// A listener on the port, any address; registered for closing.
MgErr TCPCreateListenCover(const int16 *port, NCRefnum *listener);
// Waits for a connection on wr->listener (timeout *wr->timeout, none when
// null); fills the connection, peer port and peer address outputs. A
// pending wait is registered with the calling VI at once: a stop before the
// clump has finished the wait closes the connection it takes, also one
// that comes after the stop.
// Returns: mgNoErr (registered for closing); mgErrNetInProgress; the
// network manager's error or mgErrMemFull (the outputs emptied).
MgErr TCPWaitListenCover(TCPWaitRec *wr);
// After a pending open or wait has completed, on the clump's thread:
// registers the new connection for closing when wr->err is 0, else removes
// the failed open's registration; ends the wait's own registration.
// Returns mgNoErr.
MgErr TCPFinishWait(TCPWaitRec *wr);
// Reads count bytes into the string handle wr->io in the read mode of
// NCRead2; count 0 returns mgNoErr at once, a negative count mgErrArg. A
// short read leaves the string at the bytes that came.
MgErr TCPReadCover(NCRefnum connection, int32 count, int32 timeout, TCPWaitRec *wr, int32 mode);
// Writes the string (mode 1: its int32 length, big-endian, then its bytes);
// the count word *(int32 *)wr->io gets the bytes to write, then written.
MgErr TCPWriteCover(NCRefnum connection, LStrHandle data, int32 timeout, TCPWaitRec *wr, int32 mode);
// Removes the closing registration, then closes the connection or listener
// (its pending operations complete with mgErrNetClosed).
MgErr TCPCloseConCover(NCRefnum connection);
}
