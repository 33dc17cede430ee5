// Needs an X server.
// A remote call of a small VI between two instances of the program on
// loopback: Caller.vi (bench/callvis/caller.c), run in this program, calls
// Add.vi of a second instance through a reference reserved for calling,
// 1,000 calls in a run, each sent and its reply served by both programs'
// event loops, which sleep between them; beside a raw TCP echo of the same
// request and reply bytes: a thread that answers each request with the
// reply. The bytes are those of the calls themselves, taken by a relay
// between the two programs in a first run; the measured runs call straight,
// with no relay between.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchecho.h"
#include "bench/benchlaunch.h"
#include "bench/benchstart.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "graphics/xdoor.h"
#include "loader/loader.h"
#include "platform/occur.h"
#include "platform/qbpath.h"
#include "server/asyncref.h"
#include "server/remoteapp.h"
#include "server/viref.h"
#include "server/vimsg.h"
#include "shell/appmain.h"
#include "types/tdtable.h"
#include "windows/mainloop.h"
#include "caller_offsets.h"

extern char **environ;

namespace {

constexpr int32 kCalls = 1000;
constexpr const char *kAddPane = "connpane(0, 0, 0, 0x100){i32 \"a\", i32 \"b\", i32 \"sum\"}";

// The second program's output file, shown when the benchmark fails.
std::string gServerOutput;

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_remotecall: %s\n", what);
    if (!gServerOutput.empty()) {
        std::ifstream in(gServerOutput);
        std::string line;
        while (std::getline(in, line)) fprintf(stderr, "  second program: %s\n", line.c_str());
    }
    abort();
}

// Serves this program as its own main loop does, the user-interface
// execution system's slices included, until done holds: each pass sleeps
// until the network, the engine or a posted event wakes it. Fails after 20
// seconds.
void ServeUntil(const std::function<bool()> &done, const char *what) {
    struct HooksGuard {
        WMainLoopHooks saved = WSetMainLoopHooks(WMainLoopHooks{WBackground, WBackgroundImportant, nullptr});
        ~HooksGuard() { WRestoreMainLoopHooks(saved); }
    } hooks;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) Fail(what);
        WMainLoop(0);
        gWQuitFlag = 0;
    }
}

// The second instance: serves VI calls on a port of its own, with Add.vi
// open.
struct ServerProgram {
    std::string dir;
    pid_t pid = 0;
    int port = 0;
    void Start() {
        dir = BenchTempFolder("qbremotecall");
        mkdir((dir + "/tmp").c_str(), 0700);
        close(Listen(&port));
        std::ofstream prefs(dir + "/prefs");
        prefs << "*tmpdir: " << dir << "/tmp\n*server.tcp.enabled: True\n*server.tcp.port: " << port
              << "\n*server.vi.callsEnabled: True\n";
        prefs.close();
        std::vector<std::string> args = {QB_PROGRAM, "-pref", dir + "/prefs", "-display", DisplayString(gDisplay),
                                         std::string(QB_CALL_VI_DIR) + "/Add.vi"};
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = dir + "/out";
        gServerOutput = out;
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) Fail("no second program");
        posix_spawn_file_actions_destroy(&actions);
    }
    void Stop() {
        if (!pid) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
};

// A relay between this program and the second: forwards each direction's
// bytes and keeps a copy of them.
struct Relay {
    int listener = -1, port = 0;
    std::mutex lock;
    std::vector<uint8> up, down;  // to the server, to the client
    std::thread thread;  // detached: it ends with the connection

    static void Pump(int from, int to, std::vector<uint8> *copy, std::mutex *lock) {
        uint8 buf[65536];
        for (;;) {
            const ssize_t n = recv(from, buf, sizeof buf, 0);
            if (n <= 0) break;
            {
                std::lock_guard<std::mutex> guard(*lock);
                copy->insert(copy->end(), buf, buf + n);
            }
            if (send(to, buf, size_t(n), MSG_NOSIGNAL) != n) break;
        }
        shutdown(to, SHUT_WR);
    }
    void Start(int serverPort) {
        listener = Listen(&port);
        thread = std::thread([this, serverPort] {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0) return;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sa.sin_port = htons(uint16_t(serverPort));
            if (connect(server, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) Fail("the relay cannot connect");
            NoDelay(client);
            NoDelay(server);
            std::thread back(Pump, server, client, &down, &lock);
            Pump(client, server, &up, &lock);
            back.join();
            close(client);
            close(server);
        });
        thread.detach();
    }
    // The last whole message of type in a direction's bytes.
    std::vector<uint8> Last(const std::vector<uint8> &bytes, int32 type) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<uint8> found;
        for (size_t at = 0; at + 16 <= bytes.size();) {
            const TSMsgHeader h = TSReadHeader(bytes.data() + at);
            const size_t size = 16 + size_t(uint32(h.len));
            if (at + size > bytes.size()) break;
            if (int32(h.type) == type) found.assign(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + size));
            at += size;
        }
        return found;
    }
};

// Whether something listens at the port.
bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(port));
    const bool up = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    close(fd);
    return up;
}

std::vector<AsyncRef> gEnded;
void RecordEnd(AsyncRef *op) { gEnded.push_back(*op); }

