// Fuzz target of VI data spaces: the input is a data-space type (one
// descriptor, as long as its size word says) followed by the flattened
// defaults. A data space built from them must rebuild defaults that build
// the same data space again, byte for byte of their flattened form, and
// count its handles without harm; a refused input leaves nothing allocated.
// Built with libFuzzer under clang, and replayed over the corpus by
// fuzz_replay.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstartup.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdcheck.h"
#include "types/typedesc.h"
#include "types/typesstartup.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
// The target's own header layout: 16 bytes, the data size at 0, the type
// handle at 8. Element 1 of a type is therefore a block of 16 bytes.
constexpr int32 kHeader = 16;
constexpr int32 kSizeWord = 0;
constexpr int32 kTypeWord = 8;
// Data spaces larger than this teach nothing that small ones do not.
constexpr int32 kMaxData = 1 << 20;

UHandle TypeOf(UHandle dsh) {
    UHandle h;
    memcpy(&h, *dsh + kTypeWord, sizeof h);
    return h;
}

void Dispose(UHandle dsh) {
    DeflateData(*TypeOf(dsh), *dsh, *dsh + DSGetHandleSize(dsh));
    DSDisposeHandle(dsh);
}

std::vector<uint8> Bytes(UHandle h) { return std::vector<uint8>(*h, *h + AZGetHandleSize(h)); }

// The bytes a value's default asks for beyond its own slots: the capacity of
// every bounded or fixed string and array inside it (times the element's own
// needs; a variable dimension counts one element, which defaults may hold),
// saturated far above kMaxData. A fixed string of a gigabyte is a
// valid type whose data space and flattened defaults would only exhaust the
// fuzzer's memory.
int64 DefaultStorage(ConstTDPtr td, int depth = 0) {
    constexpr int64 kCap = int64(1) << 40;
    if (depth > 64) return kCap;
    td = SkipTypeDefPtr(td);
    int64 total = 0;
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37: {
        int32 code = TDReadI32(td, 4);
        return code == kTDSizeVariable ? 0 : int64(code & 0x7FFFFFFF);
    }
    case tdArray: {
        int32 n = TDReadI16(td, 4);
        int64 count = 1;
        for (int32 i = 0; i < n; i++) {
            int32 code = TDReadI32(td, 6 + 4 * i);
            count = std::min(kCap, count * (code == kTDSizeVariable ? 1 : int64(code & 0x7FFFFFFF)));
        }
        ConstTDPtr elt = td + 6 + 4 * n;
        return std::min(kCap, count * (DataSize(elt) + DefaultStorage(elt, depth + 1)));
    }
    case tdCluster:
    case tdUnion:
        for (int32 i = 0, n = TDReadI16(td, 4); i < n; i++)
            total = std::min(kCap, total + DefaultStorage(NthTDPtr(td, i), depth + 1));
        return total;
    default:
        return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::cookies);
    FuzzRequire(InitTypes(), "type layer start-up");
    DSHost host = {};
    host.headerSize = kHeader;
    host.sizeWordOffset = kSizeWord;
    host.typeMapOffset = kTypeWord;
    DSSetHost(host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > kMaxInput) return 0;
    int32 tdSize = (int32(data[0]) << 8) | data[1];
    if (tdSize < 2 || size_t(tdSize) > size) tdSize = int32(size);
    UHandle type = DSNewHandle(tdSize);
    UHandle defaults = nullptr;
    if (!type || AZPtrToHand(data + tdSize, &defaults, int32(size - size_t(tdSize))) != mgNoErr) abort();
    memcpy(*type, data, size_t(tdSize));
    // Huge data spaces are skipped before they are built.
    if (TDCheck(*type, tdSize) == mgNoErr && TDTypeCode(*type) == tdCluster &&
        (DataSize(*type) > kMaxData || DefaultStorage(*type) > kMaxData)) {
        DSDisposeHandle(type);
        AZDisposeHandle(defaults);
        return 0;
    }

    if (UHandle dsh = BuildDataSpaceFromType(type, defaults, 0)) {
        if (TypeOf(dsh) != type || LoadI32(*dsh + kSizeWord) > DSGetHandleSize(dsh)) abort();
        int32 count = 0;
        CountDSHandles(*type, *dsh, &count);
        if (count < 0) abort();
        UHandle rebuilt = BuildDefaultsFromDS(dsh);
        if (rebuilt) {
            UHandle again = BuildDataSpaceFromType(type, rebuilt, 0);
            if (!again) abort();
            UHandle second = BuildDefaultsFromDS(again);
            if (second && Bytes(second) != Bytes(rebuilt)) abort();
            if (second) AZDisposeHandle(second);
            Dispose(again);
            AZDisposeHandle(rebuilt);
        }
        Dispose(dsh);
    }
    DSDisposeHandle(type);
    AZDisposeHandle(defaults);
    return 0;
}
