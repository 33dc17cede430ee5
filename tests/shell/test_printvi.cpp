// Tests of printing VIs on the test server: panel images at each depth, the
// message when every print option is off, the page range of a job, and a
// panel printed in PostScript mode to a fake print command on PATH, leaving
// no file behind and nothing touched at the old shared page name.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "objects/fpobject.h"
#include "platform/mgconfig.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/cmdrun.h"
#include "shell/print.h"
#include "shell/print_internal.h"
#include "shell/printlayout.h"
#include "shell/printvi.h"
#include "tests/platform/recttest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/panelwindtest.h"
#include "tests/shell/pspage.h"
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

// One page of X window dump as the converter received it: the 25 words of
// its header (big-endian), its colour entries and its pixels.
struct DumpedPage {
    enum { kHeaderSize, kVersion, kFormat, kDepth, kWidth, kHeight, kBitOrder = 9, kBytesPerLine = 12,
           kColourCount = 19, kWords = 25 };
    uint32 w[kWords] = {};
    std::string colours, pixels;
    // Whether the pixel's colour entry is black.
    bool Black(int32 x, int32 y) const {
        const uint8 byte = uint8(pixels[size_t(y) * w[kBytesPerLine] + size_t(x / 8)]);
        const int32 bit = w[kBitOrder] ? 7 - x % 8 : x % 8;
        return Red((byte >> bit) & 1) == 0;
    }
    // The black pixels inside {top, left, bottom, right}.
    int32 BlackIn(int32 top, int32 left, int32 bottom, int32 right) const {
        int32 n = 0;
        for (int32 y = top; y < bottom; y++)
            for (int32 x = left; x < right; x++) n += Black(x, y);
        return n;
    }
    // The red component of colour entry i (12 bytes: pixel, red, green, blue, flags).
    uint32 Red(int32 i) const {
        return uint32(uint8(colours[size_t(i) * 12 + 4])) << 8 | uint8(colours[size_t(i) * 12 + 5]);
    }
};

bool ReadDump(const std::string &path, DumpedPage *page) {
    std::stringstream all;
    all << std::ifstream(path, std::ios::binary).rdbuf();
    const std::string bytes = all.str();
    if (bytes.size() < 4 * DumpedPage::kWords) return false;
    for (int32 i = 0; i < DumpedPage::kWords; i++) {
        uint32 v = 0;
        for (int32 b = 0; b < 4; b++) v = v << 8 | uint8(bytes[size_t(4 * i + b)]);
        page->w[i] = v;
    }
    const size_t at = page->w[DumpedPage::kHeaderSize], colours = size_t(page->w[DumpedPage::kColourCount]) * 12;
    const size_t size = size_t(page->w[DumpedPage::kBytesPerLine]) * page->w[DumpedPage::kHeight];
    if (bytes.size() != at + colours + size) return false;
    page->colours = bytes.substr(at, colours);
    page->pixels = bytes.substr(at + colours);
    return true;
}

// Standard mode: each page of a panel two pages tall is drawn into a
// one-bit pixmap, dumped as an X window dump of the paper's size and handed
// to the converter ("-output", then "-append"), whose output file is the
// print command's input. What lies outside the imageable rectangle (1-inch
// margins) stays blank, and no file of the job remains.
TEST_F(PrintVI, PanelPrintsInStandardModeThroughTheConverter) {
    ScratchDir bin, job;
    {
        std::ofstream(bin / "xpr") << "#!/bin/sh\n"
                                      "n=$(ls '" << bin.path << "' | grep -c '^page')\n"
                                      "for last in \"$@\"; do :; done\n"
                                      "cp \"$last\" '" << bin.path << "/page'$n\n"
                                      "echo \"$1 $2\" >> '" << bin.path << "/xpr.log'\n"
                                      "if [ \"$2\" = -output ]; then cat \"$last\" > \"$3\"; else cat \"$last\" >> \"$3\"; fi\n";
        std::ofstream(bin / "lpr") << "#!/bin/sh\ncat > '" << bin.path << "/printed'\n";
    }
    chmod((bin / "xpr").c_str(), 0755);
    chmod((bin / "lpr").c_str(), 0755);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.path + ":" + path).c_str(), 1);
    PrintSetJobFolder(job.path.c_str());
    PrintSetCommands("lpr", "");
    gMGConfigSettings.postScriptPrinting = 0;

    PanelVI v;
    v.Ext()->visRect = ToStoredRect(Rect{0, 0, 1000, 200});
    UHandle rec = PDefault();
    ASSERT_NE(rec, nullptr);
    {
        PrintRecord &r = *reinterpret_cast<PrintRecord *>(*rec);
        r.options = kPrintDefaultFlags;
        r.marginUnit = 1;
        for (bef32 &m : r.margins) m = 1.0f;
    }
    VIRec(v.t.vi)->printRec = rec;
    EXPECT_EQ(gAppManagers.viPrintPanel(v.t.vi, 0), mgNoErr);
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(gAlerts.empty());

    std::stringstream log;
    log << std::ifstream(bin / "xpr.log").rdbuf();
    EXPECT_EQ(log.str(), "-portrait -output\n-portrait -append\n");
    std::string expectedPrint;
    for (int32 n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        DumpedPage page;
        ASSERT_TRUE(ReadDump(bin / ("page" + std::to_string(n)), &page));
        EXPECT_EQ(page.w[DumpedPage::kVersion], 7u);
        EXPECT_EQ(page.w[DumpedPage::kFormat], 2u) << "ZPixmap";
        EXPECT_EQ(page.w[DumpedPage::kDepth], 1u);
        EXPECT_EQ(page.w[DumpedPage::kWidth], 540u);
        EXPECT_EQ(page.w[DumpedPage::kHeight], 720u);
        ASSERT_EQ(page.w[DumpedPage::kColourCount], 2u);
        EXPECT_EQ(page.Red(0) + page.Red(1), 0xFFFFu) << "one white entry, one black";
        EXPECT_EQ(page.BlackIn(0, 504, 720, 540), 0) << "right of the imageable rectangle";
        EXPECT_EQ(page.BlackIn(684, 0, 720, 540), 0) << "below it";
        // The page is white but for what was drawn on it: the header band
        // and the panel's frame on the first page.
        const int32 inside = page.BlackIn(36, 36, 684, 504);
        EXPECT_LT(inside, 648 * 468 / 10);
        if (n == 0) EXPECT_GT(inside, 0);
        std::ifstream in(bin / ("page" + std::to_string(n)), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        expectedPrint += bytes.str();
    }
    std::stringstream printed;
    printed << std::ifstream(bin / "printed", std::ios::binary).rdbuf();
    EXPECT_TRUE(printed.str() == expectedPrint) << "the converter's output, both pages";
    EXPECT_TRUE(job.Names().empty());
    EXPECT_EQ(gNPages, 0) << "the layout is freed";
    ForgetRecord(v.t.vi);
}

