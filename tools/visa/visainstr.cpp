// visainstr: a simulated instrument on a loopback TCP port, the TCP socket
// resource that the project's own VISA library talks to in tests, the
// benchmark and examples. It listens on 127.0.0.1 (the port given, else one
// the system picks), prints "port N" on standard output, serves every
// connection, and ends when its standard input ends (the program that
// started it closed it or went away).
//
// Messages end with a line feed. "*IDN?" is answered with
// "QUARBIT,SOCKET INSTRUMENT,0,1.0"; "DATA? N" with N bytes, letters and a
// last line feed; "STREAM N" with such records of N bytes, one after the
// other, until the connection closes; any other message is sent back as it
// came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr long kMaxRecord = 16 * 1024 * 1024;

bool SendAll(int fd, const char *data, size_t n) {
    while (n) {
        const ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// A record of n bytes: letters, then a line feed.
std::string Record(long n) {
    std::string r(size_t(n), '\n');
    for (long i = 0; i + 1 < n; i++) r[size_t(i)] = char('A' + i % 26);
    return r;
}

// The count after a command's name; -1 when there is none in range.
long Count(const std::string &message, size_t at) {
    const char *text = message.c_str() + at;
    char *end = nullptr;
    errno = 0;
    const long n = strtol(text, &end, 10);
    if (end == text || errno || n < 1 || n > kMaxRecord) return -1;
    return n;
}

// Answers one message; false when the connection is to end.
bool Answer(int fd, const std::string &message) {
    std::string upper = message;
    for (char &c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    if (upper == "*IDN?") {
        static const char kIdn[] = "QUARBIT,SOCKET INSTRUMENT,0,1.0\n";
        return SendAll(fd, kIdn, sizeof kIdn - 1);
    }
    if (upper.rfind("DATA? ", 0) == 0) {
        const long n = Count(message, 6);
        if (n < 0) return SendAll(fd, "\n", 1);
        const std::string r = Record(n);
        return SendAll(fd, r.data(), r.size());
    }
    if (upper.rfind("STREAM ", 0) == 0) {
        const long n = Count(message, 7);
        if (n < 0) return SendAll(fd, "\n", 1);
        std::string block;
        const std::string r = Record(n);
        while (block.size() < 64 * 1024) block += r;
        while (SendAll(fd, block.data(), block.size())) {
        }
        return false;
    }
    const std::string echo = message + "\n";
    return SendAll(fd, echo.data(), echo.size());
}

void Serve(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string pending;
    char chunk[4096];
    for (;;) {
        const ssize_t r = recv(fd, chunk, sizeof chunk, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        pending.append(chunk, size_t(r));
        size_t end;
        bool open = true;
        while (open && (end = pending.find('\n')) != std::string::npos) {
            std::string message = pending.substr(0, end);
            if (!message.empty() && message.back() == '\r') message.pop_back();
            pending.erase(0, end + 1);
            open = Answer(fd, message);
        }
        if (!open) break;
    }
    close(fd);
}

}  // namespace

int main(int argc, char **argv) {
    long port = 0;
    if (argc > 1) {
        char *end = nullptr;
        port = strtol(argv[1], &end, 10);
        if (*end || port < 0 || port > 65535) {
            fprintf(stderr, "usage: visainstr [port]\n");
            return 2;
        }
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        perror("visainstr");
        return 1;
    }
    printf("port %d\n", int(ntohs(address.sin_port)));
    fflush(stdout);
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (fds[1].revents) {
            char byte;
            const ssize_t r = read(STDIN_FILENO, &byte, 1);
            if (r <= 0) return 0;
        }
        if (fds[0].revents & POLLIN) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) std::thread(Serve, fd).detach();
        }
    }
}
