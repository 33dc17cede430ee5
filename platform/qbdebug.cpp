// Assertion reports, the crash log, the fatal-signal handler and the debug
// output channel DBPrintf. Reports are written with write(2) on descriptors,
// and the signal path calls only async-signal-safe routines.
#include "platform/qbdebug.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/qbconfig.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"
#include "platform/qbtime.h"

extern char **environ;

int32 gDebugging = 0;
int32 gDBContinue = 0;
char *gFailReportPath = nullptr;

namespace {

// Used while no assertion formats are installed. They take the same
// arguments as the installed ones; the version argument goes unused.
const char kBuiltInMgErrFormat[] =
    "Error #%ld: %s \"%s\" line %ld\n\n"
    "Record this information and contact Kovrasta for Technical Support.";
const char kBuiltInAssertFormat[] =
    "Failure %s: \"%s\" line %ld\n\n"
    "Record this information and contact Kovrasta for Technical Support.";
constexpr int32 kMgErrFormatIndex = 0;
constexpr int32 kAssertFormatIndex = 1;

std::atomic<CPStr **> gDebugStrings{nullptr};

// Print state of DBPrintf, all under gPrintMutex.
constexpr int32 kPrintLimit = 512;
ThMutex gPrintMutex = nullptr;
bool gPrinting = false;  // set while a line is being formatted
int32 gLinesPrinted = 0;
char gPrintBuf[kPrintLimit + 1];

// The signals whose default action would end the process without a report.
// (SIGEMT, the emulator trap, does not exist on this machine.)
constexpr int kFatalSignals[] = {SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGXCPU, SIGXFSZ};
constexpr int kNumFatalSignals = int(sizeof kFatalSignals / sizeof kFatalSignals[0]);
struct sigaction gSavedActions[kNumFatalSignals];
// Set while the handlers are installed, so that a second installation does
// not take the handler itself for the action to put back.
bool gHandlersInstalled = false;

// Offset of local time from UTC, taken when the handlers are installed: the
// signal handler cannot consult the time-zone rules.
long gUtcOffset = 0;

constexpr int kMaxTraceFrames = 128;

/*
 * FixedText --
 *   Text built in a caller's fixed buffer without allocating, so that the
 *   signal handler can use it. What does not fit is dropped; the text is
 *   always NUL-terminated.
 */
class FixedText {
  public:
    FixedText(char *buf, size_t size) : buf_(buf), size_(size) { buf_[0] = '\0'; }

    FixedText &Put(const char *s) {
        while (s && *s && len_ + 1 < size_) buf_[len_++] = *s++;
        buf_[len_] = '\0';
        return *this;
    }
    FixedText &PutDec(int64 v) {
        char digits[24];
        int n = 0;
        uint64 u = v < 0 ? 0 - uint64(v) : uint64(v);
        do {
            digits[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) digits[n++] = '-';
        return PutReversed(digits, n);
    }
    // Upper-case digits, as the system's "%x" writes them.
    FixedText &PutHex(uint64 u) {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[u & 15];
            u >>= 4;
        } while (u);
        return PutReversed(digits, n);
    }
    FixedText &PutTwoDigits(int v) {
        char s[3] = {char('0' + v / 10 % 10), char('0' + v % 10), '\0'};
        return Put(s);
    }
    const char *Text() const { return buf_; }

  private:
    FixedText &PutReversed(const char *digits, int n) {
        char s[24];
        for (int i = 0; i < n; i++) s[i] = digits[n - 1 - i];
        s[n] = '\0';
        return Put(s);
    }

