// Cost of PostScript pages, in one run: a picture of 10,000 records (lines,
// rectangles, normal and patterned user pens, text boxes) written as a page
// beside formatting the same statements with snprintf and writing them with
// fwrite; and a 1024 x 1024 8-bit image written as hexadecimal samples
// beside a bare hexadecimal encoding of the same bytes written the same way.
// Runs under a private X server (the text boxes need the font manager).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bench/benchcalls.h"
#include "bench/benchdisplay.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/pictplay.h"
#include "graphics/psdraw.h"
#include "platform/mgconfig.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "windows/textedit.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kCalls = 10000;
constexpr int16 kWidth = 512, kHeight = 700;
constexpr Rect kFrame = {0, 0, kHeight, kWidth};
constexpr DColorBlock kTextColours = {0x000000, kDColorNone, 0x000000, 0xFFFFFF};
constexpr int32 kSide = 1024;

// Both sides of the page benchmark work from this one list: Setup records it into gPicture, and
// PageReference walks it directly, so the two write statements for the same 10,000 calls.
std::vector<Call> gCalls;
int32 gPens[2];
WindHandle gWindow = nullptr;
ImageID gPicture = 0, gPage = 0;
UHandle gRecord = nullptr;
File gPageFile = nullptr;
// mkstemp replaces the X's in place, so these must be writable arrays. The finished names are used
// again to open the files and to remove them at exit.
char gPagePath[] = "/tmp/qbbenchpsXXXXXX";
char gRefPath[] = "/tmp/qbbenchrefXXXXXX";
std::vector<uint8> gPixels;
FILE *gRef = nullptr;  // the reference's file, emptied for each run as the page's is

// Each benchmark calls this first, so any of them can run alone or in any order. The window has to
// exist before the picture and the page, which are both created from it.
void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartTextWindows(QB_APP_RESOURCE_FILE);
        const Rect bounds = {50, 50, 150, 150};
        gWindow = WCreate(kWStyleDocWindow, "Pages"_ps, nullptr, &bounds, 0, 1, 0);
        if (!gWindow) abort();
        WPortSave save{};
        WSetup(gWindow, &save);
        // Pen 0 is solid and 1 wide, pen 1 has the grid pattern and is 2 wide. PageReference
        // relies on both facts: it prints c.pen + 1 as the line width and the grid's bytes as its
        // fill pattern.
        for (int32 i = 0; i < 2; i++) {
            PenState s{};
            s.fore = i ? 0x993300 : 0x003399;
            s.back = 0xFFFFFF;
            const uint8 solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            const uint8 grid[8] = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
            memcpy(s.pattern, i ? grid : solid, 8);
            s.width = int16(i + 1);
            gPens[i] = DNewPen(-1, kPenAll, &s);
            if (!gPens[i]) abort();
        }
        gCalls = MakeCalls(kCalls, kWidth, kHeight);
        if (ICreatePict(gWindow, &kFrame, 0, nullptr, 0, &gPicture) != mgNoErr) abort();
        IPortSave ps{};
        // What is drawn between this open and the close is recorded in the picture, so making the
        // calls is not part of the timed playback.
        IOpen(gPicture, &ps);
        DrawCalls(gCalls, gPens, kTextColours);
        IClose(gPicture, &ps);

        // mkstemp is used only to create the files under unique names; its descriptors are closed
        // because both files are opened again by name below.
        const int fd = mkstemp(gPagePath), ref = mkstemp(gRefPath);
        if (fd < 0 || ref < 0) abort();
        close(fd);
        close(ref);
        FPath path = nullptr;
        if (FTextToPath(gPagePath, int32(strlen(gPagePath)), &path) != mgNoErr) abort();
        if (FMOpen(&gPageFile, path, openReadWrite, denyNeither) != mgNoErr) abort();
        FDisposePath(path);
        gRecord = AZNewHClr(kPrintRecordSize);
        // The paper has the size of kFrame, the rectangle the picture is later drawn into, and is
        // set before the record is handed to ICreatePostScript.
        reinterpret_cast<PrintRecord *>(*gRecord)->paper = BERect{0, 0, kHeight, kWidth};
        if (ICreatePostScript(gWindow, 24, gPageFile, &gPage, gRecord) != mgNoErr) abort();
        gRef = fopen(gRefPath, "w+");
        if (!gRef) abort();
        gPixels.resize(size_t(kSide) * kSide);
        // A row adds 7 * 1024 = 7168, a multiple of 256, so without i / kSide all rows would be
        // equal. With it row 0 starts 0, 7, 14 and row 1 starts 1, 8, 15.
        for (size_t i = 0; i < gPixels.size(); i++) gPixels[i] = uint8(i * 7 + i / kSide);
        atexit([] {
            unlink(gPagePath);
            unlink(gRefPath);
        });
    });
}

// Starts a page on an empty file (a new document each time).
void StartPage() {
    // Emptying the file keeps runs from piling up, so the size read after the loop is that of the
    // last run alone.
    FSetEOF(gPageFile, 0);
    FMSeek(gPageFile, 0, fStart);
}

FILE *RefStart() {
    // The rewind must accompany the truncation: ftruncate leaves the file position alone, and
    // writing on from the old one would leave a gap of zeros at the front.
    rewind(gRef);
    if (ftruncate(fileno(gRef), 0) != 0) abort();
    return gRef;
}

void PageProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        StartPage();
        IPortSave save{};
        IOpen(gPage, &save);
        IDrawPicture(gPicture, 0, &kFrame);
        IClose(gPage, &save);
    }
    int32 size = 0;
    // Errors are looked for once, after the timing. The floor of 300,000 bytes is 30 for each of
    // the 10,000 records, so a page that came out nearly empty stops the benchmark.
    if (gPError || FGetEOF(gPageFile, &size) || size < 300000) abort();
    state.counters["bytes"] = size;
}

// The same kinds of statements for the same calls, formatted by snprintf.
void PageReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        FILE *f = RefStart();
        char line[512];
        // Line records hold only their end point, so the start is carried along here; it returns
        // to the origin for each run.
        Point pen = {0, 0};
        for (const Call &c : gCalls) {
            int n = 0;
            // Splits 0xRRGGBB into fractions: 0x993300 gives 153/255, 51/255 and 0, printed as
            // 0.6000 0.2000 0.0000.
            const float r = float((c.colour >> 16) & 0xFF) / 255.0f, g = float((c.colour >> 8) & 0xFF) / 255.0f,
                        b = float(c.colour & 0xFF) / 255.0f;
            switch (c.kind) {
                case Call::kNormPen:
                    n = snprintf(line, sizeof line, "%.4f %.4f %.4f setrgbcolor [] 0 setdash 1 setlinecap 1 setlinewidth \n",
                                 double(r), double(g), double(b));
                    break;
                case Call::kPen:
                    n = snprintf(line, sizeof line, "%.4f %.4f %.4f setrgbcolor %d setlinewidth \n", double(r),
                                 double(g), double(b), c.pen + 1);
                    break;
                case Call::kLineTo:
                    n = snprintf(line, sizeof line, "newpath %d %d moveto %d %d lineto stroke\n", pen.h, pen.v, c.to.h,
                                 c.to.v);
                    pen = c.to;
                    break;
                case Call::kFrameRect:
                    // The half-unit inset puts the path on the middle of a stroke 1 wide: edges 10
                    // and 20 become 10.50 and 19.50, and the stroke stays inside the rectangle.
                    n = snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f rect stroke\n", c.r.left + 0.5,
                                 c.r.top + 0.5, c.r.right - 0.5, c.r.bottom - 0.5);
                    break;
                case Call::kPaintRect:
                    n = snprintf(line, sizeof line, "%d %d %d %d [%.2f %.2f %.2f] [1.00 1.00 1.00] true <FF888888FF888888> fillpat\n",
                                 c.r.left, c.r.top, c.r.right, c.r.bottom, double(r), double(g), double(b));
                    break;
                case Call::kTextBox:
                    n = snprintf(line, sizeof line, "(%s) %d %d %d %d %d %d %d %d %d %d %d %d drawText\n",
                                 c.text.c_str(), 40 * 12, 12, 14, 15, 11, c.r.left, c.r.top, c.r.right, c.r.bottom,
                                 0, 0, 0);
                    break;
            }
            fwrite(line, 1, size_t(n), f);
        }
        // ftell counts bytes still in the stdio buffer, and the file started empty, so this is the
        // size of one run.
        state.counters["bytes"] = double(ftell(f));
        fflush(f);
    }
}

void ImageProject(benchmark::State &state) {
    Setup();
    const int32 saved = gMGConfigSettings.postScriptLevel2;
    // Level 2 output is switched off to get hexadecimal samples, the form ImageReference writes;
    // the saved value is put back after the loop.
    gMGConfigSettings.postScriptLevel2 = 0;
    const Rect r = {0, 0, kSide, kSide};
    for (auto _ : state) {
        StartPage();
        IPortSave save{};
        IOpen(gPage, &save);
        PSCopyImage(gPixels.data(), nullptr, &r, &r, &r, 0, 0xFFFFFF, nullptr, 8);
        IClose(gPage, &save);
    }
    gMGConfigSettings.postScriptLevel2 = saved;
    int32 size = 0;
    // Two digits for each pixel make at least 2,097,152 bytes, so a smaller file cannot hold the
    // whole image in hexadecimal.
    if (gPError || FGetEOF(gPageFile, &size) || size < 2 * kSide * kSide) abort();
    state.counters["bytes"] = size;
}

void ImageReference(benchmark::State &state) {
    Setup();
    static const char digits[] = "0123456789ABCDEF";
    // Room for exactly 1024 rows of 2048 digits and a newline, 2,098,176 bytes, which the loops
    // fill completely. It is allocated once, outside the timing.
    std::vector<char> text(size_t(kSide) * (2 * kSide + 1));
    for (auto _ : state) {
        FILE *f = RefStart();
        char *out = text.data();
        for (int32 y = 0; y < kSide; y++) {
            const uint8 *row = gPixels.data() + size_t(y) * kSide;
            // The high half of the byte goes first: 0xA7 becomes "A7".
            for (int32 x = 0; x < kSide; x++) {
                *out++ = digits[row[x] >> 4];
                *out++ = digits[row[x] & 0xF];
            }
            *out++ = '\n';
        }
        fwrite(text.data(), 1, size_t(out - text.data()), f);
        fflush(f);
    }
}

// Real time is used so that waiting on file writes counts as well as processor time.
BENCHMARK(PageProject)->Name("psdraw/page/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageReference)->Name("psdraw/page/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImageProject)->Name("psdraw/image/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImageReference)->Name("psdraw/image/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
