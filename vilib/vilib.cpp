// VI library files, the reading side: the cache of the last library opened,
// the checked directory walk, look-ups, inflation of zero-suppressed members
// into memory or a file, the listings and the application's own library.
#include "vilib/vilib.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "vilib/vilib_internal.h"
#include "platform/qbcompress.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbtime.h"

static const char kDBSource[] = "vilib";

namespace {

// The one cached library.
struct ArcCache {
    int32 depth;             // caching brackets open
    RsrcFileRefnum ref;      // kNoRsrcFile when the slot is empty
    FPath path;
    uint32 type, creator;
};
ArcCache gCachedArc;

// The application's own library (a built application's appended file).
RsrcFileRefnum gAppLib = kNoRsrcFile;
FPath gAppPath = nullptr;

// The temporary member files, one per kind: 0 'QBSB', 1 'QBCC', 2 others.
enum TempKind { kTempSub = 0, kTempCtl = 1, kTempVI = 2, kNumTempKinds = 3 };
char gTempText[kNumTempKinds][kFMaxPathText];
const char *const kTempSuffix[kNumTempKinds] = {".lsb", ".ctl", ".vi"};
const char *const kTempRemoveMsg[kNumTempKinds] = {"error removing archive.lsb: %ld",
                                                   "error removing archive.ctl: %ld",
                                                   "error removing archive.vi: %ld"};

UHandle gFileCopyBuffer = nullptr;
bool gMemoryLimitRead = false;
int32 gMemoryLimit = kVILibDefaultMemoryLimit;

TempKind TempKindOf(uint32 kind) {
    if (kind == kRsrcKindQBSB) return kTempSub;
    if (kind == kRsrcKindQBCC) return kTempCtl;
    return kTempVI;
}

void CloseCachedArc() {
    if (gCachedArc.ref != kNoRsrcFile) {
        MgErr err = RCloseFile(gCachedArc.ref);
        if (err) DBPrintf("CloseArchive: error %ld", long(err));
    }
    gCachedArc.ref = kNoRsrcFile;
    if (gCachedArc.path) FDisposePath(gCachedArc.path);
    gCachedArc.path = nullptr;
    gCachedArc.type = gCachedArc.creator = 0;
}

// A fresh path handle holding a copy of p; null when memory fails.
FPath CopyPath(FPath p) {
    FPath c = FEmptyPath(nullptr);
    if (c && FPathCpy(c, p) != mgNoErr) {
        FDisposePath(c);
        c = nullptr;
    }
    return c;
}

bool IsAppLibraryPath(FPath path) { return gAppLib != kNoRsrcFile && gAppPath && FPathCmp(path, gAppPath) == 0; }

// Opens the library at path for one operation: the application's own
// library when path names the executable, else through the cache.
// *cached tells whether CloseArchive must follow.
MgErr OpenLibraryFor(FPath path, RsrcFileRefnum *ref, bool *cached) {
    *cached = false;
    if (IsAppLibraryPath(path)) {
        *ref = gAppLib;
        return mgNoErr;
    }
    MgErr err = OpenArchive(path, ref, kRsrcOpenReadOnly, nullptr, nullptr);
    if (!err) *cached = true;
    return err;
}

// Splits a member path into a new library path and the member's name.
MgErr SplitMemberPath(FPath memberPath, FPath *lib, uint8 name[256]) {
    *lib = nullptr;
    name[0] = 0;
    if (!FIsAPath(memberPath) || FDepth(memberPath) < 1) return mgErrArg;
    if (MgErr err = FNamePtr(memberPath, name)) return err;
    FPath dir = FEmptyPath(nullptr);
    if (!dir) return mgErrMemFull;
    if (MgErr err = FDirName(memberPath, dir)) {
        FDisposePath(dir);
        return err;
    }
    *lib = dir;
    return mgNoErr;
}

// Twelve hexadecimal digits nobody can guess, from the system's random
// source; from the clock and a counter only when that fails (the name is
// then still created exclusively).
void UnguessableDigits(char out[13]) {
    static uint32 counter = 0;
    uint8 bytes[6];
    if (fsys::Getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        uint32 a = MilliSecs(), b = ++counter * 2654435761u;
        memcpy(bytes, &a, 3);
        memcpy(bytes + 3, &b, 3);
    }
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 6; i++) {
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 15];
    }
    out[12] = 0;
}

