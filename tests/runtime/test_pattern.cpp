// MakePattern, MatchPattern and TokenizeString through their slots of the
// run-time routine table, with handle slots and lists laid out as compiled
// code keeps them: opcodes, matches and their three strings, hand-made and
// hostile opcode strings, and tokens read with and without a cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "runtime/pattern.h"
#include "tests/platform/platformtest.h"
#include "tests/runtime/patternref.h"
#include "tests/runtime/rtslot.h"
#include "tests/runtime/strlist.h"
#include "tests/types/datatest.h"

QB_PLATFORM_TESTS(support);

namespace {

using MakeFn = MgErr(int32, const uint8 *, UHandle *);
using MatchFn = MgErr(UHandle, int32, const uint8 *, int32, LStrHandle *, LStrHandle *, LStrHandle *, int32 *);
using TokenizeFn = MgErr(LStrHandle, UHandle, UHandle, int32 *, int32, LStrHandle, int32 *, TokenizerCache *);

const uint8 *Bytes(const std::string &s) { return reinterpret_cast<const uint8 *>(s.data()); }

// A DS handle freed at the end of the scope.
struct DSHandle {
    UHandle h = nullptr;
    DSHandle() = default;
    explicit DSHandle(UHandle handle) : h(handle) {}
    ~DSHandle() {
        if (h) DSDisposeHandle(h);
    }
    DSHandle(const DSHandle &) = delete;
    DSHandle &operator=(const DSHandle &) = delete;
};

// An opcode string in a handle of exactly its size, so that the address
// sanitizer sees any read past it; count is its count word.
UHandle OpcodeHandle(const std::vector<uint8> &ops, int32 count) {
    UHandle h = DSNewHandle(int32(4 + ops.size()));
    EXPECT_NE(h, nullptr);
    StoreI32(*h, count);
    if (!ops.empty()) memcpy(*h + 4, ops.data(), ops.size());
    return h;
}

// A compiled pattern, held for the test.
struct Pattern {
    DSHandle holder;
    MgErr err;
    explicit Pattern(const std::string &text) {
        auto *make = RTSlot<MakeFn>("MakePattern");
        err = make ? make(int32(text.size()), Bytes(text), &holder.h) : mgErrArg;
    }
    std::vector<uint8> Opcodes() const {
        int32 n = LoadI32(*holder.h);
        return std::vector<uint8>(*holder.h + 4, *holder.h + 4 + n);
    }
};

struct Found {
    std::string before, match, after;
    int32 offset;
    MgErr err;
};

// The strings live in 4-byte slots, as in a data space.
Found Match(UHandle pattern, const std::string &text, int32 offset) {
    auto *match = RTSlot<MatchFn>("MatchPattern");
    Found f{"", "", "", -7, mgErrArg};
    if (!match) return f;
    uint32 slots[3] = {0, 0, 0};
    auto *s = reinterpret_cast<LStrHandle *>(slots);
    f.err = match(pattern, int32(text.size()), Bytes(text), offset, &s[0], reinterpret_cast<LStrHandle *>(&slots[1]),
                  reinterpret_cast<LStrHandle *>(&slots[2]), &f.offset);
    f.before = GetString(&slots[0]);
    f.match = GetString(&slots[1]);
    f.after = GetString(&slots[2]);
    for (uint32 &slot : slots)
        if (slot) DSDisposeHandle(LoadHandleSlot(&slot));
    return f;
}

Found Match(const std::string &pattern, const std::string &text, int32 offset = 0) {
    Pattern p(pattern);
    EXPECT_EQ(p.err, mgNoErr) << pattern;
    return Match(p.holder.h, text, offset);
}

bool NoMatch(const Found &f, const std::string &text) {
    return f.offset == -1 && f.before == text && f.match.empty() && f.after.empty();
}

TEST(MakePattern, Opcodes) {
    struct Case {
        std::string pattern;
        std::vector<uint8> ops;
    } cases[] = {
        {"a+b", {0x62, 'a', 0x60, 'b', 0}},
        {"^ab$", {'X', 0x60, 'a', 0x60, 'b', ' ', 0}},
        {".*x?", {0x29, 0x64, 'x', 0}},
        {".+.?", {0x2A, 0x2C, 0}},
        {"[0-9]+", {0x32, 4, '0', '-', '9', 0}},
        {"[ab]*[c]?", {0x31, 3, 'a', 'b', 0x34, 2, 'c', 0}},
        {"[]", {'0', 1, 0}},
        {"[\\]\\n]", {'0', 3, ']', '\n', 0}},
        {"[ab", {'0', 3, 'a', 'b', 0}},  // a missing ']' ends the class at the end
        {"a**", {0x61, 'a', 0x60, '*', 0}},
        {"a*+?", {0x61, 'a', 0x60, '+', 0x60, '?', 0}},
        {"*a", {0x60, '*', 0x60, 'a', 0}},
        {"^*", {'X', 0x60, '*', 0}},
        {"a^$b", {0x60, 'a', 0x60, '^', 0x60, '$', 0x60, 'b', 0}},
        {"$", {' ', 0}},
        {"\\n\\41\\.", {0x60, '\n', 0x60, 0x41, 0x60, '.', 0}},
        {"\\*+", {0x62, '*', 0}},
        {"a\\", {0x60, 'a', 0x60, '\\', 0}},
        {std::string("ab\0c", 4), {0x60, 'a', 0x60, 'b', 0}},  // a 0 byte ends the text
        {"", {0}},
    };
    for (const Case &c : cases) {
        Pattern p(c.pattern);
        EXPECT_EQ(p.err, mgNoErr) << c.pattern;
        EXPECT_EQ(p.Opcodes(), c.ops) << c.pattern;
        EXPECT_EQ(DSGetHandleSize(p.holder.h), int32(2 * c.pattern.size() + 10)) << c.pattern;
    }
}

TEST(MakePattern, ReusesTheHandleAndRefusesANullSlot) {
    Pattern p("a+b");
    auto *make = RTSlot<MakeFn>("MakePattern");
    ASSERT_NE(make, nullptr);
    UHandle before = p.holder.h;
    ASSERT_EQ(make(1, Bytes("c"), &p.holder.h), mgNoErr);
    EXPECT_EQ(p.holder.h, before);
    EXPECT_EQ(p.Opcodes(), (std::vector<uint8>{0x60, 'c', 0}));

    ContinueAfterAssert keepGoing;
    EXPECT_EQ(make(1, Bytes("c"), nullptr), mgErrArg);
}

TEST(MakePattern, MemoryFull) {
    auto *make = RTSlot<MakeFn>("MakePattern");
    ASSERT_NE(make, nullptr);
    UHandle h = nullptr;
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(make(3, Bytes("a+b"), &h), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(h, nullptr);
}

// A class of 255 bytes would wrap its length byte and let its members run as
// opcodes: it is refused, and what the handle then holds never matches.
TEST(MakePattern, ClassTooLongIsRefused) {
    std::string members;
    for (int32 i = 0; i < 255; i++) members += char('a' + i % 26);
    const std::string text(300, 'a');

    Pattern fits("[" + members.substr(0, 254) + "]+");
    EXPECT_EQ(fits.err, mgNoErr);
    EXPECT_EQ(fits.Opcodes()[1], 255);
    EXPECT_EQ(Match(fits.holder.h, text, 0).match, text);

    for (const std::string &pattern : {"[" + members + "]", "x[" + members + "]*y", "[" + members}) {
        Pattern refused(pattern);
        EXPECT_EQ(refused.err, mgErrArg);
        EXPECT_TRUE(NoMatch(Match(refused.holder.h, text, 0), text));
        EXPECT_TRUE(NoMatch(Match(refused.holder.h, "", 0), ""));
    }
}

TEST(MatchPattern, Matches) {
    struct Case {
        const char *pattern, *text;
        int32 offset;
        const char *before, *match, *after;
        int32 end;
    } cases[] = {
        {"a+b", "xxaab", 0, "xx", "aab", "", 5},
        {"[0-9]+", "abc123def", 0, "abc", "123", "def", 6},
        {"[^0-9]+", "abc123def", 0, "", "abc", "123def", 3},
        {"[a-Z]+", "xyz-aZb", 0, "xyz", "-aZ", "b", 6},
        {"^b", "abc", 1, "a", "b", "c", 2},
        {"c$", "abcc", 0, "abc", "c", "", 4},
        {"x*", "abc", 0, "", "", "abc", 0},
        {"x*", "abc", 2, "ab", "", "c", 2},
        {"a", "abab", 1, "ab", "a", "b", 3},
        {"a", "abab", -5, "", "a", "bab", 1},
        {"a.*b", "xaxbxbx", 0, "x", "axbxb", "x", 6},
        {"a.+", "a", 0, "a", "", "", -1},
        {"a?ab", "ab", 0, "", "ab", "", 2},
        {"a?a?aa", "aaa", 0, "", "aaa", "", 3},
        {"[ab]*b[ab]", "abab", 0, "", "aba", "b", 3},  // the longest repetition that lets the rest match
        {".?$", "ab", 0, "a", "b", "", 2},
        {"^", "abc", 3, "abc", "", "", 3},  // an anchor may start at the end
        {"^$", "", 0, "", "", "", 0},
        {"x*", "", 0, "", "", "", -1},      // without an anchor the end is not a start
        {"a", "abc", 4, "abc", "", "", -1},  // an offset beyond the text
        {"b\\.", "ab.b", 0, "a", "b.", "b", 3},
    };
    for (const Case &c : cases) {
        Found f = Match(c.pattern, c.text, c.offset);
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        EXPECT_EQ(f.err, mgNoErr);
        EXPECT_EQ(f.offset, c.end);
        EXPECT_EQ(f.before, c.before);
        EXPECT_EQ(f.match, c.match);
        EXPECT_EQ(f.after, c.after);
    }
    // Bytes of any value, a 0 included.
    const std::string text("a\0\xff", 3);
    Found f = Match("\\00\\FF", text);
    EXPECT_EQ(f.match, text.substr(1));
}

TEST(MatchPattern, Classes) {
    struct Case {
        const char *cls;
        const char *members, *others;
    } cases[] = {
        {"[0-9]", "059", "a-/:"},
        {"[9-0]", "9-0", "5"},         // a reversed range is three bytes
        {"[A-z]", "A-z", "Mm_"},       // so are two kinds of character
        {"[a-cx]", "abcx", "d-"},
        {"[-a]", "-a", "b"},
        {"[a-]", "-a", "b"},
        {"[^0-9]", "a \x80", "5\x01\x1f"},  // '^': a control byte is never a member
        {"[~0-9]", "a\x01\x1f", "5"},       // '~': one is, unless listed
        {"[~\\01]", "\x02", "\x01"},
        {"[^]", "a\x7f", "\x05"},
        {"[]", "", "a\x01"},
    };
    for (const Case &c : cases) {
        Pattern p(std::string("^") + c.cls);
        for (const char *m = c.members; *m; m++)
            EXPECT_EQ(Match(p.holder.h, std::string(1, *m), 0).offset, 1) << c.cls << " member " << int(uint8(*m));
        for (const char *o = c.others; *o; o++)
            EXPECT_EQ(Match(p.holder.h, std::string(1, *o), 0).offset, -1) << c.cls << " other " << int(uint8(*o));
    }
}

// Opcode strings come from files: each of these is malformed and must not
// match, nor be read past its count or its handle.
TEST(MatchPattern, MalformedOpcodeStrings) {
    struct Case {
        const char *what;
        std::vector<uint8> ops;
        int32 count;
    } cases[] = {
        {"count past the handle", {0x60, 'a', 0}, 4},
        {"negative count", {0x60, 'a', 0}, -1},
        {"zero count", {0x60, 'a', 0}, 0},
        {"no final 0 in the count", {0x60, 'a', 0x60, 'b', 0}, 4},
        {"no final 0 at all", {0x60, 'a'}, 2},
        {"literal without its byte", {0x60}, 1},
        {"repetition without its byte", {0x61}, 1},
        {"class without its length", {'0'}, 1},
        {"class past the count", {'0', 5, 'a', 0}, 4},
        {"class of length byte 0", {'0', 0, 0}, 3},
        {"two repetitions on one literal", {0x63, 'a', 0}, 3},
        {"two repetitions on any", {0x2B, 0}, 2},
        {"two repetitions on a class", {0x33, 2, 'a', 0}, 4},
        {"unknown opcode", {0x60, 'a', 'Q', 0}, 4},
        {"anchor not first", {0x60, 'a', 'X', 0}, 4},
        {"class length that wrapped", {'0', 3, 'a', 'b', 'c', 'd', 0}, 7},
    };
    const std::string text = "aaabcd";
    for (const Case &c : cases) {
        DSHandle h(OpcodeHandle(c.ops, c.count));
        EXPECT_TRUE(NoMatch(Match(h.h, text, 0), text)) << c.what;
    }
    DSHandle tiny(DSNewHandle(2));
    EXPECT_TRUE(NoMatch(Match(tiny.h, text, 0), text));
    EXPECT_TRUE(NoMatch(Match(nullptr, text, 0), text));

    // What follows the final 0 is never read as opcodes.
    DSHandle trailing(OpcodeHandle({0x60, 'b', 0, 0x63}, 4));
    EXPECT_EQ(Match(trailing.h, text, 0).match, "b");
}

// Backtracking keeps its state on the heap and remembers the (opcode,
// position) pairs that failed: patterns that would take exponential time or
// deep recursion finish at once.
TEST(MatchPattern, HardPatterns) {
    const std::string as(2000, 'a');
    Found none = Match("a*a*a*a*a*a*b", as);
    EXPECT_TRUE(NoMatch(none, as));
    Found all = Match("a*a*a*a*a*a*b", as + "b");
    EXPECT_EQ(all.match, as + "b");

    std::string optional;
    for (int32 i = 0; i < 2000; i++) optional += "a?";
    Found f = Match(optional + as, as);
    EXPECT_EQ(f.match, as);

    // 200,000 repetitions in a row: as deep as backtracking goes.
    const int32 n = 200000;
    std::string deep, absent;
    for (int32 i = 0; i < n; i++) deep += ".?", absent += "z?";
    const std::string text(n, 'x');
    EXPECT_EQ(Match("^" + deep + "$", text).match, text);
    EXPECT_EQ(Match("^" + absent + "y", text).offset, -1);

    const std::string big(1 << 20, 'x');
    EXPECT_EQ(Match(".*y", big).offset, -1);
}

// A find-all loop over a long text: each call marks a few failures near its
// offset, and must cost about that, not the length of the text left.
TEST(MatchPattern, FindAllOverALongTextStaysLinear) {
    auto *match = RTSlot<MatchFn>("MatchPattern");
    ASSERT_NE(match, nullptr);
    // Thirty opcodes after the repetition: a table over the whole text is
    // big, the few failures per call are not.
    const std::string tail(30, 'c'), unit = std::string(20, 'x') + "b" + tail;
    Pattern p("b+" + tail);
    // Finds every match in a text of the length; the least processor time
    // of the thread over three runs, so that other processes on a busy
    // machine do not decide the outcome.
    auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    auto findAll = [&](size_t length) {
        std::string text;
        while (text.size() < length) text += unit;
        auto best = std::chrono::nanoseconds::max();
        for (int run = 0; run < 3; run++) {
            const auto begin = threadTime();
            int32 found = 0, offset = 0, end = 0;
            uint32 hit = 0;
            while (match(p.holder.h, int32(text.size()), Bytes(text), offset, nullptr,
                         reinterpret_cast<LStrHandle *>(&hit), nullptr, &end) == mgNoErr &&
                   end >= 0) {
                found++;
                offset = end;
            }
            best = std::min(best, threadTime() - begin);
            EXPECT_EQ(found, int32(text.size() / unit.size()));
            EXPECT_EQ(GetString(&hit), "");  // the last call finds none
            DSDisposeHandle(LoadHandleSlot(&hit));
        }
        return std::chrono::duration<double>(best).count();
    };
    // Four times the text costs about four times as much when each call
    // looks only at what it needs; clearing a table of the remaining text on
    // every call would make it about sixteen.
    const double quarter = findAll(1u << 18), whole = findAll(1u << 20);
    EXPECT_LT(whole, 8 * quarter) << "quarter " << quarter << " s, whole " << whole << " s";
}

TEST(MatchPattern, Outputs) {
    auto *match = RTSlot<MatchFn>("MatchPattern");
    ASSERT_NE(match, nullptr);
    Pattern p("b+");
    const std::string text = "abbc";

    // Null addresses are skipped; existing handles are resized.
    uint32 slot = 0;
    SetString(&slot, "previous text");
    EXPECT_EQ(match(p.holder.h, 4, Bytes(text), 0, nullptr, reinterpret_cast<LStrHandle *>(&slot), nullptr, nullptr),
              mgNoErr);
    EXPECT_EQ(GetString(&slot), "bb");
    EXPECT_EQ(DSSizeAt(&slot), 6);

    // The text may lie in an output's own handle.
    SetString(&slot, text);
    UHandle h = LoadHandleSlot(&slot);
    int32 end = 0;
    uint32 after = 0;
    EXPECT_EQ(match(p.holder.h, 4, *h + 4, 0, reinterpret_cast<LStrHandle *>(&slot), nullptr,
                    reinterpret_cast<LStrHandle *>(&after), &end),
              mgNoErr);
    EXPECT_EQ(GetString(&slot), "a");
    EXPECT_EQ(GetString(&after), "c");
    EXPECT_EQ(end, 3);

    // Memory full: reported, and the offset still says where the match ended.
    uint32 fresh = 0;
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(match(p.holder.h, 4, Bytes(text), 0, reinterpret_cast<LStrHandle *>(&fresh), nullptr, nullptr, &end),
              mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(fresh, 0u);
    EXPECT_EQ(end, 3);
    // An existing handle that cannot grow keeps its old text and length.
    SetString(&slot, "x");
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(match(p.holder.h, 4, Bytes(text), 0, nullptr, reinterpret_cast<LStrHandle *>(&slot), nullptr, &end),
              mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(GetString(&slot), "x");
    EXPECT_EQ(DSSizeAt(&slot), 5);
    DSDisposeHandle(LoadHandleSlot(&slot));
    DSDisposeHandle(LoadHandleSlot(&after));
}

// Random patterns over a small alphabet (classes with ranges and both
// negations, repetitions, anchors, escapes) on random texts and offsets:
// MatchPattern through its slot finds the match the matcher found before its
// fast paths (first bytes, paged failure memo), with the same three strings.
TEST(MatchPattern, AgreesWithTheGeneralSearchOnRandomPatterns) {
    std::mt19937 rng(77);
    auto pick = [&rng](const std::string &from) { return from[rng() % from.size()]; };
    const std::string textBytes = "aab1 9Z-\n";
    auto element = [&]() -> std::string {
        switch (rng() % 8) {
        case 0: return ".";
        case 1:
        case 2: {
            std::string c = "[";
            if (rng() % 4 == 0) c += pick("^~");
            for (int32 n = 1 + int32(rng() % 3); n > 0; n--) {
                if (rng() % 3 == 0) {
                    c += pick("a0A");
                    c += '-';
                    c += pick("bz9Z");
                } else {
                    c += pick("ab1 -\\");
                }
            }
            return c + "]";
        }
        case 3: return std::string("\\") + pick("n\\.[");
        default: return std::string(1, pick(textBytes));
        }
    };
    int32 matched = 0;
    for (int32 round = 0; round < 6000; round++) {
        std::string pattern = rng() % 6 == 0 ? "^" : "";
        for (int32 n = 1 + int32(rng() % 5); n > 0; n--) {
            pattern += element();
            if (rng() % 2) pattern += pick("*+?");
        }
        if (rng() % 6 == 0) pattern += "$";
        std::string text;
        for (int32 n = int32(rng() % (round % 10 == 0 ? 3000 : 40)); n > 0; n--) text += pick(textBytes);
        const int32 offset = int32(rng() % (text.size() + 2)) - 1;
        Pattern p(pattern);
        int32 end = -1;
        const int32 start = patternref::Find(p.holder.h, Bytes(text), int32(text.size()), offset, &end);
        const Found f = Match(p.holder.h, text, offset);
        ASSERT_EQ(f.offset, end) << pattern << " in \"" << text << "\" from " << offset;
        if (start < 0) {
            ASSERT_TRUE(NoMatch(f, text)) << pattern;
            continue;
        }
        matched++;
        ASSERT_EQ(f.before, text.substr(0, size_t(start))) << pattern << " in \"" << text << "\"";
        ASSERT_EQ(f.match, text.substr(size_t(start), size_t(end - start))) << pattern;
    }
    // Both outcomes were well represented.
    EXPECT_GT(matched, 1000);
    EXPECT_LT(matched, 5000);
}

// Long patterns and texts whose failures fill many pages of the memo: the
// same matches as before. (Patterns too long for the pages, which use a set,
// are the deep ones of HardPatterns.)
TEST(MatchPattern, AgreesWithTheGeneralSearchOnLongInputs) {
    std::mt19937 rng(78);
    for (int32 round = 0; round < 22; round++) {
        std::string pattern, text;
        const int32 elements = round < 20 ? 3 + int32(rng() % 40) : 200;
        for (int32 i = 0; i < elements; i++) {
            pattern += "ab[ab]."[rng() % 5 == 4 ? 4 : rng() % 3];
            if (pattern.back() == '[') pattern += "ab]";
            pattern += "*+?"[rng() % 3];
        }
        pattern += "c";
        for (int32 n = 1000 + int32(rng() % 2000); n > 0; n--) text += "aab"[rng() % 3];
        if (rng() % 2) text += "c";
        Pattern p(pattern);
        int32 end = -1;
        const int32 start = patternref::Find(p.holder.h, Bytes(text), int32(text.size()), 0, &end);
        const Found f = Match(p.holder.h, text, 0);
        ASSERT_EQ(f.offset, end) << "round " << round;
        ASSERT_EQ(f.before.size(), start < 0 ? text.size() : size_t(start)) << "round " << round;
    }
}

// ---- Tokens -------------------------------------------------------------------

// A cache in typed data, its handles freed at the end.
struct Cache {
    TokenizerCache c{};
    ~Cache() {
        for (HandleSlot slot : {c.delimiterOrder, c.operatorOrder, c.firstByteTable})
            if (slot.get()) DSDisposeHandle(slot.get());
    }
    std::vector<int32> Words(HandleSlot slot) const {
        UHandle h = slot.get();
        std::vector<int32> out;
        for (int32 i = 0; h && i < LoadI32(*h); i++) out.push_back(LoadI32(*h + 4 + 4 * i));
        return out;
    }
};

struct Step {
    std::string token;
    int32 index;
    int32 next;
    bool operator==(const Step &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Step &s) {
    return os << "{\"" << s.token << "\", " << s.index << ", " << s.next << "}";
}

Step Tokenize(const std::string &text, UHandle delimiters, UHandle operators, int32 offset, bool allowEmpty,
              TokenizerCache *cache, MgErr *err = nullptr) {
    auto *tokenize = RTSlot<TokenizeFn>("TokenizeString");
    Step s{"?", -9, -9};
    if (!tokenize) return s;
    uint32 input = 0, token = 0;
    SetString(&input, text);
    SetString(&token, "stale");
    const MgErr e = tokenize(reinterpret_cast<LStrHandle>(LoadHandleSlot(&input)), delimiters, operators, &offset,
                             allowEmpty, reinterpret_cast<LStrHandle>(LoadHandleSlot(&token)), &s.index, cache);
    if (err) *err = e;
    else EXPECT_EQ(e, mgNoErr);
    s.token = GetString(&token);
    s.next = offset;
    DSDisposeHandle(LoadHandleSlot(&input));
    DSDisposeHandle(LoadHandleSlot(&token));
    return s;
}

// Every token of the text, each call starting at the offset the last one
// gave, up to the call that gives no token or the end of the text.
std::vector<Step> AllTokens(const std::string &text, UHandle delimiters, UHandle operators, bool allowEmpty,
                            TokenizerCache *cache) {
    std::vector<Step> steps;
    int32 offset = 0;
    for (int32 guard = 0; guard < 100; guard++) {
        steps.push_back(Tokenize(text, delimiters, operators, offset, allowEmpty, cache));
        offset = steps.back().next;
        if (steps.back().index == -2 || offset < 0) break;
    }
    return steps;
}

struct TokenCase {
    const char *text;
    std::vector<std::string> delimiters;  // {"<ws>"}: no list, white space
    std::vector<std::string> operators;
    bool allowEmpty;
    std::vector<Step> steps;
};

const TokenCase kTokenCases[] = {
    {"a+b", {"<ws>"}, {"+", "%d"}, false, {{"a", -1, 1}, {"+", 0, 2}, {"b", -1, -1}}},
    {"1,,2", {","}, {}, false, {{"1", -1, 2}, {"2", -1, -1}}},
    {"1,,2", {","}, {}, true, {{"1", -1, 2}, {"", -1, 3}, {"2", -1, -1}}},
    {"1,", {","}, {}, true, {{"1", -1, 2}, {"", -1, -1}}},
    {"1,", {","}, {}, false, {{"1", -1, 2}, {"", -2, -1}}},
    {"-5", {"<ws>"}, {"-", "%d"}, false, {{"-", 0, 1}, {"5", 1, -1}}},
    {"-5", {"<ws>"}, {"%d"}, false, {{"-5", 0, -1}}},
    {"a-1", {"<ws>"}, {"-", "%d"}, false, {{"a", -1, 1}, {"-", 0, 2}, {"1", 1, -1}}},
    {"+7 -8", {"<ws>"}, {"+", "%d"}, false, {{"+", 0, 1}, {"7", 1, 2}, {"-8", 1, -1}}},
    {"  ab\tcd \n", {"<ws>"}, {}, false, {{"ab", -1, 5}, {"cd", -1, 8}, {"", -2, -1}}},
    {" a  b", {"<ws>"}, {}, true, {{"", -1, 1}, {"a", -1, 3}, {"", -1, 4}, {"b", -1, -1}}},
    // The longest delimiter is skipped, and empty ones never match.
    {"a,,b,c", {",", ",,", ""}, {}, true, {{"a", -1, 3}, {"b", -1, 5}, {"c", -1, -1}}},
    {"a;;;b", {";", ";;"}, {}, false, {{"a", -1, 3}, {"b", -1, -1}}},
    // The operator matching most bytes wins; an operator ends a token.
    {"a<=b<c", {"<ws>"}, {"<", "<=", ""}, false,
     {{"a", -1, 1}, {"<=", 1, 3}, {"b", -1, 4}, {"<", 0, 5}, {"c", -1, -1}}},
    {"x=1.5e3;y", {";"}, {"=", "%e"}, false, {{"x", -1, 1}, {"=", 0, 2}, {"1.5e3", 1, 7}, {"y", -1, -1}}},
    {"1.5e3", {"<ws>"}, {"%d", "%f"}, false, {{"1.5e3", 1, -1}}},
    {"ff 0x1F", {"<ws>"}, {"%x"}, false, {{"ff", 0, 2}, {"0", 0, 4}, {"x", -1, 5}, {"1F", 0, -1}}},
    {"101 12", {"<ws>"}, {"%b", "%O"}, false, {{"101", 0, 3}, {"12", 1, -1}}},
    {"_a1 9b", {"<ws>"}, {"%s"}, false, {{"_a1", 0, 3}, {"9", -1, 5}, {"b", 0, -1}}},
    {"f(x1,y)", {","}, {"%s(", ")", "%s"}, false,
     {{"f(", 0, 2}, {"x1", 2, 4}, {"y", 2, 6}, {")", 1, -1}}},
    // "%%" is a '%'; '%' before another byte, or at the end, is itself.
    {"5%%q", {"<ws>"}, {"%d%%", "%q", "%"}, false, {{"5%", 0, 2}, {"%q", 1, -1}}},
    {"9%", {"<ws>"}, {"%d%"}, false, {{"9%", 0, -1}}},
    // No number begins with a blank or with a sign and a blank.
    {"- 5", {","}, {"%d"}, false, {{"- ", -1, 2}, {"5", 0, -1}}},
    // Equal matches: the longer operator text, then the earlier one.
    {"12", {"<ws>"}, {"%d", "1%d"}, false, {{"12", 1, -1}}},
    {"12", {"<ws>"}, {"%x", "%d", "12"}, false, {{"12", 0, -1}}},
    {"aa", {"<ws>"}, {"a", "a"}, false, {{"a", 0, 1}, {"a", 0, -1}}},
    {"", {"<ws>"}, {"+"}, false, {{"", -2, -1}}},
    {"", {"<ws>"}, {"+"}, true, {{"", -1, -1}}},
};

UHandle ListOrNull(const std::unique_ptr<StrList> &list) { return list ? list->h : nullptr; }

std::unique_ptr<StrList> MakeList(const std::vector<std::string> &items) {
    if (items.size() == 1 && items[0] == "<ws>") return nullptr;
    return std::make_unique<StrList>(items);
}

// The same tokens without a cache, with one built by the first call and kept,
// and with a cache built for other lists.
TEST(TokenizeString, TokensWithAndWithoutACache) {
    StrList other({"x", "yy", "%d", "zz", "w"});
    for (const TokenCase &c : kTokenCases) {
        SCOPED_TRACE(c.text);
        auto delimiters = MakeList(c.delimiters);
        auto operators = MakeList(c.operators);
        EXPECT_EQ(AllTokens(c.text, ListOrNull(delimiters), ListOrNull(operators), c.allowEmpty, nullptr), c.steps);
        Cache cache;
        EXPECT_EQ(AllTokens(c.text, ListOrNull(delimiters), ListOrNull(operators), c.allowEmpty, &cache.c), c.steps);
        Cache stale;
        Tokenize("x", other.h, other.h, 0, false, &stale.c);
        EXPECT_EQ(AllTokens(c.text, ListOrNull(delimiters), ListOrNull(operators), c.allowEmpty, &stale.c), c.steps);
    }
}

TEST(TokenizeString, Offsets) {
    StrList ops({"+"});
    struct Case {
        int32 offset;
        bool allowEmpty;
        Step step;
    } cases[] = {
        {-1, false, {"", -2, -1}}, {-1, true, {"", -2, -1}}, {3, false, {"", -2, -1}},
        {3, true, {"", -1, -1}},   {99, true, {"", -1, -1}}, {1, false, {"+", 0, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tokenize("a+b", nullptr, ops.h, c.offset, c.allowEmpty, nullptr), c.step) << c.offset;
}

TEST(TokenizeString, CacheContents) {
    StrList delimiters({";", ",", ",,", ""});
    StrList operators({"b", "%d", "ab", "a", "%%"});
    Cache cache;
    Tokenize("a", delimiters.h, operators.h, 0, false, &cache.c);
    EXPECT_EQ(cache.Words(cache.c.delimiterOrder), (std::vector<int32>{3, 1, 2, 0}));
    EXPECT_EQ(cache.Words(cache.c.operatorOrder), (std::vector<int32>{4, 1, 3, 2, 0}));
    EXPECT_EQ(cache.c.percentOperators, 2);
    std::vector<int32> table = cache.Words(cache.c.firstByteTable);
    ASSERT_EQ(table.size(), 512u);
    std::vector<int32> expected(512, 0);
    expected['a'] = 3;
    expected['b'] = 5;
    expected[256 + ','] = 2;
    expected[256 + ';'] = 4;
    EXPECT_EQ(table, expected);
}

// A cache that is partly filled, or holds indexes outside the lists, is
// rebuilt before it is read.
TEST(TokenizeString, DamagedCachesAreRebuilt) {
    StrList delimiters({",", ";"});
    StrList operators({"+", "%d", "-"});
    const std::vector<Step> expected = AllTokens("a+1,-b;2", delimiters.h, operators.h, false, nullptr);

    auto damage = [](Cache &cache, int32 how) {
        switch (how) {
        case 0:  // one handle missing
            DSDisposeHandle(cache.c.operatorOrder.get());
            cache.c.operatorOrder = nullptr;
            break;
        case 1:  // an index past the list
            StoreI32(*cache.c.delimiterOrder.get() + 4, 1000);
            break;
        case 2:  // a table entry past the order
            StoreI32(*cache.c.firstByteTable.get() + 4 + 4 * '+', 77);
            break;
        case 3:  // a count word past the handle
            StoreI32(*cache.c.operatorOrder.get(), 1 << 20);
            break;
        case 4:  // a percent count past the list
            cache.c.percentOperators = 9;
            break;
        case 5:  // a table of the wrong size
            DSSetHandleSize(cache.c.firstByteTable.get(), 8);
            break;
        }
    };
    for (int32 how = 0; how < 6; how++) {
        Cache cache;
        Tokenize("a", delimiters.h, operators.h, 0, false, &cache.c);
        damage(cache, how);
        EXPECT_EQ(AllTokens("a+1,-b;2", delimiters.h, operators.h, false, &cache.c), expected) << how;
    }
}

// Lists whose counts pass their blocks, null elements and a null input.
TEST(TokenizeString, HostileLists) {
    DSHandle delimiters(DSNewHClr(12));
    StoreI32(*delimiters.h, 1000);  // two null elements fit
    StrList operators({"+"});
    StoreI32(*operators.h, 1 << 30);
    for (bool withCache : {false, true}) {
        Cache cache;
        EXPECT_EQ(AllTokens("a+b", delimiters.h, operators.h, false, withCache ? &cache.c : nullptr),
                  (std::vector<Step>{{"a", -1, 1}, {"+", 0, 2}, {"b", -1, -1}}));
    }
    StoreI32(*operators.h, 1);

    auto *tokenize = RTSlot<TokenizeFn>("TokenizeString");
    ASSERT_NE(tokenize, nullptr);
    int32 offset = 0, index = 5;
    uint32 token = 0;
    SetString(&token, "x");
    EXPECT_EQ(tokenize(nullptr, nullptr, nullptr, &offset, 0, reinterpret_cast<LStrHandle>(LoadHandleSlot(&token)),
                       &index, nullptr),
              mgNoErr);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(GetString(&token), "");

    // The token may be the input's own handle.
    SetString(&token, "ab cd");
    LStrHandle h = reinterpret_cast<LStrHandle>(LoadHandleSlot(&token));
    offset = 3;
    EXPECT_EQ(tokenize(h, nullptr, nullptr, &offset, 0, h, &index, nullptr), mgNoErr);
    EXPECT_EQ(GetString(&token), "cd");
    DSDisposeHandle(LoadHandleSlot(&token));
}

TEST(TokenizeString, MemoryFull) {
    auto *tokenize = RTSlot<TokenizeFn>("TokenizeString");
    ASSERT_NE(tokenize, nullptr);
    StrList operators({"+"});
    Cache cache;
    uint32 input = 0, token = 0;
    SetString(&input, "a+b");
    SetString(&token, "stale");
    auto call = [&](int32 *index) {
        int32 offset = 1;
        const MgErr err = tokenize(reinterpret_cast<LStrHandle>(LoadHandleSlot(&input)), nullptr, operators.h,
                                   &offset, 0, reinterpret_cast<LStrHandle>(LoadHandleSlot(&token)), index, &cache.c);
        EXPECT_EQ(offset, 2);
        return err;
    };
    // The cache cannot be built: the token still comes, read without it.
    int32 index = -9;
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(call(&index), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(GetString(&token), "+");
    EXPECT_EQ(index, 0);
    // The next call builds it.
    EXPECT_EQ(call(&index), mgNoErr);
    EXPECT_EQ(cache.Words(cache.c.operatorOrder), (std::vector<int32>{0}));

    // The token cannot grow: it is left empty.
    SetString(&token, "");
    MMInjectAllocFailure(kMMZoneDS, 1);
    EXPECT_EQ(call(&index), mgErrMemFull);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_EQ(GetString(&token), "");
    DSDisposeHandle(LoadHandleSlot(&input));
    DSDisposeHandle(LoadHandleSlot(&token));
}

}  // namespace
