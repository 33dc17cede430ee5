// Fuzz target of type descriptors and stored type heaps. The first byte picks
// the form of the rest: even, one descriptor, which goes to the descriptor
// check and, when it passes, through every walker, the bare-form builder,
// comparison and interning; odd, the image of a 'DTHP' type heap, which is
// wrapped in a resource file in memory and loaded for a VI with
// LoadVIDataTypes. Built with libFuzzer under clang, and replayed over the
// corpus by fuzz_replay.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "fuzz/rsrcimage.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup.h"
#include "types/storedrecords.h"
#include "types/tdcheck.h"
#include "types/tdcompare.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "types/typesstartup.h"

namespace {

// Larger inputs teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 16;
constexpr int32 kDTHPResourceID = 128;

// The VI that the stored type heaps are loaded for.
UHandle gVI = nullptr;

// Every walker on a descriptor that passed the check; a broken invariant of
// any walker ends the run as a crash.
void WalkDescriptor(const std::vector<uint8> &bytes) {
    ConstTDPtr td = bytes.data();
    const int32 size = TDSize(td);
    if (NextTDPtr(td) != td + size) abort();
    ConstTDPtr inner = SkipTypeDefPtr(td);
    const uint8 code = TDTypeCode(inner);

    volatile uint32 sink = 0;  // unsigned: the sum only has to exist, and may wrap
    if (code != tdConnPane) {
        sink = sink + DataSize(td) + DataShape(td) + DataIsFixedSize(td);
        for (int32 offset = 0; offset < 10; offset++)
            if (AlignDatum(td, offset) < offset) abort();
    }
    sink = sink + DefinedType(td) + DefinedUnit(td) + ContainsBooleanTD(td) + TDContainsFX(td);
    if (ConstPStr name = TDName(td))
        if (name < td || name + 1 + name[0] > td + size) abort();
    if (code == tdArray || code == tdSubArray) sink = sink + FixedArrayTD(inner) + BoundedOrFixedArrayType(inner);
    if (code == tdCluster || code == tdUnion || code == tdConnPane) {
        int32 count = TDReadI16(inner, 4);
        if (NthTDPtr(inner, count) > td + size) abort();
    }

    // The bare form is a well-formed descriptor of the size announced.
    int32 bareSize = RemoveTypeNames(td, nullptr);
    if (bareSize < 4 || bareSize > size) abort();
    std::vector<uint8> bare(bareSize);
    if (RemoveTypeNames(td, bare.data()) != bareSize || TDSize(bare.data()) != bareSize) abort();
    if (TDCheck(bare.data(), bareSize) != mgNoErr) abort();

    // Writers keep the descriptor well formed; clearing pad bytes twice finds nothing the second time.
    std::vector<uint8> copy(bytes);
    SetPadBytesToNULL(copy.data());
    if (SetPadBytesToNULL(copy.data()) != 0 || TDCheck(copy.data(), size) != mgNoErr) abort();
    std::vector<uint8> mutated(bytes);
    MutateBooleanTD(mutated.data(), tdBoolean);
    if (TDCheck(mutated.data(), size) != mgNoErr) abort();

    // Equal bytes at another address compare equal; other pairs only have to be answered.
    std::vector<uint8> same(bytes);
    if (CompareTD(td, same.data()) != 0 || CompareTDVIRefFunction(td, same.data()) != 0) abort();
    sink = sink + CompareTD(td, mutated.data()) + CompareTD(bare.data(), td);
    for (int entry : {3, 15, 41, 80, 86, 101, 114})
        sink = sink + CompareTD(td, gTDTable[entry]) + CompareTD(gTDTable[entry], td) +
               CompareTDVIRefFunction(td, gTDTable[entry]) + CompareTDName(td, gTDTable[entry]);
    if (code >= tdEnumU8 && code <= tdEnumU32) {
        sink = sink + EnumConflict(inner, gTDTable[81]) + EnumConflict(gTDTable[81], inner);
        const uint8 item[] = {3, 'e', 'n', 'd'};
        sink = sink + LookupEnum(item, inner);
    }

    // Interning keeps the caller's bytes and stores a copy without pad bytes.
    int32 found = 0;
    int32 offset = InternTypeDesc(td, &found);
    if (memcmp(td, bytes.data(), size) != 0) abort();
    if (offset && memcmp(reinterpret_cast<uint8 *>(*gTypeHeap) + offset, copy.data(), size) != 0) abort();
    GarbageCollectTypeHeap();
    (void)sink;
}

// A resource file image holding one 'DTHP' resource of the given bytes.
UHandle ResourceFileImage(const uint8 *body, size_t n) {
    return rsrcimage::BuildRsrcImage({{{kTypeHeapKind, kDTHPResourceID}, rsrcimage::Bytes(body, body + n)}});
}

int32 CurrentTypeList() {
    int32 record = FindInstrTypeRec(gVI);
    if (!record) abort();
    return reinterpret_cast<InstrumentTypeRecord *>(reinterpret_cast<uint8 *>(*gTypeHeap) + record)->currentList;
}

void LoadStoredTypes(const uint8 *body, size_t n) {
    UHandle image = ResourceFileImage(body, n);
    if (!image) return;
    RsrcFileRefnum ref = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return;
    }
    const int32 before = CurrentTypeList();
    int32 existed = 0;
    MgErr err = LoadVIDataTypes(gVI, kDTHPResourceID, ref, &existed);
    if (existed != 1) abort();
    // A failed load leaves the VI's types as they were.
    if (err != mgNoErr && CurrentTypeList() != before) abort();
    RCloseFile(ref);
    GarbageCollectTypeHeap();
}

}  // namespace

// The platform up to the resource manager, through the program's start-up,
// then the type layer and one registered VI.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::resources);
    FuzzRequire(InitTypes(), "type layer start-up");
    gVI = AZNewHClr(kVIRecordSize);
    FuzzRequire(gVI ? RegisterVI(gVI) : mgErrMemFull, "VI registration");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const uint8 *body = data + 1;
    const size_t n = size - 1;
    if ((data[0] & 1) == 0) {
        // A copy of exactly the input's size, so that any read past it is caught.
        std::vector<uint8> bytes(body, body + n);
        if (TDCheck(bytes.empty() ? nullptr : bytes.data(), int32(n)) != mgNoErr) return 0;
        bytes.resize(TDSize(bytes.data()));
        WalkDescriptor(bytes);
    } else {
        LoadStoredTypes(body, n);
    }
    return 0;
}
