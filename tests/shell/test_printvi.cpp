// Tests of printing VIs on the test server: panel images at each depth, the
// message when every print option is off, the page range of a job, and a
// panel printed in PostScript mode to a fake print command on PATH, leaving
// no file behind and nothing touched at the old shared page name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "platform/mgconfig.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/print.h"
#include "shell/print_internal.h"
#include "shell/printlayout.h"
#include "shell/printvi.h"
#include "tests/platform/recttest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/panelwindtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"

namespace {

std::vector<std::string> gAlerts;

class PrintVI : public PanelWindowTest {
protected:
    PrinterSettings fSettings = *PSettings();
    MGConfigSettings fConfig = gMGConfigSettings;
    std::string fCommand = PrintCommand(), fOptions = PrintXprOptions();
    ScopedHooks<AppManagers> fAlerts{AppManagersSetHooks, AppManagersRestoreHooks, [] {
                                         AppManagers m{};
                                         m.oneButtonAlert = [](ConstPStr text) {
                                             gAlerts.emplace_back(reinterpret_cast<const char *>(text + 1), text[0]);
                                         };
                                         return m;
                                     }()};
    ScopedHooks<EngineHooks> fEngine{EngineSetHooks, EngineRestoreHooks, EngineHooks{}};

    void SetUp() override {
        PanelWindowTest::SetUp();
        ShellInstallPrintVI();
        const Rect empty{0, 0, 0, 0};
        gClosedWindow = WCreate(kWStyleDocWindow, "Closed"_ps, nullptr, &empty, 0, 0, 0);
        ASSERT_NE(gClosedWindow, nullptr);
        CtlInstallServices();
        ShellInstallPrintLayout();
        PInit();
        gAlerts.clear();
        gPError = mgNoErr;
    }
    void TearDown() override {
        if (gClosedWindow) WDestroy(gClosedWindow);
        gClosedWindow = nullptr;
        *PSettings() = fSettings;
        gMGConfigSettings = fConfig;
        PrintSetCommands(fCommand.c_str(), fOptions.c_str());
        PrintSetJobFolder(nullptr);
        gPError = mgNoErr;
        DPForgetRegisteredMethods();
        PanelWindowTest::TearDown();
    }
    static void ForgetRecord(UHandle vi) {
        PDispose(VIRec(vi)->printRec);
        VIRec(vi)->printRec = nullptr;
    }
};

int32 Count(UHandle array) { return array ? *reinterpret_cast<const int32 *>(*array) : -1; }

// Depth 12 becomes 8 with 256 colours; 24 has rows of exactly 3 x width
// bytes and no colour table; 1 has two colours.
TEST_F(PrintVI, PanelImageAtEachDepth) {
    PanelVI v;
    v.Ext()->visRect = ToStoredRect(Rect{0, 0, 30, 50});
    const struct {
        int32 depth, depthOut, colours, minBytes;
    } cases[] = {
        {1, 1, 2, 30 * 7},
        {8, 8, 256, 30 * 50},
        {12, 8, 256, 30 * 50},
        {24, 24, 0, 30 * 150},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.depth);
        int32 depth = c.depth;
        UHandle pixels = nullptr, colours = nullptr;
        Rect bounds{1, 1, 1, 1};
        ASSERT_EQ(VIGetPanelImage(v.t.vi, &depth, 0, &pixels, &colours, &bounds), mgNoErr);
        EXPECT_EQ(depth, c.depthOut);
        EXPECT_EQ(bounds, (Rect{0, 0, 30, 50}));
        EXPECT_EQ(Count(colours), c.colours);
        if (c.depth == 24)
            EXPECT_EQ(Count(pixels), 30 * 150);
        else
            EXPECT_GE(Count(pixels), c.minBytes);
        if (pixels) DSDisposeHandle(pixels);
        if (colours) DSDisposeHandle(colours);
    }
    EXPECT_EQ(VIGetPanelImage(nullptr, nullptr, 0, nullptr, nullptr, nullptr), mgErrArg);
    EXPECT_NE(gAppManagers.viGetPanelImage, AppManagersDefaultHooks().viGetPanelImage) << "registered";
}

