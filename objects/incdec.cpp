// Increment and decrement of numerics, rings and slide thumbs
// (objects/incdec.h): the step's arguments, the step procedures by
// representation, the pacing of repeats and the ring's skip of disabled
// items. The digit steps at the text cursor are in incdecdigit.cpp.
#include "objects/incdec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/scalemap.h"
#include "objects/unitlabel.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qbtime.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/eventq.h"
#include "windows/textrec.h"

// Steps a number up or down in a copy held in the action record, then writes it to the control and
// redraws it. IncDecArgs must run first: it copies the value, limits and increment into the record
// and narrows the limits to a ring's items or a slide's scale. IncDecStep then picks the
// arithmetic for the number's representation, sizes the step and paces repeats by the clock,
// keeping its state in the record between calls. IncDecUpdateSNum calls it, skips a ring's
// disabled items and commits the result. The procedures take the direction from the global
// gIncDecUp, which IncDecStep sets on each step.
IncDecProc gIncDecProc = nullptr;
// Non-zero while stepping up. Op 3 has no direction argument and reads this instead, so it must be
// set before a step procedure or CursorStep runs.
int32 gIncDecUp = 0;

namespace {

constexpr const char *kDBSource = "incdec";
// Bounds the shrinking of a refused step. An integer step soon reaches 0, but a real one could be
// divided by ten hundreds of times before it does.
constexpr int32 kMaxStepRetries = 20;
// A slide whose scale shows text labels: its values are label indexes.
constexpr uint32 kSlideTextLabels = 0x100000;

// The direction word a scaling operation gets (op 0's b).
void *Dir(intptr_t d) { return reinterpret_cast<void *>(d); }
// The direction travels in the pointer argument itself, so it must not be dereferenced: above 0
// the step grows, otherwise it shrinks.
intptr_t DirOf(const void *b) { return reinterpret_cast<intptr_t>(b); }

// A radix of 0 would divide by zero and one of 1 would leave the step unchanged, so anything below
// 2 counts as 10.
int32 RadixOf(const ActionRec *rec) { return rec->inc.radix > 1 ? rec->inc.radix : 10; }

// ---- Integer procedures: the arithmetic of T, checked in a wider type ----

template <typename T>
int32 IntProc(int32 op, ActionRec *rec, void *a, void *b) {
    using W = __int128;
    // 128 bits hold the sum, difference and radix multiple of any two values of T, uint64
    // included, so overflow shows as a plain comparison with these two bounds.
    constexpr W kLo = W(std::numeric_limits<T>::min()), kHi = W(std::numeric_limits<T>::max());
    const W radix = RadixOf(rec);
    switch (op) {
        case 0: {
            // Scales the step in place. Division truncates, so a step of 1 shrinks to 0, which op
            // 2 then reports and IncDecStep takes as the end of its retries. Growing an int8 step
            // of 100 by 10 gives 1000, stored as 127.
            const W s = W(LoadNum<T>(a));
            W r = DirOf(b) > 0 ? s * radix : s / radix;
            // A step grown past the type stays the largest it can be.
            if (r > kHi) r = kHi;
            if (r < kLo) r = kLo;
            StoreNum<T>(a, T(r));
            return 0;
        }
        case 1: {
            // Tells whether the value, cut down to a multiple of the step, is also a multiple of
            // the next larger step. With step 10 and radix 10, 203 gives 200 and answers 1; 57
            // gives 50 and answers 0.
            const W v = W(LoadNum<T>(a)), s = W(LoadNum<T>(b));
            if (s == 0) return 0;
            const W q = (v / s) * s;
            return q % (s * radix) == 0 ? 1 : 0;
        }
        case 2: return LoadNum<T>(a) == 0 ? 1 : 0;
        case 3: {
            // Adds or subtracts step a on value b and returns 1, leaving b alone, when the result
            // is refused. Only the limit in the direction of travel is tested, so a value above
            // the maximum can still step down towards it.
            const W s = W(LoadNum<T>(a)), v = W(LoadNum<T>(b));
            const W maxV = W(LoadNum<T>(rec->inc.maximum)), minV = W(LoadNum<T>(rec->inc.minimum));
            const bool ring = rec->inc.kind == kIncRing;
            W r = gIncDecUp ? v + s : v - s;
            // The type's own wrap: the result leaves the type's range.
            const bool wrapped = r > kHi || r < kLo;
            bool refused = false;
            if (gIncDecUp) {
                if (wrapped || r > maxV) {
                    // A ring goes to the opposite limit itself, dropping the remainder: with
                    // limits 0 to 9, 8 plus 3 gives 0, not 1. It therefore does not refuse a step.
                    if (ring) r = minV;
                    else refused = true;
                }
            } else if (wrapped || r < minV) {
                if (ring) r = maxV;
                else refused = true;
            }
            if (!refused) StoreNum<T>(b, T(r));
            return refused ? 1 : 0;
        }
        case 4: {
            // Fills in whatever the control leaves unset. A ring's limits are left alone because
            // IncDecArgs has already set them from its items, though their flags may still be on.
            const int16 flags = rec->inc.rangeFlags;
            if (rec->inc.kind != kIncRing) {
                if (flags & kRangeNoMin) StoreNum<T>(rec->inc.minimum, std::numeric_limits<T>::min());
                if (flags & kRangeNoMax) StoreNum<T>(rec->inc.maximum, std::numeric_limits<T>::max());
            }
            if (flags & kRangeNoInc) StoreNum<T>(rec->inc.increment, T(1));
            return 0;
        }
        default: return 0;
    }
}

// ---- Real procedures: stored as S, computed as C ----

template <typename S, typename C>
C LoadReal(const void *p) {
    return C(LoadNum<S>(p));
}
template <typename S, typename C>
void StoreReal(void *p, C v) {
    StoreNum<S>(p, S(v));
}

template <typename S, typename C, int kEpsExp>
int32 RealProc(int32 op, ActionRec *rec, void *a, void *b) {
    // The tolerance applies to quotients, not to the values, so it does not depend on the size of
    // the step.
    const C eps = C(std::pow(10.0, double(kEpsExp)));
    switch (op) {
        case 0: {
            const C s = LoadReal<S, C>(a);
            StoreReal<S, C>(a, DirOf(b) > 0 ? s * C(10) : s / C(10));
            return 0;
        }
        case 1: {
            const C v = LoadReal<S, C>(a), s = LoadReal<S, C>(b);
            if (s == 0 || !std::isfinite(v)) return 0;
            // A value a rounding error short of a multiple counts as one.
            const C k = v / s, near = std::round(k);
            // For 0.3 and step 0.1 the quotient is just under 3; truncation alone would give 2,
            // while the tolerance gives 3. The multiple found is then divided by ten steps, and a
            // whole result means the step may grow. Reals use ten whatever the record's radix.
            const C q = (std::fabs(k - near) < eps ? near : std::trunc(k)) * s;
            const C r = q / (s * C(10));
            return std::fabs(r - std::round(r)) < eps ? 1 : 0;
        }
        case 2: return LoadReal<S, C>(a) == 0 ? 1 : 0;
        case 3: {
            const C s = LoadReal<S, C>(a), v = LoadReal<S, C>(b);
            const C r = gIncDecUp ? v + s : v - s;
            const C maxV = LoadReal<S, C>(rec->inc.maximum), minV = LoadReal<S, C>(rec->inc.minimum);
            // Infinite limits from op 4 let every ordinary result through. A NaN compares false
            // with both limits, so it needs its own test to be refused. Reals have no wrap, even
            // for a ring.
            if (std::isnan(r) || (gIncDecUp ? r > maxV : r < minV)) return 1;
            StoreReal<S, C>(b, r);
            return 0;
        }
        case 4: {
            const int16 flags = rec->inc.rangeFlags;
            if (rec->inc.kind != kIncRing) {
                if (flags & kRangeNoMin) StoreReal<S, C>(rec->inc.minimum, -std::numeric_limits<C>::infinity());
                if (flags & kRangeNoMax) StoreReal<S, C>(rec->inc.maximum, std::numeric_limits<C>::infinity());
            }
            if (flags & kRangeNoInc) StoreReal<S, C>(rec->inc.increment, C(0.1));
            return 0;
        }
        default: return 0;
    }
}

// The step procedure of a representation (bit 0x10 cleared); null for
// complex and anything that is no number. 64-bit integers have their own,
// with the same rules as the narrower ones.
IncDecProc ProcFor(int32 repr) {
    switch (repr) {
        case numInt8: return IntProc<int8>;
        case numInt16: return IntProc<int16>;
        case numInt32: return IntProc<int32>;
        case numInt64: return IntProc<int64_t>;
        case numUInt8: return IntProc<uint8>;
        case numUInt16: return IntProc<uint16>;
        case numUInt32: return IntProc<uint32>;
        case numUInt64: return IntProc<uint64_t>;
        case numFloat32: return RealProc<float32, float32, -6>;
        case numFloat64: return RealProc<float64, float64, -12>;
        case numFloatExt: return RealProc<floatExt, float64, -14>;
        default: return nullptr;
    }
}

// Values and float64: 64-bit integers are converted here, since ConvertNum
// keeps them apart from floats.
float64 AsDouble(int32 repr, const void *v) { return NumToDouble(repr, v); }
void FromDouble(int32 repr, float64 d, void *out) {
    if (repr == numInt64) StoreNum<int64_t>(out, RoundToInt<int64_t>(d));
    else if (repr == numUInt64) StoreNum<uint64_t>(out, RoundToInt<uint64_t>(d));
    else ConvertNum(numFloat64, &d, repr, out);
}

// The control's descriptor (a type definition's content) and the
// representation of its value, of the first element for a cluster.
ConstTDPtr ControlTD(ObjHeap heap, int32 control) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, control)->typeID);
    return td ? SkipTypeDefPtr(td) : nullptr;
}
// Sets cluster when the number lies inside a cluster, since the caller must then get the element's
// address from elsewhere. Gives 0 for a missing descriptor or a cluster without a first element.
int32 ReprOf(ConstTDPtr td, bool *cluster) {
    *cluster = false;
    if (!td) return 0;
    if (TDTypeCode(td) == tdCluster) {
        *cluster = true;
        uint8 base = 0;
        if (!IndexClustPtr(&td, &base, 0)) return 0;
        td = SkipTypeDefPtr(td);
    }
    return TDTypeCode(td) & ~0x10;
}

