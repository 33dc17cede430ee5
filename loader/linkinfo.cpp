// Link information: the reader that checks a whole resource before it
// publishes anything, AddLinkInfo that publishes the owner and its
// references and has the references' classes load what is missing, the
// renaming of an owner block, and the load method of generic resources,
// which reads them from the VI file being loaded.
#include "loader/linkinfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "loader/linkinfo_internal.h"
#include "exec/linker_internal.h"
#include "exec/objhooks.h"
#include "loader/linkmethods.h"
#include "loader/loadprogress.h"
#include "loader/standardize.h"
#include "platform/objheap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "types/objlist.h"
#include "types/tdcheck.h"
#include "types/typedesc.h"

RsrcFileRefnum gCurrentVIRf = kNoRsrcFile;
FPath gCurrentVIPath = nullptr;
bool gQBSBMissing = false;

namespace {

constexpr int16 kLinkInfoVersion = 1;
constexpr int16 kLinkRecordMarker = 2;
constexpr int16 kLinkEndMarker = 3;
// A call site that stands for the owner as a whole.
constexpr uint32 kLinkWholeOwner = 0xFFFFFFFFu;
// The most words of an expected type: its size word must stay an even int16.
constexpr int32 kLinkMaxTypeWords = 16382;
// The code word of a code-resource reference's "type" that names an
// external panel-object class rather than describing data.
constexpr uint16 kLinkPanelClassMarker = 0x4450;

constexpr uint32 ClassBit(int16 index) { return 1u << index; }
constexpr uint32 kVIOwners = ClassBit(kLinkQBIN) | ClassBit(kLinkQBCC) | ClassBit(kLinkFPHP);
// The classes of a reference to a VI.
constexpr uint32 kVIClasses = ClassBit(kLinkQBIN) | ClassBit(kLinkQBCC) | ClassBit(kLinkQBPR);
constexpr uint32 kCodeOwners = ClassBit(kLinkVIDS) | ClassBit(kLinkQBSB);
// The classes that own link information, one per resource kind: a VI
// ('QBIN', 'QBCC'), its data space, its panel heap and prepared code, the
// objects AddLinkInfo is handed. A library function or a generic resource is
// published by its own load, with a record only that load makes (an 'XFun'
// public's object is released as a library-function record), and 'QBPR'
// only refers to a VI.
constexpr uint32 kLinkInfoOwners = ClassBit(kLinkQBIN) | ClassBit(kLinkQBCC) | ClassBit(kLinkVIDS) |
                                   ClassBit(kLinkFPHP) | ClassBit(kLinkQBSB);
// The owner classes whose references of each class the linker's patch and
// unpatch methods handle (any other pairing is an invariant they assert).
constexpr uint32 kOwnersOf[kLinkClassCount] = {
    kVIOwners,             // 'QBIN'
    ClassBit(kLinkVIDS),   // 'VIDS'
    0xFFu,                 // 'FPHP': its methods do nothing
    kCodeOwners,           // 'QBSB'
    kCodeOwners,           // 'GENH'
    kVIOwners,             // 'QBCC'
    ClassBit(kLinkVIDS),   // 'XFun'
    kVIOwners,             // 'QBPR'
};

int32 PaddedNameSize(int32 length) { return (length + 2) & ~1; }

// A big-endian reader of a byte range that never reads past its end.
class Reader {
public:
    Reader(const uint8 *bytes, int64 size) : fBytes(bytes), fSize(size) {}
    int64 Pos() const { return fPos; }
    bool Has(uint64 n) const { return n <= uint64(fSize - fPos); }
    bool I16(int16 *v) {
        if (!Has(2)) return false;
        *v = GetAWord(fBytes + fPos);
        fPos += 2;
        return true;
    }
    bool U32(uint32 *v) {
        if (!Has(4)) return false;
        *v = uint32(GetALong(fBytes + fPos));
        fPos += 4;
        return true;
    }
    bool Skip(uint64 n) {
        if (!Has(n)) return false;
        fPos += int64(n);
        return true;
    }
    // A Pascal string padded to an even size.
    bool Name(uint8 *name) {
        if (!Has(1)) return false;
        const int32 len = fBytes[fPos];
        if (!Has(uint64(PaddedNameSize(len)))) return false;
        memcpy(name, fBytes + fPos, size_t(len) + 1);
        fPos += PaddedNameSize(len);
        return true;
    }
    // A flattened path, then the pad byte that keeps the next field even.
    // *path is null for a null or empty path.
    bool Path(FPath *path) {
        *path = nullptr;
        const int64 left = fSize - fPos;
        const int32 avail = left > INT32_MAX - 1 ? INT32_MAX - 1 : int32(left);
        const int32 used = FUnFlattenPath2(fBytes + fPos, path, avail);
        if (used < 0 || used > avail) {
            if (*path) FDisposePath(*path);
            *path = nullptr;
            return false;
        }
        fPos += used;
        if (*path && FIsEmptyPath(*path)) {
            FDisposePath(*path);
            *path = nullptr;
        }
        return (fPos & 1) == 0 || Skip(1);
    }
    const uint8 *At() const { return fBytes + fPos; }

private:
    const uint8 *fBytes;
    int64 fSize;
    int64 fPos = 0;
};

// The expected type of a reference as a descriptor: for a generic resource
// it is the resource's type and id, and for a code resource it may name an
// external panel-object class; neither describes data.
bool TypeIsDescriptor(int16 cls, const std::vector<uint8> &type) {
    if (cls == kLinkGENH) return false;
    if (cls == kLinkQBSB && uint16(GetAWord(type.data() + 2)) == kLinkPanelClassMarker) return false;
    return true;
}

bool SiteInOwner(int16 ownerCls, int16 cls, uint32 site, int64 ownerSize) {
    switch (ownerCls) {
    case kLinkVIDS: {
        if (cls == kLinkVIDS && site == uint32(kLinkDSDelegateSite)) return ownerSize >= kLinkMinDSCallSite;
        const int64 width = cls == kLinkXFun ? 8 : 4;
        return site >= uint32(kLinkMinDSCallSite) && int64(site) + width <= ownerSize;
    }
    case kLinkQBSB:
        // A word of the module's link area, which ends at ownerSize counted
        // from the first site (platform/extcode/extcode.h).
        return site == 0 || (site >= uint32(QB_EXTCODE_FIRST_LINK_SITE) &&
                             (site - uint32(QB_EXTCODE_FIRST_LINK_SITE)) % 8 == 0 && int64(site) + 8 <= ownerSize);
    case kLinkFPHP:
        return site == kLinkWholeOwner || (site >= uint32(kObjHeapHdrSize) && int64(site) + 4 <= ownerSize);
    default:
        // A VI's call sites count its uses; their values are not used.
        return true;
    }
}

// Why a resource is refused, for the debug output.
bool Refuse(const char *why) {
    DBPrintf("link info refused: %s", why);
    return false;
}

bool ReadReference(Reader &in, const LinkInfoContent &info, int64 ownerSize, LinkInfoRef *ref) {
    if (!in.U32(&ref->classCode)) return Refuse("reference runs past the end");
    ref->cls = FindClassIdx(ref->classCode);
    if (ref->cls < 0 || ref->cls >= kLinkClassCount) return Refuse("unknown reference class");
    if (!(kOwnersOf[ref->cls] & ClassBit(info.ownerCls))) return Refuse("reference class its owner cannot hold");
    uint32 count = 0;
    if (!in.Name(ref->name) || !in.U32(&count) || !in.Has(uint64(count) * 4))
        return Refuse("reference runs past the end");
    ref->sites.resize(count);
    for (uint32 &site : ref->sites) {
        in.U32(&site);
        if (!SiteInOwner(info.ownerCls, ref->cls, site, ownerSize)) return Refuse("call site outside its owner");
    }
    int16 words = 0;
    if (!in.I16(&words)) return Refuse("reference runs past the end");
    if (words < 0 || words > kLinkMaxTypeWords) return Refuse("expected type of a bad size");
    if (words > 0) {
        if (!in.Has(uint64(words) * 2)) return Refuse("expected type runs past the end");
        ref->type.resize(size_t(words) * 2 + 2);
        SetAWord(ref->type.data(), int16(ref->type.size()));
        memcpy(ref->type.data() + 2, in.At(), size_t(words) * 2);
        in.Skip(uint64(words) * 2);
        if (TypeIsDescriptor(ref->cls, ref->type) && TDCheck(ref->type.data(), int32(ref->type.size())) != mgNoErr)
            return Refuse("expected type is no well-formed descriptor");
    }
    if (!in.Path(&ref->path)) return Refuse("path unreadable or past the end");
    return true;
}

// The bytes of the owner's object that its call sites index; -1 when the
// owner has none or its class indexes nothing. Prepared code indexes its
// link area, whose first word is named by the first site: its end counts
// from there.
int64 OwnerObjectSize(int16 ownerCls, uintptr_t object) {
    if (!object) return -1;
    switch (ownerCls) {
    case kLinkVIDS:
        return DSGetHandleSize(reinterpret_cast<UHandle>(object));
    case kLinkFPHP:
        return AZGetHandleSize(reinterpret_cast<UHandle>(object));
    case kLinkQBSB:
        return QB_EXTCODE_FIRST_LINK_SITE + int64(ExtCodeLinkAreaSize(reinterpret_cast<const ExtCodeRec *>(object)));
    default:
        return -1;
    }
}

// The owner class at offset 2 of a resource of the right version; -1 when
// it cannot be read.
int16 PeekOwnerClass(const uint8 *bytes, int64 size) {
    if (size < 6 || GetAWord(bytes) != kLinkInfoVersion) return -1;
    return FindClassIdx(uint32(GetALong(bytes + 2)));
}

bool HandleBytes(UHandle h, const uint8 **bytes, int64 *size) {
    if (!h || !*h) return false;
    const int32 n = AZGetHandleSize(h);
    if (n < 0) return false;
    *bytes = *h;
    *size = n;
    return true;
}

// ---- Publishing ----

// The extern of that class and name among those the owner row owns; 0 when none.
int32 OwnExtern(int32 ownerRow, int16 cls, ConstPStr name) {
    for (int32 e = Row(ownerRow)->own; e; e = Row(e)->own)
        if (LinkRowClass(Row(e)) == cls && PStrCmp(LinkNameStr(Row(e)->name), name) == 0) return e;
    return 0;
}

// A list object of the link heap holding the call sites. Returns its offset;
// 0 when memory fails.
int32 NewSiteList(const std::vector<uint32> &sites) {
    const int64 bytes = (4 + int64(sites.size()) * 4 + 15) & ~int64(15);
    if (bytes > INT32_MAX) return 0;
    const int32 list = NewObject(gLinkHeap, int32(bytes), kLinkListClass);
    if (!list) return 0;
    be32 *words = reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*gLinkHeap) + list);
    words[0] = int32(sites.size());
    for (size_t i = 0; i < sites.size(); i++) words[1 + i] = int32(sites[i]);
    return list;
}

