// The program's registration of every layer's services (app/programservices.h).
#include "app/programservices.h"

#include "app/rttable.h"
#include "app/symtab.h"
#include "instruments/gpibrt.h"
#include "instruments/visa.h"
#include "server/serverservices.h"
#include "server/proxycaller.h"
#include "shell/appmain.h"

void ProgramInstallServices(const char *programName) {
    AppInstallServices(programName);
    ServerInstallEngineHooks();
    ServerInstallServices();
    InstrInstallGPIB();
    InstrInstallVisa();
    ShellInstallRTTable();
    ShellInstallSymTab();
}
