/* External code that uses the board-level GPIB interface by name: it writes
 * a query to the device it is given and hands back the status globals as the
 * call left them, ibsta in the high word and ibcnt in the low one (-1 when
 * the call's result was not ibsta). */
#include <stdint.h>

#include "platform/extcode/extcode.h"

int32_t ibwrt(int32_t ud, const void *buffer, int32_t count);
extern int32_t ibsta;
extern int32_t ibcnt;

int64_t GpibMain(int32_t ud) {
    static const char kQuery[] = "*IDN?\n";
    const int32_t status = ibwrt(ud, kQuery, 6);
    if (status != ibsta) return -1;
    return ((int64_t)ibsta << 32) | (uint32_t)ibcnt;
}

ExtCodeRec QBSBHead = {0, 0, QB_EXTCODE_KIND_CIN, 0};
void *QBSBMain = (void *)GpibMain;
