// The Draw methods of numerics, colour boxes, rings, strings, tags, paths,
// colour ramps and Booleans, their alarm routines and the alarm rule shared
// with the slides (ctldrawslide.cpp) and the blink phases. Each control draws
// its parts back to front, handing each part the piece of the value it shows.
#include "controls/ctldraw.h"

#include <cmath>
#include <cstring>

#include "controls/ctldraw_internal.h"
#include "controls/ctldrawhooks.h"
#include "controls/ctlvalues.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "controls/rangecheck.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/color.h"
#include "graphics/pens.h"
#include "platform/qberrors.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/textdraw.h"
#include "windows/textrec.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "panldraw";
// Veil colour for the parts of a tag whose own background is kDColorNone.
constexpr DColor kDefaultGrey = 0xB3B3B3;

// Calls visit(part, partID) for each visible part from the back to the front.
template <typename Visit>
void WalkPartsBackToFront(ObjHeap heap, int32 object, Visit visit) {
    ForVisiblePartsBackToFront(heap, object, [&](int32 part) { visit(part, int32(ObjAt(heap, part)->partID)); });
}

// The value text for a ring's or colour ramp's digital display: without
// data the int32 0 in decimal.
void RingRampText(ObjHeap heap, int32 control, const void *value, CtlText *out) {
    if (value)
        CtlFormatValue(heap, control, value, CtlNumCode(heap, control), CtlFmtCode(heap, control), true, out);
    else {
        const int32 zero = 0;
        CtlFormatValue(heap, control, &zero, tdInt32, 0, true, out);
    }
}

DColor PartBack(ObjHeap heap, int32 part) { return DColor(uint32(ObjAt<CosmeticRec>(heap, part)->back)); }

// Veils the part's rectangle inset by 1 in grey over colour.
void GreyOutPart(ObjHeap heap, int32 part, DColor colour) {
    // The inset leaves the part's outermost pixels unveiled. A part 2 pixels wide or high is empty
    // after it and gets no veil.
    Rect r = ObjBounds(heap, part);
    DInsetRect(&r, 1, 1);
    if (!DEmptyRect(&r)) DGrayOutRect(&r, colour);
}

}  // namespace

// The width decides how CtlBoolTrue and CtlBoolStore touch the data, so a wrong answer would make
// them read or write past a one-byte value. A control without a type counts as one byte.
int32 CtlBoolValueSize(ObjHeap heap, int32 control) {
    const ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, control)->typeID);
    return td && TDTypeCode(td) == tdBooleanOld ? 2 : 1;
}

// In the two-byte form only the top bit counts: 0x8000 is true and 0x7FFF is false. In the
// one-byte form anything but 0 is true. The value must not be null; StdBoolAlarmDraw tests that
// before it calls.
bool CtlBoolTrue(ObjHeap heap, int32 control, const void *value) {
    if (CtlBoolValueSize(heap, control) == 2) {
        uint16 v;
        std::memcpy(&v, value, sizeof v);
        return (v & 0x8000) != 0;
    }
    return *static_cast<const uint8 *>(value) != 0;
}

// Writes exactly the bytes that CtlBoolTrue reads back: 0x8000 or 0 in two bytes, else 1 or 0 in
// one.
void CtlBoolStore(ObjHeap heap, int32 control, void *value, bool on) {
    if (CtlBoolValueSize(heap, control) == 2) {
        const uint16 v = on ? 0x8000 : 0;
        std::memcpy(value, &v, sizeof v);
    } else {
        *static_cast<uint8 *>(value) = on ? 1 : 0;
    }
}

// ---- Shared readings ----

int16 CtlPressedLook(ObjHeap heap, int32 part) {
    // Testing part first keeps a missing part, 0, from matching when the current track is 0 too.
    return part && gPanelDrawServices.getSetCurrentTrack(heap, -1) == part ? 1 : 0;
}

int16 CtlRangeState(ObjHeap heap, int32 control, const void *value) {
    return int16(DDORngCheck(heap, control, value));
}

// ---- The alarm rule ----

