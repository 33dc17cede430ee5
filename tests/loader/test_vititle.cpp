// Tests of VI window titles, the load-error alert and its texts in the
// application resource file, and the transfers of resources to and from the
// temporary resource file the shell keeps (a file of the test's here; the
// shell's stand-in file is tested in tests/shell).
#include "tests/exec/exectest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "exec/cleanup.h"
#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "loader/vititle.h"
#include "tests/loader/loadshelltest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// ---- Titles ----

// A VI record named name, with a custom title handle of the given bytes
// when they are not empty; taken off the test set and freed at the end.
struct TitledVI {
    UHandle vi;
    TitledVI(const std::string &name, const Bytes &customTitle = {}) {
        std::string p = PStrOf(name);
        vi = TestNewVIRecord(kVIKindStandard, P(p));
        if (!customTitle.empty()) {
            UHandle h = AZNewHandle(int32(customTitle.size()));
            memcpy(*h, customTitle.data(), customTitle.size());
            VIRec(vi)->customTitle = h;
        }
    }
    ~TitledVI() {
        if (UHandle h = VIRec(vi)->customTitle.get()) AZDisposeHandle(h);
        TestDisposeVIRecord(vi);
    }
};

std::string Title(UHandle vi, const std::string &start, int32 plain) {
    uint8 title[256];
    memcpy(title, PStrOf(start).data(), start.size() + 1);
    BuildVIWindowTitle(vi, 7, title, plain);
    return PStrText(title);
}

Bytes PBytes(const std::string &s) {
    std::string p = PStrOf(s);
    return Bytes(p.begin(), p.end());
}

