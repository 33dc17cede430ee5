// Cost of recorded pictures on a 24-bit screen, in one run: a picture of
// 10,000 records (lines, rectangles, normal and user pens, text boxes)
// played into a shown window beside the same calls made directly into it,
// each side ending in XSync; and recording those calls into the picture
// beside appending the same records' bytes to a std::vector. Runs under a
// private X server.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench/benchcalls.h"
#include "bench/benchdisplay.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/pict.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "windows/textedit.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kCalls = 10000;
constexpr int16 kWidth = 512, kHeight = 384;
// A Rect is listed top, left, bottom, right, so the height comes before the width.
constexpr Rect kFrame = {0, 0, kHeight, kWidth};
constexpr DColorBlock kTextColours = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};

// Built once in Setup and then only read. Recording, direct drawing and the reference recorder all
// walk this one list, so both sides do the same work.
std::vector<Call> gCalls;
// Runs parallel to gPenStates: a call's pen number, 0 or 1, picks the same place in both.
int32 gPens[2];
PenState gPenStates[2];
WindHandle gWindow = nullptr;
ImageID gPicture = 0;
std::vector<uint8> gRecorded;  // the picture's records, after its clip record

// IOpen turns drawing into the picture and IClose, given the same save, ends that. In between runs
// the same DrawCalls that PlayReference sends to the window.
void Record() {
    IPortSave save{};
    IOpen(gPicture, &save);
    DrawCalls(gCalls, gPens, kTextColours);
    IClose(gPicture, &save);
}

// The reference recorder: the same records written field by field, each pen
// defined before its first selection.
struct Bytes {
    std::vector<uint8> v;
    // High byte first whatever the machine's order: 258 goes out as 01 02, -1 as FF FF.
    void I16(int32 x) {
        const uint8 b[2] = {uint8(uint32(x) >> 8), uint8(x)};
        v.insert(v.end(), b, b + 2);
    }
    void I32(int32 x) {
        const uint8 b[4] = {uint8(uint32(x) >> 24), uint8(uint32(x) >> 16), uint8(uint32(x) >> 8), uint8(x)};
        v.insert(v.end(), b, b + 4);
    }
    // The length counts the body alone, not these six bytes; a line's head says 4 for its two
    // 16-bit coordinates.
    void Head(int32 opcode, int32 length) {
        I16(opcode);
        I32(length);
    }
    void R(const Rect &r) {
        I16(r.top), I16(r.left), I16(r.bottom), I16(r.right);
    }
};

void ReferenceRecord(Bytes &b) {
    // Holds the number of each pen's definition in the output, -1 until it has one. Numbers follow
    // first use, not the pen's index: if pen 1 is selected first it becomes 0 and pen 0 becomes 1.
    int32 defined[2] = {-1, -1}, defs = 0;
    for (const Call &c : gCalls) {
        switch (c.kind) {
            case Call::kNormPen:
                b.Head(1, 8), b.I32(c.colour), b.I32(gBlackHint);
                break;
            case Call::kPen:
                if (defined[c.pen] < 0) {
                    const PenState &s = gPenStates[c.pen];
                    // The body written here takes 28 bytes: two colours of 4, the 8-byte pattern,
                    // two 16-bit fields and two 32-bit ones.
                    b.Head(kPictOpPenDef, kPictPenDefSize), b.I32(s.fore), b.I32(s.back);
                    b.v.insert(b.v.end(), s.pattern, s.pattern + 8);
                    b.I16(s.width), b.I16(s.mode), b.I32(s.lineStyle), b.I32(s.fillRule);
                    defined[c.pen] = defs++;
                }
                b.Head(2, 12), b.I32(defined[c.pen]), b.I32(gBlackHint), b.I32(gWhiteHint);
                break;
            case Call::kLineTo:
                b.Head(8, 4), b.I16(c.to.v), b.I16(c.to.h);
                break;
            case Call::kFrameRect:
            case Call::kPaintRect:
                b.Head(c.kind == Call::kFrameRect ? 9 : 10, 8), b.R(c.r);
                break;
            case Call::kTextBox: {
                // Text is padded to an even size, 5 bytes to 6, while 6 stays 6. The head counts
                // the pad byte, the length field in the body does not. The fixed 36 bytes are 16
                // before the text and 20 after it.
                const int32 len = int32(c.text.size()), padded = (len + 1) & ~1;
                b.Head(18, 36 + padded), b.I32(len), b.R(c.r), b.I32(0);
                b.v.insert(b.v.end(), c.text.begin(), c.text.end());
                if (padded != len) b.v.push_back(0);
                b.I32(gMGConfigSettings.appFont - kPictFontIdBias);
                b.I32(kTextColours.fore), b.I32(kTextColours.back), b.I32(kTextColours.bwFore),
                    b.I32(kTextColours.bwBack);
                break;
            }
        }
    }
}

