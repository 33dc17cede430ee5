// Copy plans of flattened data: compiling a descriptor into segments of
// fields, the process-wide cache of plans keyed by the descriptor's bytes,
// and the loops that run a plan's fields over many values. Used by the
// flattened-data writer and reader.
#include "types/flatplan.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/bigendian.h"
#include "platform/numeric.h"
#include "types/datamgr.h"
#include "types/flatten_internal.h"

namespace flatten_detail {

namespace {

int32 RoundUpPow2(int32 offset, int32 align) { return align <= 1 ? offset : (offset + align - 1) & ~(align - 1); }

bool CanShuffle();

// Compiles one descriptor (the root) into a plan. Sizes and alignments of
// clusters and unions are worked out once each, so that compiling stays in
// proportion to the descriptor's size however deep it nests.
class Compiler {
public:
    Compiler(ConstTDPtr root, int32 rootSize, int32 options)
        : fRoot(root), fEnd(root + rootSize), fOldForm(OldForm(options)) {}

    // Compiles td into a new node of the plan; returns its index (-1 when
    // the type cannot be planned).
    int32 Node(ConstTDPtr td);

    bool fOk = true;
    FlatPlan fPlan;

private:
    struct Layout {
        int32 size;
        int32 align;
    };
    struct Build {
        std::vector<PlanSeg> segs;
        bool runOpen = false;
        int32 runFirstOp = 0, runFirstLeaf = 0, runFlat = 0;
        int64 fixedPart = 0;
        bool variable = false;
    };

    bool Inside(ConstTDPtr td) const {
        return td >= fRoot && fEnd - td >= 4 && TDSize(td) >= 4 && TDSize(td) <= fEnd - td;
    }
    ConstTDPtr Inner(ConstTDPtr td) {
        while (fOk && TDTypeCode(td) == tdTypeDef) {
            td = SkipTypeDefPtr(td);
            if (!Inside(td)) fOk = false;
        }
        return td;
    }
    Layout LayoutOf(ConstTDPtr td);
    void Expand(ConstTDPtr td, int32 data, Build &b);
    void AddLeaf(ConstTDPtr td, int32 data, Scalar s, Build &b);
    void Close(Build &b);
    void MakeShuffles(PlanNode &n);
    void MakeRows(PlanNode &n);
    // The shuffle of a row's run step (its field steps following it), or -1
    // when one cannot move it.
    int32 RowShuffleOf(const PlanNode &n, const RowStep *run);
    int32 Offset(ConstTDPtr td) const { return int32(td - fRoot); }

