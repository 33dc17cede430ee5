// The project's own VISA library (tools/visa/visalib.h): the table of
// objects, resource managers, opening and closing sessions, attributes,
// statuses, events and their queue, synchronous and asynchronous transfers,
// termination, locks, the buffers and the find lists. Built in variants for
// tests: without the asynchronous entry points (QB_VISA_NO_ASYNC), and with
// a default resource manager that cannot be opened (QB_VISA_FAIL_RM).
#include "tools/visa/visalib.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <utility>

namespace visalib {

namespace {

// Guards gObjects and gNextId. QueueCompletion registers events while holding a session's m, so
// the order is m first, then this; code holding gTable must not lock a session.
std::mutex gTable;
// The table shares ownership: a call that has looked up an object keeps it alive even if another
// thread closes the id meanwhile.
std::map<ViObject, std::shared_ptr<Object>> gObjects;
// The next id to try. Id 0 is kept out of the table because the entry points use it for "no
// object".
ViObject gNextId = 0x1000;

const std::map<ViStatus, const char *> &Descriptions() {
    // Built at the first call and only read afterwards, so lookups need no lock.
    static const std::map<ViStatus, const char *> texts = {
        {VI_SUCCESS, "Operation completed successfully."},
        {VI_SUCCESS_EVENT_EN, "Specified event is already enabled for at least one of the specified mechanisms."},
        {VI_SUCCESS_EVENT_DIS, "Specified event is already disabled for at least one of the specified mechanisms."},
        {VI_SUCCESS_QUEUE_EMPTY, "Operation completed successfully, but queue was already empty."},
        {VI_SUCCESS_TERM_CHAR, "The specified termination character was read."},
        {VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count."},
        {VI_SUCCESS_DEV_NPRESENT, "Session opened successfully, but the device at the specified address is not responding."},
        {VI_SUCCESS_NESTED_EXCLUSIVE, "The specified access mode is successfully acquired, and this session has nested exclusive locks."},
        {VI_SUCCESS_NESTED_SHARED, "The specified access mode is successfully acquired, and this session has nested shared locks."},
        {VI_ERROR_SYSTEM_ERROR, "Unknown system error."},
        {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
        {VI_ERROR_RSRC_LOCKED, "Specified type of lock cannot be obtained or specified operation cannot be performed, because the resource is locked."},
        {VI_ERROR_INV_EXPR, "Invalid expression specified for search."},
        {VI_ERROR_RSRC_NFOUND, "Insufficient location information or the device or resource is not present in the system."},
        {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified. Parsing error."},
        {VI_ERROR_INV_ACC_MODE, "Invalid access mode."},
        {VI_ERROR_TMO, "Timeout expired before operation completed."},
        {VI_ERROR_NSUP_ATTR, "The specified attribute is not defined or supported by the referenced session, event, or find list."},
        {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid, or is not supported as defined by the session, event, or find list."},
        {VI_ERROR_ATTR_READONLY, "The specified attribute is Read Only."},
        {VI_ERROR_INV_EVENT, "Specified event type is not supported by the resource."},
        {VI_ERROR_INV_MECH, "Invalid mechanism specified."},
        {VI_ERROR_HNDLR_NINSTALLED, "A handler is not currently installed for the specified event."},
        {VI_ERROR_NENABLED, "The session must be enabled for events of the specified type in order to receive them."},
        {VI_ERROR_ABORT, "User abort occurred during transfer."},
        {VI_ERROR_QUEUE_ERROR, "Unable to queue asynchronous operation."},
        {VI_ERROR_ALLOC, "Insufficient system resources to perform necessary memory allocation."},
        {VI_ERROR_INV_MASK, "Invalid buffer mask specified."},
        {VI_ERROR_IO, "Could not perform operation because of I/O error."},
        {VI_ERROR_INV_SPACE, "Invalid address space specified."},
        {VI_ERROR_INV_OFFSET, "Invalid offset specified."},
        {VI_ERROR_INV_WIDTH, "Invalid source or destination width specified."},
        {VI_ERROR_WINDOW_NMAPPED, "The specified session is not currently mapped."},
        {VI_ERROR_NLISTENERS, "No-listeners condition is detected (both NRFD and NDAC are deasserted)."},
        {VI_ERROR_NCIC, "The interface associated with this session is not currently the controller in charge."},
        {VI_ERROR_NSUP_OPER, "The given session or object reference does not support this operation."},
        {VI_ERROR_INV_JOB_ID, "Specified job identifier is invalid."},
        {VI_ERROR_INV_PARAMETER, "The value of some parameter is invalid."},
        {VI_ERROR_INV_SIZE, "Invalid size of window specified."},
        {VI_ERROR_WINDOW_MAPPED, "The specified session currently contains a mapped window."},
        {VI_ERROR_INV_LOCK_TYPE, "The specified type of lock is not supported by this resource."},
        {VI_ERROR_INV_LENGTH, "Invalid length specified."},
        {VI_ERROR_SESN_NLOCKED, "The current session did not have any lock on the resource."},
        {VI_ERROR_LIBRARY_NFOUND, "A code library required by VISA could not be located or loaded."},
        {VI_ERROR_CONN_LOST, "The connection for the given session has been lost."},
    };
    return texts;
}

std::string Upper(std::string text) {
    // toupper is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    for (char &c : text) c = char(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The parts of a resource name between its "::".
std::vector<std::string> Split(const std::string &name) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t next = name.find("::", at);
        // There is always at least one part, even for an empty name, so Parse may use parts[0]
        // unchecked. "GPIB0::5::INSTR" gives "GPIB0", "5" and "INSTR"; a trailing "::" gives an
        // empty last part.
        parts.push_back(name.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) return parts;
        at = next + 2;
    }
}

// A decimal number of at least one digit; false otherwise.
bool Number(const std::string &text, int64_t limit, int32_t *value) {
    // Nine digits at most keep the number below 1000000000, which fits an int32_t.
    if (text.empty() || text.size() > 9) return false;
    int64_t v = 0;
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    // The limit itself is allowed: with 30, "30" passes and "31" does not. The caller's value is
    // written on success only.
    if (v > limit) return false;
    *value = int32_t(v);
    return true;
}

// Reads "GPIB[board]::pad[::sad][::INSTR]" or
// "TCPIP[board]::host::port::SOCKET" into s.
bool Parse(const std::string &name, Session &s) {
    // On failure s may already be partly filled, so the caller has to drop it, as viOpen does.
    const std::vector<std::string> parts = Split(name);
    const std::string first = Upper(parts[0]);
    auto boardOf = [](const std::string &text, size_t prefix, int32_t *board) {
        *board = 0;
        // A name without a number means board 0: "GPIB" gives 0 and "GPIB2" gives 2.
        return text.size() == prefix || Number(text.substr(prefix), 0xFFFF, board);
    };
    int32_t board = 0;
    // rfind with position 0 is a test for a prefix. Names starting with "GPIB-" are left out here
    // and end at the final return as unparsable.
    if (first.rfind("GPIB", 0) == 0 && first.rfind("GPIB-", 0) != 0) {
        if (!boardOf(first, 4, &board)) return false;
        std::vector<std::string> rest(parts.begin() + 1, parts.end());
        // The ending is optional: "GPIB0::5" and "GPIB0::5::INSTR" both leave just "5", and
        // "GPIB0::5::2::INSTR" leaves "5" and "2".
        if (!rest.empty() && Upper(rest.back()) == "INSTR") rest.pop_back();
        if (rest.empty() || rest.size() > 2) return false;
        if (!Number(rest[0], 30, &s.pad)) return false;
        // -1 stands for no secondary address, since 0 is a valid one. Sad and the attribute for
        // the address both rely on it.
        s.sad = -1;
        if (rest.size() == 2 && !Number(rest[1], 30, &s.sad)) return false;
        s.resource = Resource::kGpib;
        s.board = board;
        s.intfNum = ViUInt16(board);
        return true;
    }
    if (first.rfind("TCPIP", 0) == 0) {
        // All four parts are required and "SOCKET" may be in any case, as in
        // "TCPIP::host::5025::SOCKET".
        if (!boardOf(first, 5, &board) || parts.size() != 4 || Upper(parts[3]) != "SOCKET" || parts[1].empty())
            return false;
        int32_t port = 0;
        if (!Number(parts[2], 0xFFFF, &port)) return false;
        s.resource = Resource::kSocket;
        s.host = parts[1];
        s.port = uint16_t(port);
        s.intfNum = ViUInt16(board);
        // Socket sessions start with the termination character enabled. viSetAttribute can turn it
        // off.
        s.termcharEnabled = true;
        return true;
    }
    return false;
}

template <typename T>
ViStatus Put(void *out, T value) {
    // The caller's pointer has no known type or alignment, so the bytes are copied. Callers name T
    // explicitly because it fixes how many bytes are written to the caller's variable.
    memcpy(out, &value, sizeof value);
    return VI_SUCCESS;
}

// Closes the session's transfers and connection and forgets its events.
void CloseSession(const std::shared_ptr<Session> &s) {
    // The worker is stopped before s->m is taken and before the jobs are ended. The connection
    // goes last, once no job is left.
    if (s->resource == Resource::kSocket) SocketStopWorker(*s);
    std::deque<ViEvent> events;
    {
        std::unique_lock<std::mutex> lock(s->m);
        while (!s->jobs.empty()) {
            // A copy, because stopping the job removes the element from s->jobs. The loop ends
            // only because the stop does remove it.
            std::shared_ptr<Job> job = s->jobs.front();
            if (s->resource == Resource::kGpib)
                GpibStop(*s, job);
            else
                SocketStop(*s, job, lock);
        }
        // Taken after the jobs are stopped, since each stop may queue an abort completion that
        // would otherwise stay in the table. Events already handed out by viWaitOnEvent are not in
        // the queue and remain the caller's to close.
        events.swap(s->queue);
    }
    for (ViEvent e : events) Unregister(e);
    if (s->resource == Resource::kGpib)
        GpibClose(*s);
    else
        SocketClose(*s);
}

// Whether the wait for type may take the event.
bool Matches(ViEventType wanted, ViEventType type) { return wanted == VI_ALL_ENABLED_EVENTS || wanted == type; }

// Service requests exist for GPIB sessions alone. VI_ALL_ENABLED_EVENTS is not a type of its own
// here, so callers that accept it test for it first.
bool Supported(const Session &s, ViEventType type) {
    return type == VI_EVENT_IO_COMPLETION || (type == VI_EVENT_SERVICE_REQ && s.resource == Resource::kGpib);
}

// Starts an asynchronous job.
[[maybe_unused]] ViStatus StartJob(ViSession vi, bool read, ViBuf buffer, ViUInt32 count, ViJobId *jobId) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    // A null buffer is accepted for a transfer of zero bytes.
    if (!buffer && count) return VI_ERROR_INV_PARAMETER;
    auto job = std::make_shared<Job>();
    job->read = read;
    job->buffer = buffer;
    job->count = count;
    // Held until the job has been started: GpibStart expects it.
    std::lock_guard<std::mutex> hold(s->m);
    job->id = s->nextJob++;
    // When the counter wraps it goes on at 1, because job id 0 means all jobs to viTerminate.
    if (!s->nextJob) s->nextJob = 1;
    s->jobsStarted++;
    // A new job starts the count of waits afresh and decides anew whether its completion is held
    // back.
    s->waitsSinceStart = 0;
    s->holding = s->holdWaits != 0;
    // The job is listed before it is started because a GPIB transfer can finish at once, and
    // Complete then looks for it in s->jobs.
    s->jobs.push_back(job);
    // Stored before the start and under s->m, so the caller's variable is set before a wait can
    // deliver the completion.
    if (jobId) *jobId = job->id;
    if (s->resource == Resource::kGpib) return GpibStart(*s, job);
    SocketStart(*s, job);
    return VI_SUCCESS;
}

// The first queued event the wait may take, taken off the queue; 0 when
// none.
ViEvent TakeEvent(Session &s, ViEventType wanted) {
    // Expects s.m held. Events are taken oldest first, and ids that no longer name an event are
    // passed over.
    for (auto at = s.queue.begin(); at != s.queue.end(); ++at) {
        std::shared_ptr<Event> e = FindAs<Event>(*at, Object::Kind::kEvent);
        if (e && Matches(wanted, e->type)) {
            const ViEvent id = *at;
            // The event leaves the queue but stays in the table, so the caller must either pass
            // the id on or unregister it.
            s.queue.erase(at);
            return id;
        }
    }
    return 0;
}

}  // namespace

Session::~Session() {
    // Catches a session dropped without CloseSession, such as one whose opening failed midway. A
    // std::thread destroyed while still joinable would end the process, so the worker is stopped
    // first.
    if (worker.joinable()) SocketStopWorker(*this);
    if (fd >= 0) SocketClose(*this);
}

// Other threads can find the object as soon as this returns its lock, so it should be filled in
// beforehand, as viOpen and QueueCompletion do.
ViObject Register(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> hold(gTable);
    do {
        object->id = gNextId++;
    } while (!object->id || gObjects.count(object->id));
    gObjects[object->id] = object;
    return object->id;
}

std::shared_ptr<Object> Find(ViObject id) {
    std::lock_guard<std::mutex> hold(gTable);
    auto at = gObjects.find(id);
    return at == gObjects.end() ? nullptr : at->second;
}

// Of two threads removing the same id just one gets the object, which viClose uses to close it
// once. Returning it also means its destructor runs after gTable is released, not under it.
std::shared_ptr<Object> Unregister(ViObject id) {
    std::lock_guard<std::mutex> hold(gTable);
    auto at = gObjects.find(id);
    if (at == gObjects.end()) return nullptr;
    std::shared_ptr<Object> o = at->second;
    gObjects.erase(at);
    return o;
}

void QueueCompletion(Session &s, const Job &job, ViStatus status, ViUInt32 count) {
    // Expects s.m held. The completion is dropped when the event is disabled or the queue is full:
    // with a limit of 2, a third one is lost and the two older ones stay.
    if (!s.ioEnabled || s.queue.size() >= s.maxQueue) return;
    auto e = std::make_shared<Event>();
    e->session = s.id;
    e->type = VI_EVENT_IO_COMPLETION;
    e->status = status;
    e->count = count;
    e->job = job.id;
    e->buffer = job.buffer;
    s.queue.push_back(Register(e));
    // Wakes a thread in viWaitOnEvent, which sleeps on this with the session's mutex.
    s.changed.notify_all();
}

void CopyOut(const std::string &text, ViChar *out) {
    // The caller's buffer must hold 256 characters for the longest case: a text of 300 is cut to
    // 255 and the closing zero.
    const size_t n = std::min<size_t>(text.size(), 255);
    memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace visalib

using namespace visalib;

// Each successful call makes a manager of its own. Sessions remember which one opened them, and
// closing it closes those sessions and no others.
VISA_EXPORT ViStatus viOpenDefaultRM(ViSession *sesn) {
    if (!sesn) return VI_ERROR_INV_PARAMETER;
    *sesn = 0;
#ifdef QB_VISA_FAIL_RM
    return VI_ERROR_SYSTEM_ERROR;
#else
    *sesn = Register(std::make_shared<ResourceManager>());
    return VI_SUCCESS;
#endif
}

VISA_EXPORT ViStatus viOpen(ViSession sesn, const ViChar *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi) {
    if (!vi) return VI_ERROR_INV_PARAMETER;
    *vi = 0;
    if (!FindAs<ResourceManager>(sesn, Object::Kind::kRM)) return VI_ERROR_INV_OBJECT;
    // A shared lock cannot be asked for here. VI_LOAD_CONFIG is accepted but changes nothing
    // below.
    if (mode & ~ViAccessMode(VI_EXCLUSIVE_LOCK | VI_LOAD_CONFIG)) return VI_ERROR_INV_ACC_MODE;
    auto s = std::make_shared<Session>();
    s->rm = sesn;
    // A null name becomes an empty one, which Parse refuses.
    s->name = name ? name : "";
    if (!Parse(s->name, *s)) return VI_ERROR_INV_RSRC_NAME;
    // The caller's time-out applies to connecting a socket. GPIB opens with the session's own
    // time-out setting.
    const ViStatus status = s->resource == Resource::kGpib ? GpibOpen(*s) : SocketOpen(*s, timeout);
    // Errors are negative. A positive status, such as a device that is not present, still opens
    // the session and is returned to the caller.
    if (status < 0) return status;
    // No mutex is needed for the lock fields, as the session is not in the table yet and no other
    // thread can reach it.
    if (mode & VI_EXCLUSIVE_LOCK) {
        s->lockType = VI_EXCLUSIVE_LOCK;
        s->lockCount = 1;
    }
    *vi = Register(s);
    return status;
}

// Closes any kind of object: managers with their sessions, single sessions, events and find lists.
VISA_EXPORT ViStatus viClose(ViObject vi) {
    std::shared_ptr<Object> o = Find(vi);
    if (!o) return VI_ERROR_INV_OBJECT;
    if (o->kind == Object::Kind::kRM) {
        std::vector<std::shared_ptr<Session>> sessions;
        {
            // The sessions are collected under gTable and closed after its release, because
            // Unregister locks it again and closing takes each session's mutex.
            std::lock_guard<std::mutex> hold(gTable);
            for (auto &[id, obj] : gObjects)
                if (obj->kind == Object::Kind::kSession && std::static_pointer_cast<Session>(obj)->rm == vi)
                    sessions.push_back(std::static_pointer_cast<Session>(obj));
        }
        // A session that another thread closed in the meantime is no longer in the table and is
        // skipped.
        for (auto &s : sessions)
            if (Unregister(s->id)) CloseSession(s);
        Unregister(vi);
        return VI_SUCCESS;
    }
    if (!Unregister(vi)) return VI_ERROR_INV_OBJECT;
    // Events and find lists hold no connection, so removing them from the table is enough.
    if (o->kind == Object::Kind::kSession) CloseSession(std::static_pointer_cast<Session>(o));
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viGetAttribute(ViObject vi, ViAttr attribute, void *value) {
    if (!value) return VI_ERROR_INV_PARAMETER;
    std::shared_ptr<Object> o = Find(vi);
    if (!o) return VI_ERROR_INV_OBJECT;
    // An event answers from its own fields, so its attributes can be read after the session it
    // came from is closed.
    if (o->kind == Object::Kind::kEvent) {
        auto e = std::static_pointer_cast<Event>(o);
        switch (attribute) {
            case VI_ATTR_EVENT_TYPE: return Put<ViEventType>(value, e->type);
            case VI_ATTR_STATUS: return Put<ViStatus>(value, e->status);
            case VI_ATTR_RET_COUNT: return Put<ViUInt32>(value, e->count);
            case VI_ATTR_JOB_ID: return Put<ViJobId>(value, e->job);
            case VI_ATTR_BUFFER: return Put<ViBuf>(value, e->buffer);
            default: return VI_ERROR_NSUP_ATTR;
        }
    }
    if (o->kind != Object::Kind::kSession) return VI_ERROR_NSUP_ATTR;
    auto s = std::static_pointer_cast<Session>(o);
    // Held to the end so that values changed by other calls or by running jobs are read
    // consistently.
    std::lock_guard<std::mutex> hold(s->m);
    const bool gpib = s->resource == Resource::kGpib;
    switch (attribute) {
        case VI_ATTR_RSRC_NAME: CopyOut(s->name, static_cast<ViChar *>(value)); return VI_SUCCESS;
        case VI_ATTR_RSRC_CLASS: CopyOut(gpib ? "INSTR" : "SOCKET", static_cast<ViChar *>(value)); return VI_SUCCESS;
        case VI_ATTR_INTF_TYPE: return Put<ViUInt16>(value, gpib ? VI_INTF_GPIB : VI_INTF_TCPIP);
        case VI_ATTR_INTF_NUM: return Put<ViUInt16>(value, s->intfNum);
        case VI_ATTR_TMO_VALUE: return Put<ViUInt32>(value, s->timeout);
        case VI_ATTR_TERMCHAR: return Put<ViUInt8>(value, s->termchar);
        case VI_ATTR_TERMCHAR_EN: return Put<ViBoolean>(value, s->termcharEnabled);
        case VI_ATTR_SEND_END_EN: return Put<ViBoolean>(value, s->sendEnd);
        case VI_ATTR_MAX_QUEUE_LENGTH: return Put<ViUInt32>(value, s->maxQueue);
        case VI_ATTR_RSRC_LOCK_STATE: return Put<ViAccessMode>(value, s->lockType);
        case VI_ATTR_WIN_ACCESS: return Put<ViUInt16>(value, s->mapped ? VI_DEREF_ADDR : VI_NMAPPED);
        case VI_ATTR_WIN_BASE_ADDR: return Put<ViBusAddress>(value, s->windowBase);
        case VI_ATTR_WIN_SIZE: return Put<ViBusSize>(value, s->windowSize);
        // This library's own attributes: the number of the wait that may deliver a completion,
        // which can be set, and two counters of viTerminate calls and started jobs, which can only
        // be read.
        case kAttrHoldWaits: return Put<ViUInt32>(value, s->holdWaits);
        case kAttrTerminations: return Put<ViUInt32>(value, s->terminations);
        case kAttrJobsStarted: return Put<ViUInt32>(value, s->jobsStarted);
        default: break;
    }
    // From here on the attributes belong to one kind of resource. Asked of the other kind, they
    // fall through to the unsupported status at the end.
    if (gpib && attribute == VI_ATTR_GPIB_PRIMARY_ADDR) return Put<ViUInt16>(value, ViUInt16(s->pad));
    // A missing secondary address, -1 inside, is reported as 0xFFFF.
    if (gpib && attribute == VI_ATTR_GPIB_SECONDARY_ADDR)
        return Put<ViUInt16>(value, s->sad < 0 ? 0xFFFF : ViUInt16(s->sad));
    if (!gpib && attribute == VI_ATTR_TCPIP_ADDR) {
        CopyOut(s->host, static_cast<ViChar *>(value));
        return VI_SUCCESS;
    }
    if (!gpib && attribute == VI_ATTR_TCPIP_HOSTNAME) {
        // The name the resource gave, empty when it gave an address.
        in6_addr address;
        // inet_pton writes 4 bytes for IPv4 and 16 for IPv6, so the one in6_addr has room for
        // either. Only its success matters, the bytes are not used.
        const bool numeric = inet_pton(AF_INET, s->host.c_str(), &address) == 1 ||
                             inet_pton(AF_INET6, s->host.c_str(), &address) == 1;
        CopyOut(numeric ? "" : s->host, static_cast<ViChar *>(value));
        return VI_SUCCESS;
    }
    if (!gpib && attribute == VI_ATTR_TCPIP_PORT) return Put<ViUInt16>(value, s->port);
    return VI_ERROR_NSUP_ATTR;
}

VISA_EXPORT ViStatus viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    std::shared_ptr<Object> o = Find(vi);
    if (!o) return VI_ERROR_INV_OBJECT;
    if (o->kind != Object::Kind::kSession) return VI_ERROR_NSUP_ATTR;
    auto s = std::static_pointer_cast<Session>(o);
    std::lock_guard<std::mutex> hold(s->m);
    switch (attribute) {
        // Nothing is sent to the device here. For GPIB, Prepare notices the difference at the next
        // transfer.
        case VI_ATTR_TMO_VALUE: s->timeout = ViUInt32(value); return VI_SUCCESS;
        case VI_ATTR_TERMCHAR:
            if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
            s->termchar = ViUInt8(value);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR_EN: s->termcharEnabled = value != 0; return VI_SUCCESS;
        case VI_ATTR_SEND_END_EN: s->sendEnd = value != 0; return VI_SUCCESS;
        case VI_ATTR_MAX_QUEUE_LENGTH:
            // Allows 1 to 65535. Lowering the limit below the current length removes nothing, it
            // only keeps new completions out.
            if (value < 1 || value > 0xFFFF) return VI_ERROR_NSUP_ATTR_STATE;
            s->maxQueue = ViUInt32(value);
            return VI_SUCCESS;
        case kAttrHoldWaits: s->holdWaits = ViUInt32(value); return VI_SUCCESS;
        // Attributes that can be read but not set get a status of their own, whichever kind of
        // resource the session has.
        case VI_ATTR_RSRC_NAME: case VI_ATTR_RSRC_CLASS: case VI_ATTR_INTF_TYPE: case VI_ATTR_INTF_NUM:
        case VI_ATTR_RSRC_LOCK_STATE: case VI_ATTR_WIN_ACCESS: case VI_ATTR_WIN_BASE_ADDR: case VI_ATTR_WIN_SIZE:
        case VI_ATTR_GPIB_PRIMARY_ADDR: case VI_ATTR_GPIB_SECONDARY_ADDR: case VI_ATTR_TCPIP_ADDR:
        case VI_ATTR_TCPIP_HOSTNAME:
        case VI_ATTR_TCPIP_PORT: case kAttrTerminations: case kAttrJobsStarted:
            return VI_ERROR_ATTR_READONLY;
        default: return VI_ERROR_NSUP_ATTR;
    }
}

// The object is not looked at, so a status can be described even when no session could be opened.
VISA_EXPORT ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar *desc) {
    (void)vi;
    if (!desc) return VI_ERROR_INV_PARAMETER;
    auto at = Descriptions().find(status);
    if (at == Descriptions().end()) {
        // The caller gets a usable text along with the warning.
        CopyOut("Unknown status code.", desc);
        return VI_WARN_UNKNOWN_STATUS;
    }
    CopyOut(at->second, desc);
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context) {
    (void)context;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (!Supported(*s, eventType)) return VI_ERROR_INV_EVENT;
    // Handlers are not offered. This comes before the queue test, so a mechanism that combines a
    // handler with the queue is refused for the handler.
    if (mechanism & (VI_HNDLR | VI_SUSPEND_HNDLR)) return VI_ERROR_HNDLR_NINSTALLED;
    if (mechanism != VI_QUEUE) return VI_ERROR_INV_MECH;
    std::lock_guard<std::mutex> hold(s->m);
    // Supported has let just two types through, so whatever is not a completion is a service
    // request.
    bool &enabled = eventType == VI_EVENT_IO_COMPLETION ? s->ioEnabled : s->srqEnabled;
    if (enabled) return VI_SUCCESS_EVENT_EN;
    enabled = true;
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (eventType != VI_ALL_ENABLED_EVENTS && !Supported(*s, eventType)) return VI_ERROR_INV_EVENT;
    if (!(mechanism & VI_QUEUE) && mechanism != VI_ALL_MECH) return VI_ERROR_INV_MECH;
    std::lock_guard<std::mutex> hold(s->m);
    bool was = false;
    // exchange returns the old flag while clearing it, so was ends up true if at least one of the
    // chosen events had been on. Events already queued stay there; viDiscardEvents removes them.
    if (Matches(eventType, VI_EVENT_IO_COMPLETION)) was |= std::exchange(s->ioEnabled, false);
    if (Matches(eventType, VI_EVENT_SERVICE_REQ)) was |= std::exchange(s->srqEnabled, false);
    return was ? VI_SUCCESS : VI_SUCCESS_EVENT_DIS;
}

VISA_EXPORT ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (eventType != VI_ALL_ENABLED_EVENTS && !Supported(*s, eventType)) return VI_ERROR_INV_EVENT;
    if (!(mechanism & VI_QUEUE) && mechanism != VI_ALL_MECH) return VI_ERROR_INV_MECH;
    std::vector<ViEvent> gone;
    {
        // The ids are gathered under the session's mutex and unregistered after its release.
        std::lock_guard<std::mutex> hold(s->m);
        while (ViEvent e = TakeEvent(*s, eventType)) gone.push_back(e);
    }
    for (ViEvent e : gone) Unregister(e);
    return gone.empty() ? VI_SUCCESS_QUEUE_EMPTY : VI_SUCCESS;
}

VISA_EXPORT ViStatus viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout, ViEventType *outEventType,
                                   ViEvent *outContext) {
    // Cleared first, so a wait that fails or times out leaves zeros and no stale id to close.
    if (outEventType) *outEventType = 0;
    if (outContext) *outContext = 0;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (inEventType != VI_ALL_ENABLED_EVENTS && !Supported(*s, inEventType)) return VI_ERROR_INV_EVENT;
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(s->m);
    // The flags are read once at entry. Disabling the event from another thread does not end a
    // wait already under way.
    const bool io = Matches(inEventType, VI_EVENT_IO_COMPLETION) && s->ioEnabled;
    const bool srq = Matches(inEventType, VI_EVENT_SERVICE_REQ) && s->srqEnabled;
    if (!io && !srq) return VI_ERROR_NENABLED;
    const bool gpib = s->resource == Resource::kGpib;
    // A job's completion held back until the chosen wait, which lets the
    // job end first (within ten seconds).
    Clock::time_point until = timeout == VI_TMO_INFINITE ? Clock::time_point::max()
                                                         : Clock::now() + std::chrono::milliseconds(timeout);
    if (io && s->holding) {
        s->waitsSinceStart++;
        // With holdWaits 3 the first two waits after a start return a time-out at once, whatever
        // time they asked for, and the third goes on. With VI_TMO_INFINITE waiting never releases
        // the completion; viTerminate does.
        if (s->holdWaits == VI_TMO_INFINITE || s->waitsSinceStart < s->holdWaits) return VI_ERROR_TMO;
        // The releasing wait gets at least ten seconds, even if it asked for 0 ms, so that a slow
        // job can still end within it. A longer limit is kept.
        until = std::max(until, Clock::now() + std::chrono::seconds(10));
    }
    for (;;) {
        // Looking at the transfers comes before the queue, so one that has already finished is
        // delivered even by a wait of 0 ms.
        if (gpib && io) GpibPoll(*s);
        if (gpib && srq && GpibServiceRequested(*s)) {
            auto e = std::make_shared<Event>();
            e->session = s->id;
            e->type = VI_EVENT_SERVICE_REQ;
            s->queue.push_back(Register(e));
        }
        // With all events asked for, whichever matching event was queued first is delivered.
        if (ViEvent e = TakeEvent(*s, inEventType)) {
            std::shared_ptr<Event> event = FindAs<Event>(e, Object::Kind::kEvent);
            if (outEventType && event) *outEventType = event->type;
            // Delivering a completion ends the holding back, so later waits behave normally.
            if (event && event->type == VI_EVENT_IO_COMPLETION) s->holding = false;
            lock.unlock();
            // A caller that takes the id has to close it with viClose. Without outContext nobody
            // would know the id, so the event is unregistered here.
            if (outContext)
                *outContext = e;
            else
                Unregister(e);
            return VI_SUCCESS;
        }
        // Tested after the look at the queue, so each wait looks at least once.
        if (Clock::now() >= until) return VI_ERROR_TMO;
        // GPIB completions are found by looking; socket ones are told.
        const auto step = gpib ? std::chrono::milliseconds(1) : std::chrono::milliseconds(50);
        // The mutex is released while sleeping, so jobs can complete. Taking the smaller time also
        // keeps the endless limit, the clock's maximum, out of the wait itself.
        s->changed.wait_until(lock, std::min(until, Clock::now() + step));
    }
}

// Runs on the caller's thread and returns when the transfer has ended.
VISA_EXPORT ViStatus viRead(ViSession vi, ViBuf buffer, ViUInt32 count, ViUInt32 *retCount) {
    if (retCount) *retCount = 0;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (!buffer && count) return VI_ERROR_INV_PARAMETER;
    ViUInt32 got = 0;
    const ViStatus st = s->resource == Resource::kGpib ? GpibRead(*s, buffer, count, &got)
                                                        : SocketRead(*s, buffer, count, &got, nullptr);
    // Written for failures too, so after a time-out the caller can see how many bytes arrived.
    if (retCount) *retCount = got;
    return st;
}

VISA_EXPORT ViStatus viWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count, ViUInt32 *retCount) {
    if (retCount) *retCount = 0;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    // As with reading, a null buffer is refused unless the count is zero.
    if (!buffer && count) return VI_ERROR_INV_PARAMETER;
    ViUInt32 got = 0;
    const ViStatus st = s->resource == Resource::kGpib ? GpibWrite(*s, buffer, count, &got)
                                                        : SocketWrite(*s, buffer, count, &got, nullptr);
    if (retCount) *retCount = got;
    return st;
}

