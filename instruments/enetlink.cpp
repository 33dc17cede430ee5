// The Ethernet GPIB link (instruments/enetlink.h): the configuration file
// read once into a table, each entry's connection with its own stream
// reader, the request and reply exchange with its waits bounded by the
// entry's time-out and ended by an abort, and the watcher that takes urgent
// bytes from watched connections and raises the signal registered for them.
#include "instruments/enetlink.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "exec/runcontrol.h"
#include "instruments/enetlink_internal.h"
#include "instruments/gpib.h"
#include "platform/qbdebug.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbfile_sys.h"
#include "platform/qbnet_sys.h"
#include "platform/qbnetlookup.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"

// The reader of one connection's stream: where it is among the packets,
// the last reply's resend flag, and the bytes received but not taken yet.
struct EnetStream {
    static constexpr int32 kBufferBytes = 16 * 1024;
    bool inPacket = false;
    uint16 type = 0;
    uint16 remaining = 0;  // the current packet's payload not taken yet
    bool resend = false;
    int32 start = 0, end = 0;
    uint8 buffer[kBufferBytes];
};

namespace {

// A configuration file larger than this is not one (its counts could not
// match it within kEnetMaxEntries).
constexpr size_t kMaxConfigBytes = sizeof(GPIBConfHeader) + size_t(kEnetMaxEntries) * sizeof(GPIBConfRecord);
constexpr int kSocketBufferBytes = 0x6000;

// The table; read under gConfigLock, then only read until EnetLinkReset.
std::mutex gConfigLock;
std::atomic<EnetTable *> gTable{nullptr};

EnetTable *Table() { return gTable.load(std::memory_order_acquire); }

// The table, read from the file when it has not been.
EnetTable *ReadTable() {
    if (EnetTable *t = Table()) return t;
    return EnetReadConfig() == 0 ? Table() : nullptr;
}

// The table as ReadTable gives it; null after reporting the system error
// kEnetErrConfig when the file cannot be read.
EnetTable *ConfiguredTable() {
    EnetTable *t = ReadTable();
    if (!t) EnetSystemError(kEnetErrConfig);
    return t;
}

int32 EntryCount(const EnetTable *t) { return t->boards + t->devices; }

// The index of a descriptor: the descriptor without kEnetUdBase.
int32 IndexOf(int32 ud) { return ud & ~kEnetUdBase; }

// Copies a field that may lack its NUL, cut at its length.
template <size_t N>
void CopyField(char (&to)[N], const char *from, size_t length) {
    static_assert(N > 0);
    const size_t n = strnlen(from, std::min(length, N - 1));
    memcpy(to, from, n);
    to[n] = 0;
}

// ---- Urgent bytes ----

// The write end of the pipe the SIGURG procedure wakes the watcher with,
// and its read end; made once and kept for the process.
std::once_flag gPipeOnce;
std::atomic<int> gWakeWrite{-1};
int gWakeRead = -1;

// A watched connection: the entry, its socket and the signal registered,
// and the generation that tells a later watch of the same entry apart.
struct Watch {
    int32 index;
    int socket;
    int32 signal;
    uint32 generation;
    bool quiet;  // the socket reported an error: not polled until watched again
};

// Guards the watches, the watcher's state and the counts; taken around the
// closing of any connection, so that the watcher never reads a socket that
// is being closed.
std::mutex gWatchLock;
std::condition_variable gWatchChanged;  // the watcher ended; an urgent byte was taken
std::vector<Watch> gWatches;
uint32 gGeneration = 0;
bool gWatcherRunning = false;
bool gWatcherStop = false;
EnetUrgentCounts gCounts = {0, 0};

void Wake() {
    const int fd = gWakeWrite.load(std::memory_order_relaxed);
    if (fd < 0) return;
    const uint8 byte = 1;
    // A full pipe already wakes the watcher.
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
}

// The SIGURG procedure, in signal context: it only wakes the watcher.
void EnetUrgentHandler(int32) { Wake(); }

void MakeWakePipe() {
    std::call_once(gPipeOnce, [] {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
        gWakeRead = fds[0];
        gWakeWrite.store(fds[1], std::memory_order_release);
        if (SetSignalHandler(SIGURG, EnetUrgentHandler, 1) != 0)
            DBPrintf("EnetConnect: cannot attach to SIGURG; urgent bytes are taken as they are polled");
    });
}

// Empties a non-blocking pipe.
void DrainPipe(int fd) {
    uint8 bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

// Takes the urgent byte of a watched connection that poll found (lock
// held). Only the signal registered for the connection is raised.
void TakeUrgent(Watch &w) {
    uint8 byte = 0;
    const ssize_t n = gNetSys.recv(w.socket, &byte, 1, MSG_OOB | MSG_DONTWAIT);
    if (n != 1) {
        if (n < 0 && errno == EINTR) return;
        // Nothing to take after all: leave the socket alone until it is
        // watched again rather than be woken by it without end.
        w.quiet = true;
        return;
    }
    if (byte != 0 && int32(byte) == w.signal) {
        if (kill(getpid(), byte) != 0) DBPrintf("GPIB Ethernet: cannot raise signal %d: %s", int(byte), strerror(errno));
        gCounts.raised++;
    } else {
        DBPrintf("GPIB Ethernet: the controller of entry %d sent signal %d, not the one registered (%d); dropped",
                 int(w.index), int(byte), int(w.signal));
        gCounts.dropped++;
    }
    gWatchChanged.notify_all();
}

// The watcher: polls the wake-up pipe and every watched connection for
// urgent data until it is told to stop.
void WatcherMain(void *) {
    std::vector<Watch> snapshot;
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(gWatchLock);
            if (gWatcherStop) break;
            snapshot.clear();
            for (const Watch &w : gWatches)
                if (!w.quiet) snapshot.push_back(w);
        }
        fds.assign(1, pollfd{gWakeRead, POLLIN, 0});
        for (const Watch &w : snapshot) fds.push_back(pollfd{w.socket, POLLPRI, 0});
        const int ready = gNetSys.poll(fds.data(), nfds_t(fds.size()), -1);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            DBPrintf("GPIB Ethernet: poll failed: %s; urgent bytes are no longer watched", strerror(errno));
            break;
        }
        if (fds[0].revents) DrainPipe(gWakeRead);
        std::lock_guard<std::mutex> hold(gWatchLock);
        for (size_t i = 1; i < fds.size(); i++) {
            if (!fds[i].revents) continue;
            const Watch &seen = snapshot[i - 1];
            // The watch may have ended or been made anew meanwhile.
            auto it = std::find_if(gWatches.begin(), gWatches.end(), [&](const Watch &w) {
                return w.index == seen.index && w.generation == seen.generation;
            });
            if (it == gWatches.end()) continue;
            if (fds[i].revents & POLLPRI)
                TakeUrgent(*it);
            else
                it->quiet = true;  // an error or a hang-up: nothing more will come
        }
    }
    std::lock_guard<std::mutex> hold(gWatchLock);
    gWatcherRunning = false;
    gWatchChanged.notify_all();
}

