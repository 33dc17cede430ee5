// The linker's class methods: what is stored at an extern's call sites when
// it binds (patch) and cleared when it unbinds (unpatch), the call relation
// between VIs that a subVI reference makes, the release of code-resource and
// library-function publics, and the look-ups of the panel-object classes and
// of link paths. The load methods of the VI classes load through the VI
// loader.
#include <cstring>
#include <vector>

#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/linker_internal.h"
#include "exec/objhooks.h"
#include "exec/panelrecords.h"
#include "loader/linkmethods.h"
#include "loader/loader.h"
#include "exec/runcontrol.h"
#include "exec/runstate.h"
#include "exec/unitaccess.h"
#include "exec/virecord.h"
#include "loader/loadprogress.h"
#include "loader/loadhooks.h"
#include "loader/searchpath.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "types/tdtable.h"
#include "types/typedesc.h"

static const char kDBSource[] = "linkperm";

namespace {

// The alert of a VI that refers to itself through its panel.
constexpr int32 kRecursiveUseStringID = 2023;

// Calls fn(callSite, listIndex) for the extern's call site at index, or for
// every one when index is -1. The list is re-read for each call, since fn may
// grow the link heap.
template <typename Fn>
void ForCallSites(int32 ext, int32 index, Fn fn) {
    const int32 count = LinkListCount(Row(ext)->list);
    const int32 first = index < 0 ? 0 : index;
    const int32 last = index < 0 ? count - 1 : (index < count ? index : -1);
    for (int32 i = first; i <= last; i++) fn(LinkListAt(Row(ext)->list, i), i);
}

void StoreWord(uint8 *slot, uint32 value) { memcpy(slot, &value, sizeof value); }

UHandle VIOfPanelHeap(UHandle heap) {
    if (!heap) return nullptr;
    const ObjHeapHdr *hdr = reinterpret_cast<const ObjHeapHdr *>(*heap);
    const int32 root = hdr->root;
    if (root <= 0 || root > AZGetHandleSize(heap) - int32(sizeof(ObjHeapHdrExtension))) return nullptr;
    return reinterpret_cast<const ObjHeapHdrExtension *>(*heap + root)->vi.get();
}

// Gives the panel object at site that stands for a VI the recursive mark,
// or takes it away. Returns the object's flags word afterwards; 0 for a
// site that names no such object (the panel as a whole).
uint32 MarkRecursiveRef(UHandle heap, int32 site, bool recursive) {
    if (!gObjectServices.objRefersToVI(reinterpret_cast<ObjHeap>(heap), site)) return 0;
    uint8 *word = *heap + site;
    uint32 flags = uint32(GetALong(word));
    flags = recursive ? flags | kRefObjRecursive : flags & ~kRefObjRecursive;
    SetALong(word, int32(flags));
    return flags;
}

void AlertRecursiveUse(ConstPStr name) {
    uint8 format[256], msg[256];
    AppString(kRecursiveUseStringID, "The recursive use of \"%p\" is not allowed.", format);
    PPrintfp(msg, format, name);
    gPlatformHooks.alert(msg, 0);
}

UHandle VIListSlot(UHandle vi, beHandleSlot VIRecord::*field) { return (VIRec(vi)->*field).get(); }

MgErr ListAppend(UHandle vi, beHandleSlot VIRecord::*field, UHandle member) {
    UHandle list = VIListSlot(vi, field);
    const MgErr err = VIListAppend(&list, member);
    VIRec(vi)->*field = list;
    return err;
}

// Whether the owner of an extern also refers to the public through the
// partner class ('QBIN' and 'QBPR').
bool PartnerRefers(int32 ext, int32 pub) {
    const int16 cls = LinkRowClass(Row(ext));
    if (cls != kLinkQBIN && cls != kLinkQBPR) return false;
    const int16 partner = cls == kLinkQBIN ? kLinkQBPR : kLinkQBIN;
    for (int32 e = Row(pub)->chain; e; e = Row(e)->chain)
        if (e != ext && OwnerRow(e) == OwnerRow(ext) && LinkRowClass(Row(e)) == partner) return true;
    return false;
}

// A descriptor of the handle's block, its size word checked against it; 0
// size for none.
const uint8 *HandleTD(UHandle h, int32 *size) {
    *size = 0;
    if (!h || AZGetHandleSize(h) < 4) return nullptr;
    const int32 s = TDSize(*h);
    if (s < 4 || s > AZGetHandleSize(h)) return nullptr;
    *size = s;
    return *h;
}

bool SameBytes(const uint8 *a, int32 aSize, const uint8 *b, int32 bSize) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    // Descriptors of different sizes differ; neither is read past its end.
    return aSize == bSize && memcmp(a, b, size_t(aSize)) == 0;
}

