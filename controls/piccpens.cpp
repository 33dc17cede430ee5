// The pens and shades of the built-in graphics' renderers: highlight and
// shadow shades at the current drawable's depth, the lit and shaded face
// pens, the dither pens of palette displays, and the arcs, angles and band
// sizes the renderers share. Used by the renderers (controls/piccrender*.cpp).
#include <algorithm>
#include <cmath>

#include "controls/drawglobals.h"
#include "controls/piccgeom.h"
#include "controls/piccrender_internal.h"

#include "platform/numeric.h"
#include "platform/qbchar.h"

#include "graphics/pens.h"

namespace picc {

int32 PaletteDepth(int32 depth) {
    if (depth < 1) return 1;
    if (depth <= 4) return depth;
    if (depth < 8) return 4;
    if (depth < 16) return 8;
    if (depth == 16) return 16;
    return 24;
}

DColor PaletteColour(DColor c, int32 depth) {
    DColor out = 0;
    DColorToIndex(c, PaletteDepth(depth), &out);
    return out;
}

void Hilites(DColor c, DColor *light, DColor *dark) {
    if (c == kDColorNone) {
        *light = *dark = kDColorNone;
        return;
    }
    const int32 depth = Depth();
    if (depth == 4) {
        *light = 0xE4E4E4;
        *dark = 0x666666;
    } else if (depth > 4) {
        DCalcHiliteColor(c, light, dark);
    } else {
        *light = *dark = gBlackHint;
    }
}

void UsePattern(int32 pen, DColor fallback, DColor bwFore, DColor bwBack) {
    if (pen) DSelectPen(pen, bwFore, bwBack);
    else Use(fallback, bwFore);
}

void UseGray() { UsePattern(gGrayPen, 0x000000, gBlackHint, gWhiteHint); }

namespace {
int32 Degrees(int32 start) {
    const int32 d = start % 360;
    return d < 0 ? d + 360 : d;
}
}  // namespace

void FrameArc(const Rect *r, int32 start, int32 extent) { DFrameArc(r, Degrees(start), extent); }
void PaintArc(const Rect *r, int32 start, int32 extent) { DPaintArc(r, Degrees(start), extent); }

int32 DiagonalAngle(const Rect *r) {
    const int32 h = RectHeight(r);
    if (h <= 0) return 45;
    return TruncToInt<int32>(std::atan(double(RectWidth(r)) / h) * DRad2Deg);
}

int32 Halvings(int32 x) {
    int32 n = 0;
    for (; x >= 2; x >>= 1) n++;
    return n;
}

int32 BandOf(int32 n, int32 shift, int32 least) {
    if (shift < 0 || shift > 30) return least;
    return std::max(least, n >> shift);
}

}  // namespace picc

extern "C" {

void SelectHilitePen(DColor c, int32 light) {
    if (c == kDColorNone) {
        picc::Use(kDColorNone);
        return;
    }
    if (picc::Depth() >= 8) {
        // Halfway to white or to black in each channel; the top byte stays.
        DColor out = c & ~0xFFFFFF;
        for (int32 shift : {16, 8, 0}) {
            const int32 x = (c >> shift) & 0xFF;
            out |= (light ? (x + 256) >> 1 : x >> 1) << shift;
        }
        picc::Use(out, gBlackHint);
        return;
    }
    if (!gHiliteStipplePen) {
        picc::Use(c, gBlackHint);
        return;
    }
    PenState st{};
    st.fore = c;
    st.back = light ? 0xFFFFFF : 0x000000;
    DSetPenState(gHiliteStipplePen, kPenFore | kPenBack, &st);
    DSelectPen(gHiliteStipplePen, gWhiteHint, gBlackHint);
}

int32 GetCorrectPen(DColor a, DColor aTarget, DColor b, DColor bTarget) {
    const int64 ea = std::abs(int64(a) - aTarget), eb = std::abs(int64(b) - bTarget);
    float ratio;
    DColor fore, back;
    if (ea > eb) {
        ratio = float(eb) / float(ea);
        fore = b, back = a;
    } else {
        ratio = float(ea) / float(eb);
        fore = a, back = b;
    }
    // Both errors zero give NaN, which takes the last pen as well.
    const int32 index = ratio <= 0.25f ? 0 : ratio <= 0.5f ? 1 : 2;
    const int32 pen = gPiccPens[index];
    if (!pen) return 0;
    PenState st{};
    st.fore = fore;
    st.back = back;
    DSetPenState(pen, kPenFore | kPenBack, &st);
    return pen;
}

}  // extern "C"
