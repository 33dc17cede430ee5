// Writing flattened data: the flattened size of a value or a type, the writer
// into memory, a byte handle or a string handle, the compactness tests, and
// the scalar layout and size bounds that the readers share (unflatten.cpp).
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bigendian.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "types/datamgr.h"
#include "types/dataview.h"
#include "types/flatten.h"
#include "types/flatplan.h"
#include "types/flatten_internal.h"

static const char kDBSource[] = "flatten";

namespace flatten_detail {

Scalar ScalarOf(ConstTDPtr td) {
    uint8 code = TDTypeCode(td);
    if (code >= tdInt8 && code <= tdComplexExt) {
        int32 size = NumSize(code);
        return {ScalarKind::plain, size, code >= tdComplex64 ? size / 2 : size};
    }
    if (code >= tdEnumU8 && code <= tdEnumU32) return {ScalarKind::enumeration, NumSize(code), NumSize(code)};
    if (code >= tdUnitFloat32 && code <= tdUnitComplexExt) {
        int32 size = NumSize(code);
        return {ScalarKind::plain, size, code >= tdUnitComplex64 ? size / 2 : size};
    }
    switch (code) {
    case tdBooleanOld:
        return {ScalarKind::plain, 2, 2};
    case tdBoolean:
        return {ScalarKind::boolean, 1, 1};
    case tdCString:
    case tdPascalString:
        return {ScalarKind::pointer, 4, 4};
    case tdRefnum:
        return {ScalarKind::plain, 4, 4};
    case tdVoid:
    case tdWrapperNoData:
    case tdFixedBlock:
    case tdWrapper:
    case tdCode80:
    case tdCode81:
    case tdInner4:
    case tdVariant:
        return {ScalarKind::plain, DataSize(td), 1};
    default:
        return {ScalarKind::none, 0, 0};
    }
}

int64 FixedFlatSize(ConstTDPtr td, int32 options) {
    td = SkipTypeDefPtr(td);
    Scalar s = ScalarOf(td);
    if (s.kind == ScalarKind::boolean) return OldForm(options) ? 2 : 1;
    if (s.kind != ScalarKind::none) return s.size;
    if (TDTypeCode(td) != tdCluster) return -1;
    int32 count = TDReadI16(td, 4);
    int64 total = 0;
    ConstTDPtr e = td + 6;
    for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) {
        int64 size = FixedFlatSize(e, options);
        if (size < 0) return -1;
        total += size;
    }
    return total;
}

int64 LeastFlatSize(ConstTDPtr td, int32 options) {
    td = SkipTypeDefPtr(td);
    int64 fixed = FixedFlatSize(td, options);
    if (fixed >= 0) return fixed;
    switch (TDTypeCode(td)) {
    case tdArray:
        return 4 * int64(ArrayDims(td));
    case tdCluster: {
        int32 count = TDReadI16(td, 4);
        int64 total = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) total += LeastFlatSize(e, options);
        return total;
    }
    case tdUnion:
        // The reader needs the selector word before it knows the member.
        return 2;
    default:  // strings, handles, paths: their length word
        return 4;
    }
}

namespace {

// The byte shuffle that reverses each unit of a 16-byte lane.
__m128i ReverseMask(int32 unit) {
    alignas(16) uint8 mask[16];
    for (int32 i = 0; i < 16; i++) mask[i] = uint8((i / unit) * unit + unit - 1 - i % unit);
    return _mm_load_si128(reinterpret_cast<const __m128i *>(mask));
}

// Swaps the units of the whole 64-byte blocks of bytes; returns how many
// bytes it did. The rest is left to the scalar loops.
__attribute__((target("avx2"))) int64 SwapBlocksAVX2(uint8 *dst, const uint8 *src, int64 bytes, int32 unit) {
    const __m256i mask = _mm256_broadcastsi128_si256(ReverseMask(unit));
    int64 i = 0;
    for (; i + 64 <= bytes; i += 64) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), _mm256_shuffle_epi8(a, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i + 32), _mm256_shuffle_epi8(b, mask));
    }
    return i;
}

