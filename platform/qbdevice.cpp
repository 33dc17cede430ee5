// Stand-in until the tick thread is built.
#include "platform/qbdevice.h"

int32 gCDRIntervalTicks = 55;

MgErr CDMgrInit(void) { return 0; }
MgErr CDMgrFinish(void) { return 0; }
MgErr CDMgrSetProc(CDTickProc) { return 0; }
MgErr CDMgrStart(void) { return 0; }
MgErr CDMgrStop(void) { return 0; }
void SetUpBOCPtr(int32 **addr, int32 *word, int32 *callersWord, int32) {
    *addr = callersWord;
    *word = 0;
}
int32 QBUSleep(uint32) { return 0; }
