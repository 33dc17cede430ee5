// VI library files, the writing side: members compressed from files, new
// libraries, members added, replaced and removed with the resources that
// describe them, and the run-time routines AddVPKFile and RemoveVPKFile with
// their messages. The palettes are kept in step by vilibpalette.cpp.
#include "vilib/vilibwrite.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "exec/exechooks.h"
#include "vilib/vilib_internal.h"
#include "platform/qbcompress.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"

// Builds and edits library files, where each member is one entry in the 'ADir' 0 directory plus
// resources stored under the entry's id. AddVPKFile and RemoveVPKFile check paths, open the
// library and turn failures into messages, while ArchiveAddFile and ArcRemoveMember do the actual
// change on an open library. Handles are the shared currency: once RAdd succeeds a handle belongs
// to the library, and until then the code here must free it. Changes are ordered so that the
// directory is touched after the resources, and it has to be marked with RChanged to be written.
static const char kDBSource[] = "vilibwrite";

namespace {

// The member file's resources (all id 0) that a VI or control member brings
// into the library under its own id; 'CPTM' is required.
constexpr uint32 kCopiedTypes[] = {kRsrcKindICON, kRsrcKindCPTM, kRsrcKindCPCT, kRsrcKindSTRG,
                                   kRsrcKindHLPP, kRsrcKindHLPT, kRsrcKindTITL};
// The resources of a member's id that a replacement takes away: the copies
// and the member itself.
constexpr uint32 kReplacedTypes[] = {kRsrcKindICON, kRsrcKindCPTM, kRsrcKindCPCT, kRsrcKindHLPP,
                                     kRsrcKindHLPT, kRsrcKindTITL, kVILibMemberType, kRsrcKindSTRG};
// The version field of a VI record ('QBIN' 0), as a word index.
constexpr int32 kVIRecordVersionWord = 24;
// The image kind and palette names of a new library.
constexpr uint8 kVIPaletteName[] = "\013paletteMenu";
// The octal escapes are Pascal length bytes: \013 is 11 for paletteMenu and \007 is 7 for ctlMenu.
// A changed name needs a new length byte.
constexpr uint8 kControlPaletteName[] = "\007ctlMenu";

// The texts of the messages, used when the application resource file does
// not hold them.
constexpr const char *kVPKBuiltInMessages[] = {
    "Can't get name from VI library path.",
    "Can't get name from file system path.",
    "Can't extract file from VI library.",
    "Can't allocate new path.",
    "Can't open VI library resource file.",
    "Can't remove file from VI library.",
    "Can't open file system resource file.",
    "Unknown VI Library file type.",
    "Palette position is out of range.",
    "Can't create VI library.",
    "File already exists in VI library.",
    "Can't find file in VI library.",
    "Can't get palette menu resource.",
    "Palette position already occupied.",
    "Can't rebuild palette menu.",
    "Can't get version of file in file system.",
    "Can't add file to VI library.",
    "VI library already exists.",
    "Directory exists where VI library was specified.",
    "Can't release palette menu image.",
    "File type is not valid in a VI library.",
    "File system file specification indicates a directory.",
    "Invalid operation specified when removing a file from a VI library.",
    "Paths to VI library tools must be absolute.",
    "Can't overwrite a VI library.",
    "Error listing contents of VI library.",
};
// Message numbers start at 1 and message n is the text at index n - 1, so the order of the array
// is part of its meaning; inserting a text in the middle would shift the numbers after it.
constexpr int32 kNumVPKMessages = int32(sizeof kVPKBuiltInMessages / sizeof kVPKBuiltInMessages[0]);

// These two kinds bring described resources, a name list and a palette entry into the library; the
// other kinds are stored as the compressed member alone.
bool IsVIOrControl(uint32 kind) { return kind == kRsrcKindQBIN || kind == kRsrcKindQBCC; }

// Sets message (may be null) to message number n; 0 empties it.
void SetMessage(PStr message, int32 n) {
    // A number out of range leaves the message empty, just as 0 does.
    if (!message) return;
    message[0] = 0;
    if (n <= 0 || n > kNumVPKMessages) return;
    RsrcFileRefnum app = gEngineHooks.appResFile();
    // A text from the application resource file wins, but an empty one counts as missing and falls
    // through to the built-in text.
    if (app != kNoRsrcFile && RGetIndString(app, message, kVPKMessagesID, n) == mgNoErr && message[0]) return;
    CToPStr(kVPKBuiltInMessages[n - 1], message);
}

// AZ handles owned for one scope; null entries are skipped.
struct OwnedHandles {
    // Clearing the vector gives up ownership, which is how a caller hands the handles on without
    // having them freed at the end of the scope.
    std::vector<UHandle> h;
    ~OwnedHandles() {
        for (UHandle x : h)
            if (x) AZDisposeHandle(x);
    }
};

// Adds a copy of bytes as a resource; the copy is freed on failure.
MgErr AddBytes(RsrcFileRefnum ref, uint32 type, int32 id, ConstPStr name, const void *bytes, int32 size) {
    UHandle h = AZNewHandle(size);
    if (!h) return mgErrMemFull;
    if (size) memcpy(*h, bytes, size_t(size));
    MgErr err = RAdd(h, ref, type, id, name);
    // After a successful RAdd the library owns the handle, so it may be freed here on failure
    // only.
    if (err) AZDisposeHandle(h);
    return err;
}

// The one-name 'STR#' of a member.
MgErr AddNameList(RsrcFileRefnum ref, int32 id, ConstPStr name) {
    // The leading bytes 0, 1 are the big-endian string count of 1, and the Pascal name follows. A
    // name of 4 bytes gives a list of 3 + 4 = 7 bytes: two for the count, one for the length, four
    // for the text.
    uint8 list[2 + 256] = {0, 1};
    memcpy(list + 2, name, size_t(name[0]) + 1);
    return AddBytes(ref, kRsrcTypeStringList, id, name, list, 3 + name[0]);
}

// Takes the resource of a type and id out of the library, with its name and
// attributes, so that it can be put back. *h is null when there is none.
struct TakenResource {
    uint32 type = 0;
    UHandle h = nullptr;
    uint8 name[256] = {0};
    uint32 attrs = 0;
};
MgErr TakeOut(RsrcFileRefnum ref, uint32 type, int32 id, TakenResource *t) {
    t->type = type;
    UHandle h = nullptr;
    MgErr err = RGet(ref, type, id, &h);
    if (err == mgErrRsrcNotFound) return mgNoErr;
    if (err) return err;
    int32 gotId;
    uint32 gotType;
    // Name and attributes are read before the removal, while the handle is still a resource of the
    // library.
    RGetInfo(h, &gotId, &gotType, t->name);
    RGetAttrs(h, &t->attrs);
    if ((err = RRemove(h, ref))) return err;
    // The handle is recorded only once the removal has succeeded. After a failure t->h stays null,
    // so PutBack skips a resource that never left the library.
    t->h = h;
    return mgNoErr;
}

// Puts taken resources back under id; reports what cannot be put back.
void PutBack(RsrcFileRefnum ref, int32 id, std::vector<TakenResource> *taken) {
    for (TakenResource &t : *taken) {
        if (!t.h) continue;
        MgErr err = RAdd(t.h, ref, t.type, id, t.name);
        if (err) {
            // One failed resource does not stop the loop; the remaining ones are still put back.
            DBPrintf("archive: resource %ld of a replaced member lost, error %ld", id, err);
            AZDisposeHandle(t.h);
        } else {
            // The changed bit is added because the saved attributes may lack it, and setting them
            // alone would then drop the mark that gets the resource written.
            RSetAttrs(t.h, t.attrs | kRsrcAttrChanged);
        }
        t.h = nullptr;
    }
}

// Removes the resource of a type and id where present and frees it.
MgErr RemoveIfPresent(RsrcFileRefnum ref, uint32 type, int32 id) {
    UHandle h = nullptr;
    MgErr err = RGet(ref, type, id, &h);
    if (err == mgErrRsrcNotFound) return mgNoErr;
    // The handle is freed only after RRemove succeeds, since until then the library still refers
    // to it.
    if (!err) err = RRemove(h, ref);
    if (!err) AZDisposeHandle(h);
    return err;
}

// The resources a new or replacing member brings, to be added under its id.
struct NewResource {
    uint32 type;
    UHandle h;
};

// Adds every resource under id; on failure takes the ones added out again
// and frees them, and frees the rest. The handles are the library's or freed
// afterwards in every case.
MgErr AddAll(RsrcFileRefnum ref, int32 id, ConstPStr name, std::vector<NewResource> *add) {
    MgErr err = mgNoErr;
    // On failure done is the index of the resource that was refused, so exactly those before it
    // are in the library. If the second of three fails, the first is removed again and all three
    // are freed.
    size_t done = 0;
    for (; done < add->size(); done++) {
        NewResource &r = (*add)[done];
        if ((err = RAdd(r.h, ref, r.type, id, name))) break;
    }
    if (err) {
        for (size_t i = 0; i < done; i++)
            if (RRemove((*add)[i].h, ref) != mgNoErr) (*add)[i].h = nullptr;  // stays the library's
        for (NewResource &r : *add)
            if (r.h) AZDisposeHandle(r.h);
    }
    // Emptying the list lets callers run their own cleanup loop over it after a failure without
    // freeing a handle twice.
    add->clear();
    return err;
}

// The largest id of a checked directory's entries, 0 when none is larger.
// Whether the file holds a name list or a copied resource under id already:
// a library that shares its file with other resources (a built
// application's own library beside the program's string lists) must not
// take such an id for a new member.
bool IdTaken(RsrcFileRefnum ref, int32 id) {
    // The name list type is asked for separately because kReplacedTypes leaves it out: a
    // replacement keeps the member's name list.
    UHandle h = nullptr;
    if (RGet(ref, kRsrcTypeStringList, id, &h) == mgNoErr) return true;
    for (uint32 type : kReplacedTypes)
        if (RGet(ref, type, id, &h) == mgNoErr) return true;
    return false;
}

// The directory must have been checked before, since the walk relies on count and on the entry
// sizes. Starting from 0 means that an empty directory, or one with negative ids alone, yields 0,
// and the first new member is then tried at id 1.
int32 LargestId(const uint8 *dir, int32 count) {
    int32 maxId = 0;
    size_t at = sizeof(VILibDirHeader);
    for (int32 i = 0; i < count; i++) {
        maxId = std::max<int32>(maxId, reinterpret_cast<const VILibDirEntry *>(dir + at)->id);
        at = VILibNextEntry(dir, at);
    }
    return maxId;
}

}  // namespace

