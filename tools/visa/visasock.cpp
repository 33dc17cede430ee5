// TCP socket resources of the project's own VISA library
// (tools/visa/visalib.h): the connection, reads that end at the count, at
// the termination character or at the time-out, writes, and the worker
// thread that moves a session's asynchronous jobs one after the other and
// queues their completions; a job being terminated is woken through an
// event descriptor.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/visa/visalib.h"

namespace visalib {

namespace {

using Clock = std::chrono::steady_clock;

// The bytes a read takes from the socket at once.
constexpr size_t kChunk = 64 * 1024;

// The time left until end in ms for poll: -1 for none.
int Left(bool limited, Clock::time_point end) {
    if (!limited) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // A deadline already past gives 0, so poll looks once and returns; a negative number would
    // make it wait without end.
    return left < 0 ? 0 : int(left > 1000000 ? 1000000 : left);
}

// Waits until fd is ready for events or the job is woken. Returns 1 ready,
// 0 time-out, -1 error, -2 woken.
int Await(Session &s, short events, bool limited, Clock::time_point end, Job *job) {
    for (;;) {
        // A job cancelled before it first has to wait ends here, without a poll.
        if (job && job->cancel.load()) return -2;
        pollfd fds[2] = {{s.fd, events, 0}, {s.wake, POLLIN, 0}};
        const int n = poll(fds, job && s.wake >= 0 ? 2 : 1, Left(limited, end));
        if (n < 0) {
            // A signal restarts the wait. Left counts from the fixed end, so the restart does not
            // lengthen the time allowed.
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) return 0;
        if (job && (fds[1].revents & POLLIN)) {
            uint64_t drained;
            if (read(s.wake, &drained, sizeof drained) < 0) {
            }
            // The wake just drained may be left over from an earlier job that finished before
            // reading it, so this job's own flag decides; if it is not set, the wait goes on.
            if (job->cancel.load()) return -2;
        }
        // Error and hang-up events count as ready too: the recv or send that follows then reports
        // what happened.
        if (fds[0].revents) return 1;
    }
}

// The session's settings for one transfer.
struct Settings {
    ViUInt32 timeout;
    bool termcharEnabled;
    ViUInt8 termchar;
};

// Copies the settings under s.m so that they belong together. The lock is gone again before the
// transfer takes s.io, so a long transfer does not hold up users of s.m.
Settings Take(Session &s) {
    std::lock_guard<std::mutex> hold(s.m);
    return Settings{s.timeout, s.termcharEnabled, s.termchar};
}

// The worker of a session: moves each job in turn, queueing its completion.
void Work(Session *s) {
    std::unique_lock<std::mutex> lock(s->m);
    for (;;) {
        s->changed.wait(lock, [&] {
            if (s->stopping) return true;
            for (auto &j : s->jobs)
                if (!j->started) return true;
            return false;
        });
        if (s->stopping) return;
        std::shared_ptr<Job> job;
        for (auto &j : s->jobs)
            if (!j->started) {
                job = j;
                break;
            }
        job->started = true;
        s->running = job;
        // The transfer runs unlocked: Take locks s.m itself, and SocketStop needs s.m to cancel
        // this job while it is running.
        lock.unlock();
        ViUInt32 got = 0;
        ViStatus st = job->read ? SocketRead(*s, job->buffer, job->count, &got, job.get())
                                : SocketWrite(*s, job->buffer, job->count, &got, job.get());
        // A cancel that comes after the last byte still turns the result into an abort; got keeps
        // the number of bytes moved.
        if (job->cancel.load()) st = VI_ERROR_ABORT;
        lock.lock();
        s->running = nullptr;
        for (auto at = s->jobs.begin(); at != s->jobs.end(); ++at)
            if (*at == job) {
                s->jobs.erase(at);
                break;
            }
        QueueCompletion(*s, *job, st, got);
        // Wakes a SocketStop waiting for s.running to change. The completion is already queued by
        // then, since s.m is held from the reset of running up to here.
        s->changed.notify_all();
    }
}

}  // namespace

// Tries the addresses of the host in turn until one connects. The descriptor stays non-blocking,
// which the EAGAIN handling in SocketRead and SocketWrite relies on.
ViStatus SocketOpen(Session &s, ViUInt32 openTimeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(s.port);
    if (getaddrinfo(s.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return VI_ERROR_RSRC_NFOUND;
    const bool limited = openTimeout != VI_TMO_INFINITE;
    // One deadline covers all the addresses together, so a slow first one leaves less time for the
    // next.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limited ? openTimeout : 0);
    ViStatus status = VI_ERROR_RSRC_NFOUND;
    for (addrinfo *a = found; a && status != VI_SUCCESS; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        bool connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t len = sizeof error;
            // Writability just means that the attempt is over; SO_ERROR tells whether it
            // succeeded.
            connected = poll(&p, 1, Left(limited, end)) == 1 &&
                        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
        if (!connected) {
            close(fd);
            continue;
        }
        const int on = 1;
        // Sends short messages at once instead of holding them back to be joined with later data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        s.fd = fd;
        status = VI_SUCCESS;
    }
    freeaddrinfo(found);
    if (status != VI_SUCCESS) return status;
    s.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return VI_SUCCESS;
}

void SocketClose(Session &s) {
    if (s.fd >= 0) close(s.fd);
    if (s.wake >= 0) close(s.wake);
    // With both at -1, a second call closes nothing, and no descriptor number reused elsewhere is
    // closed by mistake.
    s.fd = s.wake = -1;
}

// Serves from s.received first and goes to the socket when that runs out. On a time-out or error,
// got still holds the number of bytes already placed in buffer.
ViStatus SocketRead(Session &s, ViBuf buffer, ViUInt32 count, ViUInt32 *got, Job *job) {
    *got = 0;
    const Settings set = Take(s);
    std::lock_guard<std::mutex> io(s.io);
    const bool limited = set.timeout != VI_TMO_INFINITE;
    // The clock starts once s.io is held, so time spent waiting for another transfer is not
    // charged to this one.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limited ? set.timeout : 0);
    ViUInt32 n = 0;
    for (;;) {
        // What came before serves first.
        const char *from = s.received.data() + s.receivedAt;
        const size_t have = s.received.size() - s.receivedAt;
        size_t take = have < size_t(count - n) ? have : size_t(count - n);
        bool term = false;
        if (set.termcharEnabled && take) {
            // The character itself is delivered. With 5 bytes "AB;CD" held, a count of 10 and ';'
            // as termchar, take drops from 5 to 3, and "CD" waits for the next read.
            if (const void *at = memchr(from, set.termchar, take)) {
                take = size_t(static_cast<const char *>(at) - from) + 1;
                term = true;
            }
        }
        if (take) {
            memcpy(buffer + n, from, take);
            s.receivedAt += take;
            n += ViUInt32(take);
        }
        if (s.receivedAt == s.received.size()) {
            s.received.clear();
            s.receivedAt = 0;
        }
        *got = n;
        // Tested before the count, so a termination character that is also the last byte asked for
        // reports TERM_CHAR. A count of 0 falls through to MAX_CNT without touching the socket.
        if (term) return VI_SUCCESS_TERM_CHAR;
        if (n == count) return VI_SUCCESS_MAX_CNT;
        const int ready = Await(s, POLLIN, limited, end, job);
        if (ready == -2) return VI_ERROR_ABORT;
        if (ready == 0) return VI_ERROR_TMO;
        if (ready < 0) return VI_ERROR_IO;
        char chunk[kChunk];
        // May take more than the caller asked for; the surplus stays in s.received for later
        // reads.
        const ssize_t r = recv(s.fd, chunk, sizeof chunk, 0);
        if (r == 0) return VI_ERROR_CONN_LOST;
        if (r < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return errno == ECONNRESET ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        }
        if (s.receivedAt) {
            s.received.erase(0, s.receivedAt);
            s.receivedAt = 0;
        }
        s.received.append(chunk, size_t(r));
    }
}

ViStatus SocketWrite(Session &s, ViConstBuf buffer, ViUInt32 count, ViUInt32 *got, Job *job) {
    *got = 0;
    const Settings set = Take(s);
    std::lock_guard<std::mutex> io(s.io);
    const bool limited = set.timeout != VI_TMO_INFINITE;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limited ? set.timeout : 0);
    ViUInt32 n = 0;
    while (n < count) {
        // Sending is tried first and Await is called when the socket takes nothing. MSG_NOSIGNAL
        // makes a closed connection return EPIPE instead of raising SIGPIPE.
        const ssize_t w = send(s.fd, buffer + n, count - n, MSG_NOSIGNAL);
        if (w > 0) {
            n += ViUInt32(w);
            *got = n;
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return errno == EPIPE || errno == ECONNRESET ? VI_ERROR_CONN_LOST : VI_ERROR_IO;
        const int ready = Await(s, POLLOUT, limited, end, job);
        if (ready == -2) return VI_ERROR_ABORT;
        if (ready == 0) return VI_ERROR_TMO;
        if (ready < 0) return VI_ERROR_IO;
    }
    return VI_SUCCESS;
}

void SocketStart(Session &s, const std::shared_ptr<Job> &job) {
    (void)job;
    // The thread is created with the first job and then reused. It finds its work in s.jobs, so
    // the job must be queued there before this call.
    if (!s.worker.joinable()) s.worker = std::thread(Work, &s);
    s.changed.notify_all();
}

// The lock must hold s.m on entry, as s.running and s.jobs are read under it.
void SocketStop(Session &s, const std::shared_ptr<Job> &job, std::unique_lock<std::mutex> &lock) {
    // Set before the wake is written: Await drains the event first and then looks at the flag, so
    // the other order could lose the cancel.
    job->cancel.store(true);
    if (s.running == job) {
        const uint64_t one = 1;
        if (s.wake >= 0 && write(s.wake, &one, sizeof one) < 0) {
        }
        // Waiting releases s.m, which the worker needs to remove the job and queue its completion.
        s.changed.wait(lock, [&] { return s.running != job; });
        return;
    }
    for (auto at = s.jobs.begin(); at != s.jobs.end(); ++at)
        if (*at == job) {
            s.jobs.erase(at);
            break;
        }
    // The worker has not picked this job up, so the abort is queued here, with 0 bytes moved.
    QueueCompletion(s, *job, VI_ERROR_ABORT, 0);
}

void SocketStopWorker(Session &s) {
    {
        std::lock_guard<std::mutex> hold(s.m);
        s.stopping = true;
        if (s.running) {
            s.running->cancel.store(true);
            const uint64_t one = 1;
            if (s.wake >= 0 && write(s.wake, &one, sizeof one) < 0) {
            }
        }
        s.changed.notify_all();
    }
    // Joined after s.m is released, because the worker must lock it to finish its job and see
    // stopping.
    if (s.worker.joinable()) s.worker.join();
}

ViStatus SocketClear(Session &s) {
    // Waits for a transfer in progress, since SocketRead keeps a pointer into s.received while it
    // copies.
    std::lock_guard<std::mutex> io(s.io);
    s.received.clear();
    s.receivedAt = 0;
    return VI_SUCCESS;
}

}  // namespace visalib