extern "C" int32 IfPartInAlarmList(ObjHeap heap, int32 object, int32 partID) {
    // This list drives both drawing and blinking: ModeByRule gives the blink colours to these
    // parts only, and the Blink methods invalidate the same parts when they cannot draw at once. A
    // part added here changes both. A listbox answers 0 quietly, while a class not named here is
    // an assertion.
    switch (ObjDpID(heap, object)) {
        case kClassBoolean: return partID == 21 || partID == 22 || partID == 25;
        case kClassNumeric:
        case kClassColorBox:
        case kClassColorRamp: return partID == kPartNumText || partID == kPartColour;
        case kClassString:
        case kClassTag:
        case kClassPath: return partID == kPartText;
        case kClassRing: return partID == kPartNumText || partID == kPartRingPicts || partID == kPartRingTexts;
        case kClassSlide:
        case kClassKnob: return partID == kPartDigDisplay || partID == kPartThumb || partID == kPartFill;
        case kClassTable:
        case kClassGraph: return partID == kPartDigDisplay;
        case kClassListbox: return 0;
        default:
            DBAssert(kDBSource, __LINE__, "IfPartInAlarmList: a class without an alarm list");
            return 0;
    }
}

// Compares the part's ordinal, not its ID, so among parts that share an ID only the one matching
// the slide's stored active thumb answers 1.
extern "C" int32 IfSlidePartBlinks(ObjHeap heap, int32 slide, int32 part) {
    return int32(ObjAt(heap, part)->partOrd) == int32(ObjField<be32>(heap, slide, kSlideActiveThumbAt)) ? 1 : 0;
}

namespace {

// Answers the mode to draw a part in, with 0 for not at all. In a full draw listed parts take the
// given mode and the others kDrawNormal. In a blink-only pass with one of the two blink modes the
// others answer 0, so a tick repaints only what changes colour. A blink-only call with some other
// mode still draws everything.
int32 ModeByRule(bool inList, int32 mode, int32 fullDraw) {
    if (fullDraw || (mode != kDrawBlinkPhase && mode != kDrawBlinkNormal)) return inList ? mode : kDrawNormal;
    return inList ? mode : 0;
}

}  // namespace

// For a caller that needs the mode but draws the part by other means, as StdBoolAlarmDraw does for
// its text.
extern "C" int32 AlarmPartMode(ObjHeap heap, int32 object, int32 partID, int32 mode, int32 fullDraw) {
    return ModeByRule(IfPartInAlarmList(heap, object, partID) != 0, mode, fullDraw);
}

// Answers 1 only when the part was drawn, so callers can add a veil or a stroke over fresh drawing
// alone. For example, a ring's increment button in a kDrawBlinkPhase pass with kAlarmBlinkOnly
// gets mode 0, and nothing is drawn. The data need only live until the call returns, hence the
// locals passed by address.
extern "C" int32 DrawAlarmPart(ObjHeap heap, int32 object, const void *data, int32 part, int32 partID,
                               int32 mode, int32 fullDraw) {
    const int32 m = AlarmPartMode(heap, object, partID, mode, fullDraw);
    if (!m) return 0;
    oDraw(heap, part, data, 0, m);
    return 1;
}

// The same rule for a caller that has settled for itself whether the part belongs to the alarm
// list.
int32 DrawPartByRule(ObjHeap heap, int32 part, const void *data, bool inList, int32 mode, int32 fullDraw) {
    const int32 m = ModeByRule(inList, mode, fullDraw);
    if (!m) return 0;
    oDraw(heap, part, data, 0, m);
    return 1;
}

// ---- Numerics and colour boxes ----

