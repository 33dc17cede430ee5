// The property handlers of the controls derived from Numeric: numerics,
// colour boxes, colour ramps, rings, slides and knobs; and the split of a
// display-format code into kind and digits that their format properties use.
#include <cstring>
#include <string>
#include <vector>

#include "controls/attr_internal.h"
#include "exec/transfer.h"
#include "objects/objsupport.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "controls/ctlvalues.h"
#include "controls/displayval.h"
#include "controls/operate.h"
#include "controls/slidemouse.h"
#include "exec/transfer.h"
#include "objects/dispatch.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qbstring.h"

namespace {

constexpr const char *kDBSource = "attribut";

// The index is cast to long because each caller's format string prints it with %ld. The reply of 0
// is the same one the handlers give when nothing changed, so an unknown index alters nothing in
// the control.
int32 BadIndex(const char *line, int32 index) {
    DBPrintf(line, long(index));
    DBAssert(kDBSource, __LINE__, "a property index outside its handler's cluster");
    return 0;
}

// Copies the stored big-endian format word into the caller's scratch and returns that scratch.
// Assigning through the result therefore leaves the control as it was; FormatWrite stores a new
// code through ObjField instead.
int16 &FmtWord(ObjHeap heap, int32 control, int16 *scratch) {
    *scratch = ObjField<be16>(heap, control, kNumFmtCodeAt);
    return *scratch;
}

// The control's value in its VI's data space (null without one).
const void *CurrentValue(ObjHeap heap, int32 control) { return oDataPtr(heap, control, 0, 0, nullptr); }

// ---- Format ----

int32 FormatRead(ObjHeap heap, int32 control, AttrParams *p, int32 selector) {
    int16 code = 0, kind = 0, digits = 0;
    FmtWord(heap, control, &code);
    // For a code in none of the known ranges ToFormatAndDigits leaves its outputs alone, so kind
    // and digits keep the zeros they start with and the pair still goes out.
    ToFormatAndDigits(code, &kind, &digits);
    const int64_t pair[2] = {kind, digits};
    AttrPutPair(p, selector, tdInt16, pair);
    return 0;
}

// Changes the kind, the digits or both, by splitting the stored code, replacing the halves that
// were given and joining them again. Nothing is stored until the new code has passed both the
// range checks and the filter for the control's data type.
int32 FormatWrite(ObjHeap heap, int32 control, AttrParams *p, int32 selector) {
    int16 code = 0, kind = 0, digits = 0;
    FmtWord(heap, control, &code);
    ToFormatAndDigits(code, &kind, &digits);
    // Seeded with the current pair; has[] then tells which halves the selector supplied. With a
    // stored code of -3 (decimal, 3 digits), writing only digits 5 keeps the kind and gives code
    // -5.
    int64_t want[2] = {kind, digits};
    bool has[2];
    if (!AttrGetPair(p, selector, tdInt16, want, has)) return 0;
    const int16 newKind = has[0] ? int16(want[0]) : kind;
    const int16 newDigits = has[1] ? int16(want[1]) : digits;
    if (newKind == kind && newDigits == digits) return 0;
    // FromFormatAndDigits reads the old code through this argument to keep absolute-time flags, so
    // it must start as the current code and not as 0.
    int16 newCode = code;
    if (!FromFormatAndDigits(&newCode, newKind, newDigits) || newCode == code) return 0;
    // The filter takes the code of the underlying type, so type definitions are skipped first. A
    // control without a type descriptor, or a format its type does not allow, keeps the old
    // format.
    const ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, control)->typeID);
    if (!td || !FilterFmt(TDTypeCode(SkipTypeDefPtr(td)), newCode)) return 0;
    ObjField<be16>(heap, control, kNumFmtCodeAt) = newCode;
    // Runs after the new code is stored, so the text is updated from the current value in the new
    // format.
    const int32 r = UpdateSNum(heap, control, CurrentValue(heap, control), nullptr);
    // The radix part is a separate object that UpdateSNum's reply does not speak for here, so it
    // is invalidated on its own, and only when it exists and is showing.
    const int32 radix = FindPart(heap, control, kPartRadix, 0);
    if (!radix || ObjHidden(heap, radix)) return r | 0x10000;
    AttrInval(heap, radix);
    return r | 0x30000;
}

