// The path manager: parsing and rendering path text, home folders, the
// constructors and predicates, editing, relative paths, comparison, the
// flattened forms and malformed flattened input.
#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/qbpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"

namespace {

QB_PLATFORM_TESTS(support);

// Sets a 32-byte Pascal-string global for one scope.
struct PStrGlobalGuard {
    uint8 *g;
    uint8 saved[32];
    // s may hold at most 31 characters: the length byte takes the first of the 32 bytes. Bytes
    // after the new text keep their old values, which does no harm because the length byte tells
    // readers where to stop.
    PStrGlobalGuard(uint8 *global, const std::string &s) : g(global) {
        memcpy(saved, g, sizeof saved);
        g[0] = uint8(s.size());
        memcpy(g + 1, s.data(), s.size());
    }
    // Puts back all 32 bytes, not just the old text, so the global is bit for bit what it was,
    // including whatever lay past its length.
    ~PStrGlobalGuard() { memcpy(g, saved, sizeof saved); }
};

// p[0] is the length and the text starts at p + 1 with no terminating zero, so the string is built
// from an explicit length and may hold any byte.
std::string FromP(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// A path block built by hand, components written as given ("" is a parent),
// with any type and count, so that the predicates and odd inputs can be fed.
FPath RawPath(int32 type, const std::vector<std::string> &comps, int32 count = -1000) {
    // The 4 bytes are the two 16-bit words for type and count. Each component then adds its length
    // byte and its text, so {"a", "", "b"} takes 4 + 2 + 1 + 2 = 9 bytes.
    int32 size = 4;
    for (const std::string &c : comps) size += 1 + int32(c.size());
    // The handle gets exactly the computed size. The default count of -1000 means "as many as
    // comps has"; other values, negative ones such as -1 and -3 included, are stored unchanged, so
    // a block can claim a count that its bytes do not bear out.
    FPath p = reinterpret_cast<FPath>(AZNewHandle(size));
    (*p)->type = int16(type);
    (*p)->count = int16(count == -1000 ? int32(comps.size()) : count);
    // Components are packed back to back without padding, and out moves over the length byte and
    // then over the text. Nothing is normalised or checked here, which is what lets a test build
    // blocks that the parser would not produce.
    uint8 *out = (*p)->comps;
    for (const std::string &c : comps) {
        *out++ = uint8(c.size());
        memcpy(out, c.data(), c.size());
        out += c.size();
    }
    return p;
}

// Starts from a null reference, so each call makes a new handle that the caller owns, by a
// PathGuard or by disposing it itself. A failed parse is recorded but does not stop the test, and
// the null that comes back must not be dereferenced.
FPath Parse(const std::string &text) {
    FPath p = nullptr;
    EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr) << text;
    return p;
}

// Components of a path, parents written as "..".
std::vector<std::string> Comps(FPath p) {
    // The next component lies 1 + c[0] bytes further on. A zero length is the stored form of a
    // parent and comes out as "..", so an expected list writes parents the same way as the text
    // does.
    std::vector<std::string> out;
    const uint8 *c = (*p)->comps;
    for (int32 i = 0; i < (*p)->count; i++, c += 1 + c[0]) out.push_back(c[0] ? FromP(c) : "..");
    return out;
}

// The text of a path through the two-call protocol of FPathToText.
std::string Text(FPath p) {
    // A cnt of -1 asks for the length alone, which comes back in probe.cnt. The one-byte str of
    // probe could not hold a real text, so this call must not write any.
    LStr probe{-1, {0}};
    EXPECT_EQ(FPathToText(p, &probe), mgNoErr);
    // Room for the count word, the measured text and 8 guard bytes of 0xEE. For "/a/b" that is 4 +
    // 4 + 8 = 16 bytes, and the last 8 must still be 0xEE afterwards.
    std::vector<uint8> buf(sizeof(int32) + size_t(probe.cnt) + 8, 0xEE);
    LStrPtr l = reinterpret_cast<LStrPtr>(buf.data());
    // Zero rather than -1 selects writing. It is no capacity: the full text is expected even
    // though cnt says 0, so the caller has to have measured first.
    l->cnt = 0;
    EXPECT_EQ(FPathToText(p, l), mgNoErr);
    EXPECT_EQ(l->cnt, probe.cnt) << "measured length differs from the written one";
    for (size_t i = sizeof(int32) + size_t(l->cnt); i < buf.size(); i++) EXPECT_EQ(buf[i], 0xEE) << "wrote past the text";
    return std::string(reinterpret_cast<const char *>(l->str), size_t(l->cnt));
}

// Every operation that builds a path leaves the handle exactly its size.
void ExpectExactSize(FPath p) {
    // PathSize works from the block's contents while the handle size is what is really allocated.
    // A difference means that an operation left slack behind or did not grow the block enough.
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(p)), PathSize(p));
}

typedef std::vector<std::string> Names;

// ---------------------------------------------------------------------------
// Text

struct ParseCase {
    const char *text;
    int32 type;
    // In the form that Comps returns, with ".." for a stored empty component.
    Names comps;
    const char *rendered;
};

TEST(PathText, ParsesAndRenders) {
    // The parser drops empty pieces and "." and lets ".." remove the name before it. With no name
    // left to remove, ".." is kept and the path becomes relative, even if the text began with a
    // slash: in "/x/../.." the first ".." removes x and the second stays, giving relative "..".
    // "/a/.." only uses up its name, so it stays absolute. "..." and "..x" are ordinary names.
    const ParseCase cases[] = {
        {"", kPathAbs, {}, "/"},
        {"/", kPathAbs, {}, "/"},
        {"///", kPathAbs, {}, "/"},
        {".", kPathRel, {}, "."},
        {"./", kPathRel, {}, "."},
        {"./.", kPathRel, {}, "."},
        {"/a", kPathAbs, {"a"}, "/a"},
        {"//a///b/", kPathAbs, {"a", "b"}, "/a/b"},
        {"a/./b", kPathRel, {"a", "b"}, "a/b"},
        {"a/b/", kPathRel, {"a", "b"}, "a/b"},
        {"a/b/../c", kPathRel, {"a", "c"}, "a/c"},
        {"../../x", kPathRel, {"..", "..", "x"}, "../../x"},
        {"..", kPathRel, {".."}, ".."},
        {"/x/../..", kPathRel, {".."}, ".."},
        {"/..", kPathRel, {".."}, ".."},
        {"/a/b/..", kPathAbs, {"a"}, "/a"},
        {"/a/..", kPathAbs, {}, "/"},
        {"a/..", kPathRel, {}, "."},
        {"a/b/c/../../..", kPathRel, {}, "."},
        {"x/../../y", kPathRel, {"..", "y"}, "../y"},
        {"a/b/../../../c/d/..", kPathRel, {"..", "c"}, "../c"},
        {"/a/b/../../c/./d/..", kPathAbs, {"c"}, "/c"},
        {"...", kPathRel, {"..."}, "..."},
        {".hidden/..x", kPathRel, {".hidden", "..x"}, ".hidden/..x"},
        {"a b/c\td", kPathRel, {"a b", "c\td"}, "a b/c\td"},
    };
    for (const ParseCase &c : cases) {
        PathGuard p(Parse(c.text));
        // Must be an ASSERT: the next lines dereference the handle, and Parse gives null when it
        // fails.
        ASSERT_TRUE(p.p) << c.text;
        EXPECT_EQ((*p.p)->type, c.type) << c.text;
        EXPECT_EQ(Comps(p), c.comps) << c.text;
        EXPECT_EQ(Text(p), c.rendered) << c.text;
        ExpectExactSize(p);
        // The text parses back to the same path.
        PathGuard back(Parse(Text(p)));
        EXPECT_EQ(FPathCmp(p, back), 0) << c.text;
    }
}

TEST(PathText, LongPiecesKeepTheirFirst255Characters) {
    // A component's length is held in one byte, so 255 is the most it can say. The cases are
    // exactly at the limit, 4 characters over and 45 over. The final "x" shows that after a cut
    // the parser goes on at the next slash and does not turn the rest of the long piece into a
    // component of its own.
    const std::string exact(255, 'e');
    const std::string longer = std::string(255, 'l') + "tail";
    const std::string huge(300, 'h');
    PathGuard p(Parse("/" + exact + "/" + longer + "//" + huge + "/x"));
    EXPECT_EQ(Comps(p), (Names{exact, std::string(255, 'l'), std::string(255, 'h'), "x"}));
    ExpectExactSize(p);
}