extern "C" int32 StdNumAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw) {
    WalkPartsBackToFront(heap, object, [&](int32 part, int32 id) {
        if (id >= kPartIncFirst && id <= kPartIncLast) {
            const int16 look = CtlPressedLook(heap, part);
            DrawAlarmPart(heap, object, &look, part, id, mode, fullDraw);
        } else if (id == kPartNumText) {
            CtlText text;
            CtlFormatValue(heap, object, value, CtlNumCode(heap, object), CtlFmtCode(heap, object), true, &text);
            DrawAlarmPart(heap, object, text.AsLStr(), part, id, mode, fullDraw);
        } else if (id == kPartRadix) {
            const int32 fmt = CtlFmtCode(heap, object);
            // The frame counts from numFmtUDecimal, which is frame 0, up to numFmtBinary. A format
            // outside that run also shows frame 0.
            const int16 frame = int16(fmt >= numFmtUDecimal && fmt <= numFmtBinary ? fmt - numFmtUDecimal : 0);
            DrawAlarmPart(heap, object, &frame, part, id, mode, fullDraw);
        } else if (id == kPartRangeIndicator) {
            const int16 state = CtlRangeState(heap, object, value);
            DrawAlarmPart(heap, object, &state, part, id, mode, fullDraw);
        } else if (id == kPartColour) {
            uint32 colour = 0;
            const int32 code = CtlNumCode(heap, object);
            // ConvertNum handles the codes below tdComplex64 except the 64-bit integers, which are
            // cut down by hand in the next branch. With no value, or a type that fits neither
            // branch, the colour stays 0.
            if (value && code && code < tdComplex64 && code != tdInt64 && code != tdUInt64) {
                ConvertNum(code, value, tdUInt32, &colour);
                // kDColorNone is looked for before masking, so that the marker reaches the part
                // unchanged. The area is painted white and then handed to drawClear, which marks
                // it as having no colour.
                if (colour == kDColorNone) {
                    const Rect r = ObjBounds(heap, part);
                    DSelectNormPen(0xFFFFFF, gWhiteHint);
                    DPaintRect(&r);
                    gCtlDrawHooks.drawClear(&r, 1);
                } else {
                    colour &= 0xFFFFFF;
                }
            } else if (value && (code == tdInt64 || code == tdUInt64)) {
                // Only the low 24 bits make the colour: 0x100FF8040 gives 0xFF8040.
                uint64 wide;
                std::memcpy(&wide, value, sizeof wide);
                colour = uint32(wide) & 0xFFFFFF;
            }
            // The part gets no data. It takes its colour from its own record, so both fields have
            // to be set before the draw.
            ObjAt<CosmeticRec>(heap, part)->fore = colour;
            ObjAt<CosmeticRec>(heap, part)->back = colour;
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        } else {
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        }
    });
    return 0;
}

namespace {

// The Draw rule of the controls drawn part by part through their alarm
// routine: the mode check (checked), every part in the phase the mode gives,
// then the data display object's own drawing in ddoMode (kDrawAsGiven: the
// caller's mode). The caller has tested the bounds.
constexpr int32 kDrawAsGiven = -1;
void DrawThroughAlarm(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode,
                      int32 (*alarm)(ObjHeap, int32, const void *, int32, int32), bool checked, int32 ddoMode) {
    // The check works on the local copy of mode through its address, so a mode it changes holds
    // for both the parts and the display object below.
    if (checked) CheckDrawMode(heap, &mode);
    // findHowToDraw turns the mode into the blink phase that is due now. The full draw flag makes
    // the parts outside the alarm list draw as well, in normal colours.
    alarm(heap, object, value, gCtlDrawHooks.findHowToDraw(heap, object, mode), kAlarmFullDraw);
    // Drawn after the parts and therefore over them. It is given the caller's mode or a fixed one,
    // not the blink phase used for the parts.
    DDOODrawMethod(heap, object, value, word, ddoMode == kDrawAsGiven ? mode : ddoMode);
}

}  // namespace

extern "C" int32 StdNumODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, object)) return 0;
    DrawThroughAlarm(heap, object, value, word, mode, StdNumAlarmDraw, true, kDrawAsGiven);
    return 0;
}

// ---- Colour ramps ----

extern "C" int32 StdRampAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw) {
    WalkPartsBackToFront(heap, object, [&](int32 part, int32 id) {
        if (id == kPartNumText) {
            CtlText text;
            RingRampText(heap, object, value, &text);
            DrawAlarmPart(heap, object, text.AsLStr(), part, id, mode, fullDraw);
        } else if (id == kPartColour) {
            // Leaves only this visit, sparing the colour lookup for a ramp area that needs no
            // drawing; the walk goes on with the other parts.
            if (!ObjNeedsDraw(heap, part)) return;
            const int32 code = CtlNumCode(heap, object);
            // Without data, or with a complex or unknown type, the ramp shows the colour that
            // belongs to 0.0.
            const double v = value && code && code < tdComplex64 ? NumToDouble(code, value) : 0.0;
            const DColor c = gCtlDrawHooks.colorForRamp(heap, object, part, v);
            ObjAt<CosmeticRec>(heap, part)->back = c;
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        } else {
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        }
    });
    return 0;
}