// Whether the expected type of a reference agrees with the subVI's
// connector pane.
bool TypesAgree(UHandle subVI, UHandle caller, const uint8 *expected, bool isProxy) {
    std::vector<uint8> exp;
    if (expected && TDSize(expected) >= 4) exp.assign(expected, expected + TDSize(expected));
    int32 cpSize = 0;
    const int32 subKind = VIGetKind(subVI);
    UHandle cptm = VIRec(subVI)->connTypeMap.get();
    const uint8 *cp = HandleTD(cptm, &cpSize);
    const uint8 *cmp = exp.empty() ? nullptr : exp.data();
    int32 cmpSize = int32(exp.size());

    if (isProxy && subKind == kVIKindStandard) {
        // {datalog record type, connector pane}: the first element must be
        // the subVI's record type; the second is compared below.
        if (!cmp || cmpSize < 6 || TDTypeCode(cmp) != 0x50 || TDReadI16(cmp, 4) != 2) return false;
        int32 recSize = 0;
        UHandle dlr = VIRec(subVI)->datalogRec.get();
        const uint8 *rec = nullptr;
        if (dlr && AZGetHandleSize(dlr) >= 12)
            rec = HandleTD(reinterpret_cast<const beHandleSlot *>(*dlr + 8)->get(), &recSize);
        if (!rec || cmpSize != TDSize(gTDTable[18]) + recSize + cpSize) return false;
        if (6 + recSize > cmpSize || TDSize(cmp + 6) != recSize || memcmp(cmp + 6, rec, size_t(recSize)) != 0)
            return false;
        const int32 second = 6 + recSize;
        if (second + 4 > cmpSize) return false;
        const int32 secondSize = TDSize(cmp + second);
        if (secondSize < 4 || second + secondSize > cmpSize) return false;
        exp.assign(cmp + second, cmp + second + secondSize);
        cmp = exp.data();
        cmpSize = secondSize;
    }
    if (subKind == kVIKindCustomControl) {
        // A type definition's id word does not take part in the comparison.
        if (cp && TDTypeCode(cp) == 0xF1 && cpSize >= 8) memset(*cptm + 4, 0, 4);
        if (cmp && TDTypeCode(cmp) == 0xF1 && cmpSize >= 8) memset(exp.data() + 4, 0, 4);
        cp = HandleTD(cptm, &cpSize);
    }
    if (!SameBytes(cp, cpSize, cmp, cmpSize)) return false;
    if ((VIGetFlags(caller) & kVIFlagSubroutine) && subKind == kVIKindStandard &&
        !(VIGetFlags(subVI) & kVIFlagSubroutine))
        return false;
    return true;
}

}  // namespace

// The slot of bytes at a call site of a data space owner: at or past the end
// of the header and inside the handle (else a broken invariant); null also
// while the data space's header was repaired at load.
uint8 *DSSlot(UHandle dsh, int32 callSite, int32 bytes) {
    if (!dsh) {
        DBAssert(kDBSource, __LINE__, "data space owner without data space");
        return nullptr;
    }
    if (callSite < kLinkMinDSCallSite || callSite > DSGetHandleSize(dsh) - bytes) {
        DBAssert(kDBSource, __LINE__, "call site outside the data space");
        return nullptr;
    }
    if (reinterpret_cast<DataSpace *>(*dsh)->headerRepaired) return nullptr;
    return *dsh + callSite;
}