// The kind's temporary member file as text: "uarc<pid>.<digits><suffix>" in
// the temporary folder, its name fixed on first use.
MgErr TempMemberText(TempKind k, const char **text) {
    if (!gTempText[k][0]) {
        char dir[kFMaxPathText];
        if (MgErr err = gPlatformHooks.tmpDir(dir, int32(sizeof dir))) return err;
        char digits[13];
        UnguessableDigits(digits);
        int n = snprintf(gTempText[k], sizeof gTempText[k], "%s/uarc%ld.%s%s", dir, long(getpid()), digits,
                         kTempSuffix[k]);
        if (n < 0 || size_t(n) >= sizeof gTempText[k]) {
            gTempText[k][0] = 0;
            return mgErrArg;
        }
    }
    *text = gTempText[k];
    return mgNoErr;
}

// Inflates everything the decoder has left into file, a piece at a time.
MgErr InflateToFile(ZSDecoder *dec, File file) {
    UHandle buf = nullptr;
    if (MgErr err = VILibCopyBuffer(&buf)) return err;
    for (;;) {
        size_t got = ZSDecodePiece(dec, *buf, size_t(kVILibCopyBufferSize));
        if (!got) return mgNoErr;
        if (MgErr err = FMWrite(file, int32(got), nullptr, *buf)) return err;
    }
}

// Opens an inflated member's file as a read-only resource file, or closes
// it when no refnum is wanted.
MgErr HandOverFile(File file, RsrcFileRefnum *out) {
    if (out) return ROpenFileRefnum(file, kRsrcOpenReadOnly, out, nullptr, nullptr, nullptr);
    return FMClose(file);
}

// ---- Listing ----

struct ListItem {
    const uint8 *name;
    int32 flags;     // the flags word: the top-level bit or 3
    uint32 kind;
    int32 id;
    int32 index;     // directory position, which breaks ties
};

int32 CompareItems(const void *a, const void *b, void *context) {
    const ListItem *x = static_cast<const ListItem *>(a), *y = static_cast<const ListItem *>(b);
    int32 mode = *static_cast<int32 *>(context);
    if (mode == kVILibSortTopLevelFirst || mode == kVILibSortTopLevelLast) {
        bool tx = (x->flags & kVILibTopLevel) != 0, ty = (y->flags & kVILibTopLevel) != 0;
        if (tx != ty) return (tx == (mode == kVILibSortTopLevelFirst)) ? -1 : 1;
    }
    int32 c = PStrCmp(x->name, y->name);
    if (c) return c;
    return x->index < y->index ? -1 : (x->index > y->index ? 1 : 0);
}

MgErr SetSize(UHandle h, int32 size) {
    return IsAZHandle(h) ? AZSetHandleSize(h, size) : DSSetHandleSize(h, size);
}

// The body of both listings; words is 2 (pairs) or 3 (triples).
MgErr ArcDirList(RsrcFileRefnum ref, CPStrHandle names, UHandle words, int32 perMember, int32 sortMode,
                 UHandle positions) {
    if (!names) return mgErrArg;
    UHandle dirH = nullptr;
    int32 count = 0;
    if (MgErr err = VILibGetDir(ref, &dirH, &count)) return err;
    // The listing's working copy; the directory does not move while it is
    // used, since nothing resizes it.
    UHandle itemsH = AZNewHandle(int32(sizeof(ListItem)) * (count ? count : 1));
    if (!itemsH) return mgErrMemFull;
    ListItem *items = reinterpret_cast<ListItem *>(*itemsH);
    const uint8 *dir = *dirH;
    size_t off = sizeof(VILibDirHeader);
    int64 nameBytes = 0;
    for (int32 i = 0; i < count; i++) {
        const VILibDirEntry *e = reinterpret_cast<const VILibDirEntry *>(dir + off);
        items[i] = ListItem{VILibDirEntryName(e), (int32(e->flags) & kVILibTopLevel) | 3, uint32(e->kind),
                            int32(e->id), i};
        nameBytes += 1 + VILibDirEntryName(e)[0];
        off = VILibNextEntry(dir, off);
    }
    if (sortMode != kVILibSortNone) QSortEx(items, count, int32(sizeof(ListItem)), CompareItems, &sortMode);

    MgErr err = SetSize(reinterpret_cast<UHandle>(names), int32(sizeof(int32) + nameBytes));
    if (!err && words) err = SetSize(words, int32(sizeof(int32)) * perMember * count);
    if (!err && positions) err = SetSize(positions, int32(2 * sizeof(int16)) * count);
    if (err) {
        AZDisposeHandle(itemsH);
        return mgErrMemFull;
    }
    items = reinterpret_cast<ListItem *>(*itemsH);
    (*names)->cnt = count;
    uint8 *p = (*names)->str;
    for (int32 i = 0; i < count; i++) {
        memcpy(p, items[i].name, size_t(items[i].name[0]) + 1);
        p += items[i].name[0] + 1;
        if (words) {
            int32 w[3] = {items[i].flags, int32(items[i].kind), items[i].id};
            memcpy(*words + size_t(i) * perMember * sizeof(int32), w, size_t(perMember) * sizeof(int32));
        }
        if (positions) {
            // The directory holds no palette position.
            int16 pos[2] = {-1, -1};
            memcpy(*positions + size_t(i) * sizeof pos, pos, sizeof pos);
        }
    }
    AZDisposeHandle(itemsH);
    return mgNoErr;
}

}  // namespace

