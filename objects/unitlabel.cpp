// Unit labels of numerics (objects/unitlabel.h): finding and parsing a
// control's unit label, converting values through it, and an edited label
// applied to the control and its scale.
#include "exec/transfer.h"
#include "platform/qberrors.h"
#include "types/dataspace.h"
#include "objects/unitlabel.h"

#include <cstring>
#include <string>

#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "runtime/units.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/textrec.h"
#include "windows/wstartup.h"

// Turns the unit text beside a numeric into an offset and a factor, then uses the pair to convert
// values and to correct a scale when that text is edited. UnitRecord finds the label and the type
// and works out the pair; UnitConversion applies it to one value. An edit needs a set order:
// CopyUnitTextToGlobalHandle saves the text in gOldUnit before it changes, and StdNumUnitChange
// afterwards takes the old unit out of the scale and puts the new one in. gOldUnit holds one saved
// text, so a second save replaces the first.
OldUnitText gOldUnit;

namespace {

// A unit text is at most this long; a longer one names no unit.
constexpr int32 kUnitTextMax = 255;
// The graph's scales and the unit labels of their owner.
constexpr int32 kPartGraphZScale = 68;
constexpr int32 kPartGraphUnitFirst = 71;

// The descriptor whose unit counts for the object: the element of an array,
// the first element of a cluster.
ConstTDPtr UnitTypeOf(ObjHeap heap, int32 object) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, object)->typeID);
    if (!td) return nullptr;
    td = SkipTypeDefPtr(td);
    // The array step comes before the cluster step, so an array of clusters ends at the first
    // element of its cluster, while a cluster that starts with an array stops at that array.
    if (TDTypeCode(td) == tdArray || TDTypeCode(td) == tdSubArray) td = SkipTypeDefPtr(ArrayElement(td));
    if (TDTypeCode(td) == tdCluster) {
        uint8 base = 0;
        if (!IndexClustPtr(&td, &base, 0)) return nullptr;
        td = SkipTypeDefPtr(td);
    }
    return td;
}

bool IsUnitCode(int32 code) { return code >= tdUnitFloat32 && code <= tdUnitComplexExt; }

// The label's text as a string; false without a text record or for one
// longer than a unit text can be.
bool LabelString(ObjHeap heap, int32 label, std::string *out) {
    const TH t = LabelText(heap, label);
    LStrHandle h = t ? TGetText(t) : nullptr;
    // A text record without a handle counts as an empty text and succeeds; no text record fails.
    // Both clear the output, but the failure for an over-long text below leaves it as it was.
    if (!h || !*h) {
        out->clear();
        return t != nullptr;
    }
    const int32 n = (*h)->cnt;
    if (n < 0 || n > kUnitTextMax) return false;
    out->assign(reinterpret_cast<const char *>((*h)->str), size_t(n));
    return true;
}

// The unit label of the object or of its nearest owner that has one.
int32 FindUnitLabel(ObjHeap heap, int32 object) {
    for (int32 o = object; o; o = ObjAt(heap, o)->owner) {
        // The walk up the owners ends at the first object outside the DDO group, even if a label
        // exists further up.
        if (DPDescriptor(ObjDpID(heap, o))->group != kDPGroupDDO) break;
        if (const int32 label = FindPart(heap, o, kPartUnitLabel, 0)) return label;
    }
    return 0;
}

// Replaces the label's text; 0x80 when the label's text record changed
// (the owner lays itself out again).
int32 SetLabelText(ObjHeap heap, int32 label, const std::string &text) {
    const TH t = LabelText(heap, label);
    if (!t || TReplaceText(t, text.data(), int32(text.size())) != mgNoErr) return 0;
    oInvalidate(heap, label, 0);
    return kReplyBoundsChanged;
}

}  // namespace