extern "C" int32 StdRampODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, object)) return 0;
    // The parts have taken the blink phase by now; the display object itself is drawn in
    // kDrawNormal whatever mode came in.
    DrawThroughAlarm(heap, object, value, word, mode, StdRampAlarmDraw, true, kDrawNormal);
    return 0;
}

// ---- Rings ----

extern "C" int32 RingItemIndex(ObjHeap heap, int32 ring, const void *value) {
    // Answers the item number, or -1 when the value cannot be one. No data counts as item 0, while
    // a control without a numeric type answers -1.
    if (!value) return 0;
    const int32 code = CtlNumCode(heap, ring);
    if (!code) return -1;
    int32 v = 0;
    if (code == tdInt64 || code == tdUInt64) {
        int64 wide;
        std::memcpy(&wide, value, sizeof wide);
        v = int32(uint32(uint64(wide)));
    } else {
        ConvertNum(code, value, tdInt32, &v);
    }
    // A negative value of a signed type falls back to item 0, so an int16 of -5 gives 0. Other
    // values must lie in 0..65535: a uint32 of 70000 gives -1.
    const bool isSigned = code >= tdInt8 && code <= tdInt64;
    if (isSigned && v < 0) return 0;
    return v >= 0 && v <= 65535 ? v : -1;
}

extern "C" int32 RingItemDisabled(ObjHeap heap, int32 ring, int32 item) {
    // The data is a slot holding a handle: an int32 count followed by one uint32 of flags per
    // item. A missing slot is an assertion, but an empty handle, or one too short for the count,
    // just means that no item is disabled.
    const UPtr slot = GetRingData(heap, ring);
    if (!slot) {
        DBAssert(kDBSource, __LINE__, "RingItemDisabled: a ring without item table");
        return 0;
    }
    const UHandle h = reinterpret_cast<const HandleSlot *>(slot)->get();
    if (!h || !*h) return 0;
    const int32 size = DSGetHandleSize(h);
    if (size < int32(sizeof(int32))) return 0;
    int32 count;
    std::memcpy(&count, *h, sizeof count);
    // A table whose count passes its handle: only the words that are there.
    const int32 room = (size - int32(sizeof(int32))) / int32(sizeof(uint32));
    if (count > room) count = room;
    if (count <= 0) return 0;
    // An item outside the table is pinned to its nearest end, so with 3 items both 7 and 65535
    // read the flags of item 2.
    const int32 i = item < 0 ? 0 : item >= count ? count - 1 : item;
    uint32 word;
    std::memcpy(&word, *h + sizeof(int32) + size_t(i) * sizeof(uint32), sizeof word);
    return (word & kRingItemDisabled) ? 1 : 0;
}

extern "C" void RingGrayOutItem(ObjHeap heap, int32 ring, int32 part, int32 item) {
    // The cast undoes the int16 narrowing in StdRingAlarmDraw: item 40000 arrives as -25536 and
    // becomes 40000 again. An index of -1 becomes 65535, which RingItemDisabled pins to the last
    // item.
    if (!RingItemDisabled(heap, ring, int32(uint16(item)))) return;
    DColor colour = PartBack(heap, part);
    // A transparent part shows the panel behind it, so the veil is mixed with the panel's colour.
    if (colour == kDColorNone) colour = PanelColour(heap);
    GreyOutPart(heap, part, colour);
}

