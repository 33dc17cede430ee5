/* A code-interface node, built at build time as a shared object and wrapped
 * into a code-resource file. It tells the test program what it is asked
 * through CodeLoadTestEvent, which the test program exports. NODE_VERSION
 * sets its header version (default 4: a routine table; below 4: a main
 * routine that reads its message from the parameter words); NODE_REENTRANT
 * makes it say it is reentrant; NODE_QUERY_FAILS makes its reentrancy query
 * fail; NODE_LINKS gives it a link area of two words, and its run routine
 * calls the subroutine the first one names. */
#include "platform/extcode/extcode.h"

#ifndef NODE_VERSION
#define NODE_VERSION 4
#endif

/* The events, as the test program numbers them. */
enum { kEventLoad = 1, kEventUnload = 2, kEventQuery = 3, kEventMain = 4 };
void CodeLoadTestEvent(int32_t event, intptr_t arg);

#ifdef NODE_LINKS
struct {
    ExtCodeRec head;
    void *links[2];
} QBSBHead = {{0, 0, QB_EXTCODE_KIND_CIN, NODE_VERSION}, {0, 0}};
#define HEAD QBSBHead.head
#else
ExtCodeRec QBSBHead = {0, 0, QB_EXTCODE_KIND_CIN, NODE_VERSION};
#define HEAD QBSBHead
#endif

#if NODE_VERSION >= 4
#ifdef NODE_LINKS
/* The subroutine of the first link word with 41; -1 while none is bound. */
static int32_t NodeRun(void) {
    intptr_t (*subr)(intptr_t) = (intptr_t(*)(intptr_t))QBSBHead.links[0];
    return subr ? (int32_t)subr(41) : -1;
}
#else
static int32_t NodeRun(void) { return 0; }
#endif

static int32_t NodeLoad(intptr_t file) {
    CodeLoadTestEvent(kEventLoad, file);
    return 0;
}

static int32_t NodeUnload(void) {
    CodeLoadTestEvent(kEventUnload, 0);
    return 0;
}

static int32_t NodeReentrant(intptr_t reserved, int32_t *reentrant) {
    CodeLoadTestEvent(kEventQuery, reserved);
#ifdef NODE_QUERY_FAILS
    *reentrant = 1;
    return 1; /* mgErrArg */
#elif defined(NODE_REENTRANT)
    *reentrant = 1;
    return 0;
#else
    *reentrant = 0;
    return 0;
#endif
}

void *gQBExtCodeDispatchTable[8] = {(void *)NodeRun, 0, 0, 0, (void *)NodeLoad, 0, (void *)NodeUnload,
                                    (void *)NodeReentrant};
#else
/* The message is the second parameter word (16 load, 24 unload). */
static intptr_t NodeMain(intptr_t file) {
    CodeLoadTestEvent(kEventMain, (intptr_t)HEAD.user[1]);
    if (HEAD.user[1] == 16) CodeLoadTestEvent(kEventLoad, file);
    return 0;
}

void *QBSBMain = (void *)NodeMain;
#endif
