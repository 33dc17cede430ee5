// The readings of control values that drawing and value display share
// (controls/ctlvalues.h).
#include "controls/ctlvalues.h"

#include <cstring>

#include "controls/ctldrawhooks.h"
#include "exec/transfer.h"
#include "objects/fpobject.h"
#include "platform/numtext.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/typedesc.h"

namespace {

// Whether the display format can be given to the number formatter.
bool FormattableFmt(int32 fmt) {
    // The formatter's codes lie in four separate ranges; a code in a gap between them is refused,
    // and CtlFormatValue then gives empty text.
    return (fmt >= numFmtFixedMin && fmt <= numFmtBinary) || (fmt >= numFmtEngMin && fmt <= numFmtEngMax) ||
           (fmt >= numFmtRelTimeMin && fmt <= numFmtRelTimeMax) ||
           (fmt >= numFmtTimeStampMin && fmt <= numFmtTimeStampMax);
}

}  // namespace

const LStr *CtlStringOf(const void *slot, CtlText *scratch) {
    // The result usually points into the handle itself, so it holds only until that handle is
    // resized, moved or disposed of. Scratch is used only when the stored count is wrong, and must
    // then outlive the result.
    if (!slot) return nullptr;
    const UHandle h = static_cast<const HandleSlot *>(slot)->get();
    if (!h || DSCheckHandle(h) != mgNoErr || !*h) return nullptr;
    const int32 size = DSGetHandleSize(h);
    if (size < int32(sizeof(int32))) return nullptr;
    const LStr *s = reinterpret_cast<const LStr *>(*h);
    if (s->cnt >= 0 && s->cnt <= size - int32(sizeof(int32))) return s;
    // For example, a 10-byte handle claiming 100 characters has 6 bytes after its count, so 6 are
    // copied. A negative count gives an empty string.
    int32 n = size - int32(sizeof(int32));
    if (n > kCtlTextMax) n = kCtlTextMax;
    scratch->cnt = s->cnt < 0 ? 0 : n;
    std::memcpy(scratch->bytes, s->str, size_t(scratch->cnt));
    return scratch->AsLStr();
}

int32 CtlNumCode(ObjHeap heap, int32 control) {
    const ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, control)->typeID);
    if (!td) return 0;
    int32 code = TDTypeCode(td);
    // Folds the unit and enumeration variants onto their base: 0x13 becomes 3.
    if (code >= 0x10 && code <= 0x1F) code -= 0x10;
    return code >= tdInt8 && code <= tdComplexExt ? code : 0;
}

int32 CtlFmtCode(ObjHeap heap, int32 control) { return int16(ObjField<be16>(heap, control, kNumFmtCodeAt)); }

void CtlFormatValue(ObjHeap heap, int32 control, const void *value, int32 code, int32 fmt, bool units, CtlText *out) {
    out->cnt = 0;
    if (!code || !FormattableFmt(fmt)) return;
    double converted;
    // Complex numbers skip the unit conversion. A converted value is a double, so the code has to
    // change along with the pointer.
    if (units && value && code < tdComplex64 && gCtlDrawHooks.unitConversion(heap, control, value, &converted)) {
        value = &converted;
        code = tdFloat64;
    }
    uint8 zero[32] = {};
    out->cnt = NumToText(value ? value : zero, code, fmt, out->bytes, kCtlTextMax);
    // A failed or buffer-filling result is shown as empty text, not as a cut number.
    if (out->cnt < 0 || out->cnt >= kCtlTextMax) out->cnt = 0;
}
