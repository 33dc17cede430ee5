// The folder-tree routines of compiled VIs: moving, copying, deleting and
// listing by path. A symbolic link met in a tree is always handled as the
// link itself (copied with its text, removed), never followed, so that what
// it points to is neither copied into the tree nor deleted with it.
#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "runtime/datalog_internal.h"
#include "runtime/fileops.h"
#include "runtime/lstrstore.h"
#include "vilib/vilib.h"

namespace {

// The names and entry flags of a folder or a VI library, sorted by name.
class Listing {
public:
    Listing() : fNames(reinterpret_cast<CPStrHandle>(AZNewHandle(0))), fFlags(AZNewHandle(0)) {}
    ~Listing() {
        if (fNames) AZDisposeHandle(reinterpret_cast<UHandle>(fNames));
        if (fFlags) AZDisposeHandle(fFlags);
    }
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;

    MgErr OfFolder(FPath folder) { return fNames && fFlags ? Check(FListDir2(folder, fNames, fFlags, 0)) : mgErrMemFull; }
    MgErr OfLibrary(FPath library) {
        return fNames && fFlags ? Check(ArchiveDirList(library, fNames, fFlags, 1, nullptr)) : mgErrMemFull;
    }
    int32 Count() const { return fCount; }
    int32 Flags(int32 i) const { return reinterpret_cast<const DirEntryInfo *>(*fFlags)[i].flags; }
    // The names in order: Next gives each once, from the first.
    ConstPStr Next() {
        ConstPStr name = reinterpret_cast<ConstPStr>((*fNames)->str) + fNext;
        fNext += name[0] + 1;
        return name;
    }

private:
    // The count, once the listing holds as many flags as names.
    MgErr Check(MgErr err) {
        if (err) return err;
        fCount = (*fNames)->cnt;
        const int32 flagBytes = AZGetHandleSize(fFlags);
        if (fCount < 0 || int64(fCount) * int64(sizeof(DirEntryInfo)) > flagBytes) return mgErrFileIO;
        return mgNoErr;
    }
    CPStrHandle fNames;
    UHandle fFlags;
    int32 fCount = 0;
    int32 fNext = 0;
};

// Whether the entry flags describe something handled as a file: anything
// but a folder reached without a link.
bool TreatAsFile(int32 flags) { return (flags & (kIsFile | kIsLink)) != 0; }

// Whether b lies inside folder a (a's components begin b's, and b has more).
bool IsPrefix(FPath a, FPath b) {
    const int32 depth = FDepth(a);
    return depth >= 0 && FDepth(b) > depth && FPathCmp(a, b) == depth + 1;
}

// Whether target lies inside folder, by their components as given or once
// the links along them are resolved.
MgErr IsInside(FPath folder, FPath target, bool *inside) {
    *inside = IsPrefix(folder, target);
    if (*inside) return mgNoErr;
    OwnedPath realFolder(FResolvePath(nullptr, folder)), realTarget(FResolvePath(nullptr, target));
    if (!realFolder.p || !realTarget.p) return mgErrMemFull;
    *inside = IsPrefix(realFolder.p, realTarget.p);
    return mgNoErr;
}

MgErr CopyTree(FPath source, FPath target);

// Copies one entry of a tree: a link as a link, a folder as a tree, anything
// else with the file manager's copy.
MgErr CopyEntry(FPath source, FPath target, int32 flags) {
    if (flags & kIsLink) return FCopyLink(source, target);
    if (!(flags & kIsFile)) return CopyTree(source, target);
    return FCopy(source, target);
}

// Copies the folder source as target with the source's permissions; source
// and target are working paths, given back as they came. The first error
// ends the copy; what was copied stays.
MgErr CopyTree(FPath source, FPath target) {
    FileInfo info;
    if (MgErr err = FGetInfo(source, &info)) return err;
    Listing listing;
    if (MgErr err = listing.OfFolder(source)) return err;
    // The owner may write into the new folder while it is filled, whatever
    // the source's bits; they are set exactly at the end.
    const int32 bits = info.permissions & 0777;
    if (MgErr err = FNewDir(target, bits | 0700)) return err;
    MgErr err = mgNoErr;
    for (int32 i = 0; i < listing.Count() && !err; i++) {
        ConstPStr name = listing.Next();
        err = FAppendName(source, name);
        if (err) break;
        err = FAppendName(target, name);
        if (!err) {
            err = CopyEntry(source, target, listing.Flags(i));
            FDirName(target, target);
        }
        FDirName(source, source);
    }
    if (bits != (bits | 0700)) {
        MgErr setErr = FSetAccessRights(target, nullptr, nullptr, &bits);
        if (!err) err = setErr;
    }
    return err;
}

// Deletes path: a link, a file or anything that is no existing folder with
// FRemove; a folder when empty, or (recursive) with everything in it, depth
// first. path is a working path, given back as it came.
MgErr Delete(FPath path, bool recursive) {
    if (!FIsAPath(path)) return mgErrArg;
    FileInfo info;
    if (FIsLink(path) || FGetInfo(path, &info) != mgNoErr || !info.folder) return FRemove(path);
    Listing listing;
    MgErr err = listing.OfFolder(path);
    if (err == mgErrFilePerm) return FRemove(path);
    if (err) return err;
    if (listing.Count() > 0 && !recursive) return mgErrFileIO;
    for (int32 i = 0; i < listing.Count(); i++) {
        ConstPStr name = listing.Next();
        if (MgErr appendErr = FAppendName(path, name)) return appendErr;
        err = TreatAsFile(listing.Flags(i)) ? FRemove(path) : Delete(path, true);
        FDirName(path, path);
        if (err) return err;
    }
    return FRemove(path);
}

// Where a move or copy of source to target puts it: target itself, or
// inside target when that is a folder, into *dest (a copy).
// Returns: mgNoErr; mgErrDupPath when that exists; mgErrArg when the folder
// meant to hold it exists and is no folder (whatever the system says of
// target itself); the file manager's error.
MgErr Destination(FPath source, FPath target, OwnedPath &dest) {
    dest.p = target;
    if (FPathToPath(&dest.p) != mgNoErr) {
        dest.p = nullptr;
        return mgErrMemFull;
    }
    FileInfo info;
    MgErr err = FGetInfo(dest.p, &info);
    if (!err) {
        if (!info.folder) return mgErrDupPath;
        uint8 name[256];
        if ((err = FNamePtr(source, name)) != mgNoErr) return err;
        if ((err = FAppendName(dest.p, name)) != mgNoErr) return err;
        return FGetInfo(dest.p, &info) == mgNoErr ? mgErrDupPath : mgNoErr;
    }
    // Target cannot be looked at: the folder meant to hold it decides. A
    // file there makes the system's answer for target "not a folder".
    OwnedPath parent = OwnedPath::Copy(dest.p);
    if (!parent.p) return mgErrMemFull;
    MgErr parentErr = FDirName(dest.p, parent.p);
    if (!parentErr) parentErr = FGetInfo(parent.p, &info);
    if (!parentErr && !info.folder) return mgErrArg;
    if (err != mgErrFileNotFound) return err;
    return parentErr;
}

// Moves (copy false) or copies source to target; *used receives the path
// the result took.
MgErr MoveOrCopy(FPath source, FPath target, bool copy, OwnedPath &used) {
    if (!FIsAPath(source) || !FIsAPath(target)) return mgErrArg;
    FileInfo info;
    if (MgErr err = FGetInfo(source, &info)) return err;
    if (MgErr err = Destination(source, target, used)) return err;
    if (FPathCmp(source, used.p) == 0) return mgErrDupPath;

    // A link to a folder goes as the link.
    if (info.folder && FIsLink(source)) {
        if (MgErr err = FCopyLink(source, used.p)) return err;
        return copy ? mgNoErr : FRemove(source);
    }
    if (!info.folder) return copy ? FCopy(source, used.p) : FMove(source, used.p);

    // A folder never goes into itself: the copy would nest without end.
    bool inside = false;
    if (MgErr err = IsInside(source, used.p, &inside)) return err;
    if (inside) return mgErrArg;
    OwnedPath from = OwnedPath::Copy(source), to = OwnedPath::Copy(used.p);
    if (!from.p || !to.p) return mgErrMemFull;
    if (MgErr err = CopyTree(from.p, to.p)) return err;
    return copy ? mgNoErr : Delete(from.p, true);
}

MgErr MoveOrCopyInto(FPath source, FPath target, FPath finalPath, bool copy) {
    OwnedPath used;
    MgErr err = MoveOrCopy(source, target, copy, used);
    if (finalPath) {
        if (!err) err = FPathCpy(finalPath, used.p);
        if (err) FNotAPath(finalPath);
    }
    return err;
}

// Lists folder into the arrays (see FPListFolder).
MgErr ListFolder(FPath folder, LStrHandle pattern, UHandle tdBase, int32 tdOffset, UHandle files, UHandle folders) {
    if (!FIsAPath(folder)) return mgErrArg;
    uint8 pat[256];
    if (MgErr err = LStrToPascal(reinterpret_cast<UHandle>(pattern), pat)) return err;
    FileInfo info;
    if (MgErr err = FGetInfo(folder, &info)) return err;
    Listing listing;
    if (MgErr err = info.folder ? listing.OfFolder(folder) : listing.OfLibrary(folder)) return err;

    int32 fileCount = 0;
    for (int32 i = 0; i < listing.Count(); i++)
        if (listing.Flags(i) & kIsFile) fileCount++;
    if (files)
        if (MgErr err = StrArrayResize(files, fileCount)) return err;
    if (folders)
        if (MgErr err = StrArrayResize(folders, listing.Count() - fileCount)) return err;

    OwnedPath entry;
    if (tdBase) {
        entry.p = folder;
        if (FPathToPath(&entry.p) != mgNoErr) {
            entry.p = nullptr;
            return mgErrMemFull;
        }
    }
    int32 storedFiles = 0, storedFolders = 0;
    for (int32 i = 0; i < listing.Count(); i++) {
        ConstPStr name = listing.Next();
        const bool isFile = (listing.Flags(i) & kIsFile) != 0;
        UHandle list = isFile ? files : folders;
        if (!list) continue;
        if (pattern && !FStrFitsPat(pat + 1, name + 1, pat[0], name[0])) continue;
        if (isFile && tdBase) {
            if (MgErr err = FAppendName(entry.p, name)) return err;
            const bool datalog = FileIsDatalogOfType(entry.p, tdBase, tdOffset);
            FDirName(entry.p, entry.p);
            if (!datalog) continue;
        }
        int32 &stored = isFile ? storedFiles : storedFolders;
        if (MgErr err = StrArraySet(list, stored, PieceOf(name + 1, name[0]))) return err;
        stored++;
    }
    if (files)
        if (MgErr err = StrArrayResize(files, storedFiles)) return err;
    if (folders)
        if (MgErr err = StrArrayResize(folders, storedFolders)) return err;
    return mgNoErr;
}

}  // namespace

extern "C" {

MgErr FPMove(FPath source, FPath target, FPath finalPath) { return MoveOrCopyInto(source, target, finalPath, false); }

MgErr FPCopy(FPath source, FPath target, FPath finalPath) { return MoveOrCopyInto(source, target, finalPath, true); }

MgErr FPDelete(FPath path) {
    if (!FIsAPath(path)) return mgErrArg;
    OwnedPath work = OwnedPath::Copy(path);
    if (!work.p) return mgErrMemFull;
    return Delete(work.p, false);
}

MgErr FPListFolder(FPath folder, LStrHandle pattern, UHandle tdBase, int32 tdOffset, UHandle fileNames,
                   UHandle folderNames) {
    MgErr err = ListFolder(folder, pattern, tdBase, tdOffset, fileNames, folderNames);
    if (err) {
        if (fileNames) StrArrayResize(fileNames, 0);
        if (folderNames) StrArrayResize(folderNames, 0);
    }
    return err;
}

}  // extern "C"
