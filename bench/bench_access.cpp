// The VI server's access checks beside their plain forms: QBSTcpAccessAllowed
// over a list of 100 numeric entries that no entry matches, beside a loop of
// mask-and-compare over the same addresses and masks; QBSViAccessAllowed over
// 50 path patterns that no pattern matches, beside the C library's fnmatch
// with FNM_PATHNAME over the same patterns and the path's text.
#include <benchmark/benchmark.h>

#include <fnmatch.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "server/access.h"
#include "shell/appsettings.h"

namespace {

constexpr int32 kTcpEntries = 100;
constexpr int32 kViEntries = 50;
constexpr uint32 kClient = 0xC0A80A0B;  // 192.168.10.11
const char kViPath[] = "/home/user/instruments/project/measure/filters/lowpass.vi";

std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(s.size() + 1);
    p[0] = uint8(s.size());
    memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

CPStrHandle NewList(const std::vector<std::string> &entries) {
    auto h = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    if (!h) abort();
    for (const std::string &e : entries)
        if (CPStrInsert(h, P(e).data(), (*h)->cnt) != mgNoErr) abort();
    return h;
}

// Addresses 10.x.y.z and networks 10.x.*, 172.16.x.* in turn, none of them
// the client's; their addresses and masks as the reference loop reads them.
struct TcpList {
    std::vector<std::string> entries;
    std::vector<uint32> addresses, masks;
    TcpList() {
        for (int32 i = 0; i < kTcpEntries; i++) {
            char text[32];
            if (i % 3 == 0)
                snprintf(text, sizeof text, "+10.%d.*", i);
            else if (i % 3 == 1)
                snprintf(text, sizeof text, "-172.16.%d.*", i);
            else
                snprintf(text, sizeof text, "+10.1.%d.%d", i, 255 - i);
            entries.push_back(text);
            uint32 address = 0, mask = 0, kind = 0;
            if (!QBSValidateTcpAccessEntry(P(text).data(), &address, &mask, &kind)) abort();
            addresses.push_back(address);
            masks.push_back(mask);
        }
    }
};

const TcpList &Tcp() {
    static const TcpList list = [] {
        EnsurePlatform(PlatformLevel::complete);
        gQBConfigSettings.tcpEnabled = 1;
        TcpList l;
        CPStrHandle h = NewList(l.entries);
        if (QBSSpecifyTcpAccess(h) != mgNoErr) abort();
        AZDisposeHandle(reinterpret_cast<UHandle>(h));
        return l;
    }();
    return list;
}

void BM_TcpAccessProject(benchmark::State &state) {
    Tcp();
    for (auto _ : state) {
        bool allowed = QBSTcpAccessAllowed(kClient, true);
        benchmark::DoNotOptimize(allowed);
        if (allowed) state.SkipWithError("the client was admitted");
    }
}

void BM_TcpAccessReference(benchmark::State &state) {
    const TcpList &list = Tcp();
    for (auto _ : state) {
        bool allowed = false;
        for (int32 i = kTcpEntries - 1; i >= 0; i--) {
            if ((kClient & list.masks[size_t(i)]) == (list.addresses[size_t(i)] & list.masks[size_t(i)])) {
                allowed = true;
                break;
            }
        }
        benchmark::DoNotOptimize(allowed);
        if (allowed) state.SkipWithError("the client was admitted");
    }
}

// Path patterns of the project's neighbours: folders and files beside the
// VI's, none of them matching it.
std::vector<std::string> ViPatterns() {
    std::vector<std::string> patterns;
    for (int32 i = 0; i < kViEntries; i++) {
        char text[128];
        switch (i % 3) {
        case 0: snprintf(text, sizeof text, "/home/user/instruments/project%d/**", i); break;
        case 1: snprintf(text, sizeof text, "/home/user/instruments/project/measure/filter%d/*.vi", i); break;
        default: snprintf(text, sizeof text, "/home/user/instruments/*/measure/filters/high?%d.vi", i); break;
        }
        patterns.push_back(text);
    }
    return patterns;
}

struct ViList {
    std::vector<std::string> patterns = ViPatterns();
    FPath path = nullptr;
};

const ViList &Vi() {
    static const ViList list = [] {
        EnsurePlatform(PlatformLevel::complete);
        gQBConfigSettings.viCallsEnabled = 1;
        ViList l;
        std::vector<std::string> entries;
        for (const std::string &p : l.patterns) entries.push_back("+" + p);
        CPStrHandle h = NewList(entries);
        if (QBSSpecifyViAccess(h) != mgNoErr) abort();
        AZDisposeHandle(reinterpret_cast<UHandle>(h));
        if (FTextToPath(kViPath, int32(sizeof kViPath - 1), &l.path) != mgNoErr) abort();
        return l;
    }();
    return list;
}

void BM_ViAccessProject(benchmark::State &state) {
    const ViList &list = Vi();
    const std::vector<uint8> name = P("lowpass.vi");
    for (auto _ : state) {
        bool allowed = QBSViAccessAllowed(name.data(), list.path);
        benchmark::DoNotOptimize(allowed);
        if (allowed) state.SkipWithError("the VI was admitted");
    }
}

void BM_ViAccessReference(benchmark::State &state) {
    const ViList &list = Vi();
    for (auto _ : state) {
        bool allowed = false;
        for (int32 i = kViEntries - 1; i >= 0 && !allowed; i--)
            allowed = fnmatch(list.patterns[size_t(i)].c_str(), kViPath, FNM_PATHNAME) == 0;
        benchmark::DoNotOptimize(allowed);
        if (allowed) state.SkipWithError("the VI was admitted");
    }
}

BENCHMARK(BM_TcpAccessProject)->Name("tcpaccess/100/project");
BENCHMARK(BM_TcpAccessReference)->Name("tcpaccess/100/reference");
BENCHMARK(BM_ViAccessProject)->Name("viaccess/50/project");
BENCHMARK(BM_ViAccessReference)->Name("viaccess/50/reference");

}  // namespace