#ifndef QB_VISA_NO_ASYNC
// The job keeps the pointer and does not copy the buffer, so the memory must stay valid until the
// job has completed or been terminated.
VISA_EXPORT ViStatus viReadAsync(ViSession vi, ViBuf buffer, ViUInt32 count, ViJobId *jobId) {
    if (jobId) *jobId = 0;
    return StartJob(vi, true, buffer, count, jobId);
}

VISA_EXPORT ViStatus viWriteAsync(ViSession vi, ViConstBuf buffer, ViUInt32 count, ViJobId *jobId) {
    if (jobId) *jobId = 0;
    // A job has one pointer for both directions, hence the cast. The read flag, false here, makes
    // the GPIB side pass it on as const data.
    return StartJob(vi, false, const_cast<ViBuf>(buffer), count, jobId);
}
#endif

VISA_EXPORT ViStatus viTerminate(ViObject vi, ViUInt16 degree, ViJobId jobId) {
    (void)degree;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    std::unique_lock<std::mutex> lock(s->m);
    // Counts the calls, including those that find no job.
    s->terminations++;
    // Lets the next wait deliver the abort completion at once instead of holding it back.
    s->holding = false;
    bool found = false;
    for (;;) {
        std::shared_ptr<Job> job;
        // The last match wins, so with id 0 the newest job is stopped first: jobs 4, 5 and 6 end
        // in the order 6, 5, 4. The list is searched anew after every stop because stopping
        // changes it.
        for (auto &j : s->jobs)
            if (!jobId || j->id == jobId) job = j;
        if (!job) break;
        found = true;
        if (s->resource == Resource::kGpib)
            GpibStop(*s, job);
        else
            SocketStop(*s, job, lock);
        if (jobId) break;
    }
    // Id 0 with no job running also gives the invalid job status.
    return found ? VI_SUCCESS : VI_ERROR_INV_JOB_ID;
}