int32 Format(ObjHeap heap, int32 control, AttrParams *p, int32 selector) {
    return p->read ? FormatRead(heap, control, p, selector) : FormatWrite(heap, control, p, selector);
}

int32 PartSize(ObjHeap heap, int32 control, int32 partID, AttrParams *p, int32 selector) {
    return p->read ? ReadPartSize(heap, control, partID, 0, selector, p) : WritePartSize(heap, control, partID, selector, p);
}

int32 TextColors(ObjHeap heap, int32 control, int32 partID, AttrParams *p, int32 selector) {
    return p->read ? ReadTextColors(heap, control, partID, 0, selector, p)
                   : WriteTextColors(heap, control, partID, 0, selector, p);
}

// A Boolean property of whether the parts of an id show.
int32 PartsVisible(ObjHeap heap, int32 control, AttrParams *p, const int32 *ids, int32 n) {
    // A read answers from ids[0] alone, so the order of the array matters: its first part speaks
    // for the whole group. A write goes to all n parts and ORs their replies, so a change in one
    // of them is enough to be reported.
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutBool(p, v, !IsHidden(heap, control, ids[0])), 0;
    bool show = false;
    if (!AttrGetBool(p, v, &show)) return 0;
    int32 reply = 0;
    for (int32 i = 0; i < n; i++) reply |= ShowHideIf(heap, control, ids[i], show ? 1 : 0);
    return reply;
}

// ---- Rings ----

// The ring's item words: the table's handle, its word count.
struct ItemWords {
    UHandle h = nullptr;
    int32 count = 0;
    // Skips the 4-byte count at the start of the block. The address is worked out from *h on each
    // call, so it stays right if the handle's block moves between calls. The index must lie in 0
    // to count - 1; nothing is checked here.
    uint32 *Word(int32 i) const { return reinterpret_cast<uint32 *>(*h + 4) + i; }
};
// Gives an empty ItemWords, with a null handle and count 0, when the ring has no table or one too
// small for its count. Callers can then loop up to count without testing the handle.
ItemWords RingWords(ObjHeap heap, int32 ring) {
    ItemWords w;
    const UPtr slot = GetRingData(heap, ring);
    w.h = slot ? reinterpret_cast<const HandleSlot *>(slot)->get() : nullptr;
    if (!w.h || !*w.h) return ItemWords{};
    const int32 size = DSGetHandleSize(w.h);
    if (size < 4) return ItemWords{};
    std::memcpy(&w.count, *w.h, 4);
    // The stored count is held to what the block can contain. A 20-byte handle has room for (20 -
    // 4) / 4 = 4 words, so a stored count of 9 becomes 4, and a negative one becomes 0.
    const int32 room = (size - 4) / 4;
    if (w.count > room) w.count = room;
    if (w.count < 0) w.count = 0;
    return w;
}

CPStrHandle RingTexts(ObjHeap heap, int32 texts) {
    return reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(heap, texts, kMultiLabelListAt).get());
}

// The entry is a Pascal string, so its first byte is the length and the text starts one byte
// later. An index for which CPStrIndex gives null yields an empty string.
std::string TextAt(CPStrHandle list, int32 i) {
    PStr s = CPStrIndex(list, i);
    return s ? std::string(reinterpret_cast<const char *>(s + 1), s[0]) : std::string();
}

void ToPStr(const std::string &s, uint8 out[256]) {
    // A Pascal string's length byte holds at most 255, so a 300-character string is cut to its
    // first 255. With the length byte that fills the 256-byte buffer exactly.
    const size_t n = s.size() > 255 ? 255 : s.size();
    out[0] = uint8(n);
    std::memcpy(out + 1, s.data(), n);
}