extern "C" int32 StdRingAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw) {
    // Narrowed because the picture and text parts take their item as an int16. RingGrayOutItem
    // widens it again.
    const int16 index = int16(RingItemIndex(heap, object, value));
    // Stays empty until the walk meets the content part. The walk runs from back to front, so a
    // content part lying behind the pictures has set it by the time they are drawn.
    Rect display{0, 0, 0, 0};
    WalkPartsBackToFront(heap, object, [&](int32 part, int32 id) {
        if (id >= kPartIncFirst && id <= kPartIncLast) {
            const int16 look = CtlPressedLook(heap, part);
            DrawAlarmPart(heap, object, &look, part, id, mode, fullDraw);
        } else if (id == kPartNumText) {
            CtlText text;
            RingRampText(heap, object, value, &text);
            DrawAlarmPart(heap, object, text.AsLStr(), part, id, mode, fullDraw);
        } else if (id == kPartRangeIndicator) {
            const int16 state = CtlRangeState(heap, object, value);
            DrawAlarmPart(heap, object, &state, part, id, mode, fullDraw);
        } else if (id == kPartContent) {
            display = ObjBounds(heap, part);
            DInsetRect(&display, 1, 1);
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        } else if (id == kPartRingPicts) {
            // With no visible content part behind the pictures there is no area to clip to, and
            // they are drawn unclipped. This branch adds no veil.
            if (DEmptyRect(&display)) {
                DrawAlarmPart(heap, object, &index, part, id, mode, fullDraw);
            } else {
                // The clip keeps the picture, and the veil drawn over it, inside the content's
                // border. It must be restored whether or not the part was drawn, or the parts in
                // front would be clipped too.
                WClipSave save;
                WLimitClip(&display, &save);
                if (DrawAlarmPart(heap, object, &index, part, id, mode, fullDraw))
                    RingGrayOutItem(heap, object, part, index);
                WRestoreClip(&save);
            }
        } else if (id == kPartRingTexts) {
            if (DrawAlarmPart(heap, object, &index, part, id, mode, fullDraw))
                RingGrayOutItem(heap, object, part, index);
        } else {
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        }
    });
    return 0;
}

extern "C" int32 StdRingODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, object)) return 0;
    // Unlike the other Draw methods here, rings pass their mode on without CheckDrawMode.
    DrawThroughAlarm(heap, object, value, word, mode, StdRingAlarmDraw, false, kDrawAsGiven);
    return 0;
}

// ---- Strings and tags ----

extern "C" int32 StdStringAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw) {
    WalkPartsBackToFront(heap, object, [&](int32 part, int32 id) {
        if (id == kPartText) {
            CtlText scratch;
            DrawAlarmPart(heap, object, CtlStringOf(value, &scratch), part, id, mode, fullDraw);
        } else if (id == kPartBrowse) {
            // The browse part receives the flag bit itself, so its data is 0 or kStringDirBit, not
            // 0 or 1.
            const int32 dir = int32(ObjAt(heap, object)->flags & kStringDirBit);
            DrawAlarmPart(heap, object, &dir, part, id, mode, fullDraw);
        } else {
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        }
    });
    return 0;
}

extern "C" int32 StdStringODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, object)) return 0;
    DrawThroughAlarm(heap, object, value, word, mode, StdStringAlarmDraw, true, kDrawAsGiven);
    return 0;
}

extern "C" int32 StdTagODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, object)) return 0;
    // The string drawing comes first because the veils below lie over the finished parts; drawn
    // earlier, they would be painted over.
    StdStringODrawMethod(heap, object, value, word, mode);
    const int32 text = FindPart(heap, object, kPartText, 0);
    const int32 popUp = FindPart(heap, object, kPartTagPopUp, 0);
    auto greyOut = [&](int32 part) {
        const DColor back = PartBack(heap, part);
        GreyOutPart(heap, part, back == kDColorNone ? kDefaultGrey : back);
    };
    // The pop-up button is veiled when its list has no items. The count is asked of the text part,
    // so without a text part the button is left alone.
    if (popUp && !ObjHidden(heap, popUp) && text && gCtlDrawHooks.sLabOwnerNumItems(heap, text) == 0) greyOut(popUp);
    if (text && !ObjHidden(heap, text)) {
        CtlText scratch;
        const LStr *name = CtlStringOf(value, &scratch);
        // Without data the name judged is the one standing in the label. If the label has no text
        // either, isValidTag is asked about null.
        if (!value) {
            const TH t = LabelText(heap, text);
            const LStrHandle s = t ? TGetText(t) : nullptr;
            name = s ? *s : nullptr;
        }
        if (!gCtlDrawHooks.isValidTag(name)) greyOut(text);
    }
    return 0;
}