// Starts the watcher unless it runs (lock held). Returns whether it runs.
bool StartWatcher() {
    if (gWatcherRunning) return true;
    if (gWakeRead < 0) return false;
    ThThread thread = nullptr;
    gWatcherStop = false;
    if (ThThreadCreate(&thread, WatcherMain, nullptr) != mgNoErr) return false;
    ThThreadDestroy(thread);  // it runs on; gWatcherRunning says when it has ended
    gWatcherRunning = true;
    return true;
}

void StopWatcher() {
    std::unique_lock<std::mutex> hold(gWatchLock);
    if (!gWatcherRunning) return;
    gWatcherStop = true;
    Wake();
    gWatchChanged.wait(hold, [] { return !gWatcherRunning; });
}

// Ends the watch of the entry (lock held).
void Unwatch(int32 index) {
    gWatches.erase(std::remove_if(gWatches.begin(), gWatches.end(), [&](const Watch &w) { return w.index == index; }),
                   gWatches.end());
}

// ---- Waits for the controllers ----

// How a wait for a controller ends when its socket did not become ready;
// below every system error number.
constexpr int32 kWaitSilent = -1;   // the controller was silent past the entry's limit
constexpr int32 kWaitAborted = -2;  // the clump of the waiting thread is being aborted

// The wake-up pipe of a thread that waits for controllers: made on the
// thread's first wait, closed when the thread ends. An abort writes to the
// pipes of the threads that wait; each then looks whether its own clump is
// the one aborted.
struct WaitPipe {
    int readEnd = -1, writeEnd = -1;
    WaitPipe() {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            DBPrintf("GPIB Ethernet: no wake-up pipe (%s); an abort waits for the time-out", strerror(errno));
            return;
        }
        readEnd = fds[0];
        writeEnd = fds[1];
    }
    ~WaitPipe() {
        if (readEnd >= 0) close(readEnd);
        if (writeEnd >= 0) close(writeEnd);
    }
    WaitPipe(const WaitPipe &) = delete;
    WaitPipe &operator=(const WaitPipe &) = delete;
};
thread_local WaitPipe gThreadWaitPipe;