TEST(VITitle, ComesFromTheCustomTitleOrTheName) {
    TitledVI plain("Main.vi");
    TitledVI titled("Main.vi", PBytes("Top"));
    TitledVI emptyTitle("Main.vi", PBytes(""));
    // A length byte that claims more than the handle holds is cut at its end.
    TitledVI shortHandle("Main.vi", Bytes{200, 'A', 'B'});
    const struct {
        UHandle vi;
        std::string start;
        int32 plain;
        std::string expected;
    } cases[] = {
        {plain.vi, "", 1, "Main.vi"},
        {plain.vi, "", 0, "__Main.vi"},
        {titled.vi, "", 1, "Top"},
        {titled.vi, "", 0, "__Top"},
        {emptyTitle.vi, "", 1, "Main.vi"},
        {shortHandle.vi, "", 1, "AB"},
        {plain.vi, "Kept", 1, "Kept"},
        {plain.vi, "Kept", 0, "__Kept"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Title(c.vi, c.start, c.plain), c.expected) << c.start << " plain " << c.plain;
}

TEST(VITitle, NeverGrowsPast255Characters) {
    std::string name(255, 'n');
    name[254] = 'z';
    TitledVI vi(name);
    std::string t = Title(vi.vi, "", 0);
    ASSERT_EQ(t.size(), 255u);
    EXPECT_EQ(t.substr(0, 2), "__");
    EXPECT_EQ(t.substr(2), name.substr(0, 253)) << "the end is cut";
    EXPECT_EQ(Title(vi.vi, "", 1), name);
}

UHandle gTitledWindow;
std::string gWindowTitle;

TEST(VITitle, SetTitlesReachesOnlyAnOpenWindow) {
    LoaderShellServices titles{};
    titles.setWindowTitle = [](UHandle window, ConstPStr title) {
        gTitledWindow = window;
        gWindowTitle = PStrText(title);
    };
    LoaderShellScope shell(titles);
    TitledVI vi("Main.vi", PBytes("Custom"));
    gWindowTitle = "-";
    SetTitles(vi.vi);
    SetTitles(nullptr);
    UHandle panel = TestNewPanelHeap(vi.vi);
    ASSERT_NE(panel, nullptr);
    SetTitles(vi.vi);
    EXPECT_EQ(gWindowTitle, "-") << "no panel, or a panel without a window, has no title to set";
    ASSERT_NE(TestOpenPanelWindow(vi.vi), nullptr);
    SetTitles(vi.vi);
    EXPECT_EQ(gWindowTitle, "Custom");
    EXPECT_EQ(gTitledWindow, PanelWindow(panel));
    TestDisposePanelHeap(panel);
}

// ---- The load-error alert ----

RsrcFileRefnum gAppFile = kNoRsrcFile;
std::vector<std::string> gAlerts;
std::vector<std::pair<MgErr, std::string>> gErrDialogs;

// The application resource file open behind the engine's hook, and the
// alerts and error dialogs recorded, for one test.
class LoadErrorAlert : public ::testing::Test {
protected:
    EngineHooks fSaved;
    LoaderShellScope fShell{[] {
        LoaderShellServices s{};
        s.oneButtonAlert = [](int32 valueType, const void *message, ConstPStr, int32, int32) {
            gAlerts.push_back(AlertText(valueType, message));
        };
        return s;
    }()};
    void SetUp() override {
        PathGuard file(std::string(QB_APP_RESOURCE_FILE));
        ASSERT_EQ(ROpenFile(file, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        hooks.errDialog = [](MgErr err, ConstPStr message) { gErrDialogs.emplace_back(err, PStrText(message)); };
        fSaved = EngineSetHooks(hooks);
        gAlerts.clear();
        gErrDialogs.clear();
    }
    void TearDown() override {
        EngineRestoreHooks(fSaved);
        EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
        gAppFile = kNoRsrcFile;
    }
};

TEST_F(LoadErrorAlert, TextsAreInTheApplicationResourceFile) {
    UHandle h = nullptr;
    ASSERT_EQ(RGetString(gAppFile, kLoadErrorStrID, &h), mgNoErr);
    EXPECT_EQ(PStrText(*h), "An error occurred loading VI '%p'.");
    uint8 name[256];
    int32 id = 0;
    uint32 type = 0;
    ASSERT_EQ(RGetInfo(h, &id, &type, name), mgNoErr);
    EXPECT_EQ(PStrText(name), "_LoadError");

    const std::map<int32, std::string> texts = {
        {1, "Quarbit load error code %ld: %p"},
        {2, "Could not load front panel link information."},
        {3, "Could not load front panel."},
        {4, "Front panel load detected link error."},
        {5, "Could not load block diagram link information."},
        {6, "Could not load block diagram."},
        {7, "Block diagram load detected link error."},
        {8, "Could not load VI resource."},
        {9, "Version of VI is newer than Quarbit version."},
        {10, "Version of VI is too old to convert to current Quarbit version."},
        {11, "VI cannot be converted to current version because it has no block diagram."},
        {12, "Could not load connector type map."},
        {13, "Could not load icon."},
        {14, "Could not load data space type map."},
        {15, "Could not load default data."},
        {16, "Could not load data space link information."},
        {17, "Could not load VI's link information."},
        {21, "An external subroutine required for execution could not be found."},
        {22, "This VI was compiled on another platform and can only be loaded in the full development "
             "version of Quarbit."},
        {23, "There is not enough memory to load this VI."},
        {24, "This VI cannot be loaded because it is broken and has no block diagram."},
        {25, "This VI cannot be loaded because it is from an incompatible alpha, beta, or development system."},
        {26, "This VI cannot be loaded because it contains objects not recognized by Quarbit."},
        {27, "Could not load VI history."},
        {28, "Could not get VI file modification date."},
        {29, "Could not register VI with data type manager."},
        {30, "Could not initialize password."},
        {31, "Could not load run-time menu path."},
    };
    for (int32 item = 1; item <= 31; item++) {
        uint8 text[256];
        EXPECT_EQ(RGetIndString(gAppFile, text, kLoadErrorsListID, item), mgNoErr) << item;
        auto it = texts.find(item);
        EXPECT_EQ(PStrText(text), it == texts.end() ? "" : it->second) << item;
    }
    uint8 text[256];
    EXPECT_EQ(RGetIndString(gAppFile, text, kLoadErrorsListID, 32), mgErrRsrcNotFound);
    ASSERT_EQ(RGet(gAppFile, kRsrcTypeStringList, kLoadErrorsListID, &h), mgNoErr);
    ASSERT_EQ(RGetInfo(h, &id, &type, name), mgNoErr);
    EXPECT_EQ(PStrText(name), "_loadErrors");

    // The oldest version whose VIs the program converts, beside the program's.
    for (auto [vid, version] : {std::pair{1, 0x05018000u}, {4, 0x05008008u}}) {
        ASSERT_EQ(RGet(gAppFile, kRsrcKindVers, vid, &h), mgNoErr) << vid;
        ASSERT_GE(AZGetHandleSize(h), 4);
        EXPECT_EQ(uint32(*reinterpret_cast<const ube32 *>(*h)), version) << vid;
    }
}

TEST_F(LoadErrorAlert, ShowsTheHeadingAndTheExplainedCode) {
    const std::string name = PStrOf("Main.vi");
    const std::string heading = "An error occurred loading VI 'Main.vi'.\n";
    const struct {
        MgErr err;
        int32 code;
        std::string line;
    } cases[] = {
        {mgNoErr, 12, "Quarbit load error code 12: Could not load connector type map."},
        {mgNoErr, 26, "Quarbit load error code 26: This VI cannot be loaded because it contains objects not "
                      "recognized by Quarbit."},
        // Items left empty and codes past the list leave the explanation empty.
        {mgNoErr, 19, "Quarbit load error code 19: "},
        {mgNoErr, 99, "Quarbit load error code 99: "},
        {mgErrMemFull, 23, "Quarbit load error code 23: There is not enough memory to load this VI."},
    };
    for (const auto &c : cases) {
        gAlerts.clear();
        gErrDialogs.clear();
        SaveLoadErrorAlert(P(name), kLoadErrorStrID, kLoadErrorsListID, c.err, c.code, 0);
        if (c.err == mgNoErr) {
            ASSERT_EQ(gAlerts.size(), 1u) << c.code;
            EXPECT_TRUE(gErrDialogs.empty());
            EXPECT_EQ(gAlerts[0], heading + c.line);
        } else {
            ASSERT_EQ(gErrDialogs.size(), 1u) << c.code;
            EXPECT_TRUE(gAlerts.empty()) << "an error goes to the error dialog, which describes it";
            EXPECT_EQ(gErrDialogs[0].first, c.err);
            EXPECT_EQ(gErrDialogs[0].second, heading + c.line);
        }
    }
}

// A message past 255 characters is cut at its end.
TEST_F(LoadErrorAlert, ALongNameIsCutAtTheMessagesEnd) {
    const std::string name = PStrOf(std::string(250, 'v'));
    SaveLoadErrorAlert(P(name), kLoadErrorStrID, kLoadErrorsListID, mgNoErr, 12, 0);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].size(), 255u);
    EXPECT_EQ(gAlerts[0].rfind("An error occurred loading VI 'vvv", 0), 0u);
}

TEST(LoadErrorAlertBuiltIn, UsesTheBuiltInFormatsWithoutTheApplicationFile) {
    static std::string sAlert;
    LoaderShellServices alerts{};
    alerts.oneButtonAlert = [](int32 valueType, const void *message, ConstPStr, int32, int32) {
        sAlert = AlertText(valueType, message);
    };
    LoaderShellScope shell(alerts);
    std::string name = PStrOf("Sub.vi");
    SaveLoadErrorAlert(P(name), kLoadErrorStrID, kLoadErrorsListID, mgNoErr, 3, 0);
    EXPECT_EQ(sAlert, "An error occurred loading VI 'Sub.vi'.\nQuarbit load error code 3: ");
}

// ---- The temporary resource file ----

// Without a temporary resource file (the loader's default) every transfer
// fails and nothing is made.
TEST(TmpRsrcNone, EveryTransferFails) {
    const int32 before = Allocated();
    UHandle h = reinterpret_cast<UHandle>(1);
    EXPECT_EQ(XferRsrcToTmpQBRsrcFile(kNoRsrcFile, FourCC("TEST"), 1, &h), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetTmpRsrc(FourCC("TEST"), 1, &h), mgErrRsrcFileNotFound);
    EXPECT_EQ(XferRsrcFromTmpQBRsrcFile(kNoRsrcFile, FourCC("TEST"), 1, 2), mgErrRsrcFileNotFound);
    EXPECT_EQ(RemRsrcFromTmpQBRsrcFile(FourCC("TEST"), 1), mgErrRsrcFileNotFound);
    EXPECT_EQ(Allocated(), before);
}

// A read-write resource file of its own with resources 'TEST' 1 and 2, and
// an empty read-write file registered as the shell's temporary resource
// file; nothing may be left allocated once both are closed.
RsrcFileRefnum gTmpFile = kNoRsrcFile;

class TmpRsrc : public ::testing::Test {
protected:
    ScratchDir fDir;
    RsrcFileRefnum fFile = kNoRsrcFile;
    static constexpr uint32 kType = FourCC("TEST");
    int32 fAllocated = 0;
    LoaderShellScope fShell{[] {
        LoaderShellServices s{};
        s.tmpRsrcFile = [] { return gTmpFile; };
        return s;
    }()};

    void SetUp() override {
        std::string file = fDir / "source.rsrc", tmp = fDir / "tmp.rsrc";
        ASSERT_EQ(WriteRsrcFile(file, kRsrcKindQBIN,
                                {{kType, 1, "one", {1, 2, 3}}, {kType, 2, "", {4, 5, 6, 7}}}),
                  mgNoErr);
        ASSERT_EQ(WriteRsrcFile(tmp, FourCC("TEMP"), {}), mgNoErr);
        fAllocated = Allocated();
        PathGuard path(file), tmpPath(tmp);
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &fFile, nullptr, nullptr), mgNoErr);
        ASSERT_EQ(ROpenFile(tmpPath, kRsrcOpenReadWrite, &gTmpFile, nullptr, nullptr), mgNoErr);
    }
    void TearDown() override {
        EXPECT_EQ(RCloseFile(gTmpFile), mgNoErr);
        gTmpFile = kNoRsrcFile;
        EXPECT_EQ(RCloseFile(fFile), mgNoErr);
        EXPECT_EQ(Allocated(), fAllocated) << "the transfers leave nothing behind";
    }
    static Bytes Contents(UHandle h) { return Bytes(*h, *h + AZGetHandleSize(h)); }
};

