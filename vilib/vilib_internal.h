// What the reading and writing sides of VI libraries share: the checked walk
// of the directory, the copy buffer, the inflation of a member handle, and
// what the tests look at. Not for use outside vilib/vilib*.cpp, the tests and
// the built-application tool (tools/app), which sets top-level flags.
#pragma once

#include "vilib/vilib.h"

// The size of the copy buffer and of the pieces that inflation writes and
// compression reads.
constexpr int32 kVILibCopyBufferSize = 51200;

// Checks a directory image of size bytes: the header, a count that is not
// negative, and every entry with its padded name inside the image.
// Returns: mgNoErr and *count; mgErrRsrcFileNotFound when malformed.
MgErr VILibCheckDir(const uint8 *dir, size_t size, int32 *count);
// The byte offset of the entry after the one at offset in a checked
// directory.
size_t VILibNextEntry(const uint8 *dir, size_t offset);
// Looks name up in a checked directory (exact match).
// Returns the entry's byte offset, or 0 when absent (0 is inside the header).
// Side effects: *index (may be null) receives its position from 0.
size_t VILibFindEntry(const uint8 *dir, size_t size, ConstPStr name, int32 *index);

// 'ADir' 0 of an open library, loaded (it stays the library's) and checked.
// Returns: mgNoErr, *dir and *count; mgErrRsrcFileNotFound when malformed;
// RGet's errors.
MgErr VILibGetDir(RsrcFileRefnum ref, UHandle *dir, int32 *count);

// The shared copy buffer (kVILibCopyBufferSize bytes), made on first use.
// Returns: mgNoErr and *buf; mgErrMemFull.
MgErr VILibCopyBuffer(UHandle *buf);
// The memory limit, read from the preferences on first use.
int32 VILibMemoryLimit(void);

// Inflates a 'CPRF' image (see ArchiveExtractResource for dest, out and
// kind); the handle stays the caller's.
// Returns: as ArchiveExtractResource.
MgErr VILibInflateMember(UHandle member, FPath dest, RsrcFileRefnum *out, uint32 kind);

// The kind's temporary member file as text in buf (kFMaxPathText bytes),
// empty when it was not made yet. For tests.
void VILibTempMemberText(uint32 kind, char *buf);
// The cached library and the caching depth. For tests.
RsrcFileRefnum VILibCachedRefnum(void);
int32 VILibCachingDepth(void);

// The built-in text of message n of AddVPKFile and RemoveVPKFile, the one
// given when the application resource file lacks it; null when there is no
// message n. For tests.
const char *VILibBuiltInMessage(int32 n);
