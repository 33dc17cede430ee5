// Cookie jars: cookie life cycle, stale and forged values, growth by chunks,
// the full jar, serial wrap-around, listing and counting, and counting and
// listing after random issues and disposals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/cookie.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"

namespace {

QB_PLATFORM_TESTS(memory);

uint32 SlotOf(MagicCookie c) { return c & 0xFFFF; }
uint32 SerialOf(MagicCookie c) { return c >> 16; }

// A jar that is disposed of at the end of the test.
struct Jar {
    MagicCookieJar jar;
    explicit Jar(int32 payloadSize = kMCDefaultPayloadSize) : jar(MCNewBigJar(payloadSize)) {}
    ~Jar() { MCDisposeJar(jar); }
    operator MagicCookieJar() const { return jar; }
};

// The cookies that MCGetCookieList reports, after the count.
std::vector<uint32> ListOf(MagicCookieJar jar) {
    UHandle h = nullptr;
    EXPECT_EQ(MCGetCookieList(jar, &h), mgNoErr);
    if (!h) return {};
    std::vector<uint32> words(size_t(AZGetHandleSize(h)) / 4);
    memcpy(words.data(), *h, words.size() * 4);
    AZDisposeHandle(h);
    EXPECT_FALSE(words.empty());
    if (words.empty()) return {};
    EXPECT_EQ(words[0], words.size() - 1);
    return std::vector<uint32>(words.begin() + 1, words.end());
}

TEST(CookieJar, LifeCycleReusesSlotWithNewSerial) {
    Jar jar;
    ASSERT_NE(jar.jar, nullptr);
    int a = 1, b = 2;
    void *pa = &a, *pb = &b;
    MagicCookie c0 = MCNewCookie(jar, &pa);
    MagicCookie c1 = MCNewCookie(jar, &pb);
    ASSERT_NE(c0, kNotACookie);
    ASSERT_NE(c1, kNotACookie);
    EXPECT_EQ(SlotOf(c0), 0u);
    EXPECT_EQ(SlotOf(c1), 1u);
    EXPECT_EQ(SerialOf(c1), SerialOf(c0) == 65535 ? 1 : SerialOf(c0) + 1);

    void *got = nullptr;
    EXPECT_EQ(MCGetCookieInfo(jar, c1, &got), 0);
    EXPECT_EQ(got, pb);
    EXPECT_EQ(MCSetCookieInfo(jar, c1, &pa), 0);
    UPtr where = nullptr;
    EXPECT_EQ(MCGetCookieInfoPtr(jar, c1, &where), 0);
    ASSERT_NE(where, nullptr);
    // The payload holds a native pointer, so its address must be aligned for one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(where) % alignof(void *), 0u);
    EXPECT_EQ(*reinterpret_cast<void **>(where), pa);

    got = nullptr;
    EXPECT_EQ(MCDisposeCookie(jar, c0, &got), 0);
    EXPECT_EQ(got, pa);
    MagicCookie c2 = MCNewCookie(jar, nullptr);
    EXPECT_EQ(SlotOf(c2), 0u);
    EXPECT_NE(SerialOf(c2), SerialOf(c0));
    // The reused slot's payload was cleared when its cookie was disposed of.
    got = pa;
    EXPECT_EQ(MCGetCookieInfo(jar, c2, &got), 0);
    EXPECT_EQ(got, nullptr);

    // The old cookie names a slot that is in use again: it must stay stale.
    EXPECT_FALSE(MCIsACookie(jar, c0));
    EXPECT_EQ(MCGetCookieInfo(jar, c0, &got), 1);
    EXPECT_EQ(MCSetCookieInfo(jar, c0, &pb), 1);
    where = reinterpret_cast<UPtr>(&a);
    EXPECT_EQ(MCGetCookieInfoPtr(jar, c0, &where), 1);
    EXPECT_EQ(where, nullptr);
    EXPECT_EQ(MCDisposeCookie(jar, c0, nullptr), 1);
    EXPECT_TRUE(MCIsACookie(jar, c2));
    EXPECT_TRUE(MCIsACookie(jar, c1));
    int32 size = -1;
    EXPECT_EQ(MCJarSize(jar, &size), 0);
    EXPECT_EQ(size, 2);
}

TEST(CookieJar, FirstSerialComesFromTheClock) {
    uint32 before = MilliSecs();
    Jar jar;
    uint32 after = MilliSecs();
    ASSERT_NE(jar.jar, nullptr);
    std::set<uint32> allowed;
    for (uint32 t = before; t != after + 1; t++) allowed.insert((t & 0xFFFF) ? (t & 0xFFFF) : 1);
    MagicCookie c = MCNewCookie(jar, nullptr);
    EXPECT_TRUE(allowed.count(SerialOf(c))) << "serial " << SerialOf(c) << " clock " << before;
}

TEST(CookieJar, ForgedAndStaleValuesAreNotCookies) {
    Jar jar;
    MagicCookie live = MCNewCookie(jar, nullptr);
    MagicCookie freed = MCNewCookie(jar, nullptr);
    ASSERT_EQ(MCDisposeCookie(jar, freed, nullptr), 0);
    uint32 serial = SerialOf(live);
    const uint32 cases[] = {
        0,
        1,
        0xFFFF,
        SlotOf(live),                                     // serial 0
        (serial << 16) | 64,                              // slot beyond the only chunk
        (serial << 16) | 0xFFFF,                          // last possible slot
        ((serial == 65535 ? 1 : serial + 1) << 16) | SlotOf(live),  // wrong serial
        freed,
        (SerialOf(freed) << 16) | 2,                      // a never-used free slot
    };
    for (uint32 v : cases) {
        EXPECT_FALSE(MCIsACookie(jar, v)) << std::hex << v;
        EXPECT_EQ(MCGetCookieInfo(jar, v, nullptr), 1) << std::hex << v;
    }
    EXPECT_TRUE(MCIsACookie(jar, live));
    EXPECT_FALSE(MCIsACookie(nullptr, live));
}

TEST(CookieJar, NullJar) {
    MCInit();
    MCDisposeJar(nullptr);
    EXPECT_EQ(MCNewCookie(nullptr, nullptr), kNotACookie);
    EXPECT_EQ(MCDisposeCookie(nullptr, 0x10000, nullptr), 1);
    EXPECT_EQ(MCSetCookieInfo(nullptr, 0x10000, nullptr), 1);
    UPtr where = reinterpret_cast<UPtr>(&where);
    EXPECT_EQ(MCGetCookieInfoPtr(nullptr, 0x10000, &where), 1);
    EXPECT_EQ(where, nullptr);
    int32 size = -1;
    EXPECT_EQ(MCJarSize(nullptr, &size), 1);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(ListOf(nullptr).empty());
}

TEST(CookieJar, PayloadSizes) {
    EXPECT_EQ(MCNewBigJar(-1), nullptr);
    EXPECT_EQ(MCNewBigJar(INT32_MAX), nullptr);
    EXPECT_EQ(MCNewBigJar(INT32_MAX / 64), nullptr);

    // Odd sizes, with enough cookies to need a second chunk: every payload
    // round-trips and no slot's payload spills into its neighbour's.
    for (int32 payload : {0, 1, 3, 5, 13, 24, 100}) {
        SCOPED_TRACE(payload);
        Jar jar(payload);
        ASSERT_NE(jar.jar, nullptr);
        std::vector<MagicCookie> cookies;
        for (int i = 0; i < 70; i++) {
            std::vector<uint8> bytes(size_t(payload) + 1, uint8(i + 1));
            cookies.push_back(MCNewCookie(jar, bytes.data()));
            ASSERT_NE(cookies.back(), kNotACookie);
        }
        for (int i = 0; i < 70; i++) {
            std::vector<uint8> out(size_t(payload) + 1, 0xEE);
            ASSERT_EQ(MCGetCookieInfo(jar, cookies[size_t(i)], out.data()), 0);
            for (int32 k = 0; k < payload; k++) ASSERT_EQ(out[size_t(k)], uint8(i + 1));
            EXPECT_EQ(out[size_t(payload)], 0xEE);  // nothing copied past the payload
        }
    }
}

TEST(CookieJar, GrowthKeepsPayloadAddresses) {
    Jar jar;
    std::vector<MagicCookie> cookies;
    std::vector<UPtr> addresses;
    for (uintptr_t i = 0; i < 64; i++) {
        void *p = reinterpret_cast<void *>(i * 16 + 8);
        cookies.push_back(MCNewCookie(jar, &p));
        UPtr where = nullptr;
        ASSERT_EQ(MCGetCookieInfoPtr(jar, cookies.back(), &where), 0);
        addresses.push_back(where);
    }
    void *p65 = &cookies;
    MagicCookie c65 = MCNewCookie(jar, &p65);
    ASSERT_NE(c65, kNotACookie);
    EXPECT_EQ(SlotOf(c65), 64u);
    for (size_t i = 0; i < 64; i++) {
        UPtr where = nullptr;
        ASSERT_EQ(MCGetCookieInfoPtr(jar, cookies[i], &where), 0);
        EXPECT_EQ(where, addresses[i]);
        void *p = nullptr;
        ASSERT_EQ(MCGetCookieInfo(jar, cookies[i], &p), 0);
        EXPECT_EQ(p, reinterpret_cast<void *>(i * 16 + 8));
    }
    void *p = nullptr;
    EXPECT_EQ(MCGetCookieInfo(jar, c65, &p), 0);
    EXPECT_EQ(p, p65);
}

TEST(CookieJar, ListIsInSlotOrderAndFreedSlotsAreReusedLastFirst) {
    Jar jar;
    EXPECT_TRUE(ListOf(jar).empty());

    // An empty jar gives a 4-byte list holding 0, whatever the handle's size.
    UHandle h = AZNewHandle(100);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(MCGetCookieList(jar, &h), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(h), 4);
    int32 count = -1;
    memcpy(&count, *h, 4);
    EXPECT_EQ(count, 0);
    AZDisposeHandle(h);
    EXPECT_EQ(MCGetCookieList(jar, nullptr), mgErrArg);

    MagicCookie c[5];
    for (auto &x : c) x = MCNewCookie(jar, nullptr);
    ASSERT_EQ(MCDisposeCookie(jar, c[1], nullptr), 0);
    ASSERT_EQ(MCDisposeCookie(jar, c[3], nullptr), 0);
    EXPECT_EQ(ListOf(jar), (std::vector<uint32>{c[0], c[2], c[4]}));
    MagicCookie n3 = MCNewCookie(jar, nullptr);
    MagicCookie n1 = MCNewCookie(jar, nullptr);
    MagicCookie n5 = MCNewCookie(jar, nullptr);
    EXPECT_EQ(SlotOf(n3), 3u);
    EXPECT_EQ(SlotOf(n1), 1u);
    EXPECT_EQ(SlotOf(n5), 5u);
    EXPECT_EQ(ListOf(jar), (std::vector<uint32>{c[0], n1, c[2], n3, c[4], n5}));
    int32 size = 0;
    EXPECT_EQ(MCJarSize(jar, &size), 0);
    EXPECT_EQ(size, 6);
}

// Seeded random issues and disposals, across chunks and back, each step
// checked against a model of the live cookies: the count, the list (every
// live cookie once, in slot order, however the free slots lie) and each
// payload.
TEST(CookieJar, RandomIssuesAndDisposalsKeepCountAndListExact) {
    Jar jar(int32(sizeof(uint32)));
    ASSERT_NE(jar.jar, nullptr);
    std::mt19937 rng(0x5eed);
    std::vector<std::pair<MagicCookie, uint32>> live;  // cookie and payload, in issue order
    for (int step = 0; step < 4000; step++) {
        // Grows to a few hundred cookies (several chunks), then drains.
        const bool issue = live.empty() || (step < 3000 ? rng() % 3 != 0 : rng() % 3 == 0);
        if (issue) {
            const uint32 payload = uint32(rng());
            const MagicCookie c = MCNewCookie(jar, &payload);
            ASSERT_NE(c, kNotACookie);
            live.emplace_back(c, payload);
        } else {
            const size_t at = rng() % live.size();
            ASSERT_EQ(MCDisposeCookie(jar, live[at].first, nullptr), 0);
            live.erase(live.begin() + long(at));
        }
        int32 size = -1;
        ASSERT_EQ(MCJarSize(jar, &size), 0);
        ASSERT_EQ(size, int32(live.size())) << "step " << step;
        if (step % 97 != 0 && step < 3990) continue;
        std::vector<MagicCookie> bySlot;
        for (const auto &[c, payload] : live) {
            bySlot.push_back(c);
            uint32 got = 0;
            ASSERT_EQ(MCGetCookieInfo(jar, c, &got), 0);
            ASSERT_EQ(got, payload);
        }
        std::sort(bySlot.begin(), bySlot.end(), [](MagicCookie a, MagicCookie b) { return SlotOf(a) < SlotOf(b); });
        ASSERT_EQ(ListOf(jar), bySlot) << "step " << step;
    }
}

TEST(CookieJar, SerialWrapsTo1AndHighSerialsValidate) {
    Jar jar;
    MagicCookie c = MCNewCookie(jar, nullptr);
    // Reuse slot 0 until its serial reaches 65535; serials with the top bit
    // set must validate like any other.
    while (SerialOf(c) != 65535) {
        ASSERT_EQ(MCDisposeCookie(jar, c, nullptr), 0);
        c = MCNewCookie(jar, nullptr);
        ASSERT_EQ(SlotOf(c), 0u);
    }
    EXPECT_TRUE(MCIsACookie(jar, c));
    MagicCookie next = MCNewCookie(jar, nullptr);
    EXPECT_EQ(SerialOf(next), 1u);
    EXPECT_EQ(SlotOf(next), 1u);
    EXPECT_TRUE(MCIsACookie(jar, next));
    EXPECT_TRUE(MCIsACookie(jar, c));
}

TEST(CookieJar, FullJarRefusesNewCookiesAndRecovers) {
    Jar jar(4);
    std::vector<MagicCookie> cookies;
    cookies.reserve(kMCMaxSlots);
    for (int32 i = 0; i < kMCMaxSlots; i++) {
        uint32 payload = uint32(i);
        MagicCookie c = MCNewCookie(jar, &payload);
        ASSERT_EQ(SlotOf(c), uint32(i));
        cookies.push_back(c);
    }
    EXPECT_EQ(MCNewCookie(jar, nullptr), kNotACookie);
    EXPECT_EQ(MCNewCookie(jar, nullptr), kNotACookie);
    int32 size = 0;
    EXPECT_EQ(MCJarSize(jar, &size), 0);
    EXPECT_EQ(size, kMCMaxSlots);
    EXPECT_EQ(ListOf(jar), std::vector<uint32>(cookies.begin(), cookies.end()));
    EXPECT_TRUE(MCIsACookie(jar, cookies.back()));
    uint32 payload = 0;
    EXPECT_EQ(MCGetCookieInfo(jar, cookies[40000], &payload), 0);
    EXPECT_EQ(payload, 40000u);

    ASSERT_EQ(MCDisposeCookie(jar, cookies[40000], nullptr), 0);
    MagicCookie again = MCNewCookie(jar, nullptr);
    EXPECT_EQ(SlotOf(again), 40000u);
    EXPECT_FALSE(MCIsACookie(jar, cookies[40000]));
    EXPECT_EQ(MCNewCookie(jar, nullptr), kNotACookie);
}

// Making a jar, the cookie that needs a new chunk and a list in a new or a
// grown handle each fail cleanly when an allocation fails: nothing is left
// behind and the jar stays as it was, usable afterwards.
TEST(CookieJarAllocFailure, EveryAllocatingCallFailsCleanly) {
    ExpectAllocFailuresHandled("MCNewBigJar", [](AllocFailureRun &run) -> MgErr {
        run.Arm();
        MagicCookieJar jar = MCNewBigJar(12);
        run.Disarm();
        if (!jar) return mgErrMemFull;
        EXPECT_NE(MCNewCookie(jar, nullptr), kNotACookie);
        MCDisposeJar(jar);
        return mgNoErr;
    });

    ExpectAllocFailuresHandled("MCNewCookie adding a chunk", [](AllocFailureRun &run) -> MgErr {
        Jar jar;
        std::vector<MagicCookie> cookies;
        for (uintptr_t i = 0; i < kMCSlotsPerChunk; i++) {
            void *p = reinterpret_cast<void *>(i + 1);
            cookies.push_back(MCNewCookie(jar, &p));
        }
        void *p = &cookies;
        run.Arm();
        MagicCookie c = MCNewCookie(jar, &p);
        run.Disarm();
        EXPECT_EQ(ListOf(jar).size(), cookies.size() + (c ? 1 : 0));
        for (uintptr_t i = 0; i < cookies.size(); i++) {
            void *q = nullptr;
            EXPECT_EQ(MCGetCookieInfo(jar, cookies[i], &q), 0);
            EXPECT_EQ(q, reinterpret_cast<void *>(i + 1));
        }
        if (!c) {
            // The jar grows on the next try; the slot is the one that failed.
            c = MCNewCookie(jar, &p);
            EXPECT_EQ(SlotOf(c), uint32(kMCSlotsPerChunk));
            return mgErrMemFull;
        }
        EXPECT_EQ(SlotOf(c), uint32(kMCSlotsPerChunk));
        return mgNoErr;
    });

    for (bool existing : {false, true}) {
        ExpectAllocFailuresHandled(existing ? "MCGetCookieList into a handle" : "MCGetCookieList, new handle",
                                   [existing](AllocFailureRun &run) -> MgErr {
                                       Jar jar;
                                       for (int32 i = 0; i < 10; i++) MCNewCookie(jar, nullptr);
                                       UHandle h = existing ? AZNewHandle(8) : nullptr;
                                       UHandle given = h;
                                       run.Arm();
                                       MgErr err = MCGetCookieList(jar, &h);
                                       run.Disarm();
                                       EXPECT_EQ(h == nullptr, !existing && err);
                                       if (existing) {
                                           EXPECT_EQ(h, given);
                                       }
                                       if (h) {
                                           EXPECT_EQ(AZGetHandleSize(h), err ? 8 : 44);
                                           AZDisposeHandle(h);
                                       }
                                       return err;
                                   });
    }
}

}  // namespace