int32 ItemStringsRead(ObjHeap heap, int32 ring, AttrParams *p) {
    const int32 texts = FindPart(heap, ring, kPartRingTexts, 0);
    if (!texts) return 0;
    CPStrHandle list = RingTexts(heap, texts);
    const int32 n = RingTextCount(list);
    std::vector<std::string> strings;
    for (int32 i = 0; i < n; i++) strings.push_back(TextAt(list, i));
    return AttrPutStrings(p, AttrValueOf(p), strings);
}

// Tests the type beneath any type definitions, so a ring whose type definition wraps an
// enumeration counts as one too.
bool IsEnumeration(ObjHeap heap, int32 ring) {
    const ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, ring)->typeID);
    const int32 code = td ? TDTypeCode(SkipTypeDefPtr(td)) : 0;
    return code >= tdEnumU8 && code <= tdEnumU32;
}

// Makes the ring's items match the given list in three steps: replace the texts both lists have,
// append the extra ones, drop the surplus. Enumerations are refused, as is a ring lacking its text
// part or item data. Any failing step ends the write with kReplyMemFull.
int32 ItemStringsWrite(ObjHeap heap, int32 ring, AttrParams *p) {
    std::vector<std::string> given;
    if (!AttrGetStrings(p, AttrValueOf(p), &given)) return 0;
    const int32 texts = FindPart(heap, ring, kPartRingTexts, 0);
    if (IsEnumeration(heap, ring) || !texts || !GetRingData(heap, ring)) return 0;
    const int32 c = RingTextCount(RingTexts(heap, texts));
    // An empty list does not leave the ring without items: it becomes a list of one empty string.
    // If the ring already holds just that, there is nothing to do.
    const bool reset = given.empty();
    if (reset) {
        if (c == 1 && TextAt(RingTexts(heap, texts), 0).empty()) return 0;
        given.assign(1, std::string());
    }
    const int32 n = int32(given.size());
    bool changed = reset;
    uint8 pstr[256];
    // Covers only the items common to both lists, and skips equal texts so that an unchanged list
    // causes no redraw. With 3 old and 5 new items it handles 0 to 2, and the append loop below
    // adds 3 and 4.
    for (int32 i = 0; i < n && i < c; i++) {
        if (TextAt(RingTexts(heap, texts), i) == given[size_t(i)]) continue;
        ToPStr(given[size_t(i)], pstr);
        if (CPStrReplace(RingTexts(heap, texts), pstr, i) != mgNoErr) return kReplyMemFull;
        changed = true;
    }
    // Items past the common ones: appended with their pictures and enabled
    // words, or dropped from the end.
    for (int32 i = c; i < n; i++) {
        ToPStr(given[size_t(i)], pstr);
        if (StdRingInsertItem(heap, ring, pstr, nullptr, i, 0) != 0) return kReplyMemFull;
        changed = true;
    }
    // Goes from the end so that the indices still to be removed do not shift. From 5 items down to
    // 3 it removes index 4, then index 3.
    for (int32 i = c; i > n; i--) {
        if (StdRingRemoveItem(heap, ring, i - 1) != 0) return kReplyMemFull;
        changed = true;
    }
    if (!changed) return 0;
    // The text part is looked up again here, after the inserts and removals, and not taken from
    // the earlier index.
    const int32 part = FindPart(heap, ring, kPartRingTexts, 0);
    SetObjFlag(heap, part, kFPObjRedoOverlap);
    AttrInval(heap, part);
    return 0x30000;
}