// The lock is a type and a count kept in this session. Nothing here waits, so the time-out is not
// used.
VISA_EXPORT ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, const ViChar *requestedKey,
                            ViChar *accessKey) {
    (void)timeout;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (lockType != VI_EXCLUSIVE_LOCK && lockType != VI_SHARED_LOCK) return VI_ERROR_INV_LOCK_TYPE;
    std::lock_guard<std::mutex> hold(s->m);
    // A session holding one type cannot add the other. It has to unlock completely first.
    if (s->lockCount && s->lockType != lockType) return VI_ERROR_RSRC_LOCKED;
    const bool nested = s->lockCount > 0;
    s->lockType = lockType;
    s->lockCount++;
    if (lockType == VI_SHARED_LOCK) {
        // The key is settled by the first lock, and nested ones get the same key back whatever
        // they request. Without a requested key, session 4097 gets "QBVISA4097".
        if (!nested) s->lockKey = requestedKey && *requestedKey ? requestedKey : "QBVISA" + std::to_string(vi);
        if (accessKey) CopyOut(s->lockKey, accessKey);
    }
    if (!nested) return VI_SUCCESS;
    return lockType == VI_SHARED_LOCK ? VI_SUCCESS_NESTED_SHARED : VI_SUCCESS_NESTED_EXCLUSIVE;
}