    ConstTDPtr fRoot, fEnd;
    bool fOldForm;
    std::unordered_map<ConstTDPtr, Layout> fLayouts;
};

Compiler::Layout Compiler::LayoutOf(ConstTDPtr td) {
    if (!fOk || !Inside(td)) {
        fOk = false;
        return {0, 1};
    }
    td = Inner(td);
    uint8 code = TDTypeCode(td);
    if (!fOk || code == tdConnPane) {
        fOk = false;
        return {0, 1};
    }
    if (code != tdCluster && code != tdUnion) return {DataSize(td), AlignDatum(td, 1)};
    auto known = fLayouts.find(td);
    if (known != fLayouts.end()) return known->second;
    // As DataSize and AlignDatum: a cluster's elements each at their own
    // alignment, its size rounded up to the strictest of them; a union as
    // large and as strict as its largest and strictest member.
    int32 count = TDReadI16(td, 4), offset = 0, size = 0, align = 1;
    ConstTDPtr e = td + 6;
    for (int32 i = 0; i < count && fOk; i++, e = NextTDPtr(e)) {
        Layout l = LayoutOf(e);
        if (code == tdCluster) offset = RoundUpPow2(offset, l.align) + l.size;
        else size = std::max(size, l.size);
        align = std::max(align, l.align);
    }
    Layout l = {code == tdCluster ? RoundUpPow2(offset, align) : size, align};
    fLayouts.emplace(td, l);
    return l;
}

void Compiler::Close(Build &b) {
    if (!b.runOpen) return;
    PlanSeg s;
    s.kind = PlanSegKind::run;
    s.firstOp = b.runFirstOp;
    s.endOp = int32(fPlan.ops.size());
    s.firstLeaf = b.runFirstLeaf;
    s.endLeaf = int32(fPlan.leaves.size());
    s.flatBytes = b.runFlat;
    b.fixedPart += b.runFlat;
    b.segs.push_back(s);
    b.runOpen = false;
}

void Compiler::AddLeaf(ConstTDPtr td, int32 data, Scalar s, Build &b) {
    if (!b.runOpen) {
        b.runOpen = true;
        b.runFirstOp = int32(fPlan.ops.size());
        b.runFirstLeaf = int32(fPlan.leaves.size());
        b.runFlat = 0;
    }
    fPlan.leaves.push_back({Offset(td), data});
    PlanOp op = {PlanOpKind::copy, 1, 0, data, b.runFlat, 0};
    int32 flat = s.size;
    switch (s.kind) {
    case ScalarKind::plain:
        if (s.unit > 1) {
            op.kind = PlanOpKind::swap;
            op.unit = uint8(s.unit);
            op.count = s.size / s.unit;
        } else {
            op.count = s.size;
        }
        break;
    case ScalarKind::enumeration:
        op.kind = PlanOpKind::enumeration;
        op.unit = uint8(s.size);
        op.count = 1;
        op.items = uint16(TDReadI16(td, 4));
        break;
    case ScalarKind::boolean:
        op.count = 1;
        if (fOldForm) {
            op.kind = PlanOpKind::oldBoolean;
            flat = 2;
        }
        break;
    case ScalarKind::pointer:
        op.kind = PlanOpKind::pointer;
        op.count = 1;
        break;
    case ScalarKind::none:
        break;
    }
    b.runFlat += flat;
    if (op.count == 0) return;
    // A field that follows the last one in memory and flattened, with the
    // same handling, lengthens it.
    if (int32(fPlan.ops.size()) > b.runFirstOp) {
        PlanOp &last = fPlan.ops.back();
        int32 bytes = last.count * last.unit;
        bool same = last.kind == op.kind && last.unit == op.unit &&
                    (op.kind == PlanOpKind::swap || op.kind == PlanOpKind::copy);
        if (same && last.data + bytes == op.data && last.flat + bytes == op.flat) {
            last.count += op.count;
            return;
        }
    }
    fPlan.ops.push_back(op);
}

void Compiler::Expand(ConstTDPtr td, int32 data, Build &b) {
    if (!fOk) return;
    if (!Inside(td)) {
        fOk = false;
        return;
    }
    td = Inner(td);
    if (!fOk) return;
    Scalar s = ScalarOf(td);
    if (s.kind != ScalarKind::none) {
        AddLeaf(td, data, s, b);
        return;
    }
    PlanSeg seg;
    seg.td = Offset(td);
    seg.data = data;
    switch (TDTypeCode(td)) {
    case tdCluster: {
        int32 count = TDReadI16(td, 4), offset = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count && fOk; i++, e = NextTDPtr(e)) {
            Layout l = LayoutOf(e);
            offset = RoundUpPow2(offset, l.align);
            Expand(e, data + offset, b);
            offset += l.size;
        }
        return;
    }
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
        seg.kind = PlanSegKind::string;
        b.fixedPart += 4;
        break;
    case tdArray: {
        seg.kind = PlanSegKind::array;
        ConstTDPtr elt = ArrayElement(td);
        Layout l = LayoutOf(elt);
        if (!fOk) return;
        seg.eltOffset = RoundUpPow2(4 * ArrayDims(td), l.align);
        seg.eltSize = l.size;
        ConstTDPtr inner = Inner(elt);
        if (fOk && TDTypeCode(inner) == tdCluster) {
            Close(b);
            seg.element = Node(inner);
        }
        break;
    }
    case tdConnPane:
        fOk = false;
        return;
    default:
        seg.kind = PlanSegKind::other;
        break;
    }
    Close(b);
    b.variable = true;
    b.segs.push_back(seg);
}

int32 Compiler::Node(ConstTDPtr td) {
    int32 index = int32(fPlan.nodes.size());
    fPlan.nodes.emplace_back();
    Build b;
    Layout l = LayoutOf(td);
    Expand(td, 0, b);
    Close(b);
    if (!fOk) return -1;
    PlanNode &n = fPlan.nodes[size_t(index)];
    n.firstSeg = int32(fPlan.segs.size());
    fPlan.segs.insert(fPlan.segs.end(), b.segs.begin(), b.segs.end());
    n.endSeg = int32(fPlan.segs.size());
    n.dataSize = l.size;
    n.fixedPart = b.fixedPart;
    n.flat = !b.variable;
    n.fixedFlat = b.variable ? -1 : b.fixedPart;
    MakeShuffles(n);
    MakeRows(n);
    return index;
}

// Row steps beyond this many per value are not worth a row loop over the
// segments' own.
constexpr size_t kMaxRowSteps = 64;

// A row step of segment seg.
RowStep StepOf(RowStepKind kind, int32 seg, int32 data, int32 flat, int32 bytes) {
    return RowStep{.kind = kind, .data = data, .flat = flat, .bytes = bytes, .seg = seg};
}

// The bytes a field step moves.
int32 FieldBytes(const RowStep &f) {
    switch (f.kind) {
    case RowStepKind::swap2: return 2;
    case RowStepKind::swap4: return 4;
    case RowStepKind::swap8: return 8;
    case RowStepKind::swap16: return 16;
    case RowStepKind::copy: return f.bytes;
    default: return 0;
    }
}

RowStepKind SwapStepKind(int32 unit) {
    return unit == 2   ? RowStepKind::swap2
           : unit == 4 ? RowStepKind::swap4
           : unit == 8 ? RowStepKind::swap8
                       : RowStepKind::swap16;
}

void Compiler::MakeRows(PlanNode &n) {
    if (n.flat) return;
    std::vector<RowStep> steps;
    for (int32 i = n.firstSeg; i < n.endSeg; i++) {
        const PlanSeg &seg = fPlan.segs[size_t(i)];
        if (seg.kind == PlanSegKind::string) {
            RowStep step = StepOf(RowStepKind::string, i, seg.data, 0, 0);
            step.variable = TDReadI32(fRoot + seg.td, 4) == kTDSizeVariable;
            steps.push_back(step);
            if (steps.size() > kMaxRowSteps) return;
            continue;
        }
        if (seg.kind != PlanSegKind::run) return;
        size_t runAt = steps.size();
        steps.push_back(StepOf(RowStepKind::run, i, 0, seg.flatBytes, 0));
        for (int32 k = seg.firstOp; k < seg.endOp; k++) {
            const PlanOp &op = fPlan.ops[size_t(k)];
            if (op.kind == PlanOpKind::copy) {
                steps.push_back(StepOf(RowStepKind::copy, i, op.data, op.flat, op.count));
                continue;
            }
            if (op.kind != PlanOpKind::swap) return;
            for (int32 u = 0; u < op.count && steps.size() <= kMaxRowSteps; u++)
                steps.push_back(StepOf(SwapStepKind(op.unit), i, op.data + u * op.unit, op.flat + u * op.unit, 0));
        }
        steps[runAt].bytes = int32(steps.size() - runAt - 1);
        if (steps.size() > kMaxRowSteps) return;
        steps[runAt].shuffle = RowShuffleOf(n, steps.data() + runAt);
    }
    n.firstStep = int32(fPlan.steps.size());
    fPlan.steps.insert(fPlan.steps.end(), steps.begin(), steps.end());
    n.endStep = int32(fPlan.steps.size());
    n.rows = true;
}

int32 Compiler::RowShuffleOf(const PlanNode &n, const RowStep *run) {
    // Writing stores 16 bytes from the run's start: those past it belong to
    // what follows, at least the next value's fixed part, which is written
    // later (the last value's run is moved field by field).
    if (!CanShuffle() || n.dataSize < 16 || run->bytes == 0 || run->flat > 16 || 16 - run->flat > n.fixedPart)
        return -1;
    int32 low = n.dataSize, high = 0;
    const RowStep *first = run + 1, *end = run + 1 + run->bytes;
    for (const RowStep *f = first; f != end; f++) {
        low = std::min(low, f->data);
        high = std::max(high, f->data + FieldBytes(*f));
    }
    const int32 window = std::min(low, n.dataSize - 16);
    if (high - window > 16) return -1;
    RowShuffle s{};
    memset(s.out, 0x80, 16);
    memset(s.in, 0x80, 16);
    s.window = window;
    for (const RowStep *f = first; f != end; f++) {
        const int32 bytes = FieldBytes(*f);
        const bool swap = f->kind != RowStepKind::copy;
        for (int32 k = 0; k < bytes; k++) {
            const int32 from = swap ? bytes - 1 - k : k;
            s.out[f->flat + k] = uint8(f->data - window + from);
            s.in[f->data - window + k] = uint8(f->flat + from);
            s.fields[f->data - window + k] = 0xFF;
        }
    }
    fPlan.shuffles.push_back(s);
    return int32(fPlan.shuffles.size() - 1);
}

void Compiler::MakeShuffles(PlanNode &n) {
    if (!n.flat || n.endSeg - n.firstSeg != 1 || n.fixedFlat <= 0 || n.fixedFlat > 16 || n.dataSize > 16) return;
    const PlanSeg &run = fPlan.segs[size_t(n.firstSeg)];
    memset(n.shuffleOut, 0x80, 16);
    memset(n.shuffleIn, 0x80, 16);
    for (int32 i = run.firstOp; i < run.endOp; i++) {
        const PlanOp &op = fPlan.ops[size_t(i)];
        int32 bytes = op.kind == PlanOpKind::pointer ? 4 : op.count * op.unit;
        if (op.kind == PlanOpKind::oldBoolean || op.kind == PlanOpKind::enumeration) return;
        for (int32 k = 0; k < bytes; k++) {
            int32 unitStart = op.kind == PlanOpKind::swap ? k / op.unit * op.unit : k;
            int32 from = op.kind == PlanOpKind::swap ? unitStart + op.unit - 1 - k % op.unit : k;
            bool zero = op.kind == PlanOpKind::pointer;
            n.shuffleOut[op.flat + k] = zero ? 0x80 : uint8(op.data + from);
            n.shuffleIn[op.data + k] = zero ? 0x80 : uint8(op.flat + from);
            n.fieldBytes[op.data + k] = 0xFF;
        }
    }
    n.shuffles = true;
}

// The plans of the process, by key: the descriptor's bytes, then the
// old-form option and the alignment limit they were made under. The cache
// is emptied when it grows past kPlanCacheLimit (plans in use live on in
// their holders).
constexpr size_t kPlanCacheLimit = 4096;
std::atomic<bool> gPlansOn{true};

struct PlanCache {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const FlatPlan>> plans;
};
PlanCache &Cache() {
    static PlanCache cache;
    return cache;
}

// Each thread keeps its last few plans, checked against the bytes.
struct RecentPlan {
    std::string key;
    std::shared_ptr<const FlatPlan> plan;
};
constexpr int32 kRecentPlans = 8;
thread_local RecentPlan tRecent[kRecentPlans];
thread_local int32 tNextRecent = 0;

bool KeyMatches(const std::string &key, ConstTDPtr td, int32 size, const uint8 tail[3]) {
    return key.size() == size_t(size) + 3 && memcmp(key.data() + size, tail, 3) == 0 &&
           memcmp(key.data(), td, size_t(size)) == 0;
}

}  // namespace

