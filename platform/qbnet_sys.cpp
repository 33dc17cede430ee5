// The table of socket calls that the network manager makes (qbnet_sys.h),
// filled with the C library's own calls.
#include "platform/qbnet_sys.h"

#include <fcntl.h>
#include <unistd.h>

const NetSysTable kDefaultNetSys = {
    ::socket, ::bind,       ::listen, ::accept,       ::connect,      ::recv,        ::send,
    ::close,  ::fcntl,      ::getsockopt, ::poll,     ::getaddrinfo,  ::freeaddrinfo,
    ::getnameinfo, ::gethostname, ::setsockopt,
};

NetSysTable gNetSys = kDefaultNetSys;
