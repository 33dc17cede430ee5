// The values of property nodes as the handlers read and write them: numbers
// through ConvertNum, Booleans, strings, 1-D arrays and pairs, each checked
// against its own descriptor and, for handles, against what they hold.
#include <cstring>

#include "controls/attr_internal.h"
#include "objects/dispatch.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"

namespace {

// The numeric code the node's number is converted through; 0 for a
// Boolean; -1 for a type that is no number.
int32 NodeNumCode(ConstTDPtr td) {
    // The ranges are tested in code order, so the plain numbers come back unchanged and need no
    // mapping.
    const int32 c = TDTypeCode(td);
    if (c >= tdInt8 && c <= tdComplexExt) return c;
    if (c == tdEnumU8) return tdUInt8;
    if (c == tdEnumU16) return tdUInt16;
    if (c == tdEnumU32) return tdUInt32;
    // The unit-bearing floats and complexes lie 0x10 above their plain counterparts. Taking 0x10
    // off lets ConvertNum treat the data as the plain number.
    if (c >= tdUnitFloat32 && c <= tdUnitComplexExt) return c - 0x10;
    if (c == tdBoolean || c == tdBooleanOld) return 0;
    return -1;
}

// A Boolean has code 0 and so passes as a number here. AttrArrayOf relies on this to accept arrays
// and clusters of Booleans.
bool IsNumberTD(ConstTDPtr td) { return NodeNumCode(SkipTypeDefPtr(td)) >= 0; }

// An offset stays valid when the descriptor's block moves, where a pointer into it would not.
// AttrValue therefore keeps the handle and an offset.
int32 Offset(UHandle h, ConstTDPtr td) { return int32(td - *h); }

}  // namespace

// The pointer is worked out from the handle at each call. Use it at once and do not keep it over a
// call that may move the type map.
ConstTDPtr AttrValue::TD() const { return SkipTypeDefPtr(*tdh + td); }

AttrValue AttrValueOf(const AttrParams *p) { return AttrValue{p->typeMap, p->typeOffset, static_cast<uint8 *>(p->data)}; }

// The error goes into p->err and the result is 0, so a reply handler can return this directly. The
// bool functions use it as "return AttrRefuse(p), false".
int32 AttrRefuse(AttrParams *p) {
    p->err = mgErrArg;
    return 0;
}

void AttrInval(ObjHeap heap, int32 object) { oInvalidate(heap, object, 0); }

// Fills out[0] to out[n - 1], so the caller supplies room for n entries. When a later descriptor
// cannot be found, the entries before it have already been written.
bool AttrElements(AttrParams *p, const AttrValue &v, int32 n, AttrValue *out) {
    ConstTDPtr td = v.TD();
    // The 16-bit number at byte 4 of a cluster's descriptor is its element count, which bounds n.
    if (TDTypeCode(td) != tdCluster || n < 1 || n > TDReadI16(td, 4)) return AttrRefuse(p), false;
    const int32 cluster = Offset(v.tdh, td);
    int32 at = 0;
    for (int32 k = 0; k < n; k++) {
        const int32 e = NthTD(v.tdh, cluster, k);
        if (e < 0) return AttrRefuse(p), false;
        // The position is aligned before each element and advanced by its size after it. For an
        // int8 followed by an int32 aligned to 4, at is 1 after the first element and is rounded
        // up to 4 for the second.
        at = AlignDatum(*v.tdh + e, at);
        out[k] = AttrValue{v.tdh, e, v.data + at};
        at += DataSize(*v.tdh + e);
    }
    return true;
}

// Finds one element, with i counted from 0. Offsets are not stored in the descriptor, so each
// element before i must be aligned and sized to learn where i begins.
bool AttrElement(AttrParams *p, const AttrValue &v, int32 i, AttrValue *out) {
    ConstTDPtr td = v.TD();
    if (TDTypeCode(td) != tdCluster || i < 0 || i >= TDReadI16(td, 4)) return AttrRefuse(p), false;
    const int32 cluster = Offset(v.tdh, td);
    int32 at = 0;
    // The loop needs no end test: i was checked against the element count, so k reaches it unless
    // NthTD fails first.
    for (int32 k = 0;; k++) {
        const int32 e = NthTD(v.tdh, cluster, k);
        if (e < 0) return AttrRefuse(p), false;
        at = AlignDatum(*v.tdh + e, at);
        if (k == i) {
            *out = AttrValue{v.tdh, e, v.data + at};
            return true;
        }
        at += DataSize(*v.tdh + e);
    }
}

