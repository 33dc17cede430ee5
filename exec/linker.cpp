// The linker's tables: the link classes, the public/extern table with its
// hash buckets, the interned names and type blobs, the lists of call sites
// and clones; publishing, referring, binding and unbinding. The class
// methods that store objects at call sites are in exec/linkpatch.cpp.
#include "exec/linker.h"

#include <cstring>
#include <vector>

#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/linker_internal.h"
#include "exec/shellhooks.h"
#include "exec/unitaccess.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "types/objlist.h"
#include "types/typedesc.h"
#include "types/typeheap.h"

static const char kDBSource[] = "linker";

extern "C" {
LinkClass *gPatches = nullptr;
UHandle gPubExtHeap = nullptr;
int32 *gBucks = nullptr;
ObjHeap gNameHeap = nullptr;
ObjHeap gLinkHeap = nullptr;
FPath gVILibPseudoPath = nullptr;
}

namespace {

// A name object of gNameHeap: {next name of its bucket, use count, name}.
struct NameObj {
    be32 next;
    be32 useCount;
    uint8 name[1];
};
constexpr int32 kNameObjFixed = 8;

NameObj *NameAt(int32 obj) { return reinterpret_cast<NameObj *>(reinterpret_cast<uint8 *>(*gNameHeap) + obj); }
// The root object of gNameHeap: kLinkBuckets bucket heads.
be32 *NameBuckets() {
    return reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*gNameHeap) + int32((*gNameHeap)->root));
}

LinkTableHdr *TableHdr() { return reinterpret_cast<LinkTableHdr *>(*gPubExtHeap); }

void NameUse(int32 obj, int32 delta) {
    if (!obj) return;
    NameObj *n = NameAt(obj);
    n->useCount = int32(n->useCount) + delta;
    if (int32(n->useCount) <= 0) PurgeName(obj);
}

// ---- Rows ----

// Claims a free row, growing the table by kLinkTableGrowRows when none is
// free. Returns its index; 0 when the table cannot grow (nothing changes).
int32 AllocRow() {
    if (TableHdr()->freeCount <= 0) {
        const int32 cap = TableHdr()->capacity;
        if (AZSetHSzClr(gPubExtHeap, (cap + kLinkTableGrowRows) * int32(sizeof(LinkRow))) != mgNoErr)
            return 0;
        LinkTableHdr *h = TableHdr();
        h->capacity = cap + kLinkTableGrowRows;
        for (int32 r = cap; r < cap + kLinkTableGrowRows; r++) Row(r)->flags = kLinkRowFree;
        h->nextFree = cap;
        h->freeCount = kLinkTableGrowRows;
    }
    LinkTableHdr *h = TableHdr();
    const int32 row = h->nextFree;
    if (row <= 0 || row >= h->capacity || Row(row)->flags != kLinkRowFree) {
        DBAssert(kDBSource, __LINE__, "free row");
        return 0;
    }
    *Row(row) = LinkRow{};
    h->freeCount--;
    if (h->freeCount > 0) {
        int32 next = 0;
        for (int32 r = row + 1; r < h->capacity && !next; r++)
            if (Row(r)->flags == kLinkRowFree) next = r;
        for (int32 r = 1; r < row && !next; r++)
            if (Row(r)->flags == kLinkRowFree) next = r;
        if (!next) DBAssert(kDBSource, __LINE__, "free count");
        h->nextFree = next;
    }
    return row;
}

void FreeRow(int32 row) {
    *Row(row) = LinkRow{};
    Row(row)->flags = kLinkRowFree;
    TableHdr()->nextFree = row;
    TableHdr()->freeCount++;
}

// A copy of a type blob (a descriptor whose first word is its size) in the
// name heap. Returns: mgNoErr with *obj (0 for no blob); mgErrMemFull.
MgErr CopyTypeBlob(const uint8 *blob, int32 *obj) {
    *obj = 0;
    if (!blob) return mgNoErr;
    const int32 size = TDSize(blob);
    if (size < 2) return mgNoErr;
    const int32 o = NewObject(gNameHeap, size, kLinkBlobClass);
    if (!o) return mgErrMemFull;
    memcpy(reinterpret_cast<uint8 *>(*gNameHeap) + o, blob, size_t(size));
    *obj = o;
    return mgNoErr;
}