TEST(PathText, TextIsBoundedByItsLength) {
    // Only the given characters are parsed; what follows is not read.
    const char text[] = "/a/b/c";
    PathGuard p(nullptr);
    // Length 4 covers "/a/b" and stops right before "/c".
    ASSERT_EQ(FTextToPath(text, 4, &p.p), mgNoErr);
    EXPECT_EQ(Text(p), "/a/b");
    // A heap copy sized exactly to the text lets the sanitizer catch reads past it.
    std::vector<char> exact(std::begin(text), std::end(text) - 1);
    PathGuard q(nullptr);
    ASSERT_EQ(FTextToPath(exact.data(), int32(exact.size()), &q.p), mgNoErr);
    EXPECT_EQ(Text(q), "/a/b/c");
}

TEST(PathText, ParsesIntoAnExistingHandleOrFailsCleanly) {
    PathGuard p(Parse("/one/two/three/four"));
    // Kept to prove that the handle itself survives. The block shrinks from 4 + 4 + 4 + 6 + 5 = 23
    // bytes to 4 + 2 = 6, yet other holders of the handle still see the path.
    FPath h = p.p;
    ASSERT_EQ(FTextToPath("x", 1, &p.p), mgNoErr);
    EXPECT_EQ(p.p, h) << "the caller's handle is reused";
    EXPECT_EQ(Text(p), "x");
    ExpectExactSize(p);

    // Arguments are refused before anything is made: a null text with a positive length and a
    // negative length both leave the reference null.
    FPath none = nullptr;
    EXPECT_EQ(FTextToPath(nullptr, 3, &none), mgErrArg);
    EXPECT_EQ(FTextToPath("abc", -1, &none), mgErrArg);
    EXPECT_EQ(none, nullptr);

    // A counted string: a 4-byte count and then 5 characters, with no terminator to stop a reader
    // that ignores the count.
    LStrHandle s = reinterpret_cast<LStrHandle>(AZNewHandle(4 + 5));
    (*s)->cnt = 5;
    memcpy((*s)->str, "~/../", 5);
    {
        // The tilde is expanded before parents are resolved. "~/../" becomes "/h/u/../", so the
        // ".." takes away the last folder of the home, which leaves "/h".
        EnvGuard home("HOME", "/h/u");
        PathGuard q;
        ASSERT_EQ(FStringToPath(s, &q.p), mgNoErr);
        EXPECT_EQ(Text(q), "/h");
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(s));
    EXPECT_EQ(FStringToPath(nullptr, &none), mgErrArg);
}

TEST(PathText, TooManyComponentsAreRefused) {
    std::string many;
    // The trailing slash adds no component, so this text has exactly kMaxPathComponents of them
    // and must still parse.
    for (int32 i = 0; i < kMaxPathComponents; i++) many += "a/";
    PathGuard p(Parse(many));
    EXPECT_EQ(FDepth(p), kMaxPathComponents);
    ExpectExactSize(p);

    // The "b" after the last slash is one component too many. The whole text is refused and no
    // handle is made, rather than the path being cut at the limit.
    many += "b";
    FPath q = nullptr;
    EXPECT_EQ(FTextToPath(many.data(), int32(many.size()), &q), mgErrArg);
    EXPECT_EQ(q, nullptr);
}

TEST(PathText, NormalisesLongRunsOfParents) {
    // More components than the normaliser keeps on its own stack.
    std::string text = "/r";
    // Gives 201 components, r and d0 to d199. The 199 parents that follow remove d199 down to d1,
    // so r and d0 are what remains.
    for (int i = 0; i < 200; i++) text += "/d" + std::to_string(i);
    for (int i = 0; i < 199; i++) text += "/..";
    PathGuard p(Parse(text));
    EXPECT_EQ(Text(p), "/r/d0");
    ExpectExactSize(p);

    std::string up = "";
    // The first 150 parents use up the 150 names and the other 150 have nothing left to remove, so
    // they are kept. The result is relative and made of parents only.
    for (int i = 0; i < 150; i++) up += "x/";
    for (int i = 0; i < 300; i++) up += "../";
    PathGuard q(Parse(up));
    EXPECT_EQ(FDepth(q), 150);
    EXPECT_EQ(Comps(q), Names(150, ".."));
}

TEST(PathText, HomeFolders) {
    EnvGuard home("HOME", "/home/tester");
    struct Case {
        const char *text;
        const char *rendered;
        int32 type;
    };
    // Only a tilde at the start of the text is special, so "a/~" keeps it as a name. An unknown
    // user is no error: the piece stays as an ordinary relative component. In "~/.." the parent
    // works on the expanded home, which gives "/home".
    const Case cases[] = {
        {"~", "/home/tester", kPathAbs},
        {"~/", "/home/tester", kPathAbs},
        {"~/docs/a.txt", "/home/tester/docs/a.txt", kPathAbs},
        {"~/..", "/home", kPathAbs},
        {"~qb_no_such_user_93851/x", "~qb_no_such_user_93851/x", kPathRel},
        {"~qb_no_such_user_93851", "~qb_no_such_user_93851", kPathRel},
        {"a/~", "a/~", kPathRel},
    };
    for (const Case &c : cases) {
        PathGuard p(Parse(c.text));
        EXPECT_EQ(Text(p), c.rendered) << c.text;
        EXPECT_EQ((*p.p)->type, c.type) << c.text;
    }

    // A named user's home comes from the password database.
    if (const passwd *root = getpwnam("root"); root && root->pw_dir && *root->pw_dir) {
        PathGuard p(Parse("~root/x"));
        // The expected path goes through the parser as well, so the comparison does not depend on
        // how the password entry writes the folder, for example with a slash at its end.
        PathGuard expected(Parse(std::string(root->pw_dir) + "/x"));
        EXPECT_EQ(FPathCmp(p, expected), 0) << Text(p);
    }

    // A name of 256 characters or more is not looked up.
    const std::string longName = "~" + std::string(300, 'u');
    PathGuard p(Parse(longName + "/z"));
    // The piece that was not expanded is still subject to the 255-character limit on a component,
    // which leaves the tilde and 254 of the 300 u's.
    EXPECT_EQ(Comps(p), (Names{longName.substr(0, 255), "z"}));
}

TEST(PathText, NoHomeLeavesTheTilde) {
    // The cast gives both list elements the type const char *. Without it the element type of the
    // braced list could not be deduced from nullptr and "".
    for (const char *value : {static_cast<const char *>(nullptr), ""}) {
        EnvGuard home("HOME", value);
        PathGuard p(Parse("~/x"));
        EXPECT_EQ((*p.p)->type, kPathRel);
        EXPECT_EQ(Comps(p), (Names{"~", "x"}));
    }
}

TEST(PathText, RendersOddPathsAndNotAPath) {
    // An absolute path that begins with a parent renders without its slash.
    PathGuard p(Parse("../a"));
    // Only the type changes here, the components stay. That is how an absolute path can come to
    // start with a parent, a state the parser avoids by making such a path relative.
    ASSERT_EQ(FSetPathType(p, kPathAbs), mgNoErr);
    EXPECT_EQ(Text(p), "../a");

    // Components stored as given, parents inside.
    PathGuard q(RawPath(kPathAbs, {"a", "", "b", ""}));
    EXPECT_EQ(Text(q), "/a/../b/..");
    PathGuard r(RawPath(kPathRel, {"a", "", "b"}));
    EXPECT_EQ(Text(r), "a/../b");

    // The text of a not-a-path value is read from gNotAPathStr when it is rendered and is not
    // stored in the handle, so the same handle gives two different texts below.
    PathGuard n(FNotAPath(nullptr));
    {
        PStrGlobalGuard empty(gNotAPathStr, "");
        EXPECT_EQ(Text(n), "");
    }
    {
        PStrGlobalGuard text(gNotAPathStr, "<Not A Path>");
        EXPECT_EQ(Text(n), "<Not A Path>");
    }

    // A buffer with cnt 0 asks for the text to be written. Both calls must fail on their path
    // argument: one has a type that is no path, the other is null.
    LStr buf{0, {0}};
    PathGuard bad(RawPath(kPathAltAbs, {"a"}));
    EXPECT_EQ(FPathToText(bad, &buf), mgErrArg);
    EXPECT_EQ(FPathToText(nullptr, &buf), mgErrArg);
}