__attribute__((target("ssse3"))) int64 SwapBlocksSSSE3(uint8 *dst, const uint8 *src, int64 bytes, int32 unit) {
    const __m128i mask = ReverseMask(unit);
    int64 i = 0;
    for (; i + 32 <= bytes; i += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_shuffle_epi8(a, mask));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 16), _mm_shuffle_epi8(b, mask));
    }
    return i;
}

// The vector loop this processor runs, chosen once.
typedef int64 (*SwapBlocksProc)(uint8 *, const uint8 *, int64, int32);
SwapBlocksProc ChooseSwapBlocks() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SwapBlocksAVX2;
    if (__builtin_cpu_supports("ssse3")) return SwapBlocksSSSE3;
    return nullptr;
}

// Reverses the bytes of each of count units of N bytes from src into dst,
// at any alignment; src and dst are the same or apart.
template <size_t N>
void SwapEach(uint8 *dst, const uint8 *src, int64 count) {
    typedef bigendian_detail::UIntOfSize<N> Unit;
    for (int64 i = 0; i < count; i++) {
        typename Unit::type v;
        memcpy(&v, src + N * i, N);
        v = Unit::Swap(v);
        memcpy(dst + N * i, &v, N);
    }
}

}  // namespace

void SwapUnits(void *dstv, const void *srcv, int64 count, int32 unit) {
    uint8 *dst = static_cast<uint8 *>(dstv);
    const uint8 *src = static_cast<const uint8 *>(srcv);
    if (unit > 1 && count * unit >= 64) {
        // Long runs (arrays of numbers) go through the vector shuffles; the
        // blocks of src and dst are either the same or apart.
        static const SwapBlocksProc blocks = ChooseSwapBlocks();
        if (blocks) {
            int64 done = blocks(dst, src, count * unit, unit) / unit;
            dst += done * unit;
            src += done * unit;
            count -= done;
        }
    }
    switch (unit) {
    case 1:
        if (dst != src) memmove(dst, src, size_t(count));
        return;
    case 2:
        SwapEach<2>(dst, src, count);
        return;
    case 4:
        SwapEach<4>(dst, src, count);
        return;
    case 8:
        SwapEach<8>(dst, src, count);
        return;
    case 16:
        SwapEach<16>(dst, src, count);
        return;
    default:
        QB_ASSERT(!"SwapUnits: unit size not expected");
    }
}

}  // namespace flatten_detail

using namespace flatten_detail;

