/* A relocatable module compiled with the C compiler's defaults (position-
 * independent executable code): it reads data that the program exports by
 * name, which such code reaches PC-relative, and keeps a count in zeroed
 * data. BIG_BSS gives it that many bytes of zeroed data besides. */
#include <stdio.h>

#include "platform/extcode/extcode.h"

extern double DNaN;
extern char gDecimalPt;

static int32_t sCalls;
#ifdef BIG_BSS
unsigned char gBig[BIG_BSS];
#endif

/* 0: 1 when DNaN is a NaN; 1: the decimal point; 2: the stream stdout;
 * 3: the calls so far (this one included); 4: the first and last bytes of
 * the big zeroed data (0 when there is none), set to 1 and 2 first. */
int64_t PieMain(int32_t what) {
    sCalls++;
    switch (what) {
    case 0: return DNaN != DNaN;
    case 1: return gDecimalPt;
    case 2: return (int64_t)(intptr_t)stdout;
    case 3: return sCalls;
#ifdef BIG_BSS
    case 4:
        gBig[0] = 1;
        gBig[BIG_BSS - 1] = 2;
        return gBig[0] + gBig[BIG_BSS - 1];
#endif
    default: return -1;
    }
}

ExtCodeRec QBSBHead = {0, 0, QB_EXTCODE_KIND_CIN, 0};
void *QBSBMain = (void *)PieMain;