TEST(PathText, StringsInHandles) {
    PathGuard p(Parse("/usr/lib/x"));
    LStrHandle az = nullptr;
    ASSERT_EQ(FPathToAZString(p, &az), mgNoErr);
    ASSERT_TRUE(az);
    EXPECT_EQ(std::string(reinterpret_cast<char *>((*az)->str), size_t((*az)->cnt)), "/usr/lib/x");
    // The count word and the 10 characters of "/usr/lib/x", with no terminating zero.
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(az)), 4 + 10);

    // Into the existing handle, shorter.
    PathGuard q(Parse("b"));
    // The handle goes in holding 14 bytes and must come back as the same handle, cut to 4 + 1.
    LStrHandle same = az;
    ASSERT_EQ(FPathToAZUnixString(q, &az), mgNoErr);
    EXPECT_EQ(az, same);
    EXPECT_EQ((*az)->cnt, 1);
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(az)), 5);
    AZDisposeHandle(reinterpret_cast<UHandle>(az));

    // This string is made by a DS routine, so it is measured and disposed with the DS calls. The
    // AZ calls used for the strings above must not be mixed in.
    LStrHandle ds = nullptr;
    ASSERT_EQ(FPathToDSString(p, &ds), mgNoErr);
    EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(ds)), 4 + 10);
    EXPECT_EQ(std::string(reinterpret_cast<char *>((*ds)->str), size_t((*ds)->cnt)), "/usr/lib/x");
    DSDisposeHandle(reinterpret_cast<UHandle>(ds));

    LStrHandle none = nullptr;
    PathGuard bad(RawPath(7, {}));
    EXPECT_EQ(FPathToAZString(bad, &none), mgErrArg);
    EXPECT_EQ(none, nullptr);

    // The C form has no count word: 10 characters and the closing zero make 11 bytes. The routine
    // returns the handle instead of an error code, so null is its only sign of failure.
    UHandle c = PathToCString(p);
    ASSERT_TRUE(c);
    EXPECT_EQ(AZGetHandleSize(c), 11);
    EXPECT_STREQ(reinterpret_cast<char *>(*c), "/usr/lib/x");
    AZDisposeHandle(c);
    EXPECT_EQ(PathToCString(bad), nullptr);
}

TEST(PathText, MaxCString) {
    // "/" and 255 characters three times, "/" and 252, then "/ab": 1024.
    std::string t1024;
    for (int i = 0; i < 3; i++) t1024 += "/" + std::string(255, char('a' + i));
    t1024 += "/" + std::string(252, 'd') + "/ab";
    ASSERT_EQ(t1024.size(), 1024u);
    PathGuard p(Parse(t1024));
    // Starts as a non-null junk value, so that the null expected after a failure can only have
    // been stored by the routine. The same trick is used for each call in this test.
    CStr out = reinterpret_cast<CStr>(1);
    ASSERT_EQ(FPathToMaxCString(p, &out), mgNoErr);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::string(out), t1024);
    AZDisposePtr(reinterpret_cast<UPtr>(out));

    // One more character makes 1025. The last component just grows from "ab" to "abc", so it is
    // the length of the whole text that is refused, with mgErrMemFull, while a bad path type gives
    // mgErrArg.
    PathGuard q(Parse(t1024 + "c"));
    out = reinterpret_cast<CStr>(1);
    EXPECT_EQ(FPathToMaxCString(q, &out), mgErrMemFull);
    EXPECT_EQ(out, nullptr);

    PathGuard bad(RawPath(5, {}));
    out = reinterpret_cast<CStr>(1);
    EXPECT_EQ(FPathToMaxCString(bad, &out), mgErrArg);
    EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------------------
// Constructors and predicates

TEST(PathValues, SharedValuesFromStartUp) {
    // Both globals must exist before the first test uses them. These are ASSERTs because the
    // checks below dereference the handles.
    ASSERT_TRUE(gEmptyPath);
    ASSERT_TRUE(gNotAPath);
    EXPECT_TRUE(FIsEmptyPath(gEmptyPath));
    EXPECT_TRUE(FIsAbsPath(gEmptyPath));
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(gEmptyPath)), 4);
    EXPECT_FALSE(FIsAPath(gNotAPath));
    EXPECT_TRUE(FIsAPathOrNotAPath(gNotAPath));
    EXPECT_EQ((*gNotAPath)->type, kPathNotAPath);
    EXPECT_EQ((*gNotAPath)->count, 0);
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(gNotAPath)), 4);
}

TEST(PathValues, EmptyAndNotAPathInNewOrGivenHandles) {
    PathGuard e(FEmptyPath(nullptr));
    ASSERT_TRUE(e.p);
    EXPECT_TRUE(FIsEmptyPath(e));
    EXPECT_EQ(Text(e), "/");

    // Given a handle, both constructors reuse it and return it. The block of 4 + 3 * 2 = 10 bytes
    // shrinks to the bare 4 bytes of type and count.
    PathGuard big(Parse("/a/b/c"));
    FPath h = big.p;
    EXPECT_EQ(FEmptyPath(big), h);
    EXPECT_TRUE(FIsEmptyPath(big));
    ExpectExactSize(big);
    EXPECT_EQ(FNotAPath(big), h);
    EXPECT_FALSE(FIsAPath(big));
    EXPECT_TRUE(FIsAPathOrNotAPath(big));
    ExpectExactSize(big);
}

TEST(PathValues, MakePath) {
    // The list of components ends at the nullptr, which every call must supply. A nullptr straight
    // after the type means no components, so with kPathAbs it gives the empty path.
    PathGuard a(FMakePath(nullptr, kPathAbs, "usr"_ps, "lib"_ps, nullptr));
    ASSERT_TRUE(a.p);
    EXPECT_EQ(Text(a), "/usr/lib");
    ExpectExactSize(a);

    // Relative: an empty component is a parent, kept as given.
    PathGuard r(FMakePath(nullptr, kPathRel, ""_ps, "x"_ps, ""_ps, nullptr));
    ASSERT_TRUE(r.p);
    EXPECT_EQ(Comps(r), (Names{"..", "x", ".."}));

    // Into a given handle, resized.
    PathGuard g(Parse("/a/b/c/d/e/f"));
    FPath h = g.p;
    EXPECT_EQ(FMakePath(g, kPathRel, "q"_ps, nullptr), h);
    EXPECT_EQ(Text(g), "q");
    ExpectExactSize(g);
    EXPECT_EQ(FMakePath(g, kPathAbs, nullptr), h);
    EXPECT_TRUE(FIsEmptyPath(g));

    // Components taken from the given handle's own block, which the resize
    // may move: growing and shrinking both keep their text.
    PathGuard own(Parse("/usr/local"));
    // usr and local point straight into the block of own. usr[0] is 3, so the second component
    // starts 4 bytes after the first.
    ConstPStr usr = (*own.p)->comps;
    ConstPStr local = usr + 1 + usr[0];
    // The block grows from 4 + 4 + 6 = 14 bytes to 4 + 3 * 6 + 2 * 4 = 30 while its own bytes are
    // the source. Writing the new components directly over the old ones would destroy names that
    // are still to be copied.
    EXPECT_EQ(FMakePath(own, kPathRel, local, usr, local, usr, local, nullptr), own.p);
    EXPECT_EQ(Text(own), "local/usr/local/usr/local");
    // Worked out afresh from the handle, because the resize may have moved the block that usr and
    // local pointed into. It now names the "usr" in "local/usr/...", and the new path needs only 4
    // + 4 bytes.
    ConstPStr second = (*own.p)->comps + 1 + (*own.p)->comps[0];
    EXPECT_EQ(FMakePath(own, kPathAbs, second, nullptr), own.p);
    EXPECT_EQ(Text(own), "/usr");
    ExpectExactSize(own);

    // Type 3 is made but is no path.
    PathGuard t3(FMakePath(nullptr, kPathAltAbs, "v"_ps, nullptr));
    ASSERT_TRUE(t3.p);
    EXPECT_FALSE(FIsAPath(t3));
    EXPECT_FALSE(FIsAPathOrNotAPath(t3));

    // The types just above 3 and just below 0 are refused with null.
    EXPECT_EQ(FMakePath(nullptr, 4, "a"_ps, nullptr), nullptr);
    EXPECT_EQ(FMakePath(nullptr, -1, nullptr), nullptr);
    // A handle that is neither a path nor not-a-path is refused and kept.
    EXPECT_EQ(FMakePath(t3, kPathAbs, "a"_ps, nullptr), nullptr);
    EXPECT_EQ((*t3.p)->type, kPathAltAbs);

    // An absolute path whose first component is empty: refused, and the
    // given handle disposed.
    EXPECT_EQ(FMakePath(nullptr, kPathAbs, ""_ps, "a"_ps, nullptr), nullptr);
    // Held as a bare handle on purpose: FMakePath disposes it on this failure, so a PathGuard
    // around it would be left with a dead handle.
    FPath given = Parse("/x");
    EXPECT_EQ(FMakePath(given, kPathAbs, ""_ps, nullptr), nullptr);
    EXPECT_FALSE(IsAZHandle(given));
}

