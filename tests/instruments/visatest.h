// Shared by the tests that reach instruments through the VISA layer: the
// simulated socket instrument (visainstr, built by tools/visa) run as a
// program of its own on a loopback port, a temporary VXIplug&play root
// holding a copy of one of the project's VISA libraries where the layer's
// search finds it ($VXIPNPPATH/<platform>/bin/libvisa.so), the GPIB boards
// put back as at start, and the fields of a running VI's data space.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "instruments/gpib_internal.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/simboard.h"
#include "platform/qbmemory.h"
#include "tests/platform/platformtest.h"

extern char **environ;

// The instrument program, started for the object's life; its standard
// input is a pipe whose end makes it quit.
class SocketInstrument {
public:
    SocketInstrument() {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes for the instrument";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        char program[] = QB_VISAINSTR_PATH;
        char *argv[] = {program, nullptr};
        const int err = posix_spawn(&pid_, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        if (err != 0) {
            pid_ = -1;
            close(out[0]);
            ADD_FAILURE() << "the instrument did not start: " << err;
            return;
        }
        // Its first line: "port N", within ten seconds.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
            char chunk[64];
            const ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            line.append(chunk, size_t(n));
        }
        close(out[0]);
        if (sscanf(line.c_str(), "port %d", &port_) != 1) ADD_FAILURE() << "the instrument said \"" << line << '"';
    }
    ~SocketInstrument() {
        if (input_ >= 0) close(input_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    SocketInstrument(const SocketInstrument &) = delete;
    SocketInstrument &operator=(const SocketInstrument &) = delete;

    int port() const { return port_; }
    // Its resource name.
    std::string Resource() const { return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET"; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

// A temporary VXIplug&play root holding a copy of library as
// <root>/<platform>/bin/libvisa.so, given as $VXIPNPPATH for the object's
// life; $LD_LIBRARY_PATH is unset meanwhile.
// The socket instrument, one for the whole program.
inline SocketInstrument &Instrument() {
    static SocketInstrument instrument;
    return instrument;
}

// The GPIB boards as at start: every unit and controller connection closed,
// the simulated board reset, no descriptor handed out and the preferences
// read again on next use.
inline void ResetBoards() {
    GPIBOffline();
    SimBoardReset();
    GPIBRingReset();
    GPIBForgetSettings();
}

// A field of the running VI's data space, read without a lock.
template <typename T>
T Field(UHandle dsh, int32 offset) {
    return __atomic_load_n(reinterpret_cast<T *>(*dsh + offset), __ATOMIC_RELAXED);
}

class VisaRoot {
public:
    explicit VisaRoot(const char *library)
        : root_(MakeRoot(library)), vxi_("VXIPNPPATH", root_.c_str()), ld_("LD_LIBRARY_PATH", nullptr) {}
    ~VisaRoot() { std::filesystem::remove_all(root_); }
    VisaRoot(const VisaRoot &) = delete;
    VisaRoot &operator=(const VisaRoot &) = delete;

    const std::string &root() const { return root_; }
    std::string library() const { return root_ + "/" QB_VXIPNP_PLATFORM "/bin/libvisa.so"; }

private:
    static std::string MakeRoot(const char *library) {
        char name[] = "/tmp/qbvisaXXXXXX";
        if (!mkdtemp(name)) {
            ADD_FAILURE() << "no temporary folder";
            return "/nonexistent";
        }
        const std::string bin = std::string(name) + "/" QB_VXIPNP_PLATFORM "/bin";
        std::error_code error;
        std::filesystem::create_directories(bin, error);
        std::filesystem::copy_file(library, bin + "/libvisa.so", error);
        if (error) ADD_FAILURE() << "cannot copy " << library << ": " << error.message();
        return name;
    }

    std::string root_;
    EnvGuard vxi_;
    EnvGuard ld_;
};