namespace {

int32 HandleSize(UHandle h) { return h ? DSGetHandleSize(h) : 0; }

// The length of the string handle h as far as its bytes reach.
int32 StringLength(UHandle h) {
    if (!h) return 0;
    return std::clamp(LoadI32(*h), 0, std::max(HandleSize(h) - 4, 0));
}

// Writes the string handle h (null: empty) as its length word and bytes.
// Returns: the address just behind them.
inline UPtr WriteString(UPtr dst, UHandle h) {
    int32 length = StringLength(h);
    StoreBE32(dst, length);
    if (length) CopyShort(dst + 4, *h + 4, size_t(length));
    return dst + 4 + length;
}

// The bytes a string view names: its address and length, limited to the
// bytes the viewed handle holds; a stale or null view names none.
const uint8 *ViewBytes(const void *view, int32 *length) {
    UHandle viewed = nullptr;
    int32 offset = 0;
    *length = 0;
    if (!DataViewGet(DataViewId(LoadI32(view)), &viewed, &offset)) return nullptr;
    *length = std::clamp(LoadI32(static_cast<const uint8 *>(view) + 4), 0, std::max(HandleSize(viewed) - offset, 0));
    return *viewed + offset;
}

// A sub-array view resolved: its first element, counts and byte strides. A
// stale view, or one whose strides would reach outside the viewed handle,
// is taken as empty, so that the size and the writer agree and never read
// outside the block.
struct SubArray {
    const uint8 *first = nullptr;
    std::vector<int32> counts;
    std::vector<int64> strides;
    int64 elements = 0;
};

SubArray ResolveSubArray(ConstTDPtr td, const void *p) {
    int32 n = ArrayDims(td);
    const uint8 *rec = static_cast<const uint8 *>(p);
    SubArray s;
    s.counts.assign(size_t(n), 0);
    s.strides.assign(size_t(n), 0);
    UHandle viewed = nullptr;
    int32 offset = 0;
    if (!DataViewGet(DataViewId(LoadI32(rec)), &viewed, &offset)) return s;
    int64 lo = 0, hi = 0, elements = 1;
    for (int32 i = 0; i < n; i++) {
        int32 count = LoadI32(rec + 4 + 8 * i);
        int64 stride = LoadI32(rec + 8 + 8 * i);
        if (count < 0) return s;
        elements *= count;
        if (elements > kArrayByteLimit) return s;
        if (count > 0) {
            int64 reach = stride * (count - 1);
            (reach < 0 ? lo : hi) += reach;
        }
        s.counts[size_t(i)] = count;
        s.strides[size_t(i)] = stride;
    }
    int32 eltSize = DataSize(ArrayElement(td));
    if (elements > 0 && (offset + lo < 0 || offset + hi + eltSize > HandleSize(viewed))) {
        std::fill(s.counts.begin(), s.counts.end(), 0);
        return s;
    }
    s.first = *viewed + offset;
    s.elements = elements;
    return s;
}

// Calls visit(element address) for each element of a resolved sub-array,
// row-major.
template <typename Visit>
void WalkSubArray(const SubArray &s, Visit visit) {
    if (s.elements == 0) return;
    size_t n = s.counts.size();
    std::vector<int32> index(n, 0);
    for (int64 done = 0; done < s.elements; done++) {
        const uint8 *at = s.first;
        for (size_t i = 0; i < n; i++) at += index[i] * s.strides[i];
        visit(at);
        for (size_t i = n; i-- > 0;) {
            if (++index[i] < s.counts[i]) break;
            index[i] = 0;
        }
    }
}

// The element count of an array value h with n dimensions: the packed words
// for booleans kept packed (tdBooleanOld) and, in the old form, for tdBoolean.
struct ArrayShape {
    int32 n;
    ConstTDPtr elt;
    uint8 eltCode;
    int64 count;       // elements in memory
    bool packedWords;  // tdBooleanOld elements: the packed words, as they are
    bool packOnWrite;  // tdBoolean elements in the old form
};

ArrayShape ShapeOf(ConstTDPtr td, UHandle h, int32 options) {
    ArrayShape a;
    a.n = ArrayDims(td);
    a.elt = ArrayElement(td);
    a.eltCode = TDTypeCode(SkipTypeDefPtr(a.elt));
    a.packedWords = a.eltCode == tdBooleanOld;
    a.packOnWrite = a.eltCode == tdBoolean && OldForm(options);
    a.count = 0;
    if (h) {
        const int32 *sizes = reinterpret_cast<const int32 *>(*h);
        int32 c = a.packedWords ? NArrayBinwds(a.n, sizes) : NArrayElts(a.n, sizes);
        a.count = std::max(c, 0);
    }
    return a;
}

int64 FlatSizeOf(ConstTDPtr td, const uint8 *p, int32 options);

// The plan node of the clusters of an array, with where they lie in its
// handle; root is the descriptor the plan's offsets start from.
struct ElementPlan {
    const FlatPlan *plan;
    const PlanNode *node;
    ConstTDPtr root;
    int32 offset, size;
};

// The plan of the elements of an array a of count elements, when they are
// clusters and many; held keeps the plan alive.
const ElementPlan *LookUpElementPlan(const ArrayShape &a, int32 options, std::shared_ptr<const FlatPlan> &held,
                                     ElementPlan &out) {
    if (a.count < kPlanMinElements) return nullptr;
    held = ClusterPlanFor(a.elt, options);
    if (!held) return nullptr;
    out = {held.get(), &held->nodes[0], SkipTypeDefPtr(a.elt), AlignDatum(a.elt, 4 * a.n), held->nodes[0].dataSize};
    return &out;
}

int64 PlanFlatSize(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, const uint8 *p, int32 options);

// The element plan of an array segment of a plan rooted at root, in out, or
// null when its elements have none.
const ElementPlan *SegElementPlan(const FlatPlan &plan, const PlanSeg &seg, ConstTDPtr root, ElementPlan &out) {
    if (seg.element < 0) return nullptr;
    out = {&plan, &plan.nodes[size_t(seg.element)], root, seg.eltOffset, seg.eltSize};
    return &out;
}

// The flattened size of count values of a node with row steps, lying every
// size bytes from elements: their fixed parts and their strings' bytes.
int64 RowsFlatSize(const FlatPlan &plan, const PlanNode &node, const uint8 *elements, int32 size, int64 count) {
    const RowStep *first = plan.steps.data() + node.firstStep, *end = plan.steps.data() + node.endStep;
    int64 total = count * node.fixedPart;
    for (int64 i = 0; i < count; i++)
        for (const RowStep *s = first; s != end; s++) {
            if (s->kind == RowStepKind::string)
                total += StringLength(LoadHandleSlot(elements + i * size + s->data));
            else
                s += s->bytes;  // a run's field steps follow it
        }
    return total;
}

int64 ArrayFlatSize(ConstTDPtr td, UHandle h, int32 options, const ElementPlan *ep = nullptr) {
    ArrayShape a = ShapeOf(td, h, options);
    int64 total = 4 * int64(a.n);
    if (!h) return total;
    if (a.packOnWrite) {
        int32 words = NArrayBinwds(a.n, reinterpret_cast<const int32 *>(*h));
        return total + 2 * int64(std::max(words, 0));
    }
    std::shared_ptr<const FlatPlan> held;
    ElementPlan found;
    if (!ep) ep = LookUpElementPlan(a, options, held, found);
    if (ep) {
        if (ep->node->fixedFlat >= 0) return total + a.count * ep->node->fixedFlat;
        const uint8 *elements = *h + ep->offset;
        if (ep->node->rows) return total + RowsFlatSize(*ep->plan, *ep->node, elements, ep->size, a.count);
        for (int64 i = 0; i < a.count; i++)
            total += PlanFlatSize(*ep->plan, *ep->node, ep->root, elements + i * ep->size, options);
        return total;
    }
    int64 fixed = FixedFlatSize(a.elt, options);
    if (fixed >= 0) return total + a.count * fixed;
    int32 offset = AlignDatum(a.elt, 4 * a.n), size = DataSize(a.elt);
    for (int64 i = 0; i < a.count; i++) total += FlatSizeOf(a.elt, *h + offset + i * size, options);
    return total;
}

// Without a value: the size at full capacity of the types that have one.
int64 TypeFlatSize(ConstTDPtr td, int32 options) {
    int64 fixed = FixedFlatSize(td, options);
    if (fixed >= 0) return fixed;
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
    case tdPath:
    case tdStringView: {
        int32 sizeCode = TDReadI32(td, 4);
        return sizeCode == kTDSizeVariable ? 4 : 4 + int64(sizeCode & 0x7FFFFFFF);
    }
    case tdArray: {
        int32 capacityClass = BoundedOrFixedArrayType(td);
        if (capacityClass == kTDSizeVariable || capacityClass == kTDSizeFixedBit) return 0;
        int32 n = ArrayDims(td);
        ConstTDPtr elt = ArrayElement(td);
        uint8 eltCode = TDTypeCode(SkipTypeDefPtr(elt));
        if (eltCode == tdBooleanOld || (eltCode == tdBoolean && OldForm(options))) {
            // Packed words, each run of the last dimension starting a new one.
            std::vector<int32> sizes(static_cast<size_t>(n));
            for (int32 i = 0; i < n; i++) sizes[size_t(i)] = DimSizeCode(td, i) & 0x7FFFFFFF;
            return 4 * int64(n) + 2 * int64(std::max(NArrayBinwds(n, sizes.data()), 0));
        }
        int64 eltSize = FixedFlatSize(elt, options);
        if (eltSize < 0) return 0;
        return 4 * int64(n) + int64(capacityClass & 0x7FFFFFFF) * eltSize;
    }
    case tdCluster: {
        int32 count = TDReadI16(td, 4);
        int64 total = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) total += TypeFlatSize(SkipTypeDefPtr(e), options);
        return total;
    }
    case tdUnion: {
        int32 count = TDReadI16(td, 4);
        int64 largest = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e))
            largest = std::max(largest, TypeFlatSize(SkipTypeDefPtr(e), options));
        return largest;
    }
    default:  // handles, sub-arrays, connector panes
        return 0;
    }
}

