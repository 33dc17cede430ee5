// The platform's one door to the sockets: a table of plain C function
// pointers to the socket, poll, fcntl and name-lookup calls that the network
// manager makes. Tests replace entries to inject a failure or to move a
// descriptor, and put the defaults back when they end.
#pragma once

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include "platform/manager.h"

// Every entry is the C library's own call by default.
struct NetSysTable {
    int (*socket)(int domain, int type, int protocol);
    int (*bind)(int fd, const struct sockaddr *addr, socklen_t len);
    int (*listen)(int fd, int backlog);
    int (*accept)(int fd, struct sockaddr *addr, socklen_t *len);
    int (*connect)(int fd, const struct sockaddr *addr, socklen_t len);
    ssize_t (*recv)(int fd, void *buf, size_t n, int flags);
    ssize_t (*send)(int fd, const void *buf, size_t n, int flags);
    int (*close)(int fd);
    int (*fcntl)(int fd, int cmd, ...);
    int (*getsockopt)(int fd, int level, int name, void *value, socklen_t *len);
    int (*poll)(struct pollfd *fds, nfds_t n, int timeout);
    int (*getaddrinfo)(const char *node, const char *service, const struct addrinfo *hints,
                       struct addrinfo **res);
    void (*freeaddrinfo)(struct addrinfo *res);
    int (*getnameinfo)(const struct sockaddr *addr, socklen_t len, char *host, socklen_t hostLen,
                       char *serv, socklen_t servLen, int flags);
    int (*gethostname)(char *name, size_t len);
    int (*setsockopt)(int fd, int level, int name, const void *value, socklen_t len);
};

// The table every call goes through, and the C library's table it starts as.
extern NetSysTable gNetSys;
extern const NetSysTable kDefaultNetSys;
