// The path routines of compiled VIs that touch no folder tree: new folders,
// access rights, type and creator, file and volume information, building and
// taking apart paths, the special folders and dates and times as text.
// Moving, copying, deleting and listing are in filetree.cpp.
#include "runtime/fileops.h"

#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbsupport.h"
#include "platform/qbtime.h"
#include "runtime/lstrstore.h"
#include "runtime/rtservices.h"

namespace {

// A null handle is an output the caller did not ask for, so it is passed over.
void EmptyString(LStrHandle s) {
    if (s) SetLStrPieces(reinterpret_cast<UHandle>(s), {});
}

void MakeNotAPath(FPath p) {
    if (p) FNotAPath(p);
}

// Storing into a null handle counts as success, which lets callers pass on optional outputs
// without testing them.
MgErr SetString(LStrHandle s, const uint8 *bytes, int32 n) {
    if (!s) return mgNoErr;
    return SetLStrPieces(reinterpret_cast<UHandle>(s), PieceOf(bytes, n));
}

// The four characters of a type or creator code, first character first.
void FourCCText(uint32 code, uint8 out[4]) {
    // Shifting, not copying memory, makes the order independent of the processor: 0x41424344 gives
    // 0x41, 0x42, 0x43, 0x44.
    for (int32 i = 0; i < 4; i++) out[i] = uint8(code >> (24 - 8 * i));
}

// Whether a given type or creator string is of exactly 4 characters (a
// null one is not given and fits).
bool FitsFourCC(LStrHandle s) {
    if (!s) return true;
    UHandle h = reinterpret_cast<UHandle>(s);
    // The order of the tests matters: the block must exist and hold 8 bytes (a 4-byte count and 4
    // characters) before the count is read.
    return *h && DSGetHandleSize(h) >= 8 && (*s)->cnt == 4;
}

// A special folder from the services of the layers above into out.
MgErr SpecialFolder(MgErr (*get)(FPath), FPath out) {
    if (!out) return mgErrArg;
    MgErr err = get(out);
    // A service that reports success but leaves no valid path counts as a folder not found. On any
    // error out ends as not-a-path, never as a half-made one.
    if (!err && !FIsAPath(out)) err = mgErrFileNotFound;
    if (err) FNotAPath(out);
    return err;
}

// The date or time text of secs in h, made when null.
LStrHandle TimeText(LStrHandle h, const char *text) {
    if (!h) {
        // Four zero bytes are a string of length 0, so the new handle is a valid empty string even
        // before the text is stored.
        h = reinterpret_cast<LStrHandle>(DSNewHClr(int32(sizeof(int32))));
        if (!h) return nullptr;
    }
    // A text that cannot be stored leaves an empty string, and the handle is still returned; null
    // comes back only when a new handle could not be made.
    if (SetString(h, reinterpret_cast<const uint8 *>(text), int32(strlen(text)))) EmptyString(h);
    return h;
}

}  // namespace