// Print Window of a window that is not a panel, for a VI whose record has
// every print option off, says so and prints nothing.
TEST_F(PrintVI, AllOptionsOffSaysSo) {
    PanelVI v;
    UHandle rec = PDefault();
    ASSERT_NE(rec, nullptr);
    VIRec(v.t.vi)->printRec = rec;
    EXPECT_EQ(PrintWindow(v.t.vi, nullptr, 0), mgNoErr);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"All VI print options are currently turned off."});
    EXPECT_EQ(gPrWind, nullptr);
    ForgetRecord(v.t.vi);
}

// A range of 2 to 10 on three pages prints pages 2 and 3; all pages prints
// them all; a first page of 0 starts at 1.
TEST_F(PrintVI, PageRanges) {
    UHandle rec = PDefault();
    ASSERT_NE(rec, nullptr);
    PrintRecord &r = *reinterpret_cast<PrintRecord *>(*rec);
    const struct {
        int32 all, first, last, pages, firstOut, lastOut;
    } cases[] = {
        {0, 2, 10, 3, 2, 3}, {1, 2, 10, 3, 1, 3}, {0, 0, 2, 3, 1, 2}, {0, 4, 5, 3, 3, 3},
    };
    for (const auto &c : cases) {
        r.allPages = c.all;
        r.firstPage = c.first;
        r.lastPage = c.last;
        int32 first = -1, last = -1;
        PrintPageRange(rec, c.pages, &first, &last);
        EXPECT_EQ(first, c.firstOut);
        EXPECT_EQ(last, c.lastOut);
        EXPECT_EQ(int32(r.firstPage), c.firstOut);
    }
    PDispose(rec);
}

// The VI server's print method: the visible area in PostScript mode, fed to
// the print command; the record the VI gets has the default flags (less
// the one cleared before every printout); no file
// of the job remains, and a link planted at the old shared page name is left
// as it was.
TEST_F(PrintVI, PanelPrintsAsPostScriptToTheCommand) {
    ScratchDir bin, job;
    {
        std::ofstream(bin / "lpr") << "#!/bin/sh\ncat > '" << bin.path << "/printed.ps'\n";
    }
    chmod((bin / "lpr").c_str(), 0755);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.path + ":" + path).c_str(), 1);
    const std::string planted = "/tmp/vipg" + std::to_string(getpid()) + ".000";
    unlink(planted.c_str());
    ASSERT_EQ(symlink((bin / "target").c_str(), planted.c_str()), 0);
    PrintSetJobFolder(job.path.c_str());
    gMGConfigSettings.postScriptPrinting = 1;

    PanelVI v;
    v.Ext()->visRect = ToStoredRect(Rect{0, 0, 100, 200});
    EXPECT_EQ(gAppManagers.viPrintPanel(v.t.vi, 0), mgNoErr);
    setenv("PATH", path.c_str(), 1);

    std::stringstream printed;
    printed << std::ifstream(bin / "printed.ps").rdbuf();
    EXPECT_EQ(printed.str().rfind("%!PS", 0), 0u) << printed.str().substr(0, 40);
    EXPECT_NE(printed.str().find("showpage"), std::string::npos);
    EXPECT_TRUE(job.Names().empty());
    char target[512] = {};
    EXPECT_GT(readlink(planted.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), bin / "target");
    EXPECT_NE(access((bin / "target").c_str(), F_OK), 0);
    unlink(planted.c_str());
    ASSERT_NE(VIRec(v.t.vi)->printRec.get(), nullptr);
    // The default flags, less the one every printout clears.
    EXPECT_EQ(uint32(reinterpret_cast<const PrintRecord *>(*VIRec(v.t.vi)->printRec.get())->options), 0x6E09CFu);
    EXPECT_EQ(gNPages, 0) << "the layout is freed";
    ForgetRecord(v.t.vi);
}

}  // namespace
