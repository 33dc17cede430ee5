// appendrsrc: puts a resource file behind a built program. Usage:
//
//   appendrsrc [-b] <executable> <resource file>
//
// The executable becomes: its own bytes, the resource file unchanged, and the
// 20-byte trailer {'APPB', 3, 0x005DC000, flags, offset of the resource
// file}, through which the program finds and opens its resources at start-up.
// The flags are 0, the program itself; -b sets bit 0, which marks a built
// application (a test program that stands in for one).
// The new executable is written beside the old one and renamed over it, with
// the old one's permissions. An executable that already carries a trailer is
// refused, as is a resource file without a valid header.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qbrsrc.h"

namespace {

// The trailer's reserved word; nothing reads it.
constexpr int32 kAppTrailerReserved = 0x005DC000;

int Fail(const std::string &message) {
    fprintf(stderr, "appendrsrc: %s\n", message.c_str());
    return 1;
}

std::string SysError(const std::string &path) { return path + ": " + strerror(errno); }

bool ReadAll(int fd, void *buf, size_t size) {
    char *p = static_cast<char *>(buf);
    for (size_t done = 0; done < size;) {
        ssize_t n = read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const void *buf, size_t size) {
    const char *p = static_cast<const char *>(buf);
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads the whole resource file and checks that it is one: a valid header
// whose data area and map lie inside the file.
bool ReadResourceFile(const std::string &path, std::vector<uint8> *bytes, std::string *error) {
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        *error = SysError(path);
        if (fd >= 0) close(fd);
        return false;
    }
    bytes->resize(size_t(st.st_size));
    bool ok = ReadAll(fd, bytes->data(), bytes->size());
    if (!ok) *error = SysError(path);
    close(fd);
    if (!ok) return false;

    RsrcFileHeader h;
    if (bytes->size() < sizeof h) {
        *error = path + ": not a resource file (shorter than its header)";
        return false;
    }
    memcpy(&h, bytes->data(), sizeof h);
    uint64 size = bytes->size();
    if (!RsrcHeaderValid(h) || uint64(h.dataOffset) + h.dataLength > size ||
        uint64(h.mapOffset) + h.mapLength > size) {
        *error = path + ": not a resource file";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const bool bound = argc > 1 && strcmp(argv[1], "-b") == 0;
    if (bound) {
        argc--;
        argv++;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: appendrsrc [-b] <executable> <resource file>\n");
        return 2;
    }
    std::string exePath = argv[1], rsrcPath = argv[2], error;
    std::vector<uint8> rsrc;
    if (!ReadResourceFile(rsrcPath, &rsrc, &error)) return Fail(error);

    int in = open(exePath.c_str(), O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) {
        int err = errno;
        if (in >= 0) close(in);
        errno = err;
        return Fail(SysError(exePath));
    }
    uint64 exeSize = uint64(st.st_size);
    if (exeSize >= sizeof(AppTrailer)) {
        AppTrailer old;
        if (lseek(in, off_t(exeSize - sizeof old), SEEK_SET) < 0 || !ReadAll(in, &old, sizeof old)) {
            close(in);
            return Fail(SysError(exePath));
        }
        if (old.magic == kAppTrailerMagic && old.version == kAppTrailerVersion) {
            close(in);
            return Fail(exePath + ": already carries a resource file");
        }
    }
    if (exeSize + rsrc.size() + sizeof(AppTrailer) > 0xFFFFFFFFu) {
        close(in);
        return Fail(exePath + ": too large for the trailer's 32-bit offset");
    }

    std::string temp = exePath + ".XXXXXX";
    int out = mkstemp(temp.data());
    if (out < 0) {
        close(in);
        return Fail(SysError(temp));
    }
    AppTrailer trailer;
    trailer.magic = kAppTrailerMagic;
    trailer.version = kAppTrailerVersion;
    trailer.reserved = kAppTrailerReserved;
    trailer.flags = bound ? kAppTrailerBoundFlag : 0;
    trailer.rsrcOffset = uint32(exeSize);

    bool ok = lseek(in, 0, SEEK_SET) == 0;
    std::string failedPath = exePath;
    std::vector<char> buf(1 << 20);
    for (uint64 left = exeSize; ok && left > 0;) {
        size_t n = size_t(std::min<uint64>(left, buf.size()));
        ok = ReadAll(in, buf.data(), n);
        if (ok && !(ok = WriteAll(out, buf.data(), n))) failedPath = temp;
        left -= n;
    }
    if (ok && !(ok = WriteAll(out, rsrc.data(), rsrc.size()) && WriteAll(out, &trailer, sizeof trailer) &&
                     fchmod(out, st.st_mode & 07777) == 0))
        failedPath = temp;
    int err = errno;
    close(in);
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
        failedPath = temp;
    }
    if (ok && rename(temp.c_str(), exePath.c_str()) != 0) {
        ok = false;
        err = errno;
        failedPath = exePath;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err;
        return Fail(SysError(failedPath));
    }
    return 0;
}
