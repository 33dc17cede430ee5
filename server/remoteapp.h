// Remote applications: an application reference to another program's VI
// server, reached over a client connection. Each (address, port) has one
// remote application object, shared by every application reference to it;
// its operations table turns each reference operation into a request whose
// reply completes an asynchronous operation. User-interface thread only.
#pragma once

#include <vector>

#include "server/asyncref.h"
#include "server/viref_internal.h"

struct ConnInfo;
struct NCCompletion;

// Bits of a remote application's flags.
enum : uint32 {
    kTSAppReleased = 0x1,   // its last application reference went while VI references use it
    kTSAppResolving = 0x2,  // its machine name is being looked up; no address or connection yet
};

// A remote application object: the operations table (the base's ops is
// kTSAppOps), its name pointing at machine, its outstanding operations and
// its connection's cookie (0 once the connection has closed).
struct TSAppRefObj : QBAppObj {
    int32 cookieCount;  // application-reference cookies naming it
    int32 viRefCount;   // VI references opened through it
    int32 holds;        // routines on the stack using it; it is not freed meanwhile
    int32 ipAddr;       // the address in network order, as the network manager holds it
    int32 port;
    uint8 machine[256]; // the machine's name (Pascal string)
};

extern "C" {
// Opens an application reference to machine (a Pascal string) at port: the
// empty name is this application (kThisAppRef, at once).
// A caller that can wait (completion and op given) gets
// mgErrNetInProgress and *op at once: the machine name is looked up on a
// thread of its own, and op's completion gets the reference in value1 and
// the error (the lookup's, the connect's, the hello's) in error.
// Returns: mgNoErr and *ref; mgErrNetInProgress with *op; for a caller
// that cannot wait, mgErrArg when the connection is not ready (nothing
// left), the name lookup's error (mgErrNetBadAddress, mgErrNetTimeout ...)
// or the connect's error; mgErrMemFull. *ref is 0 on every error.
MgErr QBAppRefGetByTCP(ConstPStr machine, int32 port, QBAppRef *ref, AsyncCompletion completion, AsyncRef **op);
// Finds the remote application of the machine's address and port while its
// connection lasts, or makes one and starts connecting; either way a new
// application-reference cookie names it.
// With completion and outOp the lookups run on a thread of their own (see
// QBAppRefGetByTCP); without, they run here, each within the lookup limit.
// Returns: as QBAppRefGetByTCP (*op made only for mgErrNetInProgress, and
// only when op is not null). On an error nothing made here is left.
MgErr NewAppRefObjByTCP(ConstPStr machine, int32 port, TSAppRefObj **obj, QBAppRef *cookie,
                        AsyncCompletion completion, AsyncRef **op);
}

// The operations table of remote applications.
extern const AppOpTable kTSAppOps;

// True when app is a remote application object.
inline bool IsTSApp(const QBAppObj *app) { return app && app->ops == kTSAppOps; }

// Starts the connect of a client connection (state kTSConnecting).
// Returns: mgNoErr when connected at once (the hello is queued and reading
// has started); mgErrNetInProgress (TSConnectCallback follows); the
// connect's error.
MgErr TSEstablishConnection(ConnInfo *c);
// The connect completion of a client connection, on the user-interface
// thread: the hello goes out, or every operation waiting on the remote
// application completes with the error.
void TSConnectCallback(NCCompletion *completion, uint32 refnum);
// The answer of a machine-name lookup that an open started (user event 24,
// kind kTSEvtAppRefResolved): the open goes on to an object with a
// connection, or completes with the lookup's error. An open aborted
// meanwhile only has the record freed.
void TSAppRefResolved(intptr_t record);
// The machine-name lookups of opens whose answer has not been served yet
// (also those of aborted opens): a lookup thread may still run, or its
// answer wait in the event queue.
int32 TSAppRefResolvesPending(void);
// A message read whole on a client connection (see TSClientMessage).
void TSClientAppMessage(ConnInfo *c);
// A client connection is closing with err: every operation waiting on its
// remote application completes with err, the references opened through it
// are released and the application is detached from it.
void TSAppConnClosing(ConnInfo *c, MgErr err);
// The live remote application objects, in the order they were made.
std::vector<TSAppRefObj *> TSAllRemoteApps(void);
