// Tests of the GPIB address and command string parsers and MakeAddress:
// each parser as one table of strings and what they give, every string in a
// handle just as long as its bytes (so that a read past the length shows),
// and strings whose count says less, or more, than the handle holds.
#include <cstring>
#include <optional>
#include <string>

#include "instruments/gpibrt.h"
#include "instruments/gpibstr.h"
#include "platform/qbmemory.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// A string of the data space's kind, its handle exactly as long as its bytes
// (or, with room, that many bytes longer), its count given apart when asked.
struct Str {
    LStrHandle h = nullptr;
    explicit Str(const std::string &s, std::optional<int32> count = std::nullopt, int32 room = 0) {
        h = reinterpret_cast<LStrHandle>(DSNewHandle(int32(4 + s.size()) + room));
        EXPECT_NE(h, nullptr);
        if (!h) return;
        (*h)->cnt = count ? *count : int32(s.size());
        if (!s.empty()) memcpy((*h)->str, s.data(), s.size());
    }
    ~Str() {
        if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    }
    Str(const Str &) = delete;
    Str &operator=(const Str &) = delete;
};

struct Address {
    int32 board;
    int16 address;
    int32 err;
    bool operator==(const Address &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Address &a) {
    return o << "board " << a.board << ", address 0x" << std::hex << uint16(a.address) << std::dec << ", error "
             << a.err;
}

// Parses s with every output set to a value no parse gives.
Address ParseAddress(LStrHandle s) {
    Address a{77, 77, 77};
    ParseAddressString(s, &a.board, &a.address, &a.err);
    return a;
}

constexpr int16 kNone = -1;
constexpr int32 kBad = kGPIBErrCodeBadAddress;  // 30
constexpr int32 kBadCmd = kGPIBErrCodeBadString; // 38

}  // namespace

// The address strings of the grammar and their neighbours: boards, '+'
// secondaries, 31 for none, blanks and letters that end the parse (what was
// read before them still counts), and numbers too long for 16 bits, which
// must not wrap into range.
TEST(GpibStr, AddressStrings) {
    struct Case {
        const char *text;
        Address want;
    } cases[] = {
        {"", {0, kNone, 0}},
        {"5", {0, 5, 0}},
        {"0", {0, 0, 0}},
        {"0007", {0, 7, 0}},
        {"30", {0, 30, 0}},
        {"31", {0, kNone, 0}},
        {"32", {0, kNone, kBad}},
        {"1:2+3", {1, 0x6302, 0}},
        {"30+30", {0, 0x7E1E, 0}},
        {"30+0", {0, 0x601E, 0}},
        {"5+", {0, 5, 0}},
        {"5+31", {0, kNone, kBad}},
        {"5+96", {0, kNone, kBad}},
        {"40+5", {0, kNone, kBad}},
        {"12:31+5", {12, kNone, 0}},
        {"999:3", {999, 3, 0}},
        {"1000:1", {0, kNone, kBad}},
        {"5:", {5, kNone, 0}},
        {"1 ", {0, 1, kBad}},
        {"1:2 ", {1, 2, kBad}},
        {"2+3 ", {0, 0x6302, kBad}},
        {"2+3+4", {0, 0x6302, kBad}},
        {"1:2:3", {1, 2, kBad}},
        {"5:+3", {5, kNone, kBad}},
        {"5x", {0, 5, kBad}},
        {"1:A", {1, kNone, kBad}},
        {":5", {0, kNone, kBad}},
        {" 5", {0, kNone, kBad}},
        {"+5", {0, kNone, kBad}},
        {"GPIB0:5", {0, kNone, kBad}},
        {"65541", {0, kNone, kBad}},
        {"65536:1", {0, kNone, kBad}},
        {"1:65541", {1, kNone, kBad}},
        {"2+65539", {0, kNone, kBad}},
        {"99999999999999999999:1", {0, kNone, kBad}},
    };
    for (const Case &c : cases) {
        Str s(c.text);
        EXPECT_EQ(ParseAddress(s.h), c.want) << '"' << c.text << '"';
    }
    EXPECT_EQ(ParseAddress(nullptr), (Address{0, kNone, 0}));
}