// Writes the number to out in the format of code, so out must have room for that type. On refusal
// out is left untouched.
bool AttrGetNum(AttrParams *p, const AttrValue &v, int32 code, void *out) {
    ConstTDPtr td = v.TD();
    const int32 from = NodeNumCode(td);
    if (from < 0) return AttrRefuse(p), false;
    if (from == 0) {
        bool on = TDTypeCode(td) == tdBooleanOld ? (v.data[0] & 0x80) != 0 : v.data[0] != 0;
        const int32 n = on ? 1 : 0;
        // The Boolean becomes an int32 of 0 or 1 first, so the caller gets it in whichever numeric
        // format it asked for.
        ConvertNum(tdInt32, &n, code, out);
        return true;
    }
    // A 64-bit integer goes through int64 so that no float meets it.
    ConvertNum(from, v.data, code, out);
    return true;
}

// The reverse of AttrGetNum: in holds a number of type code and the node's own type decides what
// is stored.
bool AttrPutNum(AttrParams *p, const AttrValue &v, int32 code, const void *in) {
    ConstTDPtr td = v.TD();
    const int32 to = NodeNumCode(td);
    if (to < 0) return AttrRefuse(p), false;
    if (to == 0) {
        int32 n = 0;
        // The truth test is made on the int32 the number converts to, so a fraction that converts
        // to 0 stores false.
        ConvertNum(code, in, tdInt32, &n);
        if (TDTypeCode(td) == tdBooleanOld) {
            const uint16 w = n ? 0x8000 : 0;
            std::memcpy(v.data, &w, sizeof w);
        } else {
            v.data[0] = n ? 1 : 0;
        }
        return true;
    }
    ConvertNum(code, in, to, v.data);
    return true;
}

// Accepts a numeric node as well as a Boolean one, with nonzero as true. *out keeps its value on
// refusal.
bool AttrGetBool(AttrParams *p, const AttrValue &v, bool *out) {
    int32 n = 0;
    if (!AttrGetNum(p, v, tdInt32, &n)) return false;
    *out = n != 0;
    return true;
}

bool AttrPutBool(AttrParams *p, const AttrValue &v, bool on) { return AttrPutI32(p, v, on ? 1 : 0); }

bool AttrGetString(AttrParams *p, const AttrValue &v, std::string *out) {
    if (!IsStringLayoutCode(TDTypeCode(v.TD()))) return AttrRefuse(p), false;
    // Cleared before the handle is looked at, so a malformed string leaves *out empty.
    out->clear();
    UHandle h = LoadHandleSlot(v.data);
    // A missing handle is a valid empty string and no error.
    if (!h || !*h) return true;
    const int32 size = DSGetHandleSize(h);
    int32 n = 0;
    if (size < 4) return AttrRefuse(p), false;
    std::memcpy(&n, *h, 4);
    // The count is checked against the block before the bytes are read. A 9-byte block has room
    // for 5 characters after its count, so a count of 6 is refused.
    if (n < 0 || n > size - 4) return AttrRefuse(p), false;
    out->assign(reinterpret_cast<const char *>(*h + 4), size_t(n));
    return true;
}

// A refusal and a success both return 0; the refusal shows in p->err. Only a failed resize answers
// kReplyMemFull.
int32 AttrPutString(AttrParams *p, const AttrValue &v, const uint8 *bytes, int32 length) {
    if (!IsStringLayoutCode(TDTypeCode(v.TD()))) return AttrRefuse(p);
    if (LStrResize(v.data, length) != mgNoErr) return kReplyMemFull;
    // The slot is read after the resize, because the resize may have put a handle there. With
    // length 0 nothing is copied, so bytes is not read.
    UHandle h = LoadHandleSlot(v.data);
    if (h && length > 0) std::memcpy(*h + 4, bytes, size_t(length));
    return 0;
}

