// Whether a control may be operated, the key and format filters of numerics,
// the fill style of slide fills and the re-fit of a label to a new text.
// Used by the controls' Mouse and Doit methods and by the panel keyboard.
#include "controls/operate.h"

#include <cstring>

#include "controls/ctldrawhooks.h"
#include "controls/displayval.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/textentry.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "windows/keys.h"
#include "windows/textkeys.h"
#include "windows/textrec.h"

namespace {

constexpr const char *kDBSource = "operate";

// The character sets of numeric text entry: slices of one string.
constexpr char kNumChars[] = "0123456789Ee+-infINFaArgRG01+-01234567+-0123456789aAbBcCdDeEfF+-";
struct CharSet {
    int32 at;
    int32 count;
};
constexpr CharSet kComplexChars{0, 26};
constexpr CharSet kFloatChars{0, 22};
constexpr CharSet kUnsignedChars{0, 13};
constexpr CharSet kSignedChars{0, 14};
constexpr CharSet kBinaryChars{26, 4};
constexpr CharSet kOctalChars{30, 10};
constexpr CharSet kHexChars{40, 24};
static_assert(sizeof kNumChars - 1 == 64);

bool InSet(CharSet set, int32 c) {
    for (int32 i = 0; i < set.count; i++)
        if (uint8(kNumChars[set.at + i]) == c) return true;
    return false;
}

// The low byte of a type word when it names a number (1..30 with a numeric
// low nibble); 0 otherwise.
int32 NumericTypeCode(int32 typeWord) {
    const int32 code = typeWord & 0xff;
    const int32 base = code & 0x0f;
    if (code < 1 || code > 30 || base == 0 || base == 0x0f) return 0;
    return code;
}

// Whether a numeric of the type and format takes the typed character.
bool CharAccepted(int32 c, int32 typeWord, int32 fmt) {
    if (c == 8 || c == 127) return true;
    switch (fmt) {
        case kNumFmtBinary: return InSet(kBinaryChars, c);
        case kNumFmtOctal: return InSet(kOctalChars, c);
        case kNumFmtHex: return InSet(kHexChars, c);
        default: break;
    }
    if (c == uint8(gDecimalPt)) return true;
    if (fmt >= kNumFmtRelTimeFirst && fmt <= kNumFmtRelTimeLast) return c == ':' || InSet(kFloatChars, c);
    if (fmt >= kNumFmtAbsTimeFirst && fmt <= kNumFmtAbsTimeLast) return true;
    const int32 code = NumericTypeCode(typeWord);
    switch (code ? NumClass(code) : int32(numClassNone)) {
        case numClassComplex: return InSet(kComplexChars, c);
        case numClassFloat: return InSet(kFloatChars, c);
        case numClassUnsigned: return InSet(kUnsignedChars, c);
        default: return InSet(kSignedChars, c);
    }
}

// Whether every character of the text to be pasted is taken or a space.
bool PasteAccepted(const ActionRec *rec, int32 typeWord, int32 fmt) {
    LStrHandle h = rec->text ? TGetText(rec->text) : nullptr;
    if (!h || !*h) return true;
    const int32 n = (*h)->cnt;
    for (int32 i = 0; i < n; i++) {
        const int32 c = (*h)->str[i];
        if (c != ' ' && !CharAccepted(c, typeWord, fmt)) return false;
    }
    return true;
}

// The keys after which a label never re-sizes: the caret moves and Copy.
bool KeyKeepsSize(int32 key) { return (key >= vkUp && key <= vkRight) || key == vkCopy; }

// The text replaced by length bytes of text, with backslash codes expanded.
// Returns: the reply bits (0x10 when memory ran out); *stop when nothing
// more is to happen.
int32 ReplaceLabelText(TH t, const char *text, int32 length, bool codes, bool *stop) {
    if (!codes) return TReplaceText(t, text, length) == mgNoErr ? 0 : kReplyMemFull;
    // ExpandSlashCodes reads an LStr, and the text may be the record's own.
    UPtr copy = DSNewPtr(int32(sizeof(int32)) + length);
    if (!copy) {
        *stop = true;
        return kReplyMemFull;
    }
    LStr *s = reinterpret_cast<LStr *>(copy);
    s->cnt = length;
    std::memcpy(s->str, text, size_t(length));
    const MgErr err = ExpandSlashCodes(s, t);
    DSDisposePtr(copy);
    if (err == mgErrMemFull) return kReplyMemFull;
    if (err != mgNoErr) DBAssert(kDBSource, __LINE__, "expanding backslash codes failed");
    return 0;
}

int32 DrawHookLabelUpdate(ObjHeap heap, int32 label, const uint8 *text, int32 length) {
    return LabelUpdate(heap, label, reinterpret_cast<const char *>(text), length < 0 ? 0 : length, 0, 0, 0);
}

}  // namespace

