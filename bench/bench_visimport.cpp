// VI strings imported into a panel of 2,000 numerics (each a controller, a
// control, its housing and its digital display: 8,000 objects), every
// control reading its "CONTROL" tag, description and parts from a file that
// changes nothing, beside a plain scanner that splits the same file into
// tags and texts. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/benchpanel.h"
#include "bench/benchstart.h"
#include "bench/plainscan.h"
#include "shell/visimport.h"

namespace {

constexpr int32 kControls = 2000;

struct Fixture {
    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
    std::string text, file;
    FPath path = nullptr;
    Fixture() {
        benchpanel::StartEngine();
        vi = benchpanel::MakeAndLoadVI("Panel.vi"_ps, benchpanel::Text(kControls), &heap);
        text = "<VI syntaxVersion=1 QBversion=" + std::to_string(0) + " name=\"Panel.vi\">\n<TITLE></TITLE>\n"
               "<DESC></DESC>\n<CONTENT>\n";
        for (int32 i = 0; i < kControls; i++)
            text += "<CONTROL ID=80 name=\"\" type=\"Numeric\">\n<DESC></DESC>\n<PARTS>\n</PARTS>\n</CONTROL>\n";
        text += "</CONTENT>\n</VI>\n";
        char name[] = "/tmp/qbbenchvisXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()) || close(fd) != 0)
            benchpanel::Fail("the strings file");
        file = name;
        if (FTextToPath(file.data(), int32(file.size()), &path) != mgNoErr) benchpanel::Fail("no path");
        const int32 result = ImportVIStrings(vi, path, 0, nullptr);
        if (result != 0) {
            fprintf(stderr, "import: %d\n", int(result));
            benchpanel::Fail("the file does not import cleanly");
        }
    }
};

Fixture &TheFixture() {
    static Fixture f;
    return f;
}

void BM_ImportProject(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) benchmark::DoNotOptimize(ImportVIStrings(f.vi, f.path, 0, nullptr));
}

// The file read whole and split into tags (from "<" to ">") and the texts
// between them.
void BM_ImportReference(benchmark::State &state) {
    Fixture &f = TheFixture();
    for (auto _ : state) {
        std::ifstream in(f.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int64 sum = benchscan::PlainScan(bytes);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ImportProject)->Name("visimport/2000/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportReference)->Name("visimport/2000/reference")->Unit(benchmark::kMillisecond);

}  // namespace