// ---- The VI classes: 'QBIN', 'QBCC', 'QBPR' ----

void InstPatchMethod(int32 pub, int32 ext, int32 index) {
    DisposeRowPath(ext);
    const int16 ownerCls = OwnerClass(ext);
    ForCallSites(ext, index, [&](int32 callSite, int32) {
        UHandle target = reinterpret_cast<UHandle>(Row(pub)->object);
        if (ownerCls == kLinkQBIN || ownerCls == kLinkQBCC) {
            std::vector<uint8> type;
            if (Row(ext)->type) {
                const uint8 *blob = reinterpret_cast<uint8 *>(*gNameHeap) + Row(ext)->type;
                type.assign(blob, blob + TDSize(blob));
            }
            LinkSubVIToCaller(target, reinterpret_cast<UHandle>(OwnerObject(ext)),
                              type.empty() ? nullptr : type.data(), LinkRowClass(Row(ext)) == kLinkQBPR);
        } else if (ownerCls == kLinkFPHP) {
            UHandle heap = reinterpret_cast<UHandle>(OwnerObject(ext));
            UHandle panelVI = VIOfPanelHeap(heap);
            const bool recursive = panelVI && CallerVI(panelVI, VIGetName(target));
            if (recursive) AlertRecursiveUse(VIGetName(target));
            gObjectServices.setReferencedVI(reinterpret_cast<ObjHeap>(heap), callSite, recursive ? nullptr : target);
            const uint32 flags = MarkRecursiveRef(heap, callSite, recursive);
            if ((recursive || (flags & kRefObjOutOfDate)) && panelVI) SetVIBad(panelVI);
        } else {
            DBAssert(kDBSource, __LINE__, "VI reference of an unknown owner class");
        }
    });
}

void InstUnPatchMethod(int32 ext, int32 index) {
    const int16 ownerCls = OwnerClass(ext);
    const int16 cls = LinkRowClass(Row(ext));
    const bool bound = !(Row(ext)->flags & kLinkRowUnbound);
    const int32 pub = bound ? Row(ext)->bucket : 0;
    ForCallSites(ext, index, [&](int32 callSite, int32) {
        if (ownerCls == kLinkFPHP && cls == kLinkQBCC) {
            gObjectServices.setReferencedVI(reinterpret_cast<ObjHeap>(OwnerObject(ext)), callSite, nullptr);
        } else if (ownerCls == kLinkQBIN || ownerCls == kLinkQBCC || ownerCls == kLinkQBPR) {
            UHandle owner = reinterpret_cast<UHandle>(OwnerObject(ext));
            if (!bound) {
                VISetFlags(owner, VIGetFlags(owner) | (cls == kLinkQBCC ? kVIFlagBadCustomCtlRef : kVIFlagBadSubVIRef));
                SetVIBad(owner);
            } else {
                // One call site going while others stay keeps the relation too.
                const bool keep = PartnerRefers(ext, pub) || (index >= 0 && LinkListCount(Row(ext)->list) > 1);
                UnlinkSubVI(reinterpret_cast<UHandle>(Row(pub)->object), owner, cls == kLinkQBPR, keep);
            }
        } else if (ownerCls != kLinkFPHP) {
            DBAssert(kDBSource, __LINE__, "VI reference of an unknown owner class");
        }
    });
}

// ---- Code resources, generic handles and library functions ----
// A data-space slot of a 'QBSB' or 'XFun' reference holds, in its 4 bytes,
// the row of the public (a 32-bit id of the code or function record that
// stays valid while the public lives); a generic handle is stored as the
// handle. A call site of a code resource's own code names a word of the
// module's link area (platform/qbextcode.h), which takes the native address
// of the subroutine's entry or of the handle.

