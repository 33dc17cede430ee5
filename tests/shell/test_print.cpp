// Tests of the print manager: print records made, validated and read from
// VIs, the steps of a job with an error pending, and the commands a job
// runs (the runner against fake converter and print programs on PATH).
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/shellhooks.h"
#include "exec/virecbits.h"
#include "loader/loadhooks.h"
#include "platform/mgconfig.h"
#include "shell/cmdrun.h"
#include "shell/print.h"
#include "shell/print_internal.h"
#include "shell/shellservices.h"
#include "tests/exec/exectest.h"
#include "tests/platform/recttest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/loader/loadshelltest.h"
#include "tests/loader/loadtest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::string ReadAll(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string &file, const std::string &text, mode_t mode = 0644) {
    std::ofstream(file, std::ios::binary) << text;
    chmod(file.c_str(), mode);
}

// The settings, the managers' printing switches and the pending error, put
// back at the end of a test.
struct PrintStateGuard {
    PrinterSettings settings = *PSettings();
    MGConfigSettings config = gMGConfigSettings;
    std::string command = PrintCommand(), options = PrintXprOptions();
    ~PrintStateGuard() {
        *PSettings() = settings;
        gMGConfigSettings = config;
        PrintSetCommands(command.c_str(), options.c_str());
        PrintSetJobFolder(nullptr);
        gPError = mgNoErr;
    }
};

Rect RectOf(const BERect &r) { return r.get(); }

const PrintRecord &Rec(UHandle h) { return *reinterpret_cast<const PrintRecord *>(*h); }
PrintRecord &MutRec(UHandle h) { return *reinterpret_cast<PrintRecord *>(*h); }

class PrintRecords : public ::testing::Test {
protected:
    PrintStateGuard fGuard;
    void SetUp() override {
        PInit();
        gMGConfigSettings.useMargins = 0;
        gPError = mgNoErr;
    }
};

