// The GPIB address and command string parsers and MakeAddress
// (instruments/gpibstr.h). Strings come from VIs and their users: every read
// stops at the string's length, and numbers saturate before any range check.
#include "instruments/gpibstr.h"

#include "instruments/gpibrt.h"
#include "platform/qbmemory.h"

namespace {

// Numbers of any length read as this at most: above every range checked.
constexpr int32 kSaturated = 100000;
constexpr int32 kSecondaryBase = 0x60;

// A string's bytes and length, kept within its handle; none for null.
struct Text {
    const uint8 *p = nullptr;
    int32 n = 0;
    explicit Text(LStrHandle s) {
        if (!s || !*s) return;
        const int32 room = DSGetHandleSize(reinterpret_cast<UHandle>(s)) - int32(sizeof(int32));
        const int32 cnt = (*s)->cnt;
        if (room <= 0 || cnt <= 0) return;
        p = (*s)->str;
        n = cnt < room ? cnt : room;
    }
    bool Digit(int32 i) const { return i < n && p[i] >= '0' && p[i] <= '9'; }
    bool Is(int32 i, uint8 c) const { return i < n && p[i] == c; }
    bool Blank(int32 i) const { return i < n && (p[i] == ' ' || p[i] == '\t'); }
    int32 SkipBlanks(int32 i) const {
        while (Blank(i)) i++;
        return i;
    }
    // The decimal number at i, saturated; i moves past its digits.
    int32 Number(int32 &i) const {
        int32 v = 0;
        for (; Digit(i); i++) v = v >= kSaturated ? kSaturated : v * 10 + (p[i] - '0');
        return v > kSaturated ? kSaturated : v;
    }
};

template <typename T>
void Put(T *out, T value) {
    if (out) *out = value;
}

int16 Word(int32 primary, int32 secondaryByte) { return int16(primary | secondaryByte << 8); }

// ---- Command strings ----

constexpr char kCommandNames[kGPIBMiscNone][4] = {"cac", "cmd", "dma", "gts", "ist", "llo", "loc", "off",
                                                  "pct", "ppc", "ppu", "rpp", "rsc", "rsv", "sic", "sre"};

// The command whose name starts at i, or kGPIBMiscNone.
int32 CommandAt(const Text &t, int32 i) {
    if (t.n - i < 3) return kGPIBMiscNone;
    for (int32 c = 0; c < kGPIBMiscNone; c++)
        if (t.p[i] == kCommandNames[c][0] && t.p[i + 1] == kCommandNames[c][1] && t.p[i + 2] == kCommandNames[c][2])
            return c;
    return kGPIBMiscNone;
}

// How an address argument read.
enum class Arg { kAbsent, kTaken, kBad };

// The address at i: primary digits, then optionally "+" and secondary
// digits ("+" alone: no secondary). Sets *address when it is in range, else
// *err.
Arg ReadAddress(const Text &t, int32 i, int16 *address, int32 *err) {
    if (!t.Digit(i)) return Arg::kAbsent;
    const int32 primary = t.Number(i);
    int32 secondary = -1;
    if (t.Is(i, '+')) {
        i++;
        if (t.Digit(i)) secondary = t.Number(i);
    }
    if (primary > kGPIBMaxAddress) {
        Put(err, int32(kGPIBErrCodeBadString));
        return Arg::kBad;
    }
    if (secondary > kGPIBMaxAddress) {
        Put(err, int32(kGPIBErrCodeBadAddress));
        return Arg::kBad;
    }
    Put(address, Word(primary, secondary >= 0 ? kSecondaryBase + secondary : 0));
    return Arg::kTaken;
}

// A required address at i: its absence is an error.
void RequireAddress(const Text &t, int32 i, int16 *address, int32 *err) {
    if (ReadAddress(t, i, address, err) == Arg::kAbsent) Put(err, int32(kGPIBErrCodeBadString));
}

}  // namespace

