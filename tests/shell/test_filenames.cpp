// The shell's services for VI libraries: the file-name check and its
// message, the check of run-time menu files, and the palette icons of the
// application resource file that the image manager stores in new libraries;
// with the shell's hooks in place, libraries get their icons and take
// run-time menu files as members.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "exec/exechooks.h"
#include "vilib/vilib_internal.h"
#include "vilib/vilibwrite.h"
#include "shell/filenames.h"
#include "graphics/image.h"
#include "shell/rtmfile.h"
#include "shell/shellservices.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// The resources of an icon family that the image manager stores: not the mask.
constexpr uint32 kIconTypes[] = {kRsrcKindICON, kRsrcKindIcl4, kRsrcKindIcl8};

// The shell's hooks and the application resource file for one test.
class ShellLibraryTest : public ::testing::Test {
protected:
    static inline RsrcFileRefnum sApp = kNoRsrcFile;
    EngineHooks fSaved;
    ScratchDir fDir;
    ScratchDir fTmp;
    TmpDirGuard fTmpGuard{fTmp.path};

    void SetUp() override {
        PathGuard p(std::string(QB_APP_RESOURCE_FILE));
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &sApp, nullptr, nullptr), mgNoErr);
        fSaved = gEngineHooks;
        IInit(350);
        ShellInstallEngineHooks();
        EngineHooks h{};
        h.appResFile = [] { return uint32(sApp); };
        EngineSetHooks(h);
    }
    void TearDown() override {
        EngineRestoreHooks(fSaved);
        IFinish();
        EXPECT_EQ(RCloseFile(sApp), mgNoErr);
        sApp = kNoRsrcFile;
        CleanUpArchive();
    }
    int32 Check(const std::string &name, const std::string &folder, uint8 *message) {
        std::string n = PStrOf(name);
        PathGuard f(folder);
        return FDCheckName(P(n), f, 0, message);
    }
};

// ---- The file-name check ----

TEST_F(ShellLibraryTest, FDCheckNameExplainsEveryProblem) {
    uint8 message[256] = {2, 'x', 'y'};
    EXPECT_EQ(Check("Main.vi", fDir.path, message), 0);
    EXPECT_EQ(PStrText(message), "");
    EXPECT_EQ(Check("", fDir.path, message), 1);
    EXPECT_EQ(PStrText(message), "Name \"\" is illegal because:\rIt is empty.\r");
    // Inside a VI library (an existing file) a name is a member name.
    WriteFileBytes(fDir / "lib.vpk", {1});
    EXPECT_EQ(Check("Main.vi", fDir / "lib.vpk", message), 0);
    EXPECT_EQ(Check("", fDir / "lib.vpk", message), 1);

    // Every reason in the fixed order, with the texts filled in, the whole
    // cut at 255 characters.
    std::string name = PStrOf(".bad.");
    uint8 badChar[] = {1, '/'}, badExt[] = {5, 'l', 'o', 'n', 'g', 'x'};
    ASSERT_EQ(FDBuildNameMessage(0x7F, P(name), 0, badChar, badExt, message), mgNoErr);
    const std::string all =
        "Name \".bad.\" is illegal because:\r"
        "It is longer than 31 characters.\r"
        "File name cannot end with dot."
        "It is empty.\r"
        "Its extension \"longx\" is longer than 3 characters.\r"
        "It contains the illegal character \"/\".\r"
        "It is a reserved name.\r"
        "It starts with \".\" and may be incorrectly interpreted as a device name.";
    ASSERT_GT(all.size(), 255u);
    EXPECT_EQ(PStrText(message), all.substr(0, 255));
    ASSERT_EQ(FDBuildNameMessage(0x20 | 0x10, P(name), 0, badChar, badExt, message), mgNoErr);
    EXPECT_EQ(PStrText(message), "Name \".bad.\" is illegal because:\rIt is a reserved name.\r"
                                 "It starts with \".\" and may be incorrectly interpreted as a device name.");
    // A long name is cut at 255 characters.
    std::string longName = PStrOf(std::string(240, 'n'));
    ASSERT_EQ(FDBuildNameMessage(0x2 | 0x10, P(longName), 1, nullptr, nullptr, message), mgNoErr);
    EXPECT_EQ(message[0], 255);
    EXPECT_EQ(PStrText(message).substr(0, 7), "Name \"n");

    // Without the texts the name is refused with no message.
    EngineHooks h{};
    h.appResFile = [] { return uint32(0); };
    EngineSetHooks(h);
    message[0] = 3;
    EXPECT_EQ(Check("", fDir.path, message), 1);
    EXPECT_EQ(message[0], 0);
    EXPECT_EQ(Check("ok", fDir.path, message), 0);
}

// ---- Run-time menu files ----