extern "C" {

// ---- Folders, rights and information ----

MgErr FPNewFolder(FPath path, LStrHandle group, const int16 *permissions) {
    if (!FIsAPath(path)) return mgErrArg;
    uint8 groupName[256];
    // The group name is converted before the folder is made, so a name that does not convert
    // leaves nothing on disk.
    if (MgErr err = LStrToPascal(reinterpret_cast<UHandle>(group), groupName)) return err;
    // Only the nine read, write and execute bits of given permissions are used.
    const int32 bits = permissions ? int32(*permissions) & 0777 : FGetDefPerm(0777);
    if (MgErr err = FNewDir(path, bits)) return err;
    // The group is set once the folder exists; an error from this step is returned with the folder
    // still there.
    return group ? FSetAccessRights(path, nullptr, groupName, nullptr) : mgNoErr;
}

MgErr FPAccessRights(FPath path, LStrHandle owner, LStrHandle group, const int16 *permissions,
                     LStrHandle ownerOut, LStrHandle groupOut, int16 *permissionsOut) {
    // Outputs are cleared before any check, so each early return leaves them empty or zero.
    EmptyString(ownerOut);
    EmptyString(groupOut);
    if (permissionsOut) *permissionsOut = 0;
    if (!FIsAPath(path)) return mgErrArg;
    uint8 ownerName[256], groupName[256];
    if (MgErr err = LStrToPascal(reinterpret_cast<UHandle>(owner), ownerName)) return err;
    if (MgErr err = LStrToPascal(reinterpret_cast<UHandle>(group), groupName)) return err;
    // With owner, group and permissions all null nothing is changed and the call only reads the
    // rights.
    if (owner || group || permissions) {
        const int32 bits = permissions ? int32(*permissions) & 0777 : 0;
        // A null argument stands for a right that was not given, so the 0 in bits is not passed on
        // when permissions is null.
        MgErr err = FSetAccessRights(path, owner ? ownerName : nullptr, group ? groupName : nullptr,
                                     permissions ? &bits : nullptr);
        if (err) return err;
    }
    int32 bits = 0;
    // The rights are read back after the change, into the same name buffers, so the outputs show
    // what the file now has.
    if (MgErr err = FGetAccessRights(path, ownerName, groupName, &bits)) return err;
    MgErr err = SetString(ownerOut, ownerName + 1, ownerName[0]);
    if (!err) err = SetString(groupOut, groupName + 1, groupName[0]);
    // If either string cannot be stored both are emptied, so the caller never gets an owner
    // without its group.
    if (err) {
        EmptyString(ownerOut);
        EmptyString(groupOut);
        return err;
    }
    if (permissionsOut) *permissionsOut = int16(bits & 0777);
    return mgNoErr;
}

MgErr FPTypeAndCreator(FPath path, LStrHandle type, LStrHandle creator, LStrHandle typeOut,
                       LStrHandle creatorOut) {
    EmptyString(typeOut);
    EmptyString(creatorOut);
    if (!FIsAPath(path) || !FitsFourCC(type) || !FitsFourCC(creator)) return mgErrArg;
    // Setting is refused, but only after the argument check: a code of 3 characters gives
    // mgErrArg, one of 4 gives mgErrNotEnabled. What follows only reads.
    if (type || creator) return mgErrNotEnabled;
    FileInfo info;
    if (MgErr err = FGetInfo(path, &info)) return err;
    uint8 text[4];
    FourCCText(info.type, text);
    MgErr err = SetString(typeOut, text, 4);
    FourCCText(info.creator, text);
    if (!err) err = SetString(creatorOut, text, 4);
    if (err) {
        EmptyString(typeOut);
        EmptyString(creatorOut);
    }
    return err;
}

MgErr FPFileOrFolderInfo(FPath path, uint8 *isFolder, int32 *size, uint32 *modDate) {
    // The zeros stand on every error return; the real values are written only after FGetInfo
    // succeeds.
    if (isFolder) *isFolder = 0;
    if (size) *size = 0;
    if (modDate) *modDate = 0;
    if (!FIsAPath(path)) return mgErrArg;
    FileInfo info;
    if (MgErr err = FGetInfo(path, &info)) return err;
    if (isFolder) *isFolder = info.folder ? 1 : 0;
    if (size) *size = info.size;
    if (modDate) *modDate = info.mdate;
    return mgNoErr;
}

// path is both input and output: on success it holds the path of the volume, and on failure it is
// made not-a-path.
MgErr FPVolumeInfo(FPath path, float64 *total, float64 *used, float64 *freeBytes) {
    if (total) *total = 0.0;
    if (used) *used = 0.0;
    if (freeBytes) *freeBytes = 0.0;
    if (!FIsAPath(path)) {
        // The path is marked only when there is a handle with a block behind it; a null one just
        // gives the error.
        if (path && *path) FNotAPath(path);
        return mgErrArg;
    }
    float64 freeSpace = 0.0, totalSpace = 0.0;
    MgErr err = FMGetVolInfo(path, &freeSpace, &totalSpace);
    FPath mount = path;  // receives the copy in place
    if (!err) err = FMGetVolPath(path, &mount);
    if (err) {
        FNotAPath(path);
        return err;
    }
    // The figures are stored only when both calls have succeeded, so an error leaves them at 0.
    // Used space is derived: a total of 100 with 30 free gives 70.
    if (total) *total = totalSpace;
    if (used) *used = totalSpace - freeSpace;
    if (freeBytes) *freeBytes = freeSpace;
    return mgNoErr;
}

// ---- Paths ----

MgErr FPBuildPath(FPath base, UHandle name, ConstTDPtr nameTD, FPath out) {
    if (!out) return mgErrArg;
    // The result is put together in a path of its own and copied to out at the end, so base or
    // name may be the same path as out.
    OwnedPath joined(FEmptyPath(nullptr));
    OwnedPath fromText;  // the name's path when the name is a string
    FPath rel = nullptr;
    MgErr err = joined.p ? mgNoErr : mgErrMemFull;
    // A null base is allowed and leaves the joined path empty; a base that is given but is no
    // valid path is an error.
    if (!err && base) err = FIsAPath(base) ? FPathCpy(joined.p, base) : mgErrArg;
    // A null descriptor gets code 0, which matches neither a string nor a path below and ends in
    // mgErrArg.
    const uint8 code = nameTD ? TDTypeCode(nameTD) : 0;
    if (!err && code == tdString) {
        err = FStringToPath(reinterpret_cast<LStrHandle>(name), &fromText.p);
        rel = fromText.p;
        // An empty name leaves the base as it is.
        if (!err && FIsAbsPath(rel) && FDepth(rel) == 0) FSetPathType(rel, kPathRel);
    } else if (!err && code == tdPath) {
        // The caller's path is used directly here, whereas a path made from text is held by
        // fromText.
        rel = reinterpret_cast<FPath>(name);
    } else if (!err) {
        err = mgErrArg;
    }
    if (!err) err = FAddPath(joined.p, rel, joined.p);
    if (!err) err = FPathCpy(out, joined.p);
    if (err) FNotAPath(out);
    return err;
}

MgErr FPStripPath(FPath path, FPath folder, LStrHandle name) {
    uint8 last[256];
    // The last name is taken before FDirName runs, because folder may be the same path as path and
    // would then have lost it. A path of depth 0 has no name to strip and gives mgErrArg.
    MgErr err = folder && name && FDepth(path) > 0 ? FNamePtr(path, last) : mgErrArg;
    if (!err) err = SetString(name, last + 1, last[0]);
    if (!err) err = FDirName(path, folder);
    // Both outputs are cleared together, also when the name was already stored and only FDirName
    // failed.
    if (err) {
        MakeNotAPath(folder);
        EmptyString(name);
    }
    return err;
}

MgErr FPPathType(FPath path, int16 *type) {
    // The type starts as not-a-path, the value to report if FGetPathType fails without setting
    // one.
    int32 t = kPathNotAPath;
    MgErr err = FGetPathType(path, &t);
    if (!type) return mgErrArg;
    *type = int16(t);
    return err;
}

MgErr FPArrToPath(UHandle list, uint8 relative, FPath out) {
    if (!out) return mgErrArg;
    // The path grows in a copy of its own, and out is set only when every name has been taken.
    OwnedPath built(FEmptyPath(nullptr));
    FPath p = built.p;
    MgErr err = p ? FSetPathType(p, relative ? kPathRel : kPathAbs) : mgErrMemFull;
    const int32 count = StrArrayCount(list);
    uint8 name[256];
    for (int32 i = 0; i < count && !err; i++) {
        err = LStrToPascal(StrArrayElement(list, i), name);
        if (err) break;
        // An empty name means one level up once the path has names: "a", "", "b" gives just "b".
        // At depth 0 it is appended as it is, so a relative list of two empty names stays two
        // levels up.
        if (name[0] == 0 && FDepth(p) > 0) {
            // Up one level: drop a name, or climb further past a parent.
            uint8 last[256];
            err = FNamePtr(p, last);
            if (!err) err = last[0] ? FDirName(p, p) : FAppendName(p, name);
        } else {
            err = FAppendName(p, name);
        }
    }
    // An absolute path cannot climb above its root, so one whose first name is empty is refused:
    // the list "", "a" works only as a relative path.
    if (!err && FIsAbsPath(p) && FDepth(p) > 0) {
        err = FPathComponent(p, 0, name);
        if (!err && name[0] == 0) err = mgErrArg;
    }
    if (!err) err = FPathCpy(out, p);
    if (err) FNotAPath(out);
    return err;
}

// The flag is reduced to 0 or 1 before it is narrowed; a plain cast to uint8 would turn 256 into
// 0.
MgErr FArrToPath(UHandle list, int32 relative, FPath out) { return FPArrToPath(list, relative ? 1 : 0, out); }

MgErr FPPathToArr(FPath path, uint8 *relative, UHandle list) {
    if (relative) *relative = 0;
    MgErr err = FIsAPath(path) ? mgNoErr : mgErrArg;
    // The depth is asked only of a valid path; otherwise 0 keeps the loop from running.
    const int32 depth = err ? 0 : FDepth(path);
    // The list is optional: with a null one only the kind of path is reported.
    if (list) {
        if (!err) err = StrArrayResize(list, depth);
        uint8 name[256];
        for (int32 i = 0; i < depth && !err; i++) {
            err = FPathComponent(path, i, name);
            // An empty component is stored as an empty string, the form that FPArrToPath takes for
            // a level up.
            if (!err) err = StrArraySet(list, i, PieceOf(name + 1, name[0]));
        }
        // A failure part of the way empties the list, so no partial path is left in it.
        if (err) StrArrayResize(list, 0);
    }
    if (!err && relative) *relative = FIsAPathOfType(path, kPathRel) ? 1 : 0;
    return err;
}

// The flag goes through a byte of its own, since FPPathToArr writes a uint8 and the caller's
// variable is an int32; on an error it is 0.
MgErr FPathToArr(FPath path, int32 *relative, UHandle list) {
    uint8 r = 0;
    MgErr err = FPPathToArr(path, &r, list);
    if (relative) *relative = r;
    return err;
}

// ---- Special folders ----

MgErr FPVILib(FPath out) { return SpecialFolder(gRTUpperServices.vilibDir, out); }
// The service pointer is called without a test, so the services must be set up before the first
// call.
MgErr FPTmpDir(FPath out) { return SpecialFolder(gRTUpperServices.tmpDir, out); }
MgErr FPDefaultFolder(FPath out) { return SpecialFolder(gRTUpperServices.defaultDir, out); }

MgErr FPVIPath(FPath viPath, FPath out) {
    if (!out) return mgErrArg;
    // A missing VI path is an error, and out then becomes not-a-path instead of keeping its old
    // value.
    MgErr err = viPath ? FPathCpy(out, viPath) : mgErrArg;
    if (err) FNotAPath(out);
    return err;
}

// ---- Dates and times ----

LStrHandle DateLStr(LStrHandle h, uint32 secs, int32 style) {
    char buf[kTimeTextSize];
    // The style is brought into 0 to 2, so 7 acts as 2 and -1 as 0. The text is stored in the
    // handle before buf goes out of scope.
    return TimeText(h, DateCStringBuf(secs, Pin(style, 0, 2), buf));
}

LStrHandle TimeLStr(LStrHandle h, uint32 secs, int32 style) {
    char buf[kTimeTextSize];
    // Unlike the date's, this style is passed on as given.
    return TimeText(h, TimeCStringBuf(secs, style, buf));
}

}  // extern "C"