TEST(PathValues, Predicates) {
    struct Case {
        const char *name;
        FPath p;
        bool isPath, isAbs, isPathOrNot, isEmpty;
        int32 depth, type;
        MgErr typeErr;
    };
    PathGuard abs0(RawPath(kPathAbs, {}));
    PathGuard abs2(RawPath(kPathAbs, {"a", "b"}));
    PathGuard rel1(RawPath(kPathRel, {"a"}));
    PathGuard rel0(RawPath(kPathRel, {}));
    PathGuard nap(RawPath(kPathNotAPath, {}));
    // A not-a-path value is recognised by its type alone, whatever its count, while the negative
    // count of neg below turns an otherwise absolute path into no path at all.
    PathGuard napNeg(RawPath(kPathNotAPath, {}, -3));
    PathGuard t3(RawPath(kPathAltAbs, {"a"}));
    PathGuard neg(RawPath(kPathAbs, {}, -1));
    PathGuard t9(RawPath(9, {}));
    // After the name and handle come the expected answers in field order. For everything that is
    // not a path the depth is -1 and the reported type is kPathNotAPath. The error code is what
    // separates a real not-a-path value, which gives mgNoErr, from null or a damaged block, which
    // give mgErrArg.
    const Case cases[] = {
        {"null", nullptr, false, false, false, false, -1, kPathNotAPath, mgErrArg},
        {"root", abs0, true, true, true, true, 0, kPathAbs, mgNoErr},
        {"/a/b", abs2, true, true, true, false, 2, kPathAbs, mgNoErr},
        {"a", rel1, true, false, true, false, 1, kPathRel, mgNoErr},
        {".", rel0, true, false, true, true, 0, kPathRel, mgNoErr},
        {"not a path", nap, false, false, true, false, -1, kPathNotAPath, mgNoErr},
        {"not a path, count -3", napNeg, false, false, true, false, -1, kPathNotAPath, mgNoErr},
        {"type 3", t3, false, false, false, false, -1, kPathNotAPath, mgErrArg},
        {"count -1", neg, false, false, false, false, -1, kPathNotAPath, mgErrArg},
        {"type 9", t9, false, false, false, false, -1, kPathNotAPath, mgErrArg},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FIsAPath(c.p), c.isPath) << c.name;
        EXPECT_EQ(FIsAbsPath(c.p), c.isAbs) << c.name;
        EXPECT_EQ(FIsAPathOrNotAPath(c.p), c.isPathOrNot) << c.name;
        EXPECT_EQ(FIsEmptyPath(c.p), c.isEmpty) << c.name;
        EXPECT_EQ(FDepth(c.p), c.depth) << c.name;
        // A value that is no path type, so the check below shows that FGetPathType stores a type
        // even when it returns an error.
        int32 type = -5;
        EXPECT_EQ(FGetPathType(c.p, &type), c.typeErr) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    EXPECT_TRUE(FIsAPathOfType(rel1, kPathRel));
    EXPECT_FALSE(FIsAPathOfType(rel1, kPathAbs));
    // The block must be a path before its type is compared, so asking for the very type it holds
    // still gives false here.
    EXPECT_FALSE(FIsAPathOfType(nap, kPathNotAPath));
}

TEST(PathValues, SetTypeAndSize) {
    PathGuard p(Parse("/a/bc"));
    // Type and count, then "a" and "bc", each with its length byte: 9 bytes.
    EXPECT_EQ(PathSize(p), 4 + 2 + 3);
    EXPECT_EQ(FSetPathType(p, kPathRel), mgNoErr);
    EXPECT_EQ(Text(p), "a/bc");
    // Only absolute and relative can be set, and only on something that already is a path. A
    // refused call leaves the earlier type in place.
    EXPECT_EQ(FSetPathType(p, kPathNotAPath), mgErrArg);
    EXPECT_EQ(FSetPathType(p, kPathAltAbs), mgErrArg);
    EXPECT_EQ((*p.p)->type, kPathRel);
    PathGuard n(FNotAPath(nullptr));
    EXPECT_EQ(FSetPathType(n, kPathAbs), mgErrArg);
    EXPECT_EQ(PathSize(n), 4);

    // Stays in scope while PathSize is given a block of type 3. The answer is then 0 and not the 6
    // bytes that the block really holds.
    ContinueAfterAssert cont;
    PathGuard bad(RawPath(kPathAltAbs, {"a"}));
    EXPECT_EQ(PathSize(bad), 0);
}

// ---------------------------------------------------------------------------
// Copying and editing

TEST(PathEdit, Copies) {
    PathGuard p(Parse("/a/b"));
    // FPathToPath replaces the handle in the variable with that of a new copy. Working on a second
    // variable keeps the original reachable through p.
    FPath var = p.p;
    ASSERT_EQ(FPathToPath(&var), mgNoErr);
    PathGuard copy(var);
    EXPECT_NE(var, p.p);
    EXPECT_EQ(FPathCmp(copy, p), 0);
    EXPECT_EQ(Text(p), "/a/b");

    PathGuard bad(RawPath(4, {}));
    // On failure the variable must still hold the original handle, so nothing is lost or owned
    // twice.
    FPath badVar = bad.p;
    EXPECT_EQ(FPathToPath(&badVar), mgErrArg);
    EXPECT_EQ(badVar, bad.p);

    PathGuard dst(Parse("x/y/z/w"));
    // The destination shrinks from 12 bytes to 8. Unlike FPathToPath, this routine fills an
    // existing handle and makes no new one.
    ASSERT_EQ(FPathCpy(dst, p), mgNoErr);
    EXPECT_EQ(Text(dst), "/a/b");
    ExpectExactSize(dst);
    ASSERT_EQ(FPathCpy(dst, gNotAPath), mgNoErr);
    EXPECT_EQ((*dst.p)->type, kPathNotAPath);
    EXPECT_EQ(FPathCpy(dst, bad), mgErrArg);
    // Source and destination may be the same handle. By now dst holds not-a-path, which can be
    // copied like any path.
    EXPECT_EQ(FPathCpy(dst, dst), mgNoErr);
}

TEST(PathEdit, AppendName) {
    PathGuard p(Parse("/a"));
    ASSERT_EQ(FAppendName(p, "bc"_ps), mgNoErr);
    EXPECT_EQ(Text(p), "/a/bc");
    ExpectExactSize(p);
    // An empty name stands for a parent. It is refused on an absolute path and leaves it
    // unchanged, while the relative path below accepts it.
    EXPECT_EQ(FAppendName(p, ""_ps), mgErrArg);
    EXPECT_EQ(Text(p), "/a/bc");

    PathGuard r(Parse("x"));
    ASSERT_EQ(FAppendName(r, ""_ps), mgNoErr);
    EXPECT_EQ(Comps(r), (Names{"x", ".."})) << "appended, not normalised";

    // A name taken from the path's own block survives the resize.
    PathGuard big(Parse("/" + std::string(200, 'q')));
    ASSERT_EQ(FAppendName(big, (*big.p)->comps), mgNoErr);
    EXPECT_EQ(Comps(big), (Names{std::string(200, 'q'), std::string(200, 'q')}));

    EXPECT_EQ(FAppendName(gNotAPath, "a"_ps), mgErrArg);

    // A path that already holds the most components.
    PathGuard full(RawPath(kPathRel, Names(kMaxPathComponents, "")));
    EXPECT_EQ(FAppendName(full, "a"_ps), mgErrArg);
    EXPECT_EQ(FDepth(full), kMaxPathComponents);
}

