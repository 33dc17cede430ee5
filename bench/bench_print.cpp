// Cost of printing a panel against drawing it off screen, in the same run on
// the 24-bit screen 0: the 200 numerics of bench/benchpanel.h's VI (960 x
// 750 points) laid out unscaled over four Letter pages and written as one
// PostScript file (VIPrintPanel of the whole panel, the job's file made and
// removed), beside the same panel drawn once into an off-screen pixmap of
// its size (DrawWithoutBackup), ending in XSync. The print command is not
// timed: the process door answers the job's start and wait at once, as a
// command that has run (starting a process costs the system, not the
// layout; the fixture prints once through a real command first).
// Runs under a private X server.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/benchpanel.h"
#include "exec/virecord.h"
#include "graphics/image.h"
#include "graphics/psdraw.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/qbprocess.h"
#include "shell/print.h"
#include "shell/print_internal.h"
#include "shell/printlayout.h"
#include "shell/printvi.h"

#include "graphics/xdoor.h"

namespace {

using namespace benchpanel;

// The shown panel with the print managers registered, a private folder for
// the job's files and a print record that does not scale the panel.
struct Fixture : PanelFixture {
    std::string folder;

    Fixture() {
        ShellInstallPrinting();
        ShellInstallPrintLayout();
        ShellInstallPrintVI();
        if (PInit() != mgNoErr) Fail("the print manager did not start");
        char tmpl[] = "/tmp/qbbenchprintXXXXXX";
        if (!mkdtemp(tmpl)) Fail("no folder for the job");
        folder = tmpl;
        PrintSetJobFolder(folder.c_str());
        gMGConfigSettings.postScriptPrinting = 1;
        UHandle rec = PDefault();
        if (!rec) Fail("no print record");
        reinterpret_cast<PrintRecord *>(*rec)->options = kPrintDefaultFlags & ~(kPrintScaleToFit | kPrintScaleExtra);
        VIRec(vi)->printRec = rec;
        CheckPrinted();
        PrintSetCommands("true", "");
    }

    // Once through with a command that keeps the PostScript: four pages, or
    // the benchmark would time something else.
    void CheckPrinted() {
        const std::string kept = folder + "/kept.ps";
        PrintSetCommands(("cp /dev/stdin " + kept).c_str(), "");
        if (VIPrintPanel(vi, 1) != mgNoErr) Fail("the panel did not print");
        std::stringstream ps;
        ps << std::ifstream(kept).rdbuf();
        const std::string text = ps.str();
        int32 pages = 0;
        for (size_t at = text.find("showpage"); at != std::string::npos; at = text.find("showpage", at + 1)) pages++;
        if (pages != 4) {
            fprintf(stderr, "%d pages\n", int(pages));
            Fail("the panel did not print on four pages");
        }
        unlink(kept.c_str());
    }

    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The process door of the timed prints: the command "starts" as child 1
// and has ended with status 0 when waited for.
int SpawnNothing(pid_t *pid, const char *, const posix_spawn_file_actions_t *, const posix_spawnattr_t *,
                 char *const[], char *const[]) {
    *pid = 1;
    return 0;
}
pid_t WaitNothing(pid_t pid, int *status, int) {
    *status = 0;
    return pid;
}

void PrintPanelProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    const ProcessSysTable saved = gProcessSys;
    gProcessSys.spawnp = SpawnNothing;
    gProcessSys.waitpid = WaitNothing;
    for (auto _ : state) {
        if (VIPrintPanel(f.vi, 1) != mgNoErr) Fail("the panel did not print");
    }
    gProcessSys = saved;
}

void PrintPanelReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    const Rect r{0, 0, kHeight, kWidth};
    for (auto _ : state) {
        WPortSave port{};
        WSetup(f.window, &port);
        ImageID pixmap = 0;
        if (ICreatePixmap(f.window, &r, 0, &pixmap) != mgNoErr) Fail("no pixmap");
        IPortSave save{};
        IOpen(pixmap, &save);
        DrawWithoutBackup(f.heap, 0, nullptr, 0, 0);
        IClose(pixmap, &save);
        XSync(gDisplay, False);
        IRelease(pixmap);
        WRestore(&port);
    }
}

}  // namespace

BENCHMARK(PrintPanelProject)->Name("print/panel/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PrintPanelReference)->Name("print/panel/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
