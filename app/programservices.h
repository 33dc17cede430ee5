// The program's registration of every layer's services with the layers
// below it, in the order the program needs them: the shell's and the layers'
// under it (AppInstallServices), the VI server's and instrument I/O's, the
// run-time routine table and the table of exported routines. The program
// calls it first thing; the test of the program's service tables makes the
// same registrations through it.
#pragma once

// Takes the program's file name (argv[0]; null for none) and registers
// every service above. Once, before any thread but the first runs.
void ProgramInstallServices(const char *programName);
