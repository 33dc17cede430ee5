// Asynchronous operations of the VI server: a record that an application
// object keeps in its list of outstanding operations until the operation
// ends and its completion runs, or until it is aborted. The reference
// manager aborts the operations of a reference it releases; compiled code
// aborts one through KillQBObjAsyncRef. User-interface thread only.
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
};

extern "C" {
// A new operation of kind for app, belonging to viro's reference (viro may
// be null). For kind 4, entries (entryCount of them, may be null) are
// copied into the record.
// Returns: the record; null when memory runs out.
AsyncRef *NewAsyncRef(AsyncCompletion completion, int32 kind, QBAppObj *app, VIRefObj *viro,
                      const AttrVectorEntry *entries, int32 entryCount);
// Frees the record and its copied entries (null does nothing).
void DisposeAsyncRef(AsyncRef *op);
// Appends op at the end of the list at *head; op->next becomes null.
void LinkAsyncRef(AsyncRef **head, AsyncRef *op);
// Takes op off the list at *head.
// Returns: 0; 1 when op is not in the list (a debug line; nothing changes).
int32 UnlinkAsyncRef(AsyncRef **head, AsyncRef *op);
// The kind's name ("kAsyncGetAppRefOp" ...); "Unknown asyncOp" for others.
const char *AsyncOpToString(int32 kind);
// Aborts an operation through slot 7 of its application.
// Returns: the application's answer; mgErrArg for null.
MgErr KillQBObjAsyncRef(AsyncRef *op);
}