VISA_EXPORT ViStatus viUnlock(ViSession vi) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> hold(s->m);
    if (!s->lockCount) return VI_ERROR_SESN_NLOCKED;
    // Locks nest, so each viLock needs its own viUnlock, and so does the exclusive lock taken by
    // viOpen. The last one clears type and key, after which either type can be taken.
    if (--s->lockCount == 0) {
        s->lockType = VI_NO_LOCK;
        s->lockKey.clear();
    }
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    (void)size;
    // Only the arguments are checked. The size is not stored and changes nothing.
    if (!FindSession(vi)) return VI_ERROR_INV_OBJECT;
    const ViUInt16 allowed = VI_READ_BUF | VI_WRITE_BUF | VI_IO_IN_BUF | VI_IO_OUT_BUF;
    if (!mask || (mask & ~allowed)) return VI_ERROR_INV_MASK;
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viFlush(ViSession vi, ViUInt16 mask) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (!mask || (mask & ~0xFF)) return VI_ERROR_INV_MASK;
    // Masks that concern waiting input clear a socket session. Other valid masks succeed without
    // doing anything, since viWrite hands its data straight to the transfer.
    if ((mask & (VI_READ_BUF_DISCARD | VI_IO_IN_BUF | VI_IO_IN_BUF_DISCARD)) && s->resource == Resource::kSocket)
        return SocketClear(*s);
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol) {
    (void)protocol;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (s->resource == Resource::kGpib) return GpibTrigger(*s);
    // A socket has no trigger line, so the common command is sent as a message. The length 5
    // includes the line feed but not the closing zero.
    static const char kTrigger[] = "*TRG\n";
    ViUInt32 got = 0;
    return SocketWrite(*s, reinterpret_cast<ViConstBuf>(kTrigger), 5, &got, nullptr);
}

