// The connections of the VI server's TCP protocol: one record per
// connection, server side (accepted by the listener) or client side, that
// reads headers and data, queues and writes whole messages and closes, on
// the network manager's asynchronous reads and writes. The records live in
// the cookie jar gTS.connTable and are touched on the user-interface thread
// only; completions that the network manager runs on another thread are
// handed to the user-interface thread first. Inside the server only.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/cookie.h"
#include "platform/occur.h"
#include "platform/qbfile.h"
#include "platform/qbnet.h"
#include "platform/qberrors.h"
#include "platform/qbthread.h"
#include "server/vimsg.h"

// Connection states.
enum : int32 {
    kTSConnecting = 0,   // a client's connect in progress
    kTSIdle = 1,         // connected; no read pending, no write in progress
    kTSClosing = 2,      // closing or closed
    kTSUnconnected = 3,  // made, never connected (a client before connecting)
    kTSReading = 4,      // a read is pending
    kTSWriting = 5,      // a write is in progress
    kTSReadWrite = 6,    // a read is pending and a write in progress
};

// Bits of connFlags.
enum : int32 {
    kTSConnServer = 0x1,   // accepted by the listener
    kTSConnGreeted = 0x2,  // the hello exchange is done
};

// Parts of a queued message still to write, and its ownership bits.
enum : int32 {
    kTSPartHeader = 0x1,
    kTSPartWord = 0x2,
    kTSPartData = 0x4,
    kTSNodeOwnsData = 0x8,
    kTSNodeLast = 0x10,
};

struct ConnInfo;
typedef void (*TSConnProc)(ConnInfo *c);
typedef void (*TSReadProc)(ConnInfo *c, MgErr err);

// One queued message: its header, then its data block (owned by the node).
struct TSWriteNode {
    TSWriteNode *next;
    int32 parts;
    TSMsg bytes;         // header and data as they go out
    int32 offset;        // bytes of the current part already written
    TSConnProc completion;  // after the whole message has been written
    TSMsgHeader hdr;
};

// What the read loop does next.
enum : int32 {
    kTSReadNone = 0,
    kTSReadHeader = 1,
    kTSReadData = 2,
    kTSReadDiscard = 3,
};

// A connection's share of the work. A server connection's reading stops
// while the replies its peer waits for (queued to be written, or requests
// posted to the root loop) reach either cap, and resumes once they are down
// to half; and one turn of reading takes at most so many messages or bytes
// before the other connections and the main loop have theirs.
constexpr int32 kTSMaxWaitingReplies = 64;
constexpr int64_t kTSMaxWaitingBytes = int64_t(1) << 20;
constexpr int32 kTSMessagesPerTurn = 16;
constexpr int32 kTSBytesPerTurn = 256 * 1024;
// A message's data is read into a handle that grows with what has arrived:
// it starts at this size (or the message's length, when that is smaller)
// and doubles while more comes, so that a length a peer announces and never
// sends costs no more than this.
constexpr int32 kTSFirstDataRoom = 64 * 1024;

struct ConnInfo {
    uint32 cookie;
    void *apro;          // the remote application object of a client connection
    NCRefnum nc;
    uint32 ipAddr;       // first number in the most significant byte
    uint8 name[256];     // the peer's name (Pascal string)
    int32 port;          // a client connection's remote port
    int32 connFlags;
    int32 state;
    TSReadProc readProc; // the pending read's completion
    TSMsgHeader hdr;
    UHandle data;        // the message data being read (DS handle; while it is read, at most
                         // kTSFirstDataRoom or twice what has arrived, never the length announced)
    TSWriteNode *writeQ;
    TSWriteNode *writeQTail;  // the last node of writeQ
    int64_t queued;      // bytes waiting in writeQ
    int32 queuedMsgs;    // messages in writeQ
    int32 posted;        // requests posted to the root loop and not yet served
    std::vector<uint64_t> clientPairList;  // {local VI reference, server's} pairs
    std::vector<uint32> serverRefList;     // references opened for this peer
    // The read in progress.
    int32 nextRead;      // kTSRead...
    int32 readWanted;
    int32 readGot;
    int32 discardLeft;
    bool readTooLong;    // the data being discarded was refused as too long
    bool readPaused;     // reading stopped while the waiting replies are at their cap
    bool turnQueued;     // waiting for its next turn of reading
    bool inReadLoop;
    bool inWriteLoop;
    // Routines on the stack working on the record; a close while any is
    // marks it dead, and the last to leave frees it.
    int32 holds;
    bool dead;
    uint8 scratch[kTSDiscardChunk];
};