const char *VILibBuiltInMessage(int32 n) {
    return n >= 1 && n <= kNumVPKMessages ? kVPKBuiltInMessages[n - 1] : nullptr;
}

// Lays out the member as length header, one flag bit per source byte, then the stored bytes. The
// flag area is sized from the file length up front, and the data area grows by one buffer at a
// time. A file of 120000 bytes needs 15000 flag bytes and is read in pieces of 51200, 51200 and
// 17600. On success the caller owns *member; on failure it is null.
extern "C" MgErr ArcCompressFile(FPath path, UHandle *member) {
    if (!member) return mgErrArg;
    *member = nullptr;
    File fd = nullptr;
    MgErr err = FMOpen(&fd, path, openReadOnly, denyNeither);
    if (err) return err;
    int32 n = 0;
    UHandle buf = nullptr, h = nullptr;
    err = FGetEOF(fd, &n);
    if (!err) err = VILibCopyBuffer(&buf);
    size_t dataAt = kZSHeaderSize + ZSFlagBytes(uint32(n));
    if (!err) {
        // Handle sizes are int32, so the sum is formed in 64 bits and refused when it does not
        // fit.
        int64 first = int64(dataAt) + kVILibCopyBufferSize;
        h = first <= INT32_MAX ? AZNewHClr(int32(first)) : nullptr;
        if (!h) err = mgErrMemFull;
    }
    size_t stored = 0;
    for (int32 done = 0; !err && done < n;) {
        int32 got = 0;
        // Full pieces keep done a multiple of 51200, which is divisible by 8, so the flags of each
        // piece start on a whole byte (51200 / 8 = 6400). A new buffer size must keep that
        // property.
        err = FMRead(fd, std::min(kVILibCopyBufferSize, n - done), &got, *buf);
        if (err) break;
        // *h is dereferenced anew in each round because resizing the handle can move its block; a
        // pointer kept from an earlier round could be stale.
        stored += ZSEncodePiece(*buf, size_t(got), uint64(done), *h + kZSHeaderSize, *h + dataAt + stored);
        done += got;
        // Room for one more full buffer is made before the next piece is encoded. After the last
        // piece there is no need to grow, as the handle is about to be cut to size.
        if (done < n) {
            int64 need = int64(dataAt + stored) + kVILibCopyBufferSize;
            err = need <= INT32_MAX ? AZSetHandleSize(h, int32(need)) : mgErrMemFull;
        }
    }
    if (!err) {
        reinterpret_cast<VILibMemberHeader *>(*h)->length = uint32(n);
        // Cuts off the unused part of the last buffer's room, so the member ends with its last
        // stored byte.
        err = AZSetHandleSize(h, int32(dataAt + stored));
    }
    FMClose(fd);
    if (err) {
        if (h) AZDisposeHandle(h);
        // A zone error is reported as a full memory, so callers have one code to handle for both.
        return err == mgErrZone ? mgErrMemFull : err;
    }
    *member = h;
    return mgNoErr;
}