// Representation and range flags of the control into rec (step 2 of the
// arguments). Returns the control's descriptor.
ConstTDPtr TakeReprAndFlags(ObjHeap heap, int32 control, ActionRec *rec, bool *cluster) {
    ConstTDPtr td = ControlTD(heap, control);
    const int32 repr = ReprOf(td, cluster);
    // A type that is no number (a damaged panel) steps nothing.
    if (repr <= 0 || repr > 30) DBPrintf("IncDecArgs: not a numeric representation");
    // Stored even when it is no number: the message does not stop the call. IncDecArgs rejects it
    // by its size, and IncDecStep by finding no procedure.
    rec->inc.repr = int16(repr);
    rec->inc.rangeFlags = int16(uint32(ObjAt<DDORec>(heap, control)->status) & uint32(kRangeFlagsMask));
    return td;
}

int32 RangeRefOf(ObjHeap heap, int32 control) { return ObjField<be32>(heap, control, kNumValueAt); }

// The number of items of a ring: the larger of its pictures' and its texts'
// counts.
int32 RingItemCount(ObjHeap heap, int32 ring) {
    int32 n = 0;
    // The pictures part comes in two layouts, with 20-byte or 4-byte frames. The class decides
    // which, because the count is cut to the frames that fit in the object.
    if (const int32 picts = FindPart(heap, ring, kPartRingPicts, 0))
        n = ObjRecordCount(heap, picts, kMultiCosmCountAt, kMultiCosmFramesAt,
                           ObjDpID(heap, picts) == kClassBigMultiCosmetic ? kBigFrameSize : kMultiFrameSize);
    if (const int32 texts = FindPart(heap, ring, kPartRingTexts, 0)) {
        UHandle list = ObjField<beHandleSlot>(heap, texts, kMultiLabelListAt).get();
        const int32 t = list ? RingTextCount(reinterpret_cast<CPStrHandle>(list)) : 0;
        if (t > n) n = t;
    }
    return n;
}