std::shared_ptr<const FlatPlan> FlatPlanFor(ConstTDPtr td, int32 options) {
    if (!gPlansOn.load(std::memory_order_relaxed)) return nullptr;
    int32 limit = gCompile.alignLimit;
    if (limit >= 2 && (limit & (limit - 1)) != 0) return nullptr;
    td = SkipTypeDefPtr(td);
    int32 size = TDSize(td);
    if (size < 4) return nullptr;
    const uint8 tail[3] = {uint8(OldForm(options)), uint8(limit >> 8), uint8(limit)};
    for (RecentPlan &r : tRecent)
        if (KeyMatches(r.key, td, size, tail)) return r.plan;

    std::string key(reinterpret_cast<const char *>(td), size_t(size));
    key.append(reinterpret_cast<const char *>(tail), 3);
    std::shared_ptr<const FlatPlan> plan;
    {
        PlanCache &cache = Cache();
        std::lock_guard<std::mutex> guard(cache.lock);
        auto found = cache.plans.find(key);
        if (found != cache.plans.end()) {
            plan = found->second;
        } else {
            Compiler c(td, size, options);
            c.Node(td);
            if (c.fOk) plan = std::make_shared<const FlatPlan>(std::move(c.fPlan));
            if (cache.plans.size() >= kPlanCacheLimit) cache.plans.clear();
            cache.plans.emplace(key, plan);
        }
    }
    RecentPlan &slot = tRecent[tNextRecent];
    tNextRecent = (tNextRecent + 1) % kRecentPlans;
    slot.key = std::move(key);
    slot.plan = plan;
    return plan;
}

