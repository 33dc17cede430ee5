// The record behind a file refnum, for the file routines of the run-time
// library (open, read, write, datalogs). Not for other layers.
#pragma once

#include "runtime/fileref.h"

// The bytes line reads take from a file in one request.
constexpr int32 kFileReadAheadSize = 4096;

// What line reads have read beyond the line they returned: the file's bytes
// from base on (length of them), of which the first used are consumed. While
// it holds bytes the file's own mark lies at base + length, not at the
// refnum's mark base + used; anything else that uses the file drops it first
// (FRefNumDropReadAhead), so a write, seek, end-of-file change or lock never
// sees stale bytes or a wrong mark.
struct FileReadAhead {
    int32 base;
    int32 length;         // 0: nothing held, the file's mark is the refnum's
    int32 used;
    uint8 bytes[kFileReadAheadSize];
};

// The record of a file refnum (an AZ handle owned by the refnum).
struct FileRefRec {
    FPath path;           // the refnum's own copy of the path it was opened by
    File file;            // the open file
    int32 recordIndex;    // datalogs: the index of the next record to read
    FileReadAhead ahead;  // line reads' read-ahead
};
typedef FileRefRec **FileRefHandle;

// The record of a live refnum.
// Returns: mgNoErr and *rec; mgErrArg with *rec null when not live.
MgErr FRefNumRecord(FRefNum refnum, FileRefHandle *rec);
// Gives back what the read-ahead holds unread: the file's mark goes back to
// the refnum's mark and the read-ahead is emptied (also when the seek fails).
// Returns: mgNoErr; the seek's error.
MgErr FRefNumDropReadAhead(FileRefHandle rec);
// Puts another open file into a live refnum (after a datalog conversion)
// and sets its record index to 0 (the read-ahead emptied); the old file is
// not closed.
// Returns: mgNoErr; mgErrArg when not live.
MgErr FRefNumSetFile(FRefNum refnum, File fd);