TEST_F(TmpRsrc, TransfersGoThereAndBack) {
    // Two transfers of the same resource give two ids there.
    UHandle a = nullptr, b = nullptr;
    int32 idA = XferRsrcToTmpQBRsrcFile(fFile, kType, 1, &a);
    int32 idB = XferRsrcToTmpQBRsrcFile(fFile, kType, 1, &b);
    ASSERT_NE(idA, 0);
    ASSERT_NE(idB, 0);
    EXPECT_NE(idA, idB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Contents(a), (Bytes{1, 2, 3}));
    // The handle is the temporary file's now, under the new id, unnamed.
    UHandle got = nullptr;
    ASSERT_EQ(GetTmpRsrc(kType, idA, &got), mgNoErr);
    EXPECT_EQ(got, a);
    int32 id = 0;
    uint32 type = 0;
    uint8 name[256];
    ASSERT_EQ(RGetInfo(a, &id, &type, name), mgNoErr);
    EXPECT_EQ(id, idA);
    EXPECT_EQ(name[0], 0);
    // The source keeps its stored resource: reading it makes a new copy.
    UHandle again = nullptr;
    ASSERT_EQ(RGet(fFile, kType, 1, &again), mgNoErr);
    EXPECT_NE(again, a);
    EXPECT_EQ(Contents(again), (Bytes{1, 2, 3}));

    // Back into the source under a free id: a copy, unnamed; the temporary
    // file keeps its own.
    ASSERT_EQ(XferRsrcFromTmpQBRsrcFile(fFile, kType, idA, 10), mgNoErr);
    UHandle back = nullptr;
    ASSERT_EQ(RGet(fFile, kType, 10, &back), mgNoErr);
    EXPECT_NE(back, a);
    EXPECT_EQ(Contents(back), (Bytes{1, 2, 3}));
    ASSERT_EQ(RGetInfo(back, &id, &type, name), mgNoErr);
    EXPECT_EQ(name[0], 0);
    ASSERT_EQ(GetTmpRsrc(kType, idA, &got), mgNoErr);
    EXPECT_EQ(got, a);
    ASSERT_EQ(RRemove(back, fFile), mgNoErr);
    AZDisposeHandle(back);

    // Failures of the way back: a duplicate id (the copy is freed, which
    // the fixture's count checks), a missing resource, a file that is none.
    EXPECT_EQ(XferRsrcFromTmpQBRsrcFile(fFile, kType, idA, 2), mgErrRsrcAdd);
    EXPECT_EQ(XferRsrcFromTmpQBRsrcFile(fFile, kType, 9999, 11), mgErrRsrcNotFound);
    EXPECT_EQ(XferRsrcFromTmpQBRsrcFile(fFile + 1000, kType, idA, 11), mgErrRsrcFileNotFound);

    // Removal frees the temporary copy; a second removal finds nothing.
    EXPECT_EQ(RemRsrcFromTmpQBRsrcFile(kType, idA), mgNoErr);
    EXPECT_EQ(GetTmpRsrc(kType, idA, &got), mgErrRsrcNotFound);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(RemRsrcFromTmpQBRsrcFile(kType, idA), mgErrRsrcNotFound);
    EXPECT_EQ(RemRsrcFromTmpQBRsrcFile(kType, idB), mgNoErr);
}

TEST_F(TmpRsrc, MovesTheLoadedCopyOrNothing) {
    UHandle h = reinterpret_cast<UHandle>(1);
    EXPECT_EQ(XferRsrcToTmpQBRsrcFile(fFile, kType, 3, &h), 0) << "no such resource";
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(XferRsrcToTmpQBRsrcFile(fFile + 1000, kType, 1, &h), 0) << "no such file";
    // A copy the source had loaded already is the one that moves.
    UHandle loaded = nullptr;
    ASSERT_EQ(RGet(fFile, kType, 2, &loaded), mgNoErr);
    int32 id = XferRsrcToTmpQBRsrcFile(fFile, kType, 2, &h);
    ASSERT_NE(id, 0);
    EXPECT_EQ(h, loaded);
    EXPECT_EQ(RemRsrcFromTmpQBRsrcFile(kType, id), mgNoErr);
}

}  // namespace
