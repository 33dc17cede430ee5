// Cost of loading a VI hierarchy from its files: 200 VIs that qbvi makes at
// start from texts written here, a binary tree in which each VI calls its
// two children and holds their data spaces in call-site fields, opened at
// the top with GetInstHandle (every subVI found where it was recorded and
// linked), then closed and purged; against reading the same 200 files'
// bytes with the system's plain calls. The files lie in a fresh folder of
// the temporary folder, warm in the page cache on both sides.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "loader/loaderstartup.h"
#include "loader/loader.h"
#include "exec/virecord.h"
#include "objects/objservices.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "tools/vi/qbvi.h"

namespace {

constexpr int32 kVIs = 200;

std::string Name(int32 i) {
    char name[16];
    snprintf(name, sizeof name, "V%03d.vi", int(i));
    return name;
}

// The text of VI i: a few fields with defaults, an icon, a description and
// a front panel, and for each child a subVI reference and a reference to
// its data space.
std::string Text(int32 i) {
    std::string t = "name \"" + Name(i) + "\"\nconnector \"connpane(0)\"\n";
    t += "field count \"i32\" = " + std::to_string(i) + "\n";
    t += "field label \"string\" = \"" + Name(i) + " label\"\n";
    t += "field scale \"dbl\" = 1.5\n";
    t += "field values \"[]dbl\"\n";
    t += "description \"VI " + std::to_string(i) + " of the benchmark's hierarchy.\"\nicon\n";
    t += "panel\nobject fp 76 size 76 top\n";
    for (int32 k = 0; k < 2; k++) {
        const int32 child = 2 * i + 1 + k;
        if (child >= kVIs) break;
        t += "field sub" + std::to_string(k) + " \"u32\"\n";
        t += "ref vi 'QBIN' \"" + Name(child) + "\" path \"../" + Name(child) + "\" type \"connpane(0)\"\n";
        t += "ref ds 'VIDS' \"" + Name(child) + "\" site sub" + std::to_string(k) + "\n";
    }
    return t;
}

ConstPStr QuietAlert(ConstPStr message, int32) { return message; }

// Ends the benchmark program: without the step named by what it measures
// nothing.
[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_load: %s\n", what);
    abort();
}

// The engine started once, the files written once into a folder removed at
// exit.
struct Fixture {
    std::string dir;
    std::vector<std::string> files;
    int32 inMemory = 0;

    Fixture() {
        char program[] = "quarbit", pref[] = "-pref", none[] = "";
        char *argv[] = {program, pref, none, nullptr};
        ObjInstallEngineServices();
        if (LoaderStartUp(3, argv, nullptr, nullptr) != mgNoErr) Fail("the engine did not start");
        PlatformHooks hooks{};
        hooks.alert = QuietAlert;
        PlatformSetHooks(hooks);
        char tmpl[] = "/tmp/qbbenchloadXXXXXX";
        if (!mkdtemp(tmpl)) Fail("no folder for the files");
        dir = tmpl;
        for (int32 i = 0; i < kVIs; i++) {
            qbvi::Output out;
            std::string error;
            const std::string text = dir + "/" + Name(i) + ".qbvi";
            if (!qbvi::BuildVI(text, Text(i), {}, &out, &error)) {
                Fail(error.c_str());
            }
            files.push_back(dir + "/" + Name(i));
            FILE *f = fopen(files.back().c_str(), "wb");
            if (!f || fwrite(out.file.data(), 1, out.file.size(), f) != out.file.size() || fclose(f) != 0)
                Fail("a VI file could not be written");
        }
        inMemory = VIsInMemoryCount();
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const Fixture &TheFixture() {
    static const Fixture fixture;
    return fixture;
}

void BM_LoadProject(benchmark::State &state) {
    const Fixture &f = TheFixture();
    const std::string name = std::string(1, char(Name(0).size())) + Name(0);
    for (auto _ : state) {
        FPath path = nullptr;
        if (FTextToPath(f.files[0].data(), int32(f.files[0].size()), &path) != mgNoErr) Fail("no path");
        UHandle top = nullptr;
        if (!GetInstHandle(reinterpret_cast<ConstPStr>(name.data()), path, &top, 0)) Fail("the top VI did not load");
        FDisposePath(path);
        if (VIsInMemoryCount() != f.inMemory + kVIs) Fail("the hierarchy did not load whole");
        CloseInstrument(top, 0, 0, 0);
        PurgeTestSet(0);
        if (VIsInMemoryCount() != f.inMemory) Fail("the hierarchy was not purged");
    }
}

void BM_LoadReference(benchmark::State &state) {
    const Fixture &f = TheFixture();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string &file : f.files) {
            const int fd = open(file.c_str(), O_RDONLY);
            if (fd < 0) Fail("a VI file could not be opened");
            for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
            close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_LoadProject)->Name("load/hierarchy_200/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadReference)->Name("load/hierarchy_200/reference")->Unit(benchmark::kMicrosecond);

}  // namespace
