// 1 MiB read with ibrd from the instrument at address 1 of a board that the
// qbgpibenet controller serves over loopback, beside a plain TCP read of the
// same bytes from the same controller: its second port hands the
// instrument's answer over unframed. Both sides put the answer in place with
// an untimed write first, and both controllers read it from the simulated
// instrument, so the ratio is the link's own cost.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchstart.h"
#include "instruments/enetlink.h"
#include "instruments/gpib.h"
#include "platform/qbnet_sys.h"

// Each benchmark builds its own Bench, which writes a configuration, spawns a controller process
// and learns from its output which two ports it listens on. The project side goes through the GPIB
// calls, whose connections are bent to the first port by a hook in gNetSys; the reference side
// opens its own socket to the second. Both write the pattern untimed, time only the read back, and
// compare the last answer with the pattern after the loop. The port and the hook are process-wide,
// so only one Bench can be live at a time.
extern char **environ;

namespace {

constexpr int32 kBytes = 1 << 20;

uint16 gEnetPort = 0;

// Stands in for connect in gNetSys. Only an IPv4 address on kEnetPort gets another port, in a
// local copy because the caller's address is const; the host is kept, and everything else passes
// through unchanged.
int RedirectConnect(int fd, const sockaddr *addr, socklen_t len) {
    sockaddr_in to;
    if (!addr || addr->sa_family != AF_INET || len < socklen_t(sizeof to)) return ::connect(fd, addr, len);
    memcpy(&to, addr, sizeof to);
    if (ntohs(to.sin_port) == kEnetPort) to.sin_port = htons(gEnetPort);
    return ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer an
// error return here instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const void *bytes, size_t n) {
    const char *p = static_cast<const char *>(bytes);
    while (n > 0) {
        const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

// TCP keeps no message borders, so an answer can arrive in many pieces. A recv of 0 means the peer
// closed early and counts as failure.
bool RecvAll(int fd, void *bytes, size_t n) {
    char *p = static_cast<char *>(bytes);
    while (n > 0) {
        const ssize_t got = recv(fd, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// The controller with both ports, the configuration that names it for
// board 0, and the pattern the instrument is sent.
struct Bench {
    pid_t pid = -1;
    int input = -1;
    uint16 rawPort = 0;
    std::string dir;
    std::vector<uint8> out, in;

    Bench() : out(kBytes), in(kBytes) {
        EnsurePlatform(PlatformLevel::complete);
        for (int32 i = 0; i < kBytes; i++) out[size_t(i)] = uint8('a' + i % 26);
        dir = BenchTempFolder("qbbenchenet");
        WriteConfig();
        // Comes after WriteConfig so that the child inherits GPIBCONF, and before any connection,
        // since it sets the port RedirectConnect puts in.
        Start();
        gNetSys.connect = RedirectConnect;
    }
    ~Bench() {
        EnetLinkReset();
        gNetSys = kDefaultNetSys;
        close(input);
        kill(pid, SIGKILL);
        // Reaps the killed child, so that repeated runs leave no zombies.
        waitpid(pid, nullptr, 0);
        unlink((dir + "/gpibrc").c_str());
        rmdir(dir.c_str());
    }

    void WriteConfig() {
        std::string bytes;
        auto put32 = [&](uint32 v) {
            // Most significant byte first: 2 is written as 00 00 00 02.
            for (int shift = 24; shift >= 0; shift -= 8) bytes += char(v >> shift);
        };
        auto record = [&](int8 board, uint8 device, const char *name, const char *host) {
            // Records have a fixed 90 bytes. Each replace below swaps equal lengths, so the size
            // stays and the zeros after a text end it; the name has bytes 10 to 24.
            std::string r(90, '\0');
            r[0] = char(board);
            r[1] = char(device);
            r[3] = 1;
            r[8] = 13;
            r.replace(10, strlen(name), name);
            r.replace(25, strlen(host), host);
            bytes += r;
        };
        put32(1);
        put32(2);
        record(-1, 0, "gpib0", "127.0.0.1");
        record(0, 1, "dev", "");
        record(0, 1, "dev", "");
        FILE *f = fopen((dir + "/gpibrc").c_str(), "wb");
        if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) abort();
        setenv("GPIBCONF", (dir + "/gpibrc").c_str(), 1);
    }

    void Start() {
        int inPipe[2], outPipe[2];
        if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) abort();
        char path[] = QB_GPIBENET_PATH, p[] = "-p", zero[] = "0", raw[] = "-R";
        char *argv[] = {path, p, zero, raw, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) != 0) abort();
        posix_spawn_file_actions_destroy(&actions);
        // Without closing the parent's copy of the output pipe's write end, a controller that died
        // would never show as end of file in the loop below.
        close(inPipe[0]);
        close(outPipe[1]);
        input = inPipe[1];
        std::string text;
        pollfd pf{outPipe[0], POLLIN, 0};
        // The line may come in pieces: "port 4000 raw 40" without its newline could still lack
        // digits. An empty text fails the find first, so back() is never called on it.
        while (text.find("raw") == std::string::npos || text.back() != '\n') {
            char buf[64];
            if (poll(&pf, 1, 30000) != 1) abort();
            const ssize_t n = read(outPipe[0], buf, sizeof buf);
            if (n <= 0) abort();
            text.append(buf, size_t(n));
        }
        close(outPipe[0]);
        unsigned port = 0, rawp = 0;
        if (sscanf(text.c_str(), "port %u raw %u", &port, &rawp) != 2) abort();
        gEnetPort = uint16(port);
        rawPort = uint16(rawp);
    }
};

void ReadProject(benchmark::State &state) {
    Bench b;
    const int32 ud = ibdev(0, 1, 0, 13, 1, 0);
    if (ud < 0) abort();
    for (auto _ : state) {
        state.PauseTiming();
        // ibcnt holds the count of the latest call, so it is checked before another call replaces
        // it.
        if ((ibwrt(ud, b.out.data(), kBytes) & kGPIBStaErr) || ibcnt != kBytes) abort();
        state.ResumeTiming();
        if ((ibrd(ud, b.in.data(), kBytes) & kGPIBStaErr) || ibcnt != kBytes) abort();
        benchmark::DoNotOptimize(b.in.data());
    }
    if (memcmp(b.in.data(), b.out.data(), size_t(kBytes)) != 0) abort();
    ibonl(ud, 0);
    state.SetBytesProcessed(int64(state.iterations()) * kBytes);
}

void ReadReference(benchmark::State &state) {
    Bench b;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(b.rawPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) abort();
    auto head = [](char op) {
        // An operation letter and the length, high byte first: 1 MiB gives 00 10 00 00.
        uint8 h[5] = {uint8(op), uint8(kBytes >> 24), uint8(kBytes >> 16), uint8(kBytes >> 8), uint8(kBytes)};
        return std::string(reinterpret_cast<char *>(h), sizeof h);
    };
    const std::string write = head('W'), read = head('R');
    for (auto _ : state) {
        state.PauseTiming();
        char ack = 0;
        // Waiting for the 'k' keeps the rest of the write out of the timed read.
        if (!SendAll(fd, write.data(), write.size()) || !SendAll(fd, b.out.data(), size_t(kBytes)) ||
            !RecvAll(fd, &ack, 1) || ack != 'k')
            abort();
        state.ResumeTiming();
        if (!SendAll(fd, read.data(), read.size()) || !RecvAll(fd, b.in.data(), size_t(kBytes))) abort();
        benchmark::DoNotOptimize(b.in.data());
    }
    if (memcmp(b.in.data(), b.out.data(), size_t(kBytes)) != 0) abort();
    close(fd);
    state.SetBytesProcessed(int64(state.iterations()) * kBytes);
}

// Real time, because the thread mostly waits for another process, which its CPU time would not
// show.
BENCHMARK(ReadProject)->Name("enetgpib/rd1m/project")->UseRealTime();
BENCHMARK(ReadReference)->Name("enetgpib/rd1m/reference")->UseRealTime();

}  // namespace
