// Fuzz target of the ELF64 reader: arbitrary bytes are parsed, and whatever
// parses is walked (every name, every byte of section contents, every
// relocation's symbol), so that a range the reader let through but that lies
// outside the buffer is caught. Built with libFuzzer under clang, and
// replayed over the corpus by fuzz_replay.cpp.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/qbelf.h"
#include "platform/qberrors.h"

namespace {

// Larger inputs teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 20;

}  // namespace

// The reader needs no platform start-up: it only reads the buffer it is given.
extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    ElfObject obj;
    if (ElfRead(bytes.data(), bytes.size(), &obj) != mgNoErr) {
        if (!obj.sections.empty() || !obj.symbols.empty() || !obj.relocations.empty()) abort();
        return 0;
    }
    volatile uint32_t sum = 0;
    for (const ElfSection &s : obj.sections) {
        for (char c : s.name) sum = sum + uint8_t(c);
        if (s.data)
            for (uint64_t k = 0; k < s.size; k++) sum = sum + s.data[k];
    }
    for (const ElfSymbol &sym : obj.symbols) {
        for (char c : sym.name) sum = sum + uint8_t(c);
        if (sym.section != kElfShnUndef && sym.section < kElfShnLoReserve && sym.section >= obj.sections.size())
            abort();
    }
    for (const ElfRelaList &list : obj.relocations) {
        if (list.target == 0 || list.target >= obj.sections.size()) abort();
        for (const ElfRela &r : list.entries)
            if (r.symbol >= obj.symbols.size() || r.offset >= obj.sections[list.target].size) abort();
    }
    return 0;
}