// The ring's item table: its words (count entries, each read afresh), cut
// to what the handle holds; count 0 without one.
struct RingTable {
    UHandle h = nullptr;
    int32 count = 0;
    // The index must lie in 0 to count - 1; callers check it. Word i follows the 4-byte count, so
    // item 3 is at byte 16. The handle is dereferenced on each read because its block may move.
    bool Disabled(int32 i) const {
        uint32 w;
        std::memcpy(&w, *h + 4 + 4 * i, 4);
        return (w & kRingItemDisabled) != 0;
    }
    // True for an empty table as well, which makes IncDecUpdateSNum settle on a limit instead of
    // searching for an enabled item.
    bool AllDisabled() const {
        for (int32 i = 0; i < count; i++)
            if (!Disabled(i)) return false;
        return true;
    }
};
bool ReadRingTable(ObjHeap heap, int32 ring, RingTable *t) {
    const UPtr slot = GetRingData(heap, ring);
    // False means there is no entry at all. A missing or bad handle inside the entry still returns
    // true, with an empty table.
    if (!slot) return false;
    uint32 word;
    std::memcpy(&word, slot, 4);
    UHandle h = HandleSlot::SlotValueToHandle(word);
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4) {
        *t = RingTable{};
        return true;
    }
    int32 n;
    std::memcpy(&n, *h, 4);
    // A stored count of 9 in a 24-byte handle is cut to (24 - 4) / 4 = 5 items.
    const int32 room = (DSGetHandleSize(h) - 4) / 4;
    t->h = h;
    t->count = n < 0 ? 0 : n < room ? n : room;
    return true;
}

