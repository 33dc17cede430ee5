// Reentrant VIs and cloned data spaces: the 'VIDS' link class's patch and
// unpatch methods, the making and disposal of clones registered with a VI's
// 'VIDS' public, and the switch of a VI between shared and reentrant.
#include "loader/reentrant.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "exec/dataspace.h"
#include "exec/linker_internal.h"
#include "loader/linkmethods.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/objlist.h"

static const char kDBSource[] = "linker";

namespace {

DataSpace *Hdr(UHandle dsh) { return reinterpret_cast<DataSpace *>(*dsh); }

UHandle OwnerDS(int32 ext) { return reinterpret_cast<UHandle>(OwnerObject(ext)); }
bool Bound(int32 ext) { return !(Row(ext)->flags & kLinkRowUnbound); }
uint32 CloneEntry(UHandle dsh) { return HandleSlot::HandleToSlotValue(dsh); }
UHandle CloneAt(int32 pub, int32 i) { return HandleSlot::SlotValueToHandle(uint32(LinkListAt(Row(pub)->list, i))); }

bool IsReentrant(UHandle vi) { return vi && (VIGetFlags(vi) & kVIFlagReentrant); }
void SetReentrant(UHandle vi, bool on) {
    VISetFlags(vi, on ? VIGetFlags(vi) | kVIFlagReentrant : VIGetFlags(vi) & ~kVIFlagReentrant);
}

// The owner of a data-space reference must be a data space.
bool OwnerIsDataSpace(int32 ext) {
    if (OwnerClass(ext) == kLinkVIDS) return true;
    DBAssert(kDBSource, __LINE__, "data-space reference of an owner that is not a data space");
    return false;
}

// Whether the slot of a call site in the caller's data space may be written:
// the delegate word, or a 4-byte slot behind the header and inside the data
// space (anything else is a broken invariant); never while the header was
// repaired at load.
bool CallSiteWritable(UHandle caller, int32 callSite) {
    if (callSite != kLinkDSDelegateSite) return DSSlot(caller, callSite, 4) != nullptr;
    if (!caller) {
        DBAssert(kDBSource, __LINE__, "data space owner without data space");
        return false;
    }
    return !Hdr(caller)->headerRepaired;
}

// Reads and writes a call site that CallSiteWritable accepted.
UHandle ReadCallSite(UHandle caller, int32 callSite) {
    if (callSite == kLinkDSDelegateSite) return Hdr(caller)->delegate;
    uint32 value;
    memcpy(&value, *caller + callSite, sizeof value);
    return HandleSlot::SlotValueToHandle(value);
}

void WriteCallSite(UHandle caller, int32 callSite, UHandle dsh) {
    if (callSite == kLinkDSDelegateSite) {
        Hdr(caller)->delegate = dsh;
        return;
    }
    const uint32 value = HandleSlot::HandleToSlotValue(dsh);
    memcpy(*caller + callSite, &value, sizeof value);
}

// Calls fn(callSite) for the extern's call site at index, or for each one
// when index is -1; the list is re-read for each, since fn may move the link
// heap.
template <typename Fn>
void EachCallSite(int32 ext, int32 index, Fn fn) {
    const int32 count = LinkListCount(Row(ext)->list);
    if (index >= count) return;
    for (int32 i = index < 0 ? 0 : index; i < (index < 0 ? count : index + 1); i++)
        fn(LinkListAt(Row(ext)->list, i));
}

// Runs fn with the public's object word set to dsh, restoring it after.
template <typename Fn>
void WithPublicObject(int32 pub, UHandle dsh, Fn fn) {
    const uintptr_t own = Row(pub)->object;
    Row(pub)->object = uintptr_t(dsh);
    fn();
    Row(pub)->object = own;
}

// Calls fn() once for each clone of the owner public of the extern (the
// public's object word set to the clone) and then once for its own object.
template <typename Fn>
void ForEachOwnerCopy(int32 ext, Fn fn) {
    const int32 owner = OwnerRow(ext);
    for (int32 i = 0; i < LinkListCount(Row(owner)->list); i++) WithPublicObject(owner, CloneAt(owner, i), fn);
    fn();
}

// The bound externs the public owns, re-patched (patch) or unpatched through
// the methods of their publics' classes, with the public's object word set to
// the clone: they fill or clear the clone's slots.
void PatchOwnedExterns(int32 pub, UHandle clone, bool patch) {
    WithPublicObject(pub, clone, [&] {
        for (int32 e = Row(pub)->own; e; e = Row(e)->own) {
            if (!Bound(e)) continue;
            const int32 target = Row(e)->bucket;
            const LinkClass &cls = gPatches[LinkRowClass(Row(target))];
            if (patch) cls.patch(target, e, -1);
            else cls.unpatch(e, -1);
        }
    });
}

// The 'VIDS' publics whose new clone is being registered: a VI that reaches
// itself through its references would otherwise clone without end.
std::vector<int32> gRegistering;

struct Registering {
    explicit Registering(int32 pub) { gRegistering.push_back(pub); }
    ~Registering() { gRegistering.pop_back(); }
    Registering(const Registering &) = delete;
    Registering &operator=(const Registering &) = delete;
};

// Appends the clone to the public's clone list and fills its slots.
// Returns: mgNoErr; the list's error (nothing changed).
MgErr AddCloneToVIDS(int32 pub, UHandle clone) {
    int32 list = Row(pub)->list;
    const MgErr err = ObjListInsert(gLinkHeap, &list, int32(CloneEntry(clone)), 0x7FFFFFFF);
    if (err) return err;
    Row(pub)->list = list;
    Registering guard(pub);
    PatchOwnedExterns(pub, clone, true);
    return mgNoErr;
}

// Takes the clone off the public's clone list and clears its slots, which
// releases the clones its own references hold.
void RemoveCloneFromVIDS(int32 pub, UHandle clone) {
    if (!ObjListSearchDelete(gLinkHeap, Row(pub)->list, int32(CloneEntry(clone))))
        DBAssert(kDBSource, __LINE__, "clone in its public's clone list");
    PatchOwnedExterns(pub, clone, false);
}

// Releases a data space that CloneDS built and nothing else has seen.
void DisposeBuiltDS(UHandle dsh) {
    DataSpace *ds = Hdr(dsh);
    if (ds->typeMap && *ds->typeMap) {
        const int32 end = std::min(DSGetHandleSize(dsh), ds->size);
        DeflateData(reinterpret_cast<ConstTDPtr>(*ds->typeMap), *dsh, *dsh + end);
    }
    DSDisposeHandle(dsh);
}

void ReportCloneFailed() {
    uint8 text[256];
    CToPStr(kCloneFailedText, text);
    gPlatformHooks.alert(text, 0);
}

int32 VIDSPublicOf(UHandle vi) {
    int32 row = 0;
    if (vi) PublicPresent(VIGetName(vi), kRsrcKindVIDS, &row);
    return row;
}

}  // namespace