// A read lists the indices of the items whose disabled bit is set. A write replaces the whole set:
// items absent from the list become enabled, so an empty list enables all of them. The other bits
// of each word are kept.
int32 DisabledItems(ObjHeap heap, int32 ring, AttrParams *p) {
    ItemWords w = RingWords(heap, ring);
    const AttrValue v = AttrValueOf(p);
    if (p->read) {
        std::vector<int64_t> indices;
        for (int32 i = 0; i < w.count; i++)
            if (*w.Word(i) & kRingItemDisabled) indices.push_back(i);
        return AttrPutNums(p, v, tdInt32, indices);
    }
    std::vector<int64_t> given;
    if (!AttrGetNums(p, v, tdInt32, &given) || !w.count) return 0;
    // The item on show is found from the control's numeric value, converted to int32. It stays 0
    // when there is no value or no numeric code.
    int32 shown = 0;
    if (const void *value = CurrentValue(heap, ring)) {
        const int32 code = CtlNumCode(heap, ring);
        if (code) ConvertNum(code, value, tdInt32, &shown);
    }
    // Clamps to a real item, since the value may lie outside the list: with 3 items a value of 7
    // gives item 2 and -1 gives item 0. The count is known to be above 0 by now.
    shown = shown < 0 ? 0 : shown >= w.count ? w.count - 1 : shown;
    // Must be taken before the bits are cleared, as it is compared with the new state at the end.
    const bool wasDisabled = (*w.Word(shown) & kRingItemDisabled) != 0;
    for (int32 i = 0; i < w.count; i++) *w.Word(i) &= ~kRingItemDisabled;
    // Indices outside the ring are ignored and duplicates do no harm. The test is made in 64 bits,
    // before the index is narrowed to int32.
    for (int64_t i : given)
        if (i >= 0 && i < w.count) *w.Word(int32(i)) |= kRingItemDisabled;
    // Only the shown item's state decides the redraw. Disabling item 2 while item 0 shows changes
    // the table but replies 0.
    if (((*w.Word(shown) & kRingItemDisabled) != 0) == wasDisabled) return 0;
    AttrInval(heap, ring);
    return 0x30000;
}

// ---- Slides ----

int32 ActiveThumb(ObjHeap heap, int32 slide) { return ObjField<be32>(heap, slide, kSlideActiveThumbAt); }

int32 ActiveThumbAttr(ObjHeap heap, int32 slide, AttrParams *p) {
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutI32(p, v, ActiveThumb(heap, slide)), 0;
    int32 want = 0;
    if (!AttrGetI32(p, v, &want)) return 0;
    // Thumbs count from 0, so with 2 thumbs only 0 and 1 are accepted. Asking for the thumb that
    // is already active changes nothing.
    if (want < 0 || want >= HowManyThumbs(heap, slide) || want == ActiveThumb(heap, slide)) return 0;
    MakeThumbActive(heap, slide, want);
    return 0x10000;
}

int32 SlideScale(ObjHeap heap, int32 slide, AttrParams *p, int32 index) {
    // Slide indices 7 to 18 map to scale selectors 0 to 11.
    const int32 sub = index - 7;
    if (p->read) return gAttrServices.readScaleInfo(heap, slide, kPartScale, 0, sub, p);
    // With text labels on, writes are accepted only for indices 16 and 18, which are selectors 9
    // and 11. Reads have already returned and are not limited.
    if ((ObjAt(heap, slide)->flags & kSlideTextLabels) && index != 16 && index != 18) return 0;
    const int32 reply = gAttrServices.writeScaleInfo(heap, slide, kPartScale, 0, sub, p);
    // The part is named in the params only when the write reports something; on a 0 reply partID
    // and partOrd stay as the caller had them.
    if (reply) {
        p->partID = kPartScale;
        p->partOrd = 0;
    }
    return reply;
}

