// Cost of a run-time menu bar: a 500-entry description unflattened and built
// into a bar, then 1,000 RTMGetMenuItemInfo calls by tag, beside the same
// entries parsed from the flat buffer into a std::unordered_map and looked up
// 1,000 times, in the same run. Runs under a private X server (the menus'
// fonts).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/benchdisplay.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "shell/appinit.h"
#include "shell/rtmenu.h"
#include "shell/rtmenu_internal.h"
#include "shell/rtmfile.h"
#include "shell/rtmroutines.h"
#include "shell/shellservices.h"
#include "types/datamgr.h"
#include "types/storedrecords.h"
#include "windows/menu.h"

#include "tools/rsrc/rsrccompile.h"

#include "graphics/xdoor.h"

namespace {

// The count includes the bar itself, so 499 menus and items carry tags.
constexpr int32 kEntries = 500;
constexpr int32 kLookups = 1000;
constexpr int32 kItemsPerMenu = 24;

// Appends the most significant byte first: 500 (0x1F4) becomes 00 00 01 F4. Read32 depends on this
// order.
void Put32(std::vector<uint8> *b, uint32 v) {
    for (int i = 3; i >= 0; i--) b->push_back(uint8(v >> (8 * i)));
}
// Writes a length word and then the bytes with no terminator or padding, so an empty string takes
// just four zero bytes.
void PutString(std::vector<uint8> *b, const std::string &s) {
    Put32(b, uint32(s.size()));
    b->insert(b->end(), s.begin(), s.end());
}

// Both members are filled in one pass: tags holds, in entry order, each non-empty tag written to
// flat.
struct Description {
    std::vector<uint8> flat;  // the current form, header first
    std::vector<std::string> tags;
};

// The bar, then menus of 24 items each until there are 500 entries; every
// item has a tag, a name and every third a shortcut.
const Description &Desc() {
    // Built on the first call and shared afterwards, so both benchmarks work from identical bytes.
    static const Description d = [] {
        Description out;
        std::vector<uint8> &b = out.flat;
        // Four zero words make a 16-byte header, which BM_Reference skips by that fixed size; the
        // entry count follows it.
        for (int i = 0; i < 4; i++) Put32(&b, 0);
        Put32(&b, kEntries);
        // The field order here must match the reads in BM_Reference. Item 3 of menu 1 takes 50
        // bytes: four for each of the three plain words and three string lengths, plus 16 for the
        // name, 8 for the tag and 2 for the key.
        auto entry = [&](uint32 level, const std::string &name, const std::string &tag, const std::string &key) {
            Put32(&b, level);
            PutString(&b, name);
            PutString(&b, tag);
            Put32(&b, 0);
            Put32(&b, 1);
            PutString(&b, key);
        };
        entry(0, "Menu Bar", "", "");
        int32 n = 1, menu = 0;
        while (n < kEntries) {
            const std::string title = "Menu " + std::to_string(++menu);
            entry(1, title, "M" + std::to_string(menu), "");
            out.tags.push_back("M" + std::to_string(menu));
            n++;
            // The second condition cuts the last menu short: the bar and 19 full menus of 25
            // entries make 476, leaving the 20th its title and 23 items.
            for (int32 i = 1; i <= kItemsPerMenu && n < kEntries; i++, n++) {
                const std::string tag = "Item_" + std::to_string(menu) + "_" + std::to_string(i);
                entry(2, "Item " + std::to_string(i) + " of " + title, tag, i % 3 == 0 ? "F5" : "");
                out.tags.push_back(tag);
            }
        }
        return out;
    }();
    return d;
}

// The program's run-time menu resources as the application resource file,
// the menus' fonts, and a VI whose run-time menu record the routine reads.
UHandle TheVI() {
    // The setup runs once, on the first call, and any failure aborts, so no timing is taken from a
    // half-built state.
    static UHandle vi = [] {
        EnsureFonts();
        EnsurePlatform(PlatformLevel::complete);
        InitMenuManager();
        std::string text, error;
        std::vector<qbrc::Resource> resources;
        std::vector<std::string> includes;
        const std::string source = std::string(QB_SOURCE_DIR) + "/resources/rtmenus.r";
        FILE *f = fopen(source.c_str(), "rb");
        if (!f) abort();
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
        fclose(f);
        std::vector<uint8> file;
        // The file is built only if the text parsed, because the second call is skipped when the
        // first fails.
        if (!qbrc::ParseRsrcText(source, text, &resources, &includes, &error) ||
            !qbrc::BuildRsrcFile(resources, FourCC("APPL"), FourCC("QRBT"), &file, &error))
            abort();
        UHandle image = AZNewHandle(int32(file.size()));
        if (!image) abort();
        memcpy(*image, file.data(), file.size());
        RsrcFileRefnum ref = kNoRsrcFile;
        if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref, nullptr, nullptr, image) != mgNoErr) abort();
        // The opened file is recorded as the application's resource file before InitRTMInfo runs.
        gState[kAppStateResFile] = int32(ref);
        UHandle v = AZNewHClr(kVIRecordSize);
        if (!v) abort();
        VIRec(v)->kind = int16(kVIKindStandard);
        VIRec(v)->stateWord = kVIStateActive;
        if (InitRTMInfo(v) != mgNoErr) abort();
        return v;
    }();
    return vi;
}