int64 FlatSizeOf(ConstTDPtr td, const uint8 *p, int32 options) {
    td = SkipTypeDefPtr(td);
    int64 fixed = FixedFlatSize(td, options);
    if (fixed >= 0) return fixed;
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
        return 4 + int64(StringLength(LoadHandleSlot(p)));
    case tdStringView: {
        int32 length = 0;
        ViewBytes(p, &length);
        return 4 + int64(length);
    }
    case tdHandle: {
        UHandle h = LoadHandleSlot(p);
        return 4 + int64(h ? AZGetHandleSize(h) : 0);
    }
    case tdPath:
        return FFlattenPath(reinterpret_cast<FPath>(LoadHandleSlot(p)), nullptr);
    case tdArray:
        return ArrayFlatSize(td, LoadHandleSlot(p), options);
    case tdSubArray: {
        SubArray s = ResolveSubArray(td, p);
        ConstTDPtr elt = ArrayElement(td);
        int64 total = 4 * int64(ArrayDims(td));
        int64 eltFixed = FixedFlatSize(elt, options);
        if (eltFixed >= 0) return total + s.elements * eltFixed;
        WalkSubArray(s, [&](const uint8 *at) { total += FlatSizeOf(elt, at, options); });
        return total;
    }
    case tdCluster: {
        int32 count = TDReadI16(td, 4), offset = 0;
        int64 total = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) {
            offset = AlignDatum(e, offset);
            total += FlatSizeOf(e, p + offset, options);
            offset += DataSize(e);
        }
        return total;
    }
    case tdUnion: {
        int32 count = TDReadI16(td, 4);
        int16 selector = LoadNum<int16>(p);
        if (selector < 0 || selector >= count) return 0;
        return FlatSizeOf(NthTDPtr(td, selector), p, options);
    }
    default:  // connector panes have no flattened form
        return 0;
    }
}

