// Recorded pictures: the recorder that appends one record per host drawing
// operation to the picture the port records into, with its dictionary of the
// pens and fonts it has defined, and the parts of the record format that the
// recorder and the player share. The image manager registers the recorder as
// the recording hook (graphics/drawrecord.h) when it starts. User-interface
// thread only.
//
// Picture data: a be32 byte count N, then N bytes of records, each a be16
// opcode, a be32 payload length L and L payload bytes, packed (any field may
// lie at any alignment). The opcodes the drawing operations record are named
// beside those operations (hostshape.h, pens_internal.h, region.h,
// drawtext.h, image.h); the rest are named here.
#pragma once

#include <vector>

#include "platform/manager.h"

#include "graphics/color.h"
#include "graphics/drawrecord.h"
#include "graphics/image.h"

enum : int16 {
    kPictOpLimitClip = 21,           // rectangle: the clip narrowed by it
    kPictOpNothing = 23,             // any payload, skipped
    kPictOpTextPlaceholder = 32,     // takes a definition number, defines nothing
    kPictOpImagePlaceholder = 33,    // the same
};

// Font references of text-box records besides definition numbers: the font
// of the previous text box (or latest font definition), the three standard
// fonts, and any other negative value a font id minus kPictFontIdBias.
enum : int32 {
    kPictFontCurrent = -1,
    kPictFontApp = -2,
    kPictFontDialog = -3,
    kPictFontSystem = -4,
    kPictFontIdBias = 100,
};

// A colour of a record that repeats the last one the picture set.
constexpr DColor kPictColorSame = 0x1000001;

// Payload sizes: a pen definition (fore, back, pattern, width, mode, line
// style, fill rule), and the longest stored font.
constexpr int32 kPictPenDefSize = 28;
constexpr int32 kPictFontStashMax = 264;

// The recorder's dictionary, in the picture info's defs word while the
// picture records: an AZ handle holding an int32 count and that many
// entries, native; entry n describes definition number n.
struct PictDictEntry {
    int32 kind;    // kPictOpPenDef or kPictOpFontDef
    int32 offset;  // of the definition record from the data handle's start
};

extern "C" {
// Appends the record of op to the data of the picture the port records into
// (the recording hook's routine). Pens (opcodes 2, 3) and fonts (18) are
// written as definition numbers of the picture's dictionary, each distinct
// pen state and font defined once by a definition record written first
// (raw numbers in a picture with kImagePictRawPens); the three standard
// fonts as their id minus kPictFontIdBias. Text records (19) and regions
// (26, 27) are recorded as copies the picture owns, named by ids of the
// picture object registry; an image (20) of flag kImagePictCallerData or
// kImagePictOwnedCopy, or any image drawn into a picture of flag
// kImagePictCopyAll, as a copy the picture owns (id 0 when the copy fails).
// A record whose data cannot grow, or whose copy cannot be made, is dropped
// silently. No picture port is an internal error ("qbpict").
void IRecord(const DRecordedOp *op);
}

// The number of definitions of a picture: the picture info's count, or the
// count of its dictionary while it records.
int32 IPictDefCount(ImageID picture);
// Ends a picture's dictionary: the picture info's defs word becomes its
// count and the dictionary is freed; nothing when it has none.
void IPictDropDictionary(ImageID picture);
// Ends a recording: the dictionary as above, and the data handle, which
// grows ahead of the records while the picture records, cut to its byte
// count + 4.
void IPictEndRecording(ImageID picture);

// Bytes per row of the pixels of a bits record (opcode 29) of the width and
// depth: rows are padded to an even number of bytes.
int64 IPictBitsRowBytes(int32 depth, int32 width);
// Whether a bits record's pixels can be drawn: they are there, the size is
// positive, the depth is 1, 4, 8, 16 or 24 and the length of the record's
// pixels holds the rows. When not, says so in a debug line.
bool IPictBitsDrawable(const void *pixels, int32 depth, int32 width, int32 height, int64 length);
// The rows of a bits record's pixels in the form the pixel conversion reads
// (graphics/imageconv.h): the pixels themselves, or for 24-bit rows of an odd
// width their repacked copy in *scratch. Null when memory is short.
const uint8 *IPictBitsRows(const void *pixels, int32 depth, int32 width, int32 height,
                           std::vector<uint8> *scratch);
// Scales width x height pixels at depth (1, 4, 8, 16 or 24; rows of the
// pixel conversion's form) by nearest neighbour onto dest, keeping only the
// part of dest that part covers (which lies inside dest): rows of the
// conversion's form for part's width in *out. Drawing only what a clip lets
// through keeps a few pixels scaled onto a huge destination cheap.
// Returns: false for an empty dest or part, or when memory is short.
bool IPictScaleRows(const uint8 *rows, int32 depth, int32 width, int32 height, const Rect &dest, const Rect &part,
                    std::vector<uint8> *out);