VISA_EXPORT ViStatus viReadSTB(ViSession vi, ViUInt16 *status) {
    if (!status) return VI_ERROR_INV_PARAMETER;
    *status = 0;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    // The status byte comes from a serial poll, which only GPIB has.
    return s->resource == Resource::kGpib ? GpibReadSTB(*s, status) : VI_ERROR_NSUP_OPER;
}

VISA_EXPORT ViStatus viClear(ViSession vi) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    return s->resource == Resource::kGpib ? GpibClear(*s) : SocketClear(*s);
}

VISA_EXPORT ViStatus viFindRsrc(ViSession sesn, const ViChar *expr, ViFindList *findList, ViUInt32 *retCount,
                                ViChar *desc) {
    if (findList) *findList = 0;
    if (retCount) *retCount = 0;
    if (desc) *desc = 0;
    if (!FindAs<ResourceManager>(sesn, Object::Kind::kRM)) return VI_ERROR_INV_OBJECT;
    if (!expr) return VI_ERROR_INV_EXPR;
    auto list = std::make_shared<FindList>();
    // Names come from the GPIB boards alone, so socket resources are not found and have to be
    // opened by name.
    for (const std::string &name : GpibResources()) {
        bool valid = true;
        if (ExpressionMatches(expr, name, &valid)) list->names.push_back(name);
        if (!valid) return VI_ERROR_INV_EXPR;
    }
    bool valid = true;
    // Checked once more with an empty name because the loop does not run when no resource exists.
    // A bad expression is thus reported as such and not as nothing found; the match itself is
    // ignored.
    ExpressionMatches(expr, "", &valid);
    if (!valid) return VI_ERROR_INV_EXPR;
    if (retCount) *retCount = ViUInt32(list->names.size());
    if (list->names.empty()) return VI_ERROR_RSRC_NFOUND;
    if (desc) CopyOut(list->names[0], desc);
    // The first name has gone out through desc, so viFindNext goes on with the second.
    list->next = 1;
    const ViFindList id = Register(list);
    if (findList)
        *findList = id;
    else
        Unregister(id);
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viFindNext(ViFindList findList, ViChar *desc) {
    std::shared_ptr<FindList> list = FindAs<FindList>(findList, Object::Kind::kFind);
    if (!list) return VI_ERROR_INV_OBJECT;
    if (desc) *desc = 0;
    // Past the end the same status comes back on every call. The list stays in the table until
    // viClose.
    if (list->next >= list->names.size()) return VI_ERROR_RSRC_NFOUND;
    if (desc) CopyOut(list->names[list->next], desc);
    list->next++;
    return VI_SUCCESS;
}
