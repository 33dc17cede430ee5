// GetMD5Digest beside OpenSSL's MD5 on the same 64 MB of bytes.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <stdlib.h>
#include <string.h>

#include "bench/benchstart.h"
#include "platform/md5.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

constexpr int32 kBytes = 64 << 20;

// The platform up to the memory manager, with no preference file of the
// user's, and one long string of kBytes varied bytes in an AZ handle.
LStrHandle Input() {
    static const LStrHandle input = [] {
        EnsurePlatform(PlatformLevel::memory);
        auto h = reinterpret_cast<LStrHandle>(AZNewHandle(int32(sizeof(int32)) + kBytes));
        if (!h) abort();
        (*h)->cnt = kBytes;
        uint32 x = 1;
        for (int32 i = 0; i < kBytes; i++) {
            x = x * 1103515245u + 12345u;
            (*h)->str[i] = uint8(x >> 24);
        }
        return h;
    }();
    return input;
}

void BM_MD5Project(benchmark::State &state) {
    LStrHandle input = Input();
    auto output = reinterpret_cast<LStrHandle>(AZNewHandle(20));
    if (!output) abort();
    for (auto _ : state) {
        if (GetMD5Digest(input, output) != mgNoErr) state.SkipWithError("digest failed");
        benchmark::ClobberMemory();
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(output));
}

void BM_MD5Reference(benchmark::State &state) {
    LStrHandle input = Input();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        if (!EVP_Digest((*input)->str, size_t(kBytes), digest, &length, EVP_md5(), nullptr))
            state.SkipWithError("digest failed");
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_MD5Project)->Name("md5/64MB/project")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5Reference)->Name("md5/64MB/reference")->Unit(benchmark::kMillisecond);

}  // namespace
