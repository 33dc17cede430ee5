// Cost of drawing a cached icon family against bare Xlib, in the same run on
// a 24-bit screen: 1,000 IDraw of the 'icl8' family 6001 of the application
// resource file under its mask, into a pixmap port, beside 1,000 XCopyArea
// of the same X pixmaps with the same clip mask set for each copy. Each side
// ends in XSync. Runs under a private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

#include "bench/benchdisplay.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagedraw.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "windows/wind.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kDraws = 1000;
constexpr int16 kWidth = 512, kHeight = 384;
constexpr int32 kFamily = 6001;
constexpr DColorBlock kColours = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};

ImageID gFamily = 0;
Pixmap gPort = 0;          // the port's X pixmap
Pixmap gIcon = 0, gMask = 0;  // the family's cached 'icl8' and mask
GC gReferenceGC = nullptr;

Rect Where(int32 i) { return SpreadRect(i, kWidth, kHeight); }

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        gPort = Pixmap(OpenPixmapPort(QB_APP_RESOURCE_FILE, kWidth, kHeight));

        FPath file = nullptr;
        RsrcFileRefnum app = kNoRsrcFile;
        if (FTextToPath(QB_APP_RESOURCE_FILE, int32(strlen(QB_APP_RESOURCE_FILE)), &file) != mgNoErr) abort();
        if (ROpenFile(file, kRsrcOpenReadOnly, &app, nullptr, nullptr) != mgNoErr) abort();
        FDisposePath(file);
        if (IGet(app, kImageFamily, kFamily, &gFamily, 1) != mgNoErr) abort();
        // Cached once, as a program drawing it often has it.
        const Rect dest = Where(0);
        IDraw(gFamily, nullptr, &dest, &kColours);
        const ImageEntry &family = *IEntry(gFamily);
        gIcon = Pixmap(IEntry(ImageID(family.word[2]))->word[1]);
        gMask = Pixmap(IEntry(ImageID(family.word[3]))->word[1]);
        if (!gIcon || !gMask) abort();

        XGCValues v{};
        v.graphics_exposures = False;
        gReferenceGC = XCreateGC(gDisplay, gPort, GCGraphicsExposures, &v);
        XSync(gDisplay, False);
    });
}

void DrawProject(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect dest = Where(i);
            IDraw(gFamily, nullptr, &dest, &kColours);
        }
        XSync(gDisplay, False);
    }
}

void DrawReference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        for (int32 i = 0; i < kDraws; i++) {
            const Rect dest = Where(i);
            XSetClipMask(gDisplay, gReferenceGC, gMask);
            XSetClipOrigin(gDisplay, gReferenceGC, dest.left, dest.top);
            XCopyArea(gDisplay, gIcon, gPort, gReferenceGC, 0, 0, 32, 32, dest.left, dest.top);
        }
        XSync(gDisplay, False);
    }
}

}  // namespace

BENCHMARK(DrawProject)->Name("icl8family/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawReference)->Name("icl8family/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
