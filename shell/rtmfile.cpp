// Run-time menu files and 'RTMN' resources: OpenRTMFile and IsRTMFile check
// a file, LoadRTMenuData and LoadRTMenuDataFromRsrc read descriptions (the
// old form converted on the way), and the cached application-menu
// description answers tag look-ups.
#include "shell/rtmfile.h"

#include <cstring>

#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/folders.h"
#include "shell/shellservices.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdtable.h"
#include "vilib/vilib.h"
#include "windows/fontmgr.h"

namespace {
constexpr char kRTMSignature[] = "Run-Time Menu";
static_assert(sizeof(kRTMSignature) - 1 == kRTMSignatureLength);

// The description and the old form's entries, as the type system reads them.
constexpr auto kDescType =
    QB_TD_NOTATION("{i32, {i32, i32, i32}, []{u32, string, string, i32, u32, string}}");
constexpr auto kOldType = QB_TD_NOTATION("[]{u32, string, string, u32, string}");
constexpr auto kOldEntryType = QB_TD_NOTATION("{u32, string, string, u32, string}");

ConstTDPtr DescTD() { return reinterpret_cast<ConstTDPtr>(kDescType.bytes); }
ConstTDPtr OldTD() { return reinterpret_cast<ConstTDPtr>(kOldType.bytes); }

// The cached description of the application menu bar.
RTMenuData *gAppMenuDesc = nullptr;

// A description block owned for one scope.
struct OwnedDesc {
    RTMenuData *d = nullptr;
    ~OwnedDesc() {
        if (d) RTMenuDataDispose(d);
    }
    RTMenuData *Release() {
        RTMenuData *r = d;
        d = nullptr;
        return r;
    }
};

// A DS handle owned for one scope.
struct OwnedDSHandle {
    UHandle h = nullptr;
    ~OwnedDSHandle() {
        if (h) DSDisposeHandle(h);
    }
};

// A file closed at the end of the scope.
struct OwnedFile {
    File f = nullptr;
    ~OwnedFile() {
        if (f) FMClose(f);
    }
};

// A file removed (and its path disposed) at the end of the scope.
struct RemovedFile {
    FPath p = nullptr;
    ~RemovedFile() {
        if (!p) return;
        FRemove(p);
        FDisposePath(p);
    }
};

RTMenuData *NewDesc() {
    return reinterpret_cast<RTMenuData *>(DSNewPClr(int32(sizeof(RTMenuData))));
}

// Levels must start at the bar (0), grow by at most one from an entry to
// the next and stay within kRTMMaxLevel: the builders nest one menu per
// level and rely on a well-nested list.
bool LevelsWellNested(RTMenuItemListHandle entries) {
    const int32 n = RTMEntryCount(entries);
    uint32 previous = 0;
    for (int32 i = 0; i < n; i++) {
        const uint32 level = (*entries)->items[i].level;
        if (i == 0 ? level != 0 : (level > previous + 1 || level > kRTMMaxLevel)) return false;
        previous = level;
    }
    return true;
}

// The tag of an entry as a Pascal string (cut at 255 bytes).
void EntryTag(const RTMenuItem &item, PStr out) {
    out[0] = 0;
    LStrHandle tag = reinterpret_cast<LStrHandle>(item.tag.get());
    if (tag && *tag) LToPStr(*tag, out);
}

// A temporary file in the program's private folder, made exclusively with
// mode 0600 under a name nobody can foresee; *path its path.
MgErr MakePrivateTempFile(FPath *path) {
    *path = nullptr;
    const char *folder = AppTmpFolderText();
    if (!folder || !*folder) return mgErrFileNotFound;
    OwnedPath shared(FTmpName("qbm%ld.rtm", nullptr));
    if (!shared.p) return mgErrMemFull;
    uint8 name[256];
    if (MgErr err = FNamePtr(shared.p, name)) return err;
    FPath p = nullptr;
    if (MgErr err = FTextToPath(folder, int32(strlen(folder)), &p)) return err;
    OwnedPath owned(p);
    if (MgErr err = FAppendName(p, name)) return err;
    File f = nullptr;
    if (MgErr err = FCreate(&f, p, 0600, openReadWrite, denyNeither, nullptr)) return err;
    FMClose(f);
    owned.p = nullptr;
    *path = p;
    return mgNoErr;
}

// Reads the description from the open file (positioned at its data).
MgErr ReadRTMData(File f, uint32 version, int32 dataLength, RTMenuData **desc) {
    if (dataLength < 0) return mgErrEOF;
    OwnedDSHandle flat;
    flat.h = DSNewHandle(dataLength + 4);
    if (!flat.h) {
        DBPrintf("RTM Error: Can't get memory for flat menu");
        return mgErrMemFull;
    }
    StoreI32(*flat.h, dataLength);
    if (MgErr err = FMRead(f, dataLength, nullptr, *flat.h + 4)) {
        DBPrintf("RTM Error: Error reading rtm file");
        return err;
    }
    return UnflattenRTMenuData(flat.h, version, desc);
}

}  // namespace