// Appends the call sites the extern's list does not hold yet; their indices
// go to *added.
void MergeSites(int32 ext, const std::vector<uint32> &sites, std::vector<int32> *added) {
    for (uint32 site : sites) {
        int32 list = Row(ext)->list;
        if (ObjListSearch(gLinkHeap, list, int32(site)) >= 0) continue;
        if (ObjListInsert(gLinkHeap, &list, int32(site), 0x7FFFFFFF) != mgNoErr) {
            DBPrintf("link info: a call site of %p is lost for want of memory", LinkNameStr(Row(ext)->name));
            continue;
        }
        Row(ext)->list = list;
        added->push_back(LinkListCount(list) - 1);
    }
}

// A copy of the extern's type blob (empty for none): the name heap may
// move while a load method runs.
std::vector<uint8> ExternType(int32 ext) {
    if (!Row(ext)->type) return {};
    const uint8 *blob = reinterpret_cast<uint8 *>(*gNameHeap) + Row(ext)->type;
    return std::vector<uint8>(blob, blob + TDSize(blob));
}

// Adds one reference of the owner row: a new extern, or the call sites of a
// reference listed again merged into the extern made for it. Returns the
// extern's row (0 when memory fails); *added gets the indices of call sites
// added to an extern that existed.
int32 AddReference(int32 ownerRow, LinkInfoRef &ref, bool *merged, std::vector<int32> *added) {
    int32 ext = OwnExtern(ownerRow, ref.cls, ref.name);
    *merged = ext != 0;
    if (ext) {
        gPlatformHooks.alert(reinterpret_cast<ConstPStr>("\033Purging redundant reference"), 0);
        MergeSites(ext, ref.sites, added);
        return ext;
    }
    if (!ref.type.empty() && TypeIsDescriptor(ref.cls, ref.type)) TDStandardizeMutate(ref.type.data(), 0);
    FPath pathCopy = ref.path;
    if (ref.path && FPathToPath(&pathCopy) != mgNoErr) return 0;
    if (!ref.path) pathCopy = nullptr;
    const int32 list = NewSiteList(ref.sites);
    ext = list ? LinkNewExternRow(ownerRow, ref.cls, ref.name, list, ref.type.empty() ? nullptr : ref.type.data(),
                                  pathCopy)
               : 0;
    if (!ext) {
        if (list) DisposeObject(gLinkHeap, list);
        if (pathCopy) FDisposePath(pathCopy);
    }
    return ext;
}

}  // namespace