std::shared_ptr<const FlatPlan> ClusterPlanFor(ConstTDPtr td, int32 options) {
    ConstTDPtr inner = SkipTypeDefPtr(td);
    return TDTypeCode(inner) == tdCluster ? FlatPlanFor(inner, options) : nullptr;
}

void SetFlatPlansEnabled(bool on) { gPlansOn.store(on, std::memory_order_relaxed); }

// ---- Running plans ------------------------------------------------------

namespace {

template <size_t N>
inline typename bigendian_detail::UIntOfSize<N>::type LoadSwapped(const uint8 *p) {
    typename bigendian_detail::UIntOfSize<N>::type v;
    memcpy(&v, p, N);
    return bigendian_detail::UIntOfSize<N>::Swap(v);
}

// count fields of N bytes, every sStride bytes from s to every dStride from d,
// each reversed.
template <size_t N>
void SwapField(uint8 *d, int64 dStride, const uint8 *s, int64 sStride, int64 count) {
    for (int64 i = 0; i < count; i++) {
        auto v = LoadSwapped<N>(s + i * sStride);
        memcpy(d + i * dStride, &v, N);
    }
}

template <size_t N>
void CopyField(uint8 *d, int64 dStride, const uint8 *s, int64 sStride, int64 count) {
    for (int64 i = 0; i < count; i++) memcpy(d + i * dStride, s + i * sStride, N);
}

// The fields of one op: units at data offsets in values and flat offsets in
// the flattened bytes, moved in the direction the caller gives.
void MoveUnits(const PlanOp &op, uint8 *d, int64 dStride, const uint8 *s, int64 sStride, int64 count) {
    if (op.kind == PlanOpKind::copy) {
        switch (op.count) {
        case 1: CopyField<1>(d, dStride, s, sStride, count); return;
        case 2: CopyField<2>(d, dStride, s, sStride, count); return;
        case 4: CopyField<4>(d, dStride, s, sStride, count); return;
        case 8: CopyField<8>(d, dStride, s, sStride, count); return;
        default:
            for (int64 i = 0; i < count; i++) memcpy(d + i * dStride, s + i * sStride, size_t(op.count));
            return;
        }
    }
    for (int32 u = 0; u < op.count; u++) {
        uint8 *du = d + u * op.unit;
        const uint8 *su = s + u * op.unit;
        switch (op.unit) {
        case 1: CopyField<1>(du, dStride, su, sStride, count); break;
        case 2: SwapField<2>(du, dStride, su, sStride, count); break;
        case 4: SwapField<4>(du, dStride, su, sStride, count); break;
        case 8: SwapField<8>(du, dStride, su, sStride, count); break;
        default: SwapField<16>(du, dStride, su, sStride, count); break;
        }
    }
}

// Values are taken this many at a time, so that each op's loop stays in the
// first-level cache while the next op runs over the same values.
constexpr int64 kBlock = 128;

// The values that a 16-byte load and store at each of them keeps inside
// count values of size bytes and count flattened values of flat bytes; the
// rest go through the ops.
int64 ShuffleCount(int64 count, int64 size, int64 flat) {
    int64 spill = std::max((16 + size - 1) / size, (16 + flat - 1) / flat);
    return std::max<int64>(count - spill, 0);
}

__attribute__((target("ssse3"))) void ShuffleOut(const PlanNode &node, uint8 *dst, const uint8 *src, int64 count) {
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i *>(node.shuffleOut));
    int64 size = node.dataSize, flat = node.fixedFlat;
    for (int64 i = 0; i < count; i++) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i * size));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i * flat), _mm_shuffle_epi8(v, mask));
    }
}