// The flattened size of the value at p of a planned type: its fixed part and
// what its strings, arrays and other values add.
int64 PlanFlatSize(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, const uint8 *p, int32 options) {
    if (node.fixedFlat >= 0) return node.fixedFlat;
    int64 total = node.fixedPart;
    for (int32 i = node.firstSeg; i < node.endSeg; i++) {
        const PlanSeg &seg = plan.segs[size_t(i)];
        switch (seg.kind) {
        case PlanSegKind::run:
            break;
        case PlanSegKind::string:
            total += StringLength(LoadHandleSlot(p + seg.data));
            break;
        case PlanSegKind::array: {
            ElementPlan ep;
            total += ArrayFlatSize(root + seg.td, LoadHandleSlot(p + seg.data), options,
                                   SegElementPlan(plan, seg, root, ep));
            break;
        }
        case PlanSegKind::other:
            total += FlatSizeOf(root + seg.td, p + seg.data, options);
            break;
        }
    }
    return total;
}

// ---- Writing ------------------------------------------------------------

UPtr WriteValue(UPtr dst, ConstTDPtr td, const uint8 *p, int32 options);

// Writes count elements of a flat array lying contiguously at src.
UPtr WriteFlatRun(UPtr dst, ConstTDPtr elt, const uint8 *src, int64 count, int32 options) {
    ConstTDPtr inner = SkipTypeDefPtr(elt);
    Scalar s = ScalarOf(inner);
    if (s.kind == ScalarKind::plain || s.kind == ScalarKind::enumeration ||
        (s.kind == ScalarKind::boolean && !OldForm(options))) {
        int64 units = count * (s.size / s.unit);
        SwapUnits(dst, src, units, s.unit);
        return dst + count * s.size;
    }
    int32 size = DataSize(elt);
    for (int64 i = 0; i < count; i++) dst = WriteValue(dst, elt, src + i * size, options);
    return dst;
}

