// Images of cosmetic parts: the image reference word a cosmetic, label or
// multi-frame cosmetic keeps (a built-in panel graphic or a custom image
// shared through the custom image table), and the routines that load, copy,
// release and move them. Used by the load, unload, copy, move and init
// methods of the panel classes and by the ring items.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"

// An image reference as a stored object keeps it (a big-endian word there):
//   0                    no image;
//   high half negative   a built-in panel graphic: minus its built-in number
//                        in the high half; in memory its image id in the
//                        low half (a private copy when the graphic has data);
//   high half positive   a custom image: in a stored panel the resource id of
//                        the image in the VI file, in memory exactly 1 with
//                        the image id in the low half;
//   high half 0, low half not 0: never valid (a bare image id).
// The image manager reads only the low 16 bits of an id, so the whole word
// is handed to drawing, hit tests and picture-callback calls.
constexpr int32 kImageRefCustom = 0x10000;

inline int32 ImageRefHigh(int32 word) { return int32(int16(uint32(word) >> 16)); }
inline int32 ImageRefID(int32 word) { return int32(uint32(word) & 0xFFFF); }

// An entry of the custom image table (native).
struct CustomPict {
    int16 rsrcID;      // resource id in the file last loaded from; -1 none
    int16 useCount;    // image reference words that name the image
    int16 imageID;
};
constexpr int16 kCustomPictNoRsrc = -1;

// The size of the stored data of a built-in graphic ('PICC' resource).
constexpr int32 kStoredPiccSize = 12;

// The image kinds of script data (QBLoadConfigImage).
enum ConfigImageKind : int32 {
    kConfigImageBuiltIn = 0,   // a built-in graphic by number
    kConfigImageClip = 1,      // the clipboard image
    kConfigImageRsrc = 2,      // a custom image of the application resource file
};

extern "C" {
// The custom image table: an AZ handle of gNumCustomPicts entries in
// insertion order (null until the first entry or the start-up allocation).
extern UHandle gCustomPicts;
extern int32 gNumCustomPicts;
// The clipboard image (an image reference or a bare image id) and its
// bounds, read by script images of kind 1; external code sets them.
extern int32 gClipImage;
extern Rect gClipBounds;

// Turns the stored image word *word of an object being loaded from file
// (bounds: the object's bounds, may be null; version: the VI file's) into
// an in-memory word. A built-in graphic with stored data for the version
// reads 'PICC' under the next resource-counter id and gets it as message
// 12; one with data only for later versions gets message 0 with the bounds.
// The first use of a custom resource R in a load takes the next counter id,
// which must be R, and loads it as image kind 12, 9 or 5; later uses share
// it.
// Returns: mgNoErr; mgErrArg for a word that breaks the stored form (a bare
// image id, a built-in number that names no built-in image, a first use of a
// custom image that skips the counter, 'PICC' data not of 12 bytes, a use
// count that would overflow); the resource or image manager's error;
// mgErrNotSupported when the graphic takes no message; mgErrMemFull.
// Side effects: on failure *word is 0 and any image it took is released.
MgErr QBLoadImage(RsrcFileRefnum file, int32 *word, Rect *bounds, int32 version);
// Releases the object's hold on the image of word: a built-in graphic's
// private copy is released; a custom image's use count falls, and the last
// user removes its entry and releases the image. The caller clears its word.
// A bare image id or an unknown custom image is a broken invariant. Returns 0.
MgErr QBDisposeImage(int32 word);
// Gives a copied object its own hold on the image of *word: a custom image
// is shared (its use count rises), a built-in graphic with data gets a new
// copy in the low half. A bare image id or an unknown custom image is a
// broken invariant.
// Returns: mgNoErr; the copy's memory error (the caller clears its word);
// mgErrArg for a broken invariant or a use count at its limit.
MgErr QBCopyImage(int32 *word);
// Enters the image of *word (a bare image id or a custom word) into the
// custom table under rsrcID, or raises its use count when it is there, and
// marks the word custom. 0 and built-in words change nothing.
// Returns: mgNoErr; mgErrMemFull when the table cannot grow (*word then
// unchanged); mgErrArg for a use count at its limit.
MgErr QBAddImage(int32 *word, int16 rsrcID);
// The image of an object made from script data: kind 0 built-in graphic
// number (message 0 with *rect), kind 1 the clipboard image (rect becomes
// its bounds), kind 2 custom image number of the application resource
// file, loaded with the resource counter saved and restored around it.
// Returns: mgNoErr; QBLoadImage's error for kind 2 (a script naming an image
// the file lacks: the caller refuses the script); the copy's error for kind
// 1; mgErrArg for an unknown kind (a broken invariant).
MgErr QBLoadConfigImage(int32 kind, int32 number, int32 *word, Rect *rect);
// Forgets the resource id of every custom image (rsrcID -1), so that the
// ids of one VI file never match resources of another.
void ClearCustomImageIDs(void);
// Moves *r by delta (h, v) and tells the image of word: message 5 with the
// new and the old rectangle. Images that are no picture callbacks ignore it.
void OffsetCosm(Rect *r, int32 word, const Point *delta);
// The start-up allocation of the empty custom image table.
void InitCustomPicts(void);
}
