/* A shared module that needs a library which is not on the loader's path at
 * run time (extdep.c, linked from a folder of its own). */
#include "platform/extcode/extcode.h"

int32_t ExtDepValue(void);

int32_t NeedsDepMain(void) { return ExtDepValue(); }

ExtCodeRec QBSBHead = {0, 0, QB_EXTCODE_KIND_CIN, 0};
void *QBSBMain = (void *)NeedsDepMain;
