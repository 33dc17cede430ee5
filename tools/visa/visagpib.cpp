// GPIB resources of the project's own VISA library (tools/visa/visalib.h):
// the board-level GPIB calls that the process offers by name (the system
// exports them for external code), so that VISA sessions share the boards
// with the system's GPIB routines as on a machine with a GPIB driver. The
// library calls them only inside its entry points, on the caller's thread;
// a board transfer started for a job is looked at by the waits.
#include <dlfcn.h>

#include <cstdio>

#include "tools/visa/visalib.h"

namespace visalib {

namespace {

// Status bits and error codes of the board-level calls.
enum : int32_t {
    // When this bit is set in a returned status word the reason is taken from iberr, so the
    // callers below test it before they look at the other bits.
    kErr = 0x8000,
    kEnd = 0x2000,
    kRqs = 0x0800,
    kCmpl = 0x0100,
    // From here on the values are codes found in iberr, not bits of the status word, so they are
    // compared and never masked.
    kECic = 1,
    kENol = 2,
    kEAbo = 6,
};

// The board calls as pointers resolved by name. ibcnt and iberr point at the variables the calls
// leave their results in, so they have to be read before the next board call replaces them.
struct GpibCalls {
    int32_t (*ibfind)(const char *name);
    int32_t (*ibdev)(int32_t board, int32_t pad, int32_t sad, int32_t tmo, int32_t eot, int32_t eos);
    int32_t (*ibonl)(int32_t ud, int32_t value);
    int32_t (*ibrd)(int32_t ud, void *buffer, int32_t count);
    int32_t (*ibwrt)(int32_t ud, const void *buffer, int32_t count);
    int32_t (*ibrda)(int32_t ud, void *buffer, int32_t count);
    int32_t (*ibwrta)(int32_t ud, const void *buffer, int32_t count);
    int32_t (*ibwait)(int32_t ud, int32_t mask);
    int32_t (*ibstop)(int32_t ud);
    int32_t (*ibtmo)(int32_t ud, int32_t value);
    int32_t (*ibeos)(int32_t ud, int32_t value);
    int32_t (*ibeot)(int32_t ud, int32_t value);
    int32_t (*ibclr)(int32_t ud);
    int32_t (*ibtrg)(int32_t ud);
    int32_t (*ibrsp)(int32_t ud, uint8_t *response);
    int32_t (*ibln)(int32_t ud, int32_t pad, int32_t sad, int16_t *listen);
    int32_t *ibcnt;
    int32_t *iberr;
    bool ok;
};

// T is deduced from the slot, so one template serves the functions and the two variables.
// RTLD_DEFAULT searches what the process has already loaded and loads nothing itself.
template <typename T>
void Look(const char *name, T *slot, bool *ok) {
    *slot = reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
    // The flag is cleared but never set here, so one missing name marks the whole table unusable.
    if (!*slot) *ok = false;
}

const GpibCalls &Calls() {
    // A function-local static is filled once, also when threads race to the first call. The
    // outcome stays for the life of the process: names that appear later are not seen.
    static const GpibCalls calls = [] {
        GpibCalls c{};
        c.ok = true;
        Look("ibfind", &c.ibfind, &c.ok);
        Look("ibdev", &c.ibdev, &c.ok);
        Look("ibonl", &c.ibonl, &c.ok);
        Look("ibrd", &c.ibrd, &c.ok);
        Look("ibwrt", &c.ibwrt, &c.ok);
        Look("ibrda", &c.ibrda, &c.ok);
        Look("ibwrta", &c.ibwrta, &c.ok);
        Look("ibwait", &c.ibwait, &c.ok);
        Look("ibstop", &c.ibstop, &c.ok);
        Look("ibtmo", &c.ibtmo, &c.ok);
        Look("ibeos", &c.ibeos, &c.ok);
        Look("ibeot", &c.ibeot, &c.ok);
        Look("ibclr", &c.ibclr, &c.ok);
        Look("ibtrg", &c.ibtrg, &c.ok);
        Look("ibrsp", &c.ibrsp, &c.ok);
        Look("ibln", &c.ibln, &c.ok);
        Look("ibcnt", &c.ibcnt, &c.ok);
        Look("iberr", &c.iberr, &c.ok);
        return c;
    }();
    return calls;
}

// The time-out code of the shortest limit at least ms long; 0 (none) for
// an infinite time-out.
int32_t TimeoutCode(ViUInt32 ms) {
    // The index is the code and the value its limit in milliseconds. Codes 1 to 4 stand for limits
    // below one millisecond, hence their zeros.
    static const int32_t kLimits[18] = {0,   0,   0,    0,    0,     1,     3,      10,     30,
                                        100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000};
    if (ms == VI_TMO_INFINITE) return 0;
    // Zero milliseconds must not become code 0, which would wait without limit.
    if (ms == 0) return 1;
    // For example 2000 ms passes over code 11 (1000) and takes code 12 (3000). Above 1000000 ms
    // the loop finds nothing and code 17, the longest finite limit, is used.
    for (int32_t code = 5; code < 18; code++)
        if (ViUInt32(kLimits[code]) >= ms) return code;
    return 17;
}

// A secondary address as the calls take it.
int32_t Sad(const Session &s) { return s.sad < 0 ? 0 : 0x60 + s.sad; }

// The settings of the session given to its device when they changed
// (s.m not needed: the caller took a copy).
void Prepare(Session &s, ViUInt32 timeout, bool termcharEnabled, ViUInt8 termchar, bool sendEnd) {
    const GpibCalls &c = Calls();
    const int32_t code = TimeoutCode(timeout);
    // The last value sent is remembered in the session, so repeated transfers with the same
    // settings make no extra board calls. Whoever changes a device setting elsewhere must update
    // these remembered values too.
    if (code != s.udTimeoutCode) {
        c.ibtmo(s.ud, code);
        s.udTimeoutCode = code;
    }
    // The character sits in the low eight bits beside the 0x400 flag: a line feed gives 0x40A, and
    // a disabled character gives 0. ReadStatus takes the same word apart again.
    const int32_t eos = termcharEnabled ? 0x400 | termchar : 0;
    if (eos != s.udEos) {
        c.ibeos(s.ud, eos);
        s.udEos = eos;
    }
    const int32_t eot = sendEnd ? 1 : 0;
    if (eot != s.udEot) {
        c.ibeot(s.ud, eot);
        s.udEot = eot;
    }
}

// locked tells whether the caller already holds s.m. GpibStart runs under it and passes true,
// because a std::mutex must not be locked twice by one thread; the synchronous transfers pass
// false.
void PrepareFromSession(Session &s, bool locked) {
    ViUInt32 timeout;
    bool termcharEnabled, sendEnd;
    ViUInt8 termchar;
    {
        // The lock covers just the copying, so with locked false the board calls in Prepare run
        // without s.m.
        std::unique_lock<std::mutex> hold(s.m, std::defer_lock);
        if (!locked) hold.lock();
        timeout = s.timeout;
        termcharEnabled = s.termcharEnabled;
        termchar = s.termchar;
        sendEnd = s.sendEnd;
    }
    Prepare(s, timeout, termcharEnabled, termchar, sendEnd);
}

// The VISA status of a board call's status word.
ViStatus ErrorStatus(int32_t status) {
    const int32_t err = *Calls().iberr;
    (void)status;
    // iberr is global to the calls, so this must run straight after the failing one. Codes without
    // a VISA counterpart here become a plain I/O error.
    switch (err) {
        case kEAbo: return VI_ERROR_TMO;
        case kENol: return VI_ERROR_NLISTENERS;
        case kECic: return VI_ERROR_NCIC;
        default: return VI_ERROR_IO;
    }
}

// The order decides when several conditions hold: an error wins, then the termination character,
// then END, then a full buffer. With eos 0x40A, a read ending in byte 10 reports the character
// even if END came with it.
ViStatus ReadStatus(int32_t status, ViUInt32 count, ViUInt32 got, const ViUInt8 *buffer, int32_t eos) {
    if (status & kErr) return ErrorStatus(status);
    // got is tested before the index, since an empty read has no last byte.
    if ((eos & 0x400) && got && buffer[got - 1] == ViUInt8(eos & 0xFF)) return VI_SUCCESS_TERM_CHAR;
    if (status & kEnd) return VI_SUCCESS;
    return got == count ? VI_SUCCESS_MAX_CNT : VI_SUCCESS;
}

// The bytes the last call moved, within what was asked for.
ViUInt32 Moved(ViUInt32 count) {
    // ibcnt is signed: zero or less counts as nothing moved, and a larger value than requested is
    // cut to count.
    const int32_t n = *Calls().ibcnt;
    if (n <= 0) return 0;
    return ViUInt32(n) < count ? ViUInt32(n) : count;
}

// Ends the job with the transfer's outcome (s.m held).
void Complete(Session &s, const std::shared_ptr<Job> &job, ViStatus status, ViUInt32 count) {
    // The job is found by identity. Callers pass a shared_ptr of their own, not a reference into
    // s.jobs, because the erase destroys that element while job is still needed below.
    for (auto at = s.jobs.begin(); at != s.jobs.end(); ++at)
        if (*at == job) {
            s.jobs.erase(at);
            break;
        }
    QueueCompletion(s, *job, status, count);
}

}  // namespace

bool GpibAvailable() { return Calls().ok; }

ViStatus GpibOpen(Session &s) {
    if (!GpibAvailable()) return VI_ERROR_RSRC_NFOUND;
    const GpibCalls &c = Calls();
    // The device is opened with END on write and no termination character. The remembered values
    // below must match these arguments, or Prepare would skip a needed change.
    s.ud = c.ibdev(s.board, s.pad, Sad(s), TimeoutCode(s.timeout), 1, 0);
    if (s.ud < 0) return VI_ERROR_RSRC_NFOUND;
    s.udTimeoutCode = TimeoutCode(s.timeout);
    s.udEot = 1;
    s.udEos = 0;
    int16_t listening = 0;
    const int32_t status = c.ibln(s.ud, s.pad, Sad(s), &listening);
    // A device that does not listen, or a failed check, still counts as opened: the result is a
    // non-negative status, which viOpen lets through.
    return (status & kErr) || !listening ? VI_SUCCESS_DEV_NPRESENT : VI_SUCCESS;
}

void GpibClose(Session &s) {
    if (s.ud >= 0 && GpibAvailable()) Calls().ibonl(s.ud, 0);
    // The reset makes a second close do nothing.
    s.ud = -1;
}

ViStatus GpibRead(Session &s, ViBuf buffer, ViUInt32 count, ViUInt32 *got) {
    // s.io stays held for the whole transfer, so synchronous reads and writes of one session run
    // one after the other, while s.m stays free for other calls.
    std::lock_guard<std::mutex> io(s.io);
    PrepareFromSession(s, false);
    // The board call takes a signed count, so 0x80000000 bytes are cut to 0x7FFFFFFF. The status
    // is judged against the cut count.
    const int32_t asked = count > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(count);
    const int32_t status = Calls().ibrd(s.ud, buffer, asked);
    *got = Moved(ViUInt32(asked));
    return ReadStatus(status, ViUInt32(asked), *got, buffer, s.udEos);
}

ViStatus GpibWrite(Session &s, ViConstBuf buffer, ViUInt32 count, ViUInt32 *got) {
    std::lock_guard<std::mutex> io(s.io);
    PrepareFromSession(s, false);
    const int32_t asked = count > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(count);
    const int32_t status = Calls().ibwrt(s.ud, buffer, asked);
    *got = Moved(ViUInt32(asked));
    // The count is stored before this, so a failed write still tells how much went out.
    return status & kErr ? ErrorStatus(status) : VI_SUCCESS;
}

// Expects s.m held and the job already in s.jobs. A start that fails is not returned as an error:
// it arrives as the job's completion, like any later failure.
ViStatus GpibStart(Session &s, const std::shared_ptr<Job> &job) {
    PrepareFromSession(s, true);
    const GpibCalls &c = Calls();
    const int32_t asked = job->count > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(job->count);
    const int32_t status = job->read ? c.ibrda(s.ud, job->buffer, asked) : c.ibwrta(s.ud, job->buffer, asked);
    if (status & kErr) {
        Complete(s, job, ErrorStatus(status), Moved(ViUInt32(asked)));
    } else if (status & kCmpl) {
        const ViUInt32 got = Moved(ViUInt32(asked));
        Complete(s, job, job->read ? ReadStatus(status, ViUInt32(asked), got, job->buffer, s.udEos) : VI_SUCCESS, got);
    } else {
        // Marks the transfer as running, which is what GpibPoll and GpibStop go by.
        job->started = true;
    }
    return VI_SUCCESS;
}

// Expects s.m held, since it changes s.jobs and the event queue.
void GpibPoll(Session &s) {
    const GpibCalls &c = Calls();
    // The index moves on just for jobs that stay. Complete erases a finished one, so the next job
    // slides into the same place.
    for (size_t i = 0; i < s.jobs.size();) {
        std::shared_ptr<Job> job = s.jobs[i];
        if (!job->started) {
            i++;
            continue;
        }
        // A mask of 0 returns the current status without waiting.
        const int32_t status = c.ibwait(s.ud, 0);
        if (!(status & (kCmpl | kErr))) {
            i++;
            continue;
        }
        const ViUInt32 got = Moved(job->count);
        ViStatus st = VI_SUCCESS;
        if (status & kErr)
            st = ErrorStatus(status);
        else if (job->read)
            st = ReadStatus(status, job->count, got, job->buffer, s.udEos);
        Complete(s, job, st, got);
    }
}

// Expects s.m held. The job leaves s.jobs on either path, which the loops in CloseSession and
// viTerminate need to come to an end; one not started reports 0 bytes.
void GpibStop(Session &s, const std::shared_ptr<Job> &job) {
    ViUInt32 got = 0;
    if (job->started) {
        const GpibCalls &c = Calls();
        c.ibstop(s.ud);
        got = Moved(job->count);
    }
    Complete(s, job, VI_ERROR_ABORT, got);
}

ViStatus GpibClear(Session &s) {
    const int32_t status = Calls().ibclr(s.ud);
    return status & kErr ? ErrorStatus(status) : VI_SUCCESS;
}

ViStatus GpibReadSTB(Session &s, ViUInt16 *status) {
    uint8_t byte = 0;
    const int32_t st = Calls().ibrsp(s.ud, &byte);
    // On failure the caller's status is left as it was.
    if (st & kErr) return ErrorStatus(st);
    *status = byte;
    return VI_SUCCESS;
}

ViStatus GpibTrigger(Session &s) {
    const int32_t status = Calls().ibtrg(s.ud);
    return status & kErr ? ErrorStatus(status) : VI_SUCCESS;
}

bool GpibServiceRequested(Session &s) { return (Calls().ibwait(s.ud, 0) & kRqs) != 0; }

std::vector<std::string> GpibResources() {
    std::vector<std::string> names;
    if (!GpibAvailable()) return names;
    const GpibCalls &c = Calls();
    // Probes primary addresses 1 to 30 on boards 0 to 3, at most 120 checks. Secondary addresses
    // are not searched, so the names carry none.
    for (int32_t board = 0; board < 4; board++) {
        char text[32];
        snprintf(text, sizeof text, "gpib%d", int(board));
        const int32_t bd = c.ibfind(text);
        if (bd < 0) continue;
        for (int32_t pad = 1; pad <= 30; pad++) {
            int16_t listening = 0;
            if (!(c.ibln(bd, pad, 0, &listening) & kErr) && listening) {
                snprintf(text, sizeof text, "GPIB%d::%d::INSTR", int(board), int(pad));
                names.push_back(text);
            }
        }
    }
    return names;
}

}  // namespace visalib