namespace {

// The broken invariant of a reference whose owner class its class cannot
// have (link information refuses such references).
constexpr const char kCodeRefBadOwner[] = "code reference of an unknown owner class";
constexpr const char kHandleRefBadOwner[] = "handle reference of an unknown owner class";

// The word of the link area of the code record rec that callSite names;
// null for site 0, which names none. Sites were checked against the area
// when the link information was read, so null otherwise is a broken
// invariant.
void **CodeWord(uintptr_t rec, int32 callSite) {
    if (callSite == 0) return nullptr;
    void **word = ExtCodeLinkWord(reinterpret_cast<const ExtCodeRec *>(rec), uint32(callSite));
    if (!word) DBAssert(kDBSource, __LINE__, "call site inside the module's link area");
    return word;
}

// The address a code resource's code calls a subroutine at: the main routine,
// or the first routine of a version 4 node's dispatch table; both are the
// first word at the record's entry. Null for a record without one.
void *SubrEntry(const ExtCodeRec *rec) {
    if (!rec || !rec->entry) return nullptr;
    return *static_cast<void *const *>(rec->entry);
}

// Patches the call sites of a code or handle reference: at those of a data
// space owner, storeInDS(dsh, callSite) writes the word; at those of a code
// resource owner the word of its link area takes codeValue.
template <typename Fn>
void PatchSites(int32 ext, int32 index, const char *badOwner, void *codeValue, Fn storeInDS) {
    DisposeRowPath(ext);
    const int16 ownerCls = OwnerClass(ext);
    ForCallSites(ext, index, [&](int32 callSite, int32) {
        if (ownerCls == kLinkVIDS) {
            storeInDS(reinterpret_cast<UHandle>(OwnerObject(ext)), callSite);
        } else if (ownerCls == kLinkQBSB) {
            // The module's code may be running on an execution thread: the
            // word changes whole.
            if (void **word = CodeWord(OwnerObject(ext), callSite)) __atomic_store_n(word, codeValue, __ATOMIC_RELEASE);
        } else {
            DBAssert(kDBSource, __LINE__, badOwner);
        }
    });
}

// Clears the word at the call sites of a code or handle reference that a
// data space or a code resource owner holds and, with panelHeapToo, a panel
// heap owner.
void UnpatchSites(int32 ext, int32 index, const char *badOwner, bool panelHeapToo) {
    const int16 ownerCls = OwnerClass(ext);
    ForCallSites(ext, index, [&](int32 callSite, int32) {
        if (ownerCls == kLinkVIDS) {
            if (uint8 *slot = DSSlot(reinterpret_cast<UHandle>(OwnerObject(ext)), callSite, 4)) StoreWord(slot, 0);
        } else if (ownerCls == kLinkQBSB) {
            if (void **word = CodeWord(OwnerObject(ext), callSite)) __atomic_store_n(word, nullptr, __ATOMIC_RELEASE);
        } else if (ownerCls == kLinkFPHP && panelHeapToo) {
            UHandle heap = reinterpret_cast<UHandle>(OwnerObject(ext));
            if (heap && callSite > 0 && callSite <= AZGetHandleSize(heap) - 4) StoreWord(*heap + callSite, 0);
        } else {
            DBAssert(kDBSource, __LINE__, badOwner);
        }
    });
}

// Two words: the function record's handle (function address and unit-access
// record) and the public's row; both 0 when pub is 0 (unpatching).
void StoreFuncWords(int32 pub, int32 ext, int32 index) {
    const int16 ownerCls = OwnerClass(ext);
    ForCallSites(ext, index, [&](int32 callSite, int32) {
        if (ownerCls != kLinkVIDS) {
            DBAssert(kDBSource, __LINE__, "library function reference outside a data space");
            return;
        }
        if (uint8 *slot = DSSlot(reinterpret_cast<UHandle>(OwnerObject(ext)), callSite, 8)) {
            UHandle rec = pub ? reinterpret_cast<UHandle>(Row(pub)->object) : nullptr;
            StoreWord(slot, HandleSlot::HandleToSlotValue(rec));
            StoreWord(slot + 4, uint32(pub));
        }
    });
}

}  // namespace

