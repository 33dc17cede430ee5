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

// The problem bit FileNameChk gives for an empty name.
constexpr MgErr kFNameEmpty = 0x2;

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

// A new file being written beside the file it is to replace, until it is
// renamed over it (FReplaceBegin, FReplaceCommit).
typedef struct FReplaceRec *FReplacement;

extern "C" {

// ---- Start and end, errors ----

// Creates the file manager's mutex (taken around reading the file-creation
// mask) and destroys it again.
MgErr SetUpFileMgr(void);
MgErr FMFinish(void);
// The MgErr of a system error number: mgNoErr for 0; mgErrFilePerm for EPERM,
// EAGAIN, EACCES, EDEADLK, ENOLCK; mgErrFileNotFound for ENOENT; mgErrArg for
// EBADF, EINVAL; mgErrMemFull for ENOMEM; mgErrDupPath for EEXIST;
// mgErrTooManyFiles for ENFILE, EMFILE; mgErrFileOpen for ETXTBSY;
// mgErrDiskFull for ENOSPC; mgErrEOF for ESPIPE; mgErrFileIO for any other.
MgErr FErrnoToMgErr(int32 err);

// ---- Operating-system text ----

// Writes the text of an absolute path into buf (kFMaxPathText bytes): "/" and
// the components joined with "/", a parent written as "..".
// Returns: mgNoErr (a relative path gives the empty text); mgErrArg for
// not-a-path, a text that would not fit or a component holding a NUL.
// Side effects: buf holds the empty text on failure.
MgErr FPathToUnixCStr(FPath path, char *buf);
// Replaces the longest prefix of text (kFMaxPathText bytes, NUL-terminated)
// that resolves by its real path, links resolved throughout, and joins the
// rest back.
// Side effects: text stays unchanged when no prefix resolves or the result
// would not fit; errno is kept.
void FRealPathPrefix(char *text);

// ---- Opening and creating ----

// Opens an existing file. Open mode openReadOnly reads; openReadWrite and
// openWriteOnly read and write; openWriteReplace writes and truncates the file
// once the deny lock is held. Deny modes denyReadWrite and denyWriteOnly lock
// the whole file without waiting (a read lock for a read-only open, else a
// write lock); denyNeither takes no lock.
// Returns: mgNoErr and *fd; mgErrArg for bad modes or paths;
// mgErrFileNotFound for a missing file (and, with openWriteReplace, a
// folder); mgErrFilePerm when the lock is refused; else the translated error.
// Side effects: *fd is null on failure and the file is as it was.
MgErr FMOpen(File *fd, FPath path, int32 openMode, int32 denyMode);
// Whether FMOpen takes the open and deny modes.
bool FMValidModes(int32 openMode, int32 denyMode);
// Takes on fd the whole-file lock that FMOpen takes for the modes: none for
// denyNeither, a read lock for openReadOnly, else a write lock; never waits.
// For a file FMOpen did not open (one kept from FReplaceCommit).
// Returns: mgNoErr; mgErrArg for a null File or bad modes; mgErrFilePerm when
// another open File holds a conflicting lock.
MgErr FMDenyLock(File fd, int32 openMode, int32 denyMode);
// Opens an existing regular file read-only, never blocking: a FIFO, device
// or folder is refused before anything could wait on it. Deny modes as for
// FMOpen (denyReadWrite and denyWriteOnly take a read lock).
// Returns: mgNoErr and *fd; mgErrArg for a bad path or deny mode;
// mgErrFileIO for anything but a regular file; mgErrFilePerm when the lock
// is refused; else the translated error.
// Side effects: *fd is null on failure.
MgErr FMOpenRegular(File *fd, FPath path, int32 denyMode);
// Creates a file that does not exist yet, opened for reading and writing
// whatever the open mode; the permissions (nine bits, set exactly whatever the
// creation mask) and the group (Pascal name or decimal number, or null) are
// applied; deny mode denyReadWrite or denyWriteOnly takes a write lock. In a
// shared folder (world-writable or sticky) the file keeps only the owner's
// bits. A new file is made exclusively, never through a link.
// Returns: mgNoErr and *fd; mgErrArg for bad arguments; mgErrDupPath when
// the path names anything (a dangling link included); mgErrFileIO for a group
// that is neither a name nor a number; else the translated error of the step
// that failed.
// Side effects: *fd is null on failure, and a file this call made is deleted
// again.
MgErr FCreate(File *fd, FPath path, int32 permissions, int32 openMode, int32 denyMode,
              ConstPStr group);
// The same, an existing file reused instead of mgErrDupPath: in an ordinary
// folder it is opened and truncated (once the lock, if any, is held); in a
// shared folder a new file replaces it (FReplaceBegin), so nobody's file or
// link there is written through. A dangling link still gives mgErrDupPath.
// Side effects: a reused file that cannot be prepared is closed, not deleted.
MgErr FCreateAlways(File *fd, FPath path, int32 permissions, int32 openMode, int32 denyMode,
                    ConstPStr group);
// FCreate (always 0) or FCreateAlways (always 1).
MgErr FGenericCreate(File *fd, FPath path, int32 permissions, int32 openMode, int32 denyMode,
                     ConstPStr group, int32 always);
// Closes fd, which is gone afterwards whatever the result.
// Returns: mgNoErr; mgErrArg for null; mgErrFileIO when the close fails.
MgErr FMClose(File fd);

// ---- Reading, writing, positioning ----
//
// Each gives mgErrArg for a null File or a negative count.

// Reads until count bytes have come, the end of the file or an error.
// Returns: mgNoErr; mgErrEOF at the end of the file; mgErrFileIO on an error.
// Side effects: *actual (may be null) receives the bytes read in every case.
MgErr FMRead(File fd, int32 count, int32 *actual, void *buf);
// Reads what one system call gives, at most count bytes: a pipe, FIFO or
// device gives what it has ready, waiting only while it has nothing.
// Returns: mgNoErr with *actual > 0 (0 only for count 0); mgErrEOF at the end
// of the file (nothing read); mgErrFileIO on an error.
// Side effects: *actual (may be null) receives the bytes read in every case.
MgErr FMReadSome(File fd, int32 count, int32 *actual, void *buf);
// Whether fd is a regular file: false for a FIFO, pipe, socket, terminal or
// other device, whose reads may wait for data, and when fd cannot be
// examined.
bool FMIsRegularFile(File fd);
// Reads as FMRead does, from offset, without moving the position (one
// system call where the bytes are there).
// Returns: as FMRead; mgErrArg for a negative offset.
MgErr FMReadAt(File fd, int32 offset, int32 count, int32 *actual, void *buf);
// Writes count bytes, going on after a short write until all are written or
// the system refuses more.
// Returns: mgNoErr; mgErrFileIO when not all bytes could be written (a full
// disk, a size limit, an error).
// Side effects: *actual (may be null) receives the bytes written in every
// case.
MgErr FMWrite(File fd, int32 count, int32 *actual, const void *data);
// The size of a regular file from one status call (FGetEOF for any other).
// Returns: as FGetEOF; the status call's error as FGetEOF gives its seeks'.
MgErr FMFileSize(File fd, int32 *size);
// FMFileSize and, from the same status call, what FMGetModDate gives for the
// open file: its modification date and *readOnly (may be null) 1 when the
// owner's write bit is clear.
// Returns: as FMFileSize.
MgErr FMFileStatus(File fd, int32 *size, uint32 *date, int32 *readOnly);
// Writes as FMWrite does, at offset, without moving the position.
// Returns: as FMWrite; mgErrArg for a negative offset or one whose end
// passes an int32.
MgErr FMWriteAt(File fd, int32 offset, int32 count, int32 *actual, const void *data);
// Takes (lock true) or gives back the append lock of the file fd is open on:
// an exclusive whole-file lock of its own kind, apart from the deny and
// byte-range locks (which it neither meets nor changes), held by a writer
// from reading where a file's records end until it has written the new end,
// so that appends through different Files, in this process or another,
// follow one another instead of storing over each other. Taking it waits
// up to waitMs milliseconds while another File holds it (giving it back
// ignores waitMs). Two threads that share one File share its lock as well.
// Returns: mgNoErr; mgErrArg for a null File; mgErrFilePerm when another
// File still holds it after waitMs; else the translated error (a file
// system that cannot lock files: mgErrFilePerm for ENOLCK).
MgErr FMLockAppends(File fd, bool lock, int32 waitMs);
// Moves the position: mode fStart from the start, fCurrent from the current
// position, any other from the end; offset 0 from the current position does
// nothing.
// Returns: mgNoErr; mgErrEOF for a target beyond the end (the position is
// then at the end) or below 0 (the position is then 0).
MgErr FMSeek(File fd, int32 offset, int32 mode);
// Returns: mgNoErr and *pos; mgErrFileIO for a position beyond what an int32
// holds.
MgErr FMTell(File fd, int32 *pos);
// Returns: mgNoErr and *size; mgErrFileIO for a size beyond what an int32
// holds. The position is kept.
MgErr FGetEOF(File fd, int32 *size);
// Truncates or extends the file to size.
// Side effects: the position moves to the new end when it lay beyond it.
MgErr FSetEOF(File fd, int32 size);
// Hands what was written to the disk. Writes are not buffered in the process,
// so a file that is flushed and then renamed over another is complete.
// Returns: mgNoErr; mgErrFileIO when the system cannot make it durable.
MgErr FFlush(File fd);
MgErr FDelayedFlush(File fd);
// Sets (lock true: a write lock) or clears a lock on length bytes from offset
// relative to the origin (fStart, fEnd, fCurrent); never waits.
// Returns: mgNoErr; mgErrArg for another origin or a negative length;
// mgErrFilePerm when another open File holds a conflicting lock.
MgErr FLockOrUnlockRange(File fd, int32 origin, int32 offset, int32 length, bool lock);

// ---- Replacing a file ----
//
// The one permission rule of a file put in the place of another (by these
// routines, FCreateAlways in a shared folder, FSaveWithBackup and FSaveCopy):
// the new file takes the nine permission bits of the file it stands in for
// (the file it replaces, or for a copy the file it copies), and that file's
// owner and group where the process may set them; when there is no such file,
// the permissions the caller gives. In a shared folder (world-writable or
// sticky, as /tmp is) the new file stays the process's own and keeps only the
// owner's bits.

// Begins replacing the file at path (operating-system text): creates a new,
// empty file in the same folder, exclusively (never through a link) under an
// unpredictable name, open for reading and writing, with the permissions of
// the rule above. Write it through FReplaceFile, then commit or abandon it.
// Returns: mgNoErr and *r; mgErrArg for a missing or too long path;
// mgErrMemFull; else the translated error of creating the file or setting its
// permissions.
// Side effects: nothing is left beside path on failure (*r is then null).
MgErr FReplaceBegin(const char *path, int32 permissions, FReplacement *r);
// The same for the file open as old, under the name it has now.
// Returns: as FReplaceBegin; mgErrFileNotFound when no name leads to old any
// more (it was removed or renamed away).
MgErr FReplaceBeginOpen(File old, FReplacement *r);
// The new file, open at its current position.
File FReplaceFile(FReplacement r);
// Syncs the new file to the disk, renames it over the old one and syncs the
// folder, so that after a crash the name holds either the old file or the
// whole new one. kept null: the new file is closed before the rename; else
// *kept receives it, still open.
// Returns: mgNoErr; mgErrArg for a null r; mgErrFileIO when the sync or the
// close fails; mgErrDiskFull when the disk is full; else the translated error
// of the rename.
// Side effects: disposes r in every case. On failure the old file is
// untouched, the new one is closed and deleted and *kept is null. A failing
// sync of the folder after the rename is not reported: the new file is then
// in place and nothing could be undone.
MgErr FReplaceCommit(FReplacement r, File *kept);
// Closes and deletes the new file and disposes r (null does nothing).
void FReplaceAbandon(FReplacement r);
// Puts a copy of the file at from in the place of to (operating-system
// texts) through a replacement.
// Returns: mgNoErr; mgErrArg for missing texts; mgErrFileNotFound when from
// is missing; mgErrFileIO when a read, write, sync or close fails;
// mgErrDiskFull when the disk is full; else the translated error of a step.
// Side effects: on failure to is untouched and nothing is left beside it.
MgErr FSaveCopy(const char *from, const char *to);

// ---- Mapping a file ----

// Maps length bytes of fd from offset into memory, read-only and private.
// Returns: mgNoErr, *at the first byte of the range, and in *region and
// *regionLength what FUnmapReadOnly takes back; mgErrArg for a null File or
// an empty or negative range; else the translated error, errno then left as
// the system set it.
MgErr FMapReadOnly(File fd, int64 offset, int64 length, void **region, size_t *regionLength, UPtr *at);
// Ends a mapping made by FMapReadOnly.
MgErr FUnmapReadOnly(void *region, size_t regionLength);

// ---- Information and rights ----

// 0 when the path is not absolute or names nothing, 1 for anything but a
// folder, 2 for a folder (links followed).
int32 FExists(FPath path);
// Returns: mgNoErr for an existing folder; mgErrArg for something else;
// mgErrFileNotFound for nothing.
MgErr CheckPathValidity(FPath path);
// Fills info for what path names, links followed; a file size beyond what an
// int32 holds is given as 2147483647.
// Returns: mgNoErr; mgErrArg for a bad path or null info; else the
// translated error.
MgErr FGetInfo(FPath path, FileInfo *info);
// For a file (folder 0), writes type and creator into its resource-file
// header (a file that is no resource file, or too short for one, is no
// error); then applies permissions, owner and group (FSetAccessRights) and
// sets the access and modification times to the record's modification date.
// Returns: mgNoErr; mgErrArg for a bad path or null info; else the first
// error of a step (the steps before it stay done).
MgErr FSetInfo(FPath path, const FileInfo *info);
// The modification time in seconds since 1904, from fd when given and it can
// be examined, else from the path; *readOnly (may be null) is 1 when the
// owner's write bit is clear.
// Returns: mgNoErr; mgErrArg for a null date or a bad path; else the
// translated error.
MgErr FMGetModDate(FPath path, File fd, uint32 *date, int32 *readOnly);
// The nine permission bits, and the owner's and group's names (their numbers
// in decimal when they have none) into owner and group (Pascal buffers of 256
// bytes).
// Returns: mgNoErr; mgErrArg when an argument is missing; else the translated
// error.
MgErr FGetAccessRights(FPath path, PStr owner, PStr group, int32 *permissions);
// Sets what is given (each may be null): the nine permission bits (set-user,
// set-group and sticky bits kept), the owner and the group (names, or decimal
// numbers). The names are looked up first, so a bad one changes nothing.
// Returns: mgNoErr (also when nothing is given); mgErrArg for a bad path;
// mgErrFileIO for an owner or group that is neither a name nor a number; else
// the translated error.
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
// Empties badChar and badExt (Pascal buffers, may be null).
// Returns: mgNoErr; kFNameEmpty for an empty name (every other name is
// accepted on this system).
MgErr FileNameChk(ConstPStr name, FPath folder, int32 isMember, PStr badChar, PStr badExt);
int32 FGetMaxRootFileName(int32 n);
// Wildcard matching of file names, case-sensitive, escape "\".
bool FStrFitsPat(const uint8 *pattern, const uint8 *text, int32 patternLength, int32 textLength);
bool FFindMatchCh(const uint8 *pattern, int32 *index, int32 length);

// ---- Folders and listing ----

// Makes the folder and sets its nine permission bits exactly, whatever the
// creation mask.
// Returns: mgNoErr; mgErrArg for a bad path; else the translated error.
MgErr FNewDir(FPath path, int32 permissions);
MgErr FListDir(FPath path, CPStrHandle names, UHandle types);
// The folder's entries other than "." and ".." as Pascal strings in names
// (count and strings) and, when types is given, one DirEntryInfo per name,
// both sorted by name (LSort). Each entry is examined without following a
// link, then through it. With kListRsrcTypes the type of a regular file is
// read from its resource-file header when it has one; nothing else (a FIFO,
// a device) is ever opened. A file the folder itself lists as regular is
// then opened for its header at once, without that look by name (one that
// cannot be opened so is looked at by name).
// Returns: mgNoErr; mgErrArg for bad arguments; mgErrFileNotFound when the
// folder is missing or is no folder; mgErrMemFull (or the memory manager's
// error) when a handle cannot grow; else the translated error.
// Side effects: names and types are resized in every case.
MgErr FListDir2(FPath path, CPStrHandle names, UHandle types, int32 options);
// Sorts a listing by name (PStrCmp), keeping the entries with their names.
// Side effects: the listing stays unsorted when working memory cannot be had.
void LSort(CPStrHandle names, UHandle types);

// ---- Copying, moving, removing ----

// Copies a regular file (contents, nine permission bits, access and
// modification times) to a path that must not exist; the destination is made
// exclusively, never through a link, and keeps only the owner's bits in a
// shared folder. A source that is no regular file (a folder, FIFO, socket or
// device) is refused without being waited on.
// Returns: mgNoErr; mgErrArg for bad paths; mgErrDupPath when to names
// anything; mgErrFileIO for a source that is no regular file and for a failed
// read, write or close; else the translated error of opening or creating.
// Side effects: a failed copy leaves no destination behind.
MgErr FCopy(FPath from, FPath to);
// Renames from to to; across file systems copies (FCopy) and removes the
// source (FRemove). A destination that is a symbolic link leads to where it
// points (a relative link text taken from the link's folder).
// Returns: mgNoErr; mgErrArg for bad paths or a link text that does not fit;
// mgErrDupPath when the destination exists; else the translated error, or the
// first error of the copy and the removal.
MgErr FMove(FPath from, FPath to);
// Makes a new symbolic link at to holding the link text of the link at from:
// the link itself is copied, never what it points to (the text is kept as it
// is, so a relative link points relative to its new folder).
// Returns: mgNoErr; mgErrArg for bad paths, when from is no link or its text
// does not fit; mgErrDupPath when to names anything; else the translated
// error.
MgErr FCopyLink(FPath from, FPath to);
// True when path names a symbolic link itself (what it points to is not
// examined); false for a bad path or when nothing is there.
bool FIsLink(FPath path);
// Removes what path names itself: a symbolic link (never what it points to),
// an empty folder, or a file the process may write.
// Returns: mgNoErr; mgErrArg for a bad path; mgErrFileNotFound when nothing
// is there; mgErrFilePerm for a file the process may not write; else the
// translated error.
MgErr FRemove(FPath path);
// Puts the file newFile in the place of path (operating-system texts). With a
// backup name, a copy of the old file first replaces the old backup (FSaveCopy;
// when there is no old file the old backup is deleted). newFile then takes
// the permissions of the replacement rule, is synced and renamed over path
// (across file systems, copied over it and deleted).
// Returns: mgNoErr; mgErrArg for missing names; mgErrFileNotFound when
// newFile is missing; else the first error of a step.
// Side effects: on any failure the file at path is untouched and nothing is
// left beside it.
MgErr FSaveWithBackup(const char *path, const char *newFile, const char *backup);

// ---- Volumes and special folders ----

// *out (a copy into the given handle, or a new one when null) becomes the
// highest ancestor of path on the same file system, at least one component.
// Returns: mgNoErr; mgErrArg for a bad path or null out; mgErrMemFull; else
// the translated error of a failing query.
MgErr FMGetVolPath(FPath path, FPath *out);
// Fills info (bytes: total, used, free; each 4294967295 when larger).
// Side effects: changes path in place as FMGetVolPath does.
MgErr FGetVolInfo(FPath path, VolInfo *info);
MgErr FMGetVolInfo(FPath path, float64 *freeBytes, float64 *totalBytes);
// Nothing to eject on this system: mgNoErr.
MgErr FEject(FPath path);
// No system folders on this system: mgErrFileNotFound.
MgErr FGetOSFolderPath(int32 folder, FPath path);
MgErr FGetStdTmpDirPath(FPath path);
// Returns: mgNoErr; mgErrFileNotFound when the working folder has no text;
// else the translated error.
MgErr GetWorkingDir(FPath path);
// The path with its longest existing prefix replaced by its real path, in out
// (resized) or a new handle; null on failure.
FPath FResolvePath(FPath out, FPath path);
// The executable's own file as text in out (kFMaxPathText bytes): the file
// the kernel names, else the file found from the program name (absolute,
// joined to the working folder, or searched on $PATH).
// Returns: mgNoErr; mgErrArg for a null buffer or when no file is found.
MgErr FAppCStr(char *out);
MgErr FAppName(FPath path);
MgErr FAppPath(FPath path);
// *var receives the folder named by the path preference key, else a copy of
// def when that is an existing folder. The variable's handle is reused.
// Returns: mgNoErr with a folder; else the preference's error (mgNoErr when
// it existed but named no folder), mgErrMemFull for memory.
// Side effects: *var is null unless a folder was found.
MgErr FGetDirPath(ConstPStr key, FPath *var, FPath def);

// ---- Files removed at a fatal end ----

// How many paths FFatalRemovalAdd keeps at once.
constexpr int32 kFatalRemovalSlots = 8;

// Remembers the absolute path text of a file (folder false) or of a folder
// that the program made and removes at its normal end, so that an end
// without that clean-up (a failed assertion, a fatal signal, a lost display)
// removes it too. Any thread.
// Returns: mgNoErr; mgErrArg for a null, relative or root text or one of
// kFMaxPathText characters or more; mgErrTooManyFiles when every slot is
// taken.
MgErr FFatalRemovalAdd(const char *path, bool folder);
// Forgets one remembering of path: its normal clean-up removes it. Any
// thread.
// Returns: mgNoErr; mgErrFileNotFound when path is not remembered.
MgErr FFatalRemovalForget(const char *path);
// Removes what is remembered and forgets it: the files first, then the
// folders, each kind the last remembered first. A file is removed from its
// folder opened without following a link (a folder replaced by a link is
// left alone); a link in place of a file or a folder is never followed (the
// link itself goes, or for a folder nothing); a folder goes only when it is
// empty. Failures are ignored. Async-signal-safe, so that the fatal ends can
// call it from any thread and from a signal handler.
void FFatalRemoveAll(void);

// ---- Extensions ----

// Registers the two extension tables (AZ handles holding resource bodies:
// big-endian count, then 8-byte entries {type, extension of up to 3
// characters with NUL}); either may be null. The tables stay the caller's.
void FSetResExt(UHandle first, UHandle second);
// The type registered for the extension (1 to 4 characters, case ignored);
// 0 when none.
uint32 FExtToType(const uint8 *ext, int32 length);
uint32 HasRezExt(FPath path);
uint32 PStrHasRezExt(ConstPStr name);
// Appends "." and the extension registered for type.
// Returns: mgNoErr; mgErrArg when the name would exceed 255 characters;
// mgErrRsrcNotFound when no table holds the type.
// Side effects: the name is unchanged on failure.
MgErr PStrAppendRezExt(PStr name, uint32 type);
// Removes the extension (any for type 0, else only one registered for type);
// returns the number of characters removed.
int32 PStrStripRezExt(PStr name, uint32 type);
}