// Paper, orientation and margins (in the record, else the preferences'):
// the printable rectangle leaves an inch of each paper dimension off, and a
// margin moves an edge only by what exceeds half an inch.
TEST_F(PrintRecords, ValidationTable) {
    const struct {
        const char *name;
        int32 paper, orientation;
        int32 recordUnit;       // 0: the record has no margins
        float32 recordMargin;   // every side
        int32 prefsOn, prefsInch;
        float32 prefsMargin;
        Rect printable, imageable;
    } cases[] = {
        {"Letter portrait", 0, 0, 0, 0, 0, 0, 0, {0, 0, 720, 540}, {0, 0, 720, 540}},
        {"Letter landscape", 0, 1, 0, 0, 0, 0, 0, {0, 0, 540, 720}, {0, 0, 540, 720}},
        {"A4 portrait", 4, 0, 0, 0, 0, 0, 0, {0, 0, 769, 523}, {0, 0, 769, 523}},
        {"Tabloid landscape", 2, 1, 0, 0, 0, 0, 0, {0, 0, 720, 1152}, {0, 0, 720, 1152}},
        {"1-inch margins", 0, 0, 1, 1.0f, 0, 0, 0, {0, 0, 720, 540}, {36, 36, 684, 504}},
        {"10 mm margins change nothing", 0, 0, 2, 10.0f, 0, 0, 0, {0, 0, 720, 540}, {0, 0, 720, 540}},
        {"25.4 mm margins", 0, 0, 2, 25.4f, 0, 0, 0, {0, 0, 720, 540}, {36, 36, 684, 504}},
        {"preference margins in inches", 0, 0, 0, 0, 1, 1, 1.0f, {0, 0, 720, 540}, {36, 36, 684, 504}},
        {"the record's margins win", 0, 0, 1, 0.25f, 1, 1, 2.0f, {0, 0, 720, 540}, {0, 0, 720, 540}},
        {"margins past the page stop at the edges", 0, 0, 1, 400.0f, 0, 0, 0, {0, 0, 720, 540},
         {720, 540, 720, 540}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PSettings()->paper = c.paper;
        PSettings()->orientation = c.orientation;
        PSettings()->printable = PPrintableRect(c.paper, c.orientation);
        gMGConfigSettings.useMargins = c.prefsOn;
        gMGConfigSettings.marginUnitInch = c.prefsInch;
        gMGConfigSettings.marginT = gMGConfigSettings.marginL = gMGConfigSettings.marginB =
            gMGConfigSettings.marginR = c.prefsMargin;
        UHandle h = AZNewHClr(kPrintRecordSize);
        ASSERT_NE(h, nullptr);
        MutRec(h).marginUnit = c.recordUnit;
        for (int32 i = 0; i < 4; i++) MutRec(h).margins[i] = c.recordMargin;
        MutRec(h).allPages = 0;
        MutRec(h).reserved = 77;
        EXPECT_EQ(PValidate(h), 1);
        const PrintRecord &r = Rec(h);
        EXPECT_EQ(RectOf(r.printable), c.printable);
        EXPECT_EQ(RectOf(r.imageable), c.imageable);
        EXPECT_EQ(RectOf(r.paper), (Rect{0, 0, c.printable.bottom, c.printable.right}));
        EXPECT_EQ(int32(r.orientation), c.orientation);
        EXPECT_EQ(int32(r.allPages), 1);
        EXPECT_EQ(int32(r.reserved), 0);
        EXPECT_EQ(float32(r.resolution), 1.0f);
        EXPECT_EQ(float32(r.minimumMargins[2]), 0.5f);
        AZDisposeHandle(h);
    }
}

// The printable rectangle of every paper, as the page setup computes it.
TEST_F(PrintRecords, DefaultRecordFollowsTheSettingsAndPreferences) {
    gMGConfigSettings.useMargins = 1;
    gMGConfigSettings.marginUnitInch = 0;
    gMGConfigSettings.marginT = 25.4f;
    gMGConfigSettings.marginL = gMGConfigSettings.marginB = gMGConfigSettings.marginR = 0.0f;
    PSettings()->orientation = 1;
    PSettings()->printable = Rect{0, 0, 540, 720};
    UHandle h = PDefault();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(AZGetHandleSize(h), 152);
    const PrintRecord &r = Rec(h);
    EXPECT_EQ(int32(r.version), 4);
    EXPECT_EQ(int32(r.orientation), 1);
    EXPECT_EQ(int32(r.marginUnit), 2);
    EXPECT_EQ(float32(r.margins[0]), 25.4f);
    EXPECT_EQ(RectOf(r.imageable), (Rect{36, 0, 540, 720}));
    EXPECT_EQ(RectOf(r.paper), (Rect{0, 0, 540, 720}));
    AZDisposeHandle(h);
}

// A pending error stops validation; a missing record sets error 30.
TEST_F(PrintRecords, ValidationRefusesWithAnErrorPendingOrNoRecord) {
    EXPECT_EQ(PValidate(nullptr), 0);
    EXPECT_EQ(gPError, 30);
    UHandle h = AZNewHClr(kPrintRecordSize);
    EXPECT_EQ(PValidate(h), 0);
    EXPECT_EQ(RectOf(Rec(h).printable), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(POpen(0, kNoRsrcFile), mgNoErr);
    EXPECT_EQ(gPError, mgNoErr) << "POpen clears the pending error";
    EXPECT_EQ(PValidate(h), 1);
    AZDisposeHandle(h);
}

// A stored record as a VI of version 'viVersion' keeps it.
struct StoredRecord {
    int32 version = 4, orientation = 0, unit = 0;
    float32 margin = 0.0f;
    Rect paper{0, 0, 720, 540};
    float32 resolution = 1.0f;
    int32 size = 152;
    uint8 tail = 0xAB;  // bytes 124 to 151
};

Bytes StoredBytes(const StoredRecord &s) {
    Bytes b(size_t(std::max(s.size, 152)), 0);
    PrintRecord &r = *reinterpret_cast<PrintRecord *>(b.data());
    r.version = s.version;
    r.orientation = s.orientation;
    r.marginUnit = s.unit;
    for (int32 i = 0; i < 4; i++) r.margins[i] = s.margin;
    r.paper.bottom = s.paper.bottom;
    r.paper.right = s.paper.right;
    r.resolution = s.resolution;
    memset(r.newer, s.tail, sizeof r.newer);
    r.options = 0x6E0DCF;
    b.resize(size_t(s.size));
    return b;
}

class PrintLoad : public ::testing::Test {
protected:
    LoaderShellScope fShell{LoaderShellServices{}};
    ScopedHooks<ShellServices> fEngine{ShellSetHooks, ShellRestoreHooks, ShellServices{}};
    ScratchDir fDir;
    void SetUp() override { ShellInstallPrinting(); }

    // Reads record id 130 of a VI file holding the bytes, through the
    // loader's service.
    UHandle Load(const Bytes &bytes, uint32 viVersion) {
        const std::string file = fDir / "print.vi";
        unlink(file.c_str());
        EXPECT_EQ(WriteRsrcFile(file, kRsrcKindQBIN, {{kRsrcKindPRT, 130, "", bytes}}), mgNoErr);
        PathGuard path(file);
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        UHandle h = gLoaderShellServices.pLoadInfo(ref, 130, viVersion);
        EXPECT_EQ(gLoaderShellServices.pLoadInfo(ref, 131, viVersion), nullptr);
        RCloseFile(ref);
        return h;
    }
};

// Versions 1 to 4 come up as version 4, orientation 0 or 1; the options of
// newer layouts are cleared for records that cannot have them.
TEST_F(PrintLoad, VersionsOneToFour) {
    const struct {
        const char *name;
        int32 version, orientation;
        uint32 viVersion;
        int32 orientationOut;
        uint8 at124, at128;  // what bytes 124 and 128 hold afterwards
    } cases[] = {
        {"version 1 portrait", 1, 2, 0x05018000, 0, 0, 0},
        {"version 1 landscape", 1, 3, 0x05018000, 1, 0, 0},
        {"version 2", 2, 1, 0x05018000, 1, 0, 0},
        {"version 3", 3, 0, 0x05018000, 0, 0, 0},
        {"version 4 of an older VI", 4, 1, 0x05008003, 1, 0xAB, 0},
        {"version 4 of this system", 4, 0, 0x05018000, 0, 0xAB, 0xAB},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoredRecord s;
        s.version = c.version;
        s.orientation = c.orientation;
        UHandle h = Load(StoredBytes(s), c.viVersion);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(AZGetHandleSize(h), 152);
        EXPECT_EQ(int32(Rec(h).version), 4);
        EXPECT_EQ(int32(Rec(h).orientation), c.orientationOut);
        EXPECT_EQ(uint32(Rec(h).options), 0x6E0DCFu);
        EXPECT_EQ((*h)[124], c.at124);
        EXPECT_EQ((*h)[128], c.at128);
        EXPECT_EQ((*h)[151], c.at128);
        gShellServices.pDispose(h);
    }
}

// Malformed records from VI files give no record (the caller makes a
// default one), never a division by zero or a wrapped rectangle.
TEST_F(PrintLoad, MalformedRecordsGiveNone) {
    const float32 nan = std::nanf("");
    struct Case {
        const char *name;
        StoredRecord s;
    };
    std::vector<Case> cases;
    auto add = [&](const char *name, auto change) {
        StoredRecord s;
        change(s);
        cases.push_back({name, s});
    };
    add("151 bytes", [](StoredRecord &s) { s.size = 151; });
    add("version 0", [](StoredRecord &s) { s.version = 0; });
    add("version 5", [](StoredRecord &s) { s.version = 5; });
    add("orientation 4", [](StoredRecord &s) { s.orientation = 4; });
    add("orientation -1", [](StoredRecord &s) { s.orientation = -1; });
    add("paper height 0", [](StoredRecord &s) { s.paper.bottom = 0; });
    add("paper width 0", [](StoredRecord &s) { s.paper.right = 0; });
    add("paper beyond 16 bits once scaled", [](StoredRecord &s) { s.resolution = 100.0f; });
    add("resolution 0", [](StoredRecord &s) { s.resolution = 0.0f; });
    add("resolution NaN", [](StoredRecord &s) { s.resolution = std::nanf(""); });
    add("NaN margins", [nan](StoredRecord &s) {
        s.unit = 1;
        s.margin = nan;
    });
    add("negative margins", [](StoredRecord &s) {
        s.unit = 2;
        s.margin = -1.0f;
    });
    add("margins wider than the page", [](StoredRecord &s) {
        s.unit = 1;
        s.margin = 6.0f;
    });
    add("margin unit 3", [](StoredRecord &s) { s.unit = 3; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(StoredBytes(c.s), 0x05018000), nullptr);
    }
    // The sound record they were made from loads.
    UHandle h = Load(StoredBytes(StoredRecord{}), 0x05018000);
    EXPECT_NE(h, nullptr);
    PDispose(h);
}

// ---- Jobs and the commands they run ----

// Fake "xpr" and "lpr" on PATH: each call of xpr appends its arguments (one
// a line, then "--") to xpr.log and its page file to the output file; xpr
// fails on a page file whose name ends in the text of fail.txt; lpr copies
// its standard input to printed.txt and its arguments to lpr.log.
class PrintJob : public ::testing::Test {
protected:
    PrintStateGuard fGuard;
    ScratchDir fBin, fJob;
    std::string fPath;

    void SetUp() override {
        PInit();
        gPError = mgNoErr;
        WriteFile(fBin / "xpr",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + fBin.path + "/xpr.log'; done\n"
                  "echo -- >> '" + fBin.path + "/xpr.log'\n"
                  "for last in \"$@\"; do :; done\n"
                  "if [ -f '" + fBin.path + "/fail.txt' ]; then\n"
                  "  case \"$last\" in *$(cat '" + fBin.path + "/fail.txt')) exit 3;; esac\n"
                  "fi\n"
                  "out=\"\"; prev=\"\"\n"
                  "for a in \"$@\"; do\n"
                  "  if [ \"$prev\" = -output ]; then cat \"$last\" > \"$a\"; fi\n"
                  "  if [ \"$prev\" = -append ]; then cat \"$last\" >> \"$a\"; fi\n"
                  "  prev=\"$a\"\n"
                  "done\n",
                  0755);
        WriteFile(fBin / "lpr",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + fBin.path + "/lpr.log'; done\n"
                  "cat > '" + fBin.path + "/printed.txt'\n",
                  0755);
        const char *path = getenv("PATH");
        fPath = path ? path : "";
        setenv("PATH", (fBin.path + ":" + fPath).c_str(), 1);
        PrintSetJobFolder(fJob.path.c_str());
    }
    void TearDown() override { setenv("PATH", fPath.c_str(), 1); }

    std::vector<std::string> Lines(const std::string &name) {
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(fBin / name));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string Page(int32 n) {
        char name[48];
        snprintf(name, sizeof name, "vipg%ld.%03ld", long(getpid()), long(n));
        return fJob / name;
    }
    std::string Output() { return fJob / ("viprint-" + std::to_string(getpid())); }
};

// The runner passes every argument as it is, whatever a shell would make of
// it, and the input file as standard input.
TEST_F(PrintJob, RunnerPassesArgumentsAndInputUntouched) {
    const std::string input = fJob / "in put $(touch x)";
    WriteFile(input, "page text\n");
    const std::vector<std::string> args = {"lpr", "two words", "it's \"quoted\"", "$(touch " + fBin.path + "/ran)",
                                           "; rm -rf /", "`id`"};
    EXPECT_EQ(CmdRun(args, input.c_str()), 0);
    EXPECT_EQ(Lines("lpr.log"), std::vector<std::string>(args.begin() + 1, args.end()));
    EXPECT_EQ(ReadAll(fBin / "printed.txt"), "page text\n");
    EXPECT_NE(access((fBin / "ran").c_str(), F_OK), 0) << "no shell ran the argument";

    EXPECT_EQ(CmdRun({"false"}, nullptr), 1);
    EXPECT_EQ(CmdRun({"qb-no-such-program"}, nullptr), kCmdNotStarted);
    EXPECT_EQ(CmdRun({}, nullptr), kCmdNotStarted);
    EXPECT_EQ(CmdRun({"lpr"}, (fJob / "missing").c_str()), kCmdNotStarted);
    EXPECT_EQ(CmdRun({"sh", "-c", "kill -TERM $$"}, nullptr), 128 + 15);
}

TEST(CmdSplit, WordsAreSeparatedByBlanks) {
    EXPECT_EQ(CmdSplitWords("  lpr  -P\tlaser  "), (std::vector<std::string>{"lpr", "-P", "laser"}));
    EXPECT_EQ(CmdSplitWords("lpr | tee x"), (std::vector<std::string>{"lpr", "|", "tee", "x"}));
    EXPECT_TRUE(CmdSplitWords(" \t ").empty());
}

// Three pages in standard mode: xpr with "-output" and then "-append" twice,
// the print command once on the output file, and no file left.
TEST_F(PrintJob, StandardModeConvertsEachPageThenPrints) {
    PrintSetCommands("lpr -P my printer", "-density 72");
    PSettings()->orientation = 1;
    for (int32 n = 0; n < 3; n++) WriteFile(Page(n), "page" + std::to_string(n) + "\n", 0600);
    PrintConvertAndPrintPages(3);
    EXPECT_EQ(gPError, mgNoErr);
    std::vector<std::string> expected;
    for (int32 n = 0; n < 3; n++) {
        for (const char *a : {"-density", "72", "-landscape", n ? "-append" : "-output"}) expected.push_back(a);
        expected.push_back(Output());
        expected.push_back(Page(n));
        expected.push_back("--");
    }
    EXPECT_EQ(Lines("xpr.log"), expected);
    EXPECT_EQ(Lines("lpr.log"), (std::vector<std::string>{"-P", "my", "printer"}));
    EXPECT_EQ(ReadAll(fBin / "printed.txt"), "page0\npage1\npage2\n");
    EXPECT_TRUE(fJob.Names().empty());
}

// A converter failing on the second page stops the job with "Print
// aborted." and skips the print command; the later pages and the output
// file are removed too.
TEST_F(PrintJob, FailingConversionLeavesNoFile) {
    WriteFile(fBin / "fail.txt", ".001");
    for (int32 n = 0; n < 3; n++) WriteFile(Page(n), "page\n", 0600);
    PrintConvertAndPrintPages(3);
    EXPECT_EQ(gPError, kPrintErrAborted);
    EXPECT_EQ(Lines("xpr.log").size(), 10u) << "two conversions of five lines";
    EXPECT_NE(access((fBin / "printed.txt").c_str(), F_OK), 0);
    EXPECT_TRUE(fJob.Names().empty());
}

// A print command that fails is "Print aborted."; an empty one cannot
// start and fails the same way.
TEST_F(PrintJob, FailingPrintCommandAborts) {
    for (const char *command : {"false", "", "qb-no-such-program -x"}) {
        SCOPED_TRACE(command);
        gPError = mgNoErr;
        PrintSetCommands(command, "");
        WriteFile(Page(0), "page\n", 0600);
        PrintConvertAndPrintPages(1);
        EXPECT_EQ(gPError, kPrintErrAborted);
        EXPECT_TRUE(fJob.Names().empty());
    }
}

// With an error pending no step does anything but PCloseWind, which leaves
// no window, runs no command and removes nothing it did not make.
TEST_F(PrintJob, PendingErrorStopsEveryStepButTheEnd) {
    for (int32 postScript : {1, 0}) {
        SCOPED_TRACE(postScript);
        gMGConfigSettings.postScriptPrinting = postScript;
        UHandle h = AZNewHClr(kPrintRecordSize);
        ASSERT_EQ(PValidate(h), 1);
        WriteFile(Page(0), "someone's\n", 0600);
        gPError = kPrintErrMemory;
        EXPECT_EQ(PValidate(h), 0);
        WPortSave saved{};
        EXPECT_EQ(POpenWind(h, 0, &saved), nullptr);
        EXPECT_EQ(gPrWind, nullptr);
        POpenPage(h);
        PClosePage(h);
        EXPECT_EQ(RectOf(Rec(h).printable), (Rect{0, 0, 720, 540}));
        PCloseWind(h, &saved);
        EXPECT_EQ(gPError, kPrintErrMemory);
        EXPECT_EQ(ReadAll(Page(0)), "someone's\n");
        EXPECT_NE(access((fBin / "printed.txt").c_str(), F_OK), 0);
        unlink(Page(0).c_str());
        AZDisposeHandle(h);
        gPError = mgNoErr;
    }
}

// A job that cannot make its files (a folder name longer than any path)
// reports the error instead of stopping the program.
TEST_F(PrintJob, LongFolderNameIsAnErrorOfTheJob) {
    const std::string longFolder = "/tmp/" + std::string(1100, 'd');
    PrintSetJobFolder(longFolder.c_str());
    gMGConfigSettings.postScriptPrinting = 1;
    UHandle h = AZNewHClr(kPrintRecordSize);
    ASSERT_EQ(PValidate(h), 1);
    WPortSave saved{};
    POpenWind(h, 0, &saved);
    EXPECT_NE(gPError, mgNoErr);
    PCloseWind(h, &saved);
    EXPECT_EQ(gPrWind, nullptr);
    EXPECT_NE(access((fBin / "printed.txt").c_str(), F_OK), 0);
    AZDisposeHandle(h);
}

TEST(PrintDevices, NotSupportedHere) {
    EXPECT_EQ(SetDefaultPrinter(), mgErrNotSupported);
    EXPECT_EQ(SetPrinterDC(nullptr), mgErrNotSupported);
    UHandle device = reinterpret_cast<UHandle>(uintptr_t(0x1234));
    EXPECT_EQ(RestoreOldHDC(device), device);
}

}  // namespace
