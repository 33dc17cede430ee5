// The file manager: the only layer that touches the file system. Opening with
// sharing modes, reading, writing, positioning, byte-range locks, file and
// folder information, listing, copying, moving, removing, volumes, special
// folders and file types from name extensions. Every path is an absolute FPath
// turned into operating-system text at the moment of the call.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"

// An open file: the descriptor of one open file description. The byte-range
// locks taken on it belong to that description, so they end when this File is
// closed and never when another File of the same file is closed.
typedef struct FileRec *File;

// Open modes of FMOpen.
enum FOpenMode : int32 {
    openReadWrite = 0,
    openReadOnly = 1,
    openWriteOnly = 2,   // opened for reading and writing all the same
    openWriteReplace = 3 // an existing file, truncated
};

// Deny modes: 0 and 1 lock the whole file (a read lock for a read-only open,
// else a write lock); 2 takes no lock.
enum FDenyMode : int32 {
    denyReadWrite = 0,
    denyWriteOnly = 1,
    denyNeither = 2,
};

// Seek modes of FMSeek: 1 from the start, 3 from the current position, any
// other from the end. Origins of FLockOrUnlockRange: 1 start, 2 end,
// 3 current position.
enum FSeekMode : int32 {
    fStart = 1,
    fEnd = 2,
    fCurrent = 3,
};

// The length of the buffers that hold operating-system text of a path, the
// terminating NUL included.
constexpr int32 kFMaxPathText = 1024;

// Types and creator codes.
constexpr uint32 kUnknownFileType = FourCC("????");
constexpr uint32 kAppCreator = FourCC("QRBT");

// File information: what FGetInfo fills and FSetInfo applies. External code
// uses the same record.
struct FileInfo {
    uint32 type;          // the type registered for the name's extension, else '????'
    uint32 creator;       // 'QRBT' when a type was found, else '????'
    int32 permissions;    // the nine permission bits
    int32 size;           // bytes; for a folder the entries other than . and ..
    int32 reserved;       // neither set nor read
    uint32 cdate;         // seconds since 1904 (the modification time)
    uint32 mdate;         // seconds since 1904
    int32 folder;         // 1 for a folder
    int32 flag;           // always 0
    int16 locationV;      // always 0
    int16 locationH;      // always 0
    uint8 owner[256];     // Pascal string: user name, or the number in decimal
    uint8 group[256];     // Pascal string: group name, or the number in decimal
};

// One entry per name of a listing, in the order of the names.
struct DirEntryInfo {
    int32 flags;
    uint32 type;  // 0 when none
};

// Flags of DirEntryInfo.
enum DirEntryFlags : int32 {
    kIsFile = 0x01,        // not a folder
    kHasType = 0x02,       // the type word holds a type
    kIsLink = 0x04,        // a symbolic link
    kIsHidden = 0x08,      // the name begins with "."
    kCannotExamine = 0x20, // the entry cannot be examined
};

// Option bits of FListDir2.
enum FListDirOptions : int32 {
    kListRsrcTypes = 0x01, // read the type of resource files from their header
};

// Volume information; each value is 4294967295 when the true one is larger.
struct VolInfo {
    uint32 total;  // bytes
    uint32 used;   // bytes: total less every free block, the reserved ones included
    uint32 free;   // bytes available to ordinary users
};

