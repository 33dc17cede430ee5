// The record behind a file refnum, for the file routines of the run-time
// library (open, read, write, datalogs). Not for other layers.
#pragma once

#include "runtime/fileref.h"

// The record of a file refnum (an AZ handle owned by the refnum).
struct FileRefRec {
    FPath path;           // the refnum's own copy of the path it was opened by
    File file;            // the open file
    int32 recordIndex;    // datalogs: the index of the next record to read
};
typedef FileRefRec **FileRefHandle;

// The record of a live refnum.
// Returns: mgNoErr and *rec; mgErrArg with *rec null when not live.
MgErr FRefNumRecord(FRefNum refnum, FileRefHandle *rec);
// Puts another open file into a live refnum (after a datalog conversion)
// and sets its record index to 0; the old file is not closed.
// Returns: mgNoErr; mgErrArg when not live.
MgErr FRefNumSetFile(FRefNum refnum, File fd);