// Disposes of a row and what it holds: its name's use, its list, its type
// blob and, for an extern, its path.
void DisposeRow(int32 row) {
    LinkRow *r = Row(row);
    const int32 name = r->name, list = r->list, type = r->type;
    FPath path = (r->flags & kLinkRowExtern) ? r->path : nullptr;
    FreeRow(row);
    NameUse(name, -1);
    if (list) DisposeObject(gLinkHeap, list);
    if (type) DisposeObject(gNameHeap, type);
    if (path) FDisposePath(path);
}

// ---- Buckets ----

int16 RowHash(int32 row) { return Hash(LinkNameStr(Row(row)->name)); }

void BucketPush(int16 hash, int32 row) {
    Row(row)->bucket = gBucks[hash];
    gBucks[hash] = row;
}

void BucketAppend(int16 hash, int32 row) {
    Row(row)->bucket = 0;
    int32 *link = &gBucks[hash];
    while (*link) link = &Row(*link)->bucket;
    *link = row;
}

bool BucketRemove(int16 hash, int32 row) {
    int32 *link = &gBucks[hash];
    while (*link && *link != row) link = &Row(*link)->bucket;
    if (!*link) return false;
    *link = Row(row)->bucket;
    Row(row)->bucket = 0;
    return true;
}

// ---- Chains ----

void ChainAppend(int32 *head, int32 row, int32 LinkRow::*next) {
    Row(row)->*next = 0;
    while (*head) head = &(Row(*head)->*next);
    *head = row;
}

// head is re-read through the row that holds it, since rows do not move here.
bool ChainRemove(int32 *head, int32 row, int32 LinkRow::*next) {
    while (*head && *head != row) head = &(Row(*head)->*next);
    if (!*head) return false;
    *head = Row(row)->*next;
    Row(row)->*next = 0;
    return true;
}

bool ClassHasClones(int16 index) { return index >= 0 && index < kLinkClassCount && (gPatches[index].flags & 1); }

// Calls proc(owner) once for each clone of the extern's owner (the owner's
// object word set to the clone for the call) and, when withOwn is set, once
// more for the owner's own object.
template <typename Proc>
void ForOwnerCopies(int32 externRow, bool withOwn, Proc proc) {
    const int32 owner = Row(externRow)->object ? int32(Row(externRow)->object) : 0;
    if (owner && ClassHasClones(LinkRowClass(Row(owner))) && Row(owner)->list) {
        const uintptr_t own = Row(owner)->object;
        for (int32 i = 0; i < LinkListCount(Row(owner)->list); i++) {
            Row(owner)->object = uint32(LinkListAt(Row(owner)->list, i));
            proc();
        }
        Row(owner)->object = own;
    }
    if (withOwn) proc();
}

// Binds an unbound extern (out of its bucket) to a public.
void Bind(int32 ext, int32 pub) {
    ChainAppend(&Row(pub)->chain, ext, &LinkRow::chain);
    Row(ext)->bucket = pub;
}

// Unbinds an extern from its public: it leaves the chain, is unpatched for
// every copy of its owner and waits unbound (not yet in a bucket).
void Unbind(int32 ext) {
    const int32 pub = Row(ext)->bucket;
    ChainRemove(&Row(pub)->chain, ext, &LinkRow::chain);
    LinkUnpatchProc unpatch = gPatches[LinkRowClass(Row(pub))].unpatch;
    ForOwnerCopies(ext, true, [&] { unpatch(ext, -1); });
    Row(ext)->chain = 0;
    Row(ext)->bucket = 0;
    Row(ext)->flags |= kLinkRowUnbound;
}

bool IsCodePublicClass(int16 index) { return index == kLinkQBSB || index == kLinkXFun; }

void ReleasePublicIfUnused(int32 pub) {
    if (!pub || Row(pub)->chain) return;
    const int16 cls = LinkRowClass(Row(pub));
    if (cls == kLinkQBSB) LinkReleaseCodePublic(pub);
    else if (cls == kLinkXFun) LinkReleaseXFunPublic(pub);
}

// Takes an extern away for good: out of its owner's chain, out of its
// public's chain (without unpatching: its owner goes or has no call site
// left) or its bucket, disposed; a code or library public left without
// externs is released.
void DropExtern(int32 ext, bool leaveOwner) {
    LinkRow *e = Row(ext);
    if (leaveOwner && e->object) ChainRemove(&Row(int32(e->object))->own, ext, &LinkRow::own);
    int32 pub = 0;
    if (e->flags & kLinkRowUnbound) {
        BucketRemove(RowHash(ext), ext);
    } else {
        pub = e->bucket;
        ChainRemove(&Row(pub)->chain, ext, &LinkRow::chain);
    }
    DisposeRow(ext);
    if (pub && IsCodePublicClass(LinkRowClass(Row(pub)))) ReleasePublicIfUnused(pub);
}