// Packs count booleans of runs of runLength bytes each into old-form words.
UPtr WritePackedBooleans(UPtr dst, const uint8 *bools, int64 count, int32 runLength) {
    if (runLength <= 0) return dst;
    int64 runs = count / runLength;
    for (int64 r = 0; r < runs; r++) {
        const uint8 *run = bools + r * runLength;
        for (int32 i = 0; i < runLength; i += 16) {
            uint16 word = 0;
            int32 end = std::min(runLength, i + 16);
            for (int32 k = i; k < end; k++)
                if (run[k]) word |= uint16(kOldTrue >> (k - i));
            *dst++ = uint8(word >> 8);
            *dst++ = uint8(word);
        }
    }
    return dst;
}

UPtr PlanWrite(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, UPtr dst, const uint8 *p, int32 options);

// Writes count values of a node with row steps, lying every size bytes from
// elements: each string, then each run's fields, value after value.
// Returns: the address just behind the bytes written.
UPtr WriteRows(const FlatPlan &plan, const PlanNode &node, UPtr dst, const uint8 *elements, int32 size, int64 count) {
    const RowStep *first = plan.steps.data() + node.firstStep, *end = plan.steps.data() + node.endStep;
    for (int64 i = 0; i < count; i++) {
        const uint8 *p = elements + i * size;
        const bool more = i + 1 < count;
        for (const RowStep *s = first; s != end; s++) {
            if (s->kind == RowStepKind::string) {
                dst = WriteString(dst, LoadHandleSlot(p + s->data));
                continue;
            }
            if (s->shuffle >= 0 && more)
                ShuffleRowRunOut(plan.shuffles[size_t(s->shuffle)], dst, p);
            else
                MoveRowFields<true>(s + 1, s + 1 + s->bytes, dst, p);
            dst += s->flat;
            s += s->bytes;
        }
    }
    return dst;
}

UPtr WriteArray(UPtr dst, ConstTDPtr td, UHandle h, int32 options, const ElementPlan *ep = nullptr) {
    ArrayShape a = ShapeOf(td, h, options);
    if (!h) {
        memset(dst, 0, size_t(4 * a.n));
        return dst + 4 * a.n;
    }
    SwapUnits(dst, *h, a.n, 4);
    dst += 4 * a.n;
    std::shared_ptr<const FlatPlan> held;
    ElementPlan found;
    if (!ep) ep = LookUpElementPlan(a, options, held, found);
    if (ep) {
        const uint8 *elements = *h + ep->offset;
        if (ep->node->flat) {
            PlanWriteFlatArray(*ep->plan, *ep->node, dst, elements, a.count);
            return dst + a.count * ep->node->fixedFlat;
        }
        if (ep->node->rows) return WriteRows(*ep->plan, *ep->node, dst, elements, ep->size, a.count);
        for (int64 i = 0; i < a.count; i++)
            dst = PlanWrite(*ep->plan, *ep->node, ep->root, dst, elements + i * ep->size, options);
        return dst;
    }
    const uint8 *elements = *h + AlignDatum(a.elt, 4 * a.n);
    if (a.packOnWrite) {
        int32 last = LoadI32(*h + 4 * (a.n - 1));
        return WritePackedBooleans(dst, elements, a.count, last);
    }
    if (FixedFlatSize(a.elt, options) >= 0 && DataShape(a.elt) == 0)
        return WriteFlatRun(dst, a.elt, elements, a.count, options);
    int32 size = DataSize(a.elt);
    for (int64 i = 0; i < a.count; i++) dst = WriteValue(dst, a.elt, elements + i * size, options);
    return dst;
}

