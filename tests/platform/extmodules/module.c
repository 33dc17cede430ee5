/* A module of external code, built at build time as a shared object or as a
 * relocatable object, that calls system routines by name. MODULE_VERSION
 * sets its header version (default 0); MODULE_UNKNOWN makes it call a
 * routine that no table has; MODULE_LINKS gives its header a link area of
 * that many words. */
#include <string.h>

#include "platform/extcode/extcode.h"

#ifndef MODULE_VERSION
#define MODULE_VERSION 0
#endif

extern char **environ;

/* Every kind of section: code, read-only data and strings, initialised and
 * zeroed data, a common symbol, and pointers fixed up at load time to the
 * module itself and to a routine of the C library. */
const int32_t gSquares[4] = {0, 1, 4, 9};
int32_t gInitialised = 7;
static int32_t sZeroed;
int32_t gCommon; /* common with -fcommon */
static int32_t Twice(int32_t v) { return 2 * v; }
int32_t (*const gTwice)(int32_t) = Twice;
size_t (*gStrlen)(const char *) = strlen;

#ifdef MODULE_UNKNOWN
int32_t QBNoSuchRoutine(int32_t);
#endif

/* Makes a handle of n bytes through the system, and returns its size plus
 * what the module's own data adds up to: for n = 3, 3 + 3 + 9 + 7 + 10 + 1
 * on the first call, 3 more on the second (each call counts in sZeroed and
 * gCommon, which are multiplied). */
int64_t ModuleMain(int32_t n) {
    unsigned char **h = DSNewHandle(n);
    if (!h) return -1;
    int64_t size = DSGetHandleSize(h);
    DSDisposeHandle(h);
    sZeroed++;
    gCommon++;
    int64_t sum = size + (int64_t)gStrlen("abc") + gSquares[n & 3] + gInitialised + gTwice(5);
    sum += environ != NULL ? sZeroed * gCommon : 0;
#ifdef MODULE_UNKNOWN
    sum += QBNoSuchRoutine(n);
#endif
    return sum;
}

#ifdef MODULE_LINKS
struct {
    ExtCodeRec head;
    void *links[MODULE_LINKS];
} QBSBHead = {{0, 0, QB_EXTCODE_KIND_CIN, MODULE_VERSION}, {0}};
#else
ExtCodeRec QBSBHead = {0, 0, QB_EXTCODE_KIND_CIN, MODULE_VERSION};
#endif

#if MODULE_VERSION == 4
void *gQBExtCodeDispatchTable[] = {(void *)ModuleMain, 0};
#else
void *QBSBMain = (void *)ModuleMain;
#endif
