// Build-time program that prints serverclump.h, the VI server's part of the
// C header of clump code: the parameter blocks of the reference nodes
// (server/asyncnodes.h) and the entries of their attribute and method
// vectors, the user events and the window a node posts its request with,
// this application's reference, and the prototypes of the routines a node
// calls beyond rtclump.h's, each checked here against the program's own.
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "exec/clumpheader/genprint.h"
#include "exec/runcontrol.h"
#include "platform/qberrors.h"
#include "runtime/posted.h"
#include "server/asyncnodes.h"
#include "server/asyncref.h"
#include "server/callbyref.h"
#include "shell/appmain.h"
#include "shell/shellservices.h"

namespace {

#define QB_SERVER_CLUMP_ROUTINES(X)                                                                         \
    X(intptr_t, PostUserEvent,                                                                              \
      (intptr_t window, int32_t subCode, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, \
       int32_t unique, int32_t level))                                                                      \
    X(int32_t, KillQBObjAsyncRef, (uint32_t op))                                                         \
    X(int32_t, CBRPrepareCall,                                                                              \
      (uint32_t ref, DataSpace * *calleeDS, DataSpace * callerDS, PTAB * calleeTab, PTAB * callerTab))      \
    X(void, VIRefFinishNativeCall, (uint32_t ref))

#define QB_CHECK_ROUTINE(ret, name, params)                        \
    static_assert(std::is_same_v<decltype(&name), ret(*) params>, \
                  "the prototype of " #name " in serverclump.h differs from the program's");
QB_SERVER_CLUMP_ROUTINES(QB_CHECK_ROUTINE)

// The fields of each record whose offsets the header gives, in its order.
#define QB_REFNODEHEAD_FIELDS(X) X(handle) X(pending)
#define QB_GETVIREF_FIELDS(X) \
    X(byName) X(nameOrPath) X(password) X(options) X(refTD) X(appRef) X(callingVI) X(viRef) X(err)
#define QB_OBJATTR_FIELDS(X) X(isVI) X(ref) X(count) X(vector) X(err) X(entryErr) X(position)
#define QB_RELEASEVIREF_FIELDS(X) X(isVI) X(ref) X(err)
#define QB_OBJMETH_FIELDS(X) X(isVI) X(ref) X(selector) X(count) X(vector) X(err)
#define QB_GETAPPREF_FIELDS(X) X(machine) X(port) X(appRef) X(err)
#define QB_ATTRENTRY_FIELDS(X) X(mode) X(id) X(storage)
#define QB_PTAB_FIELDS(X) X(flags) X(magic) X(status) X(entries)
#define QB_PTABENTRY_FIELDS(X) X(storage) X(present)
#define QB_CALLSTATUS_FIELDS(X) X(ref) X(nodeID) X(error) X(errText)

}  // namespace

// Prints the header to the file named by the one argument, else to standard
// output.
int main(int argc, char **argv) {
    if (argc > 1 && !freopen(argv[1], "w", stdout)) {
        perror(argv[1]);
        return 1;
    }
    puts("/* serverclump.h: the parameter blocks of the reference nodes (open VI");
    puts(" * reference, property node, close reference, invoke node, open application");
    puts(" * reference) and the routines their code calls. Generated at build time");
    puts(" * from the VI server's own records; do not edit. Include it after clump.h");
    puts(" * and rtclump.h.");
    puts(" *");
    puts(" * A node fills its block (in its data space, aligned to 8 bytes), makes a");
    puts(" * posted-event handle for it with NewPostedEvtHandle (kinds QB_POST_GETVIREF");
    puts(" * .. QB_POST_GETAPPREF, an occurrence and the word that says the request is");
    puts(" * still current), stores the handle's value in the block's handle word and");
    puts(" * posts it with PostUserEvent(QB_SERVER_WINDOW, QB_UEVT_POSTED_REQUEST, handle,");
    puts(" * 0, 0, 0, 0, 0, 0); then it waits on the occurrence. When it fires, the");
    puts(" * block's outputs are stored. While the node waits on an operation that");
    puts(" * finishes later, the pending word holds the operation's cookie: a node");
    puts(" * that stops waiting (its VI aborted) hands it to KillQBObjAsyncRef from a");
    puts(" * cleanup procedure, on the user-interface thread. The run-time library owns");
    puts(" * the handle from the post on. Handles and strings are 4-byte handle values;");
    puts(" * vectors and descriptors are addresses. */");
    puts("#ifndef QB_SERVERCLUMP_H");
    puts("#define QB_SERVERCLUMP_H");
    puts("");
    puts("#include <stdint.h>");
    puts("");
    puts("/* The user events of a posted request (either serves it) and their window. */");
    printf("#define QB_UEVT_POSTED_REQUEST %d\n", int(kUEvtPostedEvt));
    printf("#define QB_UEVT_POSTED_REQUEST2 %d\n", int(kUEvtPostedEvt2));
    printf("#define QB_SERVER_WINDOW (%d)\n", int(kRootWindow));
    puts("/* This application's reference; the answer of an operation that finishes later. */");
    printf("#define QB_THIS_APP_REF 0x%08Xu\n", unsigned(kThisAppRef));
    printf("#define QB_ERR_PENDING %d\n", int(mgErrNetInProgress));
    puts("/* Open options of a VI reference (the low two bits). */");
    printf("#define QB_VIREF_OPTION_MASK 0x%X\n", unsigned(kVIRefOptNoServerMark | kVIRefOptSecond));
    puts("");
    puts("/* Record sizes and field offsets in bytes. Each block starts with the head;");
    puts(" * its own fields are given from the start of the block. */");
    QB_RECORD("REFNODEHEAD", RefNodeHead, QB_REFNODEHEAD_FIELDS)
    QB_RECORD("GETVIREF", GetVIRefParams, QB_GETVIREF_FIELDS)
    QB_RECORD("OBJATTR", QBObjAttrParams, QB_OBJATTR_FIELDS)
    QB_RECORD("RELEASEVIREF", ReleaseVIRefParams, QB_RELEASEVIREF_FIELDS)
    QB_RECORD("OBJMETH", QBObjMethParams, QB_OBJMETH_FIELDS)
    QB_RECORD("GETAPPREF", GetQBAppRefParams, QB_GETAPPREF_FIELDS)
    puts("/* One entry of an attribute or method vector: mode (properties: 0 set, else");
    puts(" * get), property number, the value's storage (null: skipped). */");
    QB_RECORD("ATTRENTRY", AttrVectorEntry, QB_ATTRENTRY_FIELDS)
    puts("");
    puts("/* Calls by reference. A caller builds a parameter table (QB_PTAB_SIZE with");
    puts(" * one QB_PTABENTRY per connector-pane terminal from QB_PTAB_entries on:");
    puts(" * the storage of the terminal's value and whether it is wired or wanted");
    puts(" * back), with the magic QB_PTAB_MAGIC and its status record, and a second");
    puts(" * table of the same size for the callee. CBRPrepareCall gives the data");
    puts(" * space to enter and fills the callee's table; the caller stores that");
    puts(" * table's address at QB_QE_callTable of its own element, enters the data");
    puts(" * space as a subVI (VIEntrance, then its entry address), and calls");
    puts(" * VIRefFinishNativeCall once the callee has returned, whatever the outcome.");
    puts(" * The callee reads its table through its entry owner's element. */");
    QB_RECORD("PTAB", PTAB, QB_PTAB_FIELDS)
    QB_RECORD("PTABENTRY", PTABEntry, QB_PTABENTRY_FIELDS)
    QB_RECORD("CALLSTATUS", CallStatus, QB_CALLSTATUS_FIELDS)
    printf("#define QB_PTAB_MAGIC 0x%08Xu\n", unsigned(kPTABMagic));
    printf("#define QB_PTAB_CALL_PENDING 0x%Xu\n", unsigned(kPTABCallPending));
    printf("#define QB_QE_callTable %zu\n", QECallTableOffset());
    printf("#define QB_ERR_RECURSIVE_CALL %d\n", int(kVIErrRecursiveCall));
    puts("");
    puts("#ifndef __cplusplus");
    puts("");
    puts("/* The routines. */");
    puts("typedef struct PTAB PTAB;");
#define QB_PRINT_ROUTINE(ret, name, params) puts(Prototype(#ret, #name, #params).c_str());
    QB_SERVER_CLUMP_ROUTINES(QB_PRINT_ROUTINE)
    puts("");
    puts("#endif /* __cplusplus */");
    puts("#endif /* QB_SERVERCLUMP_H */");
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
