// The default picture-callback procedure: a rectangle in the given colours.
// Used through the images that ICreatePicc makes with it.
#include "controls/piccdefault.h"

#include "platform/qbdebug.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawport.h"

namespace {

static const char kDBSource[] = "piccdefault";

constexpr DColor kBlack = 0x000000;
constexpr DColor kWhite = 0xFFFFFF;

}  // namespace

extern "C" int32 PiccDefaultProc(int32 message, uintptr_t *, PiccParams *params) {
    switch (message) {
        case kPiccInit:
        case kPiccBoundsChanged:
        case kPiccFillColor:
            break;
        case kPiccDraw: {
            // The sender passes kDColorNone through; this graphic has no
            // transparent parts, so it picks a colour that shows.
            const DColor fill = params->fillColor == kDColorNone ? kBlack : params->fillColor;
            const DColor frame = params->frameColor == kDColorNone ? kWhite : params->frameColor;
            DSelectNormPen(fill, fill);
            DPaintRect(params->rect);
            DSelectNormPen(frame, frame);
            DFrameRect(params->rect);
            break;
        }
        case kPiccPtHit:
            params->result = DPtInRect(&params->pt, params->rect) ? 1 : 0;
            break;
        case kPiccRectHit:
            params->result = DSectRect(params->otherRect, params->rect, nullptr) ? 1 : 0;
            break;
        case kPiccDefaultBounds:
            DSetRect(params->rect, 0, 0, 32, 32);
            break;
        case kPiccGetShape:
            params->shape = 0;
            params->result = 0;
            break;
        case kPiccHasData:
            params->result = 0;
            break;
        default:
            DBAssert(kDBSource, __LINE__, "a message the default picture callback does not know");
            break;
    }
    return 0;
}
