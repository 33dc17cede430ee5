// The TCP VI server's status text, log and table dump (see
// server/serverlog.h).
#include "server/serverlog.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "exec/exechooks.h"
#include "platform/cookie.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "server/conn.h"
#include "server/viref_internal.h"
#include "shell/folders.h"

namespace {

// Indexed by the kind of log line, 0 to 3, so the order must follow the kTSLog constants.
const char *const kPrefixes[4] = {"CLIENT:", "SERVER:", "client:", "server:"};

// Details let every kind through, even with the log off; without them only kTSLogServer lines
// pass, and only while the log is on.
bool Wanted(int32 kind) { return gTS.logDetails || (gTS.logOn && kind == kTSLogServer); }

// One line built and written under the log mutex, which the caller holds.
void WriteLine(int32 kind, const char *label, const char *fmt, va_list args) {
    // Tested here too because Log calls this directly, and because TSrvrLog's own test runs before
    // it has the mutex.
    if (!Wanted(kind)) return;
    char text[512];
    // The limit of 511 keeps the last byte of the buffer for the terminator.
    int32 n = SPrintfv(text, int32(sizeof text) - 1, fmt, int32(strlen(fmt)), args);
    if (n < 0) n = 0;
    text[n] = 0;
    char stamp[64];
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    if (!strftime(stamp, sizeof stamp, "%Y.%m.%d - %H:%M:%S", &local)) stamp[0] = 0;
    // The prefix appears only while details are on: kind 1 with label "Accept" then gives "SERVER:
    // ## Accept" after the time stamp. The range test keeps an unknown kind from indexing past the
    // table.
    const char *prefix = gTS.logDetails && kind >= 0 && kind < 4 ? kPrefixes[kind] : "";
    std::string line = std::string(stamp) + "; " + prefix + " ## " + (label ? label : "") + "\n\t\t" + text + "\n";
    // The line goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    DBPrintf("%s", line.c_str());
    if (gTS.logFile) {
        int32 actual = 0;
        // Lines are not buffered; a failed write is not reported.
        FMWrite(gTS.logFile, int32(line.size()), &actual, line.data());
    }
}

// For code that already holds the log mutex; TSrvrLog is the variant that takes it.
void Log(int32 kind, const char *label, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteLine(kind, label, fmt, args);
    va_end(args);
}

// The first byte of a Pascal string is its length, so at most 255 bytes are copied; a null label
// gives an empty string.
std::string LabelOf(ConstPStr label) { return label ? std::string(reinterpret_cast<const char *>(label + 1), label[0]) : ""; }

// Makes the log file anew at the path: what the path names (a file or a
// link, never what a link points to) is removed first, and the file is
// created exclusively, so that no link is followed.
MgErr CreateLogFile(File *out) {
    *out = nullptr;
    // The removal's result is not checked: if something remains at the path, the exclusive
    // creation below reports it.
    if (FIsLink(gTS.logPath) || FExists(gTS.logPath) == 1) FRemove(gTS.logPath);
    return FCreate(out, gTS.logPath, FGetDefPerm(0644), openWriteOnly, denyNeither, nullptr);
}

// Both run with the log mutex held.
MgErr LoggingOn(const std::string &label) {
    // Returning early matters: going on would remove the log file now in use and begin another.
    if (gTS.logOn) return mgNoErr;
    if (!gTS.logPath) {
        DBPrintf("Could not create log file: NULL logPath");
        return mgErrArg;
    }
    File f = nullptr;
    if (MgErr err = CreateLogFile(&f)) {
        DBPrintf("Could not create log file at \"%s\"", TSLogSafePath(gTS.logPath).c_str());
        return err;
    }
    // State changes only once the file exists, so a failed creation leaves logging off. Both
    // fields are set before the first line, which would otherwise miss the file or, without
    // details, be dropped.
    gTS.logFile = f;
    gTS.logOn = true;
    Log(kTSLogServer, label.c_str(), "Turning on logging.");
    return mgNoErr;
}

MgErr LoggingOff(const std::string &label) {
    if (!gTS.logOn) return mgNoErr;
    // Written while logOn and logFile are still set, or the closing line would not reach the file.
    Log(kTSLogServer, label.c_str(), "Turning off logging.");
    MgErr err = mgNoErr;
    if (gTS.logFile) err = FMClose(gTS.logFile);
    // Cleared even when the close fails, so no later line uses the old file; the close's error is
    // still returned.
    gTS.logFile = nullptr;
    gTS.logOn = false;
    return err;
}

}  // namespace