// The value of W bytes at p in the low bytes of a vector, and back.
template <int W>
__attribute__((target("ssse3"))) inline __m128i LoadValue(const uint8 *p) {
    if constexpr (W == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if constexpr (W == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    uint32 v = 0;
    memcpy(&v, p, W);
    return _mm_cvtsi32_si128(int32(v));
}
template <int W>
__attribute__((target("ssse3"))) inline void StoreValue(uint8 *p, __m128i v) {
    if constexpr (W == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
    } else if constexpr (W == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v);
    } else {
        uint32 u = uint32(_mm_cvtsi128_si32(v));
        memcpy(p, &u, W);
    }
}

// Values of W bytes: each is read, its padding kept, and stored whole, so
// that no store overlaps the next value's load.
template <int W>
__attribute__((target("ssse3"))) void ShuffleInValues(const PlanNode &node, uint8 *dst, const uint8 *src, int64 count) {
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i *>(node.shuffleIn));
    const __m128i fields = _mm_load_si128(reinterpret_cast<const __m128i *>(node.fieldBytes));
    int64 flat = node.fixedFlat;
    for (int64 i = 0; i < count; i++) {
        __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i * flat)), mask);
        __m128i old = LoadValue<W>(dst + i * W);
        StoreValue<W>(dst + i * W, _mm_or_si128(_mm_and_si128(fields, v), _mm_andnot_si128(fields, old)));
    }
}