// The write ends of the pipes of the threads that wait now.
std::mutex gWaitersLock;
std::vector<int> gWaiters;

// Lists the calling thread's pipe while it waits.
class WaitingThread {
public:
    explicit WaitingThread(int writeEnd) : fd_(writeEnd) {
        if (fd_ < 0) return;
        std::lock_guard<std::mutex> hold(gWaitersLock);
        gWaiters.push_back(fd_);
    }
    ~WaitingThread() {
        if (fd_ < 0) return;
        std::lock_guard<std::mutex> hold(gWaitersLock);
        gWaiters.erase(std::find(gWaiters.begin(), gWaiters.end(), fd_));
    }
    WaitingThread(const WaitingThread &) = delete;
    WaitingThread &operator=(const WaitingThread &) = delete;

private:
    int fd_;
};

// EnetSilenceLimitMs of the entry.
int32 SilenceLimit(const GPIBConfEntry &e) {
    if (e.callSpan <= 0 || e.timeoutCode == 0) return -1;
    // A code beyond the table is the controller's to judge; the link waits
    // as long as for the longest one.
    const int32 code = std::min<int32>(e.timeoutCode, kGPIBLongestTimeoutCode);
    const int64 ms = int64(kGPIBTimeoutMs[code]) * e.callSpan + kEnetSilenceMarginMs;
    return int32(std::min<int64>(ms, INT32_MAX));
}

// Waits until the socket is ready for events, its controller has been
// silent for limit milliseconds (-1: no limit), or the clump of the calling
// thread is being aborted. The limit counts from the start of this wait.
// Returns: 0 when ready (or in error, which the call that follows meets);
// kWaitSilent; kWaitAborted; the system's error number of a failed poll.
int32 AwaitFd(int fd, int32 limit, short events) {
    const auto start = std::chrono::steady_clock::now();
    WaitPipe &pipe = gThreadWaitPipe;
    WaitingThread listed(pipe.writeEnd);
    for (;;) {
        // Checked after the thread is listed: an abort either came before
        // and is seen here, or comes later and wakes the poll.
        if (CallingClumpAborting()) return kWaitAborted;
        int timeout = -1;
        if (limit >= 0) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (spent >= limit) return kWaitSilent;
            timeout = int(limit - spent);
        }
        pollfd fds[2] = {{fd, events, 0}, {pipe.readEnd, POLLIN, 0}};
        const int ready = gNetSys.poll(fds, pipe.readEnd >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return errno ? errno : EIO;
        }
        if (fds[0].revents) return 0;
        if (pipe.readEnd >= 0 && fds[1].revents) DrainPipe(pipe.readEnd);
    }
}

// AwaitFd on the entry's socket with the entry's silence limit.
int32 AwaitSocket(const GPIBConfEntry &e, short events) { return AwaitFd(e.socket, SilenceLimit(e), events); }

// ---- The stream ----

// Closes the entry's connection after a failure of its link and reports
// the failure: a silent controller as a time-out, an abort as a stop, any
// other code as a system error. Returns -1.
int32 LinkFailed(int32 index, int32 code) {
    if (code == kWaitSilent)
        DBPrintf("GPIB Ethernet: the controller of entry %d was silent for %d ms; its connection is closed",
                 int(index), int(EnetSilenceLimitMs(index)));
    EnetCloseEntry(index);
    if (code == kWaitSilent || code == kWaitAborted) {
        EnetError(kGPIBErrAborted);
        if (code == kWaitSilent) ibsta |= kGPIBStaTimo;
    } else {
        EnetSystemError(code);
    }
    return -1;
}

GPIBConfEntry *EntryAt(int32 index) {
    EnetTable *t = Table();
    return t && index >= 0 && index < EntryCount(t) ? &t->entries[index] : nullptr;
}

// Takes exactly n bytes of the connection's stream into to, waiting for
// them as AwaitSocket does. Returns 0; kWaitSilent or kWaitAborted; or the
// system's error number (ECONNRESET when the controller closed).
int32 Take(GPIBConfEntry &e, uint8 *to, size_t n) {
    EnetStream &s = *e.stream;
    while (n > 0) {
        if (s.start < s.end) {
            const size_t k = std::min(n, size_t(s.end - s.start));
            memcpy(to, s.buffer + s.start, k);
            s.start += int32(k);
            to += k;
            n -= k;
            continue;
        }
        s.start = s.end = 0;
        // Large payloads go straight to their place; the rest through the
        // buffer, which takes what follows too.
        const bool direct = n >= size_t(EnetStream::kBufferBytes);
        const ssize_t got = gNetSys.recv(e.socket, direct ? to : s.buffer, direct ? n : sizeof s.buffer, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (int32 err = AwaitSocket(e, POLLIN)) return err;
                continue;
            }
            return errno ? errno : EIO;
        }
        if (got == 0) return ECONNRESET;
        if (direct) {
            to += got;
            n -= size_t(got);
        } else {
            s.end = int32(got);
        }
    }
    return 0;
}

