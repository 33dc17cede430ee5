// Files through file refnums: opening, creating and closing byte-stream and
// datalog files, reading and writing text, typed data and datalog records,
// positioning, the end of file and byte-range locks. Compiled code calls the
// run-time forms (RT...) and the rest through the run-time routine table; the
// application shell calls the plain forms. Any thread (a refnum used from
// two threads at once is not guarded).
//
// A type descriptor given as a base and an offset is a handle of a block of
// descriptors and a byte offset into it. A refnum descriptor (code 0x70) of
// refnum kind 1 whose record descriptor is defined makes the refnum a
// datalog; anything else a byte stream. Position modes: 0 from the start,
// 1 from the end, 2 from the current mark; offsets count bytes for byte
// streams and records for datalogs.
#pragma once

#include "platform/manager.h"
#include "platform/qbfile.h"
#include "runtime/fileref.h"
#include "types/typedesc.h"

struct FPReadConvertRec;

// The magic of a datalog file and the version written.
constexpr uint32 kDatalogMagic = FourCC("DTLG");
constexpr int32 kDatalogVersion = 3;
// "The file is not a datalog containing data of the specified type."
constexpr MgErr kNotADatalogErr = 71;
// The user declined a datalog conversion.
constexpr MgErr kCancelledErr = 43;

// FPWrite flags (byte streams).
enum : int32 {
    kFPWriteOldBooleans = 0x1,  // booleans flattened in the 16-bit form
    kFPWriteConvertEOL = 0x2,   // a string's line ends made line feeds
    kFPWriteHeader = 0x4,       // a top-level string's length, an array's sizes
};
// FPRead old-format flag: booleans in the file are 16-bit words.
constexpr int32 kFPReadOldBooleans = 0x1;
// The FPReadConvert option bit that selects it.
constexpr int32 kFPReadConvertOldForm = 0x400000;

