// Copy plans of flattened data: a descriptor compiled once into the data
// offsets and byte swaps of its fields, so that the writer (flatten.cpp) and
// the reader (unflatten.cpp) handle arrays of clusters and deeply nested
// types without walking the descriptor again for every element and level.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "platform/manager.h"
#include "platform/numeric.h"
#include "types/typedesc.h"

namespace flatten_detail {

// Arrays of at least this many clusters are written and read through their
// element's plan; fewer are not worth looking it up.
constexpr int64 kPlanMinElements = 4;

// One step over the fields of a run that lie at fixed offsets both in memory
// and in flattened form.
enum class PlanOpKind : uint8 {
    swap,         // count units of unit bytes, each reversed
    copy,         // count bytes as they are
    oldBoolean,   // a boolean byte in memory, a 16-bit word flattened
    pointer,      // 4 bytes, written as zero, read as a null pointer
    enumeration,  // one unsigned number of unit bytes, clamped on reading
};
struct PlanOp {
    PlanOpKind kind;
    uint8 unit;
    int32 count;
    int32 data;    // offset in the value
    int32 flat;    // offset in the run's flattened bytes
    uint32 items;  // enumeration: the item count
};

// A scalar of a run, for reading it alone when its run's bytes are short.
struct PlanLeaf {
    int32 td;    // descriptor offset from the plan's root
    int32 data;  // offset in the value
};

enum class PlanSegKind : uint8 {
    run,     // fields at fixed offsets: ops and leaves
    string,  // a string handle (its length word, then its bytes)
    array,   // an array handle
    other,   // anything else (handles, paths, unions, views): the walkers
};
struct PlanSeg {
    PlanSegKind kind;
    int32 td = 0;    // descriptor offset from the plan's root (not a run)
    int32 data = 0;  // offset in the value (not a run)
    int32 firstOp = 0, endOp = 0;      // run
    int32 firstLeaf = 0, endLeaf = 0;  // run
    int32 flatBytes = 0;               // run
    int32 element = -1;  // array: the node of its cluster elements, else -1
    int32 eltOffset = 0, eltSize = 0;  // array: where elements start, their size
};

// A value made only of strings and runs whose fields are swapped or copied
// is also compiled into row steps, one per field, that the array loops run
// element after element without looking at segments or ops: a string, the
// start of a run, then the run's fields at offsets from its start.
enum class RowStepKind : uint8 { string, run, swap2, swap4, swap8, swap16, copy };
struct RowStep {
    RowStepKind kind;
    bool variable = false;  // string: no capacity bound
    int32 data = 0;         // offset in the value
    int32 flat = 0;         // field: offset from its run's start; run: its flattened bytes
    int32 bytes = 0;        // copy: the bytes copied; run: its field steps, which follow it
    int32 seg = 0;          // the segment the step belongs to
    int32 shuffle = -1;     // run: its RowShuffle, or -1 when its field steps move it
};

// A run of a row whose fields one byte shuffle moves, where the processor
// has one: out gives each byte of the 16 from the run's flattened start the
// byte of the 16 value bytes from window (0x80: none), in gives each of
// those value bytes its flattened byte, and fields marks the value bytes
// that reading writes. The 16 value bytes lie inside the value.
struct RowShuffle {
    alignas(16) uint8 out[16];
    alignas(16) uint8 in[16];
    alignas(16) uint8 fields[16];
    int32 window = 0;
};

// A type compiled: its value is a sequence of segments.
struct PlanNode {
    int32 firstSeg = 0, endSeg = 0;
    int32 firstStep = 0, endStep = 0;  // its row steps, when rows
    bool rows = false;
    int64 fixedFlat = -1;  // the flattened size of every value, or -1
    int64 fixedPart = 0;   // the bytes of its runs and of its strings' length words
    int32 dataSize = 0;
    bool flat = false;     // a single run (or none): no segment but runs
    // A flat node of at most 16 bytes both ways whose fields are only moved,
    // swapped or cleared is one byte shuffle per value: shuffleOut gives
    // each flattened byte its byte of the value (0x80: zero), shuffleIn
    // each byte of the value its flattened byte, and fieldBytes marks the
    // bytes of the value that reading writes (not its padding).
    bool shuffles = false;
    alignas(16) uint8 shuffleOut[16] = {};
    alignas(16) uint8 shuffleIn[16] = {};
    alignas(16) uint8 fieldBytes[16] = {};
};

struct FlatPlan {
    std::vector<PlanNode> nodes;  // node 0: the type the plan was made for
    std::vector<PlanSeg> segs;
    std::vector<PlanOp> ops;
    std::vector<PlanLeaf> leaves;
    std::vector<RowStep> steps;
    std::vector<RowShuffle> shuffles;
};

// The plan of the type td (typedefs looked through) in the given options and
// the current data alignment, made on first use and kept by the descriptor's
// bytes: equal descriptors share one plan, and a plan is never served for
// other bytes. Safe on any thread.
// Returns: null when plans are off or the type is not planned (its bytes
// cannot be told from its size word, or the alignment limit is not a power
// of two).
std::shared_ptr<const FlatPlan> FlatPlanFor(ConstTDPtr td, int32 options);

// The plan of td when it is a cluster (typedefs looked through), else null:
// the walker would measure a cluster's elements again at each level of
// nesting.
std::shared_ptr<const FlatPlan> ClusterPlanFor(ConstTDPtr td, int32 options);

// Plans on or off for the whole process (on at start): the walkers alone
// give the same bytes and serve as the reference of the plans' tests.
void SetFlatPlansEnabled(bool on);

// The run of one value (the values of clusters that hold strings come one
// at a time), when its ops only swap and copy: out from the value at src to
// the flattened bytes at dst, or in from the flattened bytes at src to the
// value at dst. Returns false, having done nothing, for other ops.
inline bool MoveOne(const PlanOp *first, const PlanOp *end, uint8 *dst, const uint8 *src, bool out) {
    for (const PlanOp *op = first; op != end; op++)
        if (op->kind != PlanOpKind::swap && op->kind != PlanOpKind::copy) return false;
    for (const PlanOp *op = first; op != end; op++) {
        uint8 *d = dst + (out ? op->flat : op->data);
        const uint8 *s = src + (out ? op->data : op->flat);
        if (op->kind == PlanOpKind::copy) {
            memcpy(d, s, size_t(op->count));
            continue;
        }
        for (int32 u = 0; u < op->count; u++, d += op->unit, s += op->unit) {
            switch (op->unit) {
            case 2: StoreNum<uint16>(d, __builtin_bswap16(LoadNum<uint16>(s))); break;
            case 4: StoreNum<uint32>(d, __builtin_bswap32(LoadNum<uint32>(s))); break;
            case 8: StoreNum<uint64>(d, __builtin_bswap64(LoadNum<uint64>(s))); break;
            default:
                for (int32 k = 0; k < 16; k++) d[k] = s[15 - k];
                break;
            }
        }
    }
    return true;
}

// Copies n >= 0 bytes between blocks that do not overlap; strings of a few
// dozen bytes in overlapping word moves, without a call.
inline void CopyShort(uint8 *dst, const uint8 *src, size_t n) {
    if (n > 32) {
        memcpy(dst, src, n);
    } else if (n >= 16) {
        uint8 a[16], b[16];
        memcpy(a, src, 16);
        memcpy(b, src + n - 16, 16);
        memcpy(dst, a, 16);
        memcpy(dst + n - 16, b, 16);
    } else if (n >= 8) {
        uint64 a = LoadNum<uint64>(src), b = LoadNum<uint64>(src + n - 8);
        StoreNum<uint64>(dst, a);
        StoreNum<uint64>(dst + n - 8, b);
    } else if (n >= 4) {
        uint32 a = LoadNum<uint32>(src), b = LoadNum<uint32>(src + n - 4);
        StoreNum<uint32>(dst, a);
        StoreNum<uint32>(dst + n - 4, b);
    } else {
        for (size_t i = 0; i < n; i++) dst[i] = src[i];
    }
}

// The field steps first..end of one run: out from the value at src to the
// run's flattened bytes at dst, else in from the flattened bytes at src to
// the value at dst.
template <bool kOut>
inline void MoveRowFields(const RowStep *first, const RowStep *end, uint8 *dst, const uint8 *src) {
    for (const RowStep *s = first; s != end; s++) {
        uint8 *d = dst + (kOut ? s->flat : s->data);
        const uint8 *from = src + (kOut ? s->data : s->flat);
        switch (s->kind) {
        case RowStepKind::swap2: StoreNum<uint16>(d, __builtin_bswap16(LoadNum<uint16>(from))); break;
        case RowStepKind::swap4: StoreNum<uint32>(d, __builtin_bswap32(LoadNum<uint32>(from))); break;
        case RowStepKind::swap8: StoreNum<uint64>(d, __builtin_bswap64(LoadNum<uint64>(from))); break;
        case RowStepKind::swap16: {
            uint64 lo = LoadNum<uint64>(from), hi = LoadNum<uint64>(from + 8);
            StoreNum<uint64>(d, __builtin_bswap64(hi));
            StoreNum<uint64>(d + 8, __builtin_bswap64(lo));
            break;
        }
        case RowStepKind::copy: memcpy(d, from, size_t(s->bytes)); break;
        case RowStepKind::string:
        case RowStepKind::run: break;  // not fields
        }
    }
}

// A run's shuffle, out: 16 bytes at dst (the run's flattened bytes, then
// bytes that later ones overwrite) from the value at value; in: the run's
// fields of the value at value from the 16 bytes at src, its other bytes
// kept.
void ShuffleRowRunOut(const RowShuffle &s, uint8 *dst, const uint8 *value);
void ShuffleRowRunIn(const RowShuffle &s, uint8 *value, const uint8 *src);

// Writes count values of a run (ops first..end) lying every srcStride bytes
// from src to flattened bytes every dstStride bytes from dst.
void PlanWriteRun(const PlanOp *first, const PlanOp *end, uint8 *dst, int64 dstStride, const uint8 *src,
                  int64 srcStride, int64 count);
// The reverse: reads count runs of flattened bytes into the values.
void PlanReadRun(const PlanOp *first, const PlanOp *end, uint8 *dst, int64 dstStride, const uint8 *src,
                 int64 srcStride, int64 count);

// Writes the count values of the flat node (one run) lying contiguously at
// src into dst.
void PlanWriteFlatArray(const FlatPlan &plan, const PlanNode &node, uint8 *dst, const uint8 *src, int64 count);
// Reads count values of the flat node from the flattened bytes at src into
// contiguous storage at dst.
void PlanReadFlatArray(const FlatPlan &plan, const PlanNode &node, uint8 *dst, const uint8 *src, int64 count);

}  // namespace flatten_detail
