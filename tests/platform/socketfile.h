// A socket bound at a path, an entry of the file system that is no regular
// file, folder or FIFO: shared by the tests of the file manager and of the
// run-time file operations, which must refuse it without waiting on it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

// A UNIX stream socket, closed at the end of the scope; its entry stays.
struct SocketFile {
    int fd = -1;
    SocketFile() = default;
    ~SocketFile() {
        if (fd >= 0) close(fd);
    }
    SocketFile(const SocketFile &) = delete;
    SocketFile &operator=(const SocketFile &) = delete;
    // Makes the socket and binds it at path.
    ::testing::AssertionResult Bind(const std::string &path) {
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        if (path.size() >= sizeof at.sun_path) return ::testing::AssertionFailure() << path << " is too long";
        memcpy(at.sun_path, path.c_str(), path.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return ::testing::AssertionFailure() << "no socket: " << strerror(errno);
        if (bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0)
            return ::testing::AssertionFailure() << "cannot bind at " << path << ": " << strerror(errno);
        return ::testing::AssertionSuccess();
    }
};