// ---- Paths ----

extern "C" int32 StdPathTxtImmDraw(ObjHeap heap, int32 path, int32 textPart, const void *pathHandle, int32 draw,
                                   int32 mode, int32 fullDraw) {
    // A missing path is shown as an empty one. The variable empty remembers a path made here, so
    // that only this one is disposed and the caller's path is left alone.
    FPath p = pathHandle ? reinterpret_cast<FPath>(static_cast<const HandleSlot *>(pathHandle)->get()) : nullptr;
    FPath empty = nullptr;
    if (!p) p = empty = FEmptyPath(nullptr);
    LStrHandle s = nullptr;
    const MgErr err = p ? FPathToAZString(p, &s) : mgErrMemFull;
    if (empty) FDisposePath(empty);
    CtlText text;
    // A conversion that fails shows its error number in place of the path: error 7 reads "?7".
    if (err != mgNoErr || !s || !*s) {
        text.cnt = SNPrintf(text.bytes, kCtlTextMax, "?%ld", long(err));
    } else {
        // The text is cut to 0..kCtlTextMax bytes and copied, which lets the handle be freed
        // before any drawing starts.
        text.cnt = (*s)->cnt < 0 ? 0 : (*s)->cnt < kCtlTextMax ? (*s)->cnt : kCtlTextMax;
        std::memcpy(text.bytes, (*s)->str, size_t(text.cnt));
    }
    if (s) AZDisposeHandle(reinterpret_cast<UHandle>(s));

    int32 reply = 0;
    // Drawing goes through the alarm rule and replies 0. Otherwise only the value shown is
    // updated, and the label's reply is passed back.
    if (draw) {
        DrawAlarmPart(heap, path, text.AsLStr(), textPart, kPartText, mode, fullDraw);
    } else if (!(ObjAt(heap, textPart)->flags & kLabelWidthFollowsText)) {
        reply = oDisplayVal(heap, textPart, nullptr, text.AsLStr());
    } else {
        reply = gCtlDrawHooks.labelUpdate(heap, textPart, reinterpret_cast<const uint8 *>(text.bytes), text.cnt);
        // The path is then resized from the text's new bounds. Invalidating before and after
        // covers both the area it leaves and the area it takes; with only one of them, stale
        // pixels could remain.
        if (reply & 0x80) {
            oInvalidate(heap, path, 0);
            const Rect r = ObjBounds(heap, textPart);
            oSize(heap, path, &r, kPartText);
            oInvalidate(heap, path, 0);
        }
    }
    return reply;
}

extern "C" int32 StdPathAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw) {
    WalkPartsBackToFront(heap, object, [&](int32 part, int32 id) {
        if (id == kPartText) {
            StdPathTxtImmDraw(heap, object, part, value, 1, mode, fullDraw);
        } else if (id == kPartBrowse) {
            const int32 dir = int32(ObjAt(heap, object)->flags & kStringDirBit);
            // Ends only this visit. The stroke is added just when the button was drawn in this
            // pass and there is data to judge.
            if (!DrawAlarmPart(heap, object, &dir, part, id, mode, fullDraw) || !value) return;
            const FPath p = reinterpret_cast<FPath>(static_cast<const HandleSlot *>(value)->get());
            // A null path handle counts as not a path and gets the stroke too.
            if (p && FIsAPath(p)) return;
            // Not a path: a stroke across the browse button.
            const DColor fore = DColor(uint32(ObjAt<CosmeticRec>(heap, part)->fore));
            DSelectNormPen(fore, fore);
            const Rect r = ObjBounds(heap, part);
            const int32 h = r.bottom - r.top, w = r.right - r.left;
            // The stroke's ends sit about a quarter of the shorter side away from the corners. For
            // a button 20 high and 30 wide, t is (10 + 1) / 2 = 5, so with its top at 0 the line
            // rises from y 14 at the left edge to y 5 at the right.
            const int32 t = ((h < w ? h : w) / 2 + 1) / 2;
            DMoveTo(r.left, r.bottom - t - 1);
            DLineTo(r.right - 1, r.top + t);
        } else {
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        }
    });
    return 0;
}

