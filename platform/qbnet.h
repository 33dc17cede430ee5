// The network manager: TCP connections and listeners as refnums, with
// operations that never block the calling thread. Each connect, accept, read
// or write ends at once or returns mgErrNetInProgress and reports its end
// later through the completion procedure its caller passed. Sockets raise
// SIGIO when they become ready; the poll handler finishes what they allow in
// whichever thread checks occurrences. Used by the run-time TCP functions,
// the VI server and the Ethernet GPIB link.
#pragma once

#include "platform/manager.h"

struct pollfd;

// A connection or listener: a cookie of the manager's jar; 0 is never one.
typedef uint32 NCRefnum;

// An IPv4 end point. The address is kept in network byte order, as the
// system's socket calls hold it (127.0.0.1 is the bytes 127, 0, 0, 1 in
// memory); the port is a plain number in the machine's order.
struct NCAddress {
    int32 reserved;
    int32 address;
    int16 port;
    int16 reserved2;
};

// The kinds of completion.
enum : int32 {
    kNCConnectDone = 1,
    kNCAcceptDone = 2,
    kNCReadDone = 3,
    kNCWriteDone = 4,
};

// Read modes of NCRead2.
enum : int32 {
    kNCReadStandard = 0,   // the bytes wanted, or what came before the limit
    kNCReadBuffered = 1,   // all the bytes wanted or none (kept for a later read)
    kNCReadCRLF = 2,       // up to and including a CR LF, or none
    kNCReadImmediate = 3,  // whatever has arrived, once something has
};

// The part of a completion that only an accept fills.
struct NCAcceptResult {
    NCRefnum refnum;  // the new connection (0 when none)
    NCAddress peer;
};
// The part of a completion that only a read or a write fills.
struct NCTransferResult {
    int32 wanted;
    int32 done;
    void *buffer;
};

// What a completion procedure receives, cleared before it is filled.
struct NCCompletion {
    int32 kind;  // kNCConnectDone .. kNCWriteDone
    MgErr error;
    void *userData;
    union {
        NCAcceptResult accept;  // kNCAcceptDone
        NCTransferResult io;    // kNCReadDone, kNCWriteDone
    };
};

// Called with the completion and the connection's refnum (for an accept,
// the listener's), with no manager lock held, by whichever thread next
// drains the completion queue; it may call the manager again.
typedef void (*NCCompletionProc)(NCCompletion *completion, NCRefnum refnum);

// Time limits are milliseconds: -1 no limit; 0 never wait (what would have
// to wait gives mgErrNetTimeout at once); above 0 the time after which a
// pending operation completes with mgErrNetTimeout. Below -1 is mgErrArg.
// An operation that may end with mgErrNetInProgress must be given a
// completion procedure: its end is reported only through it.