// The step in the control's base units for a step of one display unit
// (or of step, in the representation): the unit label's conversion of
// step, less that of zero.
void StepToBaseUnits(ObjHeap heap, int32 control, int32 repr, void *step) {
    // A unit may have an offset as well as a factor, and a step must take only the factor. If 1
    // converts to 274.15 and 0 to 273.15, the step is 1. Without a conversion the step stays as it
    // is.
    alignas(16) uint8 zero[16] = {}, base[16] = {}, baseZero[16] = {};
    if (!UnitConversion(heap, control, step, 1, base)) return;
    UnitConversion(heap, control, zero, 1, baseZero);
    FromDouble(repr, AsDouble(repr, base) - AsDouble(repr, baseZero), step);
}

// The digit step of the control's number text at rec's cursor.
void CursorStep(ObjHeap heap, int32 control, ActionRec *rec, int32 repr, void *step) {
    LStrHandle text = reinterpret_cast<LStrHandle>(rec->inc.text);
    // Used when there is no text to take a digit from: one display unit, converted below like any
    // other step.
    float64 d = 1;
    if (text && *text) {
        const int32 n = (*text)->cnt > 0 ? (*text)->cnt : 0;
        const int32 room = int32(AZGetHandleSize(reinterpret_cast<UHandle>(text))) - 4;
        const int32 fmt = ObjField<be16>(heap, control, kNumFmtCodeAt);
        d = DigitStepAtCursor((*text)->str, n < room ? n : room, rec->inc.selEnd, fmt, repr,
                              AsDouble(repr, rec->inc.value), gIncDecUp);
    }
    FromDouble(repr, d, step);
    StepToBaseUnits(heap, control, repr, step);
}

}  // namespace

