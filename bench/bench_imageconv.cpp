// Cost of the pixel conversion against bare Xlib, in the same run on a
// 24-bit screen: a 1024 x 1024 image uploaded from 8-bit indexes with a
// colour table and from 24-bit colours (CreateXHostData, the new pixmap freed
// again) beside XPutImage of the same pixels already in the server's format
// into a pixmap; and a 1024 x 1024 pixmap read back at depth 24 beside
// XGetImage of it alone. Every upload ends in XSync. Runs under a private X
// server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/benchdisplay.h"
#include "graphics/drawport.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "windows/wstartup.h"

#include "graphics/colormap.h"
#include "graphics/imageconv.h"
#include "graphics/xdoor.h"

namespace {

constexpr int32 kSide = 1024;

std::vector<uint8> gIndexes;     // 8-bit source
std::vector<DBitsColor> gTable;  // its 256 colours
std::vector<uint8> gRGB;         // 24-bit source
XImage *gServer8 = nullptr;      // the 8-bit image's pixels in the server's format
XImage *gServer24 = nullptr;     // the 24-bit image's
Pixmap gTarget = 0;              // where the reference uploads go
ImageID gRead = 0;               // a pixmap image of the 24-bit pixels: what is read back
Pixmap gReadPixmap = 0;          // its X pixmap

// An image of the server's own format holding the pixels.
XImage *ServerImage(const std::vector<uint32> &pixels) {
    const int screen = XDefaultScreen(gDisplay);
    XImage *image = XCreateImage(gDisplay, XDefaultVisual(gDisplay, screen), 24, ZPixmap, 0, nullptr, kSide, kSide,
                                 32, 0);
    if (!image) abort();
    image->data = static_cast<char *>(malloc(size_t(image->bytes_per_line) * kSide));
    if (!image->data) abort();
    for (int32 y = 0; y < kSide; y++)
        for (int32 x = 0; x < kSide; x++) XPutPixel(image, x, y, pixels[size_t(y) * kSide + x]);
    return image;
}

void Setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartWindows();
        if (XDefaultDepth(gDisplay, XDefaultScreen(gDisplay)) != 24) abort();
        AllocateAppPalette(QB_APP_RESOURCE_FILE);
        MapXColorsToDColorIndex();

        // Bands of a few hundred colours: runs of equal pixels as drawings have.
        gIndexes.resize(size_t(kSide) * kSide);
        gRGB.resize(size_t(kSide) * kSide * 3);
        std::vector<uint32> p8(gIndexes.size()), p24(gIndexes.size());
        gTable.resize(256);
        for (int32 i = 0; i < 256; i++) {
            const DColor c = MIndexToDColor(255 - i, 8);
            gTable[size_t(i)] = {int16(i), uint16(((c >> 16) & 0xFF) * 257), uint16(((c >> 8) & 0xFF) * 257),
                                 uint16((c & 0xFF) * 257)};
        }
        for (int32 y = 0; y < kSide; y++) {
            for (int32 x = 0; x < kSide; x++) {
                const size_t i = size_t(y) * kSide + x;
                const uint8 index = uint8((x / 8 + y) & 0xFF);
                gIndexes[i] = index;
                const DBitsColor &t = gTable[index];
                p8[i] = uint32(t.red >> 8) << 16 | uint32(t.green >> 8) << 8 | (t.blue >> 8);
                const uint32 c = uint32((x * 7) & 0xFF) << 16 | uint32((y * 3) & 0xFF) << 8 | uint32((x / 16) & 0xFF);
                gRGB[3 * i] = uint8(c >> 16), gRGB[3 * i + 1] = uint8(c >> 8), gRGB[3 * i + 2] = uint8(c);
                p24[i] = c;
            }
        }
        gServer8 = ServerImage(p8);
        gServer24 = ServerImage(p24);
        const int screen = XDefaultScreen(gDisplay);
        gTarget = XCreatePixmap(gDisplay, XRootWindow(gDisplay, screen), kSide, kSide, 24);
        const Rect all = {0, 0, kSide, kSide};
        if (ICreatePixmap(nullptr, &all, 24, &gRead) != mgNoErr) abort();
        gReadPixmap = Pixmap(IEntry(gRead)->word[1]);
        XPutImage(gDisplay, gReadPixmap, XDefaultGC(gDisplay, screen), gServer24, 0, 0, 0, 0, kSide, kSide);
        XSync(gDisplay, False);
    });
}

void Upload(benchmark::State &state, int32 depth) {
    Setup();
    const void *data = depth == 8 ? static_cast<const void *>(gIndexes.data()) : gRGB.data();
    for (auto _ : state) {
        const unsigned long p =
            CreateXHostData(data, kSide, kSide, kSide, kSide, depth, depth == 8 ? gTable.data() : nullptr, 256);
        if (!p) abort();
        FreeHostData(p);
        XSync(gDisplay, False);
    }
}

void UploadReference(benchmark::State &state, XImage **image) {
    Setup();
    GC gc = XDefaultGC(gDisplay, XDefaultScreen(gDisplay));
    for (auto _ : state) {
        XPutImage(gDisplay, gTarget, gc, *image, 0, 0, 0, 0, kSide, kSide);
        XSync(gDisplay, False);
    }
}

void Upload8Project(benchmark::State &state) { Upload(state, 8); }
void Upload8Reference(benchmark::State &state) { UploadReference(state, &gServer8); }
void Upload24Project(benchmark::State &state) { Upload(state, 24); }
void Upload24Reference(benchmark::State &state) { UploadReference(state, &gServer24); }

void Read24Project(benchmark::State &state) {
    Setup();
    const Rect all = {0, 0, kSide, kSide};
    std::vector<uint8> buffer(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        int32 depth = 24, rowBytes = 0, size = int32(buffer.size());
        Rect r = all;
        if (IGetHostBits(gRead, 0, &depth, &r, &rowBytes, &size, buffer.data(), nullptr) != 0) abort();
        benchmark::DoNotOptimize(buffer.data());
    }
}

void Read24Reference(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        XImage *image = XGetImage(gDisplay, gReadPixmap, 0, 0, kSide, kSide, AllPlanes, ZPixmap);
        if (!image) abort();
        benchmark::DoNotOptimize(image->data);
        XDestroyImage(image);
    }
}

}  // namespace

BENCHMARK(Upload8Project)->Name("upload8/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Upload8Reference)->Name("upload8/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Upload24Project)->Name("upload24/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Upload24Reference)->Name("upload24/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read24Project)->Name("read24/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read24Reference)->Name("read24/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
