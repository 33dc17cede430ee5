// Fuzz target of link information: arbitrary bytes are checked as a
// link-information resource and published for an owner of the class they
// name (a data space, a panel heap, prepared code, a VI), with load methods
// that read nothing from disk and answer by the name, publishing empty
// objects of the code and resource classes; then everything is taken away
// again and the linker's table must be as it was. The bytes renamed must be
// judged as before. Built with libFuzzer under clang, replayed over the
// corpus by fuzz_replay.cpp.
#include <string>
#include <utility>
#include <vector>

#include "exec/linker_internal.h"
#include "loader/linkinfo.h"
#include "loader/linkinfo_internal.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "fuzz/fuzzsupport.h"
#include "platform/objheap.h"
#include "platform/qbhooks.h"
#include "platform/qbextcode.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "types/storedrecords.h"
#include "types/typeheap.h"

namespace {

// Larger inputs teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 16;
// The owner data space: the header and 4 KiB of slots.
constexpr int32 kDataBytes = 4096;

// The publics the loads made: name and class.
std::vector<std::pair<std::vector<uint8>, uint32>> gMade;

// An answer from 0 to 6 chosen by the name; a found code resource, generic
// resource or library function is published with an empty object.
int32 Answer(ConstPStr name, const uint8 *type, uint32 classCode, bool publishes) {
    uint32 h = 0;
    for (int32 i = 1; i <= PStrLen(name); i++) h = h * 31 + name[i];
    const int32 answer = int32(h % 7);
    if (publishes && (answer == 1 || answer == 2) && AddPublic(0, name, type, classCode, nullptr) == 0)
        gMade.emplace_back(std::vector<uint8>(name, name + PStrLen(name) + 1), classCode);
    return answer;
}

int32 LoadVI(ConstPStr name, FPath, FPath, int32, const uint8 *type, int32) {
    return Answer(name, type, kRsrcKindQBIN, false);
}
int32 LoadCode(ConstPStr name, FPath, FPath, int32, const uint8 *type, int32) {
    return Answer(name, type, kRsrcKindQBSB, true);
}
int32 LoadHandle(ConstPStr name, FPath, FPath, int32, const uint8 *type, int32) {
    return Answer(name, type, kRsrcKindGENH, true);
}
int32 LoadFunction(ConstPStr name, FPath, FPath, int32, const uint8 *type, int32) {
    return Answer(name, type, kRsrcKindXFun, true);
}

ConstPStr Quiet(ConstPStr message, int32) { return message; }

int32 RowsInUse() {
    const LinkTableHdr *h = reinterpret_cast<const LinkTableHdr *>(LinkRowAt(0));
    return h->capacity - h->freeCount;
}

UHandle NewVI() {
    UHandle vi = AZNewHClr(kVIRecordSize);
    if (!vi) return nullptr;
    VIRec(vi)->kind = int16(kVIKindStandard);
    VIRec(vi)->prefExecSystem = -1;
    VIRec(vi)->stateWord = 1;
    return vi;
}

void DisposeVI(UHandle vi) {
    if (!vi) return;
    for (UHandle list : {VIRec(vi)->callers.get(), VIRec(vi)->subVIs.get(), VIRec(vi)->callers2.get()})
        if (list) AZDisposeHandle(list);
    AZDisposeHandle(vi);
}

// The owner objects of one run, one of each kind.
struct Owners {
    UHandle vi = NewVI();
    UHandle dsh = DSNewHClr(int32(sizeof(DataSpace)) + kDataBytes);
    ObjHeap heap = NewObjHeap(2000, kPanelHeapKind, 0, 0);
    ExtCodeRec code{};
    Owners() {
        if (dsh && vi) reinterpret_cast<DataSpace *>(*dsh)->viRecord = vi;
    }
    ~Owners() {
        if (heap) DisposeObjHeap(heap);
        if (dsh) DSDisposeHandle(dsh);
        DisposeVI(vi);
    }
    bool Made() const { return vi && dsh && heap; }
    uintptr_t For(int16 cls) {
        switch (cls) {
        case kLinkVIDS: return uintptr_t(dsh);
        case kLinkFPHP: return uintptr_t(heap);
        case kLinkQBSB: return uintptr_t(&code);
        default: return uintptr_t(vi);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    InitLinker(0);
    if (!gPubExtHeap) FuzzRequire(mgErrMemFull, "linker start-up");
    // "Purging redundant reference" would be written for many inputs.
    PlatformHooks hooks{};
    hooks.alert = Quiet;
    PlatformSetHooks(hooks);
    gPatches[kLinkQBIN].load = LoadVI;
    gPatches[kLinkQBCC].load = LoadVI;
    gPatches[kLinkQBPR].load = LoadVI;
    gPatches[kLinkQBSB].load = LoadCode;
    gPatches[kLinkGENH].load = LoadHandle;
    gPatches[kLinkXFun].load = LoadFunction;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    UHandle info = AZNewHandle(int32(size));
    if (!info) return 0;
    if (size) memcpy(*info, data, size);
    const int32 rows = RowsInUse();
    {
        Owners owners;
        if (!owners.Made()) FuzzRequire(mgErrMemFull, "owner objects");
        const int16 ownerCls = size >= 6 ? FindClassIdx(uint32(GetALong(data + 2))) : -1;
        const uintptr_t owner = owners.For(ownerCls);
        const MgErr checked = CheckLinkInfo(info, owner);

        // The owner's name takes no part in the check.
        const bool renamed = ChangeLInfoName(info, reinterpret_cast<ConstPStr>("\007renamed")) == mgNoErr;
        if ((renamed && CheckLinkInfo(info, owner) != checked) || (checked == mgNoErr && !renamed)) {
            fprintf(stderr, "renaming the owner went wrong or changed the check\n");
            abort();
        }
        const int32 result = AddLinkInfo(owner, info, nullptr);
        if (checked == mgNoErr && !PublicPresent(reinterpret_cast<ConstPStr>("\007renamed"),
                                                 gPatches[ownerCls].code, nullptr)) {
            fprintf(stderr, "an accepted resource (result %d) published no owner\n", int(result));
            abort();
        }
        if (checked == mgNoErr) RemPublic(reinterpret_cast<ConstPStr>("\007renamed"), gPatches[ownerCls].code);
        for (const auto &made : gMade)
            if (PublicPresent(made.first.data(), made.second, nullptr)) RemPublic(made.first.data(), made.second);
        gMade.clear();
    }
    AZDisposeHandle(info);
    if (RowsInUse() != rows) {
        fprintf(stderr, "the linker kept %d rows\n", int(RowsInUse() - rows));
        abort();
    }
    return 0;
}