// Ghostscript renders the PostScript of a panel at 72 dpi, a point a
// pixel, on one Letter page: the panel's colour covers an area of the
// panel's size, and its pixels are those of the panel drawn for the screen
// (VIGetPanelImage at 24 bits) but for at most 1% that differ by more than
// 64 in a channel. Skipped without Ghostscript (scripts/deps.sh installs
// it).
TEST_F(PrintVI, PostScriptPageRendersAsThePanel) {
    if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
    ScratchDir bin, job;
    {
        std::ofstream(bin / "lpr") << "#!/bin/sh\ncat > '" << bin.path << "/page.ps'\n";
    }
    chmod((bin / "lpr").c_str(), 0755);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.path + ":" + path).c_str(), 1);
    PrintSetJobFolder(job.path.c_str());
    PrintSetCommands("lpr", "");
    gMGConfigSettings.postScriptPrinting = 1;

    constexpr uint8 kColour[3] = {0x33, 0x66, 0xCC};
    constexpr int32 kHeight = 100, kWidth = 200;
    PanelVI v;
    v.Ext()->visRect = ToStoredRect(Rect{0, 0, kHeight, kWidth});
    ObjHeap heap = reinterpret_cast<ObjHeap>(v.panel);
    ObjAt<FrontPanelObj>(heap, v.Ext()->topObject)->panelColor = 0x3366CC;
    EXPECT_EQ(gAppManagers.viPrintPanel(v.t.vi, 0), mgNoErr);
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(RenderPages(bin / "page.ps", bin / "page%d.ppm"));
    EXPECT_NE(access((bin / "page2.ppm").c_str(), F_OK), 0) << "one page";
    Ppm page;
    ASSERT_TRUE(ReadPpm(bin / "page1.ppm", &page));
    EXPECT_EQ(page.width, 612);
    EXPECT_EQ(page.height, 792);

    // Where the panel's colour lies on the page.
    const auto [top, left, bottom, right] = ColourBox(page, kColour);
    ASSERT_GE(bottom, 0) << "the panel's colour is on the page";
    EXPECT_EQ(bottom - top, kHeight);
    EXPECT_EQ(right - left, kWidth);

    int32 depth = 24;
    UHandle pixels = nullptr;
    Rect bounds{};
    ASSERT_EQ(VIGetPanelImage(v.t.vi, &depth, 0, &pixels, nullptr, &bounds), mgNoErr);
    ASSERT_EQ(Count(pixels), kHeight * kWidth * 3);
    const uint8 *screen = reinterpret_cast<const uint8 *>(*pixels) + 4;
    int32 differing = 0;
    for (int32 y = 0; y < std::min(kHeight, bottom - top); y++)
        for (int32 x = 0; x < std::min(kWidth, right - left); x++) {
            const uint8 *a = page.At(left + x, top + y), *b = screen + 3 * (y * kWidth + x);
            for (int32 c = 0; c < 3; c++)
                if (std::abs(int32(a[c]) - int32(b[c])) > 64) {
                    differing++;
                    break;
                }
        }
    EXPECT_LE(differing, kHeight * kWidth / 100);
    DSDisposeHandle(pixels);
    EXPECT_TRUE(job.Names().empty());
    ForgetRecord(v.t.vi);
}

}  // namespace