void SubrPatchMethod(int32 pub, int32 ext, int32 index) {
    const ExtCodeRec *rec = reinterpret_cast<const ExtCodeRec *>(Row(pub)->object);
    PatchSites(ext, index, kCodeRefBadOwner, SubrEntry(rec), [&](UHandle dsh, int32 callSite) {
        if (uint8 *slot = DSSlot(dsh, callSite, 4)) StoreWord(slot, uint32(pub));
        UHandle vi = dsh ? reinterpret_cast<DataSpace *>(*dsh)->viRecord : nullptr;
        if (vi && rec && rec->reserved0 && (VIGetFlags(vi) & kVIFlagSubroutine)) SetVIBad(vi);
    });
}

void SubrUnPatchMethod(int32 ext, int32 index) { UnpatchSites(ext, index, kCodeRefBadOwner, true); }

void GenHPatchMethod(int32 pub, int32 ext, int32 index) {
    UHandle h = reinterpret_cast<UHandle>(Row(pub)->object);
    PatchSites(ext, index, kHandleRefBadOwner, h, [&](UHandle dsh, int32 callSite) {
        if (uint8 *slot = DSSlot(dsh, callSite, 4)) StoreWord(slot, HandleSlot::HandleToSlotValue(h));
    });
}

void GenHUnPatchMethod(int32 ext, int32 index) { UnpatchSites(ext, index, kHandleRefBadOwner, false); }

void ExtFuncPatchMethod(int32 pub, int32 ext, int32 index) { StoreFuncWords(pub, ext, index); }
void ExtFuncUnPatchMethod(int32 ext, int32 index) { StoreFuncWords(0, ext, index); }



// The class code of a class index; 'NONE' for any class.
static uint32 OwnerClassCode(int32 index) { return index == kLinkAny ? kRsrcKindNONE : gPatches[index].code; }

// Load methods of the VI classes: a subVI ('QBIN', 'QBPR') is loaded for a
// VI or a top-level open, a custom control ('QBCC') also for another
// control; panels' references wait for the VI's own link information.
int32 InstLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass, const uint8 *,
                     int32 flags) {
    if (ownerClass != kLinkQBIN && ownerClass != kLinkAny) return kLoadNotFound;
    return LoadVIByName(name, callerPath, kRsrcKindQBIN, linkPath, OwnerClassCode(ownerClass), flags);
}
int32 CustCtlLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass, const uint8 *,
                        int32 flags) {
    if (ownerClass != kLinkQBIN && ownerClass != kLinkQBCC && ownerClass != kLinkAny) return kLoadNotFound;
    return LoadVIByName(name, callerPath, kRsrcKindQBCC, linkPath, OwnerClassCode(ownerClass), flags);
}

// ---- Releasing code and library publics ----

// ---- The call relation between VIs ----

extern "C" MgErr LinkVIs(UHandle caller, UHandle subVI, int32 isProxy) {
    const bool hadSub = VIListIndex(VIRec(caller)->subVIs.get(), subVI) >= 0;
    const bool hadCaller = VIListIndex(VIRec(subVI)->callers.get(), caller) >= 0;
    MgErr err = ListAppend(caller, &VIRecord::subVIs, subVI);
    if (!err) err = ListAppend(subVI, &VIRecord::callers, caller);
    if (!err && isProxy) err = ListAppend(subVI, &VIRecord::callers2, caller);
    if (err) {
        if (!hadSub) VIListRemove(VIRec(caller)->subVIs.get(), subVI);
        if (!hadCaller) VIListRemove(VIRec(subVI)->callers.get(), caller);
        return err;
    }
    const bool callerIn = TestSetRemove(caller) != 0;
    if (TestSetRemove(subVI)) TestSetInsert(subVI);
    if (callerIn) TestSetInsert(caller);
    return mgNoErr;
}

extern "C" void UnlinkVIs(UHandle caller, UHandle subVI, int32 isProxy) {
    VIListRemove(VIRec(caller)->subVIs.get(), subVI);
    VIListRemove(VIRec(subVI)->callers.get(), caller);
    if (isProxy) VIListRemove(VIRec(subVI)->callers2.get(), caller);
    if (TestSetRemove(subVI)) TestSetInsert(subVI);
    if (TestSetRemove(caller)) TestSetInsert(caller);
}

