// Cost of building a list menu of 1,000 items from an in-memory 'STR#' list
// in the item syntax and sizing it, beside a bare loop of Xlib's XTextWidth
// over the same names in the menu's font, in the same run. Runs under a
// private X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchdisplay.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "windows/fontmgr.h"
#include "windows/listmenu.h"
#include "windows/menu.h"

#include "tools/rsrc/rsrccompile.h"

#include "graphics/xdoor.h"

namespace {

constexpr int32 kItems = 1000;
constexpr int32 kListId = 400;

// "Item name n:tag n:Shift+c" style items; every tenth a separator.
const std::vector<std::string> &Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int32 i = 1; i <= kItems; ++i)
            out.push_back(i % 10 == 0 ? "-" : "Menu item number " + std::to_string(i) + " of the list");
        return out;
    }();
    return names;
}

RsrcFileRefnum ListFile() {
    static RsrcFileRefnum ref = [] {
        EnsureFonts();
        EnsurePlatform(PlatformLevel::resources);
        InitMenuManager();
        std::string text;
        text += char((kItems + 1) >> 8);
        text += char((kItems + 1) & 0xFF);
        auto put = [&](const std::string &s) {
            text += char(s.size());
            text += s;
        };
        put("Big");
        int32 i = 0;
        for (const std::string &n : Names()) put(n == "-" ? n : n + ":t" + std::to_string(++i) + ":K");
        qbrc::Resource list;
        list.type = kRsrcTypeStringList;
        list.id = kListId;
        list.data.assign(text.begin(), text.end());
        std::vector<uint8> file;
        std::string error;
        if (!qbrc::BuildRsrcFile({list}, FourCC("TEXT"), FourCC("QRBT"), &file, &error)) abort();
        UHandle image = AZNewHandle(int32(file.size()));
        if (!image) abort();
        std::memcpy(*image, file.data(), file.size());
        RsrcFileRefnum r = kNoRsrcFile;
        if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &r, nullptr, nullptr, image) != mgNoErr) abort();
        return r;
    }();
    return ref;
}

void BM_LoadProject(benchmark::State &state) {
    RsrcFileRefnum file = ListFile();
    for (auto _ : state) {
        MenuHandle m = nullptr;
        if (MLoadListMenu(file, kListId, 1, &m) != mgNoErr) abort();
        benchmark::DoNotOptimize((*m)->rect.right);
        MDispose(m);
    }
}

void BM_LoadReference(benchmark::State &state) {
    ListFile();
    auto *xf = static_cast<XFontStruct *>(TFontEntry(gMGConfigSettings.systemFont)->xfont);
    if (!xf) abort();
    const std::vector<std::string> &names = Names();
    for (auto _ : state) {
        int64 widest = 0;
        for (const std::string &n : names) {
            int64 w = XTextWidth(xf, n.data(), int32(n.size()));
            if (w > widest) widest = w;
        }
        benchmark::DoNotOptimize(widest);
    }
}

BENCHMARK(BM_LoadProject)->Name("menu/load1000/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadReference)->Name("menu/load1000/reference")->Unit(benchmark::kMicrosecond);

}  // namespace