// Reads the values whose size is a load's; returns how many it did.
int64 ShuffleIn(const PlanNode &node, uint8 *dst, const uint8 *src, int64 count) {
    int64 done = ShuffleCount(count, 16, node.fixedFlat);
    switch (node.dataSize) {
    case 16: ShuffleInValues<16>(node, dst, src, done); return done;
    case 8: ShuffleInValues<8>(node, dst, src, done); return done;
    case 4: ShuffleInValues<4>(node, dst, src, done); return done;
    case 2: ShuffleInValues<2>(node, dst, src, done); return done;
    default: return 0;
    }
}

}  // namespace

__attribute__((target("ssse3"))) void ShuffleRowRunOut(const RowShuffle &s, uint8 *dst, const uint8 *value) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(value + s.window));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                     _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i *>(s.out))));
}

__attribute__((target("ssse3"))) void ShuffleRowRunIn(const RowShuffle &s, uint8 *value, const uint8 *src) {
    const __m128i fields = _mm_load_si128(reinterpret_cast<const __m128i *>(s.fields));
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src)),
                                       _mm_load_si128(reinterpret_cast<const __m128i *>(s.in)));
    __m128i *at = reinterpret_cast<__m128i *>(value + s.window);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(fields, v), _mm_andnot_si128(fields, _mm_loadu_si128(at))));
}

namespace {

bool CanShuffle() {
    static const bool can = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return can;
}

// The single op that moves a whole value when values lie back to back both
// in memory and flattened, else null.
const PlanOp *WholeValueOp(const FlatPlan &plan, const PlanNode &node) {
    if (node.endSeg - node.firstSeg != 1) return nullptr;
    const PlanSeg &run = plan.segs[size_t(node.firstSeg)];
    if (run.endOp - run.firstOp != 1) return nullptr;
    const PlanOp &op = plan.ops[size_t(run.firstOp)];
    if (op.kind != PlanOpKind::swap && op.kind != PlanOpKind::copy) return nullptr;
    int64 bytes = int64(op.count) * op.unit;
    return op.data == 0 && op.flat == 0 && bytes == node.dataSize && bytes == node.fixedFlat ? &op : nullptr;
}

}  // namespace

