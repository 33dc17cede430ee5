// The project's own VISA library (libvisa.so), which stands in for a VISA
// library that this machine has not: its objects (resource managers,
// sessions, find lists, event contexts), the two kinds of resource it
// serves (GPIB instruments through the system's board-level GPIB calls,
// found in the process by name, and TCP socket instruments), asynchronous
// jobs with their completion events, attributes, a simulated register space
// with a mapped window, and the attributes of its own that tests use to make
// a job's completion come at a chosen wait. Internal to tools/visa.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instruments/visatypes.h"

#define VISA_EXPORT extern "C" __attribute__((visibility("default")))

namespace visalib {

// Attributes of this library's own, for tests.
enum : ViAttr {
    // The zero-time or timed wait (counted from a job's start) that hands
    // out a job's completion; that wait lets the job end first. 0: any.
    kAttrHoldWaits = 0x3FFF7F01,
    // How many times viTerminate was called on the session (read only).
    kAttrTerminations = 0x3FFF7F02,
    // How many asynchronous jobs the session started (read only).
    kAttrJobsStarted = 0x3FFF7F03,
};

// The resource-name forms served.
enum class Resource { kGpib, kSocket };

struct Object {
    enum class Kind { kRM, kSession, kFind, kEvent } kind;
    ViObject id = 0;
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
};

struct Event : Object {
    Event() : Object(Kind::kEvent) {}
    ViSession session = 0;
    ViEventType type = 0;
    ViStatus status = VI_SUCCESS;
    ViUInt32 count = 0;
    ViJobId job = 0;
    ViBuf buffer = nullptr;
};

struct FindList : Object {
    FindList() : Object(Kind::kFind) {}
    std::vector<std::string> names;
    size_t next = 0;
};

struct ResourceManager : Object {
    ResourceManager() : Object(Kind::kRM) {}
};

// An asynchronous transfer.
struct Job {
    ViJobId id = 0;
    bool read = false;
    ViBuf buffer = nullptr;
    ViUInt32 count = 0;
    bool started = false;            // a GPIB job: its board transfer runs
    std::atomic<bool> cancel{false};  // viTerminate asked it to stop
};

struct Session : Object {
    Session() : Object(Kind::kSession) {}
    ~Session() override;

    ViSession rm = 0;
    Resource resource = Resource::kGpib;
    std::string name;
    ViUInt16 intfNum = 0;
    // Settings.
    ViUInt32 timeout = 2000;
    ViUInt8 termchar = '\n';
    bool termcharEnabled = false;
    bool sendEnd = true;
    ViUInt32 maxQueue = 50;
    // GPIB: the device's address and descriptor and what it was last set to.
    int32_t board = 0, pad = 0, sad = 0, ud = -1;
    int32_t udTimeoutCode = -1, udEos = -1, udEot = -1;
    // Socket: the host, port, connection, the bytes received beyond what
    // reads took, and the descriptor that wakes a job's wait.
    std::string host;
    uint16_t port = 0;
    int fd = -1;
    int wake = -1;
    std::string received;
    size_t receivedAt = 0;  // the bytes before it are taken

    // Events and jobs, under m.
    std::mutex m;
    std::condition_variable changed;
    bool ioEnabled = false, srqEnabled = false;
    std::deque<ViEvent> queue;                // completion and service-request events
    std::deque<std::shared_ptr<Job>> jobs;    // jobs not ended, oldest first
    std::shared_ptr<Job> running;             // the socket job the worker moves
    ViJobId nextJob = 1;
    std::thread worker;
    bool stopping = false;
    // Tests: a started job's completion held back until wait holdWaits
    // (holding is set from the job's start until its completion is taken or
    // a termination).
    ViUInt32 holdWaits = 0, waitsSinceStart = 0, terminations = 0, jobsStarted = 0;
    bool holding = false;
    // Serialises the session's transfers (a synchronous one and the
    // worker's).
    std::mutex io;