int32 UnitRecord(ObjHeap heap, int32 object, float64 *offset, float64 *factor, int32 *code, int32 *label) {
    if (!object) return 0;
    const int32 partID = ObjAt(heap, object)->partID;
    // Results gather in locals and reach the outputs at the very end, so a return of 0 leaves the
    // caller's variables untouched.
    float64 off = 0, fac = 0;
    int32 c = 0, lab = 0;
    std::string text;
    if (ObjDpID(heap, object) == kClassScale) {
        if (partID != kPartXScale && partID != kPartYScale && partID != kPartGraphZScale) return 0;
        const int32 owner = ObjAt(heap, object)->owner;
        // Maps the scale to its label: part 19 gives 1 and so label 72, part 68 gives 2 and so
        // label 73. The scale's own partOrd picks among several labels with that id.
        const int32 which = partID == kPartGraphZScale ? 2 : partID - kPartXScale;
        lab = owner ? FindPart(heap, owner, kPartGraphUnitFirst + which, ObjAt(heap, object)->partOrd) : 0;
        if (!lab || !LabelString(heap, lab, &text)) return 0;
        UnitTD(nullptr, 0, 0, &off, &fac, 0, text.c_str());
        // The factor started at 0, so 0 here means that the text yielded no unit to convert with.
        if (fac == 0) return 0;
        c = numFloat64;
    } else {
        ConstTDPtr td = UnitTypeOf(heap, object);
        if (!td) return 0;
        c = TDTypeCode(td);
        if (c < 1 || c > 30) {
            DBPrintf("UnitRecord: a type code %ld that is no number", long(c));
            return 0;
        }
        if (!IsUnitCode(c)) return 0;
        lab = FindUnitLabel(heap, object);
        if (!lab) {
            DBPrintf("%lx, %lx didn't have a unit label", long(object), long(ObjAt(heap, object)->owner));
            return 0;
        }
        if (!LabelString(heap, lab, &text) || !UnitCvtFactor(text.c_str(), &off, &fac, td)) return 0;
    }
    if (offset) *offset = off;
    if (factor) *factor = fac;
    if (code) *code = c;
    if (label) *label = lab;
    return 1;
}

int32 UnitConversion(ObjHeap heap, int32 object, const void *in, int32 direction, void *out) {
    float64 off = 0, fac = 1;
    int32 code = 0;
    // With an offset of 273.15 and a factor of 1, a value of 20 becomes 293.15 in the non-zero
    // direction, and 293.15 becomes 20 in the other.
    if (!in || !out || !UnitRecord(heap, object, &off, &fac, &code, nullptr)) return 0;
    UnitConv2(in, direction, out, code, off, fac);
    return 1;
}

