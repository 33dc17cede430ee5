// The two base procedures of the built-in panel graphics, which answer every
// message a graphic leaves to them, and the conversion of the picture record
// to and from its stored form. Used by every graphic procedure.
#include <cstring>

#include "controls/picc.h"
#include "controls/piccgeom.h"

#include "platform/qbdebug.h"
#include "platform/qbrect.h"

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/imagehit.h"

namespace {

static const char kDBSource[] = "picc";

constexpr DColor kBlack = 0x000000;
constexpr DColor kWhite = 0xFFFFFF;

enum class Outline { kRect, kOval };

// The placeholder both bases draw: the shape filled and framed, and the
// rectangle's diagonals. A missing colour is replaced in the block by one
// that shows, so that a graphic nobody drew still appears.
void DrawPlaceholder(PiccParams *params, Outline outline) {
    const Rect *r = params->rect;
    if (params->fillColor == kDColorNone) params->fillColor = kBlack;
    DSelectNormPen(params->fillColor, params->fillColor);
    if (outline == Outline::kRect) DPaintRect(r);
    else DPaintOval(r);
    if (params->frameColor == kDColorNone) params->frameColor = kWhite;
    DSelectNormPen(params->frameColor, params->frameColor);
    if (outline == Outline::kRect) DFrameRect(r);
    else DFrameOval(r);
    DMoveTo(r->left, r->top);
    DLineTo(r->right - 1, r->bottom - 1);
    DMoveTo(r->left, r->bottom - 1);
    DLineTo(r->right - 1, r->top);
}

int32 Base(int32 message, PiccParams *params, Outline outline) {
    switch (message) {
        case kPiccInit:
        case kPiccBoundsChanged:
        case kPiccFillColor:
            break;
        case kPiccDraw:
            DrawPlaceholder(params, outline);
            break;
        case kPiccPtHit:
            params->result = outline == Outline::kRect ? DPtInRect(&params->pt, params->rect)
                                                       : PtInOval(&params->pt, params->rect);
            break;
        case kPiccRectHit:
            params->result = outline == Outline::kRect ? DSectRect(params->otherRect, params->rect, nullptr)
                                                       : RectInOval(params->otherRect, params->rect);
            break;
        case kPiccDefaultBounds:
            DSetRect(params->rect, 0, 0, 32, 32);
            break;
        case kPiccGetShape:
            if (outline == Outline::kRect) {
                params->shape = kPiccShapeRect;
                params->result = 0;
            } else {
                params->shape = kPiccShapeOval;
                params->result = params->frameColor != kDColorNone && params->fillColor != kDColorNone;
            }
            break;
        case kPiccHasData:
            params->result = 0;
            break;
        default:
            DBPrintf("picture message %ld", long(message));
            DBAssert(kDBSource, __LINE__, "a message no built-in graphic answers");
            break;
    }
    return 0;
}

}  // namespace

extern "C" int32 PiccRectBase(int32 message, uintptr_t *, PiccParams *params) {
    return Base(message, params, Outline::kRect);
}

extern "C" int32 PiccOvalBase(int32 message, uintptr_t *, PiccParams *params) {
    return Base(message, params, Outline::kOval);
}

bool PiccRecLoad(UHandle data, PiccRec *rec) {
    if (!data || AZGetHandleSize(data) != kPiccStoredSize) return false;
    PiccStored stored;
    memcpy(&stored, *data, sizeof stored);
    rec->style = stored.style;
    rec->startV = stored.startV;
    rec->startH = stored.startH;
    rec->endV = stored.endV;
    rec->endH = stored.endH;
    return true;
}

UHandle PiccRecSave(const PiccRec *rec) {
    UHandle data = AZNewHandle(kPiccStoredSize);
    if (!data) return nullptr;
    PiccStored stored;
    stored.style = rec->style;
    stored.startV = rec->startV;
    stored.startH = rec->startH;
    stored.endV = rec->endV;
    stored.endH = rec->endH;
    memcpy(*data, &stored, sizeof stored);
    return data;
}
