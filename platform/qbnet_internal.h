// Internals of the network manager shared by its two source files
// (qbnet.cpp: start-up, refnums, parameter blocks, completions, listeners,
// connects, closing, the poll and names; qbnet_io.cpp: reads and writes).
// Every routine here is called with gNCRights held unless it says otherwise.
#pragma once

#include <atomic>

#include "platform/cookie.h"
#include "platform/occur.h"
#include "platform/qbnet.h"
#include "platform/qbthread.h"

// Connection state bits.
enum : int16 {
    kNCConnecting = 1,
    kNCListening = 2,
    kNCReadPending = 4,
    kNCWritePending = 8,
};

// Event bits, set by the poll and by the time limits.
enum : int16 {
    kNCEvReadable = 1,
    kNCEvWritable = 2,
    kNCEvExceptional = 0x10,
    kNCEvReadTimeout = 0x100,   // a read or accept time limit passed
    kNCEvWriteTimeout = 0x200,  // a write or connect time limit passed
};

// System calls interrupted by a signal are tried this many times.
constexpr int32 kNCEintrRetries = 24;
// The delay of a poll pass scheduled to look again.
constexpr uint32 kNCPollAgainMs = 50;
// A listener whose accept failed for want of descriptors or memory tries
// again after this delay, doubled at each further failure up to the
// longest, until an accept succeeds.
constexpr uint32 kNCAcceptRetryMs = 50;
constexpr uint32 kNCAcceptRetryMaxMs = 1000;

struct NCConnRec;

// One connection accepted by a listener and not yet handed out.
struct NCAcceptEntry {
    NCAcceptEntry *next;
    NCRefnum refnum;
    NCAddress peer;
};

// One pending operation; recycled through a free list. While the block
// waits in the completion queue, mode holds the completion's kind.
struct NCParamBlock {
    NCParamBlock *next;      // free list or completion queue
    NCConnRec *connection;   // the owner; null once queued for its completion
    void *buffer;
    int32 wanted;
    int32 done;
    int16 limitFlags;        // bit 0: a time limit applies
    int16 timeoutEvent;      // kNCEvReadTimeout or kNCEvWriteTimeout; 0 without a limit
    NCCompletionProc proc;
    void *userData;
    NCAddress address;       // a listener's own, a connect's remote, an accept's peer
    NCAddress localAddress;  // a connect's optional local end
    Occurrence occurrence;   // the time limit's occurrence (made on first use)
    OccurHdlr handler;       // bound to it with NCTimeLimitHdlr; 0 while none
    bool timerArmed;         // the handler was armed and the occurrence scheduled
    uint32 deadline;         // MilliSecs at which the limit passes
    int32 limit;
    int32 mode;              // read mode; the completion's kind once queued
    NCAcceptEntry *acceptQueue;  // a listener's accepted connections
    const char *step;        // the finishing step's name, once queued
    MgErr error;
    NCRefnum completionRefnum;
    NCRefnum acceptedRefnum;
};

// A connection or listener; recycled through a free list.
struct NCConnRec {
    NCConnRec *next;
    int16 state;
    int16 events;
    NCRefnum refnum;
    int32 socket;            // -1 when closed
    UHandle receiveBuffer;   // bytes given back by buffered and line reads; null or sized to them
    NCParamBlock *readBlock;
    NCParamBlock *writeBlock;
    uint32 acceptRetryMs;    // a listener's delay before its next try of a failed accept; 0 after a success
    bool closing;
    bool closed;
};

extern ThMutex gNCRights;
extern ThMutex gNCPBListRights;
extern ThMutex gNCCBListRights;
// Set by a finishing step that needs the poll to look again soon.
extern bool gNCPollAgain;

// The connection record of a live refnum; null (with a debug line) for any
// other value.
NCConnRec *NConnInfo(NCRefnum refnum);
// A block for a request on connection, with the time limit's fields set
// (timeoutEvent applies unless the limit is -1) and, for a limit above 0,
// the limit armed. Null with *err mgErrMemFull when it cannot be had.
NCParamBlock *NCNewParamBlock(NCConnRec *connection, void *buffer, int32 wanted, int32 limit,
                              int16 timeoutEvent, NCCompletionProc proc, void *userData,
                              int32 mode, MgErr *err);
// Arms the block's time limit: none for -1, only the flag for 0, the
// handler and the scheduled occurrence above 0. mgErrMemFull when the
// occurrence, the handler or the timer entry cannot be had.
MgErr NCSetTimeLimit(NCParamBlock *pb, int32 limit);
// Cancels the block's time limit (the handler is disposed of, so a firing
// already on its way never reaches a later use of the block).
void NCCancelTimeLimit(NCParamBlock *pb);
// Puts a chain of blocks back on the free list, their time limits cancelled.
void NCFreeParamBlocks(NCParamBlock *chain);
// Detaches pb and appends it to the completion queue as a completion of
// kind, with err, for connection; step names the finishing step.
void NCQueueCompletion(NCConnRec *connection, NCParamBlock *pb, int32 kind, MgErr err,
                       const char *step);
// Calls the queued completions in order until the queue is empty. Called
// with no manager lock held.
void NCRunCompletions(void);
// Schedules a poll pass ms from now (kNCPollAgainMs by default), unless
// one is already due sooner.
void NCSchedulePoll(uint32 ms = kNCPollAgainMs);
// Closes a refnum: pending operations are queued with mgErrNetClosed, the
// socket is closed and the record recycled. mgErrArg for an invalid refnum.
MgErr NCCloseConn(NCRefnum refnum);
// Moves count bytes from data to the front of the connection's receive
// buffer. mgErrMemFull, the buffer unchanged, when it cannot grow.
MgErr NCGiveBack(NCConnRec *c, const uint8 *data, int32 count);

// qbnet_io.cpp.
MgErr NCReadLow(NCConnRec *c, NCParamBlock *pb);
MgErr NCWriteLow(NCConnRec *c, NCParamBlock *pb);
// The read and write steps of FinishConnect. The read step returns true
// when it had to close the connection (c is then recycled).
bool NCFinishReadStep(NCConnRec *c);
void NCFinishWriteStep(NCConnRec *c);