std::string TSLogSafe(const uint8 *text, int32 len) {
    std::string out;
    for (int32 i = 0; text && i < len; i++) {
        const uint8 ch = text[i];
        // Escaping the backslash keeps the result unambiguous: a newline byte becomes \x0A, while
        // a typed \x0A becomes \x5Cx0A. Bytes from 0x80 up pass unchanged.
        if (ch < 0x20 || ch == 0x7F || ch == '\\') {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02X", ch);
            out += esc;
        } else {
            out += char(ch);
        }
    }
    return out;
}

std::string TSLogSafeP(ConstPStr text) { return text ? TSLogSafe(text + 1, text[0]) : std::string(); }

std::string TSLogSafePath(FPath path) {
    if (!path) return std::string();
    UHandle h = PathToCString(path);
    if (!h) return std::string();
    // The text is copied into the string before the handle, which this function owns, is disposed
    // of.
    std::string s = TSLogSafe(*h, int32(strlen(reinterpret_cast<const char *>(*h))));
    AZDisposeHandle(h);
    return s;
}

extern "C" bool TSGetServerStatus(PStr text) {
    const bool active = gTS.listener != 0;
    if (text) {
        uint8 format[256];
        if (active) {
            // A listener is looked for first, so a recorded listen error shows only while there is
            // none.
            AppIndString(kTSStatusStringsID, 1, "TCP Server active on port %ld", format);
            PPrintfp(text, format, int32(gTS.port));
        } else if (gTS.listenErr) {
            AppIndString(kTSStatusStringsID, 2, "TCP Server inactive:  listen failed with error %ld", format);
            PPrintfp(text, format, int32(gTS.listenErr));
        } else {
            AppIndString(kTSStatusStringsID, 3, "TCP Server inactive", format);
            PPrintfp(text, format);
        }
    }
    return active;
}

extern "C" MgErr TSSetServerLoggingStatus(int32 on, ConstPStr label) {
    ThMutexGuard guard(gTS.logMutex);
    // The mutex is held across the whole switch, so no line from another thread falls between the
    // state change and its log entry.
    return on ? LoggingOn(LabelOf(label)) : LoggingOff(LabelOf(label));
}

extern "C" MgErr TSSetServerLoggingPath(FPath path, ConstPStr label) {
    if (!path || !FIsAPath(path)) return mgErrArg;
    FPath copy = path;
    // FPathToPath replaces copy with a duplicate. Doing this before anything is touched means a
    // failure leaves the old path and log as they were.
    if (MgErr err = FPathToPath(&copy)) return err;
    ThMutexGuard guard(gTS.logMutex);
    const std::string text = LabelOf(label);
    // Remembered now because LoggingOff clears the flag.
    const bool wasOn = gTS.logOn;
    if (gTS.logFile) {
        Log(kTSLogServer, text.c_str(), "Setting log file path to \"%s\"", TSLogSafePath(path).c_str());
        LoggingOff("\tChanging log file path.");
    }
    if (gTS.logPath) FDisposePath(gTS.logPath);
    // The copy now belongs to gTS. It stays set even if turning the log on again fails, so a later
    // attempt uses the new path.
    gTS.logPath = copy;
    return wasOn ? LoggingOn(text) : mgNoErr;
}

extern "C" MgErr TSGetServerLoggingInfo(FPath *path, int32 *on) {
    ThMutexGuard guard(gTS.logMutex);
    if (on) *on = gTS.logOn ? 1 : 0;
    if (path) {
        *path = nullptr;
        if (gTS.logPath) {
            FPath copy = gTS.logPath;
            // The caller gets its own duplicate, since a later path change frees gTS.logPath. If
            // duplicating fails, *on has already been set and *path is null.
            if (MgErr err = FPathToPath(&copy)) return err;
            *path = copy;
        }
    }
    return mgNoErr;
}

