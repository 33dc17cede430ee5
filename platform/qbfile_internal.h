// Helpers shared by the file manager's source files (qbfile.cpp, qbfile_io.cpp,
// qbfile_info.cpp, qbfile_dir.cpp, qbfile_copy.cpp, qbfile_vol.cpp): the open-file
// record, path text, exclusive creation, user and group names.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/qbfile.h"

// An open file: one descriptor, hence one open file description, which owns
// the byte-range locks taken through it.
struct FileRec {
    int fd;
};


namespace fileimpl {

// errno as an MgErr.
MgErr ErrnoErr();

// The text of an absolute path into buf (kFMaxPathText bytes); 1 for anything
// else or a text that does not fit.
MgErr AbsPathText(FPath path, char *buf);

// AbsPathText, then the status of what the text names, links followed.
// Returns 0; 1 for a bad path; else the translated error of stat.
MgErr StatPath(FPath path, char *text, struct stat *st);

// True when the folder that holds text (its last "/" decides; no "/" means
// the working folder) is shared: world-writable or sticky, as /tmp is.
bool InSharedFolder(const char *text);

// The permission bits a file created at text receives: the nine bits of
// permissions, limited to the owner's in a shared folder.
mode_t CreationMode(const char *text, int32 permissions);

// Creates text exclusively (never through a link, dangling or not) with mode
// 0600 and opens it with the access flags (O_RDWR or O_WRONLY). Returns the
// descriptor or -1 with errno set.
int CreateExclusive(const char *text, int accessFlags);

// Creates a new file with an unpredictable name in the folder of target,
// exclusively with mode 0600, its name into tmp (kFMaxPathText bytes).
// Returns the descriptor, or -1 with errno set.
int CreateBeside(const char *target, char *tmp);

// Removes text when it is still the file open on fd (a file this layer made
// and must not leave behind).
void UnlinkIfSame(const char *text, int fd);

// Copies everything from in to out in chunks of the given size. 0, or 6 on a
// read or write error.
MgErr CopyDescriptor(int in, int out, int32 chunk);

// The user or group number named by a Pascal string: a name from the
// password or group database, else the whole text as a decimal number;
// 6 when it is neither.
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
// FAppCStr when /proc/self/exe cannot be read. out holds kFMaxPathText bytes;
// 1 when nothing is found.
MgErr AppFileFromName(const char *name, char *out);

}  // namespace fileimpl
