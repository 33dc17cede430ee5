// Host-name lookups with a time limit (qbnetlookup.h). Each lookup runs the
// door's call on a detached thread and the caller waits for its answer no
// longer than the limit; a lookup whose time ran out finishes on its thread
// and frees its own record.
#include "platform/qbnetlookup.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/qberrors.h"
#include "platform/qbnet_sys.h"
#include "platform/qbthread.h"

namespace {

std::atomic<int32> gLimit{kNCLookupLimitDefault};
// Lookups whose thread has not ended yet, waited for or stranded.
std::atomic<int32> gRunning{0};

constexpr int32 kMaxAddresses = 64;

// One lookup, shared by its caller and its thread; the last of the two to
// let go of it frees it.
struct Lookup {
    // Set by the caller before the thread starts. The door's calls are taken
    // then, so that a table put back meanwhile does not change them.
    bool reverse = false;
    char host[257] = {};
    in_addr_t address = 0;
    decltype(NetSysTable::getaddrinfo) getaddrinfo = nullptr;
    decltype(NetSysTable::freeaddrinfo) freeaddrinfo = nullptr;
    decltype(NetSysTable::getnameinfo) getnameinfo = nullptr;

    std::mutex lock;
    std::condition_variable ended;
    // Under lock.
    bool finished = false;
    int32 holders = 2;
    // Written by the thread before it sets finished.
    MgErr err = mgErrNetBadAddress;
    int32 addresses[kMaxAddresses] = {};
    int32 count = 0;
    char name[NI_MAXHOST] = {};
};

void LetGo(Lookup *l) {
    bool last;
    {
        std::lock_guard<std::mutex> hold(l->lock);
        last = --l->holders == 0;
    }
    if (last) delete l;
}

void Forward(Lookup *l) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (l->getaddrinfo(l->host, nullptr, &hints, &res) != 0 || !res) return;
    for (addrinfo *ai = res; ai && l->count < kMaxAddresses; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in sa;
        memcpy(&sa, ai->ai_addr, sizeof sa);
        int32 a = int32(sa.sin_addr.s_addr);
        bool seen = false;
        for (int32 i = 0; i < l->count && !seen; i++) seen = l->addresses[i] == a;
        if (!seen) l->addresses[l->count++] = a;
    }
    l->freeaddrinfo(res);
    if (l->count > 0) l->err = mgNoErr;
}

void Reverse(Lookup *l) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = l->address;
    char host[NI_MAXHOST] = {};
    if (l->getnameinfo(reinterpret_cast<sockaddr *>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                       NI_NAMEREQD) != 0)
        return;
    host[sizeof host - 1] = 0;
    size_t n = strlen(host);
    if (n == 0 || n > 255) return;
    memcpy(l->name, host, n + 1);
    l->err = mgNoErr;
}

void RunLookup(void *arg) {
    Lookup *l = static_cast<Lookup *>(arg);
    if (l->reverse)
        Reverse(l);
    else
        Forward(l);
    {
        std::lock_guard<std::mutex> hold(l->lock);
        l->finished = true;
    }
    l->ended.notify_all();
    gRunning.fetch_sub(1, std::memory_order_acq_rel);
    LetGo(l);
}

// Starts the lookup's thread and waits for it within the limit. On mgNoErr
// the caller reads the answer and then lets go of the record; on any error
// the record has been let go of already.
MgErr Run(Lookup *l) {
    l->getaddrinfo = gNetSys.getaddrinfo;
    l->freeaddrinfo = gNetSys.freeaddrinfo;
    l->getnameinfo = gNetSys.getnameinfo;
    if (gRunning.fetch_add(1, std::memory_order_acq_rel) >= kNCLookupMaxStranded) {
        gRunning.fetch_sub(1, std::memory_order_acq_rel);
        delete l;
        return mgErrNetBusy;
    }
    ThThread thread = nullptr;
    if (ThThreadCreate(&thread, RunLookup, l) != mgNoErr) {
        gRunning.fetch_sub(1, std::memory_order_acq_rel);
        delete l;
        return mgErrMemFull;
    }
    // The thread runs on without its record, which nothing here needs.
    ThThreadDestroy(thread);
    const auto limit = std::chrono::milliseconds(gLimit.load(std::memory_order_relaxed));
    MgErr err;
    {
        std::unique_lock<std::mutex> hold(l->lock);
        bool done = l->ended.wait_for(hold, limit, [l] { return l->finished; });
        err = done ? l->err : mgErrNetTimeout;
    }
    if (err) LetGo(l);
    return err;
}

}  // namespace

extern "C" int32 NCSetLookupLimit(int32 milliseconds) {
    return gLimit.exchange(milliseconds < 1 ? 1 : milliseconds, std::memory_order_relaxed);
}

extern "C" int32 NCLookupsRunning(void) { return gRunning.load(std::memory_order_acquire); }

extern "C" MgErr NCLookupAddresses(ConstPStr name, int32 *addresses, int32 room, int32 *count) {
    if (count) *count = 0;
    if (!name || !addresses || !count || room < 1) return mgErrArg;
    Lookup *l = new (std::nothrow) Lookup;
    if (!l) return mgErrMemFull;
    if (name[0] == 0) {
        if (gNetSys.gethostname(l->host, 256) < 0 || (l->host[256] = 0, l->host[0] == 0)) {
            delete l;
            return mgErrNetBadAddress;
        }
    } else if (memchr(name + 1, 0, name[0])) {
        // The door takes C strings: a name with a NUL in it would be looked
        // up as its first part.
        delete l;
        return mgErrNetBadAddress;
    } else {
        memcpy(l->host, name + 1, name[0]);
    }
    if (MgErr err = Run(l)) return err;
    int32 n = l->count < room ? l->count : room;
    memcpy(addresses, l->addresses, size_t(n) * sizeof(int32));
    *count = n;
    LetGo(l);
    return mgNoErr;
}

extern "C" MgErr NCLookupName(int32 address, PStr name) {
    if (!name) return mgErrArg;
    name[0] = 0;
    Lookup *l = new (std::nothrow) Lookup;
    if (!l) return mgErrMemFull;
    l->reverse = true;
    l->address = in_addr_t(uint32(address));
    if (MgErr err = Run(l)) return err;
    size_t n = strlen(l->name);
    name[0] = uint8(n);
    memcpy(name + 1, l->name, n);
    LetGo(l);
    return mgNoErr;
}
