// A resolver scripted behind the socket door (platform/qbnet_sys.h) for one
// scope: names with their IPv4 addresses, addresses with their names, this
// host's own name, and names or addresses whose lookup hangs until the test
// lets it go; every lookup is counted. Lookups run on threads of their own
// (platform/qbnetlookup.h), so the script is read under a lock, and the end
// of the scope lets hanging lookups go and waits until every lookup has
// ended. Shared by the tests of every layer; header only.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/qbnet_sys.h"
#include "platform/qbnetlookup.h"
#include "platform/qbthread.h"

class FakeResolver {
public:
    FakeResolver() : saved_(gNetSys) {
        State &s = Script();
        {
            std::lock_guard<std::mutex> hold(s.lock);
            s.forward.clear();
            s.reverse.clear();
            s.hanging.clear();
            s.hostName.clear();
            s.released = false;
            s.lookups = 0;
            s.asked.clear();
        }
        gNetSys.getaddrinfo = GetAddrInfo;
        gNetSys.freeaddrinfo = FreeAddrInfo;
        gNetSys.getnameinfo = GetNameInfo;
        gNetSys.gethostname = GetHostName;
    }
    ~FakeResolver() {
        WaitForLookups();
        gNetSys = saved_;
    }
    FakeResolver(const FakeResolver &) = delete;
    FakeResolver &operator=(const FakeResolver &) = delete;

    // name resolves to the dotted addresses, in this order.
    void Name(const std::string &name, std::vector<std::string> dotted) {
        State &s = Script();
        std::lock_guard<std::mutex> hold(s.lock);
        s.forward[name] = std::move(dotted);
    }
    // The address (dotted) has name as its host name.
    void Reverse(const std::string &dotted, const std::string &name) {
        State &s = Script();
        std::lock_guard<std::mutex> hold(s.lock);
        s.reverse[dotted] = name;
    }
    // What gethostname answers; empty (the start) makes it fail.
    void HostName(const std::string &name) {
        State &s = Script();
        std::lock_guard<std::mutex> hold(s.lock);
        s.hostName = name;
    }
    // A lookup of the name, or of the address given dotted, waits until
    // Release.
    void Hang(const std::string &key) {
        State &s = Script();
        std::lock_guard<std::mutex> hold(s.lock);
        s.hanging.insert(key);
    }
    void Release() {
        State &s = Script();
        {
            std::lock_guard<std::mutex> hold(s.lock);
            s.released = true;
        }
        s.changed.notify_all();
    }
    // Releases the hanging lookups and waits until every lookup has ended;
    // afterwards no lookup hangs until Hang is called again.
    void WaitForLookups() {
        Release();
        State &s = Script();
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.changed.wait(hold, [&s] { return s.inside == 0; });
        }
        // A thread ends just after it leaves the fake.
        while (NCLookupsRunning() > 0) ThThreadYield();
        std::lock_guard<std::mutex> hold(s.lock);
        s.hanging.clear();
        s.released = false;
    }
    // The lookups made since the scope began, and what each asked for (a
    // name, or an address dotted), in order.
    int Lookups() const {
        State &s = Script();
        std::lock_guard<std::mutex> hold(s.lock);
        return s.lookups;
    }
    // Waits until n lookups have reached the resolver since the scope
    // began (a lookup's thread may get there after its caller gave up);
    // false when they have not within 30 seconds.
    bool WaitForLookupsMade(int n) const {
        State &s = Script();
        std::unique_lock<std::mutex> hold(s.lock);
        return s.changed.wait_for(hold, std::chrono::seconds(30), [&s, n] { return s.lookups >= n; });
    }
    std::vector<std::string> Asked() const {
        State &s = Script();
        std::lock_guard<std::mutex> hold(s.lock);
        return s.asked;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        std::map<std::string, std::vector<std::string>> forward;
        std::map<std::string, std::string> reverse;
        std::set<std::string> hanging;
        std::string hostName;
        bool released = false;
        int inside = 0;
        int lookups = 0;
        std::vector<std::string> asked;
    };
    static State &Script() {
        static State s;
        return s;
    }

    // Counts the lookup, waits while it hangs, and leaves the lock held.
    static void Enter(std::unique_lock<std::mutex> &hold, const std::string &key) {
        State &s = Script();
        s.lookups++;
        s.asked.push_back(key);
        s.inside++;
        s.changed.notify_all();
        s.changed.wait(hold, [&s, &key] { return s.released || !s.hanging.count(key); });
    }
    static void Leave(std::unique_lock<std::mutex> &hold) {
        Script().inside--;
        hold.unlock();
        Script().changed.notify_all();
    }

    struct Node {
        addrinfo ai;
        sockaddr_in sa;
    };

    static int GetAddrInfo(const char *node, const char *, const addrinfo *, addrinfo **res) {
        *res = nullptr;
        State &s = Script();
        std::unique_lock<std::mutex> hold(s.lock);
        const std::string key = node ? node : "";
        Enter(hold, key);
        std::vector<std::string> dotted;
        auto it = s.forward.find(key);
        if (it != s.forward.end()) dotted = it->second;
        Leave(hold);
        addrinfo **link = res;
        for (const std::string &d : dotted) {
            Node *n = new Node{};
            n->sa.sin_family = AF_INET;
            inet_pton(AF_INET, d.c_str(), &n->sa.sin_addr);
            n->ai.ai_family = AF_INET;
            n->ai.ai_socktype = SOCK_STREAM;
            n->ai.ai_addrlen = sizeof n->sa;
            n->ai.ai_addr = reinterpret_cast<sockaddr *>(&n->sa);
            *link = &n->ai;
            link = &n->ai.ai_next;
        }
        return *res ? 0 : EAI_NONAME;
    }
    static void FreeAddrInfo(addrinfo *res) {
        while (res) {
            addrinfo *next = res->ai_next;
            delete reinterpret_cast<Node *>(res);
            res = next;
        }
    }
    static int GetNameInfo(const sockaddr *addr, socklen_t, char *host, socklen_t hostLen, char *, socklen_t,
                           int) {
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(addr)->sin_addr, dotted, sizeof dotted);
        State &s = Script();
        std::unique_lock<std::mutex> hold(s.lock);
        Enter(hold, dotted);
        std::string name;
        auto it = s.reverse.find(dotted);
        if (it != s.reverse.end()) name = it->second;
        Leave(hold);
        if (name.empty() || name.size() + 1 > size_t(hostLen)) return EAI_NONAME;
        memcpy(host, name.c_str(), name.size() + 1);
        return 0;
    }
    static int GetHostName(char *name, size_t len) {
        State &s = Script();
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.hostName.empty() || s.hostName.size() + 1 > len) return -1;
        memcpy(name, s.hostName.c_str(), s.hostName.size() + 1);
        return 0;
    }

    NetSysTable saved_;
};

// The time limit of every lookup set for one scope.
class ScopedLookupLimit {
public:
    explicit ScopedLookupLimit(int32 milliseconds) : saved_(NCSetLookupLimit(milliseconds)) {}
    ~ScopedLookupLimit() { NCSetLookupLimit(saved_); }
    ScopedLookupLimit(const ScopedLookupLimit &) = delete;
    ScopedLookupLimit &operator=(const ScopedLookupLimit &) = delete;

private:
    int32 saved_;
};