// The fill style of a fill part's flags: hidden for none, else its style
// bits.
int32 SetFillStyle(ObjHeap heap, int32 slide, int32 fill, int32 style) {
    const uint32 flags = ObjAt(heap, fill)->flags;
    // The old style bits and the hidden flag are cleared together, so the styles exclude one
    // another and choosing a visible style also shows a hidden fill. Style 1 has no case of its
    // own: it is the state with all style bits clear.
    uint32 want = flags & ~(kFillStyleMask | kFPObjHidden);
    switch (style) {
        case kFillStyleNone: want |= kFPObjHidden; break;
        case 2: want |= kFillStyle2; break;
        case 3: want |= kFillStyle3; break;
        case 4: want |= kFillStyle4; break;
        default: break;
    }
    if (want == flags) return 0;
    // Invalidates the fill while its old flags still hold, then the slide once the new ones are
    // set.
    AttrInval(heap, fill);
    ObjAt(heap, fill)->flags = want;
    AttrInval(heap, slide);
    return 0x10000;
}

int32 FillStyle(ObjHeap heap, int32 slide, AttrParams *p) {
    // Each thumb has its own fill part, found by the thumb's number, so both fill properties act
    // on whichever thumb is active at the time of the call.
    const int32 fill = FindPart(heap, slide, kPartFill, ActiveThumb(heap, slide));
    const AttrValue v = AttrValueOf(p);
    if (p->read) {
        // The property uses 0 for no fill while the code below uses kFillStyleNone. The read maps
        // one to the other, the write maps back, and a slide without a fill part also reads as 0.
        const int32 style = fill ? WhichFillItem(ObjAt(heap, fill)->flags) : kFillStyleNone;
        return AttrPutI32(p, v, style == kFillStyleNone ? 0 : style), 0;
    }
    int32 want = 0;
    if (!AttrGetI32(p, v, &want) || !fill || want < 0 || want > 4) return 0;
    return SetFillStyle(heap, slide, fill, want == 0 ? kFillStyleNone : want);
}

// Reads give the fill's back colour; writes set fore and back to the same colour. Values above
// kTransparentColor, or a missing fill part, leave everything as it was.
int32 FillColor(ObjHeap heap, int32 slide, AttrParams *p) {
    const int32 thumb = ActiveThumb(heap, slide);
    const int32 fill = FindPart(heap, slide, kPartFill, thumb);
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutU32(p, v, fill ? uint32(int32(ObjAt<CosmeticRec>(heap, fill)->back)) : 0), 0;
    uint32 want = 0;
    if (!AttrGetU32(p, v, &want) || !fill || want > kTransparentColor) return 0;
    // Both colours must already match for the write to be skipped. A fill whose back is right but
    // whose fore differs is still recoloured.
    if (uint32(int32(ObjAt<CosmeticRec>(heap, fill)->fore)) == want &&
        uint32(int32(ObjAt<CosmeticRec>(heap, fill)->back)) == want)
        return 0;
    constexpr int32 kFlags = 0x50300;
    // The change is made on the fill part itself and again through the slide, addressed by part id
    // and thumb number. The same pair then goes into the params to tell the caller which part
    // changed.
    oColorChg(heap, fill, 0, 0, want, want, kFlags);
    oColorChg(heap, slide, kPartFill, thumb, want, want, kFlags);
    p->partID = kPartFill;
    p->partOrd = thumb;
    return 0x20100;
}

}  // namespace

// ---- Display formats ----