// Every benchmark calls this before its timed loop; the work is done once, by whichever runs
// first.
void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartTextWindows(QB_APP_RESOURCE_FILE);
        const Rect bounds = {50, 50, int16(50 + kHeight), int16(50 + kWidth)};
        gWindow = WCreate(kWStyleDocWindow, "Pictures"_ps, nullptr, &bounds, 0, 1, 0);
        if (!gWindow || !(*gWindow)->xWindow) abort();
        WUpdate(gWindow);
        // The window stays the port for the whole run.
        WPortSave save{};
        WSetup(gWindow, &save);
        // Drawing must go through the host's function table, or the play benchmarks would time
        // some other target.
        if (gQBDrawable != &gQBHostDrawableFuncTab) abort();

        for (int32 i = 0; i < 2; i++) {
            PenState &s = gPenStates[i];
            s.fore = i ? 0x993300 : 0x003399;
            s.back = 0xFFFFFF;
            const uint8 pattern[8] = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
            memcpy(s.pattern, pattern, 8);
            s.width = int16(i + 1);
            gPens[i] = DNewPen(-1, kPenAll, &s);
            if (!gPens[i]) abort();
        }
        gCalls = MakeCalls(kCalls, kWidth, kHeight);

        // Recorded here too, so that the play benchmarks have a picture even when a filter leaves
        // the record benchmarks out.
        if (ICreatePict(gWindow, &kFrame, 0, nullptr, 0, &gPicture) != mgNoErr) abort();
        Record();
        // The picture holds the reference's bytes after its clip record.
        UHandle data = reinterpret_cast<UHandle>(IEntry(gPicture)->word[0]);
        // The data starts with a 4-byte big-endian count of the bytes after it. The clip record
        // takes the first 14 of those, so a count of 100 leaves 86 to compare.
        const int32 n = int32(LoadNum<ube32>(*data));
        gRecorded.assign(*data + 4 + 14, *data + 4 + n);
        Bytes reference;
        ReferenceRecord(reference);
        // Equal bytes show that both recorders produce the same output, without which their times
        // could not be compared.
        if (reference.v != gRecorded) {
            fprintf(stderr, "the reference writes other bytes than the recorder\n");
            abort();
        }
    });
}

void PlayProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        IDraw(gPicture, nullptr, &kFrame, &kTextColours);
        // Waits until the server has handled the requests; otherwise the time would cover little
        // more than queueing them.
        XSync(gDisplay, False);
    }
}

void PlayReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        DrawCalls(gCalls, gPens, kTextColours);
        XSync(gDisplay, False);
    }
}

void RecordProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) Record();
}

void RecordReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        // Starts empty in each iteration, so the vector's growth is part of the reference's time.
        Bytes b;
        ReferenceRecord(b);
        benchmark::DoNotOptimize(b.v.data());
    }
}

// Wall time, because the X server draws in its own process, whose work this process's CPU time
// would miss.
BENCHMARK(PlayProject)->Name("pict/play/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlayReference)->Name("pict/play/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordProject)->Name("pict/record/project")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RecordReference)->Name("pict/record/reference")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