// ---- Shared with the writing side ----

MgErr VILibCheckDir(const uint8 *dir, size_t size, int32 *count) {
    if (count) *count = 0;
    if (!dir || size < sizeof(VILibDirHeader)) return mgErrRsrcFileNotFound;
    int32 n = reinterpret_cast<const VILibDirHeader *>(dir)->count;
    // Every entry takes at least 36 bytes, so the count is bounded first.
    if (n < 0 || size_t(n) > (size - sizeof(VILibDirHeader)) / VILibDirEntrySize(0))
        return mgErrRsrcFileNotFound;
    size_t off = sizeof(VILibDirHeader);
    for (int32 i = 0; i < n; i++) {
        if (size - off < sizeof(VILibDirEntry) + 1) return mgErrRsrcFileNotFound;
        size_t len = dir[off + sizeof(VILibDirEntry)];
        if (size - off < VILibDirEntrySize(len)) return mgErrRsrcFileNotFound;
        off += VILibDirEntrySize(len);
    }
    if (count) *count = n;
    return mgNoErr;
}

size_t VILibNextEntry(const uint8 *dir, size_t offset) {
    return offset + VILibDirEntrySize(dir[offset + sizeof(VILibDirEntry)]);
}

size_t VILibFindEntry(const uint8 *dir, size_t size, ConstPStr name, int32 *index) {
    if (index) *index = -1;
    int32 count = 0;
    if (!name || VILibCheckDir(dir, size, &count)) return 0;
    size_t off = sizeof(VILibDirHeader);
    for (int32 i = 0; i < count; i++) {
        if (PStrEqual(VILibDirEntryName(reinterpret_cast<const VILibDirEntry *>(dir + off)), name)) {
            if (index) *index = i;
            return off;
        }
        off = VILibNextEntry(dir, off);
    }
    return 0;
}

MgErr VILibGetDir(RsrcFileRefnum ref, UHandle *dir, int32 *count) {
    *dir = nullptr;
    *count = 0;
    UHandle h = nullptr;
    if (MgErr err = RGet(ref, kVILibDirType, kVILibDirId, &h)) return err;
    int32 size = AZGetHandleSize(h);
    if (size < 0) return mgErrRsrcFileNotFound;
    if (MgErr err = VILibCheckDir(*h, size_t(size), count)) return err;
    *dir = h;
    return mgNoErr;
}

MgErr VILibCopyBuffer(UHandle *buf) {
    if (!gFileCopyBuffer) gFileCopyBuffer = AZNewHandle(kVILibCopyBufferSize);
    *buf = gFileCopyBuffer;
    return gFileCopyBuffer ? mgNoErr : mgErrMemFull;
}

int32 VILibMemoryLimit(void) {
    if (!gMemoryLimitRead) {
        static const uint8 kKey[] = "\x1cmaxVISizeForMemoryUncompress";
        int32 v = 0;
        gMemoryLimit = CfgGetDefault(cfgTypeInt, kKey, &v) == mgNoErr ? v : kVILibDefaultMemoryLimit;
        gMemoryLimitRead = true;
    }
    return gMemoryLimit;
}