TEST(PathEdit, DirNameNameAndComponents) {
    PathGuard p(Parse("/vol/dir/file.txt"));
    PathGuard out(FEmptyPath(nullptr));
    ASSERT_EQ(FDirName(p, out), mgNoErr);
    EXPECT_EQ(Text(out), "/vol/dir");
    ExpectExactSize(out);
    // Input and output may be the same handle. Each call takes one component off until "/" is
    // left, and then there is nothing more to remove and the call is an error.
    ASSERT_EQ(FDirName(out, out), mgNoErr);
    EXPECT_EQ(Text(out), "/vol");
    ExpectExactSize(out);
    ASSERT_EQ(FDirName(out, out), mgNoErr);
    EXPECT_EQ(Text(out), "/");
    EXPECT_EQ(FDirName(out, out), mgErrArg);
    EXPECT_EQ(FDirName(gNotAPath, out), mgErrArg);
    PathGuard r(Parse("a/b"));
    ASSERT_EQ(FDirName(r, out), mgNoErr);
    EXPECT_EQ(Text(out), "a");

    // Enough for the longest component: one length byte and 255 characters.
    uint8 name[256];
    ASSERT_EQ(FNamePtr(p, name), mgNoErr);
    EXPECT_EQ(FromP(name), "file.txt");
    // Deliberately too large. FName resizes the handle to the name, 1 + 8 bytes for "file.txt".
    UHandle h = AZNewHandle(100);
    ASSERT_EQ(FName(p, h), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(h), 9);
    EXPECT_EQ(FromP(*h), "file.txt");
    EXPECT_EQ(FName(gEmptyPath, h), mgErrArg);
    AZDisposeHandle(h);
    EXPECT_EQ(FNamePtr(gEmptyPath, name), mgErrArg);

    // Indexes start at 0, and each pass overwrites name, so the last component is what remains.
    // Index 3 equals the count and is refused further down, as is -1.
    for (int32 i = 0; i < 3; i++) ASSERT_EQ(FPathComponent(p, i, name), mgNoErr);
    EXPECT_EQ(FromP(name), "file.txt");
    ASSERT_EQ(FPathComponent(p, 1, name), mgNoErr);
    EXPECT_EQ(FromP(name), "dir");
    EXPECT_EQ(FPathComponent(p, 3, name), mgErrArg);
    EXPECT_EQ(FPathComponent(p, -1, name), mgErrArg);

    PathGuard vol(FEmptyPath(nullptr));
    // The volume is the first component, returned as an absolute path. That is why a relative path
    // and the empty path, which have none, are refused.
    ASSERT_EQ(FVolName(p, vol), mgNoErr);
    EXPECT_EQ(Text(vol), "/vol");
    ExpectExactSize(vol);
    ASSERT_EQ(FVolName(p, p), mgNoErr);
    EXPECT_EQ(Text(p), "/vol");
    EXPECT_EQ(FVolName(r, vol), mgErrArg);
    EXPECT_EQ(FVolName(gEmptyPath, vol), mgErrArg);
}

TEST(PathEdit, AddPath) {
    struct Case {
        const char *base, *rel, *result;
    };
    // The second path is put after the first and its parents are then resolved against it. For
    // "/a/b" and "../../.." two parents remove b and a, the third has nothing left to remove, and
    // the result becomes relative "..". Parents that already lead the base are never removed by
    // later ones: "../x" and "../.." give "../..".
    const Case cases[] = {
        {"/a/b", "c", "/a/b/c"},
        {"/a/b", "../c", "/a/c"},
        {"/a/b", "../../..", ".."},
        {"/", ".", "/"},
        {"a", "b/c", "a/b/c"},
        {"a", "../../b", "../b"},
        {"../x", "..", ".."},
        {"../x", "../..", "../.."},
    };
    for (const Case &c : cases) {
        // Fresh handles for each case, because the calls below overwrite first base and then rel.
        // The call into a separate out comes first, while both inputs are still intact.
        PathGuard base(Parse(c.base)), rel(Parse(c.rel)), out(FEmptyPath(nullptr));
        ASSERT_EQ(FAddPath(base, rel, out), mgNoErr) << c.base << " + " << c.rel;
        EXPECT_EQ(Text(out), c.result) << c.base << " + " << c.rel;
        ExpectExactSize(out);
        // The result handle may be either input.
        ASSERT_EQ(FAddPath(base, rel, base), mgNoErr);
        EXPECT_EQ(Text(base), c.result);
        // base now holds the result, so the second aliasing check needs a new copy of the first
        // path. rel has not been touched yet.
        PathGuard base2(Parse(c.base));
        ASSERT_EQ(FAddPath(base2, rel, rel), mgNoErr);
        EXPECT_EQ(Text(rel), c.result);
        ExpectExactSize(rel);
    }
    // One handle serves as both inputs and the output, so the components must be read twice before
    // they are overwritten.
    PathGuard same(Parse("p/q"));
    ASSERT_EQ(FAddPath(same, same, same), mgNoErr);
    EXPECT_EQ(Text(same), "p/q/p/q");

    PathGuard abs(Parse("/a")), out(FEmptyPath(nullptr));
    EXPECT_EQ(FAddPath(abs, abs, out), mgErrArg);
    EXPECT_EQ(FAddPath(gNotAPath, same, out), mgErrArg);
    // Each half is a legal path, but together they have 40000 components, more than a signed
    // 16-bit count can hold. The refusal has to come before out is changed.
    PathGuard half(RawPath(kPathRel, Names(20000, "n")));
    EXPECT_EQ(FAddPath(half, half, out), mgErrArg);
    EXPECT_TRUE(FIsEmptyPath(out));
}

TEST(PathEdit, RelPath) {
    struct Case {
        const char *from, *to;
        Names comps;
    };
    // The leading components that both paths share are skipped. Each one left in from gives a
    // parent, and the rest of to follows. From "/a/b/c" to "/a/d" the shared part is a, then b and
    // c give two parents, and d is added. Equal paths give a relative path without components.
    const Case cases[] = {
        {"/a/b/c", "/a/d", {"..", "..", "d"}},
        {"/a/b", "/a/b", {}},
        {"/a/b", "/a", {".."}},
        {"/a", "/a/b/c", {"b", "c"}},
        {"/", "/x", {"x"}},
        {"/x", "/y", {"..", "y"}},
        {"/x/p/q/r/s", "/x/y", {"..", "..", "..", "..", "y"}},
        {"/p1/p2/p3/p4/p5/p6", "/longname/z", {"..", "..", "..", "..", "..", "..", "longname", "z"}},
    };
    for (const Case &c : cases) {
        PathGuard from(Parse(c.from)), to(Parse(c.to)), out(FEmptyPath(nullptr));
        ASSERT_EQ(FRelPath(from, to, out), mgNoErr) << c.from << " -> " << c.to;
        EXPECT_EQ((*out.p)->type, kPathRel);
        EXPECT_EQ(Comps(out), c.comps) << c.from << " -> " << c.to;
        ExpectExactSize(out);
        // The result handle may be the destination path itself, even when the
        // parents written at its start cover its old components.
        ASSERT_EQ(FRelPath(from, to, to), mgNoErr);
        // The last case is the hard one. Six parents take six bytes at the start of the block,
        // exactly where the length byte and "longn" of the old first component lie. Its bytes must
        // be moved or saved before the parents are written.
        EXPECT_EQ(Comps(to), c.comps) << c.from << " -> " << c.to << " in place";
        ExpectExactSize(to);
        // A large output handle is shrunk to the result.
        PathGuard big(Parse("/" + std::string(250, 'b') + "/" + std::string(250, 'c')));
        // The destination is parsed again because to was overwritten by the in-place call.
        PathGuard to2(Parse(c.to));
        ASSERT_EQ(FRelPath(from, to2, big), mgNoErr);
        EXPECT_EQ(Comps(big), c.comps);
        ExpectExactSize(big);
    }
    // Both paths must be absolute, and an output is required. The refused calls leave out empty.
    PathGuard rel(Parse("a")), abs(Parse("/a")), out(FEmptyPath(nullptr));
    EXPECT_EQ(FRelPath(rel, abs, out), mgErrArg);
    EXPECT_EQ(FRelPath(abs, rel, out), mgErrArg);
    EXPECT_EQ(FRelPath(abs, abs, nullptr), mgErrArg);
    EXPECT_TRUE(FIsEmptyPath(out));
}

// ---------------------------------------------------------------------------
// Comparison