// How a read treats packets that end data early.
enum class ReadMode { kData, kWhole };

// Reads up to n bytes of data. In kData mode an end packet or a signal
// notice ends the read; in kWhole mode they are taken and passed over.
// Returns the bytes read or -1 (the link failed, the connection closed).
int32 ReadStream(int32 index, uint8 *to, int32 n, ReadMode mode) {
    GPIBConfEntry *e = EntryAt(index);
    if (!e || e->socket < 0 || !e->stream) {
        EnetSystemError(EBADF);
        return -1;
    }
    EnetStream &s = *e->stream;
    int32 got = 0;
    while (got < n) {
        if (!s.inPacket) {
            EnetPacketHeader header;
            if (int32 err = Take(*e, reinterpret_cast<uint8 *>(&header), sizeof header)) return LinkFailed(index, err);
            s.inPacket = true;
            s.type = header.type;
            s.remaining = header.length;
        }
        switch (s.type) {
        case kEnetPacketData: {
            const int32 k = std::min(int32(s.remaining), n - got);
            if (k > 0) {
                if (int32 err = Take(*e, to + got, size_t(k))) return LinkFailed(index, err);
                got += k;
                s.remaining = uint16(s.remaining - k);
            }
            if (s.remaining == 0) s.inPacket = false;
            break;
        }
        case kEnetPacketEnd:
            s.inPacket = false;
            if (s.remaining != 0) return LinkFailed(index, kEnetErrEndLength);
            if (mode == ReadMode::kData) return got;
            break;
        case kEnetPacketSignal: {
            s.inPacket = false;
            if (s.remaining != 1) return LinkFailed(index, kEnetErrSignalLength);
            uint8 sig = 0;
            if (int32 err = Take(*e, &sig, 1)) return LinkFailed(index, err);
            printf("SIG number 0x%02x was rcvd\n", sig);
            fflush(stdout);
            if (mode == ReadMode::kData) return got;
            break;
        }
        default: return LinkFailed(index, kEnetErrPacketType);
        }
    }
    return got;
}

}  // namespace

// ---- The configuration ----

