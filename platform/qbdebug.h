// Diagnostics: assertion and fatal-error reports for broken internal
// invariants (message, crash log "/tmp/qbfail.<user>", stack trace, abort), the
// handler that reports fatal signals the same way, and the debug-output
// channel DBPrintf. Used by every manager.
#pragma once

#include <cstdarg>

#include "platform/manager.h"

struct CPStr;

extern "C" {
// Non-zero once InitDBG has read the boolean preference "debugging": only
// then does DBPrintf print.
extern int32 gDebugging;
// 0, and nothing in the system sets it: a debugger (or a test) sets it to make
// a failed assertion or a fatal manager error return to its caller instead of
// aborting.
extern int32 gDBContinue;
// Set by InitCoreDump: the full path of "QB_Fail.txt" as a C string in an AZ
// pointer, null before.
extern char *gFailReportPath;

// Reports a failed internal check in source file src (name without extension)
// at line, with the checked text (or null): the message goes to standard
// error and, with a time stamp and a stack trace, to the crash log; then,
// unless gDBContinue is set, the files kept for a fatal end are removed
// (FFatalRemoveAll, platform/qbfile.h) and the process aborts. Returns 0.
int32 DBAssert(const char *src, int32 line, const char *text);
// Returns 0 at once for mgNoErr. Otherwise reports the manager error as
// DBAssert does and aborts; returns 1 when gDBContinue lets it return.
int32 DBMgErr(const char *src, int32 line, MgErr err, const char *text);
// With "debugging" on, formats one line (at most 512 characters) in the
// system's printf language (qbprintf.h: "%p" is a Pascal string, "%ld" a
// 32-bit int), writes it to standard error and returns the number of lines
// printed so far; with it off, or from inside a conversion of another
// DBPrintf on the same thread, prints nothing (and returns 0 when off).
int32 DBPrintf(const char *fmt, ...);
// Writes the text (or nothing for null) and a line end to standard error.
void DumpToScreen(const char *text);
// Prints "StopHere: <text>" through DBPrintf and returns gDBContinue; a
// debugger's breakpoint here can set the flag before the caller reads it.
int32 StopHere(const char *text);
// Installs the assertion formats: a CPStr list in an AZ handle whose entry 0
// is the format of DBMgErr and entry 1 that of DBAssert (the caller keeps the
// handle). Reports use built-in formats while no list, or no such entry, is
// installed. Returns list.
CPStr **DBSetDebugStrings(CPStr **list);

// Takes over SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGXCPU and SIGXFSZ: each is
// reported like a failed assertion (standard error, crash log, stack trace),
// the files kept for a fatal end are removed, then the action that was in
// place before runs. The first step of the
// platform start-up, so that a fault in any later step is reported.
// Side effects: keeps each signal's previous action and the local time
// zone's offset for the handler; a call while installed does nothing.
void InstallFatalSignalHandlers(void);
// Puts back the actions kept by InstallFatalSignalHandlers; nothing when
// they are not installed.
void RemoveFatalSignalHandlers(void);

// Start-up and shut-down. InitDBG reads "debugging" and creates the print
// mutex (a second call only reads the preference again); FinishInitDBG has
// nothing to do; CleanUpDBG destroys the mutex.
// Returns: mgNoErr; mgErrMemFull when the mutex cannot be made.
MgErr InitDBG(void);
void FinishInitDBG(void);
void CleanUpDBG(void);
// Computes gFailReportPath: "QB_Fail.txt" in the temporary folder, or in the
// application's folder when the temporary folder cannot be found.
void InitCoreDump(void);
// Debug output to a file does not exist: returns value.
int32 StartDBGToFile(int32 value);
// Print nothing; return 0.
int32 DbgPrintf(const char *fmt, ...);
int32 DbgPrintfv(const char *fmt, va_list args);
}

// QB_ASSERT(cond): checks an internal invariant. Each source file that uses it
// defines `static const char kDBSource[]` as its own name without extension.
#define QB_ASSERT(cond) \
    ((cond) ? (void)0 : (void)DBAssert(kDBSource, __LINE__, #cond))
