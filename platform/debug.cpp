// Assertion reports and the debug-output channel. Reports use the built-in
// message formats and go to standard error; the program then aborts.
#include "qbdebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qbconfig.h"
#include "qberrors.h"
#include "qbmemory.h"
#include "qbthread.h"

// Broken invariants and manager errors end in ReportAndDie, which writes to standard error and
// aborts unless gDBContinue is set. DBPrintf is the separate trace channel: it stays silent until
// gDebugging is non-zero, then rewrites the format, builds the line and prints it under
// gPrintMutex. InitDBG sets up both the switch and the mutex, and CleanUpDBG destroys the mutex.
int32 gDebugging = 0;
int32 gDBContinue = 0;

namespace {

ThMutex gPrintMutex = nullptr;
int32 gLinesPrinted = 0;

// The system's formats write 32-bit values as "%ld" (long was 32 bits where
// those formats were written). Drop the 'l' so that vsnprintf reads an int.
void Drop32BitLongModifiers(const char *fmt, char *out, size_t outSize) {
    size_t o = 0;
    for (const char *p = fmt; *p && o + 1 < outSize; p++) {
        out[o++] = *p;
        if (*p != '%') continue;
        const char *q = p + 1;
        while (*q && strchr("-+ #0123456789.", *q) && o + 1 < outSize) out[o++] = *q++;
        // "%ld" becomes "%d", while "%lld" keeps both letters because its argument really is 64
        // bits. The q[1] test comes before strchr, which would otherwise match the terminating
        // NUL.
        if (*q == 'l' && q[1] != 'l' && q[1] && strchr("diuxXo", q[1])) q++;
        // The loop's p++ then lands on q, so the conversion letter is copied next.
        p = q - 1;
    }
    out[o] = '\0';
}

int32 ReportAndDie(const char *message) {
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    if (!gDBContinue) abort();
    return 1;
}

}  // namespace

extern "C" int32 DBAssert(const char *src, int32 line, const char *text) {
    // Must precede ReportAndDie, which normally does not return.
    if (MMGetMemFullInfo(nullptr)) MMShowMemFullInfo(0, 7);
    char msg[512];
    snprintf(msg, sizeof msg,
             "Failure %s: \"%s\" line %ld\n\n"
             "Record this information and contact Kovrasta for Technical Support.",
             text ? text : "", src ? src : "", static_cast<long>(line));
    ReportAndDie(msg);
    return 0;
}

extern "C" int32 DBMgErr(const char *src, int32 line, MgErr err, const char *text) {
    if (err == 0) return 0;
    if (MMGetMemFullInfo(nullptr)) MMShowMemFullInfo(0, 7);
    char msg[512];
    snprintf(msg, sizeof msg,
             "Error #%ld: %s \"%s\" line %ld\n\n"
             "Record this information and contact Kovrasta for Technical Support.",
             static_cast<long>(err), text ? text : "", src ? src : "", static_cast<long>(line));
    // Yields 1 only when gDBContinue lets the program go on.
    return ReportAndDie(msg);
}

extern "C" int32 DBPrintf(const char *fmt, ...) {
    if (!gDebugging || !fmt) return 0;
    char cfmt[512];
    Drop32BitLongModifiers(fmt, cfmt, sizeof cfmt);
    char line[512];
    va_list ap;
    va_start(ap, fmt);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Output beyond 511 characters is cut; the newline is added afterwards, so it survives.
    vsnprintf(line, sizeof line, cfmt, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    ThMutexAcquire(gPrintMutex);
    fprintf(stderr, "%s\n", line);
    // Counted and copied under the mutex, so concurrent callers get distinct line numbers.
    int32 count = ++gLinesPrinted;
    ThMutexRelease(gPrintMutex);
    return count;
}

extern "C" void DumpToScreen(const char *text) {
    fprintf(stderr, "%s\n", text ? text : "");
}

extern "C" MgErr InitDBG(void) {
    int32 on = 0;
    // A failed lookup leaves gDebugging as it was.
    if (CfgGetDefault(cfgTypeBool, "debugging"_ps, &on) == mgNoErr) gDebugging = on;
    return ThMutexCreate(&gPrintMutex, nullptr);
}

extern "C" void FinishInitDBG(void) {}

extern "C" void CleanUpDBG(void) {
    ThMutexDestroy(gPrintMutex);
    gPrintMutex = nullptr;
}