// ---- Arguments ----

void MinMaxIncArgs(ObjHeap heap, int32 control, ActionRec *rec, int32 rangeRef) {
    // With no range entry the record stays untouched, so its representation and flags must come
    // from elsewhere; IncDecArgs takes them before it calls.
    if (!rangeRef) return;
    bool cluster = false;
    ConstTDPtr td = TakeReprAndFlags(heap, control, rec, &cluster);
    const int16 flags = rec->inc.rangeFlags;
    if ((flags & kRangeFlagsMask) == kRangeFlagsMask || !td) return;
    const int32 repr = rec->inc.repr;
    // size covers the whole datum, n a single number. They differ for a cluster, whose limits are
    // clusters too: entries are spaced by size, but only the first element's n bytes are copied.
    const int32 size = DataSize(td), n = NumSize(repr);
    if (size <= 0 || n <= 0 || n > kIncValueBytes) return;
    // The entry holds minimum, maximum and increment in turn, each aligned for the type. For a
    // float64 they start at bytes 0, 8 and 16, and the span asked for is 24 bytes.
    const int32 maxAt = AlignDatum(td, size), incAt = AlignDatum(td, maxAt + size);
    const UPtr range = PrivateDataSpan(reinterpret_cast<UHandle>(heap), rangeRef, incAt + size);
    if (!range) return;
    if (!(flags & kRangeNoMin)) std::memcpy(rec->inc.minimum, range, size_t(n));
    if (!(flags & kRangeNoMax)) std::memcpy(rec->inc.maximum, range + maxAt, size_t(n));
    if (!(flags & kRangeNoInc)) std::memcpy(rec->inc.increment, range + incAt, size_t(n));
}