extern "C" int32 ToFormatAndDigits(int32 code, int16 *kind, int16 *digits) {
    // The code ranges do not overlap in the first three cases: -3 is decimal with 3 digits, 3 is
    // scientific with 2, and 105 is engineering with 5. Codes 64 to 99 fall between them. The
    // binary, octal and hex kinds have no digits and report 0.
    int16 k = 0, d = 0;
    if (code >= -64 && code <= 0) k = kFmtKindDecimal, d = int16(-code);
    else if (code >= 1 && code <= 63) k = kFmtKindScientific, d = int16(code - 1);
    else if (code >= 100 && code <= 162) k = kFmtKindEngineering, d = int16(code - 100);
    else if (code == kNumFmtBinary) k = kFmtKindBinary;
    else if (code == kNumFmtOctal) k = kFmtKindOctal;
    else if (code == kNumFmtHex) k = kFmtKindHex;
    else if (code >= kNumFmtRelTimeFirst && code <= kNumFmtRelTimeLast) k = kFmtKindRelTime, d = int16(code - 200);
    else if (code >= kNumFmtAbsTimeFirst && code <= kNumFmtAbsTimeLast)
        k = kFmtKindAbsTime, d = int16(code & kAbsTimeFraction);
    else return 0;
    // Either output may be null when the caller wants only the other half. Both are written only
    // for a recognised code.
    if (kind) *kind = k;
    if (digits) *digits = d;
    return 1;
}

// The inverse of ToFormatAndDigits, returning 0 with *code untouched when the kind or digits are
// out of range. *code is an input as well: for absolute time its present flags shape the result,
// so the caller must set it first.
extern "C" int32 FromFormatAndDigits(int16 *code, int32 kind, int32 digits) {
    if (!code) return 0;
    int32 out = 0;
    switch (kind) {
        case kFmtKindDecimal:
            if (digits < 0 || digits > 64) return 0;
            // Decimal codes are the negated digit count, so 0 to 64 digits become 0 to -64, the
            // range ToFormatAndDigits accepts.
            out = -digits;
            break;
        case kFmtKindScientific:
        case kFmtKindEngineering:
            if (digits < 0 || digits > 62) return 0;
            // The offsets match those taken off when splitting: 2 digits give 3 for scientific and
            // 102 for engineering. The limit of 62 keeps the results within 63 and 162.
            out = digits + (kind == kFmtKindScientific ? 1 : 100);
            break;
        case kFmtKindBinary: out = kNumFmtBinary; break;
        case kFmtKindOctal: out = kNumFmtOctal; break;
        case kFmtKindHex: out = kNumFmtHex; break;
        case kFmtKindRelTime:
            if (digits < 0 || digits > 99) return 0;
            // ToFormatAndDigits takes off a literal 200 here, so the two functions agree only
            // while kNumFmtRelTimeFirst is 200.
            out = digits + kNumFmtRelTimeFirst;
            break;
        case kFmtKindAbsTime: {
            if (digits < 0) return 0;
            // Absolute time holds at most 3 fraction digits; a larger count is cut to 3 and not
            // refused, so 7 digits give 3.
            const int32 fraction = digits > 3 ? 3 : digits;
            const int32 now = *code;
            int32 flags = 0;
            if (now >= kNumFmtAbsTimeFirst && now <= kNumFmtAbsTimeLast) {
                // Only the formatter's flags are kept (1536 carries a bit of
                // none), so the new code stays an absolute-time code.
                flags = (now - kNumFmtAbsTimeFirst) & kAbsTimeFlagBits;
                // The order matters: seconds are first dropped when the time is not shown, then
                // set again if fraction digits were asked for, since the fraction needs the
                // seconds.
                if (!(flags & kAbsTimeShowTime)) flags &= ~kAbsTimeShowSeconds;
                if (fraction) flags |= kAbsTimeShowSeconds;
                if (!(flags & kAbsTimeShowDate)) flags &= ~kAbsTimeShowYear;
            } else {
                // Coming from another kind there are no flags to keep, so the format starts with
                // full date and time, and the configured hour and date-order settings are added.
                flags = kAbsTimeShowTime | kAbsTimeShowSeconds | kAbsTimeShowDate | kAbsTimeShowYear |
                        kAbsTimeFourDigitYear;
                if (gMGConfigSettings.hour24) flags |= kAbsTime24Hour;
                if (gMGConfigSettings.dateDayFirst) flags |= kAbsTimeDayFirst;
                if (gMGConfigSettings.yearFirst) flags |= kAbsTimeYearFirst;
            }
            out = kNumFmtAbsTimeFirst + flags + fraction;
            break;
        }
        default: return 0;
    }
    *code = int16(out);
    return 1;
}