// Creates the file and fills it with an empty directory, empty palettes of both forms, the icons
// and two title strings. After a failure past RCreateFile the file remains on disk; deleting it is
// up to the caller, as AddVPKFile does.
extern "C" MgErr ArchiveCreate(FPath path, ConstPStr name, int32 replace) {
    if (!path) {
        DBAssert(kDBSource, __LINE__, "ArchiveCreate: no path");
        return mgErrArg;
    }
    uint8 base[256] = {0};
    if (name) {
        // The title base ends at the first dot, not the last: "Tools.llb" gives "Tools", while
        // "My.lib.llb" gives "My". A null name gives an empty base and the titles " VIs" and "
        // Ctrls".
        const uint8 *dot = static_cast<const uint8 *>(memchr(name + 1, '.', name[0]));
        base[0] = uint8(dot ? dot - (name + 1) : name[0]);
        memcpy(base + 1, name + 1, base[0]);
    }
    uint8 viTitle[256], ctlTitle[256];
    PStrCpy(viTitle, base);
    PStrCpy(ctlTitle, base);
    PStrCat(viTitle, reinterpret_cast<ConstPStr>("\4 VIs"));
    PStrCat(ctlTitle, reinterpret_cast<ConstPStr>("\6 Ctrls"));

    MgErr err = RCreateFile(path, replace, kVILibCreator, kVILibFileType, FGetDefPerm(0666));
    if (err) return err;
    RsrcFileRefnum ref = kNoRsrcFile;
    if ((err = ROpenFile(path, kRsrcOpenReadWrite, &ref, nullptr, nullptr))) return err;

    VILibDirHeader dir{};
    dir.magic = kVILibDirMagic;
    dir.version = kVILibDirVersion;
    // The same four zero bytes serve three record types: in 'PLM2' and 'PALM' they read as 0
    // columns and 0 entries, in 'CPST' as a count of 0.
    static const uint8 kZero[4] = {0, 0, 0, 0};
    static const uint8 kNoName[1] = {0};
    err = AddBytes(ref, kVILibDirType, kVILibDirId, kNoName, &dir, int32(sizeof dir));
    if (!err) err = AddBytes(ref, kVILibOldPaletteType, kVILibOldVIPalette, kVIPaletteName, kZero, 4);
    if (!err) err = AddBytes(ref, kVILibOldPaletteType, kVILibOldControlPalette, kControlPaletteName, kZero, 4);
    if (!err) err = AddBytes(ref, kVILibPaletteType, kVILibVIPalette, kVIPaletteName, kZero, 4);
    if (!err) err = AddBytes(ref, kVILibPaletteType, kVILibControlPalette, kControlPaletteName, kZero, 4);
    if (!err) err = AddBytes(ref, kVILibPaletteNamesType, kVILibVIPalette, kVIPaletteName, kZero, 4);
    if (!err) err = AddBytes(ref, kVILibPaletteNamesType, kVILibControlPalette, kControlPaletteName, kZero, 4);
    if (!err) err = VILibAddPaletteIcon(ref, kVILibVIPalette, kVIPaletteName);
    if (!err) err = VILibAddPaletteIcon(ref, kVILibControlPalette, kControlPaletteName);
    // Ids 1 and 2 are the ones ArcGetPalette looks up for the VI and control titles when it
    // converts an older palette. Each string is stored with its length byte, hence the extra 1.
    if (!err) err = AddBytes(ref, kRsrcTypeString, 1, kNoName, viTitle, 1 + viTitle[0]);
    if (!err) err = AddBytes(ref, kRsrcTypeString, 2, kNoName, ctlTitle, 1 + ctlTitle[0]);
    if (!err) err = RUpdateFile(ref);
    // The file is closed whether or not the steps before succeeded, and the earlier error takes
    // precedence over that of closing.
    MgErr closeErr = RCloseFile(ref);
    return err ? err : closeErr;
}