extern "C" MgErr OpenRTMFile(FPath path, File *file, uint32 *version, int32 *dataLength) {
    if (!file) return mgErrArg;
    *file = nullptr;
    File fd = nullptr;
    MgErr err = FMOpen(&fd, path, openReadOnly, denyNeither);
    if (err) {
        DBPrintf("RTM Error: Unable to open rtm file");
        return err;
    }
    int32 size = 0;
    uint8 signature[256];
    ube32 stored;
    const char *failure = "RTM Error: Unable to get rtm file info";
    err = FGetEOF(fd, &size);
    if (!err) {
        failure = "RTM Error:: Error reading run time menu file signature size";
        err = FMRead(fd, 1, nullptr, signature);
    }
    if (!err) {
        failure = "RTM Error:: Error reading run time menu file signature";
        err = FMRead(fd, signature[0], nullptr, signature + 1);
    }
    if (!err && (signature[0] != kRTMSignatureLength ||
                 memcmp(signature + 1, kRTMSignature, kRTMSignatureLength) != 0)) {
        failure = "RTM Error: Signature match failed, not a rtm file";
        err = kRTMErrBadSignature;
    }
    if (!err) {
        failure = "RTM Error: Error reading rtm file version";
        err = FMRead(fd, int32(sizeof stored), nullptr, &stored);
    }
    if (err) {
        DBPrintf("%s", failure);
        FMClose(fd);
        return err;
    }
    if (version) *version = stored;
    if (dataLength) *dataLength = size - kRTMDataOffset;
    *file = fd;
    return mgNoErr;
}

extern "C" bool IsRTMFile(FPath path) {
    File fd = nullptr;
    if (OpenRTMFile(path, &fd, nullptr, nullptr) != mgNoErr) return false;
    FMClose(fd);
    return true;
}

extern "C" MgErr LoadRTMenuData(FPath path, RTMenuData **desc) {
    if (!desc) return mgErrArg;
    *desc = nullptr;
    if (!path) return mgErrArg;
    uint8 name[256];
    if (MgErr err = FNamePtr(path, name)) return err;
    // Where the description is read from: the path itself, or a member
    // extracted into a private file that goes again on every way out.
    RemovedFile extract;
    FPath readFrom = nullptr;
    OwnedPath copy;
    if (IsBoundApp() && gState[kAppStateVILib]) {
        FPath temp = nullptr;
        if (MakePrivateTempFile(&temp) == mgNoErr) {
            extract.p = temp;
            if (ArchiveExtractResource(RsrcFileRefnum(gState[kAppStateVILib]), name, temp, nullptr, 0) ==
                mgNoErr)
                readFrom = temp;
        }
    }
    if (!readFrom) {
        OwnedPath folder(FEmptyPath(nullptr));
        if (!folder.p) return mgErrMemFull;
        if (MgErr err = FDirName(path, folder.p)) {
            DBPrintf("RTM Error: path manipulation failed");
            return err;
        }
        if (FExists(folder.p) == 1) {
            // The path runs through a VI library: the file is its member.
            if (!extract.p) {
                FPath temp = nullptr;
                if (MgErr err = MakePrivateTempFile(&temp)) {
                    DBPrintf("RTM Error: Unable to open rtm file from archive");
                    return err;
                }
                extract.p = temp;
            }
            if (MgErr err = ArchiveExtractFile(path, extract.p, nullptr, nullptr, nullptr)) {
                DBPrintf("RTM Error: Unable to open rtm file from archive");
                return err;
            }
            readFrom = extract.p;
        } else {
            OwnedPath made = OwnedPath::Copy(path);
            copy.p = made.p;
            made.p = nullptr;
            if (!copy.p) {
                DBPrintf("RTM Error: path copy");
                return mgErrMemFull;
            }
            readFrom = copy.p;
        }
    }
    OwnedFile file;
    uint32 version = 0;
    int32 length = 0;
    if (MgErr err = OpenRTMFile(readFrom, &file.f, &version, &length)) return err;
    return ReadRTMData(file.f, version, length, desc);
}