TEST_F(ShellLibraryTest, RunTimeMenuFilesAreRecognised) {
    auto file = [&](const std::string &head, const Bytes &tail) {
        Bytes b(head.begin(), head.end());
        b.insert(b.end(), tail.begin(), tail.end());
        WriteFileBytes(fDir / "m.rtm", b);
        return std::string(fDir / "m.rtm");
    };
    const std::string sig = std::string("\x0d") + "Run-Time Menu";
    struct Case {
        const char *what;
        std::string head;
        Bytes tail;
        MgErr err;
    } const cases[] = {
        {"current form", sig, {1, 1, 0, 0, 9, 9, 9}, mgNoErr},
        {"any version", sig, {0xDE, 0xAD, 0xBE, 0xEF}, mgNoErr},
        {"case differs", std::string("\x0d") + "Run-time Menu", {1, 1, 0, 0}, kRTMErrBadSignature},
        {"length differs", std::string("\x0c") + "Run-Time Men", {1, 1, 0, 0, 0}, kRTMErrBadSignature},
        {"no version", sig, {1, 1}, mgErrEOF},
        {"signature cut", std::string("\xc8") + "Run", {}, mgErrEOF},
        {"empty", "", {}, mgErrEOF},
    };
    for (const Case &c : cases) {
        PathGuard p(file(c.head, c.tail));
        File fd = reinterpret_cast<File>(1);
        uint32 version = 0;
        int32 length = -1;
        EXPECT_EQ(OpenRTMFile(p, &fd, &version, &length), c.err) << c.what;
        EXPECT_EQ(IsRTMFile(p), c.err == mgNoErr) << c.what;
        if (c.err) {
            EXPECT_EQ(fd, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(length, int32(c.tail.size()) - 4) << c.what;
        int32 at = 0;
        EXPECT_EQ(FMTell(fd, &at), mgNoErr);
        EXPECT_EQ(at, kRTMDataOffset);
        EXPECT_EQ(FMClose(fd), mgNoErr);
        if (c.tail[0] == 1) {
            EXPECT_EQ(version, 0x1010000u);
        }
    }
    PathGuard missing(fDir / "none.rtm");
    File fd = nullptr;
    EXPECT_EQ(OpenRTMFile(missing, &fd, nullptr, nullptr), mgErrFileNotFound);
    EXPECT_FALSE(IsRTMFile(missing));
}

// A run-time menu file goes into a library as a member of its own kind,
// outside the palettes.
TEST_F(ShellLibraryTest, AddVPKFileTakesRunTimeMenuFiles) {
    Bytes menu = {13, 'R', 'u', 'n', '-', 'T', 'i', 'm', 'e', ' ', 'M', 'e', 'n', 'u', 1, 1, 0, 0, 0, 0, 0, 0};
    WriteFileBytes(fDir / "app.rtm", menu);
    std::string lib = fDir / "menus.vpk";
    PathGuard member(MemberPath(lib, "app.rtm")), file(fDir / "app.rtm");
    uint8 message[256];
    ASSERT_EQ(AddVPKFile(member, file, nullptr, 0, message), mgNoErr);
    uint32 kind = 0;
    PathGuard libPath(lib);
    std::string n = PStrOf("app.rtm");
    EXPECT_EQ(FileInArchive(libPath, P(n), &kind), mgNoErr);
    EXPECT_EQ(kind, kVILibKindMenu);
    PathGuard dest(fDir / "back.rtm");
    ASSERT_EQ(RemoveVPKFile(member, dest, nullptr, message, kVPKExtract, &kind), mgNoErr);
    EXPECT_EQ(ReadFileBytes(fDir / "back.rtm"), menu);
    EXPECT_TRUE(IsRTMFile(dest));
}

// ---- Images ----

// A library made with the shell's hooks carries the application's palette
// icons as the images of its two palettes.
TEST_F(ShellLibraryTest, NewLibrariesCarryThePaletteIcons) {
    std::string lib = fDir / "tools.vpk";
    PathGuard p(lib);
    std::string n = PStrOf("tools.vpk");
    ASSERT_EQ(ArchiveCreate(p, P(n), 0), mgNoErr);
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    for (int32 palette : {-1, -2}) {
        for (uint32 type : kIconTypes) {
            UHandle mine = nullptr, app = nullptr;
            ASSERT_EQ(RGet(ref, type, palette, &mine), mgNoErr) << palette;
            ASSERT_EQ(RGet(sApp, type, palette == -1 ? 6001 : 6002, &app), mgNoErr);
            EXPECT_EQ(Bytes(*mine, *mine + AZGetHandleSize(mine)), Bytes(*app, *app + AZGetHandleSize(app)));
            uint8 name[256];
            int32 id;
            uint32 t;
            ASSERT_EQ(RGetInfo(mine, &id, &t, name), mgNoErr);
            EXPECT_EQ(PStrText(name), palette == -1 ? "paletteMenu" : "ctlMenu");
        }
        UHandle mask = nullptr;
        EXPECT_EQ(RGet(ref, kRsrcKindICNList, palette, &mask), mgErrRsrcNotFound);
    }
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
    // Every image went back to the table.
    for (ImageID id = 1; id <= gNImages; id++) EXPECT_FALSE(IIsImage(id)) << id;
}

}  // namespace