// ---- Handlers ----

extern "C" int32 HandleSnumClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i == 0) return PartSize(heap, control, kPartNumText, p, kAttrFirst);
    if (i >= 1 && i <= 3) return Format(heap, control, p, i - 1);
    if (i >= 4 && i <= 6) return TextColors(heap, control, kPartNumText, p, i - 4);
    return BadIndex("bad index in snumattr %ld", i);
}

extern "C" int32 HandleColorNumClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 2) return PartSize(heap, control, kPartColour, p, i);
    return BadIndex("bad index in colorNum %ld", i);
}

extern "C" int32 HandleSRampClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 2) return PartSize(heap, control, kPartColour, p, i);
    if (i >= 3 && i <= 5) return Format(heap, control, p, i - 3);
    if (i >= 6 && i <= 8) return TextColors(heap, control, kPartNumText, p, i - 6);
    if (i == 9) {
        // On a read only the first id, 69, is asked whether it shows; a write shows or hides all
        // four.
        static const int32 kScaleParts[] = {69, kPartRampHigh, kPartRampLow, kPartScale};
        return PartsVisible(heap, control, p, kScaleParts, 4);
    }
    if (i == 10) {
        static const int32 kDigital[] = {kPartNumText};
        return PartsVisible(heap, control, p, kDigital, 1);
    }
    if (i >= 11 && i <= 26) {
        // Indices 11 to 26 become colour-scale selectors 0 to 15. The service is called with
        // kPartScale, but a write that changed something reports kPartColourScale to the caller.
        if (p->read) return gAttrServices.readColorScaleInfo(heap, control, kPartScale, 0, i - 11, p);
        const int32 reply = gAttrServices.writeColorScaleInfo(heap, control, kPartScale, 0, i - 11, p);
        if (reply) {
            p->partID = kPartColourScale;
            p->partOrd = 0;
        }
        return reply;
    }
    return BadIndex("bad index in sRampattr %ld", i);
}

extern "C" int32 HandleRingClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 2) return PartSize(heap, control, 0, p, i);
    if (i >= 3 && i <= 5) return Format(heap, control, p, i - 3);
    // A ring has two texts to colour: 6 to 8 act on the item text, 9 to 11 on the numeric text.
    if (i >= 6 && i <= 8) return TextColors(heap, control, kPartRingTexts, p, i - 6);
    if (i >= 9 && i <= 11) return TextColors(heap, control, kPartNumText, p, i - 9);
    if (i == 12) return p->read ? ItemStringsRead(heap, control, p) : ItemStringsWrite(heap, control, p);
    if (i == 13) return DisabledItems(heap, control, p);
    return BadIndex("bad index in ringattr %ld", i);
}

extern "C" int32 HandleSlideClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 2) return PartSize(heap, control, 0, p, i);
    if (i == 3) return ActiveThumbAttr(heap, control, p);
    if (i >= 4 && i <= 6) {
        // The thumb colours go to the active thumb, so writing index 3 first decides which thumb
        // indices 4 to 6 then act on.
        const int32 thumb = ActiveThumb(heap, control);
        return p->read ? ReadPartColors(heap, control, kPartThumb, thumb, i - 4, p)
                       : WritePartColors(heap, control, kPartThumb, thumb, i - 4, p);
    }
    if (i >= 7 && i <= 18) return SlideScale(heap, control, p, i);
    return BadIndex("bad index in slideattr %ld", i);
}

// The two fill properties have an index range of their own that starts again at 0, separate from
// that of HandleSlideClassAttr.
extern "C" int32 HandleMoreSlideClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    if (p->index == 0) return FillStyle(heap, control, p);
    if (p->index == 1) return FillColor(heap, control, p);
    return BadIndex("bad index in moreslideattr %ld", p->index);
}