// ---- Reading ----

LinkInfoContent::~LinkInfoContent() {
    for (LinkInfoRef &ref : refs)
        if (ref.path) FDisposePath(ref.path);
}

bool ReadLinkInfo(const uint8 *bytes, int64 size, int64 ownerSize, LinkInfoContent *info) {
    Reader in(bytes, size);
    int16 version = 0, words = 0;
    uint32 count = 0;
    if (!in.I16(&version) || version != kLinkInfoVersion) return Refuse("wrong version");
    if (!in.U32(&info->ownerClass)) return Refuse("owner block runs past the end");
    info->ownerCls = FindClassIdx(info->ownerClass);
    if (info->ownerCls < 0 || info->ownerCls >= kLinkClassCount) return Refuse("unknown owner class");
    if (!(kLinkInfoOwners & ClassBit(info->ownerCls))) return Refuse("owner class without link information");
    if (!in.Name(info->ownerName) || !in.I16(&words)) return Refuse("owner block runs past the end");
    if (words < 0) return Refuse("owner type data of a bad size");
    if (words > 0 && info->ownerCls != kLinkQBIN && info->ownerCls != kLinkQBCC)
        return Refuse("owner type data on a class without it");
    if (!in.Skip(uint64(words) * 2) || !in.U32(&count)) return Refuse("owner block runs past the end");
    // Room for the records the count promises, as many as the bytes can hold
    // and never more than a few hundred: a record takes far more memory than
    // its least bytes, so a false count in a large resource must not reserve
    // more than its records can grow the list to.
    constexpr uint64 kLeastRecordBytes = 14, kMostReserved = 256;
    info->refs.reserve(
        size_t(std::min({uint64(count), uint64(size - in.Pos()) / kLeastRecordBytes, kMostReserved})));
    for (;;) {
        int16 marker = 0;
        if (!in.I16(&marker)) return Refuse("no end marker");
        if (marker == kLinkEndMarker) break;
        if (marker != kLinkRecordMarker) return Refuse("wrong record marker");
        info->refs.emplace_back();
        if (!ReadReference(in, *info, ownerSize, &info->refs.back())) return false;
    }
    if (uint64(info->refs.size()) != uint64(count)) return Refuse("count disagrees with the records");
    return true;
}