// The TCP VI server's state, one per process.
struct TSState {
    MagicCookieJar connTable = nullptr;
    NCRefnum listener = 0;
    int32 port = 0;
    MgErr listenErr = mgNoErr;
    bool turningOff = false;
    ThMutex clientMutex = nullptr;
    // Logging.
    ThMutex logMutex = nullptr;
    std::atomic<bool> logOn{false};
    std::atomic<bool> logDetails{false};
    File logFile = nullptr;
    FPath logPath = nullptr;
    // Completions the network manager ran off the user-interface thread.
    ThMutex deferMutex = nullptr;
    int32 uiThreadSlot = -2;  // the thread table slot of the user-interface thread
    Occurrence deferOcc = 0;
    OccurHdlr deferHdlr = 0;
    // Connections whose turn of reading ended with more to read wait for
    // the next occurrence check.
    Occurrence turnOcc = 0;
    OccurHdlr turnHdlr = 0;
    // The most bytes a connection may have waiting to be written.
    int64_t writeQueueLimit = int64_t(64) << 20;
};
extern TSState gTS;

// The procedure that handles a message once its header (and data, for the
// types read with their data) has been read; set by the server or client.
typedef void (*TSMessageProc)(ConnInfo *c);

// The network manager's completion of every operation of the server and
// its connections (the user data is the connection's cookie); off the
// user-interface thread it is queued and run there.
void TSNetCompletion(NCCompletion *completion, NCRefnum refnum);
// The listener's accept completion (server/tcpserver.cpp).
void TSListenDone(NCCompletion *completion, NCRefnum listener);
// Makes and arms the occurrences through which completions reach the
// user-interface thread and connections get their next turn of reading;
// must run on it. Returns mgNoErr or mgErrMemFull.
MgErr TSStartDeferring(void);
void TSStopDeferring(void);

// The record a cookie names; null (a debug line) when it is gone.
ConnInfo *ResolveConnID(uint32 cookie);
// True on the user-interface thread (the thread that started the server).
bool TSOnUIThread(void);

// A new record in connTable with the flags and state, its network
// connection and peer. Returns: the record; null when the table is full or
// memory runs out (nothing made then).
ConnInfo *TSNewConn(int32 flags, int32 state, NCRefnum nc, uint32 ipAddr, ConstPStr name);
// Starts reading: the connection reads headers and messages until it closes,
// handing each to its side's handler, in turns shared with the other
// connections, and pausing while its waiting replies are at their cap.
void TSStartReading(ConnInfo *c);
// Counts a request of the connection posted to the root loop (true) or
// served there (false): it waits for its reply as a queued one does.
void TSCountPosted(ConnInfo *c, bool posted);
// Turns off the holding back of small writes on the connection's socket:
// each message goes out when it is queued, not when the peer has
// acknowledged the one before (which a peer waiting for the first reply
// delays). A refusal is only logged: the connection works, later.
void TSNoDelay(ConnInfo *c);
// Queues a whole message (header and data); completion (may be null) runs
// once it has been written.
// Appending takes constant time.
// Returns: mgNoErr; mgErrNetClosed on a closing or unconnected connection,
// and when writing failed and closed the connection (the message then is
// gone with it); mgErrMemFull (the connection is closed with it and logged when its queue
// passes gTS.writeQueueLimit).
MgErr TSQueueMsg(ConnInfo *c, TSMsg &&msg, TSConnProc completion);

// Closes the connection: err 0 queues the bye first and closes once it is
// written; else at once (see TSCloseConnection in server/tcpserver.h).
int32 TSCloseConn(ConnInfo *c, MgErr err);

// Keeps a record alive while a routine on the stack works on it: a close
// in the middle marks it dead (state kTSClosing), and the last hold to go
// frees it.
struct ConnHold {
    ConnInfo *c;
    explicit ConnHold(ConnInfo *conn);
    ~ConnHold();
    ConnHold(const ConnHold &) = delete;
    ConnHold &operator=(const ConnHold &) = delete;
};

// The server's and the client's handling of one message read whole: the
// header in c->hdr and its data in c->data (null without data); the handler
// may take c->data (setting it null). Handlers may close the connection.
void TSServerMessage(ConnInfo *c);
// The server's work when a server connection closes (log, operations,
// references).
void TSServerConnClosing(ConnInfo *c);

// Writes a dump line of the connection, labelled, to the debug output.
void TSPrintConnInfo(const char *label, ConnInfo *c);
// Every live record of connTable, in cookie order.
std::vector<ConnInfo *> TSAllConns(void);