// Externs of an owner and class (and, unbound, of a name) among a public's
// bound externs or, without a public, in the name's bucket.
int32 FindExtern(int32 target, int16 hash, int32 ownerRow, int16 cls, int32 nameObj) {
    if (target) {
        for (int32 e = Row(target)->chain; e; e = Row(e)->chain)
            if (int32(Row(e)->object) == ownerRow && LinkRowClass(Row(e)) == cls) return e;
        return 0;
    }
    for (int32 e = gBucks[hash]; e; e = Row(e)->bucket) {
        const LinkRow *r = Row(e);
        if ((r->flags & kLinkRowExtern) && int32(r->object) == ownerRow && LinkRowClass(r) == cls &&
            r->name == nameObj)
            return e;
    }
    return 0;
}

// The link errors of a target give or take the extern's error flag.
void MarkLinkErrors(int32 ext, int32 pub) {
    if (CheckLinkErrs(pub)) {
        Row(ext)->flags |= kLinkRowError;
    } else {
        Row(ext)->flags &= ~kLinkRowError;
        Row(pub)->flags &= ~kLinkRowError;
    }
}

// Binds and patches the externs waiting in the bucket for a new public.
void Resolve(int16 hash, int32 pub) {
    for (;;) {
        int32 ext = 0;
        for (int32 e = gBucks[hash]; e; e = Row(e)->bucket) {
            const LinkRow *r = Row(e);
            if ((r->flags & kLinkRowExtern) && r->name == Row(pub)->name &&
                LinkClassKey(LinkRowClass(r)) == LinkClassKey(LinkRowClass(Row(pub)))) {
                ext = e;
                break;
            }
        }
        if (!ext) return;
        BucketRemove(hash, ext);
        Bind(ext, pub);
        MarkLinkErrors(ext, pub);
        Row(ext)->flags &= ~kLinkRowUnbound;
        LinkPatchProc patch = gPatches[LinkRowClass(Row(pub))].patch;
        patch(pub, ext, -1);
        ForOwnerCopies(ext, false, [&] { patch(pub, ext, -1); });
    }
}

// The name, interned, with its use held for the scope so that a lookup in
// a load method cannot purge it.
struct HeldName {
    int32 obj = 0;
    int16 hash = 0;
    bool created = false;
    explicit HeldName(ConstPStr name) {
        hash = FindName(name, &obj);
        if (obj) {
            created = int32(NameAt(obj)->useCount) == 0;
            NameAt(obj)->useCount = int32(NameAt(obj)->useCount) + 1;
        }
    }
    ~HeldName() { NameUse(obj, -1); }
    HeldName(const HeldName &) = delete;
    HeldName &operator=(const HeldName &) = delete;
};

// The index of the link class that a caller names in *cls; false (a broken
// invariant) when the code names no class of the table.
bool KnownClass(uint32 code, int16 *cls) {
    *cls = FindClassIdx(code);
    if (*cls >= 0 && *cls < kLinkClassCount) return true;
    DBAssert(kDBSource, __LINE__, "unknown link class");
    return false;
}

// A public row for object (with a clone list when its class keeps one),
// pushed in front of its bucket; the externs waiting for it stay unbound.
// Returns its row; 0 when memory fails (nothing changes).
int32 NewPublicRow(uintptr_t object, const HeldName &held, int16 cls, const uint8 *typeBlob, FPath path) {
    int32 type = 0, list = 0;
    if (CopyTypeBlob(typeBlob, &type) != mgNoErr) return 0;
    if (ClassHasClones(cls)) {
        list = NewObject(gLinkHeap, 20, kLinkListClass);
        if (!list) {
            if (type) DisposeObject(gNameHeap, type);
            return 0;
        }
    }
    const int32 row = AllocRow();
    if (!row) {
        if (type) DisposeObject(gNameHeap, type);
        if (list) DisposeObject(gLinkHeap, list);
        return 0;
    }
    LinkRow *r = Row(row);
    r->flags = (uint32(cls) << 24) | kLinkRowPublic;
    r->name = held.obj;
    r->object = object;
    r->list = list;
    r->type = type;
    r->path = path;
    NameUse(held.obj, 1);
    BucketPush(held.hash, row);
    return row;
}

