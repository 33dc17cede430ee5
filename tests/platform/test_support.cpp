// Tests of the support library: the globals made at start-up, the constants
// by index, big-endian word access, the swaps, clamping and the decimal point.
#include "platform/qbsupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"

namespace {

// Runs the support library against exact bytes, bit patterns and handle counts, so that a value
// that is merely close does not pass. The start-up tests expect the library to have been started
// already and read the process-wide globals it made; the constant tests compare against those same
// globals. Since that state is shared by the tests here, one that changes it does so through an
// object whose destructor puts it back, even when an assertion leaves the test early: one such
// object holds the global handles, another the locale environment.
QB_PLATFORM_TESTS(support);

// Comparing bits lets a NaN match itself, which == on the values would refuse.
uint32 Bits(float32 f) { return std::bit_cast<uint32>(f); }
uint64 Bits(float64 d) { return std::bit_cast<uint64>(d); }
unsigned __int128 Bits(floatExt x) { return std::bit_cast<unsigned __int128>(x); }
// Fills the upper half of a 16-byte extended value, where the sign, the exponent and the leading
// fraction bits lie; the lower half is zero.
unsigned __int128 High64(uint64 v) { return (unsigned __int128)v << 64; }

std::string Format(float64 v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

TEST(SupportStartUp, MakesTheSharedStrings) {
    struct Case {
        const char *name;
        LStrHandle h;
        int32 len;
        uint8 ch;
    };
    const Case cases[] = {
        {"gCrgRtnChar", gCrgRtnChar, 1, 13},
        {"gLnFeedChar", gLnFeedChar, 1, 10},
        {"gEOLChar", gEOLChar, 1, 10},
        {"gTabChar", gTabChar, 1, 9},
        {"gEmptyStrChar", gEmptyStrChar, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.h, nullptr);
        EXPECT_TRUE(IsAZHandle(c.h));
        // The block is a 4-byte count followed by the characters: 5 bytes for a one-character
        // string, 4 for the empty one.
        EXPECT_EQ(AZGetHandleSize(UHandle(c.h)), 4 + c.len);
        EXPECT_EQ((*c.h)->cnt, c.len);
        if (c.len) {
            EXPECT_EQ((*c.h)->str[0], c.ch);
        }
    }
    EXPECT_NE(gLnFeedChar, gEOLChar);  // separate handles, same contents
}

// The handles InitSupport makes, to be set aside and put back around a test
// that starts the support library again.
struct SupportGlobals {
    // Addresses of the globals, not their values, so that the loops below read and write the
    // globals themselves.
    LStrHandle *strings[5] = {&gCrgRtnChar, &gLnFeedChar, &gEOLChar, &gTabChar, &gEmptyStrChar};
    FPath *paths[2] = {&gEmptyPath, &gNotAPath};
    LStrHandle savedStrings[5];
    FPath savedPaths[2];
    // Start-up makes only what is null, so the globals must be emptied here or InitSupport would
    // have nothing to allocate.
    SupportGlobals() {
        for (int i = 0; i < 5; i++) savedStrings[i] = std::exchange(*strings[i], nullptr);
        for (int i = 0; i < 2; i++) savedPaths[i] = std::exchange(*paths[i], nullptr);
    }
    // What the test made goes first; restoring over it would lose the only pointers to it.
    ~SupportGlobals() {
        DisposeMade();
        for (int i = 0; i < 5; i++) *strings[i] = savedStrings[i];
        for (int i = 0; i < 2; i++) *paths[i] = savedPaths[i];
    }
    int32 Made() const {
        int32 n = 0;
        for (LStrHandle *g : strings) n += *g != nullptr;
        for (FPath *g : paths) n += *g != nullptr;
        return n;
    }
    // Each global is nulled as its handle is taken, so a second call, such as the destructor's,
    // frees nothing twice.
    void DisposeMade() {
        for (LStrHandle *g : strings) {
            if (*g) AZDisposeHandle(reinterpret_cast<UHandle>(std::exchange(*g, nullptr)));
        }
        for (FPath *g : paths) {
            if (*g) FDisposePath(std::exchange(*g, nullptr));
        }
    }
};

// A start-up that cannot make a value reports it; what it made stays and
// nothing else is left behind; a retry makes only what is missing, so
// retrying after every failure, or starting twice, makes each value once.
TEST(SupportStartUp, AllocationFailuresAndRetries) {
    SupportGlobals globals;
    ExpectAllocFailuresHandled("InitSupport", [&](AllocFailureRun &run) {
        // Failures are armed around InitSupport alone, so the checks and the clean-up are not hit
        // by them.
        run.Arm();
        MgErr err = InitSupport();
        run.Disarm();
        // All seven values exist exactly when no error is reported: three made with an error
        // passes, six made without one does not.
        EXPECT_EQ(globals.Made() == 7, err == mgNoErr);
        // Leaves the globals null again, so the next run starts from nothing.
        globals.DisposeMade();
        return err;
    });

    // The handles set aside are still live and are in both counts, so the difference is only what
    // this start-up makes.
    LiveHandleCounts before = CountLiveHandles();
    MgErr err = mgErrMemFull;
    // Nothing is disposed between passes, so values from a failed pass stay for the next. The loop
    // ends at the first success; the bound of 100 stops it if failures never end, and the
    // assertion below then reports the error.
    for (int32 n = 1; err && n < 100; n++) {
        MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, n);
        err = InitSupport();
    }
    // The failure set for the successful pass may not have been used up, and would otherwise
    // strike a later allocation.
    MMInjectAllocFailure(0, 0);
    MMClearMemFullInfo();
    ASSERT_EQ(err, mgNoErr);
    EXPECT_EQ(globals.Made(), 7);
    LiveHandleCounts made = CountLiveHandles();
    // Five strings and two paths give the seven AZ handles; DS must come back to where it was.
    EXPECT_EQ(made.az, before.az + 7);
    EXPECT_EQ(made.ds, before.ds);
    LStrHandle first = gCrgRtnChar;
    EXPECT_EQ(InitSupport(), mgNoErr);
    EXPECT_EQ(CountLiveHandles(), made);
    EXPECT_EQ(gCrgRtnChar, first);
    EXPECT_EQ((*gCrgRtnChar)->cnt, 1);
    EXPECT_TRUE(FIsEmptyPath(gEmptyPath));
    EXPECT_FALSE(FIsAPath(gNotAPath));
}

TEST(SupportStartUp, SetsProcessValues) {
    EXPECT_EQ(gPid, int32(getpid()));
    EXPECT_STREQ(gLocaleTime.amMarker, "AM");
    EXPECT_STREQ(gLocaleTime.pmMarker, "PM");
    EXPECT_EQ(gLocaleTime.amMarkerLen, 2);
    EXPECT_EQ(gLocaleTime.pmMarkerLen, 2);
    // The preference store has no "useLocaleDecimalPt": the default, '.',
    // holds, and the C library formats with the same character.
    EXPECT_EQ(gDecimalPt, '.');
    EXPECT_EQ(Format(2.5), "2.5");
}

TEST(SupportStartUp, StoresInfinitiesAndNaNs) {
    EXPECT_EQ(Bits(SInfinity), 0x7F800000u);
    EXPECT_EQ(Bits(SNegInfinity), 0xFF800000u);
    EXPECT_EQ(Bits(DInfinity), 0x7FF0000000000000u);
    EXPECT_EQ(Bits(DNegInfinity), 0xFFF0000000000000u);
    EXPECT_TRUE(Bits(EInfinity) == High64(0x7FFF000000000000));
    EXPECT_TRUE(Bits(ENegInfinity) == High64(0xFFFF000000000000));
    EXPECT_TRUE(Bits(ENaN) == High64(0x7FFFFFFF00000000));
    EXPECT_TRUE(__builtin_isnan(ENaN));
    // The conversion keeps the sign and the leading fraction bits: a quiet NaN.
    EXPECT_TRUE(std::isnan(DNaN));
    // The extended NaN has 16 leading fraction ones. Behind the double's 11 exponent ones they
    // give 7FF, then FFFF, then nine zero digits.
    EXPECT_EQ(Bits(DNaN), 0x7FFFFFF000000000u);
}

TEST(SupportStartUp, FloatingPointExceptionsDeliverIEEEResults) {
    EXPECT_EQ(fegetexcept(), 0);
    // Volatile keeps the compiler from working out the divisions itself, so they run under the
    // process's real floating-point settings.
    volatile float64 zero = 0.0, one = 1.0;
    EXPECT_EQ(one / zero, DInfinity);
    EXPECT_TRUE(std::isnan(zero / zero));
}

TEST(GetConstant, CopiesEachConstantAsDoubleOrExtended) {
    const float64 doubles[] = {DNaN, DInfinity, DNegInfinity, M_PI, M_PI / 2, 2 * M_PI};
    for (int32 i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        float64 d = 0;
        EXPECT_EQ(GetConstant(&d, i, 10), 0);
        EXPECT_EQ(Bits(d), Bits(doubles[i]));

        // Extended: written as 16 bytes at an unaligned address.
        uint8 buf[17];
        // The spare byte in buf leaves exactly 16 bytes from buf + 1.
        EXPECT_EQ(GetConstant(buf + 1, i, 11), 0);
        floatExt x = LoadExt(buf + 1);
        if (i == 0) {
            EXPECT_TRUE(Bits(x) == Bits(ENaN));
        } else {
            // Rounding the extended value to double must give the double constant.
            EXPECT_TRUE(float64(x) == doubles[i]);
        }
    }
    // The extended pi carries more digits than the double one.
    floatExt pi;
    GetConstant(&pi, 3, 11);
    EXPECT_TRUE(pi != floatExt(M_PI));
    // The bounds differ only in the 33rd decimal, so a pi computed in double and widened falls
    // outside them.
    EXPECT_TRUE(pi > 3.141592653589793238462643383279501Q && pi < 3.141592653589793238462643383279505Q);
}

TEST(GetConstant, RefusesOtherIndicesAndTypesWithoutWriting) {
    // Indices just outside 0 to 5 and far beyond, then types on both sides of the valid 10 and 11.
    const struct {
        int32 index, type;
    } cases[] = {{6, 10}, {-1, 10}, {INT32_MAX, 11}, {0, 9}, {3, 12}, {1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.type);
        uint8 buf[16];
        memset(buf, 0xA5, sizeof buf);
        EXPECT_EQ(GetConstant(buf, c.index, c.type), 1);
        for (uint8 b : buf) EXPECT_EQ(b, 0xA5);
    }
}

TEST(BigEndianAccess, ReadsAndWritesAtAnyAddress) {
    const uint8 bytes[] = {0x00, 0x81, 0x02, 0xF3, 0x04, 0x05};
    EXPECT_EQ(GetALong(bytes + 1), int32(0x8102F304));
    EXPECT_EQ(GetALong(bytes + 2), 0x02F30405);
    EXPECT_EQ(GetAWord(bytes + 1), int16(0x8102));  // sign-extended
    // 0x8102 is 33026, and less 65536 that is -32510.
    EXPECT_EQ(int32(GetAWord(bytes + 1)), -32510);
    // The low byte 0xF3 must join without its sign; extended, it would turn the result into
    // 0xFFF3.
    EXPECT_EQ(GetAWord(bytes + 2), 0x02F3);

    // Four offsets cover each alignment of a 4-byte word, and off + 4 is at most 7, inside buf.
    for (int off = 0; off < 4; off++) {
        SCOPED_TRACE(off);
        uint8 buf[8];
        memset(buf, 0xEE, sizeof buf);
        EXPECT_EQ(SetALong(buf + off, -2), -2);
        EXPECT_EQ((std::vector<uint8>(buf + off, buf + off + 4)),
                  (std::vector<uint8>{0xFF, 0xFF, 0xFF, 0xFE}));
        EXPECT_EQ(GetALong(buf + off), -2);
        EXPECT_EQ(SetAWord(buf + off, int16(0x1234)), 0x1234);
        EXPECT_EQ(buf[off], 0x12);
        EXPECT_EQ(buf[off + 1], 0x34);
        EXPECT_EQ(buf[off + 2], 0xFF);  // the word store leaves the rest
        EXPECT_EQ(GetAWord(buf + off), 0x1234);
        if (off) {
            EXPECT_EQ(buf[off - 1], 0xEE);
        }
        EXPECT_EQ(buf[off + 4], 0xEE);
    }
}

TEST(BigEndianAccess, SwapsInPlaceAtOddAddresses) {
    using Swap = void (*)(void *);
    const struct {
        const char *name;
        Swap swap;
        std::vector<uint8> after;
    } cases[] = {
        {"SwapBW", SwapBW, {2, 1, 3, 4, 5, 6, 7, 8}},
        {"SwapWL", SwapWL, {3, 4, 1, 2, 5, 6, 7, 8}},
        {"RevBL", RevBL, {4, 3, 2, 1, 5, 6, 7, 8}},
        {"RevBQ", RevBQ, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8 buf[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        c.swap(buf + 1);
        // The eight bytes after the start are compared, so a swap of two or four bytes must also
        // leave the rest alone.
        EXPECT_EQ(std::vector<uint8>(buf + 1, buf + 9), c.after);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(buf[9], 9);
    }
    // A native word reversed in place is its big-endian form.
    uint32 v = 0x11223344;
    // On a little-endian host v lies in memory as 44 33 22 11, and reversed as 11 22 33 44.
    RevBL(&v);
    EXPECT_EQ(GetALong(&v), 0x11223344);
}

TEST(Pin, ClampsIntoTheRange) {
    // With low above high the low bound wins: 5 in 10..0 gives 10, not 0. The rows with INT32_MIN
    // and INT32_MAX would catch arithmetic that overflows.
    const struct {
        int32 x, low, high, result;
    } cases[] = {
        {5, 10, 0, 10},  // empty range: low
        {5, 5, 5, 5},
        {7, 5, 5, 5},
        {5, 0, 10, 5},
        {-1, 0, 10, 0},
        {11, 0, 10, 10},
        {0, 0, 10, 0},
        {10, 0, 10, 10},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN},
        {INT32_MAX, INT32_MIN, -1, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Pin(c.x, c.low, c.high), c.result) << c.x << " " << c.low << " " << c.high;
    }
}

TEST(Support, FlushCachesAndFinish) {
    uint8 code[4];
    EXPECT_EQ(FlushCaches(code, sizeof code), code);
    EXPECT_EQ(SupportFinish(), 0);
}

// The name of an installed locale whose decimal point is a comma, or "".
std::string FindCommaLocale() {
    std::string found;
    FILE *f = popen("locale -a 2>/dev/null", "r");
    if (!f) return found;
    // Copied, because later setlocale calls may overwrite the string returned here.
    std::string saved = setlocale(LC_NUMERIC, nullptr);
    char line[256] = "de_DE.UTF-8";  // the test script generates this one
    // The first pass tries the preset name without reading; later ones read a line each from the
    // list until a match or its end.
    for (bool first = true; found.empty() && (first || fgets(line, sizeof line, f)); first = false) {
        line[strcspn(line, "\r\n")] = 0;
        // An unknown name leaves the locale as it was, so the decimal point is looked at only
        // after a successful change.
        if (setlocale(LC_NUMERIC, line) && strcmp(localeconv()->decimal_point, ",") == 0) {
            found = line;
        }
    }
    pclose(f);
    setlocale(LC_NUMERIC, saved.c_str());
    return found;
}

// Sets LC_ALL in the environment for the life of the object.
class ScopedLocaleEnv {
public:
    explicit ScopedLocaleEnv(const std::string &name) {
        // The old value is copied before setenv, which may invalidate the pointer; fHadOld tells
        // an unset variable from an empty one.
        const char *old = getenv("LC_ALL");
        if (old) fOld = old;
        fHadOld = old != nullptr;
        setenv("LC_ALL", name.c_str(), 1);
    }
    ~ScopedLocaleEnv() {
        if (fHadOld) setenv("LC_ALL", fOld.c_str(), 1);
        else unsetenv("LC_ALL");
        // Runs after the environment is restored and brings back the default '.', which other
        // tests expect.
        SetUpDecimalPt(0);
    }

private:
    std::string fOld;
    bool fHadOld;
};

TEST(DecimalPoint, CLocaleGivesAPointEitherWay) {
    ScopedLocaleEnv env("C");
    SetUpDecimalPt(1);
    EXPECT_EQ(gDecimalPt, '.');
    EXPECT_EQ(Format(2.5), "2.5");
}

TEST(DecimalPoint, FollowsTheLocaleOnlyWhenAsked) {
    std::string comma = FindCommaLocale();
    if (comma.empty()) GTEST_SKIP() << "no installed locale has a comma decimal point";
    // Must come before SetUpDecimalPt(1), which picks up the locale from the environment.
    ScopedLocaleEnv env(comma);

    SetUpDecimalPt(1);
    EXPECT_EQ(gDecimalPt, ',');
    EXPECT_EQ(Format(2.5), "2,5");

    // LC_ALL still names the comma locale, so the return to '.' comes from the argument alone.
    SetUpDecimalPt(0);
    EXPECT_EQ(gDecimalPt, '.');
    EXPECT_EQ(Format(2.5), "2.5");
}

}  // namespace
