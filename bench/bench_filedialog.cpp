// Needs an X server.
// The file dialog's listing of a folder of 5,000 files (read with the files'
// kinds, filtered by the dialog's flags and filled into its list, as a
// change of folder does), beside reading the same folder with readdir,
// stat of each entry and std::sort of the names. The dialog runs inside the
// program, started as its main starts it; the listing repeats from the
// main loop's background slice while the dialog is showing.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchlaunch.h"
#include "bench/benchstart.h"
#include "platform/qbpath.h"
#include "shell/dialog.h"
#include "shell/filedialog.h"
#include "shell/filedialog_internal.h"
#include "windows/mainloop.h"

namespace {

constexpr int32 kFiles = 5000;

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_filedialog: %s\n", what);
    abort();
}

// A folder of kFiles files of mixed kinds and 256 bytes each, as a folder
// of VIs and their data holds: every file's header is read.
const std::string &Folder() {
    static const std::string dir = [] {
        std::string d = BenchTempFolder("qbfdbench");
        static const char *const kExt[] = {".vi", ".ctl", ".txt", ".dat", ".vpk"};
        static const char kContent[256] = "data";
        for (int32 i = 0; i < kFiles; i++) {
            char name[64];
            snprintf(name, sizeof name, "/file%05d%s", (i * 7919) % kFiles, kExt[i % 5]);
            const int fd = open((d + name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd < 0 || write(fd, kContent, sizeof kContent) != ssize_t(sizeof kContent))
                Fail("cannot make the folder's files");
            close(fd);
        }
        return d;
    }();
    return dir;
}

// The benchmark's state while the dialog shows: the listing runs once from
// the background slice, then the dialog is cancelled.
benchmark::State *gState = nullptr;
WMainLoopHooks gSaved{};

int32 Slice(int32 flag) {
    const int32 urgency = gSaved.background(flag);
    Dlg d = DlgCurrentModal();
    if (!gState || !d || DlgGetItemProc(d) != FileDialogProc) return urgency;
    FDState *st = FDCurrent();
    if (!st) Fail("no dialog state");
    benchmark::State &state = *gState;
    gState = nullptr;
    for (auto _ : state)
        if (!SetDir(st, -1, 0, nullptr)) Fail("the folder was not listed");
    if (st->rows.size() < size_t(kFiles)) Fail("the list misses files");
    DlgQuit(d, kFileDialogCancelled);
    return urgency;
}

void BM_DialogListing(benchmark::State &state) {
    const std::string &dir = Folder();
    FPath path = nullptr;
    if (FTextToPath(dir.data(), int32(dir.size()), &path) != mgNoErr) Fail("no path");
    const uint8 prompt[] = "\x0B" "Choose a VI";
    gState = &state;
    gSaved = WSetMainLoopHooks(WMainLoopHooks{Slice, nullptr, nullptr});
    const MgErr err = ShellFileDialog(kDlgCentre, kDlgCentre, prompt, path, nullptr, nullptr, kFDFiles | kFDMustExist,
                                      0, nullptr, nullptr, -1);
    WRestoreMainLoopHooks(gSaved);
    FDisposePath(path);
    if (gState || err != kFileDialogCancelled) Fail("the dialog did not list and cancel");
}
BENCHMARK(BM_DialogListing)->Name("filedialog/list_5000_files/project")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReaddirStatSort(benchmark::State &state) {
    const std::string &dir = Folder();
    for (auto _ : state) {
        DIR *d = opendir(dir.c_str());
        if (!d) Fail("opendir");
        std::vector<std::string> names;
        while (dirent *e = readdir(d)) {
            struct stat sb;
            if (fstatat(dirfd(d), e->d_name, &sb, 0) == 0) names.emplace_back(e->d_name);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_ReaddirStatSort)->Name("filedialog/list_5000_files/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return benchlaunch::RunInProgram(argc, argv); }