// An unbound extern row owned by ownerRow, taking over list and path and
// holding a copy of the type blob, at the end of the owner's externs; the
// caller puts it in its bucket or binds it. Returns its row; 0 when memory
// fails (nothing changes; list and path stay the caller's).
int32 NewExternRow(int32 ownerRow, int16 cls, const HeldName &target, int32 list, const uint8 *typeBlob,
                   FPath path) {
    int32 type = 0;
    if (CopyTypeBlob(typeBlob, &type) != mgNoErr) return 0;
    const int32 row = AllocRow();
    if (!row) {
        if (type) DisposeObject(gNameHeap, type);
        return 0;
    }
    LinkRow *r = Row(row);
    r->flags = (uint32(cls) << 24) | kLinkRowExtern | kLinkRowUnbound;
    r->name = target.obj;
    r->object = uint32(ownerRow);
    r->list = list;
    r->type = type;
    r->path = path;
    NameUse(target.obj, 1);
    ChainAppend(&Row(ownerRow)->own, row, &LinkRow::own);
    return row;
}

bool gLinkerBuilt = false;

}  // namespace

// ---- Shared with linkpatch.cpp ----

ConstPStr LinkNameStr(int32 nameObject) { return nameObject ? NameAt(nameObject)->name : nullptr; }

int32 LinkListCount(int32 list) {
    if (!list) return 0;
    const int32 size = GetObjSize(gLinkHeap, list);
    const int32 count = int32(*reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*gLinkHeap) + list));
    return count < 0 || count > size / 4 - 1 ? 0 : count;
}

int32 LinkListAt(int32 list, int32 index) {
    return int32(reinterpret_cast<be32 *>(reinterpret_cast<uint8 *>(*gLinkHeap) + list)[1 + index]);
}

void LinkRemovePublicRow(int32 pub) {
    const int16 hash = RowHash(pub);
    while (Row(pub)->chain) {
        const int32 ext = Row(pub)->chain;
        Unbind(ext);
        BucketAppend(RowHash(ext), ext);
    }
    while (Row(pub)->own) {
        const int32 ext = Row(pub)->own;
        Row(pub)->own = Row(ext)->own;
        Row(ext)->own = 0;
        // A data-space reference is unpatched first, so that the clones of
        // reentrant subVIs that its slots hold are disposed of with it.
        if (LinkRowClass(Row(ext)) == kLinkVIDS && !(Row(ext)->flags & kLinkRowUnbound)) Unbind(ext);
        DropExtern(ext, false);
    }
    BucketRemove(hash, pub);
    DisposeRow(pub);
}

int32 LinkNewPublicRow(uintptr_t object, ConstPStr name, int16 classIndex, FPath path) {
    if (classIndex < 0 || classIndex >= kLinkClassCount) return 0;
    HeldName held(name);
    if (!held.obj || FindPublic(held.hash, classIndex, held.obj)) return 0;
    return NewPublicRow(object, held, classIndex, nullptr, path);
}

int32 LinkNewExternRow(int32 ownerRow, int16 classIndex, ConstPStr name, int32 list, const uint8 *typeBlob,
                       FPath path) {
    if (classIndex < 0 || classIndex >= kLinkClassCount) return 0;
    HeldName target(name);
    if (!target.obj) return 0;
    const int32 row = NewExternRow(ownerRow, classIndex, target, list, typeBlob, path);
    if (row) BucketAppend(target.hash, row);
    return row;
}

void LinkResolvePublic(int32 publicRow) { Resolve(RowHash(publicRow), publicRow); }

// ---- Public interface ----

extern "C" LinkRow *LinkRowAt(int32 row) {
    if (!gPubExtHeap || row < 0 || row >= TableHdr()->capacity) return nullptr;
    return reinterpret_cast<LinkRow *>(*gPubExtHeap) + row;
}

extern "C" MgErr LinkerPermAlloc(void) {
    if (gPatches && gBucks) return mgNoErr;
    if (!gBucks) gBucks = reinterpret_cast<int32 *>(AZNewPClr(kLinkBuckets * int32(sizeof(int32))));
    if (!gPatches)
        gPatches = reinterpret_cast<LinkClass *>(AZNewPClr(kLinkClassCount * int32(sizeof(LinkClass))));
    return gPatches && gBucks ? mgNoErr : mgErrMemFull;
}

