// Fuzz target of the GPIB address and command string parsers and
// MakeAddress. The input's lines are strings, each parsed in a handle just
// as long as its bytes (a read past the length is an overflow), and again
// with its count cut short and with a count beyond its handle; every
// result is range-checked, an address taken without an error is rebuilt by
// MakeAddress, and "cmd" bytes must lie inside the string. Each line's
// first two byte pairs are also given to MakeAddress as numbers. Built with
// libFuzzer under clang, and replayed over the corpus by fuzz_replay.cpp.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzsupport.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibstr.h"
#include "platform/qbmemory.h"

namespace {

constexpr size_t kMaxInput = 1 << 12;

void Require(bool ok) {
    if (!ok) abort();
}

// An address word is -1, or a primary 0..30 with no secondary byte or one
// of 0x60..0x7E.
bool ValidAddress(int16 address) {
    if (address == -1) return true;
    const int32 primary = uint16(address) & 0xFF, secondary = uint16(address) >> 8;
    return primary <= kGPIBMaxAddress && (secondary == 0 || (secondary >= 0x60 && secondary <= 0x60 + kGPIBMaxAddress));
}

// MakeAddress gives back an address word from its own numbers.
void CheckRebuilt(int16 address) {
    if (address == -1) return;
    const int16 primary = int16(uint16(address) & 0xFF), secondary = int16(uint16(address) >> 8);
    int16 made = 0;
    Require(MakeAddress(primary, secondary ? int16(secondary - 0x60) : int16(kGPIBNoAddressNumber), &made) == 0);
    Require(made == address);
}

void CheckAddressString(LStrHandle s, const uint8 *text, int32 n) {
    int32 board = 77, err = 77;
    int16 address = 77;
    ParseAddressString(s, &board, &address, &err);
    Require(board >= 0 && board <= kGPIBMaxBoardIndex);
    Require(err == 0 || err == kGPIBErrCodeBadAddress);
    Require(ValidAddress(address));
    if (err == 0) {
        // Only digits, one ":" and one "+" parse without an error.
        for (int32 i = 0; i < n; i++) Require((text[i] >= '0' && text[i] <= '9') || text[i] == ':' || text[i] == '+');
        CheckRebuilt(address);
    }
}

void CheckCommandString(LStrHandle s, const uint8 *text, int32 n) {
    int32 board = 77, command = 77, value = 77, length = 77, err = 77;
    int16 address = 77;
    const uint8 *bytes = reinterpret_cast<const uint8 *>(&board);
    ParseMiscString(s, &board, &command, &address, &value, &bytes, &length, &err);
    Require(board >= 0 && board <= kGPIBMaxBoardIndex);
    Require(command >= 0 && command <= kGPIBMiscNone);
    Require(err == 0 || err == kGPIBErrCodeBadString || err == kGPIBErrCodeBadAddress);
    Require(command != kGPIBMiscNone || err == kGPIBErrCodeBadString);
    Require(ValidAddress(address));
    if (err == 0) CheckRebuilt(address);
    switch (command) {
    case kGPIBMiscCac:
    case kGPIBMiscDma:
    case kGPIBMiscGts:
    case kGPIBMiscIst:
    case kGPIBMiscRsc:
    case kGPIBMiscSre: Require(value == 0 || value == 1); break;
    case kGPIBMiscRsv:
    case kGPIBMiscPpc: Require(value >= 0 && value <= 0xFF); break;
    default: Require(value == 0); break;
    }
    if (bytes) {
        Require(command == kGPIBMiscCmd && err == 0);
        Require(bytes > text && length >= 0 && bytes + length == text + n);
    } else {
        Require(length == 0);
    }
}

void CheckMakeAddress(int16 primary, int16 secondary) {
    int16 address = 77;
    const int32 result = MakeAddress(primary, secondary, &address);
    Require(result == 0 || result == kGPIBErrCodeBadString);
    Require(ValidAddress(address));
    if (primary >= 0 && primary <= kGPIBMaxAddress) Require((uint16(address) & 0xFF) == uint16(primary));
    else Require(address == -1);
}

// Parses the bytes in a handle of exactly their size whose count is count.
void ParseAll(const uint8 *text, int32 n, int32 count) {
    UHandle h = DSNewHandle(int32(sizeof(int32)) + n);
    Require(h != nullptr);
    LStrHandle s = reinterpret_cast<LStrHandle>(h);
    (*s)->cnt = count;
    if (n) memcpy((*s)->str, text, size_t(n));
    const int32 seen = count < 0 ? 0 : count < n ? count : n;
    CheckAddressString(s, (*s)->str, seen);
    CheckCommandString(s, (*s)->str, seen);
    DSDisposeHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::memory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    size_t start = 0;
    while (start <= size) {
        const uint8 *line = data + start;
        const uint8 *end = static_cast<const uint8 *>(memchr(line, '\n', size - start));
        const int32 n = int32(end ? end - line : data + size - line);
        ParseAll(line, n, n);
        ParseAll(line, n, n / 2);
        ParseAll(line, n, n + 1 + (n ? line[0] : 0));
        if (n >= 4) {
            int16 a, b;
            memcpy(&a, line, 2);
            memcpy(&b, line + 2, 2);
            CheckMakeAddress(a, b);
            CheckMakeAddress(int16(line[0] % 40), int16(line[1] % 40));
        }
        start += size_t(n) + 1;
    }
    ParseAll(nullptr, 0, 0);
    CheckAddressString(nullptr, nullptr, 0);
    CheckCommandString(nullptr, nullptr, 0);
    return 0;
}