UPtr WriteValue(UPtr dst, ConstTDPtr td, const uint8 *p, int32 options) {
    td = SkipTypeDefPtr(td);
    Scalar s = ScalarOf(td);
    switch (s.kind) {
    case ScalarKind::plain:
    case ScalarKind::enumeration:
        SwapUnits(dst, p, s.size / std::max(s.unit, 1), s.unit);
        return dst + s.size;
    case ScalarKind::boolean:
        if (!OldForm(options)) {
            *dst = *p;
            return dst + 1;
        }
        dst[0] = *p ? 0x80 : 0;
        dst[1] = 0;
        return dst + 2;
    case ScalarKind::pointer:
        // A pointer means nothing outside this process: its place is kept
        // and its value never leaves.
        memset(dst, 0, 4);
        return dst + 4;
    case ScalarKind::none:
        break;
    }
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
        return WriteString(dst, LoadHandleSlot(p));
    case tdStringView: {
        int32 length = 0;
        const uint8 *bytes = ViewBytes(p, &length);
        StoreBE32(dst, length);
        if (length) memcpy(dst + 4, bytes, size_t(length));
        return dst + 4 + length;
    }
    case tdHandle: {
        UHandle h = LoadHandleSlot(p);
        int32 size = h ? AZGetHandleSize(h) : 0;
        StoreBE32(dst, size);
        if (size) memcpy(dst + 4, *h, size_t(size));
        return dst + 4 + size;
    }
    case tdPath:
        return dst + FFlattenPath(reinterpret_cast<FPath>(LoadHandleSlot(p)), dst);
    case tdArray:
        return WriteArray(dst, td, LoadHandleSlot(p), options);
    case tdSubArray: {
        SubArray s = ResolveSubArray(td, p);
        for (int32 c : s.counts) {
            StoreBE32(dst, c);
            dst += 4;
        }
        ConstTDPtr elt = ArrayElement(td);
        WalkSubArray(s, [&](const uint8 *at) { dst = WriteValue(dst, elt, at, options); });
        return dst;
    }
    case tdCluster: {
        int32 count = TDReadI16(td, 4), offset = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) {
            offset = AlignDatum(e, offset);
            dst = WriteValue(dst, e, p + offset, options);
            offset += DataSize(e);
        }
        return dst;
    }
    case tdUnion: {
        int32 count = TDReadI16(td, 4);
        int16 selector = LoadNum<int16>(p);
        if (selector < 0 || selector >= count) return dst;
        return WriteValue(dst, NthTDPtr(td, selector), p, options);
    }
    default:  // connector panes have no flattened form
        return dst;
    }
}

// Writes the value at p of a planned type: its runs through their ops, its
// strings here, its arrays through their element plans, the rest through the
// walker.
// Returns: the address just behind the bytes written.
UPtr PlanWrite(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, UPtr dst, const uint8 *p, int32 options) {
    for (int32 i = node.firstSeg; i < node.endSeg; i++) {
        const PlanSeg &seg = plan.segs[size_t(i)];
        switch (seg.kind) {
        case PlanSegKind::run:
            if (!MoveOne(plan.ops.data() + seg.firstOp, plan.ops.data() + seg.endOp, dst, p, true))
                PlanWriteRun(plan.ops.data() + seg.firstOp, plan.ops.data() + seg.endOp, dst, 0, p, 0, 1);
            dst += seg.flatBytes;
            break;
        case PlanSegKind::string:
            dst = WriteString(dst, LoadHandleSlot(p + seg.data));
            break;
        case PlanSegKind::array: {
            ElementPlan ep;
            dst = WriteArray(dst, root + seg.td, LoadHandleSlot(p + seg.data), options,
                             SegElementPlan(plan, seg, root, ep));
            break;
        }
        case PlanSegKind::other:
            dst = WriteValue(dst, root + seg.td, p + seg.data, options);
            break;
        }
    }
    return dst;
}

// The flattened size of the value, or -1 when it would not fit an int32.
int32 FlatSizeChecked(ConstTDPtr td, const void *p, int32 options) {
    int64 size;
    if (!p) {
        size = TypeFlatSize(SkipTypeDefPtr(td), options);
    } else if (auto plan = ClusterPlanFor(td, options)) {
        size = PlanFlatSize(*plan, plan->nodes[0], SkipTypeDefPtr(td), static_cast<const uint8 *>(p), options);
    } else {
        size = FlatSizeOf(td, static_cast<const uint8 *>(p), options);
    }
    return size > INT32_MAX ? -1 : int32(size);
}