namespace {

void NoPatch(int32, int32, int32) {}
void NoUnpatch(int32, int32) {}
int32 NoLoad(ConstPStr, FPath, FPath, int32, const uint8 *, int32) { return 0; }

// The link classes as the linker knows them: each by its code, each method
// doing nothing until the loader registers its own.
constexpr LinkClass kClasses[kLinkClassCount] = {
    {kRsrcKindQBIN, NoPatch, NoLoad, NoUnpatch, 0}, {kRsrcKindVIDS, NoPatch, NoLoad, NoUnpatch, 1},
    {kPanelHeapKind, NoPatch, NoLoad, NoUnpatch, 0}, {kRsrcKindQBSB, NoPatch, NoLoad, NoUnpatch, 0},
    {kRsrcKindGENH, NoPatch, NoLoad, NoUnpatch, 0}, {kRsrcKindQBCC, NoPatch, NoLoad, NoUnpatch, 0},
    {kRsrcKindXFun, NoPatch, NoLoad, NoUnpatch, 0}, {kRsrcKindQBPR, NoPatch, NoLoad, NoUnpatch, 0},
};
const LinkClassMethods *gClassMethods = nullptr;

}  // namespace

extern "C" void LinkSetClassMethods(const LinkClassMethods *methods) { gClassMethods = methods; }

extern "C" intptr_t InitLinker(intptr_t arg) {
    if (gLinkerBuilt) return arg;
    if (LinkerPermAlloc() != mgNoErr) return arg;
    for (int32 i = 0; i < kLinkClassCount; i++) {
        gPatches[i] = kClasses[i];
        if (!gClassMethods) continue;
        const LinkClassMethods &m = gClassMethods[i];
        if (m.patch) gPatches[i].patch = m.patch;
        if (m.load) gPatches[i].load = m.load;
        if (m.unpatch) gPatches[i].unpatch = m.unpatch;
    }
    memset(gBucks, 0, sizeof(int32) * kLinkBuckets);

    gPubExtHeap = AZNewHClr(kLinkTableInitialRows * int32(sizeof(LinkRow)));
    gNameHeap = NewObjHeap(16382, kRsrcKindNAME, kLinkBuckets * 4 + 0, kLinkBlobClass);
    gLinkHeap = NewObjHeap(32766, kRsrcKindLKHP, 0, 0);
    static const uint8 kVILib[] = "\007<vilib>";
    gVILibPseudoPath = FMakePath(nullptr, kPathAbs, kVILib, nullptr);
    if (!gPubExtHeap || !gNameHeap || !gLinkHeap || !gVILibPseudoPath) {
        if (gPubExtHeap) AZDisposeHandle(gPubExtHeap);
        if (gNameHeap) DisposeObjHeap(gNameHeap);
        if (gLinkHeap) DisposeObjHeap(gLinkHeap);
        if (gVILibPseudoPath) FDisposePath(gVILibPseudoPath);
        gPubExtHeap = nullptr;
        gNameHeap = gLinkHeap = nullptr;
        gVILibPseudoPath = nullptr;
        return arg;
    }
    LinkTableHdr *h = TableHdr();
    h->magic = kLinkTableMagic;
    h->nextFree = 1;
    h->capacity = kLinkTableInitialRows;
    h->freeCount = kLinkTableInitialRows - 1;
    memcpy(h->tag, " LINKER ", 8);
    for (int32 r = 1; r < kLinkTableInitialRows; r++) Row(r)->flags = kLinkRowFree;
    gLinkerBuilt = true;
    return arg;
}

extern "C" int16 Hash(ConstPStr name) {
    uint32 h = 0;
    for (int32 i = 0; i < PStrLen(name); i++) {
        uint8 c = name[1 + i];
        if (c >= 'A' && c <= 'Z') c = uint8(c - 'A' + 'a');
        h = h * 16 + c;
        if (h & 0xF0000000u) h = (h ^ ((h & 0xF0000000u) >> 24)) & 0x0FFFFFFFu;
    }
    return int16(h % uint32(kLinkBuckets));
}

extern "C" int16 FindClassIdx(uint32 code) {
    if (code == kRsrcKindNONE) return kLinkAny;
    for (int16 i = 0; gPatches && i < kLinkClassCount; i++)
        if (gPatches[i].code == code) return i;
    return -1;
}

namespace {

// The name object of name in its bucket (kept in PStrCmp order): *at gets
// it, or 0 with *prev and *next the objects it would stand between.
void LookUpName(ConstPStr name, int16 hash, int32 *at, int32 *prev, int32 *next) {
    *at = *prev = 0;
    int32 cur = int32(NameBuckets()[hash]);
    while (cur) {
        const int32 cmp = PStrCmp(NameAt(cur)->name, name);
        if (cmp == 0) {
            *at = cur;
            return;
        }
        if (cmp > 0) break;
        *prev = cur;
        cur = int32(NameAt(cur)->next);
    }
    *next = cur;
}

}  // namespace

