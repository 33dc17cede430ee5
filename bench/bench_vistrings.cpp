// A 2,000-control panel's VI-strings file (each control's "CONTROL" tag
// with its attributes, its description, and its label as a part) read by
// the VI-strings reader element by element as the panel objects read it,
// beside a plain scanner that splits the same bytes into tags and texts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchstart.h"
#include "bench/plainscan.h"
#include "objects/vistrings.h"
#include "platform/qbmemory.h"

namespace {

constexpr int32 kControls = 2000;

struct File {
    std::string text;
    LStrHandle handle = nullptr;
    File() {
        EnsurePlatform(PlatformLevel::memory);
        for (int32 i = 0; i < kControls; i++) {
            const std::string n = std::to_string(i);
            text += "<CONTROL ID=80 name=\"Numeric " + n + "\" type=\"Numeric\">\n<DESC>The " + n +
                    "th reading, in volts <<mV>></DESC>\n<PARTS>\n<PART ID=16 order=0 type=\"Label\"><LABEL><STEXT>"
                    "Numeric " + n + "</STEXT></LABEL></PART>\n</PARTS>\n</CONTROL>\n";
        }
        handle = reinterpret_cast<LStrHandle>(AZNewHandle(int32(text.size() + 4)));
        if (!handle) abort();
        (*handle)->cnt = int32(text.size());
        memcpy((*handle)->str, text.data(), text.size());
    }
};

const File &TheFile() {
    static const File file;
    return file;
}

// Every control's elements in the order its class reads them.
void BM_ReadProject(benchmark::State &state) {
    const File &f = TheFile();
    for (auto _ : state) {
        VISStatus status;
        VISInitStatus(&status);
        VISParseState s{};
        s.text = f.handle;
        s.status = &status;
        int64 sum = 0;
        std::string text;
        for (int32 i = 0; i < kControls; i++) {
            VISAttr control[kVISMaxAttrs], part[kVISMaxAttrs];
            int32 err = VISReadStartTag(&s, kVISTokControl, gDDOAttrs, control, 0);
            err |= VISReadTextElement(&s, kVISTokDesc, &text);
            sum += int64(text.size());
            err |= VISExpectTag(&s, kVISTokParts, true);
            err |= VISReadStartTag(&s, kVISTokPart, gPartAttrs, part, 0);
            err |= VISExpectTag(&s, kVISTokLabel, true);
            err |= VISExpectTag(&s, kVISTokSText, true);
            err |= VISReadText(&s, &text);
            sum += int64(text.size()) + control[kVISAttrDDOName].text.size();
            err |= VISExpectTag(&s, kVISTokSText, false);
            err |= VISExpectTag(&s, kVISTokLabel, false);
            err |= VISExpectTag(&s, kVISTokPart, false);
            err |= VISExpectTag(&s, kVISTokParts, false);
            err |= VISExpectTag(&s, kVISTokControl, false);
            if (err) abort();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same bytes split into tags (from "<" to ">") and the texts between
// them, a doubled "<" or ">" kept as one character.
void BM_ReadReference(benchmark::State &state) {
    const File &f = TheFile();
    for (auto _ : state) {
        const int64 sum = benchscan::PlainScan(f.text);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ReadProject)->Name("vistrings/2000/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReference)->Name("vistrings/2000/reference")->Unit(benchmark::kMillisecond);

}  // namespace