extern "C" {

void ParseAddressString(LStrHandle s, int32 *board, int16 *address, int32 *err) {
    Put(board, int32(0));
    Put(address, int16(-1));
    Put(err, int32(0));
    const Text t(s);
    if (t.n == 0) return;
    if (!t.Digit(0)) {
        Put(err, int32(kGPIBErrCodeBadAddress));
        return;
    }
    // Where the number being read stands: first (a board or the primary),
    // the primary after ":", the secondary after "+".
    enum { kFirst, kPrimary, kSecondary } at = kFirst;
    int32 primary = -1, secondaryByte = 0;
    bool bad = false;
    // Takes the number just read as the primary: 31 means none.
    auto takePrimary = [&](int32 v) {
        if (v <= kGPIBMaxAddress)
            primary = v;
        else if (v > kGPIBNoAddressNumber)
            bad = true;
    };
    int32 i = 0;
    bool digits = false;
    int32 v = 0;
    for (;;) {
        digits = t.Digit(i);
        v = t.Number(i);
        if (i == t.n) break;
        if (t.p[i] == ':' && at == kFirst) {
            if (v > kGPIBMaxBoardIndex) {
                Put(err, int32(kGPIBErrCodeBadAddress));
                return;
            }
            Put(board, v);
            at = kPrimary;
        } else if (t.p[i] == '+' && at != kSecondary && digits) {
            takePrimary(v);
            at = kSecondary;
        } else {
            bad = true;
            break;
        }
        i++;
    }
    // The number pending where the string or the parse ended.
    if (digits && at != kSecondary) {
        takePrimary(v);
    } else if (digits) {
        if (v <= kGPIBMaxAddress) {
            secondaryByte = kSecondaryBase + v;
        } else {
            bad = true;
            primary = -1;
        }
    }
    if (primary >= 0) Put(address, Word(primary, secondaryByte));
    if (bad) Put(err, int32(kGPIBErrCodeBadAddress));
}

void ParseMiscString(LStrHandle s, int32 *board, int32 *command, int16 *address, int32 *value,
                     const uint8 **bytes, int32 *length, int32 *err) {
    Put(board, int32(0));
    Put(command, int32(kGPIBMiscNone));
    Put(address, int16(-1));
    Put(value, int32(0));
    Put(bytes, static_cast<const uint8 *>(nullptr));
    Put(length, int32(0));
    Put(err, int32(0));
    const Text t(s);
    auto fail = [&] { Put(err, int32(kGPIBErrCodeBadString)); };
    int32 i = t.SkipBlanks(0);
    if (t.Digit(i) || t.Is(i, ':')) {
        const int32 b = t.Number(i);
        if (!t.Is(i, ':') || b > kGPIBMaxBoardIndex) return fail();
        Put(board, b);
        i = t.SkipBlanks(i + 1);
    }
    const int32 c = CommandAt(t, i);
    if (c == kGPIBMiscNone) return fail();
    Put(command, c);
    i += 3;
    switch (c) {
    case kGPIBMiscCac:
    case kGPIBMiscDma:
    case kGPIBMiscGts:
    case kGPIBMiscIst:
    case kGPIBMiscRsc:
    case kGPIBMiscSre:
        i = t.SkipBlanks(i);
        if (!t.Is(i, '0') && !t.Is(i, '1')) return fail();
        Put(value, int32(t.p[i] - '0'));
        return;
    case kGPIBMiscCmd:
        if (!t.Is(i, ' ')) return fail();
        Put(bytes, t.p + i + 1);
        Put(length, t.n - i - 1);
        return;
    case kGPIBMiscLoc:
        i = t.SkipBlanks(i);
        if (i < t.n) RequireAddress(t, i, address, err);
        return;
    case kGPIBMiscOff:
        ReadAddress(t, t.SkipBlanks(i), address, err);
        return;
    case kGPIBMiscPct:
        RequireAddress(t, t.SkipBlanks(i), address, err);
        return;
    case kGPIBMiscRsv:
    case kGPIBMiscPpc:
        if (!t.Is(i, ' ') || i + 1 >= t.n) return fail();
        Put(value, int32(t.p[i + 1]));
        if (c == kGPIBMiscPpc) RequireAddress(t, t.SkipBlanks(i + 2), address, err);
        return;
    default:  // llo, ppu, rpp and sic take no arguments
        return;
    }
}

int32 MakeAddress(int16 primary, int16 secondary, int16 *address) {
    const bool primaryInRange = primary >= 0 && primary <= kGPIBMaxAddress;
    if (!primaryInRange) {
        Put(address, int16(-1));
        return primary == kGPIBNoAddressNumber && secondary == kGPIBNoAddressNumber ? 0 : kGPIBErrCodeBadString;
    }
    if (secondary >= 0 && secondary <= kGPIBMaxAddress) {
        Put(address, Word(primary, kSecondaryBase + secondary));
        return 0;
    }
    Put(address, int16(primary));
    return secondary == kGPIBNoAddressNumber ? 0 : kGPIBErrCodeBadString;
}

}  // extern "C"
