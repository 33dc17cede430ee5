// The record behind a file refnum, for the file routines of the run-time
// library (open, read, write, datalogs). Not for other layers.
#pragma once

#include "runtime/fileref.h"

// The bytes line reads take from a file in one request.
constexpr int32 kFileReadAheadSize = 16384;

// What line reads have read beyond the line they returned: the file's bytes
// from base on (length of them), of which the first used are consumed. While
// it holds bytes the file's own mark lies at base + length, not at the
// refnum's mark base + used; anything else that uses the file drops it first
// (FRefNumDropReadAhead), so a write, seek, end-of-file change or lock never
// sees stale bytes or a wrong mark.
// A pipe, FIFO or device cannot take bytes back and may wait for the next
// ones: its line reads read a byte at a time and hold nothing beyond the
// line. A line that ends in a CR is then returned at once, and the LF that
// may follow it is dropped by the next line read (pendingLF).
struct FileReadAhead {
    int32 base;
    int32 length;         // 0: nothing held, the file's mark is the refnum's
    int32 used;
    int8 kind;            // kAheadUnknown, kAheadRegular, kAheadStream
    bool pendingLF;       // streams: the last line read ended in a CR
    uint8 bytes[kFileReadAheadSize];
};
enum : int8 {
    kAheadUnknown = 0,    // not looked at yet (a new refnum or file)
    kAheadRegular = 1,
    kAheadStream = 2,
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
// the refnum's mark and the read-ahead is emptied (also when the seek fails);
// a stream's pending LF is forgotten (whatever reads next takes it).
// Returns: mgNoErr; the seek's error.
MgErr FRefNumDropReadAhead(FileRefHandle rec);
// Puts another open file into a live refnum (after a datalog conversion)
// and sets its record index to 0 (the read-ahead emptied and its file kind
// forgotten); the old file is not closed.
// Returns: mgNoErr; mgErrArg when not live.
MgErr FRefNumSetFile(FRefNum refnum, File fd);
