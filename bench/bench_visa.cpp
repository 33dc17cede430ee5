// 10,000 synchronous reads of 4 KiB from the simulated socket instrument
// (visainstr, streaming records of 4096 bytes that end with a line feed)
// through VisaRead (the session's refnum looked up, the string sized and
// set to the bytes read) with the layer synchronous, beside the same reads
// made with the library's viRead on a session opened directly; and
// 1,000,000 reads of a 32-bit register through VisaPeek32 on a mapped
// window that may be read directly (the refnum looked up, the VISA mutex
// taken, the offset checked against the window), beside plain 32-bit loads
// of the same memory, each made under the VISA mutex as VisaPeek32 must
// make it. Both use the project's own VISA library, found below the build
// folder's vxipnp.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchstart.h"
#include "instruments/visa.h"
#include "instruments/visa_internal.h"
#include "instruments/visafamily.h"
#include "instruments/visaio.h"
#include "loader/loaderstartup.h"
#include "platform/qbmemory.h"

extern char **environ;

namespace {

constexpr int32 kBytes = 4096;
constexpr int32 kReads = 10000;
constexpr int32 kPeeks = 1000000;

// The instrument program, running for the benchmark program's life (its
// standard input's end makes it quit); its resource name.
std::string StartInstrument() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char program[] = QB_VISAINSTR_PATH;
    char *argv[] = {program, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) abort();
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    char line[64] = {};
    size_t got = 0;
    pollfd p{out[0], POLLIN, 0};
    while (!memchr(line, '\n', got) && got + 1 < sizeof line && poll(&p, 1, 10000) == 1) {
        const ssize_t n = read(out[0], line + got, sizeof line - 1 - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(out[0]);
    int port = 0;
    if (sscanf(line, "port %d", &port) != 1) abort();
    return "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET";
}

// The engine started, the layer started with the project's library and
// synchronous transfers, and the instrument running.
const std::string &Resource() {
    static const std::string resource = [] {
        BenchArgv args;
        if (LoaderStartUp(3, args.argv, nullptr, nullptr) != mgNoErr) abort();
        setenv("VXIPNPPATH", QB_VISA_ROOT, 1);
        unsetenv("LD_LIBRARY_PATH");
        if (VisaInit() != mgNoErr || LoadVisaLib() != 0) abort();
        gVisa.sync.store(1);
        return StartInstrument();
    }();
    return resource;
}

LStrHandle NewString(const char *text) {
    const int32 n = int32(strlen(text));
    UHandle h = DSNewHandle(int32(sizeof(int32)) + n);
    if (!h) abort();
    memcpy(*h, &n, sizeof n);
    memcpy(*h + sizeof n, text, size_t(n));
    return reinterpret_cast<LStrHandle>(h);
}

void ReadProject(benchmark::State &state) {
    LStrHandle name = NewString(Resource().c_str());
    uint32 refnum = 0;
    if (VisaOpen(name, 0, 5000, nullptr, &refnum) != 0) abort();
    LStrHandle query = NewString("STREAM 4096\n"), buffer = NewString("");
    GPIBCallRec rec{};
    uint32 bytes = 0;
    if (VisaWrite(refnum, query, &bytes, &rec) || rec.err) abort();
    for (auto _ : state) {
        rec.phase = kGPIBPhaseSync;
        if (VisaRead(refnum, buffer, kBytes, &bytes, &rec) || rec.err < 0 || bytes != uint32(kBytes)) abort();
        benchmark::DoNotOptimize(**buffer);
    }
    VisaClose(refnum);
    for (LStrHandle h : {name, query, buffer}) DSDisposeHandle(reinterpret_cast<UHandle>(h));
}

void ReadReference(benchmark::State &state) {
    const std::string &resource = Resource();
    ViSession vi = 0;
    if (QB_VISA_FN(viOpen)(gVisa.rmSession.load(), resource.c_str(), 0, 5000, &vi) != 0) abort();
    static const char kQuery[] = "STREAM 4096\n";
    ViUInt32 bytes = 0;
    if (QB_VISA_FN(viWrite)(vi, reinterpret_cast<const ViUInt8 *>(kQuery), sizeof kQuery - 1, &bytes)) abort();
    static ViUInt8 buffer[kBytes];
    auto read = QB_VISA_FN(viRead);
    for (auto _ : state) {
        if (read(vi, buffer, kBytes, &bytes) < 0 || bytes != ViUInt32(kBytes)) abort();
        benchmark::DoNotOptimize(buffer);
    }
    QB_VISA_FN(viClose)(vi);
}

// A session of the instrument with a window of 256 bytes mapped over its
// register space, holding 0x11223344 at offset 4.
uint32 MappedSession() {
    static const uint32 refnum = [] {
        LStrHandle name = NewString(Resource().c_str());
        uint32 r = 0;
        if (VisaOpen(name, 0, 5000, nullptr, &r) != 0) abort();
        DSDisposeHandle(reinterpret_cast<UHandle>(name));
        if (VisaOut32(r, 1, 0x104, 0x11223344) || VisaMapAddress(r, 1, 0x100, 0x100, 0, 0)) abort();
        if (!(VisaSesn(r)->flags & kSesnDeref)) abort();
        return r;
    }();
    return refnum;
}

void PeekProject(benchmark::State &state) {
    const uint32 refnum = MappedSession();
    for (auto _ : state) {
        uint32 value = 0;
        VisaPeek32(refnum, 4, &value);
        benchmark::DoNotOptimize(value);
    }
    uint32 value = 0;
    if (VisaPeek32(refnum, 4, &value) || value != 0x11223344) abort();
}

void PeekReference(benchmark::State &state) {
    const uint8 *window = reinterpret_cast<const uint8 *>(VisaSesn(MappedSession())->window);
    for (auto _ : state) {
        ThMutexAcquire(gVisa.mutex);
        uint32 value;
        memcpy(&value, window + 4, sizeof value);
        ThMutexRelease(gVisa.mutex);
        benchmark::DoNotOptimize(value);
    }
}

// The load alone, for scale: what the mutex costs.
void PeekLoadAlone(benchmark::State &state) {
    const uint8 *window = reinterpret_cast<const uint8 *>(VisaSesn(MappedSession())->window);
    for (auto _ : state) {
        uint32 value;
        memcpy(&value, window + 4, sizeof value);
        benchmark::DoNotOptimize(value);
    }
}

BENCHMARK(ReadProject)->Name("visa/read4k/project")->Iterations(kReads);
BENCHMARK(ReadReference)->Name("visa/read4k/reference")->Iterations(kReads);
BENCHMARK(PeekProject)->Name("visa/peek32/project")->Iterations(kPeeks);
BENCHMARK(PeekReference)->Name("visa/peek32/reference")->Iterations(kPeeks);
BENCHMARK(PeekLoadAlone)->Name("visa/peek32/load")->Iterations(kPeeks);

}  // namespace