extern "C" void UnlinkSubVI(UHandle subVI, UHandle caller, int32 isProxy, int32 keep) {
    if (keep) {
        if (isProxy) VIListRemove(VIRec(subVI)->callers2.get(), caller);
        return;
    }
    UnlinkVIs(caller, subVI, isProxy);
    AdjustPriority(subVI);
    if (VIGetLoadFlags(caller) & kVILoadUnpublished) return;
    if (VIGetFlags(caller) & kVIFlagSubVIBad) SubVIGood(caller);
    if (VIGetFlags(caller) & kVIFlagNotReservable) SubVIReservable(caller);
}

extern "C" void LinkSubVIToCaller(UHandle subVI, UHandle caller, const uint8 *expectedType, int32 isProxy) {
    const bool recursive = CallerVI(caller, VIGetName(subVI));
    if (!recursive) {
        if (LinkVIs(caller, subVI, isProxy) != mgNoErr) DBPrintf("LinkSubVIToCaller: out of memory");
        AdjustPriority(subVI);
    }
    const bool agree = TypesAgree(subVI, caller, expectedType, isProxy != 0);
    const int32 state = VIExecState(subVI);
    const bool busy = state == kVIStateActive || (VIGetFlags(subVI) & kVIFlagNotReservable) ||
                      (VIGetExecFlags(subVI) & (kVIExecRetrieveMode | kVIExecNotReservableMode));
    if (!recursive && state != kVIStateBad && agree && !busy) return;
    uint32 flags = VIGetFlags(caller);
    if (recursive || !agree) {
        VISetLoadFlags(caller, VIGetLoadFlags(caller) & ~kVILoadCallerTypeOK);
        flags |= VIGetKind(subVI) == kVIKindCustomControl ? kVIFlagBadCustomCtlRef : kVIFlagBadSubVIRef;
    }
    if (state == kVIStateBad) flags |= kVIFlagSubVIBad;
    if (busy) flags |= kVIFlagNotReservable;
    VISetFlags(caller, flags);
    SetVIBad(caller);
}

// ---- Look-ups ----

extern "C" bool GetDefProcID(ConstPStr className, uint32 linkClass, intptr_t *id) {
    char cname[256];
    memcpy(cname, PStrBuf(className), size_t(PStrLen(className)));
    cname[PStrLen(className)] = 0;
    if (const int32 builtIn = gObjectServices.dpFindID(cname)) {
        *id = builtIn;
        return true;
    }
    const int16 cls = FindClassIdx(linkClass);
    int32 row = 0;
    if (cls >= 0 && cls < kLinkClassCount) {
        if (!PublicPresent(className, linkClass, &row) &&
            gPatches[cls].load(className, nullptr, nullptr, 0, nullptr, 0))
            PublicPresent(className, linkClass, &row);
        if (row) {
            *id = intptr_t(Row(row)->object);
            return true;
        }
    }
    *id = 0;
    return false;
}

extern "C" MgErr BuildPathForLinker(FPath linkPath, FPath callerPath, ConstPStr name, FPath *path) {
    *path = FEmptyPath(nullptr);
    if (!*path) return mgErrMemFull;
    MgErr err = mgNoErr;
    if (!linkPath) {
        if (!FMakePath(*path, kPathRel, name, nullptr)) err = mgErrMemFull;
    } else if (!(err = FPathCpy(*path, linkPath))) {
        int32 type = kPathNotAPath;
        FGetPathType(*path, &type);
        if (type == kPathRel && FDepth(*path) > 1) {
            if (!callerPath) {
                DBAssert(kDBSource, __LINE__, "relative link path without a caller path");
                err = mgErrArg;
            } else {
                err = FAddPath(callerPath, *path, *path);
            }
        } else {
            gLoaderShellServices.pseudoPathToPath(*path);
        }
    }
    if (err) {
        FDisposePath(*path);
        *path = nullptr;
    }
    return err;
}
