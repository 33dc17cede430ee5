// The reference nodes of compiled diagrams (open VI reference, property node,
// close reference, invoke node, open application reference): the parameter
// blocks their code fills and posts as requests of kinds 3 to 7
// (runtime/posted.h), the procedures the user-interface thread runs for
// them, and the completions of the operations they wait on. The blocks are
// compiled code's interface: native records with pointer-sized words, whose
// offsets the clump header serverclump.h gives (server/clumpheader).
// User-interface thread.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "server/viref.h"

extern "C" {

// The head of every block. The words before the handle belong to compiled
// code. While the node waits on an operation that finishes later, pending
// holds the operation's cookie (server/asyncref.h), which compiled code
// hands to KillQBObjAsyncRef to abort it; 0 otherwise.
struct RefNodeHead {
    intptr_t code[3];
    HandleSlot handle;  // the posted-event handle of this request
    uint32 pending;
};

// Kind 3, open VI reference.
struct GetVIRefParams {
    RefNodeHead head;
    int32 byName;            // non-zero: nameOrPath is a string, else a path
    HandleSlot nameOrPath;
    HandleSlot password;     // a string; null: none
    int32 options;           // bits 0 and 1 are the open options
    const uint8 *refTD;      // the VI-refnum descriptor of the node's output, or null;
                             // its connector pane lies 8 bytes into it
    uint32 appRef;
    HandleSlot callingVI;    // the VI whose file relative paths start from; null: none
    uint32 viRef;            // out
    int32 err;               // out
};

// Kind 4, property node.
struct QBObjAttrParams {
    RefNodeHead head;
    int32 isVI;              // non-zero: ref is a VI reference, else an application reference
    uint32 ref;
    int32 count;
    AttrVectorEntry *vector;
    int32 err;               // out
    int32 entryErr;          // out
    int32 position;          // out
};

// Kind 5, close reference.
struct ReleaseVIRefParams {
    RefNodeHead head;
    int32 isVI;
    uint32 ref;
    int32 err;               // out
};

// Kind 6, invoke node.
struct QBObjMethParams {
    RefNodeHead head;
    int32 isVI;
    uint32 ref;
    int32 selector;
    int32 count;
    AttrVectorEntry *vector;
    int32 err;               // out
};

// Kind 7, open application reference.
struct GetQBAppRefParams {
    RefNodeHead head;
    HandleSlot machine;      // a string; null or empty: this application
    int32 port;
    uint32 appRef;           // out
    int32 err;               // out
};

// The procedures of request kinds 3 to 7, which the application event
// procedure runs while the request is safe (IsSafeHandler). Each stores its
// result in the block and returns 0 (done: the request's occurrence fires),
// or 1 when the operation finishes later: the block's pending word then
// names it, and its completion stores the results, fires the occurrence and
// frees the posted-event handle (storing and firing nothing when the
// request is no longer safe). The requests are the program's own: no
// remote-access guard applies.
//   GetVIRefEventProc: opens a native reference by name (cut at 255
//     characters) or by path, a relative path taken from the calling VI's
//     folder, or the executable's when the VI has no file; a connector pane
//     that is given makes a typed reference.
//   QBObjAttrEventProc: VIRefAttrVector or QBAppRefAttrVector.
//   ReleaseVIRefEventProc: VIRefRelease or QBAppRefRelease; always done.
//   QBObjMethEventProc: VIRefDoMethod or QBAppRefDoMethod.
//   GetQBAppRefEventProc: this application's reference (kThisAppRef) for no
//     machine; for a machine name the reference to that machine's
//     application at the port (QBAppRefGetByTCP), pending while its
//     connection is made and greeted.
int32 GetVIRefEventProc(void *params);
int32 QBObjAttrEventProc(void *params);
int32 ReleaseVIRefEventProc(void *params);
int32 QBObjMethEventProc(void *params);
int32 GetQBAppRefEventProc(void *params);

// Debug hooks: they do nothing and return their argument.
AsyncRef *DPrintfAsyncRef(AsyncRef *op);
void *DPrintfVIRefObj(void *viro);
}

// Registers the five procedures with the run-time library
// (runtime/rtservices.h); ServerInstallServices calls it.
void ServerInstallRefNodes();
