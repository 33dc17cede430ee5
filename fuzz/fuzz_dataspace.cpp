// Fuzz target of VI data spaces: the input is a data-space type (one
// descriptor, as long as its size word says, read unsigned as a data-space
// type's; 0xFFFF, or a word past the input, takes the whole input) followed
// by the flattened defaults. A data space built from them must rebuild defaults that build
// the same data space again, byte for byte of their flattened form, and
// count its handles without harm; a refused input leaves nothing allocated.
// The same type then describes an engine data space whose data are the
// defaults' bytes, led by the DCO count and table offset: a table that the
// check accepts takes a few transfers on each flat DCO, threaded and not.
// Built with libFuzzer under clang, and replayed over the corpus by
// fuzz_replay.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "exec/execrecords.h"
#include "exec/transfer.h"
#include "fuzz/fuzzsupport.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstartup.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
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

// An engine data space over the type: the header, then the defaults' bytes
// as data, the DCO count and table offset their first two words. Flat DCOs
// of an accepted table are written, read and refreshed (no panel, no code:
// non-flat ones, copied by the code, are left alone).
void DCOTransfers(UHandle type, const uint8 *data, int32 size) {
    constexpr int32 kEngineHeader = int32(sizeof(DataSpace));
    if (size < 8) return;
    UHandle dsh = DSNewHClr(kEngineHeader + size);
    if (!dsh) abort();
    memcpy(*dsh + kEngineHeader, data, size_t(size));
    DataSpace *ds = reinterpret_cast<DataSpace *>(*dsh);
    ds->self = dsh;
    ds->typeMap = type;
    ds->panelUpdate = 1;
    ds->nDCOs = LoadI32(data);
    ds->dcoTableOffset = LoadI32(data + 4);
    if (CheckDCOTable(dsh) == mgNoErr) {
        std::vector<uint8> value, out;
        for (int32 dco = 0; dco < ds->nDCOs && dco < 8; dco++) {
            const DCORow *row = DCOTableRow(ds, dco);
            if (!row || !row->flat) continue;
            auto *rec = reinterpret_cast<DCOTransferRec *>(*dsh + row->transferOffset);
            uint8 *operand = *dsh + row->valueOffset;
            value.assign(size_t(row->dataLength), uint8(dco + 1));
            out.assign(size_t(row->dataLength), 0);
            for (int32 threaded = 0; threaded < 2; threaded++) {
                ds->threadedApp = threaded;
                for (int32 kind = kDCOToDisplay; kind <= kDCOToDisplayIfShown; kind++) {
                    WriteDCOTransferData(ds, dco, rec, operand, value.data(), row->dataLength, 1, kind);
                    ReadDCOTransferData(ds, dco, rec, operand, out.data(), row->dataLength, 1, kind);
                }
                RefreshDCOFromTransfer(ds, dco, nullptr);
            }
        }
    }
    DSDisposeHandle(dsh);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::cookies);
    FuzzRequire(InitTypes(), "type layer start-up");
    DSSetLayout(DSLayout{kHeader, kSizeWord, kTypeWord});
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
    if (FuzzHugeDataSpace(*type, tdSize, kMaxData)) {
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
    DCOTransfers(type, data + tdSize, int32(size - size_t(tdSize)));
    DSDisposeHandle(type);
    AZDisposeHandle(defaults);
    return 0;
}
