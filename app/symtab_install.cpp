// The table of exported routines' own routine: it registers the generated
// table, which only the program's folder (above every subsystem) can name.
#include "app/symtab.h"

void ShellInstallSymTab(void) { ExtCodeSetSymTab(QBSymTab); }