FPath PathOf(const std::string &text) {
    FPath p = nullptr;
    if (FTextToPath(text.data(), int32(text.size()), &p) != mgNoErr) Fail("no path");
    return p;
}

// An application reference to the other program at port and a reference
// to its Add.vi reserved for calling.
struct Remote {
    QBAppRef app = 0;
    VIRef ref = 0;

    void Open(int port) {
        gEnded.clear();
        AsyncRef *op = nullptr;
        const uint8 machine[] = "\x09" "127.0.0.1";
        MgErr err = QBAppRefGetByTCP(machine, port, &app, RecordEnd, &op);
        if (err == mgErrNetInProgress) {
            ServeUntil([] { return !gEnded.empty(); }, "no answer to the application reference's open");
            err = gEnded[0].error;
            app = QBAppRef(gEnded[0].value1);
        }
        if (err != mgNoErr) Fail("no application reference");
        FPath addPath = PathOf(std::string(QB_CALL_VI_DIR) + "/Add.vi");
        uint8 pane[kTDMaxSize];
        if (TDBuildFromNotation(kAddPane, pane, int32(sizeof pane)) <= 0) Fail("no connector pane");
        gEnded.clear();
        err = VIRefGetByPath(app, addPath, pane, kVIRefNative | kVIRefLocal, nullptr, &ref, nullptr, RecordEnd, &op);
        FDisposePath(addPath);
        if (err == mgErrNetInProgress) {
            ServeUntil([] { return !gEnded.empty(); }, "no answer to the VI reference's open");
            err = gEnded[0].error;
            ref = gEnded[0].viRef;
        }
        if (err != mgNoErr || !ref) Fail("no reference to the other program's Add.vi");
    }
    void Release() {
        VIRefRelease(ref);
        QBAppRefRelease(app);
        ref = 0;
        app = 0;
    }
};

// Both programs and Caller.vi loaded here. A first run's calls go through
// the relay, which keeps their bytes for the reference; the measured runs
// call over a connection of their own, straight to the other program.
struct Fixture {
    ServerProgram server;
    Relay relay;
    UHandle caller = nullptr;
    Remote direct;

    void Start() {
        server.Start();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Listening(server.port)) {
            if (std::chrono::steady_clock::now() > end) Fail("the second program does not listen");
            std::this_thread::yield();
        }
        relay.Start(server.port);
        FPath callerPath = PathOf(std::string(QB_CALL_VI_DIR) + "/Caller.vi");  // the VI keeps it
        if (OpenInstrument(callerPath, &caller, 0) != 0 || !caller) Fail("Caller.vi did not load");
        Set(QBVI_count, kCalls);
        Set(QBVI_a, 7);
        Set(QBVI_byRef, 1);
        Remote relayed;
        relayed.Open(relay.port);
        Set(QBVI_ref, int32(relayed.ref));
        Run();
        relayed.Release();
        direct.Open(server.port);
        Set(QBVI_ref, int32(direct.ref));
    }
    int32 Get(int32 offset) const { return *reinterpret_cast<const int32 *>(*VIGetOwnDS(caller) + offset); }
    void Set(int32 offset, int32 v) { *reinterpret_cast<int32 *>(*VIGetOwnDS(caller) + offset) = v; }

    // One run of kCalls remote calls; fails unless every call returned a + b.
    void Run() {
        if (Go(VIGetOwnDS(caller)) != 0) Fail("the run did not start");
        ServeUntil([&] { return VIExecState(caller) == kVIStateIdle; }, "the run did not end");
        uint32 total = 0;
        for (int32 b = 0; b < kCalls; b++) total += uint32(7 + b);
        if (Get(QBVI_err) != 0) Fail("a remote call failed");
        if (Get(QBVI_calls) != kCalls || uint32(Get(QBVI_total)) != total) Fail("a call returned a wrong sum");
    }
};

Fixture *gFixture = nullptr;

Fixture &Bench() {
    if (!gFixture) {
        gFixture = new Fixture;
        gFixture->Start();
    }
    return *gFixture;
}

void SetPerCall(benchmark::State &state) {
    state.counters["per_call"] =
        benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RemoteCall(benchmark::State &state) {
    Fixture &f = Bench();
    for (auto _ : state) f.Run();
    SetPerCall(state);
}
BENCHMARK(BM_RemoteCall)->Name("remotecall/add_1000/project")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawEcho(benchmark::State &state) {
    Fixture &f = Bench();
    const std::vector<uint8> request = f.relay.Last(f.relay.up, kTSCallSend);
    const std::vector<uint8> reply = f.relay.Last(f.relay.down, kTSCallReturn);
    if (request.empty() || reply.empty()) Fail("the relay saw no call");
    RawEcho echo(request, reply);
    for (auto _ : state)
        for (int32 i = 0; i < kCalls; i++) echo.RoundTrip();
    SetPerCall(state);
}
BENCHMARK(BM_RawEcho)->Name("remotecall/add_1000/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

// Releases the references and stops the second program.
void Tidy() {
    if (!gFixture) return;
    gFixture->direct.Release();
    gFixture->server.Stop();
}

}  // namespace

int main(int argc, char **argv) { return benchlaunch::RunInProgram(argc, argv, nullptr, Tidy); }