// Adds the file as member name, or replaces the member of that name under its existing id.
// Everything that comes from the file is detached and compressed before the library's resources
// are touched, so an unreadable file leaves the members as they were. noPalette matters for a new
// member only. The library stays open, and its directory is marked changed at the end.
extern "C" MgErr ArchiveAddFile(RsrcFileRefnum ref, FPath path, ConstPStr name, uint32 kind, int32 version,
                                int32 *id, int32 noPalette) {
    if (id) *id = 0;
    if (!name || name[0] == 0) return mgErrArg;
    FileInfo info;
    MgErr err = FGetInfo(path, &info);
    if (err) return err;
    // Room for the worst case, where no byte is suppressed: the data, an eighth of it for flag
    // bits, and 10240 for the rest. A file of 80000 bytes reserves 80000 + 10000 + 10240 = 100240.
    int64 reserve = int64(info.size) + info.size / 8 + 10240;
    if ((err = RPreAllocFile(ref, reserve > INT32_MAX ? INT32_MAX : int32(reserve)))) return err;
    UHandle dir = nullptr;
    int32 count = 0;
    if ((err = VILibGetDir(ref, &dir, &count))) return err;

    // The member's own resources, detached from its file.
    OwnedHandles owned;
    std::vector<NewResource> add;
    bool described = IsVIOrControl(kind);
    if (described) {
        RsrcFileRefnum file = kNoRsrcFile;
        if ((err = ROpenFile(path, kRsrcOpenReadOnly, &file, nullptr, nullptr))) return err;
        for (uint32 type : kCopiedTypes) {
            UHandle h = nullptr;
            MgErr e = RGet(file, type, 0, &h);
            // A missing optional resource is skipped, but a missing 'CPTM' goes on as an error and
            // ends the add.
            if (e == mgErrRsrcNotFound && type != kRsrcKindCPTM) continue;
            // Detaching makes the handle independent of the member file, so it stays valid after
            // RCloseFile below.
            if (!e) e = RDetach(h);
            if (e) {
                err = e;
                break;
            }
            // Ownership is recorded right after detaching, so that the early returns below free
            // what was collected so far.
            owned.h.push_back(h);
            add.push_back({type, h});
        }
        RCloseFile(file);
        if (err) return err;
    }
    UHandle member = nullptr;
    if ((err = ArcCompressFile(path, &member))) return err;
    owned.h.push_back(member);
    add.push_back({kVILibMemberType, member});
    // From here the handles pass to AddAll, which frees what it cannot add.
    owned.h.clear();

    int32 index = -1;
    size_t dirSize = size_t(AZGetHandleSize(dir));
    size_t at = VILibFindEntry(*dir, dirSize, name, &index);
    int32 memberId;
    if (at) {
        // Keeping the id means that the name list and palette entries, which refer to the member
        // by id, still fit after the replacement.
        memberId = reinterpret_cast<VILibDirEntry *>(*dir + at)->id;
        // The old resources leave only while the new ones go in, and come
        // back when that fails: a failed replacement never loses the member.
        std::vector<TakenResource> taken;
        for (uint32 type : kReplacedTypes) {
            taken.emplace_back();
            if ((err = TakeOut(ref, type, memberId, &taken.back()))) break;
        }
        if (!err) err = AddAll(ref, memberId, name, &add);
        if (err) {
            // When TakeOut failed, the new handles are still in add and are freed here. When
            // AddAll failed, it has already freed them and emptied the list, so the loop does
            // nothing.
            for (NewResource &r : add) AZDisposeHandle(r.h);
            add.clear();
            PutBack(ref, memberId, &taken);
            return err;
        }
        // The old resources are given up only now that every new one is in the library; before
        // this point PutBack could still need them.
        for (TakenResource &t : taken)
            if (t.h) AZDisposeHandle(t.h);
        // The flags and the creation date are left alone, so a replaced member keeps its top-level
        // mark.
        auto *e = reinterpret_cast<VILibDirEntry *>(*dir + at);
        e->version = version;
        e->kind = kind;
        e->modDate = info.mdate;
        e->reserved16 = 0;
        e->reserved20 = 0;
        // A replacement that is no VI or control has no place in the palettes, so the entries go;
        // otherwise just their changed bit is cleared. An error is logged and not returned,
        // because the member itself is already replaced.
        MgErr palErr = described ? VILibMarkPaletteEntryReplaced(ref, name) : ArcRemovePaletteEntries(ref, name);
        if (palErr) DBPrintf("archive: palette of %p not updated, error %ld", name, palErr);
    } else {
        int32 maxId = LargestId(*dir, count);
        // Neither the next id nor the raised count would fit an int32 here. The handles were
        // released from owned, so they have to be freed by hand.
        if (maxId == INT32_MAX || count == INT32_MAX) {
            for (NewResource &r : add) AZDisposeHandle(r.h);
            return mgErrRsrcFileNotFound;
        }
        // The search starts just above the largest entry id and steps over ids used by resources
        // outside the directory. With a largest id of 7 and a string list already at 8, the member
        // gets 9.
        memberId = maxId + 1;
        while (memberId < INT32_MAX && IdTaken(ref, memberId)) memberId++;
        if (described) {
            if ((err = AddNameList(ref, memberId, name))) {
                for (NewResource &r : add) AZDisposeHandle(r.h);
                return err;
            }
        }
        // The entry is 32 bytes plus the Pascal name padded to a multiple of 4. A name of 7 bytes
        // gives 36 + 4 = 40, one of 8 bytes gives 36 + 8 = 44, as its length byte spills into
        // another group of four.
        size_t entrySize = VILibDirEntrySize(name[0]);
        err = AddAll(ref, memberId, name, &add);
        if (!err && (dirSize + entrySize > size_t(INT32_MAX) ||
                     AZSetHandleSize(dir, int32(dirSize + entrySize)) != mgNoErr)) {
            err = mgErrMemFull;
            // No directory entry names these resources yet, so they are taken out again rather
            // than left behind without a member.
            for (uint32 type : kReplacedTypes) RemoveIfPresent(ref, type, memberId);
        }
        if (err) {
            if (described) RemoveIfPresent(ref, kRsrcTypeStringList, memberId);
            return err;
        }
        // Clearing the new space first sets the flags, the reserved fields and the name's padding
        // to 0; only the other fields are filled in below.
        memset(*dir + dirSize, 0, entrySize);
        auto *e = reinterpret_cast<VILibDirEntry *>(*dir + dirSize);
        e->id = memberId;
        e->kind = kind;
        e->version = version;
        e->modDate = info.mdate;
        e->createDate = info.cdate;
        memcpy(VILibDirEntryName(e), name, size_t(name[0]) + 1);
        reinterpret_cast<VILibDirHeader *>(*dir)->count = count + 1;
        if (described && !noPalette) {
            // As with a replacement, a palette failure is only logged: the member is complete
            // without a menu entry.
            MgErr palErr = ArcAddPaletteEntry(ref, memberId, kind, name);
            if (palErr) DBPrintf("archive: no palette entry for %p, error %ld", name, palErr);
        }
    }
    // Both branches edited the directory in place through its handle, and without this mark the
    // library would not know to write it.
    if ((err = RChanged(dir))) return err;
    if (id) *id = memberId;
    return mgNoErr;
}