// Each pass covers unflattening, building, the lookups and disposal. The VI, the description and
// the two string handles are prepared outside the loop and reused.
void BM_Project(benchmark::State &state) {
    UHandle vi = TheVI();
    const Description &d = Desc();
    const uint32 ref = GetRTMInfo(vi)->menuRef;
    UHandle tag = DSNewHClr(4), name = DSNewHClr(4);
    for (auto _ : state) {
        // The extra four bytes hold the length stored ahead of the flattened data.
        UHandle flat = DSNewHandle(int32(d.flat.size()) + 4);
        StoreI32(*flat, int32(d.flat.size()));
        memcpy(*flat + 4, d.flat.data(), d.flat.size());
        RTMenuData *desc = nullptr;
        if (UnflattenRTMenuData(flat, kRTMVersionCurrent, &desc) != mgNoErr) abort();
        DSDisposeHandle(flat);
        int32 index = 0;
        MenuHandle bar = nullptr;
        // The title is a Pascal string: the octal escape is its length byte, 3.
        if (BuildRTMenu(nullptr, RTMEntries(desc), &index, reinterpret_cast<const uint8 *>("\003Bar"), &bar, 0,
                        nullptr) != mgNoErr)
            abort();
        RTMenuDataDispose(desc);
        // The lookups pass only the menu reference, so the bar has to be in the VI's record before
        // they start.
        GetRTMInfo(vi)->menuBar = bar;
        int64 found = 0;
        for (int32 k = 0; k < kLookups; k++) {
            // Stepping by 7 through 499 tags visits each one once before repeating, since 499 is
            // prime; 1,000 lookups make two full rounds and two more.
            const std::string &t = d.tags[size_t(k * 7) % d.tags.size()];
            SetLStrHandle(tag, reinterpret_cast<const uint8 *>(t.data()), int32(t.size()));
            uint8 enabled = 0;
            if (RTMGetMenuItemInfo(ref, reinterpret_cast<LStrHandle>(tag), reinterpret_cast<LStrHandle>(name),
                                   &enabled, nullptr, nullptr, nullptr) == kRTMStatusOK)
                found += enabled;
        }
        benchmark::DoNotOptimize(found);
        // The record lets go of the bar before it is disposed, so it never points at a freed menu
        // between passes.
        GetRTMInfo(vi)->menuBar = nullptr;
        RTMDispose(bar);
    }
    DSDisposeHandle(tag);
    DSDisposeHandle(name);
}

struct RefEntry {
    uint32 level;
    std::string name;
    uint32 flags;
    std::string shortcut;
};

// Takes the pointer by reference and moves it past the word, so successive calls walk the buffer.
// The bytes are widened before shifting to keep the top one out of a sign bit.
uint32 Read32(const uint8 *&p) {
    const uint32 v = uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3];
    p += 4;
    return v;
}
// The pointer must stand on a length word; a zero length gives an empty string and advances four
// bytes.
std::string ReadString(const uint8 *&p) {
    const uint32 n = Read32(p);
    std::string s(reinterpret_cast<const char *>(p), n);
    p += n;
    return s;
}

void BM_Reference(benchmark::State &state) {
    // Called for its one-time setup alone; the handle is not used here.
    TheVI();
    const Description &d = Desc();
    for (auto _ : state) {
        std::unordered_map<std::string, RefEntry> map;
        const uint8 *p = d.flat.data() + 16;
        const uint32 count = Read32(p);
        for (uint32 i = 0; i < count; i++) {
            RefEntry e;
            e.level = Read32(p);
            e.name = ReadString(p);
            std::string tag = ReadString(p);
            // Skips the word that is zero in every entry, keeping the pointer in step for the
            // flags.
            Read32(p);
            e.flags = Read32(p);
            e.shortcut = ReadString(p);
            // Tags are unique, so nothing is dropped; the bar goes in under the empty tag, which
            // is never looked up.
            map.emplace(std::move(tag), std::move(e));
        }
        int64 found = 0;
        for (int32 k = 0; k < kLookups; k++) {
            auto at = map.find(d.tags[size_t(k * 7) % d.tags.size()]);
            // Every entry was written with flags 1, so each pass ends with a count of 1,000.
            if (at != map.end()) found += at->second.flags & 1;
        }
        benchmark::DoNotOptimize(found);
    }
}

// The reported time is for a whole pass, the build plus 1,000 lookups, and not for one lookup.
BENCHMARK(BM_Project)->Name("rtmenu/build500_lookup1000/project")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference)->Name("rtmenu/build500_lookup1000/reference")->Unit(benchmark::kMicrosecond);

}  // namespace