// Prepares the record for IncDecStep and returns the address of the number to step, or null when
// it cannot be stepped. The caller sets kind and state beforehand, and slideValue too when the
// control's value is a cluster.
void *IncDecArgs(ObjHeap heap, int32 control, ActionRec *rec, int32 useCursor) {
    void *operate = oDataPtr(heap, control, 0, 0, nullptr);
    if (!operate) return nullptr;
    bool cluster = false;
    TakeReprAndFlags(heap, control, rec, &cluster);
    const int32 repr = rec->inc.repr;
    const int32 n = NumSize(repr);
    if (n <= 0 || n > kIncValueBytes) return nullptr;
    if (cluster) {
        if (!rec->inc.slideValue) {
            DBAssert(kDBSource, __LINE__, "IncDecArgs: a cluster value without its element");
            return nullptr;
        }
        rec->inc.valuePtr = rec->inc.slideValue;
    } else {
        rec->inc.valuePtr = operate;
    }
    // Stepping works on this copy. The control's own data changes only when IncDecUpdateSNum
    // writes the copy back.
    std::memcpy(rec->inc.value, rec->inc.valuePtr, size_t(n));
    MinMaxIncArgs(heap, control, rec, RangeRefOf(heap, control));

    // A selEnd below 1 makes IncDecStep use the increment rather than the digit at the cursor.
    rec->inc.selStart = rec->inc.selEnd = -1;
    rec->inc.text = nullptr;
    const int32 textPart = FindPart(heap, control, kPartNumText, 0);
    const TH t = textPart ? LabelText(heap, textPart) : nullptr;
    if (t && useCursor) {
        int32 start = 0, end = 0;
        TGetSelection(t, &start, &end);
        rec->inc.selStart = int16(start);
        rec->inc.selEnd = int16(end);
        rec->inc.text = reinterpret_cast<UHandle>(TGetText(t));
    }
    const int32 fmt = ObjField<be16>(heap, control, kNumFmtCodeAt);
    // Makes an integer step grow and shrink by one digit of the base on display: from 1 to 16 in
    // base 16, from 1 to 10 in base 10.
    rec->inc.radix = int16(fmt == 66 ? 16 : fmt == 67 ? 8 : fmt == 68 ? 2 : 10);

    if (rec->inc.kind == kIncRing) {
        if (!InheritsFrom(heap, control, kClassRing)) {
            DBAssert(kDBSource, __LINE__, "IncDecArgs: a ring step of no ring");
            return nullptr;
        }
        const int16 flags = rec->inc.rangeFlags;
        float64 lo = (flags & kRangeNoMin) ? 0 : AsDouble(repr, rec->inc.minimum);
        if (lo < 0 || std::isnan(lo)) lo = 0;
        // A ring without items gives -1, which becomes 65535 as uint16.
        const float64 last = float64(uint16(RingItemCount(heap, control) - 1));
        float64 hi = (flags & kRangeNoMax) ? last : AsDouble(repr, rec->inc.maximum);
        // Written as a negation so that a NaN maximum is replaced by the last item as well.
        if (!(hi <= last)) hi = last;
        FromDouble(repr, lo, rec->inc.minimum);
        FromDouble(repr, hi, rec->inc.maximum);
    } else if (rec->inc.kind == kIncSlide) {
        if (!InheritsFrom(heap, control, kClassSlide)) {
            DBAssert(kDBSource, __LINE__, "IncDecArgs: a slide step of no slide");
            return nullptr;
        }
        rec->inc.selStart = rec->inc.selEnd = -1;
        const int32 scale = FindPart(heap, control, kPartScale, 0);
        const UPtr srec = scale ? ScaleRecord(heap, scale) : nullptr;
        if (!srec) {
            DBPrintf("IncDecArgs: a slide without scale data");
            return nullptr;
        }
        const float64 smin = ScaleF64(srec, kScaleMinAt), smax = ScaleF64(srec, kScaleMaxAt);
        const float64 lo = smin < smax ? smin : smax, hi = smin < smax ? smax : smin;
        // On a scale that runs backwards, the two starting directions are exchanged so that up
        // still moves towards the scale's maximum end. From 10 to 0, state 1 becomes 2 and the
        // number falls.
        if (!(smax > smin)) {
            if (rec->inc.state == 1) rec->inc.state = 2;
            else if (rec->inc.state == 2) rec->inc.state = 1;
        }
        const int16 flags = rec->inc.rangeFlags;
        float64 mn = lo, mx = hi;
        // The limits become the overlap of the control's range and its scale: a scale of 0 to 10
        // with a range of -5 to 7 gives 0 to 7.
        if (!(flags & kRangeNoMin)) mn = std::fmax(AsDouble(repr, rec->inc.minimum), lo);
        if (!(flags & kRangeNoMax)) mx = std::fmin(AsDouble(repr, rec->inc.maximum), hi);
        FromDouble(repr, mn, rec->inc.minimum);
        FromDouble(repr, mx, rec->inc.maximum);
        // The limits are now real ones. Left set, these flags would make op 4 replace them with
        // the type's extremes.
        rec->inc.rangeFlags = int16(flags & ~(kRangeNoMin | kRangeNoMax));
        const bool integer = repr != 0 && repr <= 30 && NumClass(repr) <= numClassUnsigned;
        if ((flags & kRangeNoInc) && !integer && !(ObjAt(heap, control)->flags & kSlideTextLabels)) {
            int32 pixels = ScaleI16(srec, kScalePixEndAt) - ScaleI16(srec, kScalePixStartAt);
            if (pixels < 0) pixels = -pixels;
            if (pixels == 0) pixels = 1;
            // Without an increment of its own, a real slide moves by one pixel's worth: 0 to 10
            // over 200 pixels gives 0.05. Clearing the flag keeps op 4 from overwriting this and
            // IncDecStep from converting its units.
            FromDouble(repr, (hi - lo) / pixels, rec->inc.increment);
            rec->inc.rangeFlags = int16(rec->inc.rangeFlags & ~kRangeNoInc);
        }
    }
    return rec->inc.valuePtr;
}