// Takes away the palette entries, then the resources, then the directory entry. Since the entry
// goes last, a member whose removal stopped halfway can still be found by name and removed again;
// resources already gone are passed over.
extern "C" MgErr ArcRemoveMember(RsrcFileRefnum ref, ConstPStr name) {
    if (!name) return mgErrArg;
    UHandle dir = nullptr;
    int32 count = 0;
    MgErr err = VILibGetDir(ref, &dir, &count);
    if (err) return err;
    size_t size = size_t(AZGetHandleSize(dir));
    size_t at = VILibFindEntry(*dir, size, name, nullptr);
    if (!at) return mgErrRsrcNotFound;
    int32 memberId = reinterpret_cast<VILibDirEntry *>(*dir + at)->id;
    if ((err = ArcRemovePaletteEntries(ref, name))) return err;
    if ((err = RemoveIfPresent(ref, kRsrcTypeStringList, memberId))) return err;
    for (uint32 type : kReplacedTypes)
        if ((err = RemoveIfPresent(ref, type, memberId))) return err;
    size_t next = VILibNextEntry(*dir, at);
    // The later entries slide down over the removed one, and the ranges can overlap, hence
    // memmove. In a directory of 104 bytes with a 40-byte entry at 24, the 40 bytes from 64 move
    // to 24 and the size becomes 64. For the last entry nothing is moved.
    memmove(*dir + at, *dir + next, size - next);
    if ((err = AZSetHandleSize(dir, int32(size - (next - at))))) return err;
    reinterpret_cast<VILibDirHeader *>(*dir)->count = count - 1;
    return RChanged(dir);
}

