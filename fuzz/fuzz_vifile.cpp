// Fuzz target of VI files: arbitrary bytes are opened as a resource file in
// memory and loaded as a VI through LoadInstrument, with and without its
// panel, closed and purged (fuzz/fuzzviload.h). Built with libFuzzer under
// clang, replayed over the corpus by fuzz_replay.cpp.
#include "fuzz/fuzzviload.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzvi::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzvi::TestOne(data, size, nullptr);
    return 0;
}