extern "C" MgErr LoadRTMenuDataFromRsrc(RsrcFileRefnum ref, int32 id, RTMenuData **desc) {
    if (!desc) return mgErrArg;
    *desc = nullptr;
    const RsrcFileRefnum app = RsrcFileRefnum(gState[kAppStateResFile]);
    UHandle text = nullptr;
    MgErr err = RGetString(app, kRTMNMissingStrID, &text);
    if (err) return err;
    OwnedDSHandle flat;
    UHandle h = nullptr;
    if ((err = RGetDetached(ref, kRsrcKindRTMN, id, &h)) != mgNoErr) {
        uint8 message[256];
        message[0] = 0;
        if (text && *text) {
            const int32 n = std::min<int32>(AZGetHandleSize(text), 256);
            if (n > 0) memcpy(message, *text, size_t(std::min<int32>(n, int32((*text)[0]) + 1)));
        }
        gAppManagers.oneButtonAlert(message);
        return err;
    }
    // The resource's handle becomes a string of its bytes behind the
    // version word, in the data zone the type system reads strings from.
    const int32 size = AZGetHandleSize(h);
    if (size < 4) {
        AZDisposeHandle(h);
        return kRTMErrMalformed;
    }
    const uint32 version = *reinterpret_cast<const ube32 *>(*h);
    flat.h = DSNewHandle(size);
    if (!flat.h) {
        AZDisposeHandle(h);
        return mgErrMemFull;
    }
    StoreI32(*flat.h, size - 4);
    memcpy(*flat.h + 4, *h + 4, size_t(size - 4));
    AZDisposeHandle(h);
    return UnflattenRTMenuData(flat.h, version, desc);
}

extern "C" MgErr UnflattenRTMenuData(UHandle flat, uint32 version, RTMenuData **desc) {
    if (!desc) return mgErrArg;
    *desc = nullptr;
    OwnedDesc made;
    if (version == kRTMVersionOld1 || version == kRTMVersionOld) {
        if (MgErr err = ConvertOldRTMenuData(flat, &made.d)) return err;
    } else if (version == kRTMVersionCurrent) {
        made.d = NewDesc();
        if (!made.d) return mgErrMemFull;
        if (InflateDefData(DescTD(), reinterpret_cast<UPtr>(made.d))) return mgErrMemFull;
        if (!flat || UnFlattenQBStr(flat, DescTD(), reinterpret_cast<UPtr>(made.d), 0) != mgNoErr)
            return kRTMErrMalformed;
        made.d->editorFlags &= 0xFFFF;
    } else {
        DBPrintf("RTM Error : Unknown rtm file version");
        return kRTMErrUnknownVersion;
    }
    if (!LevelsWellNested(RTMEntries(made.d))) return kRTMErrMalformed;
    PrepareRTMenuItems(made.d);
    *desc = made.Release();
    return mgNoErr;
}