extern "C" MgErr GetVIVersion(RsrcFileRefnum ref, int32 *version) {
    if (!version) return mgErrArg;
    *version = 0;
    UHandle h = nullptr;
    MgErr err = RGet(ref, kRsrcKindQBIN, 0, &h);
    if (err) return err;
    // Word 24 begins at byte 96, so the record must hold at least 100 bytes; a shorter one is
    // reported as malformed and *version stays 0.
    constexpr size_t kAt = size_t(kVIRecordVersionWord) * 4;
    if (size_t(AZGetHandleSize(h)) < kAt + 4) return mgErrRsrcFileNotFound;
    *version = *reinterpret_cast<const be32 *>(*h + kAt);
    return mgNoErr;
}

// Splits memberPath into library and member name, creates the library when it does not exist, and
// adds the file to it. Each stage runs only while err is clear, so the first failure decides both
// result and message, and control still reaches the common closing steps at the end.
extern "C" MgErr AddVPKFile(FPath memberPath, FPath filePath, int16 *pos, int32 posGiven, PStr message) {
    SetMessage(message, kVPKMsgNone);
    if (posGiven && !pos) return mgErrArg;
    if (!FIsAbsPath(memberPath) || !FIsAbsPath(filePath)) {
        SetMessage(message, kVPKMsgRelative);
        return mgErrArg;
    }
    // What the file is: a resource file of its type, else a run-time menu file.
    RsrcFileRefnum file = kNoRsrcFile;
    uint32 kind = 0;
    // ROpenFile also delivers the file's type, which serves as the member kind. A file that does
    // not open as a resource file is accepted only as a run-time menu.
    if (ROpenFile(filePath, kRsrcOpenReadOnly, &file, &kind, nullptr) != mgNoErr) {
        file = kNoRsrcFile;
        if (!gEngineHooks.isRTMFile(filePath)) {
            SetMessage(message, kVPKMsgOpenFile);
            return mgErrRsrcFileNotFound;
        }
        kind = kVILibKindMenu;
    }
    RsrcFileRefnum lib = kNoRsrcFile;
    OwnedPath libPath;
    bool created = false;
    int32 msg = kVPKMsgNone;
    MgErr err = mgNoErr;
    // Records the error with its message instead of returning, because the open files and a newly
    // created library still need cleaning up.
    auto fail = [&](MgErr e, int32 m) {
        err = e;
        msg = m;
    };
    bool inPalette = kind == kRsrcKindQBIN || kind == kRsrcKindQBCC;
    uint8 memberName[256], fileName[256], scratch[256];
    if (!inPalette && kind != kRsrcKindQBSB && kind != kVILibKindMenu) {
        fail(mgErrArg, kVPKMsgUnknownType);
    } else if (posGiven && inPalette && !((pos[0] == -1 && pos[1] == -1) || (pos[0] >= 0 && pos[1] >= 0))) {
        // A position is either {-1, -1} or two values from 0 up, such as {0, 3}; a mixed pair such
        // as {-1, 2} is refused. The check applies to VIs and controls alone.
        fail(mgErrArg, kVPKMsgPosition);
    } else if (MgErr e = FNamePtr(memberPath, memberName)) {
        fail(e, kVPKMsgMemberName);
    } else if (!(libPath.p = FEmptyPath(nullptr))) {
        fail(mgErrMemFull, kVPKMsgNewPath);
    } else if (MgErr e = FDirName(memberPath, libPath.p)) {
        fail(e, kVPKMsgNewPath);
    } else if (MgErr e = FNamePtr(filePath, fileName)) {
        fail(e, kVPKMsgFileName);
    } else if (gEngineHooks.fdCheckName(fileName, libPath.p, 0, scratch) != 0) {
        fail(mgErrArg, kVPKMsgNone);
    }
    if (!err) {
        int32 exists = FExists(libPath.p);
        if (exists == 2) {
            fail(mgErrDupPath, kVPKMsgLibraryIsDir);
        } else if (exists == 0) {
            MgErr e = ArchiveCreate(libPath.p, memberName, 0);
            // A file that appeared meanwhile is someone else's: never deleted.
            created = e != mgErrDupPath;
            // created is already set for failures other than a duplicate path, so a half-built
            // library is deleted at the end.
            if (e) fail(e, kVPKMsgCreate);
        }
    }
    if (!err) {
        uint32 libType = 0;
        if (MgErr e = ROpenFile(libPath.p, kRsrcOpenReadWrite, &lib, &libType, nullptr)) {
            lib = kNoRsrcFile;
            fail(e, kVPKMsgOpenLibrary);
        } else if (libType != kVILibFileType) {
            // The library is open at this point although refused; lib keeps its refnum so that the
            // closing step below releases it.
            fail(mgErrArg, kVPKMsgNotLibrary);
        }
    }
    if (!err) {
        // Not finding the name is the wanted outcome. ArchiveAddFile would replace an existing
        // member, so this lookup is what keeps AddVPKFile from overwriting one.
        MgErr e = FileInArcRefNum(lib, memberName, nullptr, nullptr, nullptr);
        if (e == mgNoErr)
            fail(mgErrDupPath, kVPKMsgListing);
        else if (e != mgErrFileNotFound)
            fail(e, kVPKMsgListing);
    }
    if (!err) {
        // Menu files, and resource files from which no VI version can be read, get this fixed
        // version.
        int32 version = kVILibSystemFileVersion;
        if (file != kNoRsrcFile && GetVIVersion(file, &version) != mgNoErr) version = kVILibSystemFileVersion;
        // posGiven is passed as noPalette, so a member with a given position gets no automatic
        // palette entry.
        if (MgErr e = ArchiveAddFile(lib, filePath, memberName, kind, version, nullptr, posGiven))
            fail(e, kVPKMsgAdd);
    }
    if (lib != kNoRsrcFile) {
        MgErr closeErr = RCloseFile(lib);
        if (!err && closeErr) fail(closeErr, kVPKMsgNone);
    }
    if (file != kNoRsrcFile) {
        MgErr closeErr = RCloseFile(file);
        if (!err && closeErr) fail(closeErr, kVPKMsgNone);
    }
    // Runs after the library is closed, and only for a library made by this call; one that existed
    // before is kept whatever went wrong.
    if (err && created) FRemove(libPath.p);
    SetMessage(message, msg);
    return err;
}

