/* An external subroutine that is not a code-interface node: a relocatable
 * object whose header names a kind of its own. */
#include "platform/extcode/extcode.h"

static intptr_t SubrMain(intptr_t v) { return v + 1; }

ExtCodeRec QBSBHead = {0, 0, 0x53554252u /* 'SUBR' */, 0};
void *QBSBMain = (void *)SubrMain;