    char *buf_;
    size_t size_;
    size_t len_ = 0;
};

void WriteAll(int fd, const char *text, size_t len) {
    while (len > 0) {
        ssize_t n = fsys::Write(fd, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        len -= size_t(n);
    }
}

void WriteText(int fd, const char *text) { WriteAll(fd, text, strlen(text)); }

// getenv without the C library, which does not promise that getenv is safe in
// a signal handler.
const char *EnvValue(const char *name) {
    size_t len = strlen(name);
    for (char **e = environ; e && *e; e++)
        if (strncmp(*e, name, len) == 0 && (*e)[len] == '=') return *e + len + 1;
    return nullptr;
}

// "/tmp/qbfail." followed by the user name, else the login name, else the
// decimal user id.
void BuildCrashLogName(FixedText &name) {
    name.Put("/tmp/qbfail.");
    const char *user = EnvValue("USER");
    if (!user) user = EnvValue("LOGNAME");
    if (user)
        name.Put(user);
    else
        name.PutDec(int64(getuid()));
}

/*
 * OpenCrashLog --
 *   Opens the crash log for appending, creating it readable by its owner
 *   only. The name is predictable and lies in a shared folder, so a link
 *   planted there is not followed, and a file that is not a regular file of
 *   ours is refused (O_NONBLOCK keeps a planted FIFO from blocking the
 *   open). Returns the descriptor, or -1.
 */
int OpenCrashLog(const char *name) {
    int fd = fsys::Open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fsys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        fsys::Close(fd);
        return -1;
    }
    return fd;
}

/*
 * AppendToCrashLog --
 *   Writes the message (when given) and a line end to standard error, then
 *   opens the crash log; if it opens, names it on standard error and appends
 *   the time stamp and the message to it. Returns the open log, or standard
 *   error when it cannot be opened. Async-signal-safe.
 */
int AppendToCrashLog(const char *message, const char *stamp) {
    char nameBuf[PATH_MAX];
    FixedText name(nameBuf, sizeof nameBuf);
    BuildCrashLogName(name);
    if (message) {
        WriteText(STDERR_FILENO, message);
        WriteText(STDERR_FILENO, "\n");
    }
    int fd = OpenCrashLog(name.Text());
    if (fd < 0) return STDERR_FILENO;
    WriteText(STDERR_FILENO, "See ");
    WriteText(STDERR_FILENO, name.Text());
    WriteText(STDERR_FILENO, " for more information.\n");
    WriteText(fd, "\n[");
    WriteText(fd, stamp);
    WriteText(fd, "]\n\n");
    if (message) {
        WriteText(fd, message);
        WriteText(fd, "\n");
    }
    return fd;
}

/*
 * WriteStackTrace --
 *   Writes "Stack trace:" and one line per frame of the caller's stack,
 *   starting with the caller (this routine's own frame is left out).
 *   Async-signal-safe once backtrace has run once (the unwinder is loaded on
 *   its first call; the handler installation makes that call).
 */
__attribute__((noinline)) void WriteStackTrace(int fd) {
    WriteText(fd, "Stack trace:\n");
    void *frames[kMaxTraceFrames];
    int n = backtrace(frames, kMaxTraceFrames);
    if (n > 1) backtrace_symbols_fd(frames + 1, n - 1, fd);
}

// The time stamp of the crash log ("Mon, Jan 02, 2006 03:04:05 PM", the
// layout of ASCIITimeBuf) computed from the clock and the saved UTC offset,
// since the C library's time conversions are not async-signal-safe.
void PutSignalSafeTimeStamp(FixedText &t) {
    static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) now.tv_sec = 0;
    int64 secs = int64(now.tv_sec) + gUtcOffset;
    int64 days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64 daySecs = secs - days * 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    int64 z = days + 719468;
    int64 era = (z >= 0 ? z : z - 146096) / 146097;
    int64 doe = z - era * 146097;
    int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64 mp = (5 * doy + 2) / 153;
    int day = int(doy - (153 * mp + 2) / 5 + 1);
    int month = int(mp < 10 ? mp + 3 : mp - 9);
    int64 year = yoe + era * 400 + (month <= 2);
    int weekday = int(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    int hour = int(daySecs / 3600);
    int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    t.Put(kDays[weekday]).Put(", ").Put(kMonths[month - 1]).Put(" ").PutTwoDigits(day).Put(", ");
    t.PutDec(year).Put(" ").PutTwoDigits(hour12).Put(":").PutTwoDigits(int(daySecs / 60 % 60));
    t.Put(":").PutTwoDigits(int(daySecs % 60)).Put(hour < 12 ? " AM" : " PM");
}

const char *SignalLine(int sig) {
    switch (sig) {
        case SIGILL: return "SIGILL\n";
        case SIGFPE: return "SIGFPE\n";
        case SIGBUS: return "SIGBUS\n";
        case SIGSEGV: return "SIGSEGV\n";
        case SIGXCPU: return "SIGXCPU\n";
        case SIGXFSZ: return "SIGXFSZ\n";
        default: return nullptr;
    }
}

// The kinds of sender, by meaning: a signal sent to one thread (raise,
// tgkill) is this machine's counterpart of the lightweight-process kill.
const char *SenderTypeLine(int code) {
    switch (code) {
        case SI_USER: return "SI_USER\n";
        case SI_TKILL: return "SI_LWP\n";
        case SI_QUEUE: return "SI_QUEUE\n";
        case SI_TIMER: return "SI_TIMER\n";
        case SI_ASYNCIO: return "SI_ASYNCIO\n";
        case SI_MESGQ: return "SI_MESGQ\n";
        default: return "unknown\n";
    }
}

const char *IllReason(int code) {
    switch (code) {
        case ILL_ILLOPC: return "illegal opcode\n";
        case ILL_ILLOPN: return "illegal operand\n";
        case ILL_ILLADR: return "illegal addressing mode\n";
        case ILL_PRVOPC: return "privileged opcode\n";
        case ILL_PRVREG: return "privileged register\n";
        case ILL_COPROC: return "co-processor error\n";
        case ILL_BADSTK: return "internal stack error\n";
        default: return "unknown\n";
    }
}

const char *FpeReason(int code) {
    switch (code) {
        case FPE_INTDIV: return "integer divide by zero\n";
        case FPE_INTOVF: return "integer overflow\n";
        case FPE_FLTDIV: return "floating point divide by zero\n";
        case FPE_FLTOVF: return "floating point overflow\n";
        case FPE_FLTUND: return "floating point underflow\n";
        case FPE_FLTRES: return "floating point inexact result\n";
        case FPE_FLTINV: return "floating point invalid operation\n";
        case FPE_FLTSUB: return "subscript out of range\n";
        default: return "unknown\n";
    }
}

// "name() + 0xoffset" of the symbol that covers addr. dladdr takes only the
// lookup that backtrace_symbols_fd, which the C library declares
// async-signal-safe, takes as well. Without a symbol the offset is the
// address itself.
void PutSymbolAndOffset(FixedText &t, void *addr) {
    Dl_info info;
    uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    if (dladdr(addr, &info) && info.dli_sname && info.dli_saddr)
        t.Put(info.dli_sname).Put("() + 0x").PutHex(a - reinterpret_cast<uintptr_t>(info.dli_saddr));
    else
        t.Put("<unknown>() + 0x").PutHex(a);
}

void PutAddress(FixedText &t, void *addr) {
    t.Put("Attempt to reference address: 0x").PutHex(reinterpret_cast<uintptr_t>(addr)).Put("\n");
}

void PutFaultReason(FixedText &r, int sig, const siginfo_t *info) {
    r.Put("Reason: ");
    switch (sig) {
        case SIGILL:
        case SIGFPE:
            r.Put(sig == SIGILL ? IllReason(info->si_code) : FpeReason(info->si_code));
            r.Put("Faulting instuction at: ");
            PutSymbolAndOffset(r, info->si_addr);
            r.Put("\n");
            break;
        case SIGSEGV:
            r.Put(info->si_code == SEGV_MAPERR   ? "address not mapped to object\n"
                  : info->si_code == SEGV_ACCERR ? "invalid permissions for mapped object\n"
                                                 : "unknown\n");
            PutAddress(r, info->si_addr);
            break;
        case SIGBUS:
            if (info->si_code == BUS_ADRALN) {
                r.Put("invalid address alignment\n").Put("Attempt to reference address: ");
                PutSymbolAndOffset(r, info->si_addr);
                r.Put("\n");
            } else if (info->si_code == BUS_ADRERR) {
                r.Put("non-existent physical address\n");
                PutAddress(r, info->si_addr);
            } else if (info->si_code == BUS_OBJERR) {
                r.Put("object specific hardware error\n");
                PutAddress(r, info->si_addr);
            }
            break;
        default:
            r.Put("no additional information available\n");
            break;
    }
}

/*
 * FatalSignalHandler --
 *   Reports a fatal signal like a failed assertion (standard error, crash
 *   log, stack trace), removes the files kept for a fatal end
 *   (FFatalRemoveAll), then puts back the action that was in place before
 *   and raises the signal again, so that its default action (normally a core
 *   dump) still happens. Runs with every signal blocked and calls only
 *   async-signal-safe routines.
 */
void FatalSignalHandler(int sig, siginfo_t *info, void *) {
    char stampBuf[64];
    FixedText stamp(stampBuf, sizeof stampBuf);
    PutSignalSafeTimeStamp(stamp);
    int fd = AppendToCrashLog("\nQuarbit caught fatal signal\n", stamp.Text());

    char reportBuf[1024];
    FixedText report(reportBuf, sizeof reportBuf);
    report.Put("\nReceived: ");
    if (const char *line = SignalLine(sig))
        report.Put(line);
    else
        report.Put("SIGNAL ").PutDec(sig).Put("\n");
    if (info && info->si_code <= 0) {
        report.Put("Sent by pid ").PutDec(info->si_pid).Put(", user ").PutDec(int64(info->si_uid));
        report.Put("\nType: ").Put(SenderTypeLine(info->si_code));
    } else if (info) {
        PutFaultReason(report, sig, info);
    }
    WriteText(STDERR_FILENO, report.Text());
    if (fd != STDERR_FILENO) WriteText(fd, report.Text());
    WriteStackTrace(fd);
    if (fd != STDERR_FILENO) fsys::Close(fd);
    // The process ends here without its clean-up: what it made to remove at
    // its end goes now.
    FFatalRemoveAll();

    bool restored = false;
    for (int i = 0; i < kNumFatalSignals; i++)
        if (kFatalSignals[i] == sig) restored = sigaction(sig, &gSavedActions[i], nullptr) == 0;
    if (!restored) signal(sig, SIG_DFL);
    raise(sig);
}

// The installed format of the given index as a C string in buf (256 bytes),
// else the built-in one.
const char *ReportFormat(int32 index, const char *builtIn, char *buf) {
    CPStr **list = gDebugStrings.load(std::memory_order_acquire);
    if (!list) return builtIn;
    PStr entry = CPStrIndex(list, index);
    if (!entry || (*list)->cnt <= index) return builtIn;
    PToCStr(entry, buf);
    return buf;
}

/*
 * ReportAndDie --
 *   The end of every failure report: the message goes to standard error and
 *   the crash log, followed by a stack trace; then, unless StopHere reports
 *   that a debugger set the continue flag, the files kept for a fatal end
 *   are removed (FFatalRemoveAll) and the process aborts. Returns 1 when it
 *   goes on.
 */
int32 ReportAndDie(ConstPStr message) {
    char text[256];
    PToCStr(message, text);
    char stamp[kDateTimeTextSize];
    ASCIITimeBuf(TimeInSecs(), stamp);
    int fd = AppendToCrashLog(text, stamp);
    WriteStackTrace(fd);
    if (fd != STDERR_FILENO) fsys::Close(fd);
    if (StopHere("From Die") != 0) return 1;
    FFatalRemoveAll();
    abort();
}

// The folder of the running executable, for the failure-report path when
// there is no temporary folder.
bool AppFolder(char *buf, size_t size) {
    ssize_t n = fsys::Readlink("/proc/self/exe", buf, size - 1);
    if (n <= 0) return false;
    buf[n] = '\0';
    char *slash = strrchr(buf, '/');
    if (!slash) return false;
    slash[slash == buf ? 1 : 0] = '\0';
    return true;
}

}  // namespace

