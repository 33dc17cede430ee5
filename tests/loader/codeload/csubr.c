/* An external subroutine whose own code calls another: a relocatable object
 * with a link area of one word, which the link information of its code
 * resource names. Its main routine gives ten times what the subroutine of
 * that word gives for its argument, or -1 while none is bound. */
#include "platform/extcode/extcode.h"

struct {
    ExtCodeRec head;
    void *links[1];
} QBSBHead = {{0, 0, 0x53554252u /* 'SUBR' */, 0}, {0}};

static intptr_t CallerMain(intptr_t v) {
    intptr_t (*subr)(intptr_t) = (intptr_t(*)(intptr_t))QBSBHead.links[0];
    return subr ? 10 * subr(v) : -1;
}

void *QBSBMain = (void *)CallerMain;