/*
 * VILibInflateMember --
 *     A member shorter than the memory limit that is wanted open goes to a
 *     handle in one pass; anything else to a file in pieces of the copy
 *     buffer. The kind's temporary file is never written in place: a new one
 *     is made beside it and renamed over it, so nobody's file or link under
 *     that name is written through and a failed write keeps the last member.
 */
MgErr VILibInflateMember(UHandle member, FPath dest, RsrcFileRefnum *out, uint32 kind) {
    if (out) *out = kNoRsrcFile;
    if (!member) return mgErrArg;
    int32 size = AZGetHandleSize(member);
    ZSDecoder dec;
    if (size < 0) return mgErrRsrcFileNotFound;
    if (MgErr err = ZSDecoderInit(&dec, *member, size_t(size))) return err;
    if (dec.length == 0) return mgErrRsrcFileNotFound;

    if (out && int64(dec.length) < int64(VILibMemoryLimit())) {
        if (UHandle image = AZNewHandle(int32(dec.length))) {
            // The member's block does not move while another is allocated.
            ZSDecodePiece(&dec, *image, dec.length);
            MgErr err = ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, out, nullptr, nullptr, image);
            if (err) AZDisposeHandle(image);
            return err;
        }
    }
    UHandle buf = nullptr;
    if (MgErr err = VILibCopyBuffer(&buf)) return err;

    if (dest) {
        File file = nullptr;
        if (MgErr err = FCreateAlways(&file, dest, FGetDefPerm(0666), openReadWrite, denyNeither, nullptr))
            return err;
        if (MgErr err = InflateToFile(&dec, file)) {
            FSetEOF(file, 0);
            FMClose(file);
            return err;
        }
        return HandOverFile(file, out);
    }

    const char *text = nullptr;
    if (MgErr err = TempMemberText(TempKindOf(kind), &text)) return err;
    FReplacement r = nullptr;
    if (MgErr err = FReplaceBegin(text, 0600, &r)) return err;
    if (MgErr err = InflateToFile(&dec, FReplaceFile(r))) {
        FReplaceAbandon(r);
        return err;
    }
    File file = nullptr;
    if (MgErr err = FReplaceCommit(r, out ? &file : nullptr)) return err;
    return out ? HandOverFile(file, out) : mgNoErr;
}

void VILibTempMemberText(uint32 kind, char *buf) { strcpy(buf, gTempText[TempKindOf(kind)]); }
RsrcFileRefnum VILibCachedRefnum(void) { return gCachedArc.ref; }
int32 VILibCachingDepth(void) { return gCachedArc.depth; }

// ---- Opening and the cache ----

extern "C" MgErr OpenArchive(FPath path, RsrcFileRefnum *ref, int32 mode, uint32 *type, uint32 *creator) {
    QB_ASSERT(mode == kRsrcOpenReadOnly);
    if (ref) *ref = kNoRsrcFile;
    if (type) *type = 0;
    if (creator) *creator = 0;
    if (!ref || mode != kRsrcOpenReadOnly || !FIsAPath(path)) return mgErrArg;
    if (gCachedArc.ref == kNoRsrcFile || FPathCmp(gCachedArc.path, path) != 0) {
        CloseCachedArc();
        FPath copy = CopyPath(path);
        if (!copy) return mgErrMemFull;
        RsrcFileRefnum r = kNoRsrcFile;
        uint32 t = 0, c = 0;
        if (MgErr err = ROpenFile(path, kRsrcOpenReadOnly, &r, &t, &c)) {
            FDisposePath(copy);
            return err;
        }
        if (t != kVILibFileType) {
            RCloseFile(r);
            FDisposePath(copy);
            return mgErrArg;
        }
        gCachedArc.ref = r;
        gCachedArc.path = copy;
        gCachedArc.type = t;
        gCachedArc.creator = c;
    }
    *ref = gCachedArc.ref;
    if (type) *type = gCachedArc.type;
    if (creator) *creator = gCachedArc.creator;
    return mgNoErr;
}

extern "C" MgErr CloseArchive(RsrcFileRefnum ref) {
    if (gCachedArc.depth > 0 || ref == kNoRsrcFile || ref != gCachedArc.ref) return mgNoErr;
    MgErr err = RCloseFile(gCachedArc.ref);
    gCachedArc.ref = kNoRsrcFile;
    CloseCachedArc();
    return err;
}