extern "C" int32 DBAssert(const char *src, int32 line, const char *text) {
    char fmtBuf[256];
    const char *fmt = ReportFormat(kAssertFormatIndex, kBuiltInAssertFormat, fmtBuf);
    if (MMGetMemFullInfo(nullptr)) MMShowMemFullInfo(0, 7);
    uint8 message[256];
    PPrintf(message, fmt, text ? text : "", src ? src : "", line, gAppVersString);
    ReportAndDie(message);
    return 0;
}

extern "C" int32 DBMgErr(const char *src, int32 line, MgErr err, const char *text) {
    if (err == mgNoErr) return 0;
    char fmtBuf[256];
    const char *fmt = ReportFormat(kMgErrFormatIndex, kBuiltInMgErrFormat, fmtBuf);
    if (MMGetMemFullInfo(nullptr)) MMShowMemFullInfo(0, 7);
    uint8 message[256];
    PPrintf(message, fmt, err, text ? text : "", src ? src : "", line, gAppVersString);
    return ReportAndDie(message);
}

extern "C" int32 DBPrintf(const char *fmt, ...) {
    if (!gDebugging) return 0;
    ThMutexAcquire(gPrintMutex);
    // A DBPrintf from inside one of this line's conversions finds the flag
    // set (the mutex is recursive) and prints nothing.
    if (gDebugging && !gPrinting && fmt) {
        gPrinting = true;
        va_list args;
        va_start(args, fmt);
        int32 n = SPrintfv(gPrintBuf, kPrintLimit, fmt, int32(strlen(fmt)), args);
        va_end(args);
        gPrintBuf[n < 0 ? 0 : n > kPrintLimit ? kPrintLimit : n] = '\0';
        DumpToScreen(gPrintBuf);
        gPrinting = false;
        gLinesPrinted++;
    }
    int32 count = gLinesPrinted;
    ThMutexRelease(gPrintMutex);
    return count;
}

