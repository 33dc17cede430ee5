// Tests of the application's own VI library: this program carries a library
// appended to it (made at build time by the resource compiler from member
// files it compiled first), as a built application does. The engine's
// start-up opens it once; look-ups answer from it whatever library they
// name, and the launch's listing puts the top-level VIs first.
#include "tests/loader/enginetest.h"
#include "tests/vilib/vilibtest.h"

#include "vilib/vilib_internal.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

TEST(AppLibrary, IsOpenedOnceAtStartUp) {
    ASSERT_TRUE(IsBoundApp());
    RsrcFileRefnum ref = AppLibraryRefnum();
    ASSERT_NE(ref, kNoRsrcFile);
    EXPECT_EQ(OpenAppLibrary(), mgNoErr);
    EXPECT_EQ(AppLibraryRefnum(), ref);
}

TEST(AppLibrary, TheLaunchListingPutsTopLevelVIsFirst) {
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle triples = AZNewHandle(0);
    ASSERT_EQ(ArcRefNumDirList(AppLibraryRefnum(), names, triples, kVILibSortTopLevelFirst, nullptr), mgNoErr);
    std::vector<std::string> got;
    const uint8 *p = (*names)->str;
    for (int32 i = 0; i < (*names)->cnt; i++, p += p[0] + 1) got.push_back(PStrText(p));
    EXPECT_EQ(got, (std::vector<std::string>{"Main.vi", "Top.vi", "Helper.vi"}));
    const int32 *t = reinterpret_cast<const int32 *>(*triples);
    EXPECT_EQ(t[0], kVILibTopLevel | 3);
    EXPECT_EQ(t[3], kVILibTopLevel | 3);
    EXPECT_EQ(t[6], 3);
    AZDisposeHandle(triples);
    AZDisposeHandle(reinterpret_cast<UHandle>(names));
}

TEST(AppLibrary, AnswersLookUpsForAnyLibrary) {
    ScratchDir dir;
    // Another library that holds a member of the same name, and one that
    // does not exist at all: the application's own library answers first.
    std::string other = dir / "other.vpk";
    ASSERT_EQ(WriteLibrary(other, {{"Main.vi", kRsrcKindQBCC, 0, Bytes(8, 1)},
                                   {"Only.vi", kRsrcKindQBSB, 0, Bytes(8, 1)}}),
              mgNoErr);
    PathGuard otherPath(other), nowhere(dir / "nowhere.vpk");
    uint32 kind = 0;
    EXPECT_EQ(FileInArchive(otherPath, P(PStrOf("Main.vi")), &kind), mgNoErr);
    EXPECT_EQ(kind, kRsrcKindQBIN);
    EXPECT_EQ(FileInArchive(nowhere, P(PStrOf("Helper.vi")), &kind), mgNoErr);
    EXPECT_EQ(kind, kRsrcKindQBIN);
    // A name the application's library lacks goes to the named library.
    EXPECT_EQ(FileInArchive(otherPath, P(PStrOf("Only.vi")), &kind), mgNoErr);
    EXPECT_EQ(kind, kRsrcKindQBSB);
    EXPECT_EQ(FileInArchive(nowhere, P(PStrOf("Only.vi")), &kind), mgErrFileNotFound);

    EXPECT_EQ(MemberInfo(other, "Top.vi"), (std::vector<int32>{int32(kRsrcKindQBIN), int32(kVILibCreator), 3, 4}));
}

TEST(AppLibrary, OpensMembersAsThePathOfTheProgram) {
    ScratchDir tmp;
    TmpDirGuard guard(tmp.path);
    for (const char *name : {"Main.vi", "Top.vi", "Helper.vi"}) {
        SCOPED_TRACE(name);
        PathGuard member(MemberPath(ProgramText(), name));
        RsrcFileRefnum vi = kNoRsrcFile;
        uint32 kind = 0;
        ASSERT_EQ(ArchiveExtractFile(member, nullptr, &vi, &kind, nullptr), mgNoErr);
        EXPECT_EQ(kind, kRsrcKindQBIN);
        // Each member holds its name as 'TEST' 0, with zero runs between.
        Bytes payload = TestPayload(vi);
        std::string text(payload.begin(), payload.end());
        EXPECT_NE(text.find(name), std::string::npos);
        EXPECT_EQ(RCloseFile(vi), mgNoErr);
    }
    // The program's own file stays open once: no cached library is left.
    EXPECT_EQ(VILibCachedRefnum(), kNoRsrcFile);
    EXPECT_TRUE(tmp.Names().empty());
}

}  // namespace