// Writes the value at p at the top of a flattening.
UPtr WriteTop(UPtr dst, ConstTDPtr td, const void *p, int32 options) {
    const uint8 *value = static_cast<const uint8 *>(p);
    if (auto plan = ClusterPlanFor(td, options))
        return PlanWrite(*plan, plan->nodes[0], SkipTypeDefPtr(td), dst, value, options);
    return WriteValue(dst, td, value, options);
}

ConstTDPtr TDAt(UHandle tdh, int32 tdOffset) { return *tdh + tdOffset; }

}  // namespace

extern "C" {

int32 IsCompact(ConstTDPtr td, int32 options) {
    td = SkipTypeDefPtr(td);
    uint8 code = TDTypeCode(td);
    if (code == tdSubArray) return 0;
    if (code == tdString || code == tdStringView || code == tdStringKind37) return 1;
    if (code == tdArray) td = SkipTypeDefPtr(ArrayElement(td));
    code = TDTypeCode(td);
    if (code == tdBoolean) return OldForm(options) ? -1 : 1;
    if (code == tdUnitFloatExt || code == tdUnitComplexExt) return 0;
    Scalar s = ScalarOf(td);
    if (s.kind == ScalarKind::plain || s.kind == ScalarKind::enumeration) {
        bool number = (code >= tdInt8 && code <= tdComplexExt) || (code >= tdEnumU8 && code <= tdEnumU32) ||
                      (code >= tdUnitFloat32 && code <= tdUnitComplex128) || code == tdRefnum;
        return number ? s.size : 0;
    }
    if (code == tdCluster || code == tdUnion) {
        if (DataShape(td) != 0) return 0;
        if (OldForm(options) && ContainsBooleanTD(td)) return 0;
        int32 size = DataSize(td);
        return FixedFlatSize(td, options) == size ? size : 0;
    }
    return 0;
}

int32 CompactSubArray(const int32 *countStride, int32 n, int32 eltSize) {
    int64 expected = eltSize;
    for (int32 i = n - 1; i >= 0; i--) {
        int32 count = countStride[2 * i], stride = countStride[2 * i + 1];
        if (count > 1 && stride != expected) return 0;
        expected *= count;
    }
    return 1;
}

int32 FlatSize2(ConstTDPtr td, const void *p, int32 options) { return std::max(FlatSizeChecked(td, p, options), 0); }

int32 FlatSize(ConstTDPtr td, const void *p) { return FlatSize2(td, p, 0); }

UPtr FlattenData2(UPtr dst, ConstTDPtr td, const void *p, int32 options) { return WriteTop(dst, td, p, options); }

UPtr FlattenData(UPtr dst, ConstTDPtr td, const void *p) { return FlattenData2(dst, td, p, 0); }

UHandle Flatten(UHandle h, ConstTDPtr td, const void *p, int32 options) {
    int32 size = FlatSizeChecked(td, p, options);
    if (size < 0) return nullptr;
    if (!h) {
        UHandle made = AZNewHClr(size);
        if (!made) return nullptr;
        WriteTop(*made, td, p, options);
        return made;
    }
    if (AZSetHandleSize(h, size)) return nullptr;
    WriteTop(*h, td, p, options);
    return h;
}

MgErr FlattenInQBStr2(UHandle str, ConstTDPtr td, const void *p, int32 options) {
    if (!str) return mgErrArg;
    int32 size = FlatSizeChecked(td, p, options);
    if (size < 0 || size > INT32_MAX - 4) return mgErrMemFull;
    if (MgErr err = DSSetHandleSize(str, 4 + size)) return err;
    StoreI32(*str, size);
    WriteTop(*str + 4, td, p, options);
    return mgNoErr;
}

MgErr FlattenInQBStr_Old(UHandle str, UHandle tdh, int32 tdOffset, const void *p, int32 options) {
    if (!tdh) return mgErrArg;
    return FlattenInQBStr2(str, TDAt(tdh, tdOffset), p, options);
}

UHandle Flatten_Old(UHandle h, UHandle tdh, int32 tdOffset, const void *p) {
    if (!tdh) return nullptr;
    return Flatten(h, TDAt(tdh, tdOffset), p, 0);
}

}  // extern "C"
