// Fuzz target of the GPIB configuration file. The input is the file: it is
// read through the link's own reading (GPIBCONF names a file holding it) and
// parsed from memory too; a file is taken exactly when its counts match its
// size, and every entry then holds its name and host cut within their
// fields, a device flag of 0 or 1, and answers the lookups and the opening
// of boards and devices (whose connections the socket door refuses) without
// reaching outside the table. Host names resolve only in numeric form.
// Built with libFuzzer under clang, and replayed over the corpus by
// fuzz_replay.cpp.
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "instruments/enetgpib.h"
#include "instruments/enetlink.h"
#include "instruments/enetlink_internal.h"
#include "instruments/gpib.h"
#include "platform/qbnet_sys.h"
#include "platform/qbnetlookup.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

std::string gPath;

void Require(bool ok) {
    if (!ok) abort();
}

// Host names resolve only as numbers: the fuzzer never asks a resolver.
int NumericAddrInfo(const char *node, const char *service, const addrinfo *hints, addrinfo **res) {
    addrinfo numeric = hints ? *hints : addrinfo{};
    numeric.ai_flags |= AI_NUMERICHOST;
    return kDefaultNetSys.getaddrinfo(node, service, &numeric, res);
}

// No connection is ever made.
int NoSocket(int, int, int) {
    errno = EACCES;
    return -1;
}

bool ExpectedToParse(const uint8_t *data, size_t size) {
    if (size < 8) return false;
    const int64 boards = int32(uint32(data[0]) << 24 | uint32(data[1]) << 16 | uint32(data[2]) << 8 | data[3]);
    const int64 devices = int32(uint32(data[4]) << 24 | uint32(data[5]) << 16 | uint32(data[6]) << 8 | data[7]);
    return boards >= 0 && devices >= 0 && boards + devices <= 0x4000 && int64(size) == 8 + 90 * (boards + devices);
}

void CheckTable(const EnetTable *t) {
    Require(t->boards >= 0 && t->devices >= 0 && t->boards + t->devices <= kEnetMaxEntries);
    for (int32 i = 0; i < t->boards + t->devices; i++) {
        const GPIBConfEntry &e = t->entries[i];
        Require(memchr(e.name, 0, sizeof e.name) && strlen(e.name) <= size_t(kEnetNameBytes));
        Require(memchr(e.host, 0, sizeof e.host) && strlen(e.host) <= size_t(kEnetHostBytes));
        Require(strncmp(e.name, e.record.name, strlen(e.name)) == 0);
        Require(e.record.deviceFlag <= 1);
        Require(e.socket == -1 && e.useCount == 0 && e.bufferSize == kEnetBufferSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    gNetSys.getaddrinfo = NumericAddrInfo;
    gNetSys.socket = NoSocket;
    gPath = FuzzTempFolder("qbfuzzconf") + "/gpibrc";
    setenv("GPIBCONF", gPath.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    const bool parses = ExpectedToParse(data, size);

    EnetTable *parsed = EnetParseConfig(data, size);
    Require((parsed != nullptr) == parses);
    if (parsed) CheckTable(parsed);
    EnetFreeTable(parsed);

    EnetLinkReset();
    const int fd = open(gPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0);
    Require(write(fd, data, size) == ssize_t(size));
    close(fd);
    Require((EnetReadConfig() == 0) == parses);
    const EnetTable *t = EnetCurrentTable();
    Require((t != nullptr) == parses);
    if (!t) {
        Require(test_gpib_enet_connection(0) == 0);
        Require(egfind("gpib0") == -1 && ibcnt == kEnetErrConfig);
        return 0;
    }
    CheckTable(t);
    const int32 count = t->boards + t->devices;
    for (int32 board = -1; board <= t->boards; board++) {
        const bool enet = board >= 0 && board < t->boards && t->entries[board].resolved;
        Require(test_gpib_enet_connection(board) == int32(enet));
        Require(!enet || t->entries[board].host[0]);
    }
    // Lookups by name find the first entry of that name; opening one fails
    // at the connection and leaves its entry without one.
    for (int32 i = 0; i < count && i < 64; i++) {
        const int32 found = EnetFindName(t->entries[i].name);
        Require(found >= 0 && found <= i);
        const int32 ud = egfind(t->entries[i].name);
        Require(ud == found + kEnetUdBase);
        Require(ibsta & kGPIBStaErr);
        Require(t->entries[found].socket < 0);
    }
    const int32 free = EnetFreeDevEntry();
    Require(free == t->boards || (free > t->boards && free < count));
    for (int32 board = 0; board < 3; board++) {
        const int32 ud = egdev(board, 1, 0, 13, 1, 0);
        Require(ud == -1);
    }
    char buf[16];
    Require(egrd(kEnetUdBase + count, buf, sizeof buf) == kGPIBStaErr && ibcnt == kEnetErrRange);
    EnetLinkReset();
    return 0;
}