extern "C" UHandle CloneDS(UHandle vi) {
    UHandle defaults = BuildDefaults(vi);
    if (!defaults) return nullptr;
    UHandle clone = BuildVIDataSpace(vi, defaults, 0);
    AZDisposeHandle(defaults);
    if (!clone) return nullptr;
    Hdr(clone)->viRecord = vi;
    return clone;
}

extern "C" UHandle NewParallelDS(UHandle vi, int32 publicRow) {
    const int32 pub = publicRow ? publicRow : VIDSPublicOf(vi);
    if (!pub) return nullptr;
    if (std::find(gRegistering.begin(), gRegistering.end(), pub) != gRegistering.end()) return nullptr;
    UHandle clone = CloneDS(vi);
    if (!clone) return nullptr;
    if (AddCloneToVIDS(pub, clone) != mgNoErr) {
        DisposeBuiltDS(clone);
        return nullptr;
    }
    InitDataSpace(clone);
    CodeInitCodePtrsMsg(clone);
    // The VI's own data space passed this check at load; code that fills a
    // clone's slots otherwise can still leave a gap in one. Such a clone is
    // not made. Its slots are cleared first, so that its dispose procedure
    // never runs on data that had no init message.
    if (!CodeInstalledWhole(clone)) {
        Hdr(clone)->procs = CProcs{};
        DisposeParallelDS(clone, pub);
        return nullptr;
    }
    if (VIGetKind(vi) != kVIKindProxyCaller) {
        CodeInitMsg(clone);
        CodeSetAllDfltMsg(clone, 0);
    }
    return clone;
}

