// Tests of the reading side of VI libraries and of zero suppression: the
// codec both ways and its bounds, look-ups, the cache and its brackets,
// inflation into memory, into a file and into the temporary member files,
// the listings and their sort modes, and malformed libraries.
#include "tests/exec/exectest.h"
#include "tests/vilib/vilibtest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "vilib/vilib_internal.h"

// Builds small libraries on disk from in-memory members, runs them through look-up, extraction and
// listing, and compares the results with the bytes that went in. The zero-suppression tests come
// first and need no files; the library tests rest on that codec, since a member's bytes must
// survive being stored and inflated. The library tests share a fixture that supplies a scratch
// directory, a library path and a watched directory for temporary members. Open descriptors and
// file names are counted along with error codes, so a call that fails correctly but leaves
// something behind still fails its test.
QB_PLATFORM_TESTS(complete);

namespace {

// ---- Zero suppression ----

Bytes Inflated(const Bytes &stored) {
    // The length ZSCheck reports sizes the buffer exactly, so ZSDecompress has no spare room. The
    // checks are EXPECT, not ASSERT, because ASSERT can only be used in a function returning void.
    uint32 n = 0;
    EXPECT_EQ(ZSCheck(stored.data(), stored.size(), &n), mgNoErr);
    Bytes out(n);
    EXPECT_EQ(ZSDecompress(stored.data(), stored.size(), out.data(), out.size()), mgNoErr);
    return out;
}

TEST(ZeroSuppression, StoredSizesAndRoundTrips) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. About two bytes
    // in three are zero, and the others are 1 to 255.
    std::mt19937 rng(7);
    Bytes mixed(1000);
    for (uint8 &b : mixed) b = (rng() % 3) ? 0 : uint8(1 + rng() % 255);
    Bytes thirteen = {1, 0, 2, 0, 0, 0, 0, 3, 0, 4, 0, 0, 5};
    // The sizes add up as 4 bytes of length, one flag byte for each 8 data bytes or part of 8, and
    // the non-zero bytes themselves. Thirteen bytes need 2 flag bytes, so with five non-zero bytes
    // the image is 4 + 2 + 5 = 11 bytes. A storedSize of 0 means the size is not checked.
    struct Case {
        const char *what;
        Bytes data;
        size_t storedSize;
    } cases[] = {
        {"empty", {}, 4},
        {"all zero", Bytes(16, 0), 4 + 2},
        {"all zero, 13 bytes", Bytes(13, 0), 4 + 2},
        {"no zero", Bytes(13, 0xAB), 4 + 2 + 13},
        {"13 bytes mixed", thirteen, 4 + 2 + 5},
        {"mixed", mixed, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stored = Compressed(c.data);
        if (c.storedSize) {
            EXPECT_EQ(stored.size(), c.storedSize);
        }
        EXPECT_EQ(Inflated(stored), c.data);
    }
    // The 13-byte member: the second flag byte covers bytes 8..12 with its
    // low five bits.
    Bytes stored = Compressed(thirteen);
    // The lowest bit stands for the first byte: 0x85 is binary 10000101, bits 0, 2 and 7.
    EXPECT_EQ(stored[4], 0x85);  // bytes 0, 2 and 7
    // Bits 1 and 4 of the second flag byte, so 8 + 1 = 9 and 8 + 4 = 12.
    EXPECT_EQ(stored[5], 0x12);  // bytes 9 and 12
}

TEST(ZeroSuppression, PiecesGiveTheWhole) {
    Bytes data(1000);
    // Every fifth byte holds its own index cut to 8 bits. Index 0 gives a zero, so 199 of the 1000
    // bytes are non-zero.
    for (size_t i = 0; i < data.size(); i++) data[i] = (i % 5 == 0) ? uint8(i) : 0;
    // Encoding in uneven pieces gives the one-pass image.
    Bytes stored(ZSCompressBound(data.size()), 0);
    // The flags take 125 bytes here, and the non-zero bytes follow them. out counts the non-zero
    // bytes written so far, so each piece puts its own right after those of the piece before.
    size_t flags = ZSFlagBytes(data.size()), out = 0;
    // Since 37 is no multiple of 8, pieces meet inside a flag byte: the second starts at byte 37,
    // which is bit 5 of flag byte 4. Two calls must fill that byte between them without losing
    // each other's bits. The last piece is a single byte, as 27 * 37 = 999.
    for (size_t start = 0; start < data.size(); start += 37) {
        size_t n = std::min<size_t>(37, data.size() - start);
        out += ZSEncodePiece(data.data() + start, n, start, stored.data() + 4, stored.data() + 4 + flags + out);
    }
    // ZSEncodePiece is given no place for the length, so it is written here, high byte first: 1000
    // is 0x03E8, giving 0x03 and 0xE8. The two upper bytes stay zero from the buffer's initial
    // fill.
    stored[3] = uint8(data.size() & 0xFF);
    stored[2] = uint8(data.size() >> 8);
    // The buffer was made for the worst case; cut it to 4 + 125 + 199 = 328 bytes before
    // comparing.
    stored.resize(4 + flags + out);
    EXPECT_EQ(stored, Compressed(data));
    // Decoding in uneven pieces gives the data.
    ZSDecoder dec;
    ASSERT_EQ(ZSDecoderInit(&dec, stored.data(), stored.size()), mgNoErr);
    Bytes back;
    // An odd piece size makes the decoder stop and resume inside flag bytes. It yields 34 full
    // pieces and one of 14 bytes, then returns 0, which ends the loop.
    uint8 piece[29];
    while (size_t got = ZSDecodePiece(&dec, piece, sizeof piece)) back.insert(back.end(), piece, piece + got);
    EXPECT_EQ(back, data);
}

TEST(ZeroSuppression, MalformedImagesAreRefused) {
    Bytes good = Compressed(Bytes{1, 2, 0, 3, 0, 0, 0, 0, 9});
    // A length of 17 needs 3 flag bytes and the image has 2. The largest length tests the
    // rounding: 0xFFFFFFFF + 7 wraps to 6 in 32 bits, which would ask for no flag bytes at all. In
    // 0xF9 only bit 0 lies within a length of 3, so the single stored byte 7 is enough.
    struct Case {
        const char *what;
        Bytes image;
        MgErr err;
    } cases[] = {
        {"shorter than the length", {0, 0, 1}, mgErrRsrcFileNotFound},
        {"flag bytes cut", {0, 0, 0, 17, 0xFF, 0xFF}, mgErrRsrcFileNotFound},
        {"a stored byte missing", Bytes(good.begin(), good.end() - 1), mgErrRsrcFileNotFound},
        {"a length far past 8 times the size", {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, mgErrRsrcFileNotFound},
        {"the largest length", {0xFF, 0xFF, 0xFF, 0xFF, 0}, mgErrRsrcFileNotFound},
        {"well formed", good, mgNoErr},
        // Bits past the length stand for nothing and need no stored byte.
        {"bits past the length", {0, 0, 0, 3, 0xF9, 7}, mgNoErr},
        {"trailing bytes", {0, 0, 0, 1, 0, 0xEE, 0xEE}, mgNoErr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no case expects, so the check for 0 below proves that a refusal clears
        // the length.
        uint32 n = 99;
        EXPECT_EQ(ZSCheck(c.image.data(), c.image.size(), &n), c.err);
        if (c.err) {
            EXPECT_EQ(n, 0u);
            uint8 out[64];
            // Decompression must refuse the image by itself, with the same error, for callers that
            // did not run ZSCheck first.
            EXPECT_EQ(ZSDecompress(c.image.data(), c.image.size(), out, sizeof out), c.err);
        }
    }
    EXPECT_EQ(Inflated({0, 0, 0, 3, 0xF9, 7}), (Bytes{7, 0, 0}));
    // A buffer shorter than the length is refused, not overrun.
    uint8 small[4];
    // The image is sound and needs 9 bytes, so the error is the one for a bad argument, not the
    // one for a malformed image.
    EXPECT_EQ(ZSDecompress(good.data(), good.size(), small, sizeof small), mgErrArg);
}

// ---- Libraries ----

class VILibTest : public VILibFixture {
protected:
    // The file on disk is scratch and has the same name each time; callers keep the returned
    // bytes, so one test can hold several members.
    Bytes Member(uint32 kind = kRsrcKindQBIN, const Bytes &payload = {}) {
        return MakeMemberFile(fDir / "member.tmp", kind, payload);
    }
    // The caller closes the refnum with CloseArchive. A failed open is reported here, and the
    // refnum is still returned.
    RsrcFileRefnum Open(const std::string &lib) {
        PathGuard p(lib);
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(OpenArchive(p, &ref, kRsrcOpenReadOnly, nullptr, nullptr), mgNoErr);
        return ref;
    }
    // The temporary member files that exist.
    std::vector<std::string> TempFiles() const { return fTmp.Names(); }
};

TEST_F(VILibTest, LooksMembersUp) {
    std::vector<TestMember> members = {
        {"Main.vi", kRsrcKindQBIN, kVILibTopLevel, Member(), 1000, 2000, 0x05018000},
        {"Knob.ctl", kRsrcKindQBCC, 0, Member(kRsrcKindQBCC), 3000, 4000, 7},
        {"sub", kRsrcKindQBSB, 0x80, Bytes(40, 1), 5, 6, 8},
    };
    ASSERT_EQ(WriteLibrary(fLib, members), mgNoErr);
    PathGuard lib(fLib);

    RsrcFileRefnum ref = Open(fLib);
    uint32 kind = 0;
    int32 id = 0, version = 0;
    EXPECT_EQ(FileInArcRefNum(ref, P(PStrOf("Knob.ctl")), &kind, &id, &version), mgNoErr);
    EXPECT_EQ(kind, kRsrcKindQBCC);
    // Ids count from 1 in the order the members were written, so the second member has id 2.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(version, 7);
    // Names match by case. A miss also sets the id to -1, so the 2 from the look-up before does
    // not linger.
    EXPECT_EQ(FileInArcRefNum(ref, P(PStrOf("knob.ctl")), &kind, &id, &version), mgErrFileNotFound);
    EXPECT_EQ(id, -1);
    // Each of the three results may be left out.
    EXPECT_EQ(FileInArcRefNum(ref, P(PStrOf("Main.vi")), nullptr, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(CloseArchive(ref), mgNoErr);

    EXPECT_EQ(FileInArchive(lib, P(PStrOf("sub")), &kind), mgNoErr);
    EXPECT_EQ(kind, kRsrcKindQBSB);
    // The whole name has to match; the start of "Main.vi" is not enough.
    EXPECT_EQ(FileInArchive(lib, P(PStrOf("Main")), &kind), mgErrFileNotFound);

    EXPECT_EQ(MemberInfo(fLib, "Main.vi"), (std::vector<int32>{int32(kRsrcKindQBIN), int32(kVILibCreator), 1000, 2000}));
    int32 info[4];
    PathGuard missing(MemberPath(fLib, "Gone.vi"));
    EXPECT_EQ(ArcGetInfo(missing, info), mgErrFileNotFound);

    EXPECT_TRUE(IsReadableArchive(lib));
    PathGuard none(fDir / "none.vpk");
    EXPECT_FALSE(IsReadableArchive(none));
    uint32 type = 0;
    // A library that does not exist gives the same code as a member that is not in its library.
    EXPECT_EQ(FileInArchive(none, P(PStrOf("Main.vi")), &type), mgErrFileNotFound);
}

TEST_F(VILibTest, AFileOfAnotherTypeIsNoLibrary) {
    // The last argument gives the file a member's type in place of the library type; its contents
    // are otherwise a proper library.
    ASSERT_EQ(WriteLibrary(fLib, {{"Main.vi", kRsrcKindQBIN, 0, Member()}}, nullptr, nullptr, kRsrcKindQBIN),
              mgNoErr);
    PathGuard lib(fLib);
    // The type can only be read once the file is open, so the count shows that the refusal closes
    // it again. The 77 in ref shows that the refnum is reset too.
    int32 fds = OpenDescriptorCount();
    RsrcFileRefnum ref = 77;
    uint32 type = 0;
    EXPECT_EQ(OpenArchive(lib, &ref, kRsrcOpenReadOnly, &type, nullptr), mgErrArg);
    EXPECT_EQ(ref, kNoRsrcFile);
    EXPECT_EQ(OpenDescriptorCount(), fds);
    EXPECT_FALSE(IsReadableArchive(lib));
}

TEST_F(VILibTest, OneOpenFilePerCachingBracket) {
    ASSERT_EQ(WriteLibrary(fLib, {{"A.vi", kRsrcKindQBIN, 0, Member()}, {"B.vi", kRsrcKindQBIN, 0, Member()}}),
              mgNoErr);
    std::string other = fDir / "other.vpk";
    ASSERT_EQ(WriteLibrary(other, {{"C.vi", kRsrcKindQBIN, 0, Member()}}), mgNoErr);
    PathGuard lib(fLib);
    // Counted before the first open; each later count is measured against this one.
    int32 fds = OpenDescriptorCount();

    StartArcCaching();
    StartArcCaching();  // brackets nest
    RsrcFileRefnum first = Open(fLib);
    for (const char *name : {"A.vi", "B.vi", "A.vi"}) {
        uint32 kind = 0;
        EXPECT_EQ(FileInArchive(lib, P(PStrOf(name)), &kind), mgNoErr);
        PathGuard member(MemberPath(fLib, name));
        RsrcFileRefnum vi = kNoRsrcFile;
        EXPECT_EQ(ArchiveExtractFile(member, nullptr, &vi, &kind, nullptr), mgNoErr);
        EXPECT_EQ(RCloseFile(vi), mgNoErr);
        // Opening the cached library again gives the same refnum, and CloseArchive inside the
        // bracket leaves the file open. That is why the count below stays at exactly one more than
        // at the start, after look-ups and extractions alike.
        EXPECT_EQ(Open(fLib), first);
        EXPECT_EQ(CloseArchive(first), mgNoErr);
        EXPECT_EQ(OpenDescriptorCount(), fds + 1);
    }
    // Nesting drops from 2 to 1, so the library stays cached. Only the stop that ends the outer
    // bracket closes what the slot holds.
    StopArcCaching();
    EXPECT_EQ(VILibCachedRefnum(), first);
    // Another library takes the slot; the first is closed.
    RsrcFileRefnum second = Open(other);
    EXPECT_NE(second, first);
    int32 count = 0;
    // The old refnum must be dead after the swap, not merely out of the cache.
    EXPECT_EQ(RCount(first, kVILibMemberType, &count), mgErrRsrcFileNotFound);
    EXPECT_EQ(OpenDescriptorCount(), fds + 1);
    StopArcCaching();
    EXPECT_EQ(VILibCachedRefnum(), kNoRsrcFile);
    EXPECT_EQ(OpenDescriptorCount(), fds);

    // Outside a bracket CloseArchive closes at once.
    RsrcFileRefnum ref = Open(fLib);
    EXPECT_EQ(CloseArchive(ref), mgNoErr);
    EXPECT_EQ(VILibCachedRefnum(), kNoRsrcFile);
    EXPECT_EQ(OpenDescriptorCount(), fds);
}

TEST_F(VILibTest, ExtractsIntoMemoryAndToAFile) {
    Bytes vi = Member(kRsrcKindQBIN, Bytes(3000, 0x5A));
    Bytes zeros(1000, 0);
    Bytes thirteen = {1, 0, 2, 0, 0, 0, 0, 3, 0, 4, 0, 0, 5};
    ASSERT_EQ(WriteLibrary(fLib, {{"Main.vi", kRsrcKindQBIN, 0, vi},
                                  {"zeros", kRsrcKindQBSB, 0, zeros},
                                  {"thirteen", kRsrcKindQBSB, 0, thirteen}}),
              mgNoErr);

    // A small VI opens from memory: no file is written.
    PathGuard member(MemberPath(fLib, "Main.vi"));
    RsrcFileRefnum ref = kNoRsrcFile;
    uint32 kind = 0;
    // Preset to 5 so that the -1 pair below is known to come from the call.
    int16 pos[2] = {5, 5};
    ASSERT_EQ(ArchiveExtractFile(member, nullptr, &ref, &kind, pos), mgNoErr);
    EXPECT_EQ(kind, kRsrcKindQBIN);
    EXPECT_EQ(pos[0], -1);
    EXPECT_EQ(pos[1], -1);
    EXPECT_EQ(TestPayload(ref), Bytes(3000, 0x5A));
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
    EXPECT_TRUE(TempFiles().empty());

    // To a destination: the exact bytes, all-zero and 13-byte members too.
    for (const auto &[name, data] : {std::pair<std::string, Bytes>{"Main.vi", vi}, {"zeros", zeros},
                                     {"thirteen", thirteen}}) {
        SCOPED_TRACE(name);
        std::string dest = fDir / ("out-" + name);
        PathGuard destPath(dest), mp(MemberPath(fLib, name));
        EXPECT_EQ(ArchiveExtractFile(mp, destPath, nullptr, &kind, nullptr), mgNoErr);
        EXPECT_EQ(ReadFileBytes(dest), data);
    }
    // A member that is no resource file cannot be opened as one.
    PathGuard zp(MemberPath(fLib, "zeros"));
    // The member inflates correctly, but 1000 zeros do not open as a resource file. The refnum,
    // which still held the one closed above, must be reset.
    EXPECT_EQ(ArchiveExtractFile(zp, nullptr, &ref, &kind, nullptr), mgErrRsrcFileNotFound);
    EXPECT_EQ(ref, kNoRsrcFile);
    // Without a refnum the member goes to the kind's temporary file.
    EXPECT_EQ(ArchiveExtractFile(zp, nullptr, nullptr, &kind, nullptr), mgNoErr);
    char text[kFMaxPathText];
    // The temporary path is looked up by kind, not by member name, so members of one kind share a
    // path.
    VILibTempMemberText(kRsrcKindQBSB, text);
    EXPECT_EQ(ReadFileBytes(text), zeros);
    EXPECT_NE(std::string(text).find(".lsb"), std::string::npos);
}

TEST_F(VILibTest, EmptyAndMissingMembers) {
    ASSERT_EQ(WriteLibrary(fLib, {{"empty", kRsrcKindQBIN, 0, {}}, {"Main.vi", kRsrcKindQBIN, 0, Member()}}),
              mgNoErr);
    RsrcFileRefnum ref = Open(fLib);
    RsrcFileRefnum out = 5;
    std::string dest = fDir / "dest";
    PathGuard destPath(dest);
    // A member with no data fails before the destination is created, so no stray file is left, and
    // the preset refnum is cleared.
    EXPECT_EQ(ArchiveExtractResource(ref, P(PStrOf("empty")), destPath, &out, kRsrcKindQBIN), mgErrRsrcFileNotFound);
    EXPECT_EQ(out, kNoRsrcFile);
    EXPECT_EQ(access(dest.c_str(), F_OK), -1);
    // The code for a missing member depends on the call: this one, working on an open library,
    // reports a missing resource, while ArchiveExtractFile below reports a missing file.
    EXPECT_EQ(ArchiveExtractResource(ref, P(PStrOf("nothing")), nullptr, &out, kRsrcKindQBIN), mgErrRsrcNotFound);
    EXPECT_EQ(CloseArchive(ref), mgNoErr);
    PathGuard missing(MemberPath(fLib, "nothing"));
    EXPECT_EQ(ArchiveExtractFile(missing, nullptr, &out, nullptr, nullptr), mgErrFileNotFound);
}

TEST_F(VILibTest, TheMemoryLimitAndOneByteUnder) {
    // A member file of exactly the limit, and one a byte shorter.
    // A resource file padded at its end to the size wanted.
    size_t payload = size_t(kVILibDefaultMemoryLimit) - 1000;
    Bytes atLimit = Member(kRsrcKindQBIN, Bytes(payload, 3));
    Bytes under = atLimit;
    ASSERT_LT(atLimit.size(), size_t(kVILibDefaultMemoryLimit));
    atLimit.resize(size_t(kVILibDefaultMemoryLimit), 0);
    under.resize(size_t(kVILibDefaultMemoryLimit) - 1, 0);
    ASSERT_EQ(atLimit.size(), size_t(kVILibDefaultMemoryLimit));
    ASSERT_EQ(under.size(), size_t(kVILibDefaultMemoryLimit) - 1);
    // The sizes above test the border only if the limit in force is the default one.
    ASSERT_EQ(VILibMemoryLimit(), kVILibDefaultMemoryLimit);
    ASSERT_EQ(WriteLibrary(fLib, {{"under.vi", kRsrcKindQBIN, 0, under}, {"limit.vi", kRsrcKindQBIN, 0, atLimit}}),
              mgNoErr);

    RsrcFileRefnum ref = kNoRsrcFile;
    PathGuard u(MemberPath(fLib, "under.vi"));
    ASSERT_EQ(ArchiveExtractFile(u, nullptr, &ref, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(TestPayload(ref).size(), payload);
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
    // One byte under the limit is opened from memory, so no temporary file appears.
    EXPECT_TRUE(TempFiles().empty());

    PathGuard l(MemberPath(fLib, "limit.vi"));
    ASSERT_EQ(ArchiveExtractFile(l, nullptr, &ref, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(TestPayload(ref).size(), payload);
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
    // A member of exactly the limit goes through a temporary file, which is still there after its
    // refnum is closed.
    ASSERT_EQ(TempFiles().size(), 1u);
    char text[kFMaxPathText];
    VILibTempMemberText(kRsrcKindQBIN, text);
    EXPECT_EQ(ReadFileBytes(text), atLimit);
}

TEST_F(VILibTest, TemporaryMembersAreOwnUnguessableAndReplaced) {
    // Payloads this large are extracted through the temporary file, and the two fill values tell
    // the members apart.
    Bytes one = Member(kRsrcKindQBCC, Bytes(300000, 1));
    Bytes two = Member(kRsrcKindQBCC, Bytes(300000, 2));
    ASSERT_EQ(WriteLibrary(fLib, {{"one.ctl", kRsrcKindQBCC, 0, one}, {"two.ctl", kRsrcKindQBCC, 0, two}}),
              mgNoErr);
    // A link planted under the name the process id alone would give.
    std::string victim = fDir / "victim";
    WriteFileBytes(victim, {'k', 'e', 'e', 'p'});
    std::string planted = fTmp / ("uarc" + std::to_string(getpid()) + ".ctl");
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

    RsrcFileRefnum first = kNoRsrcFile, second = kNoRsrcFile;
    PathGuard m1(MemberPath(fLib, "one.ctl")), m2(MemberPath(fLib, "two.ctl"));
    ASSERT_EQ(ArchiveExtractFile(m1, nullptr, &first, nullptr, nullptr), mgNoErr);
    char text[kFMaxPathText];
    VILibTempMemberText(kRsrcKindQBCC, text);
    std::string temp = text;
    EXPECT_NE(temp, planted);
    // With a start position of 0, rfind tests for a prefix: the name has to begin with the process
    // id and a dot. The planted name does so as well, so the check above is needed to show that
    // more follows.
    EXPECT_EQ(temp.rfind(fTmp.path + "/uarc" + std::to_string(getpid()) + ".", 0), 0u) << temp;
    struct stat st;
    // lstat looks at the name itself; stat would follow a link and describe its target.
    ASSERT_EQ(lstat(temp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ino_t firstInode = st.st_ino;

    // Someone swaps a link in under the temporary name: the next extraction
    // replaces the link, not what it points to.
    ASSERT_EQ(unlink(temp.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), temp.c_str()), 0);
    ASSERT_EQ(ArchiveExtractFile(m2, nullptr, &second, nullptr, nullptr), mgNoErr);
    ASSERT_EQ(lstat(temp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A new inode shows that the file was replaced, not rewritten in place, which is what keeps
    // the bytes of the first member intact while it is still open.
    EXPECT_NE(st.st_ino, firstInode);
    EXPECT_EQ(ReadFileBytes(temp), two);
    EXPECT_EQ(ReadFileBytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The member opened first still reads its own bytes.
    EXPECT_EQ(TestPayload(first), Bytes(300000, 1));
    EXPECT_EQ(TestPayload(second), Bytes(300000, 2));
    EXPECT_EQ(RCloseFile(first), mgNoErr);
    EXPECT_EQ(RCloseFile(second), mgNoErr);
    // Only the planted link and the one temporary file: nothing left beside.
    EXPECT_EQ(TempFiles().size(), 2u);

    // Removes the temporary member by name; the file the link once pointed to is not touched.
    CleanUpArchive();
    EXPECT_EQ(access(temp.c_str(), F_OK), -1);
    EXPECT_EQ(ReadFileBytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(VILibTest, AFailedWriteKeepsTheLastTemporaryMember) {
    Bytes one(200000, 1), two(200000, 2);
    ASSERT_EQ(WriteLibrary(fLib, {{"one", kRsrcKindQBSB, 0, one}, {"two", kRsrcKindQBSB, 0, two}}),
              mgNoErr);
    PathGuard m1(MemberPath(fLib, "one")), m2(MemberPath(fLib, "two"));
    ASSERT_EQ(ArchiveExtractFile(m1, nullptr, nullptr, nullptr, nullptr), mgNoErr);
    char text[kFMaxPathText];
    VILibTempMemberText(kRsrcKindQBSB, text);
    // The first lambda puts member one back under the temporary name before a run, and the second
    // tries to replace it with member two while a system call fails. After an error the old
    // contents must be whole, and a half-written file must not be left beside them.
    int32 runs = ForEachInjectedFailure(
        EIO, [&] { ASSERT_EQ(ArchiveExtractFile(m1, nullptr, nullptr, nullptr, nullptr), mgNoErr); }, [&] { return ArchiveExtractFile(m2, nullptr, nullptr, nullptr, nullptr); },
        [&](int32 n, MgErr err, int32 kind) {
            if (err) {
                EXPECT_EQ(ReadFileBytes(text), one) << "call " << n << " kind " << kind;
                EXPECT_EQ(TempFiles().size(), 1u) << "call " << n;
            }
        });
    // Without this the test would pass even if no failure had been injected.
    EXPECT_GT(runs, 0);
    EXPECT_EQ(ArchiveExtractFile(m2, nullptr, nullptr, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(ReadFileBytes(text), two);

    // A write that fails into a destination leaves it empty.
    std::string dest = fDir / "dest";
    PathGuard destPath(dest);
    // Makes the first write call fail as on a full disk. It is disarmed before the file is read
    // back, so that the check does not run with the failure still armed.
    FSysFailNth(1, ENOSPC, kSysWrite);
    EXPECT_EQ(ArchiveExtractFile(m2, destPath, nullptr, nullptr, nullptr), mgErrFileIO);
    FSysDisarm();
    EXPECT_TRUE(ReadFileBytes(dest).empty());
}

// The names of a CPStr handle.
std::vector<std::string> NamesOf(CPStrHandle h) {
    std::vector<std::string> names;
    const uint8 *p = (*h)->str;
    for (int32 i = 0; i < (*h)->cnt; i++) {
        names.push_back(PStrText(p));
        p += p[0] + 1;
    }
    return names;
}

TEST_F(VILibTest, ListsInEachSortMode) {
    ASSERT_EQ(WriteLibrary(fLib, {{"B", kRsrcKindQBIN, kVILibTopLevel | 0x100, Member()},
                                  {"a", kRsrcKindQBCC, 0, Member(kRsrcKindQBCC)},
                                  {"A", kRsrcKindQBIN, kVILibTopLevel, Member()}}),
              mgNoErr);
    PathGuard lib(fLib);
    // Mode 0 keeps the order of the library. Modes 1, 2 and 7 give byte order here: 'A' is 0x41,
    // 'B' 0x42 and 'a' 0x61. Mode 3 puts the one member of kind kRsrcKindQBCC ahead of the two of
    // kind kRsrcKindQBIN.
    struct Case {
        int32 mode;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"B", "a", "A"}},
        {2, {"A", "B", "a"}},
        {3, {"a", "A", "B"}},
        {1, {"A", "B", "a"}},
        {7, {"A", "B", "a"}},
    };
    // The handles start empty and are used for each case in turn, so a call has to size them to
    // its own result and not add to the last one.
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle pairs = DSNewHandle(0), positions = AZNewHandle(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(ArchiveDirList(lib, names, pairs, c.mode, positions), mgNoErr);
        EXPECT_EQ(NamesOf(names), c.names);
        // Each member takes two int32 words, flags and kind, in pairs, and two int16 values in
        // positions. Both follow the sorted order of the names.
        ASSERT_EQ(DSGetHandleSize(pairs), 3 * 8);
        ASSERT_EQ(AZGetHandleSize(positions), 3 * 4);
        // The pointers are taken after the call, because resizing a handle may move its block.
        const int32 *w = reinterpret_cast<const int32 *>(*pairs);
        const int16 *pos = reinterpret_cast<const int16 *>(*positions);
        for (size_t i = 0; i < 3; i++) {
            bool top = c.names[i] != "a";
            // The flags are not the stored ones as they stand: B was written with 0x100, which is
            // missing here, and "a" was written with 0 and comes back as 3.
            EXPECT_EQ(w[2 * i], top ? (kVILibTopLevel | 3) : 3);
            EXPECT_EQ(uint32(w[2 * i + 1]), top ? kRsrcKindQBIN : kRsrcKindQBCC);
            EXPECT_EQ(pos[2 * i], -1);
            EXPECT_EQ(pos[2 * i + 1], -1);
        }
    }
    // The refnum form gives ids as the third word.
    RsrcFileRefnum ref = Open(fLib);
    UHandle triples = AZNewHandle(0);
    ASSERT_EQ(ArcRefNumDirList(ref, names, triples, 2, nullptr), mgNoErr);
    const int32 *t = reinterpret_cast<const int32 *>(*triples);
    EXPECT_EQ(AZGetHandleSize(triples), 3 * 12);
    // Each member takes three words, so the ids are at 2, 5 and 8. Sorting does not renumber: A
    // was written third and keeps id 3.
    EXPECT_EQ(t[2], 3);  // A
    EXPECT_EQ(t[5], 1);  // B
    EXPECT_EQ(t[8], 2);  // a
    EXPECT_EQ(CloseArchive(ref), mgNoErr);
    // An empty library lists nothing.
    std::string empty = fDir / "empty.vpk";
    ASSERT_EQ(WriteLibrary(empty, {}), mgNoErr);
    PathGuard emptyPath(empty);
    ASSERT_EQ(ArchiveDirList(emptyPath, names, nullptr, 2, nullptr), mgNoErr);
    // The handle still held three names from the call before, so a count of 0 shows that it was
    // reset.
    EXPECT_EQ((*names)->cnt, 0);
    AZDisposeHandle(triples);
    AZDisposeHandle(reinterpret_cast<UHandle>(names));
    // This handle came from DSNewHandle and goes back through the DS call; the others came from
    // AZNewHandle.
    DSDisposeHandle(pairs);
    AZDisposeHandle(positions);
}

TEST_F(VILibTest, MalformedLibrariesGiveAnError) {
    std::vector<TestMember> one = {{"Main.vi", kRsrcKindQBIN, 0, Bytes(64, 7)}};
    Bytes dir = DirectoryOf(one);
    // Changes only the count in a copy of the sound directory, so the entries and the size stay
    // right and the count alone causes the error.
    auto withCount = [&](int32 count) {
        Bytes d = dir;
        reinterpret_cast<VILibDirHeader *>(d.data())->count = count;
        return d;
    };
    Bytes nameTooLong = dir;
    // The name follows the fixed part of the entry and begins with its length byte. Setting that
    // byte to 200 in place of 7 makes the name run past the end of the directory.
    nameTooLong[sizeof(VILibDirHeader) + sizeof(VILibDirEntry)] = 200;
    Bytes cutEntry(dir.begin(), dir.begin() + sizeof(VILibDirHeader) + 20);
    Bytes good = Compressed(Bytes(64, 7));
    Bytes missingStored(good.begin(), good.end() - 1);
    Bytes hugeLength = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0};
    // Look-up and listing read only the directory, so they still work when just the member's data
    // is damaged; extraction needs both. The sound row at the end shows that the way the cases are
    // built does not itself cause the errors.
    struct Case {
        const char *what;
        Bytes dir;
        Bytes member;
        MgErr lookUp, extract;
    } cases[] = {
        {"directory shorter than its header", Bytes(10, 0), good, mgErrRsrcFileNotFound, mgErrRsrcFileNotFound},
        {"negative count", withCount(-1), good, mgErrRsrcFileNotFound, mgErrRsrcFileNotFound},
        {"count past the entries", withCount(2), good, mgErrRsrcFileNotFound, mgErrRsrcFileNotFound},
        {"huge count", withCount(0x7FFFFFFF), good, mgErrRsrcFileNotFound, mgErrRsrcFileNotFound},
        {"name past the end", nameTooLong, good, mgErrRsrcFileNotFound, mgErrRsrcFileNotFound},
        {"entry cut short", cutEntry, good, mgErrRsrcFileNotFound, mgErrRsrcFileNotFound},
        {"member missing a stored byte", dir, missingStored, mgNoErr, mgErrRsrcFileNotFound},
        {"member with a huge length", dir, hugeLength, mgNoErr, mgErrRsrcFileNotFound},
        {"member of three bytes", dir, Bytes{0, 0, 1}, mgNoErr, mgErrRsrcFileNotFound},
        {"well formed", dir, good, mgNoErr, mgNoErr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> members = {c.member};
        ASSERT_EQ(WriteLibrary(fLib, one, &c.dir, &members), mgNoErr);
        PathGuard lib(fLib), member(MemberPath(fLib, "Main.vi"));
        uint32 kind = 0;
        EXPECT_EQ(FileInArchive(lib, P(PStrOf("Main.vi")), &kind), c.lookUp);
        CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
        EXPECT_EQ(ArchiveDirList(lib, names, nullptr, 2, nullptr), c.lookUp);
        AZDisposeHandle(reinterpret_cast<UHandle>(names));
        std::string dest = fDir / "dest";
        PathGuard destPath(dest);
        EXPECT_EQ(ArchiveExtractFile(member, destPath, nullptr, nullptr, nullptr), c.extract);
        if (!c.extract) {
            EXPECT_EQ(ReadFileBytes(dest), Bytes(64, 7));
        }
        // Clears the destination so that the next case cannot read this one's output.
        unlink(dest.c_str());
    }
    // A library without a directory.
    ASSERT_EQ(WriteRsrcFile(fLib, kVILibFileType, {}), mgNoErr);
    PathGuard lib(fLib);
    uint32 kind = 0;
    EXPECT_EQ(FileInArchive(lib, P(PStrOf("Main.vi")), &kind), mgErrRsrcNotFound);
}

TEST_F(VILibTest, OpenArchiveWantsReadOnly) {
    ASSERT_EQ(WriteLibrary(fLib, {}), mgNoErr);
    PathGuard lib(fLib);
    RsrcFileRefnum ref = kNoRsrcFile;
    // The call must raise an assertion and also return an error with the refnum left at
    // kNoRsrcFile, so both are checked.
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(OpenArchive(lib, &ref, kRsrcOpenReadWrite, nullptr, nullptr), mgErrArg); }));
    EXPECT_EQ(ref, kNoRsrcFile);
    // A stop with no matching start raises an assertion and leaves the depth at 0; a depth of -1
    // would make the next bracket count as none.
    EXPECT_TRUE(Asserts([] { StopArcCaching(); }));
    EXPECT_EQ(VILibCachingDepth(), 0);
}

}  // namespace
