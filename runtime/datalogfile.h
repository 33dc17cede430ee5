// The pieces of the datalog format shared by its readers and writers in the
// run-time library (datalog.cpp, datalogindex.cpp, fileopen.cpp): the stored
// header, the facts read from it and checked against the file, and
// positioned reads and writes. Not for other layers.
#pragma once

#include "platform/bigendian.h"
#include "platform/qbfile.h"
#include "types/typedesc.h"

namespace datalog {

// The header and the size word of the record descriptor, as stored.
struct HeaderImage {
    beFourCC magic;
    be32 version;
    be32 count;
    be32 root;
    be16 tdSize;
};
static_assert(sizeof(HeaderImage) == 18);

// A header that was found sound against the file: magic and version 2 or 3,
// a count not negative, a descriptor within the file and a root index block
// (when there is one) within it.
struct Facts {
    uint32 magic = 0;
    int32 version = 0;
    int32 count = 0;
    int32 root = 0;
    int32 tdSize = 0;
    int32 dataStart = 0;  // behind the record descriptor
    int32 eof = 0;
};

// Reads n bytes at offset (the mark stays).
// Returns: mgNoErr; mgErrFileIO when they are not all there or cannot be
// read.
MgErr ReadAt(File fd, int32 offset, int32 n, void *buf);
// Returns: mgNoErr; the error of the seek or the write.
MgErr WriteAt(File fd, int32 offset, int32 n, const void *buf);
// Whether a 512-byte index block at offset lies behind the descriptor and
// within the file.
bool BlockFits(const Facts &f, int64 offset);
// Loads the header into *f.
// Returns: mgNoErr; mgErrFileIO for a header that cannot be read or is not
// sound against the file.
MgErr LoadFacts(File fd, Facts *f);
// The number of 7-bit shifts that bring x below 128.
int32 Level(int64 x);
// The flattened size of a record of a flat record type (in the old boolean
// form for version 2); -1 for other record types.
int32 RecordFlatSize(ConstTDPtr recordTD, int32 version);
// Whether the count fits the file: flat records must all be there; other
// records need a root.
MgErr CheckCount(const Facts &f, ConstTDPtr recordTD);
// Reads the stored record descriptor into a new AZ handle *out and brings it
// to the current form (string size words, 8-bit booleans); *defined tells
// whether it passed the descriptor check and is defined. A descriptor that
// cannot be read leaves *out null.
// Returns: mgNoErr; mgErrMemFull.
MgErr StoredRecordTD(File fd, const Facts &f, UHandle *out, bool *defined);

}  // namespace datalog
