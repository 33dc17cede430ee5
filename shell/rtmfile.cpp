// Run-time menu files: OpenRTMFile checks a file's signature and version,
// IsRTMFile answers whether a file is one.
#include "shell/rtmfile.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qberrors.h"

namespace {
constexpr char kRTMSignature[] = "Run-Time Menu";
static_assert(sizeof(kRTMSignature) - 1 == kRTMSignatureLength);
}  // namespace

extern "C" MgErr OpenRTMFile(FPath path, File *file, uint32 *version, int32 *dataLength) {
    if (!file) return mgErrArg;
    *file = nullptr;
    File fd = nullptr;
    MgErr err = FMOpen(&fd, path, openReadOnly, denyNeither);
    if (err) return err;
    int32 size = 0;
    uint8 signature[256];
    ube32 stored;
    err = FGetEOF(fd, &size);
    if (!err) err = FMRead(fd, 1, nullptr, signature);
    if (!err) err = FMRead(fd, signature[0], nullptr, signature + 1);
    if (!err && (signature[0] != kRTMSignatureLength ||
                 memcmp(signature + 1, kRTMSignature, kRTMSignatureLength) != 0))
        err = kRTMErrBadSignature;
    if (!err) err = FMRead(fd, int32(sizeof stored), nullptr, &stored);
    if (err) {
        FMClose(fd);
        return err;
    }
    if (version) *version = stored;
    if (dataLength) *dataLength = size - kRTMDataOffset;
    *file = fd;
    return mgNoErr;
}

extern "C" bool IsRTMFile(FPath path) {
    File fd = nullptr;
    if (OpenRTMFile(path, &fd, nullptr, nullptr) != mgNoErr) return false;
    FMClose(fd);
    return true;
}
