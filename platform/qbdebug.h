// Diagnostics: assertion and fatal-error reports for broken internal
// invariants, and the debug-output channel DBPrintf. Used by every manager.
#pragma once

#include "manager.h"

extern "C" {
// Non-zero once InitDBG has read the boolean preference "debugging".
extern int32 gDebugging;
// 0 unless a debugger (or a test) sets it: then a failed assertion or a fatal
// manager error returns to its caller instead of aborting.
extern int32 gDBContinue;

// Reports a failed internal check in source file src (name without extension)
// at line; aborts unless gDBContinue is set. Returns 0.
int32 DBAssert(const char *src, int32 line, const char *text);
// Reports a manager error that must not happen; returns 0 at once for err 0.
// Aborts unless gDBContinue is set, in which case it returns 1.
int32 DBMgErr(const char *src, int32 line, MgErr err, const char *text);
// With "debugging" on, writes one line to standard error and returns the
// number of lines printed so far; otherwise prints nothing and returns 0.
int32 DBPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes the text and a line end to standard error.
void DumpToScreen(const char *text);

MgErr InitDBG(void);
void FinishInitDBG(void);
void CleanUpDBG(void);
}

// QB_ASSERT(cond): checks an internal invariant. Each source file that uses it
// defines `static const char kDBSource[]` as its own name without extension.
#define QB_ASSERT(cond) \
    ((cond) ? (void)0 : (void)DBAssert(kDBSource, __LINE__, #cond))