namespace {

// Whether every call site of a panel heap's references to VIs names a panel
// object that stands for a VI: the linker resolves such an object's VI and
// sets its flags, so a site in the middle of an object, or on an object of
// another class, must not reach it.
bool PanelSitesStandForVIs(uintptr_t heap, const LinkInfoContent &info) {
    for (const LinkInfoRef &ref : info.refs) {
        if (!(kVIClasses & ClassBit(ref.cls))) continue;
        for (uint32 site : ref.sites)
            if (site != kLinkWholeOwner && !gObjectServices.objRefersToVI(reinterpret_cast<ObjHeap>(heap), int32(site)))
                return Refuse("panel site that stands for no VI");
    }
    return true;
}

// Reads the link information held by linkInfo into *info, checking call
// sites against the owner object's size for the class the bytes name, and
// those of a panel heap against its objects. With ownerClass, the bytes must
// name that class before anything is read. Returns false when there is no
// handle, the class differs or the bytes are refused.
bool ReadLinkInfoHandle(UHandle linkInfo, uintptr_t ownerObject, const uint32 *ownerClass, LinkInfoContent *info) {
    const uint8 *bytes = nullptr;
    int64 size = 0;
    if (!HandleBytes(linkInfo, &bytes, &size)) return false;
    if (ownerClass && (size < 6 || uint32(GetALong(bytes + 2)) != *ownerClass)) return false;
    if (!ReadLinkInfo(bytes, size, OwnerObjectSize(PeekOwnerClass(bytes, size), ownerObject), info)) return false;
    return info->ownerCls != kLinkFPHP || !ownerObject || PanelSitesStandForVIs(ownerObject, *info);
}

}  // namespace

