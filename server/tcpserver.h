// The VI server over TCP: the listener on "server.tcp.port", the access
// check of every caller, and the requests of other programs turned into the
// local VI server's operations on their behalf (never marked local, so every
// remote guard applies). Property requests are answered in the network
// completions; opening references and methods wait for the root event loop
// (user event 24). Started by the application's start-up, stopped by the
// quit; user-interface thread only.
#pragma once

#include "platform/manager.h"
#include "windows/eventq.h"

// Kinds of user event 24 (its first argument).
enum : int32 {
    kTSEvtAccept = 0,     // listener: accept the connections waiting
    kTSEvtGetVIRef = 1,   // cookie, data, length, uID
    kTSEvtResetDown = 2,  // cookie, uID
    kTSEvtAppMethod = 3,  // cookie, data, length, uID
    kTSEvtVIMethod = 4,   // cookie, data, length, uID
    kTSEvtPxCallerEnd = 5,  // the proxy caller data space of a call that ended after its reference went
    kTSEvtPxCalleeCall = 6,       // a proxy callee's call to send: reference, data space
    kTSEvtPxCalleeResetDown = 7,  // a proxy callee's call to reset: its operation's cookie
    kTSEvtAppRefResolved = 8,     // a remote application's machine name looked up: the lookup's record
};

extern "C" {
// Sets up logging, the connection table and, with "server.tcp.enabled" on,
// the listener. Returns: mgNoErr; mgErrMemFull; the listener's error
// (printed; start-up goes on).
MgErr InitTCPServer(void);
// Turns the server off, closing every server connection gracefully, and
// stops the log.
void TCPServerShutDown(void);
// Closes what the server left at the end of the application (connections
// whose bye could not be written, the tables and the hand-off occurrence).
void FinishTCPServer(void);
// Turns listening on or off. Returns: mgNoErr (also with nothing to do);
// the network manager's error of creating the listener or waiting on it.
// Side effects: the change is logged; turning on hands the TCP access list
// to the access checker; turning off closes every server connection
// gracefully (client connections stay).
MgErr TSSetServerStatus(int32 on);
// The number of connections (0 before start-up).
int32 TSServerActive(void);
// Closes a connection (by cookie): err 0 writes the bye first and closes
// once it has gone; else at once with that error. Returns 1 for a
// connection never connected or unknown, else 0.
int32 TSCloseConnection(uint32 conn, MgErr err);
// User event 24.
void TSHandlePostedEvent(const WEvent *event);
}