extern "C" int16 FindName(ConstPStr name, int32 *nameObject) {
    const int16 hash = Hash(name);
    *nameObject = 0;
    int32 found = 0, prev = 0, cur = 0;
    LookUpName(name, hash, &found, &prev, &cur);
    if (found) {
        *nameObject = found;
        return hash;
    }
    // Copy the name first: it may lie in the name heap, which may move.
    uint8 copy[256];
    PStrCpy(copy, name);
    const int32 obj = NewObject(gNameHeap, PStrLen(copy) + 1 + kNameObjFixed, kLinkNameClass);
    if (!obj) return hash;
    NameObj *n = NameAt(obj);
    n->next = cur;
    n->useCount = 0;
    PStrCpy(n->name, copy);
    if (prev) NameAt(prev)->next = obj;
    else NameBuckets()[hash] = obj;
    *nameObject = obj;
    return hash;
}

extern "C" void PurgeName(int32 nameObject) {
    if (!nameObject) return;
    const int16 hash = Hash(NameAt(nameObject)->name);
    const int32 next = int32(NameAt(nameObject)->next);
    if (int32(NameBuckets()[hash]) == nameObject) {
        NameBuckets()[hash] = next;
    } else {
        int32 cur = int32(NameBuckets()[hash]);
        while (cur && int32(NameAt(cur)->next) != nameObject) cur = int32(NameAt(cur)->next);
        if (!cur) {
            DBAssert(kDBSource, __LINE__, "name not in its bucket");
            return;
        }
        NameAt(cur)->next = next;
    }
    DisposeObject(gNameHeap, nameObject);
}

extern "C" int32 FindPublic(int16 hash, int16 classIndex, int32 nameObject) {
    const int16 key = LinkClassKey(classIndex);
    for (int32 r = gBucks[hash]; r; r = Row(r)->bucket) {
        const LinkRow *row = Row(r);
        if (!(row->flags & kLinkRowPublic)) return 0;
        if (row->name == nameObject && LinkClassKey(LinkRowClass(row)) == key) return r;
    }
    return 0;
}

extern "C" bool PublicPresent(ConstPStr name, uint32 classCode, int32 *row) {
    if (row) *row = 0;
    const int16 cls = FindClassIdx(classCode);
    if (cls < 0 || cls >= kLinkClassCount || !gPubExtHeap) return false;
    // Only a name held by a row names a public: a name not in the heap is
    // not made only to be purged again.
    const int16 hash = Hash(name);
    int32 obj = 0, prev = 0, next = 0;
    LookUpName(name, hash, &obj, &prev, &next);
    if (!obj) return false;
    const int32 r = FindPublic(hash, cls, obj);
    if (row) *row = r;
    return r != 0;
}

extern "C" int32 AddPublic(uintptr_t object, ConstPStr name, const uint8 *typeBlob, uint32 classCode,
                           FPath path) {
    int16 cls = 0;
    if (!KnownClass(classCode, &cls)) return mgErrArg;
    HeldName held(name);
    if (!held.obj) return mgErrMemFull;
    if (FindPublic(held.hash, cls, held.obj)) return 1;
    const int32 row = NewPublicRow(object, held, cls, typeBlob, path);
    if (!row) return mgErrMemFull;
    Resolve(held.hash, row);
    return 0;
}

extern "C" int32 RemPublic(ConstPStr name, uint32 classCode) {
    int32 row = 0;
    if (!PublicPresent(name, classCode, &row)) {
        DBAssert(kDBSource, __LINE__, "RemPublic of a missing public");
        return 0;
    }
    return RemPublicRow(row);
}

extern "C" int32 RemPublicRow(int32 row) {
    const int16 cls = LinkRowClass(Row(row));
    if (cls == kLinkXFun) LinkReleaseXFunPublic(row);
    else if (cls == kLinkQBSB) LinkReleaseCodePublic(row);
    else LinkRemovePublicRow(row);
    return row;
}

