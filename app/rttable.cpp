// The stand-in of the run-time routine table's absent slots.
#include "app/rttable.h"

#include "platform/qbdebug.h"

static const char kDBSource[] = "rttable";

void NonExistingQBRTError(void) {
    DBPrintf("Call to non existant Quarbit routine!!!");
    DBAssert(kDBSource, __LINE__, "Call to non existant Quarbit routine!!!");
}