    // The register space (A16) and its window.
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000);
    bool mapped = false;
    ViBusAddress windowBase = 0;
    ViBusSize windowSize = 0;
    std::vector<std::pair<ViBusAddress, ViBusSize>> allocations;
    // Locks.
    ViAccessMode lockType = VI_NO_LOCK;
    int32_t lockCount = 0;
    std::string lockKey;
};

// ---- The object table (visalib.cpp) ----

// Registers the object and gives it its id.
ViObject Register(std::shared_ptr<Object> object);
// The object of id, or null.
std::shared_ptr<Object> Find(ViObject id);
template <typename T>
std::shared_ptr<T> FindAs(ViObject id, Object::Kind kind) {
    std::shared_ptr<Object> o = Find(id);
    return o && o->kind == kind ? std::static_pointer_cast<T>(o) : nullptr;
}
inline std::shared_ptr<Session> FindSession(ViObject id) { return FindAs<Session>(id, Object::Kind::kSession); }
// Takes the object out of the table; null when there is none.
std::shared_ptr<Object> Unregister(ViObject id);
// Queues a completion event of job on s (s.m held), dropped when the queue
// is full or completions are not enabled.
void QueueCompletion(Session &s, const Job &job, ViStatus status, ViUInt32 count);

// ---- GPIB resources (visagpib.cpp) ----

// Whether the process offers the board-level GPIB calls.
bool GpibAvailable();
// Opens the device of the session: its status (VI_SUCCESS_DEV_NPRESENT
// when nobody listens at the address).
ViStatus GpibOpen(Session &s);
void GpibClose(Session &s);
ViStatus GpibRead(Session &s, ViBuf buffer, ViUInt32 count, ViUInt32 *got);
ViStatus GpibWrite(Session &s, ViConstBuf buffer, ViUInt32 count, ViUInt32 *got);
// Starts the job as a board transfer (s.m held); its completion is queued
// at once when the transfer ends at once.
ViStatus GpibStart(Session &s, const std::shared_ptr<Job> &job);
// Queues the completion of every started job whose transfer has ended
// (s.m held).
void GpibPoll(Session &s);
// Stops the job's transfer and queues its completion (s.m held).
void GpibStop(Session &s, const std::shared_ptr<Job> &job);
ViStatus GpibClear(Session &s);
ViStatus GpibReadSTB(Session &s, ViUInt16 *status);
ViStatus GpibTrigger(Session &s);
// Whether a device requests service (s.m held).
bool GpibServiceRequested(Session &s);
// The resources of every board's listeners, "GPIB<board>::<pad>::INSTR".
std::vector<std::string> GpibResources();

// ---- Socket resources (visasock.cpp) ----

ViStatus SocketOpen(Session &s, ViUInt32 openTimeout);
void SocketClose(Session &s);
// A transfer; job (may be null) is the asynchronous job it serves, which
// viTerminate may cancel.
ViStatus SocketRead(Session &s, ViBuf buffer, ViUInt32 count, ViUInt32 *got, Job *job);
ViStatus SocketWrite(Session &s, ViConstBuf buffer, ViUInt32 count, ViUInt32 *got, Job *job);
// Queues the job for the session's worker, started on the first job (s.m
// held).
void SocketStart(Session &s, const std::shared_ptr<Job> &job);
// Stops the job: a queued one at once, the running one once the worker
// has let go of it; its completion is queued (lock holds s.m).
void SocketStop(Session &s, const std::shared_ptr<Job> &job, std::unique_lock<std::mutex> &lock);
// Ends the worker (s.m not held).
void SocketStopWorker(Session &s);
ViStatus SocketClear(Session &s);

// ---- The expression of a find (visafind.cpp) ----

// Whether name matches the expression (?, *, +, [set], [^set], case
// ignored); *valid false when the expression cannot be read.
bool ExpressionMatches(const std::string &expression, const std::string &name, bool *valid);

// ---- Text ----

// Copies text into a buffer of 256 bytes.
void CopyOut(const std::string &text, ViChar *out);

}  // namespace visalib