extern "C" {

// ---- Start and end, errors ----

// Creates the file manager's mutex (taken around reading the file-creation
// mask) and destroys it again.
MgErr SetUpFileMgr(void);
MgErr FMFinish(void);
// The MgErr of a system error number.
MgErr FErrnoToMgErr(int32 err);

// ---- Operating-system text ----

// Writes the text of an absolute path into buf (kFMaxPathText bytes): "/" and
// the components joined with "/", a parent written as "..". A relative path
// gives the empty text. 1 for not-a-path, or when the text would not fit or a
// component holds a NUL (buf then holds the empty text).
MgErr FPathToUnixCStr(FPath path, char *buf);
// Replaces the longest prefix of text (kFMaxPathText bytes, NUL-terminated)
// that resolves by its real path, links resolved throughout, and joins the
// rest back. Leaves text unchanged when no prefix resolves or the result would
// not fit. errno is kept.
void FRealPathPrefix(char *text);

// ---- Opening and creating ----

MgErr FMOpen(File *fd, FPath path, int32 openMode, int32 denyMode);
// Creates a file that does not exist yet (10 when the path names anything,
// a dangling link included), opened for reading and writing whatever the
// open mode; permissions (nine bits) and group (Pascal name or decimal, or
// null) are applied; deny mode 0 or 1 takes a write lock. In a shared folder
// (world-writable or sticky) the file keeps only the owner's bits.
MgErr FCreate(File *fd, FPath path, int32 permissions, int32 openMode, int32 denyMode,
              ConstPStr group);
// The same, an existing file truncated and reused instead of 10.
MgErr FCreateAlways(File *fd, FPath path, int32 permissions, int32 openMode, int32 denyMode,
                    ConstPStr group);
MgErr FGenericCreate(File *fd, FPath path, int32 permissions, int32 openMode, int32 denyMode,
                     ConstPStr group, int32 always);
MgErr FMClose(File fd);

// ---- Reading, writing, positioning ----

// Reads up to count bytes; 4 at the end of the file, 6 on an error; the
// count actually read is reported in every case.
MgErr FMRead(File fd, int32 count, int32 *actual, void *buf);
// Writes count bytes; 6 when fewer could be written (disk full, error), with
// the count actually written reported.
MgErr FMWrite(File fd, int32 count, int32 *actual, const void *data);
// Moves the position (modes above). Beyond the end: 4, the position at the
// end; below 0: 4, the position at 0.
MgErr FMSeek(File fd, int32 offset, int32 mode);
MgErr FMTell(File fd, int32 *pos);
MgErr FGetEOF(File fd, int32 *size);
// Truncates or extends the file to size; the position moves to the new end
// when it lay beyond it.
MgErr FSetEOF(File fd, int32 size);
MgErr FFlush(File fd);
MgErr FDelayedFlush(File fd);
// Sets (lock true: a write lock) or clears a lock on length bytes from offset
// relative to the origin (1 start, 2 end, 3 current position); never waits;
// 8 when another open file holds a conflicting lock.
MgErr FLockOrUnlockRange(File fd, int32 origin, int32 offset, int32 length, bool lock);

// ---- Information and rights ----

// 0 when the path is not absolute or names nothing, 1 for anything but a
// folder, 2 for a folder (links followed).
int32 FExists(FPath path);
// 0 for an existing folder, 1 for something else, 7 for nothing.
MgErr CheckPathValidity(FPath path);
MgErr FGetInfo(FPath path, FileInfo *info);
MgErr FSetInfo(FPath path, const FileInfo *info);
// The modification time in seconds since 1904, from fd when given and it can
// be examined, else from the path; *readOnly (may be null) is 1 when the
// owner's write bit is clear.
MgErr FMGetModDate(FPath path, File fd, uint32 *date, int32 *readOnly);
// owner and group are Pascal buffers of 256 bytes.
MgErr FGetAccessRights(FPath path, PStr owner, PStr group, int32 *permissions);
// Sets what is given: the nine permission bits (set-user, set-group and sticky
// bits kept), the owner and the group (names, or decimal numbers; 6 when
// neither).
MgErr FSetAccessRights(FPath path, ConstPStr owner, ConstPStr group, const int32 *permissions);
// The permission bits less the process's file-creation mask.
int32 FGetDefPerm(int32 permissions);
// The name (or number) of the process's effective group as an LStr in h
// (resized) or a new AZ handle; null when memory fails.
LStrHandle FGetDefGroup(LStrHandle h);
// The home folder of the named user from the password database, or $HOME for
// a null name, in out (kFMaxPathText bytes); the empty text when there is none
// or it does not fit.
void GetHomeDir(const char *user, char *out);
// Empties badChar and badExt (Pascal buffers, may be null); 2 for an empty
// name, else 0.
MgErr FileNameChk(ConstPStr name, FPath folder, int32 isMember, PStr badChar, PStr badExt);
int32 FGetMaxRootFileName(int32 n);
// Wildcard matching of file names, case-sensitive, escape "\".
bool FStrFitsPat(const uint8 *pattern, const uint8 *text, int32 patternLength, int32 textLength);
bool FFindMatchCh(const uint8 *pattern, int32 *index, int32 length);

// ---- Folders and listing ----

MgErr FNewDir(FPath path, int32 permissions);
MgErr FListDir(FPath path, CPStrHandle names, UHandle types);
// The folder's entries other than "." and ".." as Pascal strings in names
// (count and strings) and, when types is given, one DirEntryInfo per name,
// sorted by name (LSort).
MgErr FListDir2(FPath path, CPStrHandle names, UHandle types, int32 options);
// Sorts a listing by name (PStrCmp), keeping the entries with their names.
// Leaves it unsorted when working memory cannot be had.
void LSort(CPStrHandle names, UHandle types);

// ---- Copying, moving, removing ----

// Copies a file (contents, nine permission bits, access and modification
// times) to a path that must not exist (10). A failed copy leaves no file.
MgErr FCopy(FPath from, FPath to);
// Renames; across file systems copies and removes the source. 10 when the
// destination exists. A destination that is a link leads to its target.
MgErr FMove(FPath from, FPath to);
// Removes a file, a link (never what it points to) or an empty folder. A file
// must be writable (else 8).
MgErr FRemove(FPath path);
// Puts newFile in the place of path (operating-system texts), the old file
// kept under the name backup when one is given. Without a backup name the old
// file is replaced in one step, never deleted first, so a failure never loses
// it.
MgErr FSaveWithBackup(const char *path, const char *newFile, const char *backup);

// ---- Volumes and special folders ----

// *out (a copy into the given handle, or a new one when null) becomes the
// highest ancestor of path on the same file system, at least one component.
MgErr FMGetVolPath(FPath path, FPath *out);
// Fills info and changes path in place as FMGetVolPath does.
MgErr FGetVolInfo(FPath path, VolInfo *info);
MgErr FMGetVolInfo(FPath path, float64 *freeBytes, float64 *totalBytes);
MgErr FEject(FPath path);
MgErr FGetOSFolderPath(int32 folder, FPath path);
MgErr FGetStdTmpDirPath(FPath path);
MgErr GetWorkingDir(FPath path);
// The path with its longest existing prefix replaced by its real path, in out
// (resized) or a new handle; null on failure.
FPath FResolvePath(FPath out, FPath path);
// The executable's own file as text in out (kFMaxPathText bytes); 1 when it
// cannot be found.
MgErr FAppCStr(char *out);
MgErr FAppName(FPath path);
MgErr FAppPath(FPath path);
// *var receives the folder named by the path preference key, else a copy of
// def when that is an existing folder, else null (and the preference's error).
MgErr FGetDirPath(ConstPStr key, FPath *var, FPath def);

// ---- Extensions ----

// Registers the two extension tables (AZ handles holding resource bodies:
// big-endian count, then 8-byte entries {type, extension of up to 3
// characters with NUL}); either may be null.
void FSetResExt(UHandle first, UHandle second);
// The type registered for the extension (1 to 4 characters, case ignored);
// 0 when none.
uint32 FExtToType(const uint8 *ext, int32 length);
uint32 HasRezExt(FPath path);
uint32 PStrHasRezExt(ConstPStr name);
// Appends "." and the extension registered for type; 1 when the name would
// exceed 255 characters, 15 when no table holds the type.
MgErr PStrAppendRezExt(PStr name, uint32 type);
// Removes the extension (any for type 0, else only one registered for type);
// returns the number of characters removed.
int32 PStrStripRezExt(PStr name, uint32 type);
}