TEST(PathCompare, WhereTwoPathsPart) {
    struct Case {
        const char *a, *b;
        int32 result;
    };
    // 0 means equal and -1 means that the types differ. Any other result is the position, counted
    // from 1, of the first component that differs. If one path runs out first, it is the position
    // after its last component: "/a/b/c" against "/a/b" gives 3, and "/" against "/a" gives 1.
    // Letter case counts.
    const Case cases[] = {
        {"/a/b", "/a/c", 2},  {"/a", "/a/b", 2},   {"/a/b", "/a", 2},     {"/a/b", "a/b", -1},
        {"/a/b", "/a/b", 0},  {"/", "/", 0},       {"/a/b/c", "/a/b", 3}, {"/x", "/y", 1},
        {"a/b", "a/B", 2},    {"/", "/a", 1},      {"../a", "../a", 0},   {"../a", "a", 1},
    };
    for (const Case &c : cases) {
        PathGuard a(Parse(c.a)), b(Parse(c.b));
        EXPECT_EQ(FPathCmp(a, b), c.result) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(FPathCmp(nullptr, gEmptyPath), -1);
    EXPECT_EQ(FPathCmp(gEmptyPath, nullptr), -1);
    EXPECT_EQ(FPathCmp(gNotAPath, gNotAPath), 0);
}

TEST(PathCompare, LexicalOrderSorts) {
    std::vector<FPath> paths = {
        FNotAPath(nullptr), Parse("b"), Parse("/b"), Parse("/a/b"), Parse("/a"), Parse("a"),
        Parse("/"), Parse("/a/a"), Parse("."),
    };
    // std::sort needs a consistent strict order, so this also tests that the sign of
    // FPathCmpLexical agrees from pair to pair. Absolute paths come first, then relative ones,
    // then not-a-path, and a path sorts before those that extend it.
    std::sort(paths.begin(), paths.end(), [](FPath x, FPath y) { return FPathCmpLexical(x, y) < 0; });
    std::vector<std::string> texts;
    {
        // Fixes the text of not-a-path while the results are rendered, so that its place in the
        // order shows in the list of strings.
        PStrGlobalGuard text(gNotAPathStr, "<Not A Path>");
        for (FPath p : paths) texts.push_back(Text(p));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"/", "/a", "/a/a", "/a/b", "/b", ".", "a", "b", "<Not A Path>"}));
    // The vector holds bare handles, which sorting only moved around, so each one is disposed once
    // by hand.
    for (FPath p : paths) FDisposePath(p);

    PathGuard a(Parse("/a")), t3(RawPath(kPathAltAbs, {"a"})), t3b(RawPath(kPathAltAbs, {"b"}));
    EXPECT_EQ(FPathCmpLexical(a, a), 0);
    EXPECT_EQ(FPathCmpLexical(a, t3), 0) << "type 3 sorts as absolute";
    EXPECT_LT(FPathCmpLexical(a, t3b), 0);
    EXPECT_EQ(FPathCmpLexical(nullptr, a), -1);
    EXPECT_EQ(FPathCmpLexical(a, nullptr), 1);
    // n2 carries a component and n1 does not, yet they compare equal: for not-a-path values the
    // contents play no part.
    PathGuard n1(FNotAPath(nullptr)), n2(RawPath(kPathNotAPath, {"x"}));
    EXPECT_EQ(FPathCmpLexical(n1, n2), 0);
}

// ---------------------------------------------------------------------------
// Flattened forms

std::vector<uint8> Flatten(FPath p) {
    // With a null buffer FFlattenPath only returns the size. The second call must return the same
    // number, which ties the measuring to the writing.
    int32 n = FFlattenPath(p, nullptr);
    std::vector<uint8> b(size_t(n) + 1, 0xEE);
    // Written at an odd address: the record needs no alignment.
    EXPECT_EQ(FFlattenPath(p, b.data() + 1), n);
    // The spare first byte makes the address odd and also serves as a guard: it must stay 0xEE if
    // nothing is written before the start of the record.
    EXPECT_EQ(b[0], 0xEE);
    return std::vector<uint8>(b.begin() + 1, b.end());
}

TEST(PathFlat, NullPath) {
    std::vector<uint8> b = Flatten(nullptr);
    // The tag, a length of 0 and then four zero bytes that the length does not count, 12 bytes in
    // all.
    EXPECT_EQ(b, (std::vector<uint8>{'P', 'T', 'H', '0', 0, 0, 0, 0, 0, 0, 0, 0}));
    FPath var = nullptr;
    EXPECT_EQ(FUnFlattenPath2(b.data(), &var, int32(b.size())), 12);
    EXPECT_EQ(var, nullptr);
    // Into a variable that holds a handle: fails, the handle is kept.
    PathGuard held(Parse("/keep"));
    FPath v = held.p;
    // Failure is reported as one more than the bytes available, here 12 + 1. A successful read
    // cannot take more than it was given, so the two cannot be confused.
    EXPECT_EQ(FUnFlattenPath2(b.data(), &v, int32(b.size())), 13);
    EXPECT_EQ(v, held.p);
    EXPECT_EQ(Text(held), "/keep");

    // Records whose block is too short for a path's type and count words
    // stand for a null path too, and take their whole length; into a held
    // handle they fail the same way.
    for (int32 n = 1; n <= 3; n++) {
        // The length word says n and n zero bytes follow, so success takes n + 8 bytes and failure
        // gives n + 9.
        std::vector<uint8> r = {'P', 'T', 'H', '0', 0, 0, 0, uint8(n)};
        r.resize(r.size() + size_t(n));
        FPath none = nullptr;
        EXPECT_EQ(FUnFlattenPath2(r.data(), &none, int32(r.size())), n + 8) << n;
        EXPECT_EQ(none, nullptr) << n;
        FPath kept = held.p;
        EXPECT_EQ(FUnFlattenPath2(r.data(), &kept, int32(r.size())), int32(r.size()) + 1) << n;
        EXPECT_EQ(kept, held.p) << n;
    }
}

TEST(PathFlat, RoundTrips) {
    const std::string n255(255, 'z');
    std::vector<FPath> paths = {
        Parse("/"), Parse("."), Parse("/usr/local/lib"), Parse("../../x/y"), Parse("/" + n255 + "/a"),
        FNotAPath(nullptr),
    };
    for (FPath p : paths) {
        std::vector<uint8> b = Flatten(p);
        int32 size = AZGetHandleSize(reinterpret_cast<UHandle>(p));
        // The record is the path's block preceded by 4 bytes of tag and 4 bytes of length, and the
        // length counts the block alone.
        ASSERT_EQ(int32(b.size()), size + 8);
        EXPECT_EQ(GetALong(b.data()), int32(kPathFlatTag));
        EXPECT_EQ(GetALong(b.data() + 4), size);
        EXPECT_EQ(GetAWord(b.data() + 8), (*p)->type) << "type is big-endian";
        EXPECT_EQ(GetAWord(b.data() + 10), (*p)->count) << "count is big-endian";

        FPath fresh = nullptr;
        EXPECT_EQ(FUnFlattenPath2(b.data(), &fresh, int32(b.size())), size + 8);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(FPathCmp(fresh, p), 0);
        ExpectExactSize(fresh);
        FDisposePath(fresh);

        // Into existing handles, larger and smaller, with bytes to spare after.
        for (const char *old : {"/" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "r"}) {
            // The handle is reused, so the result must fit exactly whether the block had to grow
            // or shrink. "r" starts at 6 bytes, the other at 65.
            FPath var = Parse(old);
            FPath h = var;
            std::vector<uint8> more = b;
            more.insert(more.end(), {1, 2, 3});
            // FUnFlattenPath is not told how many bytes there are, so it has to stop by the
            // record's own length. The three extra bytes must not be counted as consumed.
            EXPECT_EQ(FUnFlattenPath(more.data(), &var), size + 8);
            EXPECT_EQ(var, h);
            EXPECT_EQ(FPathCmp(var, p), 0);
            ExpectExactSize(var);
            FDisposePath(var);
        }
        FDisposePath(p);
    }
}

struct BadRecord {
    const char *name;
    std::vector<uint8> bytes;
};

// Writes n as the length without comparing it to the block, so that a record can claim more or
// less than it holds. Both header words are stored through SetALong, and the block follows
// unchanged.
std::vector<uint8> Tagged(int32 n, std::vector<uint8> block) {
    std::vector<uint8> b(8);
    SetALong(b.data(), int32(kPathFlatTag));
    SetALong(b.data() + 4, n);
    b.insert(b.end(), block.begin(), block.end());
    return b;
}