extern "C" {
// Checks that at least n bytes remain after the file's position.
// Returns: mgNoErr when they do; mgErrEOF when they do not (the position is
// then moved to the end of the file); the error of reading the position or
// the size.
MgErr CheckEnoughBytesLeft(File file, int32 n);

// ---- Opening, creating, closing ----

// Opens an existing file (open mode 0..3 and deny mode 0..2 of FMOpen); with
// a record descriptor it must be a datalog of that type. A version 2
// datalog is converted after the user agrees (an alert on the calling
// thread).
// Returns: mgNoErr and *refnum; mgErrArg for a bad path or mode; the file
// manager's error; kNotADatalogErr; kCancelledErr when the user declined the
// conversion; the conversion's error. *refnum is 0 on failure.
MgErr FPOpen(FPath path, int32 openMode, int32 denyMode, UHandle tdBase, int32 tdOffset, FRefNum *refnum);
// The run-time form (never shows anything). convert non-zero: *refnumVar
// holds a version 2 datalog an earlier call opened; it is converted.
// Returns: 0, registered for closing when the calling top-level VI stops;
// -1 for a version 2 datalog, open and registered, waiting for the caller's
// question; an error (*refnumVar 0; after a failed conversion the refnum is
// gone).
MgErr RTFPOpen(FPath path, int32 openMode, int32 denyMode, UHandle tdBase, int32 tdOffset, FRefNum *refnumVar,
               int32 convert);
// Creates a file opened for reading and writing (replace 0: an existing file
// is mgErrDupPath; else it is replaced). permissions null: 0666 less the
// creation mask; group null: the process's. A record descriptor makes it a
// datalog (header and descriptor written).
// Returns: mgNoErr and *refnum; mgErrArg; the file manager's error. A
// failure after the file was made leaves it on disk, *refnum 0.
MgErr FPNewFile(FPath path, int32 denyMode, LStrHandle group, const int16 *permissions, UHandle tdBase,
                int32 tdOffset, FRefNum *refnum, int32 replace);
// The run-time form: a success is registered for closing when the calling
// top-level VI stops.
MgErr RTFPNewFile(FPath path, int32 denyMode, LStrHandle group, const int16 *permissions, UHandle tdBase,
                  int32 tdOffset, FRefNum *refnum, int32 replace);
// Closes the file and disposes of the refnum.
// Returns: mgNoErr; mgErrArg for a dead refnum; the close's error (the
// refnum then stays valid).
MgErr FPClose(FRefNum refnum);
// Removes the closing registration, then FPClose.
MgErr RTFPClose(FRefNum refnum);
// Returns: mgNoErr; mgErrArg for a dead refnum; the flush's error.
MgErr FPFlush(FRefNum refnum);
// Checks a datalog header, keeping the file's position. *notADatalog is 1
// unless the file holds a datalog header of version 2 or 3 and a defined
// record descriptor; *version is its version (0 when not a datalog).
// Returns: with an expected descriptor, mgNoErr when the file's equals it,
// else kNotADatalogErr; without one, mgNoErr for a file that is no datalog
// and kNotADatalogErr for one that is; the error of bringing the stored
// descriptor to the current form.
MgErr FPReadDatalogHeader(File fd, int32 *notADatalog, UHandle tdBase, int32 tdOffset, int32 *version);
// Makes the empty file open in refnum (one the caller opened otherwise, as
// the new file of a replacement) a datalog of the record type at tdBase and
// tdOffset: its header and record descriptor are written at its start.
// Returns: mgNoErr; mgErrArg for a dead refnum or a descriptor that makes
// no datalog; the file manager's error.
MgErr FPStartDatalog(FRefNum refnum, UHandle tdBase, int32 tdOffset);
// Rewrites the open version 2 datalog of refnum as version 3 and reopens it
// with the modes.
// Returns: mgNoErr; the first error (the old file is then whole).
MgErr FPConvertDatalog(FRefNum refnum, int32 openMode, int32 denyMode);

// ---- Reading, writing, positioning ----
//
// Each returns mgNoErr; mgErrEOF when fewer data than asked were there (what
// was read is kept); mgErrArg for a dead refnum or bad arguments; or the
// file manager's error.

// Reads one value into data: a string (dataTD null: count bytes, or a line
// with lineMode), a value of dataTD, or with count an array of arrayTD whose
// sizes count gives (one int32, or one per dimension when countTD is a
// cluster). Datalogs read records. *posOut (may be null) gets the byte mark
// or the record index.
MgErr FPRead(FRefNum refnum, ConstTDPtr refTD, int32 posMode, int32 posOffset, ConstTDPtr dataTD, int32 convertEOL,
             const int32 *count, int32 lineMode, int32 *posOut, void *data, ConstTDPtr arrayTD, ConstTDPtr countTD,
             int32 oldFormat);
// FPRead with the record's fields; options kFPReadConvertOldForm selects
// the old boolean form.
MgErr FPReadConvert(const FPReadConvertRec *rec, const int32 *count, int32 lineMode, int32 *posOut, void *data,
                    ConstTDPtr arrayTD, ConstTDPtr countTD, int32 options);
// Writes one value (flags kFPWrite...); datalogs append records.
MgErr FPWrite(FRefNum refnum, ConstTDPtr refTD, int32 posMode, int32 posOffset, ConstTDPtr dataTD, const void *data,
              int32 *posOut, int32 flags);
MgErr FPSeek(FRefNum refnum, UHandle tdBase, int32 tdOffset, int32 posMode, int32 offset, int32 *posOut);
// Gets (byte streams: mode 1, offset 0; datalogs: always, the record count)
// or sets the end of file; *eofOut 0 on any error.
MgErr FPEOF(FRefNum refnum, UHandle tdBase, int32 tdOffset, int32 posMode, int32 offset, int32 *eofOut);
// Locks (lock non-zero) or unlocks length bytes from the position.
MgErr FPLockRange(FRefNum refnum, int32 posMode, int32 offset, int32 length, int32 lock);
}
