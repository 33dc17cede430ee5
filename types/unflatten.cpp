// Reading flattened data: from bytes in memory (UnFlattenData and its front
// ends) and from a stream read through a callback (UnFlattenRead). Both
// readers share one walker over a byte source; the bytes are untrusted, so
// every count and length is checked against what can still be read before
// anything is allocated.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "types/datamgr.h"
#include "types/flatplan.h"
#include "types/flatten.h"
#include "types/flatten_internal.h"
#include "types/typeshooks.h"

static const char kDBSource[] = "unflatten";

using namespace flatten_detail;

namespace {

// Lengths up to this many bytes are read without first asking whether the
// file holds them: a failure costs at most this much memory.
constexpr int64 kCheckedReadLimit = 0xFFFFF;

// The default elements any read may write whatever its bytes, those it may
// write beyond them for each byte of its value (see Reader::ChargeDefaults),
// and a count of them far above any a read accepts.
constexpr int64 kDefaultsFree = int64(1) << 16;
constexpr int64 kDefaultsPerByte = 64;
constexpr int64 kDefaultsCap = int64(1) << 50;

// Where a reader takes its bytes from. Errors: mgErrArg for bytes that are
// short or malformed, mgErrEOF when a length reaches past the end of a file,
// or the stream's own error.
class Source {
public:
    virtual ~Source() = default;
    // Reads n bytes into buf, or skips them when buf is null.
    virtual MgErr Take(void *buf, int64 n) = 0;
    // Checks, before anything is allocated, that at least n more bytes can
    // be there.
    virtual MgErr Need(int64 n) = 0;
    // Need that asks a stream's file however few bytes n is.
    virtual MgErr Holds(int64 n) { return Need(n); }
    // The bytes taken so far.
    virtual int64 Taken() const = 0;
    // The next n bytes in place, taken; null when the source cannot lend
    // them (a stream) or has fewer.
    virtual const uint8 *Borrow(int64) { return nullptr; }
    // All bytes left in place (memory only; null otherwise), not taken.
    virtual const uint8 *Rest(int64 *left) {
        *left = 0;
        return nullptr;
    }
    // Puts back the last n (at most 2) bytes taken, which were bytes.
    virtual void PutBack(const uint8 *bytes, int32 n) = 0;
};

class MemorySource final : public Source {
public:
    MemorySource(const uint8 *bytes, int64 avail) : fBytes(bytes), fAvail(avail) {}
    MgErr Take(void *buf, int64 n) override {
        if (n < 0 || n > fAvail - fPos) return mgErrArg;
        if (buf && n) memcpy(buf, fBytes + fPos, size_t(n));
        fPos += n;
        return mgNoErr;
    }
    MgErr Need(int64 n) override { return n <= fAvail - fPos ? mgNoErr : mgErrArg; }
    const uint8 *Borrow(int64 n) override {
        if (n < 0 || n > fAvail - fPos) return nullptr;
        const uint8 *at = fBytes + fPos;
        fPos += n;
        return at;
    }
    const uint8 *Rest(int64 *left) override {
        *left = fAvail - fPos;
        return fBytes + fPos;
    }
    void PutBack(const uint8 *, int32 n) override { fPos -= n; }
    int64 Taken() const override { return fPos; }

private:
    const uint8 *fBytes;
    int64 fAvail;
    int64 fPos = 0;
};

class StreamSource final : public Source {
public:
    StreamSource(UnFlattenReadProc proc, File file) : fProc(proc), fFile(file) {}
    MgErr Take(void *buf, int64 n) override {
        fTaken += n;
        uint8 *out = static_cast<uint8 *>(buf);
        while (fPending && n > 0) {
            if (out) *out++ = fBack[2 - fPending];
            fPending--;
            n--;
        }
        while (n > 0) {
            int32 chunk = int32(std::min<int64>(n, 0x40000000));
            if (MgErr err = fProc(out, chunk, fFile)) return err;
            if (out) out += chunk;
            n -= chunk;
        }
        return mgNoErr;
    }
    MgErr Need(int64 n) override { return n - fPending <= kCheckedReadLimit ? mgNoErr : Holds(n); }
    MgErr Holds(int64 n) override {
        n -= fPending;
        if (n <= 0) return mgNoErr;
        if (n > INT32_MAX) return mgErrEOF;
        return gTypesHooks.checkEnoughBytesLeft(fFile, int32(n));
    }
    void PutBack(const uint8 *bytes, int32 n) override {
        QB_ASSERT(n <= 2 && fPending == 0);
        memcpy(fBack + 2 - n, bytes, size_t(n));
        fPending = n;
        fTaken -= n;
    }
    int64 Taken() const override { return fTaken; }

private:
    UnFlattenReadProc fProc;
    File fFile;
    uint8 fBack[2] = {};
    int32 fPending = 0;
    int64 fTaken = 0;
};

// True when the data of a union member starts with its int16 selector word,
// so that reading the member restores the selector the member was chosen by.
bool StartsWithSelector(ConstTDPtr td) {
    for (;;) {
        td = SkipTypeDefPtr(td);
        uint8 code = TDTypeCode(td);
        if (code == tdInt16 || code == tdUInt16) return true;
        if (code != tdCluster || TDReadI16(td, 4) < 1) return false;
        td = td + 6;
    }
}

// True when values of type td can be read: no view, sub-array or connector
// pane inside, and every union member starts with its selector.
bool Readable(ConstTDPtr td) {
    td = SkipTypeDefPtr(td);
    switch (TDTypeCode(td)) {
    case tdStringView:
    case tdSubArray:
    case tdConnPane:
        return false;
    case tdArray:
        return Readable(ArrayElement(td));
    case tdCluster:
    case tdUnion: {
        bool isUnion = TDTypeCode(td) == tdUnion;
        int32 count = TDReadI16(td, 4);
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) {
            if (!Readable(e)) return false;
            if (isUnion && !StartsWithSelector(e)) return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// The elements that the bounded and fixed arrays inside a value of type td
// hold in its default: an array's capacity times one and what each element
// holds, the sum over a cluster, the largest member of a union (a read may
// switch to any); saturated at kDefaultsCap.
int64 DefaultElements(ConstTDPtr td) {
    td = SkipTypeDefPtr(td);
    switch (TDTypeCode(td)) {
    case tdArray: {
        int32 capacityClass = BoundedOrFixedArrayType(td);
        if (capacityClass == kTDSizeVariable) return 0;
        if (capacityClass == kTDSizeFixedBit) return kDefaultsCap;
        int64 capacity = capacityClass & 0x7FFFFFFF;
        int64 each = 1 + DefaultElements(ArrayElement(td));
        if (capacity == 0) return 0;
        return each > kDefaultsCap / capacity ? kDefaultsCap : capacity * each;
    }
    case tdCluster:
    case tdUnion: {
        bool isUnion = TDTypeCode(td) == tdUnion;
        int32 count = TDReadI16(td, 4);
        int64 total = 0;
        ConstTDPtr e = td + 6;
        for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) {
            int64 n = DefaultElements(e);
            total = isUnion ? std::max(total, n) : std::min(kDefaultsCap, total + n);
        }
        return total;
    }
    default:
        return 0;
    }
}

// An enumeration at or above its item count becomes its last item.
void ClampEnum(ConstTDPtr td, uint8 *p, int32 size) { ClampEnumValue(p, size, uint16(TDReadI16(td, 4))); }

// A read that fails gives back the string handle it made for the slot at
// dst, so that storage that held none is left holding none.
MgErr Undo(bool created, uint8 *dst, MgErr err) {
    if (created) {
        DSDisposeHandle(LoadHandleSlot(dst));
        StoreHandleSlot(dst, nullptr);
    }
    return err;
}

// The same for an array of type td and everything its elements got.
MgErr UndoArray(bool created, ConstTDPtr td, uint8 *dst, MgErr err) {
    if (err && created) DeflateData(td, dst, dst + DataSize(td));
    return err;
}

class Reader {
public:
    Reader(Source &src, int32 options) : fSrc(src), fOptions(options) {}
    MgErr Value(ConstTDPtr td, uint8 *dst);

private:
    MgErr ScalarValue(ConstTDPtr td, Scalar s, uint8 *dst);
    MgErr String(ConstTDPtr td, uint8 *dst);
    MgErr Handle(uint8 *dst);
    MgErr Path(uint8 *dst);
    MgErr Array(ConstTDPtr td, uint8 *dst);
    MgErr Elements(ConstTDPtr elt, UHandle h, int32 offset, int64 count, const int32 *sizes, int32 n);
    MgErr PlannedElements(const FlatPlan &plan, ConstTDPtr root, UHandle h, int32 offset, int64 count);
    MgErr PlannedValue(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, uint8 *dst, int32 fromSeg);
    MgErr RowElements(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, UHandle h, int32 offset,
                      int64 count);
    MgErr DimensionWise(ConstTDPtr elt, UHandle h, int32 offset, int32 n, const int32 *in, const int32 *out);
    MgErr Cluster(ConstTDPtr td, uint8 *dst);
    MgErr Union(ConstTDPtr td, uint8 *dst);
    MgErr ReadLength(int32 *n);
    MgErr ChargeDefaults(int64 count, ConstTDPtr elt);

    Source &fSrc;
    int32 fOptions;
    int64 fDefaults = 0;  // default elements charged so far
};

MgErr Reader::ReadLength(int32 *n) {
    uint8 word[4];
    if (MgErr err = fSrc.Take(word, 4)) return err;
    *n = LoadBE32(word);
    return *n < 0 ? mgErrArg : mgNoErr;
}

// The elements an array read adds are cleared storage, and each gets the
// defaults of the bounded and fixed arrays inside it as it is read: work that
// no byte stands for, which a claimed count would multiply. Before the array
// is sized, the default elements of its count new elements are charged to the
// bytes of the whole value (taken and still to come): past the first
// kDefaultsFree of the whole read, which any value may have, one byte for
// every kDefaultsPerByte of them, so that the work of a read stays in
// proportion to its bytes while a small value with large empty bounded
// arrays still reads.
// Returns: mgNoErr; the source's error when the bytes cannot back the charge.
MgErr Reader::ChargeDefaults(int64 count, ConstTDPtr elt) {
    int64 each = DefaultElements(elt);
    if (count <= 0 || each == 0) return mgNoErr;
    int64 added = each > kDefaultsCap / count ? kDefaultsCap : count * each;
    fDefaults = std::min(kDefaultsCap, fDefaults + added);
    if (fDefaults <= kDefaultsFree) return mgNoErr;
    return fSrc.Holds((fDefaults - kDefaultsFree + kDefaultsPerByte - 1) / kDefaultsPerByte - fSrc.Taken());
}

MgErr Reader::ScalarValue(ConstTDPtr td, Scalar s, uint8 *dst) {
    switch (s.kind) {
    case ScalarKind::boolean:
        if (OldForm(fOptions)) {
            uint8 word[2];
            MgErr err = fSrc.Take(word, 2);
            if (dst) *dst = !err && (word[0] & 0x80) ? 1 : 0;
            return err;
        }
        break;
    case ScalarKind::pointer: {
        // Nothing from outside enters a pointer slot.
        MgErr err = fSrc.Take(nullptr, 4);
        if (dst) StoreI32(dst, 0);
        return err;
    }
    default:
        break;
    }
    if (!dst) return fSrc.Take(nullptr, s.size);
    if (MgErr err = fSrc.Take(dst, s.size)) {
        memset(dst, 0, size_t(s.size));
        return err;
    }
    if (s.unit > 1) SwapUnits(dst, dst, s.size / s.unit, s.unit);
    if (s.kind == ScalarKind::enumeration) ClampEnum(td, dst, s.size);
    return mgNoErr;
}

MgErr Reader::String(ConstTDPtr td, uint8 *dst) {
    int32 n = 0;
    if (MgErr err = ReadLength(&n)) return err;
    if (MgErr err = fSrc.Need(n)) return err;
    if (!dst) return fSrc.Take(nullptr, n);
    int32 sizeCode = TDReadI32(td, 4);
    UHandle h = LoadHandleSlot(dst);
    if (sizeCode == kTDSizeVariable) {
        if (n >= kArrayByteLimit) return mgErrMemFull;
        bool created = !h;
        if (created) {
            h = DSNewHClr(4 + n);
            if (!h) return mgErrMemFull;
            StoreHandleSlot(dst, h);
        } else if (DSSetHSzClr(h, 4 + n)) {
            return mgErrMemFull;
        }
        StoreI32(*h, 0);
        if (MgErr err = fSrc.Take(*h + 4, n)) return Undo(created, dst, err);
        StoreI32(*h, n);
        return mgNoErr;
    }
    int32 capacity = sizeCode & 0x7FFFFFFF;
    bool created = !h;
    if (created) {
        if (capacity >= kArrayByteLimit) return mgErrMemFull;
        h = DSNewHClr(4 + capacity);
        if (!h) return mgErrMemFull;
        StoreHandleSlot(dst, h);
    } else if (DSGetHandleSize(h) != 4 + capacity) {
        return mgErrMemFull;  // the storage does not have the type's capacity
    }
    int32 kept = std::min(n, capacity);
    StoreI32(*h, 0);
    MgErr err = fSrc.Take(*h + 4, kept);
    if (!err) err = fSrc.Take(nullptr, n - kept);
    if (err) return Undo(created, dst, err);
    if (TDSizeCodeIsFixed(sizeCode)) {
        ClearMem(*h + 4 + kept, capacity - kept);
        StoreI32(*h, capacity);
    } else {
        StoreI32(*h, kept);
    }
    return mgNoErr;
}

MgErr Reader::Handle(uint8 *dst) {
    int32 n = 0;
    if (MgErr err = ReadLength(&n)) return err;
    if (MgErr err = fSrc.Need(n)) return err;
    if (!dst) return fSrc.Take(nullptr, n);
    if (n >= kArrayByteLimit) return mgErrMemFull;
    UHandle h = LoadHandleSlot(dst);
    bool created = !h;
    if (created) {
        h = AZNewHClr(n);
        if (!h) return mgErrMemFull;
        StoreHandleSlot(dst, h);
    } else if (AZSetHSzClr(h, n)) {
        return mgErrMemFull;
    }
    MgErr err = fSrc.Take(*h, n);
    if (err && created) {
        AZDisposeHandle(h);
        StoreHandleSlot(dst, nullptr);
    }
    return err;
}

MgErr Reader::Path(uint8 *dst) {
    // The record is gathered whole (from memory in place, from a stream into
    // a buffer) and read by the path manager, which checks its form.
    int64 left = 0;
    const uint8 *record = fSrc.Rest(&left);
    std::vector<uint8> gathered;
    if (!record) {
        gathered.resize(8);
        if (MgErr err = fSrc.Take(gathered.data(), 8)) return err;
        if (memcmp(gathered.data(), "PTH0", 4) != 0) return mgErrArg;
        int32 n = LoadBE32(gathered.data() + 4);
        if (n < 0) return mgErrArg;
        // A value read into its place needs a path block (its int16 type and
        // count at least); a record too short for one is only skipped.
        constexpr int32 kPathBlockMin = 4;
        if (dst && n < kPathBlockMin) return mgErrArg;
        int32 rest = n == 0 ? 4 : n;  // a null path carries a zero word
        if (MgErr err = fSrc.Need(rest)) return err;
        if (rest >= kArrayByteLimit) return mgErrMemFull;
        gathered.resize(size_t(8 + rest));
        if (MgErr err = fSrc.Take(gathered.data() + 8, rest)) return err;
        record = gathered.data();
        left = int64(gathered.size());
    }
    int32 avail = int32(std::min<int64>(left, INT32_MAX - 1));
    FPath path = nullptr;
    int32 used = FUnFlattenPath2(record, &path, avail);
    if (used > avail) return mgErrArg;
    if (gathered.empty()) fSrc.Take(nullptr, used);
    else if (used != int32(gathered.size())) {
        if (path) FDisposePath(path);
        return mgErrArg;
    }
    if (!dst) {
        if (path) FDisposePath(path);
        return mgNoErr;
    }
    FPath old = reinterpret_cast<FPath>(LoadHandleSlot(dst));
    if (!path) {
        // A null path read into a path that exists leaves it not a path,
        // as copying a null path does.
        if (old && !FNotAPath(old)) return mgErrMemFull;
        return mgNoErr;
    }
    if (old) {
        MgErr err = FPathCpy(old, path);
        FDisposePath(path);
        return err ? mgErrMemFull : mgNoErr;
    }
    StoreHandleSlot(dst, reinterpret_cast<UHandle>(path));
    return mgNoErr;
}

// Reads count elements of type elt into the array handle h from byte offset
// on (or skips them when h is null); sizes are the array's n dimension sizes.
MgErr Reader::Elements(ConstTDPtr elt, UHandle h, int32 offset, int64 count, const int32 *sizes, int32 n) {
    ConstTDPtr inner = SkipTypeDefPtr(elt);
    Scalar s = ScalarOf(inner);
    if (s.kind == ScalarKind::boolean && OldForm(fOptions)) {
        // count booleans packed in words, each run of the last size starting
        // a new word.
        int32 runLength = sizes[n - 1];
        int64 words = count ? int64(NArrayBinwds(n, sizes)) : 0;
        if (!h || count == 0) return fSrc.Take(nullptr, 2 * words);
        std::vector<uint8> packed(size_t(2 * words));
        if (MgErr err = fSrc.Take(packed.data(), 2 * words)) return err;
        int64 perRun = (int64(runLength) + 15) / 16;
        UPtr out = *h + offset;
        for (int64 i = 0; i < count; i++) {
            int64 run = i / runLength, k = i % runLength;
            const uint8 *w = packed.data() + 2 * (run * perRun + k / 16);
            uint16 word = uint16(w[0] << 8 | w[1]);
            out[i] = (word & (kOldTrue >> (k % 16))) ? 1 : 0;
        }
        return mgNoErr;
    }
    bool flatRun = s.kind == ScalarKind::plain || s.kind == ScalarKind::enumeration ||
                   s.kind == ScalarKind::boolean;
    if (flatRun) {
        int64 bytes = count * s.size;
        if (!h) return fSrc.Take(nullptr, bytes);
        UPtr out = *h + offset;
        if (const uint8 *in = fSrc.Borrow(bytes)) {
            SwapUnits(out, in, bytes / s.unit, s.unit);
        } else {
            if (MgErr err = fSrc.Take(out, bytes)) return err;
            SwapUnits(out, out, bytes / s.unit, s.unit);
        }
        if (s.kind == ScalarKind::enumeration)
            for (int64 i = 0; i < count; i++) ClampEnum(inner, out + i * s.size, s.size);
        return mgNoErr;
    }
    if (FixedFlatSize(elt, fOptions) == 0) return mgNoErr;
    if (h && count >= kPlanMinElements)
        if (std::shared_ptr<const FlatPlan> plan = ClusterPlanFor(inner, fOptions))
            return PlannedElements(*plan, inner, h, offset, count);
    int32 size = DataSize(elt);
    for (int64 i = 0; i < count; i++)
        if (MgErr err = Value(elt, h ? *h + offset + i * size : nullptr)) return err;
    return mgNoErr;
}

// Reads count clusters of a plan into the array handle h from byte offset on:
// flat clusters whose bytes are all there in one pass, others segment by
// segment.
MgErr Reader::PlannedElements(const FlatPlan &plan, ConstTDPtr root, UHandle h, int32 offset, int64 count) {
    const PlanNode &node = plan.nodes[0];
    if (node.flat)
        if (const uint8 *in = fSrc.Borrow(count * node.fixedFlat)) {
            PlanReadFlatArray(plan, node, *h + offset, in, count);
            return mgNoErr;
        }
    if (node.rows) return RowElements(plan, node, root, h, offset, count);
    for (int64 i = 0; i < count; i++)
        if (MgErr err = PlannedValue(plan, node, root, *h + offset + i * node.dataSize, node.firstSeg)) return err;
    return mgNoErr;
}

// Reads count values of a node with row steps into the array handle h from
// byte offset on, straight from the bytes of a memory source: each run whose
// bytes are there and each unbounded string whose length word and bytes are
// there, value after value. The first step that is not (a short or
// malformed read, a bounded string, a stream) gives the rest of its value
// to PlannedValue, which reads or fails as the walker does.
MgErr Reader::RowElements(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, UHandle h, int32 offset,
                          int64 count) {
    const RowStep *first = plan.steps.data() + node.firstStep, *end = plan.steps.data() + node.endStep;
    int64 left = 0, pos = 0;
    const uint8 *in = fSrc.Rest(&left);
    for (int64 i = 0; i < count; i++) {
        uint8 *dst = *h + offset + i * node.dataSize;
        const RowStep *s = first;
        for (; in && s != end; s++) {
            if (s->kind == RowStepKind::run) {
                if (left - pos < s->flat) break;
                if (s->shuffle >= 0 && left - pos >= 16)
                    ShuffleRowRunIn(plan.shuffles[size_t(s->shuffle)], dst, in + pos);
                else
                    MoveRowFields<false>(s + 1, s + 1 + s->bytes, dst, in + pos);
                pos += s->flat;
                s += s->bytes;
                continue;
            }
            // As String reads an unbounded string: a new handle for a slot
            // that holds none, else the slot's handle resized.
            if (!s->variable || left - pos < 4) break;
            int32 n = LoadBE32(in + pos);
            if (n < 0 || n > left - pos - 4 || n >= kArrayByteLimit) break;
            uint8 *slot = dst + s->data;
            UHandle str = LoadHandleSlot(slot);
            if (!str) {
                str = DSNewHClr(4 + n);
                if (str) StoreHandleSlot(slot, str);
            } else if (DSGetHandleSize(str) != 4 + n && DSSetHSzClr(str, 4 + n)) {
                // A string read again into the same storage mostly keeps its
                // length: its handle is resized only when it must be.
                str = nullptr;
            }
            if (!str) {
                fSrc.Take(nullptr, pos + 4);
                return mgErrMemFull;
            }
            CopyShort(*str + 4, in + pos + 4, size_t(n));
            StoreI32(*str, n);
            pos += 4 + n;
        }
        if (s == end) continue;
        if (in) fSrc.Take(nullptr, pos);
        if (MgErr err = PlannedValue(plan, node, root, dst, s->seg)) return err;
        pos = 0;
        in = fSrc.Rest(&left);
    }
    if (in) fSrc.Take(nullptr, pos);
    return mgNoErr;
}

// Reads one value of a plan node into dst from its segment fromSeg on: a run
// whose bytes are there through its ops, one that is short (or a stream's)
// field by field, so that it fails where the walker would; the other
// segments through Value.
MgErr Reader::PlannedValue(const FlatPlan &plan, const PlanNode &node, ConstTDPtr root, uint8 *dst, int32 fromSeg) {
    for (int32 i = fromSeg; i < node.endSeg; i++) {
        const PlanSeg &seg = plan.segs[size_t(i)];
        if (seg.kind != PlanSegKind::run) {
            // The segment's descriptor has its typedefs looked through.
            ConstTDPtr td = root + seg.td;
            MgErr err = seg.kind == PlanSegKind::string  ? String(td, dst + seg.data)
                        : seg.kind == PlanSegKind::array ? Array(td, dst + seg.data)
                                                         : Value(td, dst + seg.data);
            if (err) return err;
            continue;
        }
        if (const uint8 *in = fSrc.Borrow(seg.flatBytes)) {
            if (!MoveOne(plan.ops.data() + seg.firstOp, plan.ops.data() + seg.endOp, dst, in, false))
                PlanReadRun(plan.ops.data() + seg.firstOp, plan.ops.data() + seg.endOp, dst, 0, in, 0, 1);
            continue;
        }
        for (int32 k = seg.firstLeaf; k < seg.endLeaf; k++) {
            const PlanLeaf &leaf = plan.leaves[size_t(k)];
            if (MgErr err = Value(root + leaf.td, dst + leaf.data)) return err;
        }
    }
    return mgNoErr;
}

// Reads the elements of incoming sizes in into the array h whose sizes
// become out: each incoming element inside out goes to its place, the others
// are skipped, and the places outside in get their default.
MgErr Reader::DimensionWise(ConstTDPtr elt, UHandle h, int32 offset, int32 n, const int32 *in,
                            const int32 *out) {
    int32 size = DataSize(elt);
    int32 incoming = NArrayElts(n, in), kept = NArrayElts(n, out);
    if (size == 0) {
        // Elements of no bytes hold nothing to read, skip or reset.
        if (h) MoveBlock(out, *h, 4 * n);
        return mgNoErr;
    }
    std::vector<int64> stride(size_t(n), 1);
    for (int32 k = n - 2; k >= 0; k--) stride[size_t(k)] = stride[size_t(k + 1)] * out[k + 1];
    Scalar s = ScalarOf(SkipTypeDefPtr(elt));
    bool packed = s.kind == ScalarKind::boolean && OldForm(fOptions);
    std::vector<uint8> bools;
    if (packed) {
        // Unpacked first into one byte per boolean, then placed like any
        // element.
        UHandle scratch = DSNewHClr(std::max(incoming, 1));
        if (!scratch) return mgErrMemFull;
        MgErr err = Elements(elt, scratch, 0, incoming, in, n);
        if (!err) bools.assign(*scratch, *scratch + incoming);
        DSDisposeHandle(scratch);
        if (err) return err;
    } else if (FixedFlatSize(elt, fOptions) == 0) {
        incoming = 0;  // nothing to read for any element
    }
    std::vector<int32> index(size_t(n), 0);
    for (int64 i = 0; i < incoming; i++) {
        bool inside = h != nullptr;
        int64 place = 0;
        for (int32 k = 0; k < n && inside; k++) {
            if (index[size_t(k)] >= out[k]) inside = false;
            place += index[size_t(k)] * stride[size_t(k)];
        }
        uint8 *at = inside ? *h + offset + place * size : nullptr;
        if (packed) {
            if (at) *at = bools[size_t(i)];
        } else if (MgErr err = Value(elt, at)) {
            return err;
        }
        for (int32 k = n - 1; k >= 0; k--) {
            if (++index[size_t(k)] < in[k]) break;
            index[size_t(k)] = 0;
        }
    }
    if (!h) return mgNoErr;
    std::fill(index.begin(), index.end(), 0);
    for (int32 i = 0; i < kept; i++) {
        bool outside = false;
        for (int32 k = 0; k < n; k++) outside = outside || index[size_t(k)] >= in[k];
        if (outside)
            if (MgErr err = ResetToDefaultData(elt, *h + offset + int64(i) * size)) return err;
        for (int32 k = n - 1; k >= 0; k--) {
            if (++index[size_t(k)] < out[k]) break;
            index[size_t(k)] = 0;
        }
    }
    MoveBlock(out, *h, 4 * n);
    return mgNoErr;
}

MgErr Reader::Array(ConstTDPtr td, uint8 *dst) {
    int32 n = ArrayDims(td);
    ConstTDPtr elt = ArrayElement(td);
    uint8 eltCode = TDTypeCode(SkipTypeDefPtr(elt));
    std::vector<int32> sizes(static_cast<size_t>(n));
    {
        std::vector<uint8> words(size_t(4 * n));
        if (MgErr err = fSrc.Take(words.data(), 4 * n)) return err;
        for (int32 i = 0; i < n; i++) sizes[size_t(i)] = LoadBE32(words.data() + 4 * i);
    }
    int32 product = NArrayElts(n, sizes.data());
    if (product < 0) return mgErrArg;
    // Booleans kept packed in memory (tdBooleanOld) are read as their words;
    // tdBoolean in the old form arrives packed and is spread out.
    bool packedInMemory = eltCode == tdBooleanOld;
    bool packedOnly = eltCode == tdBoolean && OldForm(fOptions);
    int64 count = product, least;
    if (packedInMemory || packedOnly) {
        int32 words = NArrayBinwds(n, sizes.data());
        if (words < 0) return mgErrArg;
        if (packedInMemory) count = words;
        least = 2 * int64(words);
    } else {
        least = int64(product) * LeastFlatSize(elt, fOptions);
    }
    if (MgErr err = fSrc.Need(least)) return err;

    int32 capacityClass = BoundedOrFixedArrayType(td);
    if (capacityClass == kTDSizeFixedBit) return mgErrArg;
    int32 offset = AlignDatum(elt, 4 * n), size = DataSize(elt);
    if (!dst) return Elements(elt, nullptr, offset, count, sizes.data(), n);

    bool created = LoadHandleSlot(dst) == nullptr;
    if (capacityClass == kTDSizeVariable) {
        // Only the elements past those the storage holds are new.
        UHandle old = LoadHandleSlot(dst);
        int32 held = old && DSGetHandleSize(old) >= 4 * n ? NArrayElts(n, reinterpret_cast<const int32 *>(*old)) : 0;
        if (MgErr err = ChargeDefaults(count - std::max(held, 0), elt)) return err;
        if (MgErr err = SetArraySizeFromTDPtr(elt, n, dst, int32(count))) return err == mgErrArg ? err : mgErrMemFull;
        UHandle h = LoadHandleSlot(dst);
        if (!h) return mgErrMemFull;
        MoveBlock(sizes.data(), *h, 4 * n);
        return UndoArray(created, td, dst, Elements(elt, h, offset, count, sizes.data(), n));
    }

    // A bounded or fixed array keeps its capacity: the storage must hold
    // exactly that many elements.
    int32 capacity = capacityClass & 0x7FFFFFFF;
    UHandle h = LoadHandleSlot(dst);
    if (!h && capacity > 0) {
        // Storage not yet inflated (an element added by a resize) gets the
        // default array of the type's capacity.
        if (MgErr err = InflateDefData(td, dst)) return err;
        h = LoadHandleSlot(dst);
    }
    int32 room = 0;
    if (h) {
        int32 bytes = DSGetHandleSize(h) - offset;
        room = bytes < 0 ? -1 : size > 0 ? bytes / size : capacity;
    }
    if (room != capacity) return UndoArray(created, td, dst, mgErrMemFull);
    std::vector<int32> kept(static_cast<size_t>(n));
    bool same = true;
    for (int32 i = 0; i < n; i++) {
        int32 sizeCode = DimSizeCode(td, i);
        kept[size_t(i)] = TDSizeCodeIsFixed(sizeCode) ? sizeCode & 0x7FFFFFFF : std::min(sizeCode, sizes[size_t(i)]);
        same = same && kept[size_t(i)] == sizes[size_t(i)];
    }
    if (same) {
        if (h) MoveBlock(sizes.data(), *h, 4 * n);
        return UndoArray(created, td, dst, Elements(elt, h, offset, count, sizes.data(), n));
    }
    // Packed words of runs that change length cannot be placed one by one.
    if (packedInMemory) return UndoArray(created, td, dst, mgErrArg);
    return UndoArray(created, td, dst, DimensionWise(elt, h, offset, n, sizes.data(), kept.data()));
}

MgErr Reader::Cluster(ConstTDPtr td, uint8 *dst) {
    int32 count = TDReadI16(td, 4), offset = 0;
    ConstTDPtr e = td + 6;
    for (int32 i = 0; i < count; i++, e = NextTDPtr(e)) {
        offset = AlignDatum(e, offset);
        if (MgErr err = Value(e, dst ? dst + offset : nullptr)) return err;
        offset += DataSize(e);
    }
    return mgNoErr;
}

MgErr Reader::Union(ConstTDPtr td, uint8 *dst) {
    // The selector is the member's own first word: it is read, the member
    // chosen, and the member read from the same place.
    uint8 word[2];
    if (MgErr err = fSrc.Take(word, 2)) return err;
    int32 selector = LoadBE16(word);
    int32 count = TDReadI16(td, 4);
    // The writer writes nothing for a selector outside the members, so no
    // well-formed bytes hold one.
    if (selector < 0 || selector >= count) return mgErrArg;
    fSrc.PutBack(word, 2);
    ConstTDPtr member = NthTDPtr(td, selector);
    if (dst && LoadNum<int16>(dst) != selector && DataShape(td) != 0) {
        // Another member's storage is freed first, so that none of its
        // handles is taken for one of the new member.
        int32 size = DataSize(td);
        DeflateData(td, dst, dst + size);
        ClearMem(dst, size);
        if (MgErr err = InflateDefData(member, dst)) return err;
    }
    return Value(member, dst);
}

MgErr Reader::Value(ConstTDPtr td, uint8 *dst) {
    td = SkipTypeDefPtr(td);
    Scalar s = ScalarOf(td);
    if (s.kind != ScalarKind::none) return ScalarValue(td, s, dst);
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
        return String(td, dst);
    case tdHandle:
        return Handle(dst);
    case tdPath:
        return Path(dst);
    case tdArray:
        return Array(td, dst);
    case tdCluster:
        return Cluster(td, dst);
    case tdUnion:
        return Union(td, dst);
    default:  // views, sub-arrays, connector panes: refused before reading
        return mgErrArg;
    }
}

int32 ByteHandleSize(UHandle h) { return IsAZHandle(h) ? AZGetHandleSize(h) : DSGetHandleSize(h); }

// The count that tells a caller of the memory reader that it failed.
int32 Failed(int32 remaining) { return remaining == INT32_MAX ? INT32_MAX : remaining + 1; }

void Empty(ConstTDPtr td, UPtr dst) {
    if (dst) DeflateSubData(td, dst, dst + DataSize(td));
}

}  // namespace

extern "C" {

int32 UnFlattenData(UHandle h, int32 pos, ConstTDPtr td, UPtr dst, int32 remaining, int32 options) {
    if (!h || !td || pos < 0 || remaining < 0) return Failed(remaining);
    int32 size = ByteHandleSize(h);
    if (pos > size || !Readable(td)) return Failed(remaining);
    MemorySource src(*h + pos, std::min(remaining, size - pos));
    Reader reader(src, options);
    if (reader.Value(td, dst) != mgNoErr) return Failed(remaining);
    return int32(src.Taken());
}

int32 UnFlatten(UHandle h, int32 pos, ConstTDPtr td, UPtr dst, int32 remaining, int32 options) {
    int32 taken = UnFlattenData(h, pos, td, dst, remaining, options);
    if (taken > remaining || (remaining == INT32_MAX && taken == INT32_MAX))
        if (td && Readable(td)) Empty(td, dst);
    return taken;
}

MgErr UnFlattenQBStr(UHandle str, ConstTDPtr td, UPtr dst, int32 options) {
    if (!str || !td) return mgErrArg;
    int32 length = DSGetHandleSize(str) >= 4 ? LoadI32(*str) : -1;
    if (length < 0) {
        if (Readable(td)) Empty(td, dst);
        return mgErrArg;
    }
    int32 taken = UnFlatten(str, 4, td, dst, length, options);
    return taken > length || (length == INT32_MAX && taken == INT32_MAX) ? mgErrArg : mgNoErr;
}

MgErr UnFlattenRead(ConstTDPtr td, UPtr dst, UnFlattenReadProc proc, File file, int32 options) {
    if (!td || !proc || !Readable(td)) return mgErrArg;
    StreamSource src(proc, file);
    Reader reader(src, options);
    MgErr err = reader.Value(td, dst);
    if (err) Empty(td, dst);
    return err;
}

MgErr UnFlattenQBStr_Old(UHandle str, UHandle tdh, int32 tdOffset, UPtr dst) {
    if (!tdh) return mgErrArg;
    return UnFlattenQBStr(str, *tdh + tdOffset, dst, 0);
}

int32 UnFlatten_Old(UHandle h, int32 pos, UHandle tdh, int32 tdOffset, UPtr dst, int32 remaining) {
    if (!tdh) return Failed(remaining);
    return UnFlatten(h, pos, *tdh + tdOffset, dst, remaining, 0);
}

MgErr UnFlattenQBStrConvert_Old(UHandle str, UHandle tdh, int32 tdOffset, UPtr dst, int32 flags) {
    if (!tdh) return mgErrArg;
    return UnFlattenQBStr(str, *tdh + tdOffset, dst, (flags & kFlatConvertOldFormFlag) ? kFlatOldForm : 0);
}

}  // extern "C"