extern "C" void StartArcCaching(void) { gCachedArc.depth++; }

extern "C" void StopArcCaching(void) {
    QB_ASSERT(gCachedArc.depth > 0);
    if (gCachedArc.depth <= 0) return;
    if (--gCachedArc.depth == 0) CloseCachedArc();
}

// ---- Looking members up ----

namespace {

// The directory entry of member name in an open library; it points into the
// library's loaded directory and holds until that changes.
// Returns: mgNoErr and *entry; mgErrFileNotFound when there is no such
// member; VILibGetDir's errors.
MgErr FindEntry(RsrcFileRefnum ref, ConstPStr name, const VILibDirEntry **entry) {
    UHandle dir = nullptr;
    int32 count = 0;
    if (MgErr err = VILibGetDir(ref, &dir, &count)) return err;
    size_t off = VILibFindEntry(*dir, size_t(AZGetHandleSize(dir)), name, nullptr);
    if (!off) return mgErrFileNotFound;
    *entry = reinterpret_cast<const VILibDirEntry *>(*dir + off);
    return mgNoErr;
}

}  // namespace

extern "C" MgErr FileInArcRefNum(RsrcFileRefnum ref, ConstPStr name, uint32 *kind, int32 *id, int32 *version) {
    if (kind) *kind = 0;
    if (id) *id = -1;
    if (version) *version = 0;
    if (!name) return mgErrArg;
    const VILibDirEntry *e = nullptr;
    if (MgErr err = FindEntry(ref, name, &e)) return err;
    if (kind) *kind = e->kind;
    if (id) *id = e->id;
    if (version) *version = e->version;
    return mgNoErr;
}

extern "C" MgErr FileInArchive(FPath path, ConstPStr name, uint32 *kind) {
    if (kind) *kind = 0;
    if (gAppLib != kNoRsrcFile) {
        MgErr err = FileInArcRefNum(gAppLib, name, kind, nullptr, nullptr);
        if (err != mgErrFileNotFound) return err;
    }
    RsrcFileRefnum ref = kNoRsrcFile;
    bool cached = false;
    if (MgErr err = OpenLibraryFor(path, &ref, &cached)) return err;
    MgErr err = FileInArcRefNum(ref, name, kind, nullptr, nullptr);
    if (cached) CloseArchive(ref);
    return err;
}

namespace {

MgErr EntryInfo(RsrcFileRefnum ref, ConstPStr name, int32 info[4]) {
    const VILibDirEntry *e = nullptr;
    if (MgErr err = FindEntry(ref, name, &e)) return err;
    info[0] = int32(uint32(e->kind));
    info[1] = int32(kVILibCreator);
    info[2] = int32(uint32(e->createDate));
    info[3] = int32(uint32(e->modDate));
    return mgNoErr;
}

}  // namespace

extern "C" MgErr ArcGetInfo(FPath memberPath, int32 info[4]) {
    if (!info) return mgErrArg;
    memset(info, 0, 4 * sizeof(int32));
    FPath lib = nullptr;
    uint8 name[256];
    MgErr err = SplitMemberPath(memberPath, &lib, name);
    if (err) return err == mgErrArg ? mgErrArg : mgErrMemFull;
    if (gAppLib != kNoRsrcFile) {
        err = EntryInfo(gAppLib, name, info);
        if (err != mgErrFileNotFound) {
            FDisposePath(lib);
            return err;
        }
    }
    RsrcFileRefnum ref = kNoRsrcFile;
    bool cached = false;
    err = OpenLibraryFor(lib, &ref, &cached);
    if (!err) {
        err = EntryInfo(ref, name, info);
        if (cached) CloseArchive(ref);
    }
    FDisposePath(lib);
    return err;
}

// ---- Inflating ----

extern "C" MgErr ArchiveExtractResource(RsrcFileRefnum ref, ConstPStr name, FPath dest, RsrcFileRefnum *out,
                                        uint32 kind) {
    if (out) *out = kNoRsrcFile;
    if (!name) return mgErrArg;
    UHandle member = nullptr;
    if (MgErr err = RGetNamed(ref, kVILibMemberType, name, &member)) return err;
    MgErr err = VILibInflateMember(member, dest, out, kind);
    // A member added and not yet written stays with the library.
    uint32 attrs = 0;
    if (RGetAttrs(member, &attrs) == mgNoErr && !(attrs & kRsrcAttrChanged)) RRelease(member);
    return err;
}

