// Stand-in until run control is built.
#include "exec/runcontrol.h"

UHandle gResetDataSpaces = nullptr;

MgErr InitResetDataSpaces(int32) { return 0; }
void DisposeResetDataSpaces(void) {}
int32 Done(UHandle) { return 0; }
int32 PostReset(DataSpace *, intptr_t, int32, int32) { return 0; }
