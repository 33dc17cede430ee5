// The run-time routine table library's own routine: it installs the
// generated table, which only this library (above every subsystem) can name.
#include "app/rttable.h"

void ShellInstallRTTable(void) { gAppRTTable = QBRTTable; }