namespace {

// One run of operations over count elements in either direction: kWrite
// takes values from memory (src) to flattened bytes (dst), else back.
template <bool kWrite>
void PlanRun(const PlanOp *first, const PlanOp *end, uint8 *dst, int64 dstStride, const uint8 *src,
             int64 srcStride, int64 count) {
    for (const PlanOp *op = first; op != end; op++) {
        uint8 *d = dst + (kWrite ? op->flat : op->data);
        const uint8 *s = src + (kWrite ? op->data : op->flat);
        switch (op->kind) {
        case PlanOpKind::swap:
        case PlanOpKind::copy:
            MoveUnits(*op, d, dstStride, s, srcStride, count);
            break;
        case PlanOpKind::enumeration:
            switch (op->unit) {
            case 1: CopyField<1>(d, dstStride, s, srcStride, count); break;
            case 2: SwapField<2>(d, dstStride, s, srcStride, count); break;
            default: SwapField<4>(d, dstStride, s, srcStride, count); break;
            }
            if constexpr (!kWrite)
                for (int64 i = 0; i < count; i++) ClampEnumValue(d + i * dstStride, op->unit, op->items);
            break;
        case PlanOpKind::oldBoolean:
            for (int64 i = 0; i < count; i++) {
                if constexpr (kWrite) {
                    d[i * dstStride] = s[i * srcStride] ? 0x80 : 0;
                    d[i * dstStride + 1] = 0;
                } else {
                    d[i * dstStride] = (s[i * srcStride] & 0x80) ? 1 : 0;
                }
            }
            break;
        case PlanOpKind::pointer:
            // A pointer means nothing outside this process: its place is
            // kept, its value never leaves and nothing from outside enters it.
            for (int64 i = 0; i < count; i++) memset(d + i * dstStride, 0, 4);
            break;
        }
    }
}

}  // namespace

void PlanWriteRun(const PlanOp *first, const PlanOp *end, uint8 *dst, int64 dstStride, const uint8 *src,
                  int64 srcStride, int64 count) {
    PlanRun<true>(first, end, dst, dstStride, src, srcStride, count);
}

void PlanReadRun(const PlanOp *first, const PlanOp *end, uint8 *dst, int64 dstStride, const uint8 *src,
                 int64 srcStride, int64 count) {
    PlanRun<false>(first, end, dst, dstStride, src, srcStride, count);
}

namespace {

// An array of count flat elements in either direction (kWrite: from memory
// to flattened bytes, else back), by the node's plan.
template <bool kWrite>
void PlanFlatArray(const FlatPlan &plan, const PlanNode &node, uint8 *dst, const uint8 *src, int64 count) {
    if (node.firstSeg == node.endSeg || count <= 0) return;
    if (const PlanOp *op = WholeValueOp(plan, node)) {
        SwapUnits(dst, src, count * op->count, op->kind == PlanOpKind::copy ? 1 : op->unit);
        return;
    }
    const PlanSeg &run = plan.segs[size_t(node.firstSeg)];
    const PlanOp *first = plan.ops.data() + run.firstOp, *end = plan.ops.data() + run.endOp;
    const int64 flat = node.fixedFlat, size = node.dataSize;
    const int64 dstStride = kWrite ? flat : size, srcStride = kWrite ? size : flat;
    int64 done = 0;
    if (node.shuffles && CanShuffle()) {
        if constexpr (kWrite) {
            done = ShuffleCount(count, size, flat);
            ShuffleOut(node, dst, src, done);
        } else {
            done = ShuffleIn(node, dst, src, count);
        }
    }
    for (; done < count; done += kBlock)
        PlanRun<kWrite>(first, end, dst + done * dstStride, dstStride, src + done * srcStride, srcStride,
                        std::min(kBlock, count - done));
}

}  // namespace

void PlanWriteFlatArray(const FlatPlan &plan, const PlanNode &node, uint8 *dst, const uint8 *src, int64 count) {
    PlanFlatArray<true>(plan, node, dst, src, count);
}

void PlanReadFlatArray(const FlatPlan &plan, const PlanNode &node, uint8 *dst, const uint8 *src, int64 count) {
    PlanFlatArray<false>(plan, node, dst, src, count);
}

}  // namespace flatten_detail
