// The built-in graphics of rectangles, ovals, frames, triangles, control
// glyphs, dialog glyphs and panel boxes: each picks its renderer and the
// parts of the style word it passes, and answers its own hit test, shape
// and opacity; the rest goes to its base. Used through the images the
// start-up makes of gFPGraphicPiccs.
#include <algorithm>

#include "controls/picc.h"
#include "controls/piccgeom.h"
#include "controls/piccrender.h"

#include "platform/mgconfig.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "graphics/pens.h"

#include "objects/objsupport.h"

namespace {

// Answers the messages sent to a family of simple control graphics. An entry point reads the style
// word from the record in storage, acts on the messages it handles by drawing or by writing
// p->result and p->shape, returns 0 for them, and hands the others to the rectangle or oval base.
// Entries that differ just in renderer and opacity go through the Simple template, the two
// triangles go through Triangle, and those with a geometry of their own have their own switch, so
// that drawing and hit testing work from the same numbers. Nothing is kept between messages, so a
// changed style word, rectangle or colour counts from the next message on.
constexpr DColor kBlack = 0x000000;
constexpr DColor kWhite = 0xFFFFFF;
constexpr DColor kGrayFrame = 0x7F7F7F;
// The first of the eight glyphs a glyph button shows (variant 0-7).
constexpr int32 kGlyphButtonFirst = 2053;
// Also the limit for the lookup in PiccGlyphButton: with variants 0 to 7 the image numbers asked
// for stay within 2053 to 2060.
constexpr int32 kGlyphButtonCount = 8;

// A single kDColorNone is enough to make this false, since that part of the rectangle may then
// show what lies behind it. The style word plays no part in the answer.
bool BothColours(const PiccParams *p) { return p->frameColor != kDColorNone && p->fillColor != kDColorNone; }

// Message 7 of a rectangle that answers its own opacity.
void RectShape(PiccParams *p, int32 opaque) {
    // The answer travels in these two fields. The 0 the procedure returns says nothing about
    // opacity.
    p->shape = kPiccShapeRect;
    p->result = opaque;
}

// The procedure's fixed answer to message 7, when it has one.
enum class Opacity { kBase, kBoth, kAlways };

// The procedures that only choose a renderer and a shape answer: draws
// with the word and the block, and answers 7 as opacity says on a
// rectangle (kBase leaves 7 to the base). Everything else goes to base.
template <void (*Draw)(uint32 word, const PiccParams *p), Opacity opacity, PiccProc base>
int32 Simple(int32 message, uintptr_t *storage, PiccParams *p) {
    // The word is read before the message is looked at, so storage must lead to a valid record for
    // every message, even for those passed on to the base.
    const uint32 word = PiccRecOf(storage)->style;
    if (message == kPiccDraw) {
        Draw(word, p);
        return 0;
    }
    // For kBase the second half is false at compile time, so message 7 falls through to the base
    // call below.
    if (message == kPiccGetShape && opacity != Opacity::kBase) {
        // The procedures that use kAlways have renderers that are not given p's colours, so a
        // colour of none in the block must not change their answer.
        RectShape(p, opacity == Opacity::kAlways ? 1 : BothColours(p));
        return 0;
    }
    // Hit tests come here too, which makes the choice of base matter: a round graphic needs
    // PiccOvalBase, or its hit test would be the rectangle's.
    return base(message, storage, p);
}


// ---- Renderer calls ----

void DrawThinRect(uint32 word, const PiccParams *p) {
    // Passes a fixed 1 and 0 where PiccRect passes the variant and the orientation, so those two
    // parts of the style word have no effect here.
    DrawRect(p->rect, p->frameColor, p->fillColor, PiccStyle(word), 1, 0);
}
void DrawOvalShape(uint32 word, const PiccParams *p) {
    DrawOval(p->rect, p->frameColor, p->fillColor, PiccStyle(word), PiccVariant(word));
}
void DrawRndRectShape(uint32 word, const PiccParams *p) {
    DrawRndRect(p->rect, p->frameColor, p->fillColor, PiccStyle(word), PiccVariant(word));
}
void DrawOblongShape(uint32 word, const PiccParams *p) {
    DrawOblong(p->rect, p->frameColor, p->fillColor, PiccStyle(word), PiccVariant(word), PiccOrientation(word));
}
// The thick frames are drawn solid in both nibbles, a quarter of the
// smaller side thick.
int32 ThickFrame(const Rect *r) { return std::min(RectWidth(r), RectHeight(r)) >> 2; }
// The OR keeps the other style bits. A frame 40 wide and 20 high gives min(40, 20) >> 2 = 5 as its
// thickness; with a smaller side below 4 the thickness comes out as 0.
void DrawThickRectFrame(uint32 word, const PiccParams *p) {
    DrawRectFrame(p->rect, p->frameColor, p->fillColor, PiccStyle(word) | 0x8800, ThickFrame(p->rect));
}
// Works as DrawThickRectFrame does, with the same forced bits and the same thickness, but on the
// oval renderer.
void DrawThickOvalFrame(uint32 word, const PiccParams *p) {
    DrawOvalFrame(p->rect, p->frameColor, p->fillColor, PiccStyle(word) | 0x8800, ThickFrame(p->rect));
}
// The dialog glyph renderers get the whole style word and no colours, so p's frame and fill
// colours do not reach them.
void DrawDlgRadioShape(uint32 word, const PiccParams *p) { DrawDlgRadio(p->rect, int32(word)); }
void DrawDlgCheckBoxShape(uint32 word, const PiccParams *p) { DrawDlgCheckBox(p->rect, int32(word)); }
void DrawDlgButtonShape(uint32 word, const PiccParams *p) { DrawDlgButton(p->rect, int32(word)); }
void DrawDlgRingShape(uint32 word, const PiccParams *p) { DrawDlgRing(p->rect, int32(word)); }
// The white boxes: black frame, white inside, flat, whatever the colours.
void DrawWhiteBox(uint32, const PiccParams *p) { DrawRect(p->rect, kBlack, kWhite, 0x4400, 1, 0); }
void DrawInsetWhiteBox(uint32, const PiccParams *p) {
    // The inset is made on a copy, because p->rect belongs to the caller and has to keep its full
    // size for later use.
    Rect r = *p->rect;
    DInsetRect(&r, 1, 1);
    DrawRect(&r, kBlack, kWhite, 0x4400, 1, 0);
}
void DrawArrowRectShape(uint32 word, const PiccParams *p) {
    DrawArrowRect(p->rect, p->frameColor, p->fillColor, PiccStyle(word), PiccOrientation(word));
}
void DrawCheckBoxShape(uint32 word, const PiccParams *p) {
    DrawCheckBox(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
}
void DrawSwitchShape(uint32 word, const PiccParams *p) {
    // The vertical bit alone picks the renderer, so an orientation of 0 gives the left-right
    // switch. The orientation is still passed on, as the renderer needs its other bits.
    const int32 orientation = PiccOrientation(word);
    if (orientation & kPiccOrientVertical) DrawUDSwitch(p->rect, p->frameColor, p->fillColor, orientation);
    else DrawLRSwitch(p->rect, p->frameColor, p->fillColor, orientation);
}
void DrawToggleShape(uint32 word, const PiccParams *p) {
    DrawToggle(p->rect, p->frameColor, p->fillColor, PiccOrientation(word));
}
// The colour and the black-and-white style go in as separate arguments, masked but not shifted, so
// each keeps its position within the word.
void DrawSquarePushShape(uint32 word, const PiccParams *p) {
    DrawSquarePush(p->rect, p->frameColor, p->fillColor, int32(word & kPiccColorStyleMask),
                   int32(word & kPiccBWStyleMask));
}
void DrawRoundPushShape(uint32 word, const PiccParams *p) {
    DrawRoundPush(p->rect, p->frameColor, p->fillColor, int32(word & kPiccColorStyleMask),
                  int32(word & kPiccBWStyleMask));
}
// Chosen by the vertical bit as in DrawSwitchShape, but the renderers also get the black-and-white
// style bits. The colour style bits are not passed.
void DrawSliderShape(uint32 word, const PiccParams *p) {
    const int32 orientation = PiccOrientation(word);
    if (orientation & kPiccOrientVertical)
        DrawUDSlider(p->rect, p->frameColor, p->fillColor, orientation, int32(word & kPiccBWStyleMask));
    else DrawLRSlider(p->rect, p->frameColor, p->fillColor, orientation, int32(word & kPiccBWStyleMask));
}
void DrawLEDButtShape(uint32 word, const PiccParams *p) {
    DrawLEDButt(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
}
void DrawRoundLEDShape(uint32 word, const PiccParams *p) {
    DrawRoundLED(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
}
void DrawSquareLEDShape(uint32 word, const PiccParams *p) {
    DrawSquareLED(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
}
void DrawKnobShape(uint32, const PiccParams *p) { DrawKnob(p->rect, p->frameColor, p->fillColor); }
void DrawPathGlyphShape(uint32 word, const PiccParams *p) {
    DrawPathGlyph(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
}
void DrawTagGlyphShape(uint32 word, const PiccParams *p) {
    DrawTagGlyph(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
}
// Takes the whole word where most neighbours pass PiccStyle(word), so the renderer sees the
// variant and orientation bits too.
void DrawComboButtonShape(uint32 word, const PiccParams *p) {
    DrawComboButton(p->rect, p->frameColor, p->fillColor, int32(word));
}
// The selection box: the managers' highlighted-text colour framing white.
void DrawHiliteBox(uint32, const PiccParams *p) {
    // The colour is read from the settings at each draw, so a changed setting shows at the next
    // redraw without any update here.
    DrawRect(p->rect, gMGColorSettings.hiliteText, kWhite, 0x4800, 0, 0);
}
void DrawMenuBarBox(uint32, const PiccParams *p) {
    // One colour serves as frame and fill, so the box shows no edge of its own.
    // DrawFramedMenuBarBox is the one with a visible black frame.
    const DColor back = gMGConfigSettings.menubarBackground;
    DrawRect(p->rect, back, back, 0x8800, 0, 0);
}
void DrawFramedMenuBarBox(uint32, const PiccParams *p) {
    DrawRect(p->rect, kBlack, gMGConfigSettings.menubarBackground, 0x4400, 1, 0);
}

// ---- Hit tests of their own ----

bool Solid(uint32 word) { return PiccNibble(word, PiccBW()) & kPiccColorFlat; }

// In outer but not in outer inset by inset (MyInsetRect), for a rectangle
// or an oval.
bool InRectBand(const Point *pt, const Rect *outer, int32 inset) {
    // With an outer rectangle from 0 to 20 both ways and an inset of 3, the inner one runs from 3
    // to 17: a point at (1, 1) is hit, one at (10, 10) is not.
    Rect inner = *outer;
    MyInsetRect(&inner, inset);
    return DPtInRect(pt, outer) && !DPtInRect(pt, &inner);
}
// Both tests are on ovals, so the corners of the outer rectangle miss as well as the hollow
// middle.
bool InOvalBand(const Point *pt, const Rect *outer, int32 inset) {
    Rect inner = *outer;
    MyInsetRect(&inner, inset);
    return PtInOval(pt, outer) && !PtInOval(pt, &inner);
}

// The full oval of a half oval: r extended across its flat side.
Rect HalfOvalFull(const Rect *r, int32 orientation) {
    // A left half from 10 to 30 is 20 wide, so the right side moves to 50 and the oval runs from
    // 10 to 50 with its centre on the flat side at 30. The first matching bit wins, and an
    // orientation with none of the three tested bits is treated as facing down.
    Rect f = *r;
    const int32 width = RectWidth(r), height = RectHeight(r);
    if (orientation & kPiccLeft) f.right = int16(r->right + width);
    else if (orientation & kPiccRight) f.left = int16(r->left - width);
    else if (orientation & kPiccUp) f.bottom = int16(r->bottom + height);
    else f.top = int16(r->top - height);
    return f;
}

// Whether a triangle's sides swap their shades: the style's raised bit
// when raisedSide (the triangle faces the light's far side), else its
// sunken bit, of the nibble that applies.
int32 TriSwap(uint32 word, bool raisedSide) {
    // The display mode picks the nibble, then raisedSide picks the bit in it. The result is the
    // bit itself, so a swap is any non-zero value and not necessarily 1.
    const bool bw = PiccBW();
    const int32 bit = raisedSide ? (bw ? kPiccBWRaised : kPiccColorRaised) : (bw ? kPiccBWSunken : kPiccColorSunken);
    return int32(word) & bit;
}

// A triangle graphic: Make builds its corners; the orientation bit
// raisedBit makes its shading follow the raised bit of the style.
template <int32 (*Make)(const Rect *, int32, Point *), int32 raisedBit>
int32 Triangle(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    const int32 orientation = PiccOrientation(word);
    // The corners are unset until Make succeeds, so both uses below depend on its result first.
    Point pts[4];
    switch (message) {
        case kPiccDraw:
            // A refusal by Make means that nothing is drawn, and the message still counts as
            // handled.
            if (Make(p->rect, orientation, pts))
                DrawTri(pts, p->frameColor, p->fillColor, PiccStyle(word),
                        TriSwap(word, orientation & raisedBit));
            return 0;
        case kPiccPtHit:
            // The && stores 0 when Make refuses the rectangle and keeps PtInPoly away from unset
            // corners. The same Make call serves drawing, so the hit area follows the drawn
            // triangle.
            p->result = Make(p->rect, orientation, pts) && PtInPoly(&p->pt, 3, pts);
            return 0;
        default: return PiccRectBase(message, storage, p);
    }
}

}  // namespace

extern "C" {

int32 PiccRect(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    switch (message) {
        case kPiccDraw: {
            const int32 orientation = PiccOrientation(word);
            const bool shaded = word & kPiccShaded;
            // Shading needs a colour display of at least 8 bits per pixel. In black and white, or
            // at 4 bits for instance, the same graphic falls back to the plain renderer.
            if (shaded && !PiccBW() && DGetDepth() >= 8) {
                DrawShadedRect(p->rect, p->frameColor, p->fillColor, PiccStyle(word), PiccVariant(word),
                               orientation);
            } else {
                // A shaded rectangle drawn plain loses its midline.
                DrawRect(p->rect, p->frameColor, p->fillColor, PiccStyle(word), PiccVariant(word),
                         shaded ? 0 : orientation);
            }
            return 0;
        }
        // The shaded form answers the same way as the plain one, from the colours alone.
        case kPiccGetShape: RectShape(p, BothColours(p)); return 0;
        default: return PiccRectBase(message, storage, p);
    }
}

int32 PiccThinRect(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawThinRect, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

int32 PiccRectFrame(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    const bool doubled = PiccVariant(word) != 0;
    switch (message) {
        case kPiccDraw:
            // The doubled frame is two calls, the one with 4 first and the one with 2 over it. In
            // the reverse order the larger frame would be drawn over the smaller.
            if (doubled) DrawRectFrame(p->rect, p->frameColor, p->fillColor, PiccStyle(word), 4);
            DrawRectFrame(p->rect, p->frameColor, p->fillColor, PiccStyle(word), 2);
            return 0;
        case kPiccPtHit:
            // The band is one more than the largest thickness passed to the renderer: 5 for 4 and
            // 3 for 2. Change these numbers together with those of the draw case. A solid frame
            // has no hollow, so there the whole rectangle counts.
            p->result = Solid(word) ? DPtInRect(&p->pt, p->rect) : InRectBand(&p->pt, p->rect, doubled ? 5 : 3);
            return 0;
        default: return PiccRectBase(message, storage, p);
    }
}

int32 PiccOval(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawOvalShape, Opacity::kBase, PiccOvalBase>(message, storage, p);
}

int32 PiccOvalFrame(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    const bool doubled = PiccVariant(word) != 0;
    switch (message) {
        case kPiccDraw:
            // Same order as in PiccRectFrame, larger first, but with 5 and 3; the hit bands of 6
            // and 4 below go with them.
            if (doubled) DrawOvalFrame(p->rect, p->frameColor, p->fillColor, PiccStyle(word), 5);
            DrawOvalFrame(p->rect, p->frameColor, p->fillColor, PiccStyle(word), 3);
            return 0;
        case kPiccPtHit:
            // A solid frame is hit in the whole rectangle, its corners too.
            p->result = Solid(word) ? DPtInRect(&p->pt, p->rect) : InOvalBand(&p->pt, p->rect, doubled ? 6 : 4);
            return 0;
        case kPiccGetShape:
            // An oval frame reports 0 whatever its colours, unlike the rectangles that answer
            // through BothColours.
            p->shape = kPiccShapeOval;
            p->result = 0;
            return 0;
        default: return PiccOvalBase(message, storage, p);
    }
}

int32 PiccHalfOval(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    const int32 orientation = PiccOrientation(word);
    switch (message) {
        case kPiccDraw: {
            // p->rect is just the visible half, while the renderer wants the rectangle of the full
            // oval and cuts the half out by the orientation.
            const Rect full = HalfOvalFull(p->rect, orientation);
            DrawHalfOval(&full, p->frameColor, p->fillColor, PiccStyle(word), orientation);
            return 0;
        }
        case kPiccPtHit: {
            const Rect full = HalfOvalFull(p->rect, orientation);
            // Both tests are needed. For a left half from 10 to 30 the full oval reaches to 50, so
            // a point at 40 can lie in the oval and yet be outside the graphic.
            p->result = DPtInRect(&p->pt, p->rect) && PtInOval(&p->pt, &full);
            return 0;
        }
        default: return PiccRectBase(message, storage, p);
    }
}

int32 PiccRndRect(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawRndRectShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccOblong(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawOblongShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccThickRectFrame(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawThickRectFrame, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

int32 PiccThickOvalFrame(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawThickOvalFrame, Opacity::kBase, PiccOvalBase>(message, storage, p);
}

int32 PiccDlgRadio(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawDlgRadioShape, Opacity::kBase, PiccOvalBase>(message, storage, p);
}

int32 PiccInsetWhiteBox(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawInsetWhiteBox, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

int32 PiccWhiteBox(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawWhiteBox, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

int32 PiccDlgCheckBox(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawDlgCheckBoxShape, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

// Facing left, this triangle takes its shade swap from the raised bit; in its other orientations
// it follows the sunken bit. See TriSwap.
int32 PiccTri(int32 message, uintptr_t *storage, PiccParams *p) {
    return Triangle<MakeTri, kPiccLeft>(message, storage, p);
}

// Here the orientation that follows the raised bit is down instead of left.
int32 PiccRightTri(int32 message, uintptr_t *storage, PiccParams *p) {
    return Triangle<MakeRightTri, kPiccDown>(message, storage, p);
}

int32 PiccArrowRect(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawArrowRectShape, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

int32 PiccCheckBox(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawCheckBoxShape, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

int32 PiccSwitch(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawSwitchShape, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

int32 PiccToggle(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawToggleShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccSquarePush(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawSquarePushShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccRoundPush(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawRoundPushShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccSlider(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawSliderShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccLEDButt(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawLEDButtShape, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

int32 PiccRoundLED(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawRoundLEDShape, Opacity::kBase, PiccOvalBase>(message, storage, p);
}

int32 PiccSquareLED(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawSquareLEDShape, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

// The knob's hit test is its oval base's.
int32 PiccKnob(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawKnobShape, Opacity::kBase, PiccOvalBase>(message, storage, p);
}

int32 PiccRefNum(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    // The applicable nibble is compared with the same masks in colour and in black and white, so
    // the tests below need no second set for the other mode.
    const uint32 nibble = PiccNibble(word, PiccBW());
    switch (message) {
        case kPiccDraw:
            // Flat and solid refnums show a document; raised and lowered
            // ones the refnum frame.
            if (nibble & 0xC00) DrawDocument(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
            else DrawRefNum(p->rect, p->frameColor, p->fillColor, PiccStyle(word));
            return 0;
        case kPiccPtHit: {
            // Only the raised frame is hollow: its 5-pixel band is hit.
            if (nibble & 0xE00) {
                p->result = DPtInRect(&p->pt, p->rect);
            } else {
                // For a rectangle 40 by 40 at the origin the hollow runs from 5 to 35, so a click
                // at (20, 20) misses. The copy keeps p->rect whole for the outer test.
                Rect inner = *p->rect;
                DInsetRect(&inner, 5, 5);
                p->result = DPtInRect(&p->pt, p->rect) && !DPtInRect(&p->pt, &inner);
            }
            return 0;
        }
        default: return PiccRectBase(message, storage, p);
    }
}

int32 PiccPathGlyph(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawPathGlyphShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccTagGlyph(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawTagGlyphShape, Opacity::kBase, PiccRectBase>(message, storage, p);
}

int32 PiccGlyphButton(int32 message, uintptr_t *storage, PiccParams *p) {
    if (message != kPiccDraw) return PiccRectBase(message, storage, p);
    const uint32 word = PiccRecOf(storage)->style;
    const Rect *r = p->rect;
    // In colour the frame argument is the fill colour, so a separate frame colour appears just in
    // black and white. The button is drawn before the checks that follow, so each early return
    // leaves a bare button.
    DrawRect(r, PiccBW() ? p->frameColor : p->fillColor, p->fillColor, PiccStyle(word), 1, 0);
    // A style word from elsewhere may name a variant without a glyph: the
    // button is drawn bare.
    if (p->frameColor == kDColorNone || DEmptyRect(r) || PiccVariant(word) >= kGlyphButtonCount) return 0;
    const ImageID glyph = IndexFPImagesTable(kGlyphButtonFirst + PiccVariant(word));
    // An image missing from the table is no error; the bare button stands.
    if (!glyph) return 0;
    Rect g;
    IGetRect(glyph, &g);
    Rect d = *r;
    // Keeps the glyph off the outermost pixel on each side, where the button's edge is.
    DInsetRect(&d, 1, 1);
    const int32 gh = RectHeight(&g), gw = RectWidth(&g);
    // Up to twice its size the glyph keeps its natural size, centred, in
    // each dimension in which there is room; beyond that it is stretched.
    if (RectHeight(&d) <= 2 * gh && RectWidth(&d) <= 2 * gw) {
        Point c;
        RectCentroid(r, &c);
        // With a glyph 16 high and a button 30 high, d is 28 high: within twice 16 and above 16,
        // so the glyph stays 16 high and centred. A button 50 high gives 48, beyond 32, and the
        // glyph fills d. If d is no higher than the glyph, d's height is kept and the glyph fits
        // into it.
        if (RectHeight(&d) > gh) {
            // The bottom is worked out from the top, not from the centre, so an odd height
            // survives the halving: 15 gives 7 above the centre and 8 below.
            d.top = int16(c.v - (gh >> 1));
            d.bottom = int16(d.top + gh);
        }
        if (RectWidth(&d) > gw) {
            d.left = int16(c.h - (gw >> 1));
            d.right = int16(d.left + gw);
        }
    }
    const DColorBlock colours = {p->frameColor, p->fillColor, p->frameColor, p->fillColor};
    IDraw(glyph, &g, &d, &colours);
    return 0;
}

int32 PiccSideRect(int32 message, uintptr_t *storage, PiccParams *p) {
    if (message != kPiccDraw) return PiccRectBase(message, storage, p);
    const uint32 word = PiccRecOf(storage)->style;
    Rect r = *p->rect;
    // A width of 20 gives (20 >> 2) + 1 = 6, so the left form covers 0 to 14 and the right form 6
    // to 20. The hit test is left to the base, which gets p->rect untrimmed.
    const int32 c = (RectWidth(&r) >> 2) + 1;
    // An exact comparison, not a bit test: left together with another orientation bit counts as
    // the right form.
    if (PiccOrientation(word) == kPiccLeft) r.right = int16(r.right - c);
    else r.left = int16(r.left + c);
    DrawRect(&r, p->frameColor, PiccBW() ? p->fillColor : p->frameColor, 0x4200, 1, kPiccOrientVertical);
    return 0;
}

int32 PiccDiamond(int32 message, uintptr_t *storage, PiccParams *p) {
    const uint32 word = PiccRecOf(storage)->style;
    const Rect *r = p->rect;
    switch (message) {
        case kPiccDraw: DrawDiamond(r, p->frameColor, p->fillColor, word); return 0;
        case kPiccPtHit: {
            // Decided before the corners are built, because an empty rectangle would give a
            // polygon with no area to test.
            if (DEmptyRect(r)) {
                p->result = 0;
                return 0;
            }
            const int16 mh = int16((r->left + r->right) >> 1), mv = int16((r->top + r->bottom) >> 1);
            // Points are given as v, then h. A rectangle 20 wide and 10 high at the origin has the
            // corners (10, 10), (5, 0), (0, 10) and (5, 20), going round from the bottom, so that
            // neighbours in the array are joined by an edge.
            const Point diamond[4] = {{r->bottom, mh}, {mv, r->left}, {r->top, mh}, {mv, r->right}};
            p->result = PtInPoly(&p->pt, 4, diamond);
            return 0;
        }
        default: return PiccRectBase(message, storage, p);
    }
}

int32 PiccDlgButton(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawDlgButtonShape, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

int32 PiccDlgRing(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawDlgRingShape, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

int32 PiccComboButton(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawComboButtonShape, Opacity::kBoth, PiccRectBase>(message, storage, p);
}

int32 PiccGrayFrame(int32 message, uintptr_t *storage, PiccParams *p) {
    switch (message) {
        case kPiccDraw:
            // The pen has to be selected before DFrameRect, which takes no colour. Neither the
            // style word nor p's colours are read for this graphic.
            DSelectNormPen(kGrayFrame, gBlackHint);
            DFrameRect(p->rect);
            return 0;
        case kPiccPtHit: p->result = InRectBand(&p->pt, p->rect, 2); return 0;
        default: return PiccRectBase(message, storage, p);
    }
}

int32 PiccHiliteBox(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawHiliteBox, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

int32 PiccMenuBarBox(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawMenuBarBox, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

int32 PiccFramedMenuBarBox(int32 message, uintptr_t *storage, PiccParams *p) {
    return Simple<DrawFramedMenuBarBox, Opacity::kAlways, PiccRectBase>(message, storage, p);
}

}  // extern "C"