extern "C" MgErr ConvertOldRTMenuData(UHandle flat, RTMenuData **desc) {
    if (!desc) return mgErrArg;
    *desc = nullptr;
    // The old array, read into a value of its own type.
    HandleSlot old{};
    if (InflateDefData(OldTD(), reinterpret_cast<UPtr>(&old))) {
        DeflateData(OldTD(), reinterpret_cast<UPtr>(&old), reinterpret_cast<UPtr>(&old + 1));
        return mgErrMemFull;
    }
    struct OldGuard {
        HandleSlot *slot;
        ~OldGuard() { DeflateData(OldTD(), reinterpret_cast<UPtr>(slot), reinterpret_cast<UPtr>(slot + 1)); }
    } oldGuard{&old};
    if (!flat || UnFlattenQBStr(flat, OldTD(), reinterpret_cast<UPtr>(&old), 0) != mgNoErr)
        return kRTMErrMalformed;
    const int32 oldSize = DataSize(reinterpret_cast<ConstTDPtr>(kOldEntryType.bytes));
    UHandle oldH = old.get();
    const int32 n = oldH ? LoadI32(*oldH) : 0;

    OwnedDesc made;
    made.d = NewDesc();
    if (!made.d) return mgErrMemFull;
    made.d->editorFlags = 0x10000;
    made.d->langVersion = int32(kAppBCDVersion);
    TGetCharSetInfo(-1, &made.d->charSetKind, &made.d->charSetFlag);
    UHandle list = DSNewHClr(int32(offsetof(RTMenuItemList, items)) + n * int32(sizeof(RTMenuItem)));
    if (!list) return mgErrMemFull;
    made.d->entries = list;
    StoreI32(*list, n);
    // Each old entry: level, name, tag, flags, shortcut; the strings move
    // over to the new entry and are cleared in the old.
    for (int32 i = 0; i < n; i++) {
        UPtr src = *oldH + 4 + i * oldSize;
        RTMenuItem *dst = &reinterpret_cast<RTMenuItemList *>(*list)->items[i];
        auto *words = reinterpret_cast<HandleSlot *>(src);
        memcpy(&dst->level, src, 4);
        dst->name = words[1];
        dst->tag = words[2];
        memcpy(&dst->flags, src + 12, 4);
        dst->shortcut = words[4];
        dst->hash = 0;
        words[1] = nullptr;
        words[2] = nullptr;
        words[4] = nullptr;
    }
    *desc = made.Release();
    return mgNoErr;
}

extern "C" void PrepareRTMenuItems(RTMenuData *desc) {
    RTMenuItemListHandle entries = RTMEntries(desc);
    const int32 n = RTMEntryCount(entries);
    for (int32 i = 0; i < n; i++) {
        RTMenuItem &item = (*entries)->items[i];
        item.flags &= ~kRTMItemEditorBits;
        uint8 tag[256];
        EntryTag(item, tag);
        item.hash = int32(Hash32(tag, true));
    }
}

extern "C" void RTMenuDataDispose(RTMenuData *desc) {
    if (!desc) return;
    DeflateData(DescTD(), reinterpret_cast<UPtr>(desc), reinterpret_cast<UPtr>(desc + 1));
    DSDisposePtr(reinterpret_cast<UPtr>(desc));
}

extern "C" MgErr GetAppMenuDesc(RTMenuItemListHandle *entries) {
    if (!gAppMenuDesc) {
        RTMenuData *d = nullptr;
        if (MgErr err = LoadRTMenuDataFromRsrc(RsrcFileRefnum(gState[kAppStateResFile]), kRTMNAppMenu, &d))
            return err;
        gAppMenuDesc = d;
    }
    if (entries) *entries = RTMEntries(gAppMenuDesc);
    return mgNoErr;
}

extern "C" int32 FindRTMenuDescItem(RTMenuItemListHandle entries, ConstPStr tag) {
    if (!tag || tag[0] == 0) return -1;
    const int32 hash = int32(Hash32(tag, true));
    const int32 n = RTMEntryCount(entries);
    for (int32 i = 0; i < n; i++) {
        const RTMenuItem &item = (*entries)->items[i];
        if (item.hash != hash) continue;
        uint8 other[256];
        EntryTag(item, other);
        if (PStrCaseCmp(other, tag) == 0) return i;
    }
    return -1;
}

extern "C" void RTMFileCleanUp(void) {
    if (gAppMenuDesc) RTMenuDataDispose(gAppMenuDesc);
    gAppMenuDesc = nullptr;
}
