// The table of exported routines that external code binds to, generated at
// build time from platform/sparcsymtab.txt and the routines the subsystem
// libraries define, and the routine that registers it. The program, and the
// tests that link the table, call it before any code is loaded.
#pragma once

#include "platform/qbextcode.h"

extern "C" {
// Sorted by name in byte order, ended by an entry whose name is null.
extern const SparcSymEntry QBSymTab[];
}

// Makes QBSymTab the external-code loader's table (ExtCodeSetSymTab).
void ShellInstallSymTab(void);