extern "C" void DumpToScreen(const char *text) {
    // One write for the line and its end, so that lines of different threads
    // do not interleave.
    struct iovec parts[2] = {{const_cast<char *>(text ? text : ""), text ? strlen(text) : 0},
                             {const_cast<char *>("\n"), 1}};
    while (writev(STDERR_FILENO, parts, 2) < 0 && errno == EINTR) {
    }
}

extern "C" int32 StopHere(const char *text) {
    DBPrintf("StopHere: %s", text ? text : "");
    return gDBContinue;
}

extern "C" CPStr **DBSetDebugStrings(CPStr **list) {
    gDebugStrings.store(list, std::memory_order_release);
    return list;
}

extern "C" void InstallFatalSignalHandlers(void) {
    if (gHandlersInstalled) return;
    // backtrace is async-signal-safe only once it has loaded the unwinder.
    void *frame;
    backtrace(&frame, 1);
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) gUtcOffset = local.tm_gmtoff;

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = FatalSignalHandler;
    action.sa_flags = SA_SIGINFO;
    sigfillset(&action.sa_mask);
    for (int i = 0; i < kNumFatalSignals; i++) sigaction(kFatalSignals[i], &action, &gSavedActions[i]);
    gHandlersInstalled = true;
}

extern "C" void RemoveFatalSignalHandlers(void) {
    if (!gHandlersInstalled) return;
    for (int i = 0; i < kNumFatalSignals; i++) sigaction(kFatalSignals[i], &gSavedActions[i], nullptr);
    gHandlersInstalled = false;
}