EnetTable *EnetParseConfig(const uint8 *bytes, size_t size, std::string *why) {
    auto refused = [why](std::string reason) -> EnetTable * {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (!bytes || size < sizeof(GPIBConfHeader))
        return refused("it holds " + std::to_string(bytes ? size : 0) + " bytes, fewer than the " +
                       std::to_string(sizeof(GPIBConfHeader)) + " of its counts");
    GPIBConfHeader header;
    memcpy(&header, bytes, sizeof header);
    const int32 boards = header.boards, devices = header.devices;
    const std::string counts =
        "its counts of " + std::to_string(boards) + " boards and " + std::to_string(devices) + " devices";
    if (boards < 0 || devices < 0) return refused(counts + " are not both 0 or more");
    if (int64(boards) + devices > kEnetMaxEntries)
        return refused(counts + " pass the " + std::to_string(kEnetMaxEntries) + " entries a configuration holds");
    const int32 count = boards + devices;
    const size_t expected = sizeof header + size_t(count) * sizeof(GPIBConfRecord);
    if (size != expected)
        return refused(counts + " make " + std::to_string(expected) + " bytes, but it holds " + std::to_string(size));
    EnetTable *t = new (std::nothrow) EnetTable{boards, devices, nullptr};
    if (!t) return refused("no memory for its table");
    if (count > 0) {
        t->entries = new (std::nothrow) GPIBConfEntry[size_t(count)];
        if (!t->entries) {
            delete t;
            return refused("no memory for its " + std::to_string(count) + " entries");
        }
    }
    for (int32 i = 0; i < count; i++) {
        GPIBConfEntry &e = t->entries[i];
        e = GPIBConfEntry{};
        memcpy(&e.record, bytes + sizeof header + size_t(i) * sizeof(GPIBConfRecord), sizeof e.record);
        if (e.record.deviceFlag) e.record.deviceFlag = 1;
        e.socket = -1;
        e.bufferSize = kEnetBufferSize;
        e.timeoutCode = e.record.config.timeout;
        e.callSpan = 1;
        CopyField(e.name, e.record.name, sizeof e.record.name);
        CopyField(e.host, e.record.host, sizeof e.record.host);
    }
    return t;
}

void EnetFreeTable(EnetTable *table) {
    if (!table) return;
    delete[] table->entries;
    delete table;
}

EnetTable *EnetCurrentTable(void) { return Table(); }

namespace {

// The configuration file's bytes into bytes.
// Returns: true; false with the reason in why when it cannot be read whole.
bool ReadConfigBytes(const char *path, std::vector<uint8> *bytes, std::string *why) {
    // Never blocks: a FIFO put in its place is refused, not waited on.
    int fd;
    do fd = fsys::Open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *why = std::string("it cannot be opened: ") + strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (fsys::Fstat(fd, &st) != 0) {
        *why = std::string("it cannot be examined: ") + strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is no regular file";
    } else if (st.st_size < 0 || size_t(st.st_size) > kMaxConfigBytes) {
        *why = "it holds " + std::to_string(st.st_size) + " bytes, more than a configuration of " +
               std::to_string(kEnetMaxEntries) + " entries";
    } else {
        ok = true;
        // One byte more than the file should have, to see it grow.
        bytes->resize(size_t(st.st_size) + 1);
        size_t have = 0;
        while (have < bytes->size()) {
            const ssize_t n = fsys::Read(fd, bytes->data() + have, bytes->size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *why = std::string("it cannot be read: ") + strerror(errno);
                ok = false;
            }
            if (n <= 0) break;
            have += size_t(n);
        }
        bytes->resize(have);
    }
    fsys::Close(fd);
    return ok;
}

// The last refusal of a configuration file named in a debug line: a file
// the calls read again and again is named once for each reason.
std::string gLastRefusal;

// Names the file and why it was refused in a debug line, unless the same
// was said last (gConfigLock held).
void ReportRefusal(const char *path, const std::string &why) {
    // The calls read a missing file again each time: without debugging
    // that costs no more than the attempt.
    if (!gDebugging) return;
    std::string line = std::string("GPIB Ethernet: the configuration file \"") + path + "\" is not used, " + why +
                       "; every board is local";
    if (line == gLastRefusal) return;
    DBPrintf("%s", line.c_str());
    gLastRefusal = std::move(line);
}

}  // namespace

int32 EnetReadConfig(void) {
    if (Table()) return 0;
    std::lock_guard<std::mutex> hold(gConfigLock);
    if (Table()) return 0;
    const char *path = getenv("GPIBCONF");
    if (!path) path = kEnetConfigPath;
    std::vector<uint8> bytes;
    std::string why;
    EnetTable *t = ReadConfigBytes(path, &bytes, &why) ? EnetParseConfig(bytes.data(), bytes.size(), &why) : nullptr;
    if (!t) {
        ReportRefusal(path, why);
        return -1;
    }
    gLastRefusal.clear();
    // Each board's controller is resolved here, once, not on every call.
    for (int32 i = 0; i < t->boards; i++) {
        GPIBConfEntry &e = t->entries[i];
        if (!e.host[0]) continue;
        uint8 name[256];
        const size_t n = strlen(e.host);
        name[0] = uint8(n);
        memcpy(name + 1, e.host, n);
        int32 address = 0, found = 0;
        if (NCLookupAddresses(name, &address, 1, &found) == mgNoErr && found > 0) {
            e.resolved = true;
            e.address = uint32(address);
        } else {
            DBPrintf("GPIB Ethernet: the controller host \"%s\" of board %d does not resolve", e.host, int(i));
        }
    }
    gTable.store(t, std::memory_order_release);
    return 0;
}

void EnetLinkReset(void) {
    StopWatcher();
    std::lock_guard<std::mutex> hold(gConfigLock);
    EnetTable *t = Table();
    if (t)
        for (int32 i = 0; i < EntryCount(t); i++) EnetCloseEntry(i);
    gTable.store(nullptr, std::memory_order_release);
    EnetFreeTable(t);
    gLastRefusal.clear();
    std::lock_guard<std::mutex> watch(gWatchLock);
    gWatches.clear();
    gCounts = {0, 0};
}

extern "C" int32 test_gpib_enet_connection(int32 board) {
    const EnetTable *t = ReadTable();
    if (!t || board < 0 || board >= t->boards) return 0;
    return t->entries[board].resolved ? 1 : 0;
}

// ---- Errors ----

int32 EnetSystemError(int32 code) {
    if (code == 0) code = errno;
    iberr = kGPIBErrSystem;
    ibcnt = ibcntl = code;
    ibsta = kGPIBStaErr;
    return ibsta;
}

int32 EnetError(int32 e) {
    iberr = e;
    ibcnt = ibcntl = 0;
    ibsta = kGPIBStaErr | kGPIBStaCmpl;
    return ibsta;
}

int32 EnetAddError(int32 e) {
    iberr = e;
    ibcnt = ibcntl = 0;
    ibsta |= kGPIBStaErr | kGPIBStaCmpl;
    return ibsta;
}

// ---- Connections ----

namespace {

// Raises the socket's receive buffer to kSocketBufferBytes when it is
// smaller, never lowers it: the system's own buffer is larger and grows with
// the traffic, and a set size stops that growth. Returns false when the
// raise fails.
bool RaiseReceiveBuffer(int s) {
    int size = 0;
    socklen_t len = sizeof size;
    if (gNetSys.getsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, &len) == 0 && size >= kSocketBufferBytes) return true;
    size = kSocketBufferBytes;
    return gNetSys.setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == 0;
}

}  // namespace

