// Helpers shared by the file manager's source files (qbfile.cpp, qbfile_io.cpp,
// qbfile_info.cpp, qbfile_dir.cpp, qbfile_copy.cpp, qbfile_replace.cpp,
// qbfile_vol.cpp) and by the resource manager: the open-file record, path
// text, exclusive creation, user and group names. Every system call they make
// goes through the table of qbfile_sys.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>

#include "platform/qbfile.h"
#include "platform/qbmemory.h"

// An open file: one descriptor, hence one open file description, which owns
// the byte-range locks taken through it.
struct FileRec {
    int fd;
};

namespace fileimpl {

// The file manager's records and working buffers come from the application
// zone, so that a failure to get one is recorded and reported as every other
// memory failure is. A ZoneUnique frees its block at the end of its scope.
struct ZoneFree {
    void operator()(void *p) const { AZDisposePtr(static_cast<UPtr>(p)); }
};
template <typename T>
using ZoneUnique = std::unique_ptr<T, ZoneFree>;
// A cleared block for one record of type T (a plain struct); null when
// memory fails.
template <typename T>
T *NewZoneRecord() {
    return reinterpret_cast<T *>(AZNewPClr(int32(sizeof(T))));
}

// errno as an MgErr.
MgErr ErrnoErr();

// The text of an absolute path into buf (kFMaxPathText bytes).
// Returns: mgNoErr; mgErrArg for anything else or a text that does not fit.
MgErr AbsPathText(FPath path, char *buf);

// AbsPathText, then the status of what the text names, links followed.
// Returns: mgNoErr; mgErrArg for a bad path; else the translated error.
MgErr StatPath(FPath path, char *text, struct stat *st);

// True when the folder that holds text (its last "/" decides; no "/" means
// the working folder) is shared: world-writable or sticky, as /tmp is; also
// when it cannot be examined.
bool InSharedFolder(const char *text);

// The permission bits a file created at text receives: the nine bits of
// permissions, limited to the owner's in a shared folder.
mode_t CreationMode(const char *text, int32 permissions);

// Creates text exclusively (never through a link, dangling or not) with mode
// 0600 and opens it with the access flags (O_RDWR or O_WRONLY). Returns the
// descriptor or -1 with errno set.
int CreateExclusive(const char *text, int accessFlags);

// Creates a new file with an unpredictable name in the folder of target
// (".<name>.<twelve hexadecimal digits>"), exclusively with mode 0600, open
// for reading and writing, its name into tmp (kFMaxPathText bytes). Returns
// the descriptor, or -1 with errno set.
int CreateBeside(const char *target, char *tmp);

// Removes text when it is still the file open on fd (a file this layer made
// and must not leave behind).
void UnlinkIfSame(const char *text, int fd);

// Copies everything from in to out in chunks of the given size.
// Returns: mgNoErr; mgErrFileIO on a read or write error; mgErrMemFull when
// no buffer can be had.
MgErr CopyDescriptor(int in, int out, int32 chunk);

// Wraps fd in a new File.
// Returns: mgNoErr and *out; mgErrMemFull, fd then closed.
MgErr WrapDescriptor(int fd, File *out);

// Opens the regular file at text (an absolute path's text) read-only
// without ever blocking on it: what text names is checked before it is
// opened (with O_NONBLOCK) and again once it is open, so a FIFO, socket or
// device swapped in between is refused as well.
// Returns: mgNoErr, *fd the descriptor and *st the open file's status;
// mgErrFileIO for anything but a regular file; else the translated error
// (*fd then -1).
MgErr OpenRegularText(const char *text, int *fd, struct stat *st);

// OpenRegularText for a path, the descriptor in a new File.
// Returns: mgNoErr and *out; mgErrArg for a bad path; else as
// OpenRegularText, or mgErrMemFull.
MgErr OpenRegularForReading(FPath path, File *out);

// The user or group number named by a Pascal string: a name from the
// password or group database, else the whole text as a decimal number.
// Returns: mgNoErr; mgErrFileIO when it is neither.
MgErr LookupUser(ConstPStr name, uid_t *uid);
MgErr LookupGroup(ConstPStr name, gid_t *gid);
// The name of a user or group as a Pascal string (256 bytes), or its number
// in decimal when it has no name.
void UserName(uid_t uid, PStr out);
void GroupName(gid_t gid, PStr out);
// A buffer size that holds any record of the password or group database.
size_t DatabaseBufferSize();

// A C library time as seconds since 1904 (modulo 2^32), and back.
uint32 UnixToStdTime(int64 t);
int64 StdToUnixTime(uint32 t);

// The executable's own file found from its program name (argv[0]): absolute,
// joined to the working folder, or searched on $PATH. The fallback of
// FAppCStr when /proc/self/exe cannot be read. out holds kFMaxPathText bytes.
// Returns: mgNoErr; mgErrArg when nothing is found or a name does not fit.
MgErr AppFileFromName(const char *name, char *out);

}  // namespace fileimpl
