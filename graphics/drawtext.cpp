// The host table's text slots: the checks of their arguments, the recording
// of a picture, and the hand-over to the text drawing that the window layer
// registers.
#include "graphics/drawtext.h"

#include <cstdint>

#include "platform/qbdebug.h"

#include "graphics/drawrecord.h"
#include "graphics/hostdraw.h"

namespace {

static const char kDBSource[] = "drawmgr2";

// Text mode bits that no text drawing accepts, and the kind that sizes its
// view to the text (only whole records have one).
constexpr int32 kRefusedModeBits = 0xC0;
constexpr int32 kKindMask = 0x0F;
constexpr int32 kKindSized = 3;

}  // namespace

namespace dtext_defaults {
void drawTextBox(const Rect *, int32, const char *, int32, FontId, DColorBlock *) {}
void drawText(TH) {}
void psDrawTextBox(const Rect *, int32, const char *, int32, FontId, DColorBlock *) {}
void psDrawText(TH) {}
}  // namespace dtext_defaults

QB_HOOK_DEFINE(DTextHooks, DText, QB_DTEXT_HOOKS, dtext_defaults)

extern "C" void QBHostDrawable_DrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font,
                                           DColorBlock *colours) {
    if (!box || !colours) {
        DBAssert(kDBSource, __LINE__, "text box without a rectangle or colours");
        return;
    }
    if (flags & kRefusedModeBits) {
        DBAssert(kDBSource, __LINE__, "text box mode bits 0x40 or 0x80");
        return;
    }
    if ((flags & kKindMask) == kKindSized) {
        DBAssert(kDBSource, __LINE__, "text box of the sized kind");
        return;
    }
    if (!text || len < 0) len = 0;
    if (gPort.recording) {
        const int32 args[] = {len,   box->top,      box->left,    box->bottom,        box->right,
                              flags, font,          colours->fore, colours->back,     colours->bwFore,
                              colours->bwBack};
        const DRecordedOp op = {kDOpTextBox, args, int32(sizeof args / sizeof args[0]), len ? text : nullptr, len};
        DRecordOp(&op);
        return;
    }
    gDTextHooks.drawTextBox(box, flags, text, len, font, colours);
}

extern "C" void QBHostDrawable_DrawText(TH text) {
    if (!text) {
        DBAssert(kDBSource, __LINE__, "drawing a null text record");
        return;
    }
    if (gPort.recording) {
        // The record is named by its handle, which fits in 32 bits.
        const int32 args[] = {int32(uint32_t(uintptr_t(text)))};
        const DRecordedOp op = {kDOpText, args, 1, nullptr, 0};
        DRecordOp(&op);
        return;
    }
    gDTextHooks.drawText(text);
}
