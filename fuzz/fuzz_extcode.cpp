// Fuzz target of the external-code loader: arbitrary bytes go through the
// ELF64 reader into the relocatable-object loader, which lays them out,
// links them against a small table of its own and relocates them; the words
// of a patch list are then written and cleared in whatever loaded, as the
// linker writes a module's call sites, and it is released again. Nothing
// loaded is ever run. The recogniser of the original processor's forms sees
// every input too. An input whose first byte is at most kMaxSites is that
// many big-endian call sites, then the image; any other input (an ELF image
// begins with 0x7f) is an image alone. Built with libFuzzer under clang, and
// replayed over the corpus by fuzz_replay.cpp.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbextcode_internal.h"

namespace {

// Larger inputs teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 20;
// The most call sites of a patch list.
constexpr uint8_t kMaxSites = 8;

int gDatum;

}  // namespace

// The table undefined symbols are looked up in, registered in place of the
// program's: a routine and a datum of each kind a module reaches.
const SparcSymEntry kSymTab[] = {
    {"DSNewHandle", reinterpret_cast<const void *>(static_cast<int (*)(int)>(&abs))},
    {"environ", &gDatum},
    {"sin", reinterpret_cast<const void *>(static_cast<double (*)(double)>(&sin))},
    {"strlen", reinterpret_cast<const void *>(&strlen)},
    {nullptr, nullptr},
};

// The loader needs no platform start-up: it maps fresh pages and reads only
// the buffer it is given, and links against the table registered here.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ExtCodeSetSymTab(kSymTab);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    std::vector<uint32_t> sites;
    if (size > 0 && data[0] <= kMaxSites && size >= 1 + 4 * size_t(data[0])) {
        for (size_t i = 0; i < data[0]; i++) {
            const uint8_t *p = data + 1 + 4 * i;
            sites.push_back(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        }
        data += 1 + 4 * sites.size();
        size -= 1 + 4 * sites.size();
    }
    // A copy of exactly the image's size, so that any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    extcode::IsForeignProcessorCode(bytes.data(), bytes.size());
    ExtCodeRec *head = nullptr;
    size_t area = 0;
    MgErr err = extcode::PrepElfRelocatable(bytes.data(), bytes.size(), nullptr, &head, &area);
    if (err != mgNoErr) {
        if (head) abort();
        return 0;
    }
    if (!head || !head->code || !head->entry || head->version >= QB_EXTCODE_VERSION_MAX || area % 8 != 0) abort();
    // Each word a site names lies whole in the area after the header, on a
    // word boundary; writing it and clearing it touches nothing else.
    const uintptr_t first = reinterpret_cast<uintptr_t>(head + 1);
    for (uint32_t site : sites) {
        void **word = extcode::LinkAreaWord(head, area, site);
        if (!word) continue;
        const uintptr_t at = reinterpret_cast<uintptr_t>(word);
        if (at % 8 != 0 || at < first || at + 8 > first + area) abort();
        *word = &gDatum;
        *word = nullptr;
    }
    extcode::ReleaseElfRelocatable(head);
    return 0;
}