extern "C" int32 StdPathODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    if (!ObjNeedsDraw(heap, object)) return 0;
    DrawThroughAlarm(heap, object, value, word, mode, StdPathAlarmDraw, true, kDrawAsGiven);
    return 0;
}

// ---- Booleans ----

extern "C" DColor BoolTextBackColor(ObjHeap heap, int32 button) {
    const CosmeticRec *b = ObjAt<CosmeticRec>(heap, button);
    // The button's own colours are the answer unless it has an image, whose fill colour is then
    // asked for. The image number is the low 16 bits of the record's parts field.
    DColorBlock colours{DColor(uint32(b->fore)), DColor(uint32(b->back)), gBlackHint, gWhiteHint};
    const ImageID image = ImageID(uint32(int32(b->head.parts)) & 0xFFFF);
    if (image) IGetFillColor(image, &colours);
    return colours.back;
}

extern "C" int32 DrawBoolText(ObjHeap heap, int32 text, int32 button, const void *frame, int32 draw, int32 mode) {
    if (!button || !text || ObjHidden(heap, text)) return 0;
    const TH t = LabelText(heap, text);
    const Rect tr = ObjBounds(heap, text), br = ObjBounds(heap, button);
    DColor savedText = 0, savedBack = 0;
    bool recoloured = false;
    // The button's colour matters only where the text lies over it, so a text standing beside the
    // button keeps its colours.
    if (t && DSectRect(&tr, &br, nullptr)) {
        TGetColors(t, &savedText, &savedBack);
        // A transparent text in the same colour as the button's fill could not be seen. While it
        // is drawn, black text turns white and text of another colour turns black.
        if (savedBack == kDColorNone && savedText == BoolTextBackColor(heap, button)) {
            DColor use = 0;
            if (savedText == 0) {
                use = 0xFFFFFF;
                gInvertBWText = 1;
            }
            const UHandle installed = PanelHdrExt(reinterpret_cast<UHandle>(heap))
                                          ? PanelHdrExt(reinterpret_cast<UHandle>(heap))->installedText.get()
                                          : nullptr;
            // The whole text is selected so that the new colour applies to all of it. The panel's
            // installed text edit is left out, which keeps its selection and caret where they are.
            if (reinterpret_cast<UHandle>(t) != installed) TSelectText(t, 0, 0x7FFFFFFF);
            TSetColors(t, &use, nullptr, 0);
            recoloured = true;
        }
    }
    int32 reply = 0;
    UHandle items = nullptr;
    if (InheritsFrom(heap, text, kClassMultiLabel)) items = ObjAt<beHandleSlot>(heap, text + kMultiLabelListAt)->get();
    // A multi-string label holding a single string is drawn even when draw is 0, because a change
    // of frame does not give it another string to display.
    const bool oneText = items && *items && AZGetHandleSize(items) >= int32(sizeof(int32)) &&
                         reinterpret_cast<const CPStr *>(*items)->cnt == 1;
    if (draw || oneText)
        oDraw(heap, text, frame, 0, mode);
    else
        reply = oDisplayVal(heap, text, nullptr, frame);
    if (recoloured) {
        // The text is fetched again after the drawing, not reused from before it. The saved
        // colours must go back, since the change was made to the label's own text record.
        const TH now = LabelText(heap, text);
        if (now) TSetColors(now, &savedText, &savedBack, 0);
        gInvertBWText = 0;
    }
    return reply;
}