TEST(PathFlat, MalformedRecordsAreErrors) {
    // Records with the tag must fill their block exactly. In "bytes left after the components" the
    // single component ends after 6 of 8 bytes, which is an error. Without the tag the old form is
    // read, where a component is padded to an even size: "padding past the end" has 3 bytes for
    // its component but no fourth, so it fails.
    const BadRecord cases[] = {
        {"three bytes", {'P', 'T', 'H'}},
        {"tag only", {'P', 'T', 'H', '0', 0, 0}},
        {"truncated block", Tagged(12, {0, 0, 0, 1, 3, 'a', 'b'})},
        {"negative length", Tagged(-16, {0, 0, 0, 0})},
        {"huge length", Tagged(INT32_MAX, {0, 0, 0, 0})},
        {"length past end by one", Tagged(7, {0, 0, 0, 1, 2, 'a'})},
        {"count too large", Tagged(6, {0, 0, 0, 5, 0, 0})},
        {"count too large, long run", Tagged(8, {0, 1, 0x7F, 0xFF, 1, 'a', 1, 'b'})},
        {"negative count", Tagged(4, {0, 0, 0xFF, 0xFF})},
        {"component past the end", Tagged(6, {0, 0, 0, 1, 200, 'a'})},
        {"second component past the end", Tagged(9, {0, 0, 0, 2, 1, 'a', 5, 'b', 'c'})},
        {"bytes left after the components", Tagged(8, {0, 0, 0, 1, 1, 'a', 'x', 'y'})},
        {"type 3", Tagged(4, {0, 3, 0, 0})},
        {"type 7", Tagged(5, {0, 7, 0, 1, 0})},
        {"type -1", Tagged(4, {0xFF, 0xFF, 0, 0})},
        {"null path without its block", Tagged(0, {})},
        {"null path, block cut short", Tagged(0, {0, 0})},
        {"old form, cut short", {0, 0, 0, 20, 0, 0, 0, 2}},
        {"old form, length 5 only", {0, 0, 0, 5, 0}},
        {"old form, component past the end", {0, 0, 0, 8, 0, 0, 0, 1, 9, 'a', 'b'}},
        {"old form, padding past the end", {0, 0, 0, 7, 0, 0, 0, 1, 2, 'a', 'b'}},
        {"old form, count too large", {0, 0, 0, 8, 0, 0, 0, 9, 1, 'a', 1, 'b'}},
        {"old form, negative count", {0, 0, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'a', 1, 'b'}},
        {"old form, count beyond int16", {0, 0, 0, 8, 0x7F, 0xFF, 0xFF, 0xFF, 1, 'a', 1, 'b'}},
        {"old form, null path cut short", {0, 0, 0, 0, 0, 0}},
    };
    for (const BadRecord &c : cases) {
        // Exactly the record's bytes on the heap, so that a read past them is caught.
        std::vector<uint8> b = c.bytes;
        int32 avail = int32(b.size());
        FPath none = nullptr;
        // Every kind of damage gives the same answer, avail + 1, and makes no handle.
        EXPECT_EQ(FUnFlattenPath2(b.data(), &none, avail), avail + 1) << c.name;
        EXPECT_EQ(none, nullptr) << c.name;

        // The same record again, now with an existing path as target. Neither the handle nor its
        // text may change, so the record must be checked in full before the path is altered.
        PathGuard held(Parse("/held/path"));
        FPath var = held.p;
        EXPECT_EQ(FUnFlattenPath2(b.data(), &var, avail), avail + 1) << c.name;
        EXPECT_EQ(var, held.p) << c.name;
        EXPECT_EQ(Text(held), "/held/path") << c.name;
    }
    // Fewer bytes available than a whole, well-formed record.
    PathGuard p(Parse("/a/b"));
    std::vector<uint8> whole = Flatten(p);
    // "/a/b" flattens to 16 bytes, and every shorter start from 0 to 15 must fail. The bytes are
    // copied for each length, so that a read past the cut leaves the allocation.
    for (int32 avail = 0; avail < int32(whole.size()); avail++) {
        std::vector<uint8> cut(whole.begin(), whole.begin() + avail);
        FPath none = nullptr;
        EXPECT_EQ(FUnFlattenPath2(cut.data(), &none, avail), avail + 1) << avail;
        EXPECT_EQ(none, nullptr) << avail;
    }
}

TEST(PathFlat, OldUntaggedForm) {
    struct Case {
        const char *name;
        std::vector<uint8> bytes;
        int32 consumed;
        int32 type;
        Names comps;
    };
    // The old form has a 4-byte length, a 4-byte count and components padded to an even size. An
    // empty first component marks a relative path. It is included in the count but is not a parent
    // itself. In "relative" the count of 3 covers the marker, "a" and "bc", which take 2 + 2 + 4
    // bytes; with the count word that makes the length 12, and 16 bytes are consumed.
    const Case cases[] = {
        {"relative", {0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 1, 'a', 2, 'b', 'c', 0}, 16, kPathRel, {"a", "bc"}},
        {"absolute", {0, 0, 0, 10, 0, 0, 0, 2, 3, 'u', 's', 'r', 1, 'x'}, 14, kPathAbs, {"usr", "x"}},
        {"no components", {0, 0, 0, 4, 0, 0, 0, 0}, 8, kPathAbs, {}},
        {"marker only", {0, 0, 0, 6, 0, 0, 0, 1, 0, 0}, 10, kPathRel, {}},
        {"parent after the marker", {0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0, 0, 1, 'q'}, 14, kPathRel, {"..", "q"}},
        // The length may run past the bytes given: the components must fit.
        {"length past the bytes", {0, 0, 0x10, 0, 0, 0, 0, 1, 1, 'k'}, 10, kPathAbs, {"k"}},
    };
    for (const Case &c : cases) {
        std::vector<uint8> b = c.bytes;
        FPath var = nullptr;
        EXPECT_EQ(FUnFlattenPath2(b.data(), &var, int32(b.size())), c.consumed) << c.name;
        ASSERT_TRUE(var) << c.name;
        EXPECT_EQ((*var)->type, c.type) << c.name;
        EXPECT_EQ(Comps(var), c.comps) << c.name;
        ExpectExactSize(var);
        FDisposePath(var);
    }

    // A length below 4 stands for a null path.
    std::vector<uint8> null = {0, 0, 0, 0, 0, 0, 0, 0};
    FPath var = nullptr;
    EXPECT_EQ(FUnFlattenPath2(null.data(), &var, 8), 8);
    EXPECT_EQ(var, nullptr);
    PathGuard held(Parse("/h"));
    FPath v = held.p;
    // Calls the reader of the old form directly. A null path cannot go into a variable that holds
    // a handle, so the result is 8 + 1 and the handle is kept.
    EXPECT_EQ(FUnFlattenOldPath(null.data(), &v, 8), 9);
    EXPECT_EQ(v, held.p);
}

// ---------------------------------------------------------------------------
// Allocation failures

std::vector<uint8> BytesOf(UHandle h) {
    // A copy of the handle's whole block, taken so that a later comparison notices a changed byte
    // as well as a changed size.
    return std::vector<uint8>(*h, *h + AZGetHandleSize(h));
}

// A routine that sets an existing output path (one short component, so
// that every result grows it) from its inputs: a failure leaves the output
// and the inputs as they were; success gives want.
struct PathEditCase {
    const char *what;
    const char *a, *b;  // input texts (b may be null)
    // A plain function pointer, so the lambdas in the table cannot capture anything and must get
    // all they need through the three paths.
    MgErr (*op)(FPath a, FPath b, FPath out);
    const char *want;
};

TEST(PathAllocFailure, EditingLeavesThePathsAsTheyWere) {
    const PathEditCase cases[] = {
        {"FPathCpy", "/a/b/c", nullptr, [](FPath a, FPath, FPath out) -> MgErr { return FPathCpy(out, a); }, "/a/b/c"},
        {"FAppendName", "/a/b", nullptr,
         [](FPath, FPath, FPath out) -> MgErr { return FAppendName(out, "appended"_ps); }, "/o/appended"},
        {"FDirName", "/a/b/c", nullptr, [](FPath a, FPath, FPath out) -> MgErr { return FDirName(a, out); }, "/a/b"},
        {"FAddPath", "/a/b", "c/../d/e", [](FPath a, FPath b, FPath out) -> MgErr { return FAddPath(a, b, out); },
         "/a/b/d/e"},
        {"FRelPath", "/a/b/c", "/a/x/y/z", [](FPath a, FPath b, FPath out) -> MgErr { return FRelPath(a, b, out); },
         "../../x/y/z"},
        {"FVolName", "/volume/b/c", nullptr, [](FPath a, FPath, FPath out) -> MgErr { return FVolName(a, out); },
         "/volume"},
        {"FMakePath into a handle", "/a", nullptr,
         [](FPath, FPath, FPath out) -> MgErr {
             // FMakePath reports failure only by returning null, so that is turned into an error
             // code the shared checks can use.
             return FMakePath(out, kPathRel, "x"_ps, "yz"_ps, nullptr) ? mgNoErr : mgErrMemFull;
         },
         "x/yz"},
    };
    for (const PathEditCase &c : cases) {
        ExpectAllocFailuresHandled(c.what, [&c](AllocFailureRun &run) {
            // All paths are built before run.Arm() and all checks come after run.Disarm(), so the
            // setup and the checks stay outside the stretch where allocations may be made to fail.
            // The output "/o" takes only 6 bytes, less than any result.
            PathGuard a(Parse(c.a)), b(c.b ? Parse(c.b) : nullptr), out(Parse("/o"));
            std::vector<uint8> aBytes = BytesOf(reinterpret_cast<UHandle>(a.p));
            std::vector<uint8> outBytes = BytesOf(reinterpret_cast<UHandle>(out.p));
            run.Arm();
            MgErr err = c.op(a, b, out);
            run.Disarm();
            // The first input is compared after success too: no routine in the table may alter its
            // source.
            EXPECT_EQ(BytesOf(reinterpret_cast<UHandle>(a.p)), aBytes);
            if (err) {
                EXPECT_EQ(BytesOf(reinterpret_cast<UHandle>(out.p)), outBytes);
            } else {
                EXPECT_EQ(Text(out), c.want);
                ExpectExactSize(out);
            }
            return err;
        });
    }
}

