// The system's own calls behind the driver door (instruments/sbdoor.h).
#include "instruments/sbdoor.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Wraps the system's open, ioctl, close and stat, since variadic open and ioctl cannot fill the
// table's fixed signatures; failures pass through as -1 with errno set.
int SystemOpen(const char *path, int flags) { return ::open(path, flags); }
int SystemIoctl(int fd, unsigned long request, SbArg *arg) { return ::ioctl(fd, request, arg); }
int SystemClose(int fd) { return ::close(fd); }
int SystemStat(const char *path, struct stat *st) { return ::stat(path, st); }

}  // namespace

const SbDoorTable kDefaultSbDoor = {SystemOpen, SystemIoctl, SystemClose, SystemStat};
