// The built-in panel graphics: the table of the 375 graphics (procedure and
// style word), the picture record each image carries, the bits of the style
// word, the two base procedures and the graphic procedures. Used by the
// start-up that makes the built-in images, the cosmetic images of panels
// and the tests.
#pragma once

#include <cstddef>

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/qbmemory.h"

#include "graphics/drawport.h"
#include "graphics/image.h"

#include "objects/objsupport.h"

#include "controls/piccgeom.h"

// ---- The style word ----

constexpr uint32 kPiccVariantMask = 0x000000FF;  // bevel width, double frame, state, glyph, line width
constexpr uint32 kPiccColorStyleMask = 0x00000F00;  // the style on colour displays
constexpr uint32 kPiccBWStyleMask = 0x0000F000;     // the style on black-and-white displays
// What the renderers receive: both style nibbles, outline and shaded.
constexpr uint32 kPiccStyleMask = 0x00F0FF00;

// The bits of the two nibbles (kPiccColorSunken ...), the orientation bits
// (kPiccLeft ...), kPiccOutline and kPiccShaded are named in
// controls/piccgeom.h.

// Whether the black-and-white style nibble applies on the current drawable.
// Hit tests may come while no drawable is current (nothing is drawn then):
// they go by the colour nibble.
inline bool PiccBW() { return gQBDrawable && DIsBW() != 0; }

constexpr int32 PiccStyle(uint32 word) { return int32(word & kPiccStyleMask); }
constexpr int32 PiccVariant(uint32 word) { return int32(word & kPiccVariantMask); }
constexpr int32 PiccOrientation(uint32 word) { return int32(word) & kPiccOrientMask; }
// The style nibble that applies on a drawable that is (bw) or is not black
// and white, moved to the colour nibble's position (kPiccColorSunken ...).
constexpr uint32 PiccNibble(uint32 word, bool bw) {
    return bw ? (word & kPiccBWStyleMask) >> 4 : word & kPiccColorStyleMask;
}

// ---- The picture record ----

// The last three words of a picture-callback image's entry seen as the
// graphic's record: the style word (the image's refcon), then the two
// points of its instance data, zero when the image is made. It travels with
// the image and is copied with it. Native.
struct PiccRec {
    uint32 style;
    int16 startV, startH;
    int16 endV, endH;
};
static_assert(sizeof(PiccRec) <= 3 * sizeof(uintptr_t) && alignof(PiccRec) <= alignof(uintptr_t),
              "the record lives in the entry's own words");

// The record a procedure receives as its storage (the entry's word 2 on).
inline PiccRec *PiccRecOf(uintptr_t *storage) { return reinterpret_cast<PiccRec *>(storage); }

// The stored instance data of a graphic ('PICC' resource of a panel): the
// picture record in 12 big-endian bytes.
struct PiccStored {
    ube32 style;
    be16 startV, startH;
    be16 endV, endH;
};
static_assert(sizeof(PiccStored) == 12 && alignof(PiccStored) == 1, "12 stored bytes");
static_assert(offsetof(PiccStored, startV) == 4 && offsetof(PiccStored, endH) == 10);
constexpr int32 kPiccStoredSize = 12;

// Replaces the whole record, style word too, by the stored data in the AZ
// handle data.
// Returns: true; false (record untouched) for a null handle or data that is
// not exactly 12 bytes.
bool PiccRecLoad(UHandle data, PiccRec *rec);
// A new AZ handle holding the record as stored data.
// Returns: the handle; null when it cannot be allocated.
UHandle PiccRecSave(const PiccRec *rec);

// ---- The table ----

constexpr int32 kPiccBuiltInCount = kFPPiccLast - kFPPiccFirst + 1;

// An entry of the table: the graphic's procedure and its style word, which
// becomes its image's refcon.
struct FPGraphicPicc {
    PiccProc proc;
    uint32 style;
};

extern "C" {
// The built-in graphics in number order: entry i is graphic i + kFPPiccFirst.
extern const FPGraphicPicc gFPGraphicPiccs[kPiccBuiltInCount];

// ---- The procedures ----
// Each answers one message (PiccMessage) with storage the image's record
// (PiccRecOf) and the sender's parameter block, and returns 0; results
// travel in the record and the block. A procedure passes the messages it
// does not handle to its base.

// The bases: a placeholder drawn as a rectangle (oval) with its diagonals,
// hit inside the rectangle (oval), 32 x 32 natural bounds, shape 0 (oval:
// 1, opaque in two real colours), no instance data. 0, 5 and 6 change
// nothing; an unknown message is an internal error.
int32 PiccRectBase(int32 message, uintptr_t *storage, PiccParams *params);
int32 PiccOvalBase(int32 message, uintptr_t *storage, PiccParams *params);

// The graphics, each drawing one kind of shape.
#define QB_PICC_PROCS(X)                                                                       \
    X(PiccRect) X(PiccThinRect) X(PiccRectFrame) X(PiccOval) X(PiccOvalFrame) X(PiccHalfOval)   \
    X(PiccRndRect) X(PiccOblong) X(PiccThickRectFrame) X(PiccThickOvalFrame) X(PiccDlgRadio)    \
    X(PiccInsetWhiteBox) X(PiccWhiteBox) X(PiccDlgCheckBox) X(PiccTri) X(PiccRightTri)          \
    X(PiccArrowRect) X(PiccCheckBox) X(PiccSwitch) X(PiccToggle) X(PiccSquarePush)              \
    X(PiccRoundPush) X(PiccSlider) X(PiccLEDButt) X(PiccRoundLED) X(PiccSquareLED) X(PiccLine) \
    X(PiccKnob) X(PiccRefNum) X(PiccPathGlyph) X(PiccTagGlyph) X(PiccGlyphButton)               \
    X(PiccSideRect) X(PiccDiamond) X(PiccDlgButton) X(PiccDlgRing) X(PiccComboButton)           \
    X(PiccGrayFrame) X(PiccHiliteBox) X(PiccMenuBarBox) X(PiccFramedMenuBarBox) X(PiccValve)    \
    X(PiccRoundValve) X(PiccTee) X(PiccPipe) X(PiccElbow) X(PiccPump) X(PiccMotor)              \
    X(PiccArrowhead) X(PiccBar) X(PiccHopper) X(PiccCentreBar) X(PiccBin) X(PiccOpenTank)       \
    X(PiccZigzagCircle) X(PiccFlask) X(PiccConveyor) X(PiccCrossCircle) X(PiccTwinArcs)         \
    X(PiccNozzle) X(PiccZigzag)

#define QB_PICC_DECLARE(name) int32 name(int32 message, uintptr_t *storage, PiccParams *params);
QB_PICC_PROCS(QB_PICC_DECLARE)
#undef QB_PICC_DECLARE
}