extern "C" MgErr RemoveVPKFile(FPath memberPath, FPath destPath, int16 *pos, PStr message, int32 op,
                               uint32 *kind) {
    SetMessage(message, kVPKMsgNone);
    if (kind) *kind = 0;
    if (op < kVPKRemove || op > kVPKExtract) {
        SetMessage(message, kVPKMsgOperation);
        return mgErrArg;
    }
    if (!FIsAbsPath(memberPath)) {
        SetMessage(message, kVPKMsgRelative);
        return mgErrArg;
    }
    // kVPKRemove skips the extraction and kVPKExtract skips the removal; an operation between them
    // does both, extracting first so that the member is not removed before its copy exists.
    bool extract = op != kVPKRemove;
    if (extract) {
        int32 msg = kVPKMsgNone;
        if (!FIsAbsPath(destPath))
            msg = kVPKMsgRelative;
        else if (FExists(destPath) == 2)
            msg = kVPKMsgDestIsDir;
        else if (IsReadableArchive(destPath))
            msg = kVPKMsgOverwriteLibrary;
        if (msg) {
            SetMessage(message, msg);
            return mgErrArg;
        }
    }
    uint8 memberName[256];
    if (MgErr e = FNamePtr(memberPath, memberName)) {
        SetMessage(message, kVPKMsgMemberName);
        return e;
    }
    uint32 memberKind = 0;
    // {-1, -1} stands for no position. A plain removal does not fill it in, so it reports this
    // pair together with kind 0.
    int16 position[2] = {-1, -1};
    bool extracted = false;
    if (extract) {
        uint8 destName[256];
        OwnedPath destFolder;
        if (MgErr e = FNamePtr(destPath, destName)) {
            SetMessage(message, kVPKMsgFileName);
            return e;
        }
        if (!(destFolder.p = FEmptyPath(nullptr)) || FDirName(destPath, destFolder.p) != mgNoErr) {
            SetMessage(message, kVPKMsgNewPath);
            return mgErrMemFull;
        }
        // A refused name leaves the check's reason as the message.
        if (gEngineHooks.fdCheckName(destName, destFolder.p, 0, message) != 0) return mgErrArg;
        if (MgErr e = ArchiveExtractFile(memberPath, destPath, nullptr, &memberKind, position)) {
            SetMessage(message, kVPKMsgExtract);
            return e;
        }
        // Remembers that destPath was written by this call, so that a failure in the removal stage
        // deletes the copy.
        extracted = true;
    }
    MgErr err = mgNoErr;
    int32 msg = kVPKMsgNone;
    if (op != kVPKExtract) {
        OwnedPath libPath;
        RsrcFileRefnum lib = kNoRsrcFile;
        if (!(libPath.p = FEmptyPath(nullptr))) {
            err = mgErrMemFull;
            msg = kVPKMsgNewPath;
        } else if ((err = FDirName(memberPath, libPath.p))) {
            msg = kVPKMsgNewPath;
        } else if ((err = ROpenFile(libPath.p, kRsrcOpenReadWrite, &lib, nullptr, nullptr))) {
            // Resetting lib after a failed open keeps the closing step below from closing a refnum
            // that was not opened.
            lib = kNoRsrcFile;
            msg = kVPKMsgOpenLibrary;
        } else if ((err = ArcRemoveMember(lib, memberName))) {
            msg = kVPKMsgRemove;
        }
        if (lib != kNoRsrcFile) {
            MgErr closeErr = RCloseFile(lib);
            if (!err) err = closeErr;
        }
    }
    if (err && extracted) FRemove(destPath);
    SetMessage(message, msg);
    // kind and pos are delivered on success only; after a failure kind is 0 and pos keeps what the
    // caller had in it.
    if (!err) {
        if (kind) *kind = memberKind;
        if (pos) {
            pos[0] = position[0];
            pos[1] = position[1];
        }
    }
    return err;
}
