// Asynchronous operations of the VI server: a record that an application
// object keeps in its list of outstanding operations until the operation
// ends and its completion runs, or until it is aborted. Each record is named
// by a cookie of the server's jar of operations, which is what compiled code
// holds (a reference node's pending word). The reference manager aborts the
// operations of a reference it releases; compiled code aborts one through
// KillQBObjAsyncRef. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "server/viref.h"

struct QBAppObj;
struct VIRefObj;

// Kinds of operation.
enum : int32 {
    kAsyncGetAppRefOp = 0,
    kAsyncGetVIRefOp = 1,
    kAsyncAppAttrVectOp = 2,
    kAsyncVIAttrVectOp = 3,
    kAsyncNonNativeCallVIOp = 4,
    kAsyncAppDoMethodOp = 5,
    kAsyncVIDoMethodOp = 6,
    kAsyncCallVIPxCalleeOp = 7,
};

// Call states of a non-native call.
enum : int32 {
    kVIRefCallIdle = 0,
    kVIRefCallRunning = 1,
    kVIRefDoneSuccessful = 2,
    kVIRefDoneErrorStop = 3,
    kVIRefDoneReset = 4,
};

// One operation, cleared at creation. The value words mean what the kind
// says: the application reference made (0), the server's VI reference (1),
// the entry count, vector, position and entry error (2, 3), the selector,
// entry count and vector (5, 6; the local "Run VI" holds 1003 in value1),
// the in-progress flag, the parameter table and its terminal count (4).
struct AsyncRef {
    int32 kind;
    intptr_t owner;         // the waiting party's token
    intptr_t owner2;        // a second word of it
    MgErr error;
    PStr errText;           // null when none
    AsyncCompletion completion;  // null: nobody waits any more
    VIRef viRef;            // the reference it belongs to, 0 when none
    intptr_t value1, value2, value3, value4;
    AttrVectorEntry *entries;    // kind 4: a copy of the parameter table's entries
    int32 entryCount;
    int32 requestID;        // the request that started a non-native call
    int32 callState;        // kVIRefCall... (kind 4)
    QBAppObj *app;          // the application whose list holds it
    AsyncRef *next;
    uint32 cookie;          // its name in the jar of operations
    // Frees the owner's token when the record goes without its completion
    // having run (an operation aborted while a reference node waited on
    // it); a completion that takes care of the owner clears it.
    void (*releaseOwner)(intptr_t owner);
};

// Makes the jar of operations; the VI server's start runs it.
// Returns: mgNoErr; mgErrMemFull. A second call does nothing.
MgErr InitAsyncRefJar(void);

extern "C" {
// A new operation of kind for app, belonging to viro's reference (viro may
// be null), named by a new cookie. For kind 4, entries (entryCount of them,
// may be null) are copied into the record.
// Returns: the record; null when memory runs out or the server has not
// started.
AsyncRef *NewAsyncRef(AsyncCompletion completion, int32 kind, QBAppObj *app, VIRefObj *viro,
                      const AttrVectorEntry *entries, int32 entryCount);
// Frees the record, its cookie and its copied entries, and the owner's
// token through releaseOwner when that is still set (null does nothing).
void DisposeAsyncRef(AsyncRef *op);
// The live operation a cookie names; null for 0 and for a stale value.
AsyncRef *ResolveAsyncRef(uint32 cookie);
// Appends op at the end of the list at *head; op->next becomes null.
void LinkAsyncRef(AsyncRef **head, AsyncRef *op);
// Takes op off the list at *head.
// Returns: 0; 1 when op is not in the list (a debug line; nothing changes).
int32 UnlinkAsyncRef(AsyncRef **head, AsyncRef *op);
// The kind's name ("kAsyncGetAppRefOp" ...); "Unknown asyncOp" for others.
const char *AsyncOpToString(int32 kind);
// Aborts the operation the cookie names (compiled code holds it in its
// reference node's pending word) through slot 7 of its application. For
// this application: kinds 0-3 and 7 are left with nobody waiting, the record
// staying until its end frees it; a non-native call in progress is reset
// and completes when it has ended; a waiting "Run VI" is taken off the list,
// its run aborted and the record freed.
// Returns: the application's answer; mgErrArg for a cookie that names no
// live operation, and when called off the user-interface thread (a debug
// line; nothing is aborted).
MgErr KillQBObjAsyncRef(uint32 op);
}