// ---- The step ----

int32 IncDecStep(ObjHeap heap, int32 control, ActionRec *rec) {
    const int32 repr = rec->inc.repr;
    IncDecProc proc = ProcFor(repr);
    if (!proc) {
        if (repr >= numComplex64 && repr <= numComplexExt) DBPrintf("can't incdec complex's");
        return 0;
    }
    gIncDecProc = proc;
    const int16 state = rec->inc.state;
    gIncDecUp = state == 1 || state == 3;
    const uint32 now = MilliSecs();
    // States 1 and 2 start a new series and reset the step and the pacing. Other states continue
    // with what the record kept from the call before.
    const bool first = state == 1 || state == 2;
    if (first) {
        rec->inc.lastTime = now;
        rec->inc.repeats = 0;
        rec->inc.stepState = kIncStarted;
        // Must come before the step is chosen, since the step may be copied from the increment
        // that op 4 fills in.
        if (rec->inc.rangeFlags & kRangeFlagsMask) proc(4, rec, nullptr, nullptr);
        std::memset(rec->inc.step, 0, sizeof rec->inc.step);
        if (rec->inc.selEnd >= 1) {
            CursorStep(heap, control, rec, repr, rec->inc.step);
        } else if (rec->inc.rangeFlags & kRangeNoInc) {
            // The representation's default increment (1, or a tenth for
            // reals), in display units.
            std::memcpy(rec->inc.step, rec->inc.increment, sizeof rec->inc.step);
            StepToBaseUnits(heap, control, repr, rec->inc.step);
        } else {
            std::memcpy(rec->inc.step, rec->inc.increment, sizeof rec->inc.step);
        }
        std::memcpy(rec->inc.initialStep, rec->inc.step, sizeof rec->inc.step);
    }
    const bool shift = (uint32(rec->event.modifiers) & kWModShift) != 0;
    const uint32 interval = shift ? kIncShiftRepeatMs : kIncRepeatMs;

    // While a computed value waits for its time, further calls leave it alone; otherwise the
    // number would advance at the rate of the calls, not of the clock.
    if (!(rec->inc.stepState & kIncValueWaits)) {
        if (!shift) {
            rec->inc.repeats = 0;
            if (rec->inc.stepState & kIncStepTimesRadix) {
                proc(0, rec, rec->inc.step, Dir(-1));
                rec->inc.stepState &= ~kIncStepTimesRadix;
            }
        } else if (rec->inc.repeats > 5 && proc(1, rec, rec->inc.value, rec->inc.step)) {
            // The step grows only after six repeats and once the value lies on the larger step, so
            // the lower digits stay still afterwards: counting up by 1 from 13, it waits for 20
            // before going on by 10.
            proc(0, rec, rec->inc.step, Dir(1));
            rec->inc.repeats = 0;
            rec->inc.stepState |= kIncStepTimesRadix;
        }
        alignas(16) uint8 next[kIncValueBytes];
        bool done = false;
        for (int32 tries = 0; tries <= kMaxStepRetries; tries++) {
            if (proc(2, rec, rec->inc.step, nullptr)) break;
            // Each try starts from the unchanged value with a smaller step. At 95 with maximum
            // 100, step 10 is refused at 105, then step 1 gives 96. At 100 the step shrinks to 0
            // and the call reports no change. The smaller step is kept for later repeats.
            std::memcpy(next, rec->inc.value, sizeof next);
            if (!proc(3, rec, rec->inc.step, next)) {
                done = true;
                break;
            }
            proc(0, rec, rec->inc.step, Dir(-1));
        }
        if (!done) return 0;
        std::memcpy(rec->inc.value, next, sizeof next);
        rec->inc.stepState |= kIncValueWaits;
    }
    if (MillisecCmp(now, rec->inc.lastTime + interval) >= 0) {
        rec->inc.lastTime = now;
        rec->inc.repeats++;
        rec->inc.stepState &= ~kIncValueWaits;
        return kReplyValueChanged;
    }
    // The first value is reported without waiting, but its waiting mark stays set. The next call
    // that is due reports the same value again, and only after that is a new one computed.
    return first ? kReplyValueChanged : 0;
}