extern "C" MgErr ArchiveExtractFile(FPath memberPath, FPath dest, RsrcFileRefnum *out, uint32 *kind, int16 *pos) {
    if (out) *out = kNoRsrcFile;
    if (kind) *kind = 0;
    FPath lib = nullptr;
    uint8 name[256];
    MgErr err = SplitMemberPath(memberPath, &lib, name);
    if (err) return err;
    RsrcFileRefnum ref = kNoRsrcFile;
    bool cached = false;
    err = OpenLibraryFor(lib, &ref, &cached);
    FDisposePath(lib);
    if (err) return err;
    uint32 k = 0;
    err = FileInArcRefNum(ref, name, &k, nullptr, nullptr);
    if (!err) err = ArchiveExtractResource(ref, name, dest, out, k);
    if (cached) CloseArchive(ref);
    if (err) return err;
    if (kind) *kind = k;
    if (pos) pos[0] = pos[1] = -1;
    return mgNoErr;
}

// ---- Listing ----

extern "C" MgErr ArcRefNumDirList(RsrcFileRefnum ref, CPStrHandle names, UHandle triples, int32 sortMode,
                                  UHandle positions) {
    return ArcDirList(ref, names, triples, 3, sortMode, positions);
}

extern "C" MgErr ArchiveDirList2(FPath path, CPStrHandle names, UHandle pairs, int32 sortMode, UHandle positions,
                                 int32 /*unused*/) {
    RsrcFileRefnum ref = kNoRsrcFile;
    bool cached = false;
    if (MgErr err = OpenLibraryFor(path, &ref, &cached)) return err;
    MgErr err = ArcDirList(ref, names, pairs, 2, sortMode, positions);
    if (cached) CloseArchive(ref);
    return err;
}

extern "C" MgErr ArchiveDirList(FPath path, CPStrHandle names, UHandle pairs, int32 sortMode, UHandle positions) {
    return ArchiveDirList2(path, names, pairs, sortMode, positions, 0);
}

extern "C" bool IsReadableArchive(FPath path) {
    uint32 type = 0;
    return RGetFileType(path, &type, nullptr) == mgNoErr && type == kVILibFileType;
}

// ---- The application's own library and the end ----

extern "C" MgErr OpenAppLibrary(void) {
    if (gAppLib != kNoRsrcFile || !IsBoundApp()) return mgNoErr;
    char text[kFMaxPathText];
    if (MgErr err = FAppCStr(text)) return err;
    FPath path = nullptr;
    if (MgErr err = FTextToPath(text, int32(strlen(text)), &path)) return err;
    RsrcFileRefnum ref = kNoRsrcFile;
    if (MgErr err = ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr)) {
        FDisposePath(path);
        return err;
    }
    gAppLib = ref;
    gAppPath = path;
    return mgNoErr;
}

extern "C" RsrcFileRefnum AppLibraryRefnum(void) { return gAppLib; }

extern "C" void CloseAppLibrary(void) {
    if (gAppLib != kNoRsrcFile) RCloseFile(gAppLib);
    gAppLib = kNoRsrcFile;
    if (gAppPath) FDisposePath(gAppPath);
    gAppPath = nullptr;
}

extern "C" void CleanUpArchive(void) {
    QB_ASSERT(gCachedArc.ref == kNoRsrcFile);
    CloseCachedArc();
    for (int k = 0; k < kNumTempKinds; k++) {
        if (!gTempText[k][0]) continue;
        FPath p = nullptr;
        if (FTextToPath(gTempText[k], int32(strlen(gTempText[k])), &p) == mgNoErr) {
            MgErr err = FRemove(p);
            if (err && err != mgErrFileNotFound) DBPrintf(kTempRemoveMsg[k], long(err));
            FDisposePath(p);
        }
        gTempText[k][0] = 0;
    }
    if (gFileCopyBuffer) AZDisposeHandle(gFileCopyBuffer);
    gFileCopyBuffer = nullptr;
}