// Routines that make a new handle, or fill one given to them, either
// deliver it or leave the caller's reference as it was.
TEST(PathAllocFailure, NewHandlesAreMadeOrNotAtAll) {
    struct Case {
        const char *what;
        bool given;  // *ref holds a handle before the call
        // Calls the routine on path; returns its error and the reference.
        MgErr (*op)(FPath path, UHandle *ref);
        const char *want;  // the text of the result
    };
    // Static, because the lambdas below must be free of captures to become function pointers and
    // can still name an object of static storage. The b is removed by the "..", and the double
    // slash and the "." vanish, which gives "/a/c/d/e".
    static const std::string text = "/a/b/../c//d/./e";
    const Case cases[] = {
        {"FTextToPath, new handle", false,
         [](FPath, UHandle *ref) -> MgErr {
             return FTextToPath(text.data(), int32(text.size()), reinterpret_cast<FPath *>(ref));
         },
         "/a/c/d/e"},
        {"FTextToPath into a handle", true,
         [](FPath, UHandle *ref) -> MgErr {
             return FTextToPath(text.data(), int32(text.size()), reinterpret_cast<FPath *>(ref));
         },
         "/a/c/d/e"},
        {"FPathToPath", true, [](FPath, UHandle *ref) -> MgErr { return FPathToPath(reinterpret_cast<FPath *>(ref)); },
         "/g"},
        {"FEmptyPath", false,
         [](FPath, UHandle *ref) -> MgErr {
             *ref = reinterpret_cast<UHandle>(FEmptyPath(nullptr));
             return *ref ? mgNoErr : mgErrMemFull;
         },
         "/"},
        {"FMakePath, new handle", false,
         [](FPath, UHandle *ref) -> MgErr {
             *ref = reinterpret_cast<UHandle>(FMakePath(nullptr, kPathAbs, "m"_ps, "n"_ps, nullptr));
             return *ref ? mgNoErr : mgErrMemFull;
         },
         "/m/n"},
        {"FUnFlattenPath2, new handle", false,
         [](FPath path, UHandle *ref) -> MgErr {
             std::vector<uint8> flat = Flatten(path);
             int32 n = FUnFlattenPath2(flat.data(), reinterpret_cast<FPath *>(ref), int32(flat.size()));
             // A failed read returns one more than the size, so anything but the exact size is
             // mapped to an error.
             return n == int32(flat.size()) ? mgNoErr : mgErrMemFull;
         },
         "/p/q/r"},
        {"FUnFlattenPath2 into a handle", true,
         [](FPath path, UHandle *ref) -> MgErr {
             std::vector<uint8> flat = Flatten(path);
             int32 n = FUnFlattenPath2(flat.data(), reinterpret_cast<FPath *>(ref), int32(flat.size()));
             return n == int32(flat.size()) ? mgNoErr : mgErrMemFull;
         },
         "/p/q/r"},
    };
    for (const Case &c : cases) {
        ExpectAllocFailuresHandled(c.what, [&c](AllocFailureRun &run) {
            PathGuard path(Parse("/p/q/r"));
            FPath given = c.given ? Parse("/g") : nullptr;
            std::vector<uint8> givenBytes = given ? BytesOf(reinterpret_cast<UHandle>(given)) : std::vector<uint8>{};
            UHandle ref = reinterpret_cast<UHandle>(given);
            run.Arm();
            MgErr err = c.op(path, &ref);
            run.Disarm();
            if (err) {
                // After a failure the reference is what it was before: the given handle, or null
                // if there was none.
                EXPECT_EQ(ref, reinterpret_cast<UHandle>(given));
            } else {
                EXPECT_EQ(Text(reinterpret_cast<FPath>(ref)), c.want);
            }
            if (given) {
                // On failure the given handle keeps its old bytes. On success it must match the
                // result, which is the handle itself when it was filled, and a separate but equal
                // copy in the case of FPathToPath.
                EXPECT_EQ(BytesOf(reinterpret_cast<UHandle>(given)), err ? givenBytes : BytesOf(ref));
            }
            // ref may be the given handle or a new one. It is disposed here only if it is new, so
            // that no handle is disposed twice.
            if (ref && ref != reinterpret_cast<UHandle>(given)) FDisposePath(reinterpret_cast<FPath>(ref));
            if (given) FDisposePath(given);
            return err;
        });
    }
}

// The text forms in handles and pointers: made whole or not at all, and a
// string handle given to them keeps its text on failure.
TEST(PathAllocFailure, TextInHandles) {
    struct Case {
        const char *what;
        bool given;
        MgErr (*op)(FPath p, LStrHandle *s);
        // Tells which family of handle calls belongs to the string, both for making the given
        // handle and for disposing the result.
        bool ds;
    };
    const Case cases[] = {
        {"FPathToAZString, new handle", false, FPathToAZString, false},
        {"FPathToAZString into a handle", true, FPathToAZString, false},
        {"FPathToDSString, new handle", false, FPathToDSString, true},
        {"FPathToDSString into a handle", true, FPathToDSString, true},
    };
    for (const Case &c : cases) {
        ExpectAllocFailuresHandled(c.what, [&c](AllocFailureRun &run) {
            PathGuard p(Parse("/some/longer/path/text"));
            LStrHandle given = nullptr;
            if (c.given) {
                UHandle h = c.ds ? DSNewHandle(6) : AZNewHandle(6);
                // A counted string built byte by byte: the count 2 as a little-endian 32-bit
                // number, then "ok", 6 bytes in all.
                memcpy(*h, "\2\0\0\0ok", 6);
                given = reinterpret_cast<LStrHandle>(h);
            }
            LStrHandle s = given;
            run.Arm();
            MgErr err = c.op(p, &s);
            run.Disarm();
            std::string got = s ? std::string(reinterpret_cast<char *>((*s)->str), size_t((*s)->cnt)) : "";
            // A given handle must still be the one in s, whether the call worked or not. Without
            // one, a failure must leave s null, while a success is judged by the text below.
            EXPECT_EQ(s, err ? given : (given ? given : s));
            if (err) {
                EXPECT_EQ(got, given ? "ok" : "");
            } else {
                EXPECT_EQ(got, "/some/longer/path/text");
            }
            if (s) {
                if (c.ds)
                    DSDisposeHandle(reinterpret_cast<UHandle>(s));
                else
                    AZDisposeHandle(reinterpret_cast<UHandle>(s));
            }
            return err;
        });
    }

    ExpectAllocFailuresHandled("PathToCString", [](AllocFailureRun &run) -> MgErr {
        PathGuard p(Parse("/c/string"));
        run.Arm();
        UHandle h = PathToCString(p);
        run.Disarm();
        // The routine gives no error code, so a null handle is reported as mgErrMemFull. The path
        // itself is valid, which leaves allocation as the expected cause.
        if (!h) return mgErrMemFull;
        EXPECT_STREQ(reinterpret_cast<char *>(*h), "/c/string");
        AZDisposeHandle(h);
        return mgNoErr;
    });
    ExpectAllocFailuresHandled("FPathToMaxCString", [](AllocFailureRun &run) {
        PathGuard p(Parse("/c/string"));
        // Junk at the start, so that a null after a failure shows that the routine cleared the
        // pointer itself.
        CStr out = reinterpret_cast<CStr>(1);
        run.Arm();
        MgErr err = FPathToMaxCString(p, &out);
        run.Disarm();
        if (err) {
            EXPECT_EQ(out, nullptr);
        } else {
            EXPECT_STREQ(out, "/c/string");
            AZDisposePtr(reinterpret_cast<UPtr>(out));
        }
        return err;
    });
}

}  // namespace