// The clone's code hears the dispose message from DisposeDataSpace alone,
// once no context runs the clone any more.
extern "C" void DisposeParallelDS(UHandle dsh, int32 publicRow) {
    if (!dsh) return;
    int32 pub = publicRow;
    if (!pub && !(pub = VIDSPublicOf(Hdr(dsh)->viRecord))) {
        DBAssert(kDBSource, __LINE__, "data-space public of a clone");
        return;
    }
    if (ObjListSearch(gLinkHeap, Row(pub)->list, int32(CloneEntry(dsh))) < 0) return;
    RemoveCloneFromVIDS(pub, dsh);
    DisposeDataSpace(dsh, 0);
}

// A reentrant callee with code gets a new clone for each call site; a
// call site whose slot may not be written gets none, since nothing would
// ever release it.
void VIDSPatchMethod(int32 pub, int32 ext, int32 index) {
    DisposeRowPath(ext);
    if (!OwnerIsDataSpace(ext)) return;
    EachCallSite(ext, index, [&](int32 callSite) {
        UHandle caller = OwnerDS(ext);
        if (!CallSiteWritable(caller, callSite)) return;
        // The public's object is the callee's own data space, except while a
        // VI that calls itself registers a clone of its own.
        UHandle own = reinterpret_cast<UHandle>(Row(pub)->object);
        UHandle vi = own ? Hdr(own)->viRecord : nullptr;
        if (vi && VIGetOwnDS(vi)) own = VIGetOwnDS(vi);
        const bool reentrant = IsReentrant(vi);
        UHandle store = own;
        if (reentrant && VIGetCode(vi)) {
            if (UHandle clone = NewParallelDS(vi, pub)) store = clone;
            else ReportCloneFailed();
        }
        WriteCallSite(caller, callSite, store);
        if (reentrant && store) Hdr(store)->callerDS = caller;
    });
}

void VIDSUnPatchMethod(int32 ext, int32 index) {
    if (!OwnerIsDataSpace(ext)) return;
    const int32 pub = Bound(ext) ? Row(ext)->bucket : 0;
    EachCallSite(ext, index, [&](int32 callSite) {
        UHandle caller = OwnerDS(ext);
        if (!CallSiteWritable(caller, callSite)) return;
        UHandle held = pub ? ReadCallSite(caller, callSite) : nullptr;
        WriteCallSite(caller, callSite, nullptr);
        if (!held) return;
        Hdr(held)->callerDS = nullptr;
        if (IsReentrant(Hdr(held)->viRecord)) DisposeParallelDS(held, pub);
    });
}

extern "C" void ChangeVIReentrancy(UHandle vi, int32 reentrant) {
    if (!vi || !VIGetOwnDS(vi)) return;
    const int32 pub = VIDSPublicOf(vi);
    if (!pub) {
        DBAssert(kDBSource, __LINE__, "data-space public of a VI");
        return;
    }
    const bool was = IsReentrant(vi);
    if (reentrant && !was && LinkListCount(Row(pub)->list) > 0) {
        DBAssert(kDBSource, __LINE__, "no clones of a VI made reentrant");
        return;
    }
    for (int32 ext = Row(pub)->chain; ext; ext = Row(ext)->chain) {
        SetReentrant(vi, was);
        ForEachOwnerCopy(ext, [&] { VIDSUnPatchMethod(ext, -1); });
        SetReentrant(vi, reentrant != 0);
        ForEachOwnerCopy(ext, [&] { VIDSPatchMethod(pub, ext, -1); });
    }
    SetReentrant(vi, reentrant != 0);
}