extern "C" MgErr InitDBG(void) {
    int32 on = 0;
    if (CfgGetDefault(cfgTypeBool, "debugging"_ps, &on) == mgNoErr) gDebugging = on;
    if (gPrintMutex) return mgNoErr;
    return ThMutexCreate(&gPrintMutex, nullptr);
}

extern "C" void FinishInitDBG(void) {}

extern "C" void CleanUpDBG(void) {
    ThMutexDestroy(gPrintMutex);
    gPrintMutex = nullptr;
}

extern "C" void InitCoreDump(void) {
    static const char kFileName[] = "QB_Fail.txt";
    char dir[PATH_MAX];
    if (gPlatformHooks.tmpDir(dir, sizeof dir) != mgNoErr && !AppFolder(dir, sizeof dir)) return;
    size_t dirLen = strlen(dir);
    bool slash = dirLen > 0 && dir[dirLen - 1] == '/';
    size_t size = dirLen + (slash ? 0 : 1) + sizeof kFileName;
    char *path = reinterpret_cast<char *>(AZNewPtr(int32(size)));
    if (!path) return;
    memcpy(path, dir, dirLen);
    if (!slash) path[dirLen++] = '/';
    memcpy(path + dirLen, kFileName, sizeof kFileName);
    if (gFailReportPath) AZDisposePtr(reinterpret_cast<UPtr>(gFailReportPath));
    gFailReportPath = path;
}

extern "C" int32 StartDBGToFile(int32 value) { return value; }

extern "C" int32 DbgPrintf(const char *, ...) { return 0; }

extern "C" int32 DbgPrintfv(const char *, va_list) { return 0; }