extern "C" {
// Non-zero makes every translated socket error (but the "would block" ones)
// print a debug line. Starts as 0; nothing in the system sets it.
extern int32 gDbgCallBack;

// Creates the manager's three mutexes (a platform start-up step); the rest
// starts lazily with the first operation. A second call does nothing.
// Returns: mgNoErr; mgErrMemFull, nothing then left made.
MgErr NCInitInit(void);
// Closes every connection (pending operations complete with
// mgErrNetClosed), runs the completion queue and frees everything the
// manager made, its signal procedures and mutexes included; a later
// NCInitInit starts it afresh. Returns mgNoErr.
MgErr NCFinish(void);
// Starts the manager once: its jar, the poll occurrence and handler, and
// the SIGPIPE and SIGIO procedures. Every operation calls it first.
// Returns: mgNoErr; the error of the failed start, which every later call
// returns again without retrying (mgErrMemFull; mgErrArg when a signal
// procedure cannot be installed); mgErrNotEnabled before NCInitInit.
MgErr NCInit(void);

// A listening socket bound to the address (any local address when the
// address is 0) and its port, backlog 5.
// Returns: mgNoErr and the refnum; the translated socket error or
// mgErrMemFull, with *listener 0 and nothing left behind.
MgErr NCCreateListener2(const NCAddress *address, NCRefnum *listener);
// Takes the next accepted connection: mgNoErr with *connection and *peer
// when one is queued; else mgErrNetTimeout for a limit of 0, or
// mgErrNetInProgress with proc called later (kNCAcceptDone). mgErrArg for a
// limit below -1, a null proc or an invalid listener; mgErrNetAddrInUse
// while another wait is armed. *connection and *peer are cleared first.
MgErr NCWaitOnListen(NCRefnum listener, int32 limit, NCCompletionProc proc, void *userData,
                     NCRefnum *connection, NCAddress *peer);
// Closes the listener (NCClose).
MgErr NCAbortListener2(NCRefnum listener);
// Connects to remote, from local when it is given and not all 0.
// Returns: mgNoErr, connected; mgErrNetInProgress, proc called later
// (kNCConnectDone; the refnum is closed when that reports an error);
// mgErrNetTimeout for a limit of 0 when the connection is not made at once;
// else the error (mgErrNetRefused when the system names none). Only
// mgNoErr and mgErrNetInProgress store a refnum; otherwise *connection is 0.
MgErr NCConnect2(const NCAddress *local, const NCAddress *remote, NCCompletionProc proc,
                 void *userData, int32 limit, NCRefnum *connection);
// Reads up to *count bytes in the mode (kNCReadStandard ..). *count comes
// back as the bytes read when the read ends at once, else 0.
// Returns: mgNoErr; mgErrNetInProgress (proc called later, kNCReadDone);
// mgErrNetTimeout; mgErrNetClosed when the peer closed (with the bytes so
// far); mgErrArg for an invalid refnum, a negative count, a null buffer or a
// mode outside 0..3; mgErrNetBusy on a connection that is connecting,
// listening or already reading.
MgErr NCRead2(NCRefnum connection, void *buffer, int32 *count, int32 limit, NCCompletionProc proc,
              void *userData, int32 mode);
// Writes *count bytes; *count comes back as the bytes written when the
// write ends at once. Returns as NCRead2 (kNCWriteDone; mgErrNetClosed when
// the peer has gone); mgErrNetBusy while another write is pending.
MgErr NCWrite2(NCRefnum connection, const void *data, int32 *count, int32 limit,
               NCCompletionProc proc, void *userData);
// Closes a connection or listener; its pending operations complete with
// mgErrNetClosed, and a listener's queued connections are closed.
// Returns: mgNoErr; mgErrArg for a value that is not a live refnum.
MgErr NCClose(NCRefnum connection);
// For a thread that sleeps in poll until something is to be done and then
// checks occurrences (the user-interface thread's main loop), so that a
// socket's readiness wakes it at once: the sockets whose pending operation
// waits for them, each with the poll events it needs, at most max of them
// stored in fds. Returns how many there are (call again with room for them
// when that is more than max); 0 unless the poll handler runs in the calling
// thread's group.
int32 NCWaitingSockets(struct pollfd *fds, int32 max);
// Tells the manager that such a poll found one of them ready: the poll
// occurrence fires as on the input signal, and the thread's next check of
// occurrences finishes what the sockets allow.
void NCSocketsReady(void);
// Sends each write at once (on != 0) instead of holding small writes back
// until the peer has acknowledged the earlier ones: for protocols of small
// requests and replies. Returns: mgNoErr; mgErrArg for a value that is not
// a live connection; the socket's error as an MgErr when the option is
// refused.
MgErr NCSetNoDelay(NCRefnum connection, int32 on);
bool NCIsARefnum(uint32 value);
// The socket descriptor of a refnum. Returns mgNoErr; mgErrArg and -1
// before the manager has started or for an invalid refnum.
MgErr NCGetRawNetObject(NCRefnum connection, int32 *descriptor);

// Resolves a host name (a Pascal string; null or empty means this host) or
// dotted decimal text to an address in network order.
// Returns: mgNoErr; mgErrNetBadAddress when the name does not resolve.
MgErr NCStrToIP2(ConstPStr name, int32 *address);
// The host name of an address (network order) as a Pascal string in text,
// which holds 256 bytes; dotted decimal when numeric is set or the name
// cannot be found. Returns mgNoErr; mgErrArg for a null text.
MgErr NCIPToStr2(int32 address, PStr text, int32 numeric);

// The system error number of a socket call as a manager error.
MgErr SockToMgErr(int32 sErr);

// An older interface that nothing calls any more: each prints a debug line
// and returns mgErrNotSupported.
MgErr NCCreateListener(void);
MgErr NCAbortListener(void);
MgErr NCConnect(void);
MgErr NCConnectTo(void);
MgErr NCRead(void);
MgErr NCWrite(void);
MgErr NCStrToIP(void);
MgErr NCIPToStr(void);
// Datagram operations are not offered: each returns mgErrArg.
MgErr NCReadFrom(void);
MgErr NCWriteTo(void);
MgErr NCMTU(void);
}
