// Pieces shared by the read and write routines of file refnums
// (runtime/fileread.cpp, runtime/filewrite.cpp): the stream reader of
// flattened data over a file, byte-stream positioning and the refnum's mark.
// Not for other layers.
#pragma once

#include "runtime/fileio.h"
#include "runtime/fileref_internal.h"

// Text and flat array reads above this many bytes are first checked against
// what the file holds, so that a large count never takes memory the file
// cannot fill.
constexpr int32 kFileBigRead = 1048576;

// The reader that UnFlattenRead takes: count bytes of file into buf, or a
// skip of count bytes by a relative seek when buf is null.
// Returns: mgNoErr; mgErrEOF when fewer bytes were there; the file
// manager's error.
MgErr FileStreamRead(void *buf, int32 count, File file);

// Moves the byte mark of file by position mode (0 start, 1 end, 2 current)
// and offset; mode 2 with offset 0 does nothing.
// Returns: mgNoErr; mgErrEOF for a target beyond the end (mark at the end) or
// before the start (mark at 0); the file manager's error.
MgErr FileSeekByMode(File file, int32 mode, int32 offset);

// The byte mark of the file: its position, 0 for a pipe, FIFO or device
// that has none.
// Returns: mgNoErr; the error of reading the position of a regular file.
MgErr FileMark(File file, int32 *mark);

// The byte mark of the refnum (its read-ahead taken into account; FileMark).
// Returns: mgNoErr; the error of reading the file's position.
MgErr FileRefMark(FileRefHandle rec, int32 *mark);

// The live refnum's record with its read-ahead given back, so that the
// file's own mark is the refnum's.
// Returns: mgNoErr; mgErrArg for a refnum that is not live; the seek's error.
MgErr FileRefForUse(FRefNum refnum, FileRefHandle *rec);

// Copies count units of unit bytes (1, 2, 4 or 8) from src to dst reversing
// each unit's bytes: native numbers to their flattened form and back. src and
// dst may be the same, not overlap otherwise.
void SwapUnitsCopy(void *dst, const void *src, int64 count, int32 unit);

// The byte size of the plain numeric codes whose flattened form is the
// value's bytes in big-endian order and that take any value (integers,
// float32 and float64 with or without a unit; not enumerations, which
// reading clamps); 0 for any other descriptor.
int32 SwappedNumberSize(ConstTDPtr td);