extern "C" int32 AddExtern(uintptr_t ownerObject, int32 callSite, ConstPStr ownerName, uint32 ownerClass,
                           ConstPStr name, const uint8 *typeBlob, uint32 classCode, FPath callerPath,
                           FPath linkPath) {
    (void)ownerObject;
    int16 ownerCls = 0, cls = 0;
    if (!KnownClass(ownerClass, &ownerCls) || !KnownClass(classCode, &cls)) return 0;
    HeldName owner(ownerName);
    HeldName target(name);
    if (!owner.obj || !target.obj) return mgErrMemFull;
    const int32 ownerRow = FindPublic(owner.hash, ownerCls, owner.obj);
    if (!ownerRow) {
        DBAssert(kDBSource, __LINE__, "AddExtern without its owner public");
        return 0;
    }
    int32 pub = FindPublic(target.hash, cls, target.obj);
    if (!pub) {
        // The name may lie in a heap the load method moves.
        uint8 nameCopy[256];
        PStrCpy(nameCopy, name);
        if (gPatches[cls].load(nameCopy, callerPath, linkPath, ownerCls, typeBlob, 0))
            pub = FindPublic(target.hash, cls, target.obj);
    }

    int32 ext = FindExtern(pub, target.hash, ownerRow, cls, target.obj);
    int32 index = 0;
    if (!ext) {
        FPath pathCopy = linkPath;
        if (linkPath && FPathToPath(&pathCopy) != mgNoErr) return mgErrMemFull;
        if (!linkPath) pathCopy = nullptr;
        int32 list = NewObject(gLinkHeap, 18, kLinkListClass);
        if (list && ObjListInsert(gLinkHeap, &list, callSite, 0x7FFFFFFF) != mgNoErr) {
            DisposeObject(gLinkHeap, list);
            list = 0;
        }
        const int32 row = list ? NewExternRow(ownerRow, cls, target, list, typeBlob, pathCopy) : 0;
        if (!row) {
            if (list) DisposeObject(gLinkHeap, list);
            if (pathCopy) FDisposePath(pathCopy);
            return mgErrMemFull;
        }
        if (pub) Bind(row, pub);
        else BucketAppend(target.hash, row);
        ext = row;
    } else {
        int32 list = Row(ext)->list;
        const int32 found = ObjListSearch(gLinkHeap, list, callSite);
        if (found >= 0) {
            if (callSite != -1) {
                DBAssert(kDBSource, __LINE__, "call site listed twice");
                return 0;
            }
            index = found;
        } else {
            if (ObjListInsert(gLinkHeap, &list, callSite, 0x7FFFFFFF) != mgNoErr) return mgErrMemFull;
            Row(ext)->list = list;
            index = LinkListCount(list) - 1;
        }
    }
    if (!pub) return 0;
    Row(ext)->flags &= ~kLinkRowUnbound;
    MarkLinkErrors(ext, pub);
    gPatches[LinkRowClass(Row(pub))].patch(pub, ext, index);
    return 1;
}

extern "C" int32 RemExtern(uintptr_t ownerObject, int32 callSite, ConstPStr ownerName, uint32 ownerClass,
                           ConstPStr name, uint32 classCode) {
    (void)ownerObject;
    int16 ownerCls = 0, cls = 0;
    if (!KnownClass(ownerClass, &ownerCls) || !KnownClass(classCode, &cls)) return 0;
    HeldName owner(ownerName);
    HeldName target(name);
    if (!owner.obj || !target.obj) return 0;
    const int32 ownerRow = FindPublic(owner.hash, ownerCls, owner.obj);
    if (!ownerRow) return 0;
    const int32 pub = FindPublic(target.hash, cls, target.obj);
    const int32 ext = FindExtern(pub, target.hash, ownerRow, cls, target.obj);
    if (!ext) return 0;
    const int32 at = ObjListSearch(gLinkHeap, Row(ext)->list, callSite);
    if (at >= 0) {
        if (!(Row(ext)->flags & kLinkRowUnbound)) gPatches[LinkRowClass(Row(pub))].unpatch(ext, at);
        ObjListDelete(gLinkHeap, Row(ext)->list, at);
    }
    if (LinkListCount(Row(ext)->list) > 0) return 0;
    DropExtern(ext, true);
    return 1;
}

extern "C" bool CheckLinkErrs(int32 row) {
    for (int32 e = Row(row) ? Row(row)->own : 0; e; e = Row(e)->own)
        if (Row(e)->flags & (kLinkRowUnbound | kLinkRowError)) return true;
    return false;
}

