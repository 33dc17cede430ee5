// The datalog file format, for the file routines of the run-time library:
// the header, flat records at fixed places, and the radix index of 512-byte
// blocks through which other records are found. Not for other layers.
#pragma once

#include "runtime/fileref_internal.h"
#include "types/typedesc.h"

// The header: magic, version, record count, root index block (all
// big-endian), then the record descriptor.
constexpr int32 kDatalogHeaderSize = 16;
// Records per index block, and the index block's size in bytes.
constexpr int32 kDatalogSlots = 128;
constexpr int32 kDatalogBlockSize = 512;

// Whether refTD (may be null) makes a refnum a datalog: a refnum descriptor
// of kind 1 whose record descriptor is defined; *recordTD (may be null)
// then receives the record descriptor.
bool DatalogRecordTD(ConstTDPtr refTD, ConstTDPtr *recordTD);
// The record descriptor of the refnum descriptor at the base and offset,
// null when it is no datalog descriptor (or base is null).
ConstTDPtr DatalogRecordTDAt(UHandle tdBase, int32 tdOffset);
// Reads the record count from the header.
// Returns: mgNoErr; mgErrFileIO for a header that cannot be read or is not
// sound.
MgErr DatalogCount(File fd, int32 *count);
// Positions the datalog: record base + offset (base 0, the count, or the
// record index for modes 0, 1, 2), clamped into 0..count (a clamp gives
// mgErrEOF); the file's mark goes to that record (the end for the count)
// and the record index becomes it. *posOut (may be null) gets the record
// index, unchanged on an error; *countOut (may be null) the record count of
// the header it loaded (0 when none was loaded).
// Returns: mgNoErr; mgErrEOF; mgErrFileIO for a header, descriptor or index
// that does not fit the file; the file manager's error.
MgErr DatalogSeek(FileRefHandle rec, ConstTDPtr recordTD, int32 mode, int32 offset, int32 *posOut,
                  int32 *countOut = nullptr);
// Appends data (one record, or an array of records when dataTD is an array
// of the record type) and rewrites the header; the record index becomes the
// count. *posOut (may be null) gets it. Flat records are written at their
// places, then the header's count, so that a reader never finds a count
// that takes in a record not yet there. The append holds the file's append
// lock throughout: appends through other refnums, in this program or
// another, wait for it, each for kDatalogAppendWaitMs at the most.
// Returns: mgNoErr; mgErrArg when dataTD is neither; mgErrFileIO when the
// file would pass 2^31 - 1 bytes (nothing written); mgErrFilePerm when
// another holds the append lock for longer than the wait (nothing written);
// the file manager's error (the lock's too, where the file system cannot
// lock files).
// How long an append waits for the append lock that another append holds:
// long enough for any append of a program that runs, however busy the
// machine, and no longer, as the holder may be stopped for good.
constexpr int32 kDatalogAppendWaitMs = 10000;
MgErr DatalogWrite(FileRefHandle rec, ConstTDPtr recordTD, ConstTDPtr dataTD, const void *data, int32 *posOut);
// Whether the file at path is a regular file (never a FIFO or device, which
// could block the opening) that opens read-only with a read lock and holds
// a datalog of the record type at tdBase and tdOffset; the file is closed
// again. The filter of the datalog file dialog and of folder listings.
bool FileIsDatalogOfType(FPath path, UHandle tdBase, int32 tdOffset);
// Asks the user, on the calling thread, whether the old datalog at path may
// be converted (the question and its "Convert" button from the application's
// message list).
// Returns: mgNoErr when it may; kCancelledErr when not; the error of a
// missing text (nothing is shown).
MgErr AskToConvertDatalog(FPath path);