extern "C" void TSrvrLog(int32 kind, const char *label, const char *fmt, ...) {
    // Tested before locking so that unwanted lines do not wait for the mutex.
    if (!Wanted(kind)) return;
    ThMutexGuard guard(gTS.logMutex);
    va_list args;
    va_start(args, fmt);
    WriteLine(kind, label, fmt, args);
    va_end(args);
}

extern "C" bool TSLogWanted(int32 kind) { return Wanted(kind); }

bool TSLogDetails(void) { return gTS.logDetails; }
void TSSetLogDetails(bool on) {
    // WriteLine reads the flag twice, for the test and for the prefix; the mutex keeps it from
    // changing in the middle of a line.
    ThMutexGuard guard(gTS.logMutex);
    gTS.logDetails = on;
}

void TSInitLogging(void) {
    int32 details = 0, log = 0;
    CfgGetDefault(cfgTypeBool, "tcpServer.logDetails"_ps, &details);
    CfgGetDefault(cfgTypeBool, "tcpServer.log"_ps, &log);
    FPath path = nullptr;
    if (CfgGetDefault(cfgTypePath, "tcpServer.logPath"_ps, &path) != mgNoErr || !path) {
        path = FEmptyPath(nullptr);
        // A nonzero result is an error, so the name is appended only once the default folder was
        // found; on either error there is no path.
        if (path && (FDefaultDir(path) || FAppendName(path, "serverlog.txt"_ps))) {
            FDisposePath(path);
            path = nullptr;
        }
    }
    const ConstPStr label = "Initializing TCP Server"_ps;
    TSSetLogDetails(details != 0);
    if (path) {
        TSSetServerLoggingPath(path, label);
        // The setter kept its own copy, so this one is still ours to free.
        FDisposePath(path);
    }
    // Comes last because turning the log on needs the path. Details alone also open the file:
    // details 1 with log 0 still starts the log.
    if (log || details) TSSetServerLoggingStatus(1, label);
}

void TSFinishLogging(void) {
    // Called before the guard below because it takes the mutex itself, and before the path and the
    // details flag are cleared so that the closing line is written under the old settings.
    TSSetServerLoggingStatus(0, "Shutting down server"_ps);
    ThMutexGuard guard(gTS.logMutex);
    if (gTS.logPath) FDisposePath(gTS.logPath);
    gTS.logPath = nullptr;
    gTS.logDetails = false;
}

extern "C" void PrintTCPServerInfo(void) {
    char when[64];
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    if (!strftime(when, sizeof when, "%a, %b %d, %Y %r", &local)) when[0] = 0;
    DBPrintf("\n##### PrintTCPServerInfo: %s", when);
    const std::vector<ConnInfo *> conns = TSAllConns();
    DBPrintf("\tgTS.connTable contains %ld conns:", int32(conns.size()));
    for (size_t i = 0; i < conns.size(); i++) {
        ConnInfo *c = conns[i];
        char label[64];
        SPrintf(label, "\tgTS.connTable[%02ld]", int32(i));
        TSPrintConnInfo(label, c);
        DBPrintf("\t\tgTS.connTable[%02ld].apro: %s", int32(i), c->apro ? "apro" : "NULL apro");
        // Each pair is one 64-bit value printed as its high and low halves: 0x0000000100000002
        // appears as {0x00000001:0x00000002}.
        for (size_t k = 0; k < c->clientPairList.size(); k++)
            DBPrintf("\t\tpair[%02ld]={0x%08lx:0x%08lx}", int32(k), uint32(c->clientPairList[k] >> 32),
                     uint32(c->clientPairList[k]));
        for (size_t k = 0; k < c->serverRefList.size(); k++)
            DBPrintf("\t\tsrvrRef[%02ld]= 0x%08lx", int32(k), c->serverRefList[k]);
    }
    // This application is the only application object the server holds.
    DBPrintf("\tgAppRefJar contains %ld appRefs:", int32(1));
    DBPrintf("\t\tgAppRefJar[00]: 0x%08lx; \"%p\"; asyncOps=%s", uint32(kThisAppRef), gThisApp.name,
             gThisApp.asyncList ? "yes" : "none");
    // Each dump flips the flag, so a second one restores it. The setter takes the log mutex, so
    // this must not be called with it held.
    TSSetLogDetails(!TSLogDetails());
    DBPrintf("Toggling server details logging to %s", TSLogDetails() ? "TRUE" : "FALSE");
}