// Checks a 1-D array and describes its layout in *out. elementCode tdString asks for strings,
// tdCluster for clusters starting with clusterCount numbers, and another value, such as the 0 of
// AttrGetNums, for numbers or Booleans.
bool AttrArrayOf(AttrParams *p, const AttrValue &v, int32 elementCode, int32 clusterCount, AttrArray *out) {
    ConstTDPtr td = v.TD();
    if (TDTypeCode(td) != tdArray || ArrayDims(td) != 1) return AttrRefuse(p), false;
    ConstTDPtr elt = SkipTypeDefPtr(ArrayElement(td));
    const int32 code = TDTypeCode(elt);
    bool fits = false;
    if (elementCode == tdString)
        fits = IsStringLayoutCode(uint8(code));
    else if (elementCode == tdCluster) {
        fits = code == tdCluster && TDReadI16(elt, 4) >= clusterCount;
        for (int32 i = 0; fits && i < clusterCount; i++) fits = IsNumberTD(NthTDPtr(elt, i));
    } else
        fits = IsNumberTD(elt);
    if (!fits) return AttrRefuse(p), false;
    // The element has no data address yet; AttrArrayValue supplies one for each index.
    out->element = AttrValue{v.tdh, Offset(v.tdh, elt), nullptr};
    out->size = DataSize(elt);
    // The elements follow the 4-byte count at their own alignment: an element aligned to 8 starts
    // at byte 8, leaving 4 bytes of padding.
    out->first = AlignDatum(elt, 4);
    out->count = 0;
    UHandle h = LoadHandleSlot(v.data);
    // An array without a handle is empty. The layout is already filled in, so AttrArrayResize can
    // still grow it.
    if (!h || !*h) return true;
    const int64_t size = DSGetHandleSize(h);
    int32 n = 0;
    if (size < 4) return AttrRefuse(p), false;
    std::memcpy(&n, *h, 4);
    // The sum is done in 64 bits. With 16-byte elements a count of 0x20000000 would wrap to 0
    // bytes in 32 bits and pass the test.
    if (n < 0 || int64_t(out->first) + int64_t(n) * out->size > size) return AttrRefuse(p), false;
    out->count = n;
    return true;
}

// Does no range check: i must lie within the array and the slot must hold a handle. The address is
// good until the array is resized.
uint8 *AttrArrayElt(const AttrValue &v, const AttrArray &a, int32 i) {
    UHandle h = LoadHandleSlot(v.data);
    return *h + a.first + i * a.size;
}

AttrValue AttrArrayValue(const AttrValue &v, const AttrArray &a, int32 i) {
    return AttrValue{a.element.tdh, a.element.td, AttrArrayElt(v, a, i)};
}

// Expects an *a freshly filled by AttrArrayOf, because its count tells which elements already
// exist.
int32 AttrArrayResize(const AttrValue &v, AttrArray *a, int32 n) {
    const int32 old = a->count;
    if (SetArraySizeFromTDPtr(*a->element.tdh + a->element.td, 1, v.data, n) != mgNoErr) return kReplyMemFull;
    UHandle h = LoadHandleSlot(v.data);
    // No handle after a successful resize is right only for an empty array.
    if (!h) return n ? kReplyMemFull : 0;
    std::memcpy(*h, &n, 4);
    a->count = n;
    // Only the added elements get default data; those below old keep theirs. AttrPutStrings
    // depends on this, since AttrPutString resizes the string found in each slot.
    for (int32 i = old; i < n; i++)
        if (InflateDefData(*a->element.tdh + a->element.td, AttrArrayElt(v, *a, i)) != mgNoErr) return kReplyMemFull;
    return 0;
}

bool AttrGetStrings(AttrParams *p, const AttrValue &v, std::vector<std::string> *out) {
    AttrArray a;
    if (!AttrArrayOf(p, v, tdString, 0, &a)) return false;
    // Cleared only once the array is accepted. A bad string further on leaves the ones before it
    // in *out.
    out->clear();
    for (int32 i = 0; i < a.count; i++) {
        std::string s;
        if (!AttrGetString(p, AttrArrayValue(v, a, i), &s)) return false;
        out->push_back(std::move(s));
    }
    return true;
}

int32 AttrPutStrings(AttrParams *p, const AttrValue &v, const std::vector<std::string> &strings) {
    AttrArray a;
    // The refusal is already recorded in p->err, so the reply carries no bits.
    if (!AttrArrayOf(p, v, tdString, 0, &a)) return 0;
    if (int32 r = AttrArrayResize(v, &a, int32(strings.size()))) return r;
    for (int32 i = 0; i < a.count; i++) {
        const std::string &s = strings[size_t(i)];
        if (int32 r = AttrPutString(p, AttrArrayValue(v, a, i), reinterpret_cast<const uint8 *>(s.data()),
                                    int32(s.size())))
            return r;
    }
    return 0;
}

bool AttrGetNums(AttrParams *p, const AttrValue &v, int32 code, std::vector<int64_t> *out) {
    AttrArray a;
    if (!AttrArrayOf(p, v, 0, 0, &a)) return false;
    out->clear();
    for (int32 i = 0; i < a.count; i++) {
        int64_t n = 0;
        uint8 buf[16] = {};
        if (!AttrGetNum(p, AttrArrayValue(v, a, i), code, buf)) return false;
        // Each element is read as code and then widened, so the result is the value as that type
        // represents it.
        ConvertNum(code, buf, tdInt64, &n);
        out->push_back(n);
    }
    return true;
}