int32 StdNumUnitChange(ObjHeap heap, int32 object) {
    ConstTDPtr td = UnitTypeOf(heap, object);
    // Unlike UnitRecord, this looks for a label on the object itself and does not climb to its
    // owners.
    const int32 label = FindPart(heap, object, kPartUnitLabel, 0);
    if (!td || !label) return 0;
    std::string text;
    const bool readable = LabelString(heap, label, &text);
    std::string cleaned;
    for (char ch : text)
        if (ch != '?') cleaned += ch;
    int32 reply = 0;
    bool fits = false;
    float64 off = 0, fac = 0;
    if (readable) {
        UnitRec rec{};
        // The parser moves the cursor, not the string, so the whole cleaned text is still there
        // for UnitCvtFactor.
        const char *cursor = cleaned.c_str();
        if (UnitParseText(&cursor, &rec, unitModeUser) != 0) {
            WBeep();
        } else {
            fits = UnitCvtFactor(cleaned.c_str(), &off, &fac, td) != 0 ||
                   (!IsUnitCode(TDTypeCode(td)) && rec.count == 0);
        }
    }
    if (!fits) {
        // The label says the type's own unit again.
        std::string own;
        // For a type without a unit code the string stays empty, so the label is emptied.
        if (IsUnitCode(TDTypeCode(td))) {
            const uint8 *content = td + sizeof(TDHeader);
            // The first call, without a buffer, measures the text; the second fills a buffer one
            // byte longer, and the extra byte is cut off again.
            const int32 n = TDToBetterUnitString(content, nullptr);
            if (n > kUnitTextMax) {
                DBAssert("unitlabel", __LINE__, "a unit text longer than a label holds");
                return 0;
            }
            own.assign(size_t(n) + 1, '\0');
            TDToBetterUnitString(content, own.data());
            own.resize(size_t(n));
        }
        SetLabelText(heap, label, own);
        ObjAt(heap, label)->flags = ObjAt(heap, label)->flags & ~kFPObjHidden;
        oInvalidate(heap, object, 0);
        return 0;
    }
    if (cleaned != text) reply |= SetLabelText(heap, label, cleaned);
    if (const int32 scale = FindPart(heap, object, kPartScale, 0)) {
        if (UPtr srec = ScaleRecord(heap, scale)) {
            float64 mult = ScaleF64(srec, kScaleMultAt), offset = ScaleF64(srec, kScaleOffAt);
            // A multiplier of 0 would stay 0 through every later product, so it is taken as 1.
            if (mult == 0) mult = 1;
            if (fac == 0) {
                mult = 1;
                offset = 0;
            } else {
                mult /= fac;
                offset -= off;
            }
            // Old over new factor is applied to the multiplier: from 1, going from a factor of 1
            // to 0.001 gives 1000, and going back gives 1 again. Without a saved text the scale
            // just takes on the new unit.
            if (gOldUnit.text && *gOldUnit.text) {
                std::string old(reinterpret_cast<const char *>(*gOldUnit.text),
                                size_t(AZGetHandleSize(gOldUnit.text)));
                float64 oldOff = 0, oldFac = 0;
                UnitTD(nullptr, 0, 0, &oldOff, &oldFac, 0, old.c_str());
                if (oldFac != 0) {
                    mult *= oldFac;
                    offset += oldOff;
                }
            }
            std::memcpy(srec + kScaleMultAt, &mult, sizeof mult);
            std::memcpy(srec + kScaleOffAt, &offset, sizeof offset);
        }
    }
    oInvalidate(heap, object, 0);
    return kReplyRedrawObject | reply;
}

void CopyUnitTextToGlobalHandle(ObjHeap heap, int32 label) {
    // Freeing first means that an empty text or a failed allocation leaves gOldUnit empty, not
    // holding an earlier label's unit.
    DisposeOldUnitTextHandle();
    std::string text;
    if (!label || !LabelString(heap, label, &text) || text.empty()) return;
    UHandle h = AZNewHandle(int32(text.size()));
    if (!h) return;
    // The bytes are stored without a count or terminator; their number is the handle's size, which
    // is how StdNumUnitChange reads them back.
    std::memcpy(*h, text.data(), text.size());
    gOldUnit.text = h;
    gOldUnit.partID = ObjAt(heap, label)->partID;
    gOldUnit.partOrd = ObjAt(heap, label)->partOrd;
}

void DisposeOldUnitTextHandle(void) {
    if (gOldUnit.text) AZDisposeHandle(gOldUnit.text);
    // The reset also clears the pointer, so a repeated call does not free the handle twice.
    gOldUnit = OldUnitText{};
}

void RampArrayUnitChange(ObjHeap heap, int32 ramp) {
    const int32 markers = FindPart(heap, ramp, kPartRampMarkers, 0);
    const int32 element = markers ? int32(ObjAt<ArrayRec>(heap, markers)->element) : 0;
    // The link to the inner object is a 4-byte field directly behind the element's DDORec, so a
    // smaller element has no such field to read.
    if (!element || GetObjSize(heap, element) < int32(sizeof(DDORec)) + 4) return;
    const int32 inner = ObjField<be32>(heap, element, int32(sizeof(DDORec)));
    if (!inner) return;
    const int32 owner = ObjAt(heap, inner)->owner;
    if (!owner) {
        DBAssert("unitlabel", __LINE__, "a ramp marker's numeric without owner");
        return;
    }
    StdNumUnitChange(heap, owner);
}