extern "C" MgErr CheckLinkInfo(UHandle linkInfo, uintptr_t ownerObject) {
    LinkInfoContent info;
    return ReadLinkInfoHandle(linkInfo, ownerObject, nullptr, &info) ? mgNoErr : mgErrArg;
}

extern "C" MgErr CheckLinkInfoOfClass(UHandle linkInfo, uintptr_t ownerObject, uint32 ownerClass) {
    LinkInfoContent info;
    return CheckLinkInfoKeepingIt(linkInfo, ownerObject, ownerClass, &info);
}

MgErr CheckLinkInfoKeepingIt(UHandle linkInfo, uintptr_t ownerObject, uint32 ownerClass, LinkInfoContent *info) {
    return ReadLinkInfoHandle(linkInfo, ownerObject, &ownerClass, info) ? mgNoErr : mgErrArg;
}

extern "C" int32 AddLinkInfo(uintptr_t ownerObject, UHandle linkInfo, FPath callerPath) {
    if (!gPubExtHeap) return 1;
    LinkInfoContent info;
    if (!ReadLinkInfoHandle(linkInfo, ownerObject, nullptr, &info)) return 1;
    return AddLinkInfoRead(ownerObject, &info, callerPath);
}

int32 AddLinkInfoRead(uintptr_t ownerObject, LinkInfoContent *content, FPath callerPath) {
    if (!gPubExtHeap) return 1;
    LinkInfoContent &info = *content;
    if (PublicPresent(info.ownerName, info.ownerClass, nullptr)) {
        DBPrintf("link info: owner %p is public already", info.ownerName);
        return 0;
    }
    const int32 ownerRow = LinkNewPublicRow(ownerObject, info.ownerName, info.ownerCls, callerPath);
    if (!ownerRow) return 1;

    int32 result = kLoadFoundElsewhere;
    bool loadsSuppressed = false;
    for (LinkInfoRef &ref : info.refs) {
        bool merged = false;
        std::vector<int32> added;
        const int32 ext = AddReference(ownerRow, ref, &merged, &added);
        if (!ext) {
            DBPrintf("link info: reference to %p dropped for want of memory", ref.name);
            continue;
        }
        int32 pub = 0;
        PublicPresent(ref.name, ref.classCode, &pub);
        if (!pub && !loadsSuppressed) {
            // A reference listed again is loaded with the extern's own type
            // and without a path.
            const std::vector<uint8> type = merged ? ExternType(ext) : ref.type;
            result = gPatches[ref.cls].load(ref.name, callerPath, merged ? nullptr : ref.path, info.ownerCls,
                                            type.empty() ? nullptr : type.data(), 0);
            if (result == kLoadFoundElsewhere || result == kLoadFoundAsRecorded || result == kLoadOpenWithout)
                PublicPresent(ref.name, ref.classCode, &pub);
        } else if (pub && !merged && ref.path) {
            result = kLoadFoundElsewhere;
        }
        if (pub && !(Row(ext)->flags & kLinkRowUnbound)) {
            // Bound already: only the call sites just added need their word.
            const LinkPatchProc patch = gPatches[LinkRowClass(Row(Row(ext)->bucket))].patch;
            for (int32 index : added) patch(Row(ext)->bucket, ext, index);
        } else if (pub) {
            LinkResolvePublic(pub);
        } else {
            gPatches[ref.cls].unpatch(ext, -1);
        }
        if (ref.path) FDisposePath(ref.path);
        ref.path = nullptr;
        if (result == kLoadStop) break;
        if (result == kLoadOpenWithout) loadsSuppressed = true;
    }
    LinkResolvePublic(ownerRow);
    return result;
}