extern "C" int32 StdBoolAlarmDraw(ObjHeap heap, int32 object, const void *value, int32 mode, int32 fullDraw) {
    const int32 tracked = gPanelDrawServices.getSetCurrentTrack(heap, -1);
    const int32 state = gPanelDrawServices.getSetCurrentTrackState(heap, -1);
    const bool on = value && CtlBoolTrue(heap, object, value);
    int16 frame;
    // Frames 0 and 1 are off and on at rest. While the mouse holds a control with the pressed
    // look, on gives 2 and off gives 3; no data gives 2 when pressed and 0 at rest.
    if ((ObjAt(heap, object)->flags & kBoolPressedLook) && tracked == object && state)
        frame = int16(!value || on ? 2 : 3);
    else
        frame = int16(on ? 1 : 0);
    int32 button = 0;
    WalkPartsBackToFront(heap, object, [&](int32 part, int32 id) {
        if (id == kPartRangeIndicator) {
            const int16 rs = CtlRangeState(heap, object, value);
            DrawAlarmPart(heap, object, &rs, part, id, mode, fullDraw);
        } else if (id == kPartBoolImage) {
            DrawAlarmPart(heap, object, &frame, part, id, mode, fullDraw);
            button = part;
        } else if (id == kPartBoolText) {
            // The text goes through DrawBoolText, which may recolour it, so only the mode is taken
            // from the alarm rule. If the image has not been visited yet, because it is hidden or
            // lies in front, it is looked up by its ID.
            const int32 m = AlarmPartMode(heap, object, id, mode, fullDraw);
            if (m) DrawBoolText(heap, part, button ? button : FindPart(heap, object, kPartBoolImage, 0), &frame, 1, m);
        } else {
            DrawAlarmPart(heap, object, nullptr, part, id, mode, fullDraw);
        }
    });
    return 0;
}

namespace {

// The ring round the panel's default button while its window has the focus.
void DrawDefaultButtonRing(ObjHeap heap, int32 boolean) {
    if (!IsPanelHeap(heap)) return;
    ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    if (!ext) return;
    const WindHandle window = reinterpret_cast<WindHandle>(ext->window.get());
    // The ring depends on the focus: it is left out unless this panel's window has it. It is also
    // left out in edit mode and while a Boolean is the installed text object.
    if (!window || WGetFocus() != window) return;
    if (gOverlapHooks.defaultButton(heap) != boolean) return;
    const UHandle vi = ext->vi.get();
    if (vi && (VIGetExecFlags(vi) & kVIExecEditMode)) return;
    if (!gOverlapHooks.platformSpecificBool(heap, boolean) && !(uint16(int16(ext->panelFlags)) & 0x100)) return;
    const int32 installed = ext->installedTextObj;
    if (installed && InheritsFrom(heap, installed, kClassBoolean)) return;
    const int32 button = FindPart(heap, boolean, kPartBoolImage, 0);
    if (!button) return;
    Rect r = ObjBounds(heap, button);
    // The ring lies 2 pixels outside the button, so the enlarged rectangle is the one tested for
    // needing an update.
    DInsetRect(&r, -2, -2);
    if (!WNeedsDraw(&r)) return;
    DSelectNormPen(0, gBlackHint);
    const Point origin{0, 0};
    oDrawSelection(heap, boolean, &origin, 16);
}

}  // namespace

extern "C" int32 StdBoolODrawMethod(ObjHeap heap, int32 object, const void *value, int32 word, int32 mode) {
    if (ObjNeedsDraw(heap, object)) DrawThroughAlarm(heap, object, value, word, mode, StdBoolAlarmDraw, true, kDrawNormal);
    // Called outside the test above because the ring reaches beyond the button: its area may need
    // drawing when the control itself does not.
    DrawDefaultButtonRing(heap, object);
    return 0;
}

// ---- The table ----

CtlMethodTable CtlDrawMethods(void) {
    // Static because the table returned keeps a pointer to these entries after the function ends.
    // Colour boxes share the numeric method, and knobs that of the slides.
    static const DPMethodEntry entries[] = {
        DPEntry<kSlotDraw>(kClassNumeric, StdNumODrawMethod),
        DPEntry<kSlotDraw>(kClassColorBox, StdNumODrawMethod),
        DPEntry<kSlotDraw>(kClassRing, StdRingODrawMethod),
        DPEntry<kSlotDraw>(kClassString, StdStringODrawMethod),
        DPEntry<kSlotDraw>(kClassTag, StdTagODrawMethod),
        DPEntry<kSlotDraw>(kClassPath, StdPathODrawMethod),
        DPEntry<kSlotDraw>(kClassColorRamp, StdRampODrawMethod),
        DPEntry<kSlotDraw>(kClassBoolean, StdBoolODrawMethod),
        DPEntry<kSlotDraw>(kClassSlide, StdSlideODrawMethod),
        DPEntry<kSlotDraw>(kClassKnob, StdSlideODrawMethod),
    };
    return CtlMethodTable{entries, int32(sizeof entries / sizeof entries[0])};
}