// The parser reads as far as the string's count, and never past its handle.
TEST(GpibStr, AddressStringsStopAtTheirLength) {
    Str shorter("5+3", 1);
    EXPECT_EQ(ParseAddress(shorter.h), (Address{0, 5, 0}));
    Str none("5+3", 0);
    EXPECT_EQ(ParseAddress(none.h), (Address{0, kNone, 0}));
    Str negative("5+3", -4);
    EXPECT_EQ(ParseAddress(negative.h), (Address{0, kNone, 0}));
    Str longer("1:2+3", 1000);
    EXPECT_EQ(ParseAddress(longer.h), (Address{1, 0x6302, 0}));
}

namespace {

struct Misc {
    int32 board;
    int32 command;
    int16 address;
    int32 value;
    std::optional<std::string> bytes;  // none: the pointer is null
    int32 err;
    bool operator==(const Misc &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Misc &m) {
    o << "board " << m.board << ", command " << m.command << ", address 0x" << std::hex << uint16(m.address)
      << std::dec << ", value " << m.value << ", bytes ";
    if (m.bytes)
        o << '"' << *m.bytes << '"';
    else
        o << "none";
    return o << ", error " << m.err;
}

// Parses s with every output set to a value no parse gives; the command
// bytes must lie inside the string's own bytes.
Misc ParseMisc(LStrHandle s) {
    int32 board = 77, command = 77, value = 77, length = 77, err = 77;
    int16 address = 77;
    const uint8 *bytes = reinterpret_cast<const uint8 *>(&board);
    ParseMiscString(s, &board, &command, &address, &value, &bytes, &length, &err);
    Misc m{board, command, address, value, std::nullopt, err};
    if (bytes) {
        const uint8 *begin = (*s)->str, *end = begin + (*s)->cnt;
        EXPECT_TRUE(bytes >= begin && bytes + length <= end) << "the bytes lie outside the string";
        m.bytes = std::string(reinterpret_cast<const char *>(bytes), size_t(length));
    } else {
        EXPECT_EQ(length, 0);
    }
    return m;
}

constexpr int32 kNoCmd = kGPIBMiscNone;

}  // namespace

// Every command name with and without its arguments, boards before them,
// blanks where the grammar allows them and where it does not, upper case,
// and addresses in and out of range.
TEST(GpibStr, CommandStrings) {
    const std::string none;
    struct Case {
        const char *text;
        Misc want;
    } cases[] = {
        {"", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"xyz", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"ca", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"CAC 1", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"Sic", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        // Boards.
        {"3:cac 1", {3, kGPIBMiscCac, kNone, 1, {}, 0}},
        {" \t3: \tcac 1", {3, kGPIBMiscCac, kNone, 1, {}, 0}},
        {":sic", {0, kGPIBMiscSic, kNone, 0, {}, 0}},
        {"999:sic", {999, kGPIBMiscSic, kNone, 0, {}, 0}},
        {"1000:sic", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"65537:sic", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"3 :sic", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"3sic", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"3", {0, kNoCmd, kNone, 0, {}, kBadCmd}},
        {"3:", {3, kNoCmd, kNone, 0, {}, kBadCmd}},
        // A value of 0 or 1.
        {"cac", {0, kGPIBMiscCac, kNone, 0, {}, kBadCmd}},
        {"cac 0", {0, kGPIBMiscCac, kNone, 0, {}, 0}},
        {"cac 2", {0, kGPIBMiscCac, kNone, 0, {}, kBadCmd}},
        {"cac\t1", {0, kGPIBMiscCac, kNone, 1, {}, 0}},
        {"cac1", {0, kGPIBMiscCac, kNone, 1, {}, 0}},
        {"cac 1 and more", {0, kGPIBMiscCac, kNone, 1, {}, 0}},
        {"dma", {0, kGPIBMiscDma, kNone, 0, {}, kBadCmd}},
        {"dma 1", {0, kGPIBMiscDma, kNone, 1, {}, 0}},
        {"gts", {0, kGPIBMiscGts, kNone, 0, {}, kBadCmd}},
        {"gts 1", {0, kGPIBMiscGts, kNone, 1, {}, 0}},
        {"ist", {0, kGPIBMiscIst, kNone, 0, {}, kBadCmd}},
        {"ist 1", {0, kGPIBMiscIst, kNone, 1, {}, 0}},
        {"rsc", {0, kGPIBMiscRsc, kNone, 0, {}, kBadCmd}},
        {"rsc 0", {0, kGPIBMiscRsc, kNone, 0, {}, 0}},
        {"sre", {0, kGPIBMiscSre, kNone, 0, {}, kBadCmd}},
        {"sre 1", {0, kGPIBMiscSre, kNone, 1, {}, 0}},
        // Command bytes behind one blank.
        {"cmd", {0, kGPIBMiscCmd, kNone, 0, {}, kBadCmd}},
        {"cmdAB", {0, kGPIBMiscCmd, kNone, 0, {}, kBadCmd}},
        {"cmd\tAB", {0, kGPIBMiscCmd, kNone, 0, {}, kBadCmd}},
        {"cmd ", {0, kGPIBMiscCmd, kNone, 0, none, 0}},
        {"cmd  AB", {0, kGPIBMiscCmd, kNone, 0, " AB", 0}},
        {"2:cmd ?_A", {2, kGPIBMiscCmd, kNone, 0, "?_A", 0}},
        // No arguments; anything behind the name is ignored.
        {"llo", {0, kGPIBMiscLlo, kNone, 0, {}, 0}},
        {"llo 5", {0, kGPIBMiscLlo, kNone, 0, {}, 0}},
        {"ppu", {0, kGPIBMiscPpu, kNone, 0, {}, 0}},
        {"rpp", {0, kGPIBMiscRpp, kNone, 0, {}, 0}},
        {"sic", {0, kGPIBMiscSic, kNone, 0, {}, 0}},
        // Addresses: loc's is required once anything follows, off's is
        // optional, pct's required.
        {"loc", {0, kGPIBMiscLoc, kNone, 0, {}, 0}},
        {"loc \t", {0, kGPIBMiscLoc, kNone, 0, {}, 0}},
        {"loc 5+3", {0, kGPIBMiscLoc, 0x6305, 0, {}, 0}},
        {"loc 5+", {0, kGPIBMiscLoc, 5, 0, {}, 0}},
        {"loc 5x", {0, kGPIBMiscLoc, 5, 0, {}, 0}},
        {"loc 30+30", {0, kGPIBMiscLoc, 0x7E1E, 0, {}, 0}},
        {"loc x", {0, kGPIBMiscLoc, kNone, 0, {}, kBadCmd}},
        {"loc 31", {0, kGPIBMiscLoc, kNone, 0, {}, kBadCmd}},
        {"loc 65541", {0, kGPIBMiscLoc, kNone, 0, {}, kBadCmd}},
        {"loc 5+31", {0, kGPIBMiscLoc, kNone, 0, {}, kBad}},
        {"off", {0, kGPIBMiscOff, kNone, 0, {}, 0}},
        {"off 7", {0, kGPIBMiscOff, 7, 0, {}, 0}},
        {"off x", {0, kGPIBMiscOff, kNone, 0, {}, 0}},
        {"off 40", {0, kGPIBMiscOff, kNone, 0, {}, kBadCmd}},
        {"pct", {0, kGPIBMiscPct, kNone, 0, {}, kBadCmd}},
        {"pct 3", {0, kGPIBMiscPct, 3, 0, {}, 0}},
        // A secondary address out of range is refused, not folded into the
        // high byte (5+200 would give 0x2805).
        {"pct 5+200", {0, kGPIBMiscPct, kNone, 0, {}, kBad}},
        {"pct 5+65539", {0, kGPIBMiscPct, kNone, 0, {}, kBad}},
        // A byte behind exactly one blank.
        {"rsv", {0, kGPIBMiscRsv, kNone, 0, {}, kBadCmd}},
        {"rsv ", {0, kGPIBMiscRsv, kNone, 0, {}, kBadCmd}},
        {"rsvA", {0, kGPIBMiscRsv, kNone, 0, {}, kBadCmd}},
        {"rsv A", {0, kGPIBMiscRsv, kNone, 65, {}, 0}},
        {"rsv  A", {0, kGPIBMiscRsv, kNone, 32, {}, 0}},
        {"rsv \xff", {0, kGPIBMiscRsv, kNone, 255, {}, 0}},
        {"ppc", {0, kGPIBMiscPpc, kNone, 0, {}, kBadCmd}},
        {"ppc A", {0, kGPIBMiscPpc, kNone, 65, {}, kBadCmd}},
        {"ppcA 4", {0, kGPIBMiscPpc, kNone, 0, {}, kBadCmd}},
        {"ppc A 4", {0, kGPIBMiscPpc, 4, 65, {}, 0}},
        {"ppc A4", {0, kGPIBMiscPpc, 4, 65, {}, 0}},
        {"ppc A 4+40", {0, kGPIBMiscPpc, kNone, 65, {}, kBad}},
    };
    for (const Case &c : cases) {
        Str s(c.text);
        EXPECT_EQ(ParseMisc(s.h), c.want) << '"' << c.text << '"';
    }
    EXPECT_EQ(ParseMisc(nullptr), (Misc{0, kNoCmd, kNone, 0, {}, kBadCmd}));
}

// The parser reads as far as the string's count: a name or an argument cut
// by it is missing, and "cmd" bytes end with it.
TEST(GpibStr, CommandStringsStopAtTheirLength) {
    Str name("cac 1", 2);
    EXPECT_EQ(ParseMisc(name.h), (Misc{0, kNoCmd, kNone, 0, {}, kBadCmd}));
    Str value("cac 1", 4);
    EXPECT_EQ(ParseMisc(value.h), (Misc{0, kGPIBMiscCac, kNone, 0, {}, kBadCmd}));
    Str bytes("cmd ABCD", 6);
    EXPECT_EQ(ParseMisc(bytes.h), (Misc{0, kGPIBMiscCmd, kNone, 0, "AB", 0}));
    Str secondary("loc 5+30", 7);
    EXPECT_EQ(ParseMisc(secondary.h), (Misc{0, kGPIBMiscLoc, 0x6305, 0, {}, 0}));
    Str rsv("rsv A", 4);
    EXPECT_EQ(ParseMisc(rsv.h), (Misc{0, kGPIBMiscRsv, kNone, 0, {}, kBadCmd}));
    Str longer("cmd AB", 1000);
    EXPECT_EQ(ParseMisc(longer.h), (Misc{0, kGPIBMiscCmd, kNone, 0, "AB", 0}));
}

TEST(GpibStr, MakeAddress) {
    struct Case {
        int16 primary, secondary;
        int16 address;
        int32 result;
    } cases[] = {
        {5, 31, 5, 0},          {5, 40, 5, kBadCmd},     {5, -1, 5, kBadCmd},     {0, 0, 0x6000, 0},
        {30, 30, 0x7E1E, 0},    {31, 31, kNone, 0},      {31, 5, kNone, kBadCmd}, {32, 31, kNone, kBadCmd},
        {-1, 31, kNone, kBadCmd}, {-1, -1, kNone, kBadCmd},
    };
    for (const Case &c : cases) {
        int16 address = 77;
        EXPECT_EQ(MakeAddress(c.primary, c.secondary, &address), c.result) << c.primary << ", " << c.secondary;
        EXPECT_EQ(address, c.address) << c.primary << ", " << c.secondary;
    }
}
