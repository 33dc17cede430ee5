// The string layer: conversions, comparison, Pascal-string lists in handles,
// long-string lists, line-end conversion, wildcard matching, backslash codes
// and version text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/scopedlocale.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"

namespace {

// Checks the string routines by building inputs byte by byte, calling a routine and comparing its
// result with an expected value written out in the test. The Make and New helpers lay out Pascal
// strings, long strings and both list forms themselves, and the From and Read helpers take them
// apart again, so most expectations do not depend on the routines under test. Inputs that a
// routine may resize sit in handles, which the tests dispose of themselves or through the
// CPStrList fixture. Larger set-ups cover failing allocations, a list beyond the int32 range and a
// comparison with fnmatch.
QB_PLATFORM_TESTS(memory);

// The text must have at most 255 characters: the length goes into one byte, and the copy has 255
// bytes of room behind it. The 0xEE fill makes bytes behind the text differ from zero, so code
// that relies on a terminator would show.
std::vector<uint8> MakeP(const std::string &s) {
    std::vector<uint8> p(256, 0xEE);
    p[0] = uint8(s.size());
    memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

std::string FromP(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// An LStr in a buffer with room to spare for conversions into the same place.
std::vector<uint8> MakeL(const std::string &s) {
    // The count is stored in native byte order and gives the text's length without itself: "abc"
    // becomes the number 3 followed by three bytes, with no terminator.
    std::vector<uint8> b(4 + s.size() + 300, 0xEE);
    int32 n = int32(s.size());
    memcpy(b.data(), &n, 4);
    memcpy(b.data() + 4, s.data(), s.size());
    return b;
}

// The pointer looks into the vector's own storage, so it is good only while that vector lives and
// is not resized.
const LStr *AsL(const std::vector<uint8> &b) { return reinterpret_cast<const LStr *>(b.data()); }

// Reads an LStr through byte offsets: it may be unaligned.
std::string FromL(const LStr *l) {
    const char *b = reinterpret_cast<const char *>(l);
    int32 n;
    memcpy(&n, b, 4);
    return std::string(b + 4, size_t(n));
}

// Reduces a compare result to -1, 0 or 1, so that the tables can state an order without fixing the
// size of the difference.
int Sign(int32 v) { return (v > 0) - (v < 0); }

// ---------------------------------------------------------------------------
// Conversions

TEST(StringConversion, PascalAndCTruncatingAt255) {
    // The four lengths 0, 3, 255 and 300 lie on both sides of the limit of a length byte. For 300
    // the Pascal results are cut to the first 255 characters.
    const std::string s300(300, 'x');
    for (const std::string &s : {std::string(), std::string("abc"), std::string(255, 'y'), s300}) {
        const size_t cut = s.size() > 255 ? 255 : s.size();
        uint8 p[256];
        EXPECT_EQ(CToPStr(s.c_str(), p), int32(cut));
        EXPECT_EQ(FromP(p), s.substr(0, cut));

        std::vector<uint8> l = MakeL(s);
        uint8 q[256];
        EXPECT_EQ(LToPStr(AsL(l), q), int32(cut));
        EXPECT_EQ(FromP(q), s.substr(0, cut));

        // A C string has no length byte to limit it, so all 300 characters of the longest case
        // come through. With the terminator that takes 301 of the 400 bytes.
        char c[400];
        LToCStr(AsL(l), c);
        EXPECT_EQ(std::string(c), s);

        EXPECT_EQ(PToCStr(p, c), int32(cut));
        EXPECT_EQ(std::string(c), s.substr(0, cut));

        // Four bytes of count and at most 255 characters fit here, because p was already cut when
        // it was made.
        std::vector<uint8> l2(4 + 256);
        PToLStr(p, reinterpret_cast<LStrPtr>(l2.data()));
        EXPECT_EQ(FromL(AsL(l2)), s.substr(0, cut));
    }
    EXPECT_EQ(FromP(TempCToPStr(s300.c_str())), std::string(255, 'x'));
    EXPECT_EQ(FromP(TempCToPStr("temp")), "temp");
}

TEST(StringConversion, SameBufferInPlace) {
    uint8 buf[300];
    // Pascal to C and back.
    std::vector<uint8> p = MakeP("hello");
    // Six bytes are the length byte and the five letters. Nothing behind them is copied, so the
    // terminator checked next has to come from PToCStr.
    memcpy(buf, p.data(), 6);
    EXPECT_EQ(PToCStr(buf, reinterpret_cast<CStr>(buf)), 5);
    EXPECT_STREQ(reinterpret_cast<char *>(buf), "hello");
    EXPECT_EQ(CToPStr(reinterpret_cast<char *>(buf), buf), 5);
    EXPECT_EQ(FromP(buf), "hello");
    // Pascal to long and back: the length field overlaps the source.
    PToLStr(buf, reinterpret_cast<LStrPtr>(buf));
    // Here the text moved up from bytes 1 to 5 to bytes 4 to 8, while the new count covers bytes 0
    // to 3. The length byte has to be read and the text moved before the count is stored, or "hel"
    // would be overwritten.
    EXPECT_EQ(FromL(reinterpret_cast<LStr *>(buf)), "hello");
    // The way back moves the text down from byte 4 to byte 1, across the old count, so the count
    // must be read before the first byte is written.
    EXPECT_EQ(LToPStr(reinterpret_cast<LStr *>(buf), buf), 5);
    EXPECT_EQ(FromP(buf), "hello");
    PToLStr(buf, reinterpret_cast<LStrPtr>(buf));
    // The text now slides down onto its own count, and the terminator lands at byte 5, inside the
    // old text. The length must therefore be held elsewhere before the move.
    LToCStr(reinterpret_cast<LStr *>(buf), reinterpret_cast<CStr>(buf));
    EXPECT_STREQ(reinterpret_cast<char *>(buf), "hello");
}

TEST(StringConversion, LStrAtUnalignedAddress) {
    // The array starts on a multiple of 8, so buf + 1 is certain to be misaligned for an int32.
    // Without the alignment the test could meet an aligned address by chance and prove nothing.
    alignas(8) uint8 buf[64] = {};
    LStrPtr l = reinterpret_cast<LStrPtr>(buf + 1);
    PToLStr("xyz"_ps, l);
    int32 n;
    memcpy(&n, buf + 1, 4);
    EXPECT_EQ(n, 3);
    uint8 p[256];
    EXPECT_EQ(LToPStr(l, p), 3);
    EXPECT_EQ(FromP(p), "xyz");
}

// ---------------------------------------------------------------------------
// Copying and concatenation

TEST(StringCopy, PStrCpyAndNCpy) {
    uint8 d[256];
    std::vector<uint8> s = MakeP("abcdef");
    EXPECT_EQ(PStrCpy(d, s.data()), d);
    EXPECT_EQ(FromP(d), "abcdef");

    // The limit n counts the destination's bytes including the length byte. With n = 6 there is
    // room for five characters, "abcde"; n = 7 holds all of "abcdef"; n = 1 leaves just a length
    // byte of 0.
    struct Case {
        int32 n;
        const char *expect;
    } cases[] = {{100, "abcdef"}, {7, "abcdef"}, {6, "abcde"}, {3, "ab"}, {1, ""}};
    for (const Case &c : cases) {
        memset(d, 0xEE, sizeof d);
        EXPECT_EQ(PStrNCpy(d, s.data(), c.n), d);
        EXPECT_EQ(FromP(d), c.expect) << c.n;
        // The whole source takes 7 bytes, so the first byte that must stay untouched is byte n or
        // byte 7, whichever comes first. For n = 3 that is byte 3. For n = 100 it is byte 7, which
        // also shows that the rest of the room is not padded.
        EXPECT_EQ(d[std::min(c.n, 7)], 0xEE) << "wrote past n=" << c.n;
    }
    // A destination of no bytes is left alone.
    d[0] = 0xEE;
    PStrNCpy(d, s.data(), 0);
    EXPECT_EQ(d[0], 0xEE);
}

TEST(StringCopy, PStrCatTruncatesAt255) {
    struct Case {
        std::string a, b, expect;
    } cases[] = {
        {"ab", "cd", "abcd"},
        {"", "", ""},
        {std::string(200, 'a'), std::string(200, 'b'), std::string(200, 'a') + std::string(55, 'b')},
        {std::string(255, 'a'), "b", std::string(255, 'a')},
        {std::string(254, 'a'), "bc", std::string(254, 'a') + "b"},
    };
    // The result is the joined length after cutting: 200 and 200 characters give 255, with 55
    // taken from the second string. A destination that is already full stays as it is and gives
    // 255.
    for (const Case &c : cases) {
        std::vector<uint8> a = MakeP(c.a), b = MakeP(c.b);
        EXPECT_EQ(PStrCat(a.data(), b.data()), int32(c.expect.size()));
        EXPECT_EQ(FromP(a.data()), c.expect);
    }
    // Source and destination are the same string, so storing the new length 4 too early would also
    // change how much is to be copied.
    std::vector<uint8> self = MakeP("xy");
    EXPECT_EQ(PStrCat(self.data(), self.data()), 4);
    EXPECT_EQ(FromP(self.data()), "xyxy");
}

// Builds a long string in a new handle that the caller must dispose of. The spare bytes enlarge
// the block but not the count, so the handle's size can exceed 4 plus the text's length.
LStrHandle NewLStrHandle(const std::string &s, int32 spare = 0) {
    UHandle h = AZNewHandle(int32(4 + s.size()) + spare);
    int32 n = int32(s.size());
    memcpy(*h, &n, 4);
    memcpy(*h + 4, s.data(), s.size());
    return reinterpret_cast<LStrHandle>(h);
}

void DisposeL(LStrHandle h) { AZDisposeHandle(reinterpret_cast<UHandle>(h)); }
// Takes a void pointer so that long-string and list handles can both be passed without a cast at
// each call.
int32 HSize(void *h) { return AZGetHandleSize(static_cast<UHandle>(h)); }

TEST(StringCopy, LStrCatGrowsAndSizes) {
    std::vector<uint8> tail = MakeL("world");

    LStrHandle h = NewLStrHandle("hello ");
    EXPECT_EQ(LStrCat(h, AsL(tail)), mgNoErr);
    EXPECT_EQ(FromL(*h), "hello world");
    // The block ends exactly behind the text: 4 bytes of count and 11 characters.
    EXPECT_EQ(HSize(h), 4 + 11);
    DisposeL(h);

    // The efficient form keeps spare room and never shrinks.
    h = NewLStrHandle("hello ", 50);
    // The block has 60 bytes and the joined string needs 15, so it fits without any change of
    // size.
    EXPECT_EQ(LStrCatEfficient(h, AsL(tail)), mgNoErr);
    EXPECT_EQ(FromL(*h), "hello world");
    EXPECT_EQ(HSize(h), 4 + 6 + 50);
    // LStrCat trims the spare room.
    EXPECT_EQ(LStrCat(h, AsL(tail)), mgNoErr);
    EXPECT_EQ(FromL(*h), "hello worldworld");
    EXPECT_EQ(HSize(h), 4 + 16);
    DisposeL(h);

    // A join too large for any block fails and leaves the string as it was.
    // The source claims a huge length; it is never read.
    for (int32 claimed : {INT32_MAX - 12, INT32_MAX}) {
        // Both claimed lengths are too large but take different paths. With INT32_MAX - 12 the
        // total of 4 + 6 + claimed is INT32_MAX - 2, which still fits an int32 though no block can
        // have that size. With INT32_MAX the sum itself would overflow.
        h = NewLStrHandle("hello ");
        std::vector<uint8> huge = MakeL("");
        memcpy(huge.data(), &claimed, 4);
        EXPECT_EQ(LStrCat(h, AsL(huge)), mgErrMemFull) << claimed;
        EXPECT_EQ(FromL(*h), "hello ");
        EXPECT_EQ(HSize(h), 10);
        DisposeL(h);
    }
    MMClearMemFullInfo();

    // Appending a string to itself, where growing may move the block.
    h = NewLStrHandle(std::string(1000, 'z'));
    // The argument *h is evaluated before the call, so it holds the block's old address. If
    // growing moves the block, the text must be taken from the new place, and the count to append
    // is the old 1000, not the new 2000.
    EXPECT_EQ(LStrCat(h, *h), mgNoErr);
    EXPECT_EQ(FromL(*h), std::string(2000, 'z'));
    DisposeL(h);
}

// ---------------------------------------------------------------------------
// Comparison

struct CmpCase {
    std::string a, b;
    int exact;     // sign of the case-sensitive compare
    int caseless;  // sign of the caseless compare
};

// One table serves Pascal and long strings. "Zeta" and "alpha" change order between the compares:
// 'Z' is 0x5A and below 'a' at 0x61, but lowered 'z' is above 'a'. The last row passes its length
// of 3 explicitly, so that the zero byte is part of the text and the third byte decides.
const CmpCase kCmpCases[] = {
    {"abc", "abc", 0, 0},
    {"abc", "abcd", -1, -1},
    {"abcd", "abc", 1, 1},
    {"", "", 0, 0},
    {"", "a", -1, -1},
    {"ABC", "abd", -1, -1},  // lowered 'c' < 'd'
    {"ABC", "abc", -1, 0},
    {"abc", "ABC", 1, 0},
    {"Zeta", "alpha", -1, 1},
    {"\x80", "\x7F", 1, 1},  // unsigned: 0x80 > 0x7F
    {"a\xFF", "a\x01", 1, 1},
    {std::string("a\0b", 3), std::string("a\0c", 3), -1, -1},
};

TEST(StringCompare, PascalAndLong) {
    for (const CmpCase &c : kCmpCases) {
        std::vector<uint8> pa = MakeP(c.a), pb = MakeP(c.b);
        EXPECT_EQ(Sign(PStrCmp(pa.data(), pb.data())), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(PStrCaseCmp(pa.data(), pb.data())), c.caseless) << c.a << " / " << c.b;
        EXPECT_EQ(PStrEqual(pa.data(), pb.data()), c.exact == 0);
        EXPECT_EQ(PStrCaseEqual(pa.data(), pb.data()), c.caseless == 0);
        // These two compares take the addresses of string pointers rather than the strings, the
        // form in which qsort hands over the elements of a pointer array.
        ConstPStr ppa = pa.data(), ppb = pb.data();
        EXPECT_EQ(Sign(PPStrCmp(&ppa, &ppb)), c.exact);
        EXPECT_EQ(Sign(PPStrCaseCmp(&ppa, &ppb)), c.caseless);

        std::vector<uint8> la = MakeL(c.a), lb = MakeL(c.b);
        EXPECT_EQ(Sign(LStrCmp(AsL(la), AsL(lb))), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(LStrCaseCmp(AsL(la), AsL(lb))), c.caseless) << c.a << " / " << c.b;
    }
    // The caseless compare returns the difference of the lowered bytes.
    EXPECT_EQ(PStrCaseCmp("ABC"_ps, "abd"_ps), 'c' - 'd');
    EXPECT_EQ(PStrCmp("\x80"_ps, "\x7F"_ps), 1);
}

TEST(StringCompare, PPStrCmpSortsPointers) {
    ConstPStr items[] = {"pear"_ps, "apple"_ps, "kiwi"_ps, "Apple"_ps};
    // Only the four pointers change place; the literals they point to stay put. "Apple" comes
    // first because 'A' is below 'a' in the case-sensitive order.
    qsort(items, 4, sizeof items[0], PPStrCmp);
    EXPECT_EQ(FromP(items[0]), "Apple");
    EXPECT_EQ(FromP(items[1]), "apple");
    EXPECT_EQ(FromP(items[2]), "kiwi");
    EXPECT_EQ(FromP(items[3]), "pear");
    // "Apple" and "apple" are equal to this compare, and qsort promises no order among equal
    // elements, so items 0 and 1 are left unchecked.
    qsort(items, 4, sizeof items[0], PPStrCaseCmp);
    EXPECT_EQ(FromP(items[2]), "kiwi");
    EXPECT_EQ(FromP(items[3]), "pear");
}

TEST(StringCompare, StrNCaseCmp) {
    // At most n characters count, and the compare also stops at a terminator. "Hello" and "help"
    // agree for n = 3 and differ at the fourth character, 'l' before 'p'. "ab" is below "abc" for
    // n = 3 because its terminator meets 'c'. With n = 0 even "x" and "y" are equal.
    struct Case {
        const char *a, *b;
        int32 n;
        int sign;
    } cases[] = {
        {"Hello", "hELLO", 5, 0},  {"Hello", "help", 3, 0},    {"Hello", "help", 4, -1},
        {"abc", "abc", 10, 0},     {"ab", "abc", 3, -1},       {"abc", "ab", 3, 1},
        {"ab", "abc", 2, 0},       {"", "", 5, 0},             {"x", "y", 0, 0},
        {"\xE9", "\x41", 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Sign(StrNCaseCmp(c.a, c.b, c.n)), c.sign) << c.a << " / " << c.b << " n=" << c.n;
        EXPECT_EQ(StrNCaseEqual(c.a, c.b, c.n), c.sign == 0);
    }
}

TEST(StringCompare, BlockCmp) {
    // The third byte decides, taken as unsigned: 0x80 is above 0x7F. The fourth bytes, 4 and 9,
    // would give the opposite answer and so show that the compare stops at the first difference.
    const uint8 a[] = {1, 2, 0x80, 4}, b[] = {1, 2, 0x7F, 9};
    EXPECT_EQ(BlockCmp(a, b, 2), 0);
    EXPECT_EQ(BlockCmp(a, b, 4), 1);
    EXPECT_EQ(BlockCmp(b, a, 4), -1);
    EXPECT_EQ(BlockCmp(a, b, 0), 0);
}

// ---------------------------------------------------------------------------
// Pascal-string lists

std::vector<uint8> MakeCPStrBytes(const std::vector<std::string> &items) {
    // A list is an int32 count followed by the strings, each a length byte and its text, packed
    // without padding. {"a", "bb"} takes 4 + 2 + 3 = 9 bytes. Each item must have at most 255
    // characters.
    std::vector<uint8> b(4);
    int32 n = int32(items.size());
    memcpy(b.data(), &n, 4);
    for (const std::string &s : items) {
        b.push_back(uint8(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// The caller owns the handle. Spare bytes lie behind the last string, where the count does not
// reach them.
CPStrHandle NewCPStr(const std::vector<std::string> &items, int32 spare = 0) {
    std::vector<uint8> b = MakeCPStrBytes(items);
    UHandle h = AZNewHandle(int32(b.size()) + spare);
    memcpy(*h, b.data(), b.size());
    return reinterpret_cast<CPStrHandle>(h);
}

// Walks the list itself instead of calling CPStrIndex, so a mistake in that routine cannot hide in
// the expected values. Each step passes the length byte and the text.
std::vector<std::string> ReadCPStr(const CPStr *list) {
    int32 n;
    memcpy(&n, list, 4);
    std::vector<std::string> out;
    const uint8 *p = reinterpret_cast<const uint8 *>(list) + 4;
    for (int32 i = 0; i < n; i++) {
        out.push_back(FromP(p));
        p += p[0] + 1;
    }
    return out;
}

using Strings = std::vector<std::string>;

// Holds one list for a test and disposes of it at the end. Tests that loop over cases call Make
// again for each case, which first drops the previous list.
class CPStrList : public ::testing::Test {
protected:
    void Make(const Strings &items, int32 spare = 0) {
        Dispose();
        h_ = NewCPStr(items, spare);
    }
    void TearDown() override { Dispose(); }
    void Dispose() {
        if (h_) AZDisposeHandle(reinterpret_cast<UHandle>(h_));
        // The null marks that there is nothing to dispose of, so that a later Make or TearDown
        // does not dispose of the same handle twice.
        h_ = nullptr;
    }
    Strings Items() const { return ReadCPStr(*h_); }
    int32 Size() const { return HSize(h_); }
    CPStrHandle h_ = nullptr;
};

TEST_F(CPStrList, SizeAndIndexClamping) {
    Make({"one", "", "three"});
    // The count takes 4 bytes, "one" 4, the empty string 1 for its length byte alone, and "three"
    // 6, which makes 15.
    EXPECT_EQ(CPStrSize(*h_), 4 + 4 + 1 + 6);
    // An index below 0 gives the first string and one past the end gives the last, even at the far
    // end of the int32 range.
    struct Case {
        int32 i;
        const char *expect;
    } cases[] = {{0, "one"}, {1, ""}, {2, "three"}, {3, "three"}, {1000, "three"}, {-1, "one"}, {INT32_MIN, "one"}};
    for (const Case &c : cases) EXPECT_EQ(FromP(CPStrIndex(h_, c.i)), c.expect) << c.i;
}

TEST_F(CPStrList, InsertClampsAndSizesExactly) {
    // An insertion has one more valid place than the list has strings. With two strings index 2
    // appends, 99 is taken as 2 and -7 as 0.
    struct Case {
        int32 i;
        Strings expect;
    } cases[] = {
        {0, {"new", "a", "b"}}, {1, {"a", "new", "b"}}, {2, {"a", "b", "new"}},
        {99, {"a", "b", "new"}}, {-7, {"new", "a", "b"}},
    };
    for (const Case &c : cases) {
        Make({"a", "b"});
        EXPECT_EQ(CPStrInsert(h_, "new"_ps, c.i), mgNoErr);
        EXPECT_EQ(Items(), c.expect) << c.i;
        EXPECT_EQ(Size(), CPStrSize(*h_));
    }
    // Into an empty list.
    Make({});
    // With no strings the one possible place is 0, so the index 5 is brought down to it.
    EXPECT_EQ(CPStrInsert(h_, "x"_ps, 5), mgNoErr);
    EXPECT_EQ(Items(), Strings{"x"});
    // A 255-character string.
    std::vector<uint8> big = MakeP(std::string(255, 'q'));
    EXPECT_EQ(CPStrInsert(h_, big.data(), 0), mgNoErr);
    EXPECT_EQ(Items(), (Strings{std::string(255, 'q'), "x"}));
    // The count takes 4 bytes, the longest possible string 255 + 1, and "x" 2.
    EXPECT_EQ(Size(), 4 + 256 + 2);
}

TEST_F(CPStrList, InsertEfficientKeepsSpareRoom) {
    Make({"a"}, 20);
    // The block has 4 + 2 + 20 = 26 bytes. Adding "bc" needs 3 more than the 6 in use, so 9 bytes
    // suffice and no growth is needed.
    const int32 start = Size();
    EXPECT_EQ(CPStrInsertEfficient(h_, "bc"_ps, 1, 0), mgNoErr);
    EXPECT_EQ(Items(), (Strings{"a", "bc"}));
    EXPECT_EQ(Size(), start);  // fitted in the spare room
    // Without room it grows to the exact need.
    Make({"a"});
    EXPECT_EQ(CPStrInsertEfficient(h_, "bc"_ps, 1, 0), mgNoErr);
    EXPECT_EQ(Size(), CPStrSize(*h_));
    // exact set trims spare room.
    Make({"a"}, 20);
    EXPECT_EQ(CPStrInsertEfficient(h_, "bc"_ps, 0, 1), mgNoErr);
    EXPECT_EQ(Items(), (Strings{"bc", "a"}));
    EXPECT_EQ(Size(), CPStrSize(*h_));
}

TEST_F(CPStrList, InsertAndReplaceWithOwnElement) {
    Make({std::string(200, 'a'), "b"});
    // CPStrIndex returns a pointer into the list's own block. The insertion may move that block
    // while growing it, so the routine has to find or save the string's text before the old
    // address goes stale.
    EXPECT_EQ(CPStrInsert(h_, CPStrIndex(h_, 0), 2), mgNoErr);
    EXPECT_EQ(Items(), (Strings{std::string(200, 'a'), "b", std::string(200, 'a')}));
    // Replacing "b" by the 200-character string grows the element from 2 bytes to 201 while the
    // source lies in the same block.
    EXPECT_EQ(CPStrReplace(h_, CPStrIndex(h_, 0), 1), mgNoErr);
    EXPECT_EQ(Items(), (Strings{std::string(200, 'a'), std::string(200, 'a'), std::string(200, 'a')}));
    EXPECT_EQ(CPStrReplace(h_, CPStrIndex(h_, 0), 0), mgNoErr);
    EXPECT_EQ(Items()[0], std::string(200, 'a'));
}

TEST_F(CPStrList, RemoveClampsAndSizesExactly) {
    struct Case {
        // Removal addresses existing strings, so 50 means the last one and -3 the first. The 8
        // spare bytes given to Make must be gone afterwards.
        int32 i;
        Strings expect;
    } cases[] = {{0, {"b", "c"}}, {1, {"a", "c"}}, {2, {"a", "b"}}, {50, {"a", "b"}}, {-3, {"b", "c"}}};
    for (const Case &c : cases) {
        Make({"a", "b", "c"}, 8);
        EXPECT_EQ(CPStrRemove(h_, c.i), h_);
        EXPECT_EQ(Items(), c.expect) << c.i;
        EXPECT_EQ(Size(), CPStrSize(*h_));
    }
    Make({"only"});
    // Taking away the last string leaves a valid empty list, which is a count of 0 in a block of 4
    // bytes.
    CPStrRemove(h_, 0);
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Size(), 4);
}

TEST_F(CPStrList, ReplaceLongerShorterEqual) {
    // The number of strings stays the same, so index 9 replaces the last string instead of
    // appending. The tail has to shift either way: the list starts with 13 bytes, "longer!" takes
    // it to 18 and the empty string down to 11.
    struct Case {
        int32 i;
        std::string s;
        Strings expect;
    } cases[] = {
        {1, "longer!", {"aa", "longer!", "cc"}},
        {1, "", {"aa", "", "cc"}},
        {1, "xx", {"aa", "xx", "cc"}},
        {-4, "first", {"first", "bb", "cc"}},
        {9, "z", {"aa", "bb", "z"}},
    };
    for (const Case &c : cases) {
        Make({"aa", "bb", "cc"});
        std::vector<uint8> s = MakeP(c.s);
        EXPECT_EQ(CPStrReplace(h_, s.data(), c.i), mgNoErr);
        EXPECT_EQ(Items(), c.expect) << c.i << " " << c.s;
        EXPECT_EQ(Size(), CPStrSize(*h_));
    }
}

TEST_F(CPStrList, ClearLeavesOneEmptyString) {
    Make({"a", "bb", "ccc"});
    EXPECT_EQ(CPStrClear(h_), h_);
    EXPECT_EQ(Items(), Strings{""});
    // A cleared list still has one string, the empty one: 4 bytes of count and a length byte of 0.
    // Clearing a list without strings therefore has to grow its block from 4 bytes to 5.
    EXPECT_EQ(Size(), 5);
    // From a bare 4-byte empty list too.
    Make({});
    CPStrClear(h_);
    EXPECT_EQ(Items(), Strings{""});
}

// Every routine that grows or copies a string returns the memory manager's
// error when an allocation fails and leaves the string or list as it was.
TEST(StringAllocFailure, GrowingRoutinesLeaveTheirInputs) {
    struct Case {
        const char *what;
        bool isList;             // the input is a CPStr, else an LStr
        Strings input;           // the list, or one element: the LStr's text
        int32 spare;             // bytes of spare room behind the input
        MgErr (*op)(UHandle h);  // the routine under test on the input
        Strings after;           // the input after a successful call
    };
    // Static storage lets the lambdas below name it without capturing it. A lambda with a capture
    // would not convert to the plain function pointer in op.
    static const std::vector<uint8> tail = MakeL(" world");
    const Case cases[] = {
        {"LStrCat", false, {"hello"}, 0,
         [](UHandle h) { return LStrCat(reinterpret_cast<LStrHandle>(h), AsL(tail)); }, {"hello world"}},
        {"LStrCatEfficient", false, {"hello"}, 0,
         [](UHandle h) { return LStrCatEfficient(reinterpret_cast<LStrHandle>(h), AsL(tail)); },
         {"hello world"}},
        {"LStrCat of itself", false, {"hello"}, 0,
         [](UHandle h) { return LStrCat(reinterpret_cast<LStrHandle>(h), reinterpret_cast<LStr *>(*h)); },
         {"hellohello"}},
        {"CPStrInsert", true, {"a", "bb"}, 0,
         [](UHandle h) { return CPStrInsert(reinterpret_cast<CPStrHandle>(h), "ccc"_ps, 1); }, {"a", "ccc", "bb"}},
        {"CPStrInsertEfficient without room", true, {"a"}, 2,
         [](UHandle h) { return CPStrInsertEfficient(reinterpret_cast<CPStrHandle>(h), "ccc"_ps, 0, 0); },
         {"ccc", "a"}},
        {"CPStrInsert of its own element", true, {"a", "bb"}, 0,
         [](UHandle h) {
             // The element's address is taken inside the operation, from the block that this very
             // run has built.
             auto list = reinterpret_cast<CPStrHandle>(h);
             return CPStrInsert(list, CPStrIndex(list, 1), 0);
         },
         {"bb", "a", "bb"}},
        {"CPStrReplace with a longer string", true, {"a", "bb"}, 0,
         [](UHandle h) { return CPStrReplace(reinterpret_cast<CPStrHandle>(h), "longer"_ps, 0); },
         {"longer", "bb"}},
        // CPStrClear answers with the handle only: an empty list stays empty.
        {"CPStrClear of an empty list", true, {}, 0,
         [](UHandle h) -> MgErr {
             // The handle comes back whether or not the clearing worked, so failure is read from
             // the list: if it is still empty, the block could not grow and an error is made up
             // for the caller to check.
             auto list = reinterpret_cast<CPStrHandle>(h);
             CPStrClear(list);
             return ReadCPStr(*list).empty() ? mgErrMemFull : mgNoErr;
         },
         {""}},
    };
    for (const Case &c : cases) {
        // Every run builds its own input and disposes of it, so no run sees what a failed one left
        // behind.
        ExpectAllocFailuresHandled(c.what, [&](AllocFailureRun &run) {
            UHandle h = c.isList ? reinterpret_cast<UHandle>(NewCPStr(c.input, c.spare))
                                 : reinterpret_cast<UHandle>(NewLStrHandle(c.input[0], c.spare));
            int32 size = AZGetHandleSize(h);
            // Just the operation lies between Arm and Disarm. Building the input comes before, and
            // reading and disposing of it after, so the window holds no allocations made by the
            // test's own helpers.
            run.Arm();
            MgErr err = c.op(h);
            run.Disarm();
            Strings now = c.isList ? ReadCPStr(reinterpret_cast<CPStr *>(*h))
                                   : Strings{FromL(reinterpret_cast<LStr *>(*h))};
            EXPECT_EQ(now, err ? c.input : c.after);
            if (err) {
                // Equal contents would not reveal a block that had been resized before the
                // failure, so the size is compared as well.
                EXPECT_EQ(AZGetHandleSize(h), size);
            }
            AZDisposeHandle(h);
            return err;
        });
    }
}

// A list of 2^23 strings of 255 bytes: 4 + 2^31 bytes, more than an int32
// counts and more than any handle holds. Every byte behind the count is
// 0xFF (each string is a length byte 255 and 255 bytes 0xFF), so one 1 MiB
// block of 0xFF bytes mapped read-only 2048 times behind a private first MiB
// carries the whole list in 2 MiB of memory. A routine that writes into the
// shared part faults.
class HugeList {
public:
    static constexpr size_t kChunk = size_t(1) << 20;
    static constexpr int32 kCount = 1 << 23;
    // The strings take 2^23 times 256 bytes, which is 2^31 or 2048 chunks. The 4-byte count pushes
    // the end 4 bytes into one more chunk, hence 2049.
    static constexpr size_t kTotal = kChunk * 2049;

    HugeList() {
        // Reserves one unbroken range of addresses without access rights. The fixed mappings below
        // then replace parts of this range and cannot land on memory that something else uses.
        void *base = mmap(nullptr, kTotal, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<uint8 *>(base);
        int fd = memfd_create("list", 0);
        // The new file has no length. It must be sized before it is filled, because touching a
        // mapping beyond the file's end raises a bus error.
        bool ok = fd >= 0 && ftruncate(fd, off_t(kChunk)) == 0;
        if (ok) {
            // A short-lived writable view fills the shared pages. The bytes stay in the file when
            // this view is unmapped, and the read-only views show them.
            void *fill = mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ok = fill != MAP_FAILED;
            if (ok) {
                memset(fill, 0xFF, kChunk);
                munmap(fill, kChunk);
            }
        }
        // The first chunk is separate memory with write access because the count has to differ
        // from the 0xFF bytes. Changes here do not reach the shared chunks.
        ok = ok && mmap(base_, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
                       base_;
        for (size_t k = 1; ok && k < kTotal / kChunk; k++)
            ok = mmap(base_ + k * kChunk, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == base_ + k * kChunk;
        // The mappings keep the file's memory alive on their own, so the descriptor is no longer
        // needed.
        if (fd >= 0) close(fd);
        // After a failure master_ stays null and ready() gives false, while base_ is already set,
        // so the destructor still gives the address range back.
        if (!ok) return;
        // The fill comes before the count, since it covers the first 4 bytes too. With the count
        // in place, the byte behind it is the length 255 of the first string.
        memset(base_, 0xFF, kChunk);
        int32 count = kCount;
        memcpy(base_, &count, 4);
        master_ = base_;
    }
    ~HugeList() {
        // One call over the whole range removes the reservation together with every chunk mapped
        // into it.
        if (base_) munmap(base_, kTotal);
    }
    // A copy would unmap the same range a second time.
    HugeList(const HugeList &) = delete;
    HugeList &operator=(const HugeList &) = delete;
    bool ready() const { return master_ != nullptr; }
    // A handle for the list routines: a master pointer holding the list's
    // address. It is no memory-manager handle, so a routine that gets as far
    // as resizing it reports a bad handle.
    CPStrHandle handle() { return reinterpret_cast<CPStrHandle>(&master_); }
    int32 StoredCount() const {
        int32 n;
        memcpy(&n, base_, 4);
        return n;
    }

private:
    uint8 *base_ = nullptr;
    UPtr master_ = nullptr;
};

// Sizes of a list that pass INT32_MAX are refused as memory full, never
// wrapped into a negative size that skips the resize and writes past the
// block.
TEST(CPStrAssertions, ListSizeBeyondInt32IsRefused) {
    HugeList list;
    if (!list.ready()) GTEST_SKIP() << "cannot map the list";
    CPStrHandle h = list.handle();
    // Each call walks 2^23 elements, so the test keeps to one call per routine.
    EXPECT_EQ(CPStrSize(*h), INT32_MAX);
    // The true size is 2^31 + 4 = 2147483652, five more than INT32_MAX, so the size reported above
    // is held at the limit instead of wrapping to a negative number.
    uint8 longest[256];
    memset(longest, 'x', sizeof longest);
    longest[0] = 255;
    EXPECT_EQ(CPStrInsertEfficient(h, longest, 0, 0), mgErrMemFull);
    // The shorter string would bring the list down by 250 bytes to 2147483402, which fits an int32
    // again. It is refused all the same, because the list does not fit as it stands.
    EXPECT_EQ(CPStrReplace(h, "short"_ps, 0), mgErrMemFull);
    {
        // CPStrRemove returns just the handle, so the refusal shows in the assertion's text. The
        // test must outlive that assertion to read it.
        ContinueAfterAssert keep;
        testing::internal::CaptureStderr();
        EXPECT_EQ(CPStrRemove(h, 0), h);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), ::testing::HasSubstr("Failure listFitsAHandle"));
    }
    // The count sits in the writable chunk, where a change would not fault, so it needs a check of
    // its own.
    EXPECT_EQ(list.StoredCount(), HugeList::kCount);
}

TEST(CPStrCompare, ElementwiseThenCount) {
    // The first differing string decides, whatever the counts: {"b"} is above {"a", "z"}. The
    // count matters when one list is the beginning of the other, and then the shorter list is the
    // lower one.
    struct Case {
        Strings a, b;
        int sign;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}, 0},   {{"a", "b"}, {"a", "c"}, -1}, {{"a"}, {"a", "b"}, -1},
        {{"a", "b"}, {"a"}, 1},        {{}, {}, 0},                  {{"b"}, {"a", "z"}, 1},
        {{"\x80"}, {"\x7F"}, 1},
    };
    for (const Case &c : cases) {
        std::vector<uint8> a = MakeCPStrBytes(c.a), b = MakeCPStrBytes(c.b);
        const CPStr *pa = reinterpret_cast<const CPStr *>(a.data());
        const CPStr *pb = reinterpret_cast<const CPStr *>(b.data());
        EXPECT_EQ(Sign(CPStrCmp(pa, pb)), c.sign);
        EXPECT_EQ(CPStrEqual(pa, pb), c.sign == 0);
    }
}

TEST(CPStrAssertions, NullHandlesAndStrings) {
    // The calls below fail assertions on purpose. Execution has to go on past them so that the
    // value each routine falls back to can be checked.
    ContinueAfterAssert keep;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CPStrIndex(nullptr, 0), nullptr);
    EXPECT_EQ(CPStrInsert(nullptr, "x"_ps, 0), mgErrArg);
    // This is the second kind of missing list: the handle itself is valid, but the master pointer
    // it leads to is null.
    UPtr nullBlock = nullptr;
    CPStrHandle empty = reinterpret_cast<CPStrHandle>(&nullBlock);
    EXPECT_EQ(CPStrReplace(empty, "x"_ps, 0), mgErrArg);
    EXPECT_EQ(CPStrRemove(nullptr, 0), nullptr);
    EXPECT_EQ(CPStrClear(empty), empty);
    CPStrHandle h = NewCPStr({"a"});
    // Here the list is good and the string is missing. The call is refused before the list
    // changes, as the next line confirms.
    EXPECT_EQ(CPStrInsert(h, nullptr, 0), mgErrArg);
    EXPECT_EQ(ReadCPStr(*h), Strings{"a"});
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
    h = NewCPStr({});
    EXPECT_EQ(CPStrReplace(h, "x"_ps, 0), mgErrArg);  // an empty list has nothing to replace
    EXPECT_EQ(CPStrRemove(h, 0), h);
    EXPECT_EQ(HSize(h), 4);
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
    EXPECT_EQ(StrHConvertToNative(nullptr, 0, 1), mgErrArg);
    EXPECT_EQ(CLStrIndex(nullptr, 0), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("strings"), std::string::npos);
}

TEST(CPStrAssertionsDeathTest, NullHandleAborts) {
    // In this style the child process runs the test program afresh instead of continuing from a
    // fork, which is the dependable way when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression, so the star is escaped to match the assertion's own
    // text, "h && *h".
    EXPECT_DEATH(CPStrIndex(nullptr, 0), "h && \\*h");
}

// ---------------------------------------------------------------------------
// Long-string lists

// A CLStr image: count and lengths in the given byte order, strings padded.
std::vector<uint8> MakeCLStrBytes(const Strings &items, bool bigEndian, bool padLast = true) {
    // Writes one number in the chosen byte order. Big-endian puts the high byte first, so 9
    // becomes 0, 0, 0, 9.
    auto put = [&](std::vector<uint8> &b, int32 v) {
        uint8 w[4];
        if (bigEndian) {
            w[0] = uint8(uint32(v) >> 24), w[1] = uint8(uint32(v) >> 16), w[2] = uint8(uint32(v) >> 8), w[3] = uint8(v);
        } else {
            memcpy(w, &v, 4);
        }
        b.insert(b.end(), w, w + 4);
    };
    std::vector<uint8> b;
    put(b, int32(items.size()));
    for (size_t k = 0; k < items.size(); k++) {
        const std::string &s = items[k];
        put(b, int32(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        // Zeros fill each string up to a multiple of 4 from the start of the image, which keeps
        // the next length aligned: "abcde" gets three. Without padLast the image ends directly
        // behind the last character.
        if (padLast || k + 1 < items.size())
            while (b.size() % 4) b.push_back(0);
    }
    return b;
}

TEST(CLStrList, IndexSkipsPaddedStrings) {
    const Strings items = {"", "a", "abcd", "abcde", "xy"};
    std::vector<uint8> b = MakeCLStrBytes(items, false);
    const CLStr *list = reinterpret_cast<const CLStr *>(b.data());
    for (int32 i = 0; i < 5; i++) EXPECT_EQ(FromL(CLStrIndex(list, i)), items[size_t(i)]) << i;
    EXPECT_EQ(FromL(CLStrIndex(list, 17)), "xy");
    EXPECT_EQ(FromL(CLStrIndex(list, -2)), "");
    // Item 3 lies behind the count (4), the empty string (a length of 4 bytes), "a" (4 + 1 + 3 of
    // padding) and "abcd" (4 + 4), which is at byte 24.
    EXPECT_EQ(reinterpret_cast<const uint8 *>(CLStrIndex(list, 3)) - b.data(), 4 + 4 + 8 + 8);
}

TEST(CLStrList, StdToCLStrConvertsStoredForm) {
    const Strings items = {"Help text", "", "more"};
    std::vector<uint8> stored = MakeCLStrBytes(items, true, false);
    UHandle h = nullptr;
    ASSERT_EQ(AZPtrToHand(stored.data(), &h, int32(stored.size())), mgNoErr);
    // The conversion works in place and returns the same handle. The count and the lengths change
    // byte order, while text, padding and block size stay, so the whole block can be compared with
    // the native image.
    EXPECT_EQ(StdToCLStr(h), h);
    std::vector<uint8> native = MakeCLStrBytes(items, false, false);
    EXPECT_EQ(std::vector<uint8>(*h, *h + AZGetHandleSize(h)), native);
    const CLStr *list = reinterpret_cast<const CLStr *>(*h);
    EXPECT_EQ(FromL(CLStrIndex(list, 2)), "more");
    AZDisposeHandle(h);
}

TEST(CLStrList, StdToCLStrRefusesListsThatDoNotFit) {
    // The good image has 20 bytes: the count 2, the length 3 with "abc" and one zero, then the
    // length 2 with "de" and two zeros. A count of 3 would need another length at byte 20, where
    // the block ends. Cutting 3 bytes leaves 17, one short of the text "de".
    std::vector<uint8> good = MakeCLStrBytes({"abc", "de"}, true);
    struct Case {
        const char *what;
        std::vector<uint8> bytes;
    } cases[] = {
        {"short header", {0, 0, 0}},
        {"count past end", [&] { auto b = good; b[3] = 3; return b; }()},
        {"negative count", [&] { auto b = good; b[0] = 0xFF; return b; }()},
        {"length past end", [&] { auto b = good; b[7] = 200; return b; }()},
        {"negative length", [&] { auto b = good; b[4] = 0x80; return b; }()},
        {"truncated string", std::vector<uint8>(good.begin(), good.end() - 3)},
    };
    for (const Case &c : cases) {
        UHandle h = nullptr;
        ASSERT_EQ(AZPtrToHand(c.bytes.data(), &h, int32(c.bytes.size())), mgNoErr);
        EXPECT_EQ(StdToCLStr(h), nullptr) << c.what;
        // A refused list must come back byte for byte. A routine that swapped numbers as it went
        // and gave up midway would leave a mixture of both byte orders.
        EXPECT_EQ(std::vector<uint8>(*h, *h + AZGetHandleSize(h)), c.bytes) << c.what;
        AZDisposeHandle(h);
    }
    EXPECT_EQ(StdToCLStr(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Case, cleaning and 'STR#' lists

TEST(StringCase, TextAndRunTimeCase) {
    uint8 t[] = "MiXeD 123 \xE9";
    // The limit of 5 ends at the space. The second call covers the whole array but for its
    // terminator.
    TextToUpper(t, 5);
    EXPECT_STREQ(reinterpret_cast<char *>(t), "MIXED 123 \xE9");
    TextToLower(t, int32(sizeof t - 1));
    EXPECT_STREQ(reinterpret_cast<char *>(t), "mixed 123 \xE9");

    LStrHandle h = NewLStrHandle("Quiet Run");
    RTToUpper(h);
    EXPECT_EQ(FromL(*h), "QUIET RUN");
    RTToLower(h);
    EXPECT_EQ(FromL(*h), "quiet run");
    DisposeL(h);
    RTToUpper(nullptr);  // a null string handle is the empty string
}

// The string routines change and compare case byte for byte as the C
// library's toupper and tolower do under the thread's locale, the bytes
// above 127 included.
TEST(StringCase, EveryByteAsTheCLibraryUnderEachLocale) {
    for (const char *name : {"C", "de_DE.UTF-8"}) {
        ScopedLocale ctype(LC_CTYPE, {name});
        // A system need not have the German locale installed, so that round is passed over when no
        // locale was found.
        if (ctype.found().empty()) continue;
        uint8 upper[256], lower[256];
        // Each byte starts out equal to its index, so after the call entry c holds the result for
        // byte c.
        for (int32 c = 0; c < 256; c++) upper[c] = lower[c] = uint8(c);
        TextToUpper(upper, 256);
        TextToLower(lower, 256);
        for (int32 c = 0; c < 256; c++) {
            ASSERT_EQ(upper[c], uint8(toupper(c))) << name << " byte " << c;
            ASSERT_EQ(lower[c], uint8(tolower(c))) << name << " byte " << c;
            // For c = 0 both strings are empty and compare as equal, so the loop needs no
            // exception for the terminator.
            const char one[2] = {char(c), 0}, other[2] = {char(toupper(c)), 0};
            ASSERT_EQ(StrNCaseCmp(one, other, 1), 0) << name << " byte " << c;
        }
        EXPECT_LT(StrNCaseCmp("abc", "ABD", 3), 0) << name;
        EXPECT_GT(StrNCaseCmp("\xE9", "A", 1), 0) << name;
    }
}

TEST(StringCase, CleanAndEndsWith) {
    std::vector<uint8> p = MakeP("a\tb\nc\rd");
    // Tab and line feed each turn into one space and the carriage return stays. The length does
    // not change, so the work can be done in place.
    EXPECT_EQ(CleanPStr(p.data()), p.data());
    EXPECT_EQ(FromP(p.data()), "a b c\rd");

    // The string's letters are lowered before the compare but the suffix's are not, so callers
    // must pass the suffix in lower case: "Test.VI" ends with ".vi" but not with ".VI". A suffix
    // longer than the string does not match, and an empty one does.
    struct Case {
        const char *s, *suffix;
        bool expect;
    } cases[] = {
        {"Test.VI", ".vi", true}, {"test.vi", ".vi", true}, {"vi", ".vi", false},
        {"x.vit", ".vi", false},  {"abc", "", true},        {"Test.VI", ".VI", false},
    };
    for (const Case &c : cases) EXPECT_EQ(PStrEndsWith(MakeP(c.s).data(), c.suffix), c.expect) << c.s;
}

TEST(StringCase, StrPoundIndexReadsStoredList) {
    // The stored form has a 2-byte count, high byte first, and then packed Pascal strings. An
    // index outside the list gives null here; it is not clamped as in CPStrIndex.
    const uint8 body[] = {0, 3, 3, 'o', 'n', 'e', 0, 5, 't', 'h', 'r', 'e', 'e'};
    struct Case {
        int32 i;
        const char *expect;  // null: no item
    } cases[] = {{0, "one"}, {1, ""}, {2, "three"}, {3, nullptr}, {-1, nullptr}};
    for (const Case &c : cases) {
        ConstPStr p = StrPoundIndex(body, c.i);
        if (!c.expect) EXPECT_EQ(p, nullptr) << c.i;
        else EXPECT_EQ(FromP(p), c.expect) << c.i;
    }
    // The count is big-endian: 0x0102 items.
    std::vector<uint8> many = {1, 2};
    // There are 258 empty strings of one byte each, so item 0x101 starts at 2 + 257. With the
    // count's bytes read the other way round the list would claim 513 items, and index 0x102 would
    // not give null.
    for (int k = 0; k < 0x102; k++) many.push_back(0);
    EXPECT_EQ(StrPoundIndex(many.data(), 0x101), many.data() + 2 + 0x101);
    EXPECT_EQ(StrPoundIndex(many.data(), 0x102), nullptr);
    // A negative stored count has no items.
    const uint8 negative[] = {0xFF, 0xFF, 0};
    EXPECT_EQ(StrPoundIndex(negative, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Line ends

TEST(LineEnds, ConvertEveryForm) {
    // A CR and an LF side by side, in either order, count as one line end, while two of the same
    // kind count as two. Bytes before the offset stay as they are: "ab\r\n" from 2 becomes "ab\n",
    // and "\r\r\n" from 2 starts at the LF and does not change.
    struct Case {
        std::string in;
        int32 offset;
        std::string out;
    } cases[] = {
        {"a\r\nb\rc\n\rd", 0, "a\nb\nc\nd"},
        {"a\r\rb", 0, "a\n\nb"},
        {"a\n\nb", 0, "a\n\nb"},
        {"\r\n\r\n", 0, "\n\n"},
        {"\n\r\n", 0, "\n\n"},
        {"\r", 0, "\n"},
        {"end\r", 0, "end\n"},
        {"", 0, ""},
        {"no line ends", 0, "no line ends"},
        {"\r\r\n", 2, "\r\r\n"},
        {"ab\r\n", 2, "ab\n"},
        {"\r\nx", 1, "\r\nx"},  // a pair split by the offset: the LF alone
    };
    for (const Case &c : cases) {
        for (int32 isAZ : {1, 0}) {
            // The native line end is the LF, and both directions are expected to give the same
            // text, so one expected value serves both.
            for (auto convert : {StrHConvertToNative, StrHConvertFromNative}) {
                UHandle h = nullptr;
                MgErr err = isAZ ? AZPtrToHand(c.in.data(), &h, int32(c.in.size()))
                                 : DSPtrToHand(c.in.data(), &h, int32(c.in.size()));
                ASSERT_EQ(err, mgNoErr);
                EXPECT_EQ(convert(h, c.offset, isAZ), mgNoErr);
                // The text has no count or terminator, so the handle's new size is what tells how
                // long the result is. It has to be asked of the same family of handle routines
                // that made the block.
                int32 size = isAZ ? AZGetHandleSize(h) : DSGetHandleSize(h);
                EXPECT_EQ(std::string(reinterpret_cast<char *>(*h), size_t(size)), c.out)
                    << "isAZ=" << isAZ << " in=" << c.in;
                isAZ ? AZDisposeHandle(h) : DSDisposeHandle(h);
            }
        }
    }
}

TEST(LineEnds, LStrPassesOffsetFour) {
    LStrHandle h = NewLStrHandle("one\r\ntwo\r");
    UHandle u = reinterpret_cast<UHandle>(h);
    EXPECT_EQ(StrHConvertToNative(u, 4, 1), mgNoErr);
    // The conversion treats the block as plain bytes from the offset on and does not correct the
    // count, so the caller must. The 9 characters shrink to 8, the handle to 12 bytes, and 12 - 4
    // gives the new count.
    int32 n = AZGetHandleSize(u) - 4;
    memcpy(*h, &n, 4);
    EXPECT_EQ(FromL(*h), "one\ntwo\n");
    DisposeL(h);
}

// ---------------------------------------------------------------------------
// Wildcard matching

bool Match(const std::string &pattern, const std::string &text, uint8 excluded = 0,
           WildCardCompareProc compare = nullptr, uint8 escape = 0) {
    // The defaults give an exact compare, the backslash as escape and no excluded character.
    // Lengths are passed along because the routine does not look for terminators.
    return MatchWildCardPattern(reinterpret_cast<const uint8 *>(pattern.data()),
                                reinterpret_cast<const uint8 *>(text.data()), int32(pattern.size()),
                                int32(text.size()), compare, escape, excluded);
}

TEST(WildCard, Matches) {
    // One star stops at the excluded character, while two stars in a row pass over it, and '?'
    // does not match it. With '/' excluded, "*.vi" therefore misses "a/b.vi" and "**.vi" finds it.
    // With 0 excluded, a single star crosses the slash too.
    struct Case {
        const char *pattern, *text;
        uint8 excluded;
        bool expect;
    } cases[] = {
        {"*.vi", "a/b.vi", '/', false},
        {"**.vi", "a/b.vi", '/', true},
        {"*.vi", "a/b.vi", 0, true},
        {"a?c", "abc", '/', true},
        {"a?c", "a/c", '/', false},
        {"a?c", "a/c", 0, true},
        {"ab\\*", "ab*", 0, true},
        {"ab\\*", "abc", 0, false},
        {"ab\\?", "ab?", 0, true},
        {"a\\\\b", "a\\b", 0, true},
        {"a\\", "a\\", 0, true},  // an escape at the end stands for itself
        {"a\\", "ab", 0, false},
        {"\\", "", 0, false},
        {"", "", 0, true},
        {"", "a", 0, false},
        {"*", "", 0, true},
        {"**", "", '/', true},
        {"?", "", 0, false},
        {"abc", "abc", 0, true},
        {"abc", "abcd", 0, false},
        {"abcd", "abc", 0, false},
        {"abc", "abC", 0, false},
        {"*", "a/b", '/', false},
        {"*", "abc", '/', true},
        {"a*", "a/b", '/', false},
        {"a**", "a/b", '/', true},
        {"*b", "aab", 0, true},
        {"*b", "aa", 0, false},
        {"*x*y*", "axbyc", 0, true},
        {"*x*y*", "aybxc", 0, false},
        {"a*b*c", "abbbc", 0, true},
        {"?*?", "ab", 0, true},
        {"?*?", "a", 0, false},
        {"/dir/*", "/dir/x.vi", '/', true},
        {"/dir/*", "/dir/sub/x.vi", '/', false},
        {"/dir/**", "/dir/sub/x.vi", '/', true},
        {"/dir/*/x.vi", "/dir/sub/x.vi", '/', true},
        {"*\xE9", "a\xE9", 0, true},
        // A single star may absorb an excluded character of 128 or above;
        // '?' never matches it.
        {"*x", "\xE9x", 0xE9, true},
        {"?x", "\xE9x", 0xE9, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Match(c.pattern, c.text, c.excluded), c.expect)
            << "pattern '" << c.pattern << "' text '" << c.text << "' excluded " << int(c.excluded);
}

TEST(WildCard, CompareAndEscapeChoices) {
    EXPECT_FALSE(Match("*.VI", "a.vi"));
    // The compare is handed in as a function that returns 0 for equal characters, so StrNCaseCmp
    // fits without a wrapper.
    EXPECT_TRUE(Match("*.VI", "a.vi", 0, StrNCaseCmp));
    EXPECT_TRUE(Match("A?C", "abc", 0, StrNCaseCmp));
    // A custom escape character; the backslash is then literal.
    EXPECT_TRUE(Match("a%*", "a*", 0, nullptr, '%'));
    EXPECT_FALSE(Match("a%*", "ab", 0, nullptr, '%'));
    EXPECT_TRUE(Match("a\\b", "a\\b", 0, nullptr, '%'));
    // Escaped characters compare byte for byte even with a caseless compare.
    EXPECT_FALSE(Match("\\A", "a", 0, StrNCaseCmp));
}

// Seeded random patterns and texts over a small alphabet, without two stars
// in a row and without a final escape, match as the C library's fnmatch
// matches them: with '/' excluded as under FNM_PATHNAME (with no escaped
// '/', which fnmatch never matches then), and with nothing excluded as
// without it.
TEST(WildCard, AgreesWithTheCLibrary) {
    // The fixed seed yields the same sequence in every run, so a mismatch can be reproduced.
    std::mt19937 random(20240611);
    const char kPatternChars[] = "ab/*?\\";
    const char kTextChars[] = "ab/*?\\";
    int32 matched = 0;
    for (int32 i = 0; i < 20000; i++) {
        std::string pattern, text;
        // Patterns have 0 to 8 characters before the corrections below, and texts 0 to 11, so
        // empty ones come up as well.
        const int32 plen = int32(random() % 9), tlen = int32(random() % 12);
        for (int32 k = 0; k < plen; k++) {
            char c = kPatternChars[random() % (sizeof kPatternChars - 1)];
            // Two stars in a row have a meaning of their own here that fnmatch does not share, so
            // the second one is turned into a letter.
            if (c == '*' && !pattern.empty() && pattern.back() == '*') c = 'a';
            pattern += c;
        }
        // A final escape stands for itself here and is an error to fnmatch.
        size_t escapes = 0;
        // Backslashes at the end pair up from the left, so the last one escapes nothing just when
        // their number is odd. After three, an 'a' is added for it to escape; after two, the
        // pattern already ends in a literal backslash.
        for (size_t k = pattern.size(); k > 0 && pattern[k - 1] == '\\'; k--) escapes++;
        if (escapes % 2) pattern += 'a';
        // fnmatch takes an escaped '/' for no '/' under FNM_PATHNAME.
        for (size_t k = 0; k + 1 < pattern.size(); k++)
            if (pattern[k] == '\\' && pattern[++k] == '/') pattern[k] = 'b';
        for (int32 k = 0; k < tlen; k++) text += kTextChars[random() % (sizeof kTextChars - 1)];
        for (uint8 excluded : {uint8('/'), uint8(0)}) {
            // fnmatch returns 0 for a match. Without the flag a slash is a character like any
            // other, which corresponds to excluding nothing.
            const bool expected = fnmatch(pattern.c_str(), text.c_str(), excluded ? FNM_PATHNAME : 0) == 0;
            ASSERT_EQ(Match(pattern, text, excluded), expected)
                << "pattern '" << pattern << "' text '" << text << "' excluded " << int(excluded);
            matched += expected;
        }
    }
    // Of the 40000 comparisons a fair share must be real matches; otherwise agreement could come
    // from both sides rejecting nearly everything.
    EXPECT_GT(matched, 1000);
}

// Patterns that make a backtracking matcher try every way of splitting the
// text (a run of stars, many stars between letters) are answered at once.
TEST(WildCard, ManyStarsAgainstALongText) {
    const std::string text(4000, 'a');
    // The text has no 'b', so a matcher that tried each way of sharing 4000 letters among 200
    // stars would not finish.
    EXPECT_FALSE(Match(std::string(200, '*') + "b", text, '/'));
    EXPECT_TRUE(Match(std::string(200, '*') + "a", text, '/'));
    std::string stars;
    for (int32 i = 0; i < 100; i++) stars += "*a";
    EXPECT_FALSE(Match(stars + "*b", text, '/'));
    EXPECT_TRUE(Match(stars + "*", text, '/'));
    // The slash before "y" must be absorbed by a star. Single stars cannot do that while '/' is
    // excluded, so this fails, and the same pattern matches once nothing is excluded.
    EXPECT_FALSE(Match("/x/" + stars + "*y", "/x/" + std::string(300, 'a') + "/y", '/'));
    EXPECT_TRUE(Match("/x/" + stars + "*y", "/x/" + std::string(300, 'a') + "/y", 0));
    // A run of 120 stars acts like a double star and so reaches across the slash.
    EXPECT_TRUE(Match("/x/" + std::string(120, '*') + "y", "/x/" + std::string(300, 'a') + "/y", '/'));
    // Stars alone match the empty rest of a text.
    EXPECT_TRUE(Match("a***", "a", '/'));
}

TEST(WildCard, FindMatchCh) {
    struct Case {
        const char *pattern;
        int32 start;
        uint8 escape;
        bool found;
        int32 index;
    } cases[] = {
        {"abc*d", 0, '\\', true, 3}, {"ab?", 0, '\\', true, 2}, {"ab\\c", 0, '\\', true, 2},
        {"abc", 0, '\\', false, 3},  {"*a", 0, '\\', true, 0},  {"a*b*", 2, '\\', true, 3},
        {"a%b", 0, '%', true, 1},    {"", 0, '\\', false, 0},
    };
    for (const Case &c : cases) {
        // The index is both input and output. The search begins at it and leaves it on the first
        // wildcard or escape character, or at the pattern's length if there is none. In "a*b*" a
        // start at 2 passes over the first star and stops at 3.
        int32 index = c.start;
        EXPECT_EQ(FindWildCardMatchCh(reinterpret_cast<const uint8 *>(c.pattern), &index,
                                      int32(strlen(c.pattern)), c.escape),
                  c.found)
            << c.pattern;
        EXPECT_EQ(index, c.index) << c.pattern;
    }
}

// ---------------------------------------------------------------------------
// Backslash codes

TEST(Backslash, Scan) {
    // A hex code takes one or two digits, in capitals: "\\41" is 0x41, "\\4g" stops after the 4,
    // and "\\7F1" leaves the 1 unread. Lower case is not read as hex, which keeps "\\b"
    // (backspace, 8) apart from "\\B" (11). An unknown code gives the character itself.
    struct Case {
        std::string in;
        int32 value;
        size_t used;
    } cases[] = {
        {"\\b", 8, 2},    {"\\f", 12, 2},  {"\\n", 10, 2},   {"\\r", 13, 2},  {"\\s", 32, 2},
        {"\\t", 9, 2},    {"\\41", 'A', 3}, {"\\4g", 4, 2},  {"\\q", 'q', 2}, {"\\\\", '\\', 2},
        {"\\FF", 255, 3}, {"\\0", 0, 2},   {"\\7F1", 0x7F, 3}, {"\\ab", 'a', 2}, {"\\", '\\', 1},
        {"x", 'x', 1},    {"\xE9", 0xE9, 1}, {"\\B", 11, 2},
    };
    for (const Case &c : cases) {
        const char *cursor = c.in.data();
        EXPECT_EQ(ScanForBackslash(&cursor, c.in.data() + c.in.size()), c.value) << c.in;
        EXPECT_EQ(size_t(cursor - c.in.data()), c.used) << c.in;
    }
    // A code cut short by the end of the text.
    const char text[] = "\\41";
    const char *cursor = text;
    // The end pointer hides the second digit, so the code is read as 4 although a '1' follows in
    // memory.
    EXPECT_EQ(ScanForBackslash(&cursor, text + 2), 4);
    EXPECT_EQ(cursor, text + 2);
}

TEST(Backslash, ExpandAndRoundTrip) {
    // Hex codes are written with two digits, as in "\\00". With one digit, a '1' following in the
    // text would be read back as part of the code. A value above one byte is cut to its low byte,
    // so 0x1E9 is written like 0xE9.
    struct Case {
        int32 c;
        const char *out;
    } cases[] = {
        {' ', "\\s"}, {0x7F, "\\7F"}, {8, "\\b"},   {9, "\\t"},   {10, "\\n"}, {12, "\\f"},
        {13, "\\r"},  {'\\', "\\\\"}, {0, "\\00"},  {11, "\\0B"}, {'A', "A"},  {'~', "~"},
        {0xE9, "\\E9"}, {0x1E9, "\\E9"},
    };
    for (const Case &c : cases) {
        // The longest code has three characters. The zero fill supplies the terminator that the
        // string compare below needs.
        char buf[4] = {};
        char *cursor = buf;
        EXPECT_EQ(ExpandToBackslash(&cursor, c.c), int32(strlen(c.out))) << c.c;
        EXPECT_EQ(cursor - buf, int32(strlen(c.out)));
        EXPECT_STREQ(buf, c.out) << c.c;
        // With no cursor nothing is written and just the length comes back, so a caller can
        // measure a text before making room for it.
        EXPECT_EQ(ExpandToBackslash(nullptr, c.c), int32(strlen(c.out)));
    }
    for (int32 c = 0; c < 256; c++) {
        char buf[4];
        char *end = buf;
        ExpandToBackslash(&end, c);
        const char *cursor = buf;
        // The end of the expanded text is passed as the limit, so the buffer needs no terminator.
        // That both cursors meet shows that the scan used up exactly what was written.
        EXPECT_EQ(ScanForBackslash(&cursor, end), c);
        EXPECT_EQ(cursor, end);
    }
    EXPECT_EQ(HexChar(0), '0');
    EXPECT_EQ(HexChar(10), 'A');
    // The low four bits alone count: 0x3F gives the digit for 15.
    EXPECT_EQ(HexChar(0x3F), 'F');
}

// ---------------------------------------------------------------------------
// Version text

TEST(VersionText, BuildVersStr) {
    // The digits are read as hex digits. In 0x05106003 the first byte gives 5 and the next digits
    // 1 and 0 give ".1", with a final zero left out; 0x60 gives "b" and the last byte 3. The codes
    // 0x20 and 0x40 give "d" and "a". For 0x80, 0x00 and 0xFF no letter appears, and the last byte
    // is then ignored, so 0x05008099 reads "5.0".
    struct Case {
        uint32 version;
        const char *text;
    } cases[] = {
        {0x05018000, "5.0.1"}, {0x05002007, "5.0d7"}, {0x12300000, "12.3"}, {0x05004012, "5.0a12"},
        {0x05106003, "5.1b3"}, {0x05002000, "5.0d"},  {0x05002010, "5.0d10"}, {0x05008099, "5.0"},
        {0x00000000, "0.0"},   {0x99990000, "99.9.9"}, {0x0501FF01, "5.0.1"},
    };
    for (const Case &c : cases) {
        uint8 p[256];
        EXPECT_EQ(BuildVersStr(c.version, p), c.version);
        EXPECT_EQ(FromP(p), c.text) << std::hex << c.version;
    }
}

}  // namespace