int32 EnetConnect(int32 index) {
    GPIBConfEntry *e = EntryAt(index);
    if (!e || !e->resolved) return -1;
    MakeWakePipe();
    // Connected without blocking: a controller whose host drops the
    // connection's first packets (its queue of connections full, or no host
    // there) is waited for as long as for a silent one, and an abort ends
    // the wait.
    const int s = gNetSys.socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return -1;
    if (!RaiseReceiveBuffer(s)) {
        fputs("setsockopt: receive buffer increase failed\n", stdout);
        fflush(stdout);
    }
    // The send buffer is left to the system: it starts below
    // kSocketBufferBytes and grows with the traffic, and a fixed one smaller
    // than a loopback segment stalls every large write on a retransmission
    // time-out per segment.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kEnetPort);
    to.sin_addr.s_addr = e->address;
    int err = 0;
    if (gNetSys.connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        err = errno;
        // Interrupted, the connection still goes on as one in progress does.
        if (err == EINPROGRESS || err == EINTR) {
            const int32 waited = AwaitFd(s, SilenceLimit(*e), POLLOUT);
            if (waited == kWaitSilent) {
                DBPrintf("GPIB Ethernet: the controller of entry %d took no connection within %d ms", int(index),
                         int(SilenceLimit(*e)));
                err = ETIMEDOUT;
            } else if (waited == kWaitAborted) {
                err = ECANCELED;
            } else if (waited != 0) {
                err = waited;
            } else {
                socklen_t len = sizeof err;
                if (gNetSys.getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno ? errno : EIO;
            }
        }
    }
    // The connection's calls wait through the link's own waits, which need
    // no blocking; the socket blocks as before for the rest.
    if (!err) {
        const int flags = gNetSys.fcntl(s, F_GETFL);
        if (flags < 0 || gNetSys.fcntl(s, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno ? errno : EIO;
    }
    if (err) {
        gNetSys.close(s);
        errno = err;
        return -1;
    }
    if (gNetSys.fcntl(s, F_SETOWN, int(getpid())) != 0) {
        fputs("fcntl: F_SETOWN failed ibsgnl will not work\n", stdout);
        fflush(stdout);
    }
    return s;
}

void EnetCloseEntry(int32 index) {
    GPIBConfEntry *e = EntryAt(index);
    if (!e) return;
    {
        std::lock_guard<std::mutex> hold(gWatchLock);
        Unwatch(index);
        if (e->socket >= 0) gNetSys.close(e->socket);
        e->socket = -1;
        e->useCount = 0;
        e->signal = 0;
    }
    Wake();
    delete e->stream;
    e->stream = nullptr;
}

void EnetWatch(int32 index, int32 signal) {
    GPIBConfEntry *e = EntryAt(index);
    if (!e) return;
    {
        std::lock_guard<std::mutex> hold(gWatchLock);
        Unwatch(index);
        e->signal = signal;
        if (signal != 0 && e->socket >= 0) {
            gWatches.push_back(Watch{index, e->socket, signal, ++gGeneration, false});
            if (!StartWatcher()) DBPrintf("GPIB Ethernet: cannot start the watcher of urgent bytes");
        }
    }
    Wake();
}

void EnetRelease(int32 ud) {
    GPIBConfEntry *e = EntryAt(IndexOf(ud));
    if (!e || e->socket < 0) return;
    if (--e->useCount <= 0) EnetCloseEntry(IndexOf(ud));
}

int32 EnetFindName(const char *name) {
    const EnetTable *t = Table();
    if (!t) return 0;
    const int32 n = EntryCount(t);
    if (!name) return n;
    for (int32 i = 0; i < n; i++)
        if (strcmp(t->entries[i].name, name) == 0) return i;
    return n;
}

int32 EnetFreeDevEntry(void) {
    const EnetTable *t = Table();
    if (!t) return 0;
    for (int32 i = EntryCount(t) - 1; i > t->boards; i--)
        if (t->entries[i].socket == -1) return i;
    return t->boards;
}

// ---- The exchange ----

int32 EnetWriteAll(int32 index, const void *buffer, int32 n) {
    GPIBConfEntry *e = EntryAt(index);
    if (!e || e->socket < 0) {
        EnetSystemError(EBADF);
        return -1;
    }
    const uint8 *p = static_cast<const uint8 *>(buffer);
    int32 left = n;
    while (left > 0) {
        const ssize_t put = gNetSys.send(e->socket, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A controller that stops reading fills the connection.
            if (int32 err = AwaitSocket(*e, POLLOUT)) return LinkFailed(index, err);
            continue;
        }
        if (put <= 0) return LinkFailed(index, put < 0 && errno ? errno : EIO);
        p += put;
        left -= int32(put);
    }
    return n;
}

void EnetSetTimeoutCode(int32 index, int32 code) {
    if (GPIBConfEntry *e = EntryAt(index)) e->timeoutCode = uint8(code);
}

void EnetSetCallSpan(int32 index, int32 timeouts) {
    if (GPIBConfEntry *e = EntryAt(index)) e->callSpan = std::max<int32>(timeouts, 0);
}

int32 EnetSilenceLimitMs(int32 index) {
    const GPIBConfEntry *e = EntryAt(index);
    return e ? SilenceLimit(*e) : -1;
}

void EnetWakeAbortedWaits(void) {
    std::lock_guard<std::mutex> hold(gWaitersLock);
    const uint8 byte = 1;
    // A full pipe already wakes its thread.
    for (int fd : gWaiters) {
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
    }
}

int32 EnetReadStream(int32 index, void *buffer, int32 n) {
    if (n <= 0) return 0;
    return ReadStream(index, static_cast<uint8 *>(buffer), n, ReadMode::kData);
}

int32 EnetReadReply(int32 index) {
    EnetReply reply;
    if (ReadStream(index, reinterpret_cast<uint8 *>(&reply), int32(sizeof reply), ReadMode::kWhole) < 0) return -1;
    ibsta = reply.status;
    iberr = reply.error;
    const uint32 count = reply.count;
    ibcnt = ibcntl = count > uint32(INT32_MAX) ? INT32_MAX : int32(count);
    EntryAt(index)->stream->resend = reply.resend != 0;
    return 0;
}

int32 EnetExchange(int32 index, const EnetRequestBlock &request) {
    GPIBConfEntry *e = EntryAt(index);
    if (!e || e->socket < 0) {
        // A board whose last connection attempt failed: the exchange fails
        // as a write on no socket does.
        EnetSystemError(EBADF);
        return -1;
    }
    for (int32 resends = 0;; resends++) {
        if (EnetWriteAll(index, &request, int32(sizeof request)) < 0) return -1;
        if (EnetReadReply(index) < 0) return -1;
        if (!e->stream->resend) return index;
        if (resends == kEnetMaxResends) {
            EnetSystemError(EPROTO);
            return -1;
        }
    }
}

int32 EnetCheckDescriptor(int32 ud) {
    EnetTable *t = ConfiguredTable();
    if (!t) return -1;
    const int32 index = IndexOf(ud);
    if (index < 0 || index >= EntryCount(t)) {
        EnetSystemError(kEnetErrRange);
        return -1;
    }
    if (t->entries[index].socket >= 0) return index;
    if (ud >= 0 && ud < t->boards) {
        EnetFind("", ud);
        return (ibsta & kGPIBStaErr) ? -1 : index;
    }
    EnetError(kGPIBErrNoBoard);
    return -1;
}

int32 EnetCheckBoard(int32 board) {
    EnetTable *t = ConfiguredTable();
    if (!t) return -1;
    if (board < 0 || board >= t->boards) {
        EnetSystemError(kEnetErrRange);
        return -1;
    }
    if (t->entries[board].socket != -1) return board;
    EnetFind("", board);
    return (ibsta & kGPIBStaErr) ? -1 : board;
}

int32 EnetRequest(int32 ud, const EnetRequestBlock &request) {
    const int32 index = EnetCheckDescriptor(ud);
    return index < 0 ? -1 : EnetExchange(index, request);
}

int32 EnetBoardRequest(int32 board, const EnetRequestBlock &request) {
    const int32 index = EnetCheckBoard(board);
    return index < 0 ? -1 : EnetExchange(index, request);
}

// ---- Opening entries ----

namespace {

EnetRequestBlock ConfigRequest(uint8 deviceFlag, const EnetDevConfig &config, uint16 bufferSize) {
    EnetRequestBlock r{};
    r.code = kEnetReqSetConfig;
    r.arg = deviceFlag;
    memcpy(reinterpret_cast<uint8 *>(&r) + kEnetConfigAt, &config, sizeof config);
    r.word10 = bufferSize;
    return r;
}

}  // namespace

int32 EnetOpenEntry(int32 index, const EnetDevConfig *config, int32 board) {
    EnetTable *t = Table();
    if (!t || board < 0 || board >= t->boards) return -1;
    const bool device = index != 0;
    const int32 own = device ? index : board;
    GPIBConfEntry *e = EntryAt(own);
    if (!e) return -1;
    GPIBConfEntry &b = t->entries[board];
    EnetDevConfig cfg = config ? *config : e->record.config;
    // The controller applies the configuration's time-out from here on, to
    // the set-up that follows too.
    e->timeoutCode = cfg.timeout;
    e->callSpan = 1;
    if (device) {
        if (e->socket >= 0 && strcmp(e->host, b.host) != 0) EnetCloseEntry(own);
        memcpy(e->host, b.host, sizeof e->host);
        e->resolved = b.resolved;
        e->address = b.address;
    }
    if (e->socket < 0) {
        const int s = EnetConnect(own);
        e->useCount++;
        if (s < 0) {
            e->socket = -2;
            return -1;
        }
        e->stream = new (std::nothrow) EnetStream;
        if (!e->stream) {
            gNetSys.close(s);
            e->socket = -2;
            return -1;
        }
        e->socket = s;
    } else {
        e->useCount++;
    }
    const int32 ud = own + kEnetUdBase;
    int32 remembered = -1;
    if (EnetExchange(own, ConfigRequest(e->record.deviceFlag, cfg, e->bufferSize)) < 0) {
        EnetCloseEntry(own);
        return ud;
    }
    if (ibsta & kGPIBStaErr) remembered = iberr;
    EnetRequestBlock second{};
    if (device) {
        second = ConfigRequest(0, b.record.config, e->bufferSize);
    } else {
        second.code = kEnetReqConfig;
        second.arg = kEnetOptOpenBoard;
        second.word2 = uint16(1u << 8);  // byte 2: the value
    }
    if (EnetExchange(own, second) < 0) {
        EnetCloseEntry(own);
        return ud;
    }
    if (ibsta & kGPIBStaErr) remembered = iberr;
    EnetRequestBlock online{};
    online.code = kEnetReqOnl;
    online.arg = 1;
    if (EnetExchange(own, online) < 0) {
        EnetCloseEntry(own);
        return ud;
    }
    if (remembered >= 0) EnetAddError(remembered);
    return ud;
}

int32 EnetFind(const char *name, int32 index) {
    EnetTable *t = ConfiguredTable();
    if (!t) return -1;
    if (index == -1) {
        index = EnetFindName(name);
        if (index >= EntryCount(t)) {
            EnetSystemError(kEnetErrNoName);
            return -1;
        }
    } else if (index < 0 || index >= t->boards) {
        EnetSystemError(kEnetErrNoName);
        return -1;
    }
    int32 opened;
    if (index < t->boards) {
        opened = EnetOpenEntry(0, nullptr, index);
    } else {
        // A device whose record names no board of the table has none.
        const int32 board = t->entries[index].record.boardIndex;
        if (board < 0 || board >= t->boards) {
            EnetError(kGPIBErrNoBoard);
            return index + kEnetUdBase;
        }
        opened = EnetOpenEntry(index, nullptr, board);
    }
    if (opened == -1) EnetError(kGPIBErrNoBoard);
    return index + kEnetUdBase;
}

// ---- Urgent bytes, for tests ----

EnetUrgentCounts EnetUrgentSeen(void) {
    std::lock_guard<std::mutex> hold(gWatchLock);
    return gCounts;
}

bool EnetWaitUrgent(uint32 total, int32 ms) {
    std::unique_lock<std::mutex> hold(gWatchLock);
    return gWatchChanged.wait_for(hold, std::chrono::milliseconds(ms),
                                  [total] { return gCounts.raised + gCounts.dropped >= total; });
}
