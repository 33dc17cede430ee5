// The file transfers of the GPIB back ends (instruments/gpibfile.h): files
// read and written through platform/qbfile_sys.h, the bus through the back
// end's calls.
#include "instruments/gpibfile.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "instruments/gpib.h"
#include "platform/qbfile_sys.h"

namespace {

constexpr ssize_t kWriteBlockBytes = 512;

// Reads up to 512 bytes, fewer only at the end of the file. Returns the
// bytes read, -1 with errno on failure.
ssize_t ReadBlock(int fd, uint8 *block) {
    ssize_t got = 0;
    while (got < kWriteBlockBytes) {
        const ssize_t n = fsys::Read(fd, block + got, size_t(kWriteBlockBytes - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += n;
    }
    return got;
}

int32 SaturatedCount(int64 total) { return total > INT32_MAX ? INT32_MAX : int32(total); }

bool Failed() { return (ibsta & kGPIBStaErr) != 0; }

// The bytes the last call moved: a system error's count is its number.
int32 MovedCount() { return Failed() && iberr == kGPIBErrSystem ? 0 : ibcnt; }

}  // namespace

int32 GPIBWriteFile(const GPIBFileCalls &calls, int32 ud, const char *path) {
    const int fd = path ? fsys::Open(path, O_RDONLY | O_CLOEXEC) : (errno = EFAULT, -1);
    // A failure that left no error number is still a failure to open.
    if (fd < 0) return calls.systemError(errno ? errno : ENOENT);
    // EOI goes with the file's last byte only: off until the last block.
    calls.eot(ud, 0);
    if (Failed()) {
        const int32 sta = ibsta, err = iberr, cnt = ibcnt;
        fsys::Close(fd);
        ibsta = sta;
        iberr = err;
        ibcnt = ibcntl = cnt;
        return ibsta;
    }
    // The setting before, which the call gave in iberr.
    const int32 eot = iberr != 0;
    bool eotBack = false, failed = false;
    int32 keptSta = 0, keptErr = 0, readErr = 0;
    int64 total = 0;
    uint8 blocks[2][kWriteBlockBytes];
    int cur = 0;
    ssize_t n = ReadBlock(fd, blocks[cur]);
    if (n < 0) readErr = errno;
    while (n > 0) {
        // One block ahead, to know which block is the last.
        const ssize_t next = ReadBlock(fd, blocks[1 - cur]);
        if (next < 0) {
            readErr = errno;
            break;
        }
        if (next == 0) {
            calls.eot(ud, eot);
            eotBack = true;
            if (Failed()) {
                keptSta = ibsta;
                keptErr = iberr;
                failed = true;
                break;
            }
        }
        calls.write(ud, blocks[cur], int32(n));
        total += MovedCount();
        if (Failed()) {
            keptSta = ibsta;
            keptErr = iberr;
            failed = true;
            break;
        }
        cur = 1 - cur;
        n = next;
    }
    if (!eotBack) calls.eot(ud, eot);
    fsys::Close(fd);
    if (readErr) return calls.systemError(readErr);
    if (failed) {
        ibsta = keptSta;
        iberr = keptErr;
    }
    ibcnt = ibcntl = SaturatedCount(total);
    return ibsta;
}

int32 GPIBReadFile(const GPIBFileCalls &calls, int32 ud, const char *path) {
    const int fd = path ? fsys::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (fd < 0) {
        iberr = kGPIBErrFile;
        ibcnt = ibcntl = 0;
        ibsta = kGPIBStaErr | kGPIBStaCmpl;
        return ibsta;
    }
    std::vector<uint8> block(size_t(calls.readBytes > 0 ? calls.readBytes : 1));
    int64 total = 0;
    bool fileFailed = false;
    for (;;) {
        calls.read(ud, block.data(), int32(block.size()));
        const int32 got = MovedCount();
        if (got > 0) {
            const ssize_t put = fsys::Write(fd, block.data(), size_t(got));
            if (put > 0) total += put;
            if (put != got) {
                fileFailed = true;
                break;
            }
        }
        if (ibsta & (kGPIBStaErr | kGPIBStaEnd)) break;
    }
    if (fsys::Close(fd) != 0) fileFailed = true;
    // A file that did not take every byte read is a failure, not a short
    // success.
    if (fileFailed) {
        ibsta |= kGPIBStaErr | kGPIBStaCmpl;
        iberr = kGPIBErrFile;
    }
    ibcnt = ibcntl = SaturatedCount(total);
    return ibsta;
}