extern "C" bool GetReferencedName(ConstPStr ownerName, uint32 ownerClass, int32 callSite, uint32 classCode,
                                  PStr name) {
    int32 owner = 0;
    const int16 cls = FindClassIdx(classCode);
    if (!PublicPresent(ownerName, ownerClass, &owner)) return false;
    for (int32 e = Row(owner)->own; e; e = Row(e)->own) {
        if (LinkRowClass(Row(e)) != cls) continue;
        if (ObjListSearch(gLinkHeap, Row(e)->list, callSite) >= 0) {
            PStrCpy(name, LinkNameStr(Row(e)->name));
            return true;
        }
    }
    return false;
}

// ---- Releasing the objects of code and library publics ----

void DisposeRowPath(int32 row) {
    if (Row(row)->path) FDisposePath(Row(row)->path);
    Row(row)->path = nullptr;
}

namespace {

// Removes the resource of the type and id from the application's temporary
// code-resource file when it holds one.
void RemoveTmpSubrRsrc(uint32 type, int32 id) {
    const RsrcFileRefnum file = gShellServices.tmpSubrRsrcFile();
    if (file == kNoRsrcFile) return;
    UHandle h = nullptr;
    if (RGet(file, type, id, &h) != mgNoErr || !h) return;
    if (RRemove(h, file) == mgNoErr)
        AZDisposeHandle(h);
    else
        DBPrintf("linker: resource %ld of the temporary code-resource file not removed", long(id));
}

}  // namespace

void LinkReleaseCodePublic(int32 row) {
    ExtCodeRec *rec = reinterpret_cast<ExtCodeRec *>(Row(row)->object);
    if (rec && rec->kind == QB_EXTCODE_KIND_CIN) {
        // A node's code and platform resources, as copied for it there.
        RemoveTmpSubrRsrc(kRsrcKindQBSB, int32(rec->reserved5));
        RemoveTmpSubrRsrc(kRsrcKindPLAT, int32(rec->reserved5));
    }
    if (rec && rec->kind == QB_EXTCODE_KIND_CIN && !CheckLinkErrs(row)) {
        // The node hears that it is unloaded.
        if (rec->version >= 4) {
            GetSetQBInfo(2, 0);
            auto *table = reinterpret_cast<intptr_t (**)(void)>(rec->entry);
            if (table && table[6]) table[6]();
        } else {
            rec->user[0] = 0;
            rec->user[1] = 24;
            auto *main = reinterpret_cast<intptr_t (**)(intptr_t)>(rec->entry);
            if (main && *main) CallCINSparc(*main, 0);
        }
        if (rec->reserved0) DisposeUnitAccessRec(reinterpret_cast<UnitAccessRec *>(rec->reserved0));
        rec->reserved0 = 0;
    }
    DisposeRowPath(row);
    LinkRemovePublicRow(row);
    if (rec) ReleaseExternalCode(rec);
}

void LinkReleaseXFunPublic(int32 row) {
    UHandle h = reinterpret_cast<UHandle>(Row(row)->object);
    if (h) {
        ExtFuncRec *rec = reinterpret_cast<ExtFuncRec *>(*h);
        if (rec->unitAccess) DisposeUnitAccessRec(rec->unitAccess);
        UnloadExternalLib(rec->library);
        AZDisposeHandle(h);
        Row(row)->object = 0;
    }
    DisposeRowPath(row);
    LinkRemovePublicRow(row);
}

// ---- The set of VIs in memory ----

namespace {

bool ListedCaller(UHandle vi, UHandle caller) {
    for (int32 i = 0; i < VICallerCount(vi); i++)
        if (VICallerAt(vi, i) == caller) return true;
    return false;
}

}  // namespace

// A reference bound to vi counts only when its owner was linked as a caller:
// a reference that the linker refused as recursive (vi already calls its
// owner) holds nothing, or a loop of VIs calling each other would keep
// itself in memory for ever.
extern "C" bool HasCallersOnTestSet(UHandle vi) {
    int32 pub = 0;
    const uint32 cls = VIGetKind(vi) == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN;
    if (!PublicPresent(VIGetName(vi), cls, &pub)) return false;
    for (int32 e = Row(pub)->chain; e; e = Row(e)->chain) {
        const int16 ownerCls = OwnerClass(e);
        if (ownerCls != kLinkQBIN && ownerCls != kLinkQBCC) continue;
        UHandle owner = reinterpret_cast<UHandle>(OwnerObject(e));
        if (owner && owner == gClipVI) return true;
        if (owner != vi && OnTestSet(owner) && ListedCaller(vi, owner)) return true;
    }
    return false;
}