int32 Trackable(ObjHeap heap, int32 object) {
    if (HeapExecFlags(heap) & kVIExecRetrieveMode) return IndTrackPart(ObjAt(heap, object)->partID);
    return (ObjAt(heap, object)->flags & kFPObjIndicator) ? 0 : 1;
}

int32 FilterNumEditText(const ActionRec *rec, int32 typeWord, int32 fmt) {
    if (!ActionIsKey(*rec)) return 0;
    int32 vkey = ActionVKey(*rec);
    int32 c = int32(rec->event.ch & 0xff);
    if (vkey == vkAscii && c == '\n') vkey = vkEnter;
    if (vkey == vkEnter && (rec->event.modifiers & kWModShift)) return 0;  // a line feed: no set takes it
    switch (vkey) {
        case vkAscii: return CharAccepted(c, typeWord, fmt) ? 1 : 0;
        case vkPaste: return PasteAccepted(rec, typeWord, fmt) ? 1 : 0;
        case vkClear:
        case vkEnter:
        case vkUp:
        case vkDown:
        case vkLeft:
        case vkRight:
        case vkDelete:
        case vkHome:
        case vkEnd:
        case vkCut:
        case vkCopy:
        case kVKeyRestore:
        case kVKeyFinish: return 1;
        default: return 0;
    }
}

int32 FilterFmt(int32 typeWord, int32 fmt) {
    if (fmt < kNumFmtDecimal || fmt > kNumFmtBinary) return 1;
    const int32 code = NumericTypeCode(typeWord);
    if (!code) return 0;
    const int32 cls = NumClass(code);
    return cls == numClassSigned || cls == numClassUnsigned ? 1 : 0;
}

int32 WhichFillItem(uint32 flags) {
    if (flags & kFPObjHidden) return kFillStyleNone;
    switch (flags & kFillStyleMask) {
        case kFillStyle2: return 2;
        case kFillStyle3: return 3;
        case kFillStyle4: return 4;
        default: return 1;
    }
}

int32 LabelUpdate(ObjHeap heap, int32 label, const char *text, int32 length, int32 key, int32 character,
                  uint32 modifiers) {
    TH t = LabelText(heap, label);
    if (!t) return 0;
    const uint32 flags = ObjAt(heap, label)->flags;
    const int32 owner = ObjAt(heap, label)->owner;
    bool resizes = (flags & kLabelWidthFollowsText) != 0;
    // A plain Numeric keeps its label's height as it is.
    if ((flags & kLabelHeightFollowsText) && !(owner && ObjDpID(heap, owner) == kClassNumeric)) resizes = true;
    int32 reply = 0;
    if (length < 0) {
        TKey(t, key, character, modifiers, 0);
        if (KeyKeepsSize(key)) resizes = false;
    } else if (text) {
        bool stop = false;
        reply |= ReplaceLabelText(t, text, length, (flags & kLabelShowsCodes) != 0, &stop);
        if (stop) return reply;
    } else {
        TRecalc(t);
    }
    if (resizes) {
        oInvalidate(heap, label, 1);
        oSize(heap, label, nullptr, 0);
        oInvalidate(heap, label, 1);
        reply |= kReplyBoundsChanged;
    }
    return reply;
}

void CtlInstallOperateServices(void) {
    TextEntryServices te{};
    te.trackable = Trackable;
    te.labelUpdate = LabelUpdate;
    TextEntrySetHooks(te);
    CtlDrawHooks draw{};
    draw.labelUpdate = DrawHookLabelUpdate;
    CtlDrawSetHooks(draw);
}