int32 AttrPutNums(AttrParams *p, const AttrValue &v, int32 code, const std::vector<int64_t> &nums) {
    AttrArray a;
    if (!AttrArrayOf(p, v, 0, 0, &a)) return 0;
    if (int32 r = AttrArrayResize(v, &a, int32(nums.size()))) return r;
    for (int32 i = 0; i < a.count; i++) {
        uint8 buf[16] = {};
        // The opposite route to AttrGetNums: int64 to code, then code to the element's own type
        // inside AttrPutNum.
        ConvertNum(tdInt64, &nums[size_t(i)], code, buf);
        AttrPutNum(p, AttrArrayValue(v, a, i), code, buf);
    }
    return 0;
}

namespace {

// The values of a pair property: the cluster's first two elements (found
// in one walk of its descriptor), or the value itself as the one element
// the selector names.
bool PairValues(AttrParams *p, int32 selector, AttrValue e[2]) {
    const AttrValue v = AttrValueOf(p);
    if (selector != kAttrPair) {
        // Both entries get the same value, so a caller can index by selector - 1 whichever half
        // was named.
        e[0] = e[1] = v;
        return true;
    }
    return AttrElements(p, v, 2, e);
}

bool Int32Code(int32 code) { return code == tdInt32 || code == tdUInt32; }

// Whether the pair is a cluster whose first two elements are 32-bit
// integers, whose data then lies at offsets 0 and 4, and the internal type
// code is one too: every conversion between them keeps the low 32 bits.
bool Int32Pair(const AttrParams *p, int32 selector, int32 code) {
    // The general path through ConvertNum handles the other cases, so a false answer here costs
    // time but no correctness.
    if (selector != kAttrPair || !Int32Code(code)) return false;
    ConstTDPtr td = AttrValueOf(p).TD();
    if (TDTypeCode(td) != tdCluster || TDReadI16(td, 4) < 2) return false;
    ConstTDPtr first = NthTDPtr(td, 0);
    // Typedefs are not skipped here, so an element wrapped in one takes the general path.
    return Int32Code(TDTypeCode(first)) && Int32Code(TDTypeCode(NextTDPtr(first)));
}

}  // namespace

// out[k] is meaningful only where has[k] is true; a selector naming one half fills just that half.
bool AttrGetPair(AttrParams *p, int32 selector, int32 code, int64_t out[2], bool has[2]) {
    if (Int32Pair(p, selector, code)) {
        const uint8 *data = static_cast<const uint8 *>(p->data);
        for (int32 k = 0; k < 2; k++) {
            const uint32 bits = LoadNum<uint32>(data + 4 * k);
            // The bits are the same but the widening differs: 0xFFFFFFFF becomes -1 for tdInt32
            // and 4294967295 for tdUInt32.
            out[k] = code == tdInt32 ? int64_t(int32(bits)) : int64_t(bits);
            has[k] = true;
        }
        return true;
    }
    has[0] = has[1] = false;
    AttrValue e[2];
    if (!PairValues(p, selector, e)) return false;
    for (int32 k = 0; k < 2; k++) {
        // Selector 1 means k = 0 and selector 2 means k = 1; kAttrPair takes both.
        if (selector != kAttrPair && selector != k + 1) continue;
        uint8 buf[16] = {};
        if (!AttrGetNum(p, e[k], code, buf)) return false;
        ConvertNum(code, buf, tdInt64, &out[k]);
        has[k] = true;
    }
    return true;
}

// The halves are stored in turn, so a refusal of the second leaves the first already written.
bool AttrPutPair(AttrParams *p, int32 selector, int32 code, const int64_t in[2]) {
    if (Int32Pair(p, selector, code)) {
        uint8 *data = static_cast<uint8 *>(p->data);
        // Keeping the low 32 bits serves both signs: -1 is stored as 0xFFFFFFFF.
        for (int32 k = 0; k < 2; k++) StoreNum<uint32>(data + 4 * k, uint32(in[k]));
        return true;
    }
    AttrValue e[2];
    if (!PairValues(p, selector, e)) return false;
    for (int32 k = 0; k < 2; k++) {
        if (selector != kAttrPair && selector != k + 1) continue;
        uint8 buf[16] = {};
        ConvertNum(tdInt64, &in[k], code, buf);
        if (!AttrPutNum(p, e[k], code, buf)) return false;
    }
    return true;
}