extern "C" MgErr ChangeLInfoName(UHandle linkInfo, ConstPStr name) {
    const uint8 *bytes = nullptr;
    int64 size = 0;
    if (!name || !HandleBytes(linkInfo, &bytes, &size)) return mgErrArg;
    constexpr int32 kNameAt = 6;
    if (size < kNameAt + 1 || GetAWord(bytes) != kLinkInfoVersion) return mgErrArg;
    const int32 oldField = PaddedNameSize(bytes[kNameAt]);
    if (kNameAt + oldField > size) return mgErrArg;
    const int32 newField = PaddedNameSize(PStrLen(name));
    const int32 rest = int32(size) - kNameAt - oldField;
    const int32 newSize = kNameAt + newField + rest;
    uint8 copy[256];
    PStrCpy(copy, name);
    if (newField > oldField && AZSetHandleSize(linkInfo, newSize) != mgNoErr) return mgErrMemFull;
    uint8 *p = *linkInfo;
    memmove(p + kNameAt + newField, p + kNameAt + oldField, size_t(rest));
    memcpy(p + kNameAt, copy, size_t(PStrLen(copy)) + 1);
    if (newField > PStrLen(copy) + 1) p[kNameAt + newField - 1] = 0;
    // A smaller block cannot fail to shrink in place.
    if (newField < oldField) AZSetHandleSize(linkInfo, newSize);
    return mgNoErr;
}

// ---- The generic-resource class ----

int32 GenHLoadMethod(ConstPStr name, FPath callerPath, FPath, int32, const uint8 *typeBlob, int32) {
    constexpr int32 kDescSize = 10;
    if (!typeBlob || TDSize(typeBlob) != kDescSize || gCurrentVIRf == kNoRsrcFile) return kLoadNotFound;
    uint8 desc[kDescSize], nameCopy[256];
    memcpy(desc, typeBlob, kDescSize);
    PStrCpy(nameCopy, name);
    const uint32 type = uint32(GetALong(desc + 2));
    const int32 id = GetALong(desc + 6);
    UHandle h = nullptr;
    const MgErr err = id ? RGet(gCurrentVIRf, type, id, &h) : RGetNamed(gCurrentVIRf, type, nameCopy, &h);
    if (err || !h) {
        h = nullptr;
    } else {
        int32 foundId = 0;
        uint32 foundType = 0;
        uint8 foundName[256];
        RGetInfo(h, &foundId, &foundType, foundName);
        SetALong(desc + 6, foundId);
        // A handle that cannot be detached stays the file's.
        if (RDetach(h) != mgNoErr) h = nullptr;
    }
    if (AddPublic(uintptr_t(h), nameCopy, desc, kRsrcKindGENH, callerPath) != 0) {
        if (h) AZDisposeHandle(h);
        return kLoadNotFound;
    }
    return kLoadFoundElsewhere;
}
