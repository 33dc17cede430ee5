// What the image manager's sources share: the bounded walk over a picture's
// records, the freeing of data handles by their owner, and the call of a
// picture callback's procedure. Internal to graphics/image*.cpp.
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/numeric.h"

#include "graphics/image.h"


// The size of a handle of either zone.
int32 IHandleSize(UHandle h);
// Disposes a handle with the dispose routine of its zone; nothing for null.
void IDisposeAnyHandle(UHandle h);
// Frees an entry's data handle: its own (kImageOwnsData) disposed by its
// zone, else given back to the resource manager. Nothing for null.
void IFreeData(int16 flags, UHandle h);

// Calls a picture-callback image's procedure with the message, the address
// of its own words and params; only the low 16 bits of the id count.
// Returns: mgNoErr with the procedure's own answer in *answer (unless
// null); mgErrNotSupported, nothing called, when the id is 0 or names an
// image of another kind (an id that names no image is also an internal
// error).
MgErr ISendPicc(ImageID id, int32 message, PiccParams *params, int32 *answer);

// Whether a resource body (or an image's data of that form) is long enough
// for the kind: icons and masks by their size, a 'BMAP' by the rows its
// size header asks for, a 'CURS' by its 68 bytes, a 'DSIM' by its header.
// Other kinds: true.
bool ILongEnough(int32 kind, UHandle h);

// Frees the X pixmap cached for an icon of kinds 1-4 (none: nothing), clears
// it from the entry and counts it out of gCurIconsCached.
void IDropIconCache(ImageEntry *e);

// Frees what drawing images keeps (the copy contexts' remembered colours,
// the purge's scan position); IFinish calls it.
void IDrawFinish();

// Sets the size of a handle of either zone.
// Returns: mgNoErr; the zone's error (mgErrMemFull) with the handle unchanged.
MgErr ISetAnyHandleSize(UHandle h, int32 size);
// The same, the bytes added cleared.
MgErr ISetAnyHandleSizeClr(UHandle h, int32 size);

// ---- Nested objects of recorded pictures (pictnested.cpp) ----

// Releases the nested objects of a picture's records that the picture owns,
// each once: text records (opcode 19) and regions (26, 27), their registry
// ids forgotten, and images flagged as owned copies (opcode 20).
// Returns mgNoErr.
MgErr IReleaseNested(const ImageEntry &e);
// Whether the picture entry owns word (registered with IPictOwnNested).
bool IPictOwns(const ImageEntry &e, uint32 word);
// A copy of an image for a picture to own, flagged kImagePictOwnedCopy and
// without kImagePictCallerData: a recorded picture or a picture callback as
// IImageToImage copies them, a pixmap with a copy of its pixels.
// Returns: mgNoErr; mgErrArg for another kind (no internal error);
// mgErrMemFull, mgErrImageMemory (nothing left behind).
MgErr IDuplicateNestedImage(ImageID source, ImageID *out);
// Gives copy, a new picture whose data is a copy of source's, duplicates of
// the nested objects source owns, registered as copy's own and named by its
// records in place of source's. Objects whose ids name nothing any more are
// left alone.
// Returns: mgNoErr; mgErrMemFull, mgErrImageMemory (what copy owns so far
// stays copy's, for its caller to release with it).
MgErr IDuplicateNested(ImageID source, ImageID copy);
// Frees the registry of picture objects (IFinish, once every picture is
// released).
void IPictObjectsFinish();
// Forgets the port's own images (the shared double-buffer pixmap, the
// pictures open), whose entries the table is about to free: IFinish.
void IPortForget();

// Calls visit(opcode, payload, payload length) for each record of the
// picture data (an int32 byte count, then the records) in order, until visit
// returns false or a record's length is negative or runs past the handle.
// Returns the number of bytes of whole records walked.
template <typename Visit>
int32 PictWalk(UHandle data, Visit visit) {
    int32 size = data ? IHandleSize(data) : 0;
    if (size < 4) return 0;
    const int32 end = size - 4;
    int32 at = 0;
    while (end - at >= kPictRecordHeader) {
        const uint8 *p = *data + 4 + at;
        int16 opcode = LoadNum<be16>(p);
        int32 length = int32(LoadNum<be32>(p + 2));
        if (length < 0 || length > end - at - kPictRecordHeader) break;
        at += kPictRecordHeader + length;
        if (!visit(opcode, p + kPictRecordHeader, length)) break;
    }
    return at;
}
