// Fuzz target of the external-code loader: arbitrary bytes go through the
// ELF64 reader into the relocatable-object loader, which lays them out,
// links them against a small table of its own and relocates them; whatever
// loads is released again. Nothing loaded is ever run. The recogniser of the
// original processor's forms sees every input too. Built with libFuzzer
// under clang, and replayed over the corpus by fuzz_replay.cpp.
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
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    extcode::IsForeignProcessorCode(bytes.data(), bytes.size());
    ExtCodeRec *head = nullptr;
    MgErr err = extcode::PrepElfRelocatable(bytes.data(), bytes.size(), nullptr, &head);
    if (err != mgNoErr) {
        if (head) abort();
        return 0;
    }
    if (!head || !head->code || !head->entry || head->version >= QB_EXTCODE_VERSION_MAX) abort();
    extcode::ReleaseElfRelocatable(head);
    return 0;
}