int32 IncDecUpdateSNum(ObjHeap heap, int32 control, ActionRec *rec, const void *value, int32 repr) {
    const int32 r = repr & ~0x10;
    const int32 n = NumSize(r);
    if (!rec->inc.valuePtr || n <= 0 || n > kIncValueBytes) return 0;
    // What is drawn can differ from the number stepped; without a separate value, the stepped
    // number's own storage is shown.
    const void *shown = value ? value : rec->inc.valuePtr;
    if (ObjDpID(heap, control) != kClassRing) {
        const int32 step = IncDecStep(heap, control, rec);
        if (!(step & kReplyValueChanged)) return step;
        // Written before the range check and the redraw, because shown may point at this same
        // storage.
        std::memcpy(rec->inc.valuePtr, rec->inc.value, size_t(n));
        gCheckReplyHooks.digDispRngCheck(heap, control);
        return kReplyValueChanged | UpdateSNum(heap, control, shown, nullptr);
    }

    RingTable table;
    if (!ReadRingTable(heap, control, &table)) {
        DBPrintf("IncDecUpdateSNum: a ring without item data");
        return 0;
    }
    const bool up = rec->inc.state == 1 || rec->inc.state == 3;
    const bool edit = PanelEditMode(heap);
    int32 reply = 0;
    bool reset = false, settled = false;
    int32 index = int32(AsDouble(r, rec->inc.value));
    if (index < 0 || index >= table.count) {
        // An index outside the table enters at the end the direction starts from: the minimum
        // going up, the maximum going down. That move is the whole step if the item there may be
        // chosen, which in edit mode includes a disabled one.
        std::memcpy(rec->inc.value, up ? rec->inc.minimum : rec->inc.maximum, size_t(n));
        index = int32(AsDouble(r, rec->inc.value));
        reset = true;
        const bool enabled = index >= 0 && index < table.count && !table.Disabled(index);
        settled = edit || enabled || table.AllDisabled();
    }
    if (!settled) {
        if (!edit && table.AllDisabled()) return 0;
        int32 inc = (rec->inc.rangeFlags & kRangeNoInc) ? 1 : int32(AsDouble(r, rec->inc.increment));
        if (inc == 0) inc = 1;
        const int32 start = index;
        // Every item visited once at most: a damaged table cannot hold the loop.
        for (int32 guard = 0; guard <= table.count + 1; guard++) {
            reply = IncDecStep(heap, control, rec);
            if (!(reply & kReplyValueChanged)) {
                // A repeat that lands on a disabled item is usually not due again at once, so the
                // call ends here with the control unchanged and the next value waiting in the
                // record. After a reset the new value is still committed.
                if (!reset) return 0;
                break;
            }
            const int32 next = int32(AsDouble(r, rec->inc.value));
            if (next < 0 || next >= table.count || !table.Disabled(next)) break;
            // Detects a full turn, even when the increment jumps over the start. With items 0 to
            // 4, start 3 and increment 2, going up gives 0, then 2; 3 - 2 is less than 2, so the
            // search ends and the start is restored.
            const bool round = up ? next <= start && start - next < inc : next >= start && next - start < inc;
            if (round) {
                FromDouble(r, float64(start), rec->inc.value);
                break;
            }
        }
    }
    std::memcpy(rec->inc.valuePtr, rec->inc.value, size_t(n));
    gCheckReplyHooks.digDispRngCheck(heap, control);
    // The change bit is added explicitly because a reset that settled at once made no step,
    // leaving reply 0.
    return reply | kReplyValueChanged | UpdateSNum(heap, control, shown, nullptr);
}
