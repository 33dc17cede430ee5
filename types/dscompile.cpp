// The data-space builder (gCompile): appends entries to a VI's data space
// and data-space type while the VI exists, and builds the cluster
// descriptors of the entries the panel classes append. Used by DoAllocDef
// and the AllocDef methods of the panel classes, on the user-interface
// thread only.
#include "types/dscompile.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"

static const char kDBSource[] = "dscompile";

namespace {

// What the builder had made completely when it opened or last appended
// an entry: a failed growth falls back to it when the builder closes, so
// that the data space and its type never claim an entry whose descriptor
// was not copied or whose data was not made.
struct Committed {
    int32 dataEnd;
    int32 typeEnd;
    int32 lastElement;
    int16 nElements;
};
Committed gCommitted;

// The element count word of a cluster descriptor.
constexpr int32 kClusterCountAt = 4;
constexpr int32 kClusterFirstAt = 6;

void ResetBuilder() {
    gCompile = DSCompileRec{};
    gCompile.alignLimit = kDSCompileAlignLimit;
    gCommitted = Committed{};
}

void Commit() {
    gCommitted = Committed{gCompile.dataEnd, gCompile.typeEnd, gCompile.lastElement, gCompile.nElements};
}

// (needed + the growth step) rounded down to the alignment limit; 0 when
// that passes what a handle may hold.
int32 GrownCapacity(int64 needed) {
    int64 capacity = needed + kDSCompileGrowStep;
    const int64 limit = gCompile.alignLimit > 1 ? gCompile.alignLimit : 1;
    capacity -= capacity % limit;
    return capacity < kArrayByteLimit ? int32(capacity) : 0;
}

// Grows h (with cleared bytes) so that it holds needed bytes, keeping
// *capacity up to date. Returns false when it cannot.
bool Reserve(UHandle h, int32 *capacity, int64 needed) {
    if (needed <= *capacity) return true;
    int32 grown = GrownCapacity(needed);
    if (grown == 0 || DSSetHSzClr(h, grown) != mgNoErr) return false;
    *capacity = grown;
    return true;
}

// The size of a handle of either zone; -1 for no handle in use.
int32 AnyHandleSize(UHandle h) {
    if (IsAZHandle(h)) return AZGetHandleSize(h);
    return DSCheckHandle(h) == mgNoErr ? DSGetHandleSize(h) : -1;
}

// Whether the address p lies inside the block of h (h may be null).
bool Inside(ConstTDPtr p, UHandle h) {
    if (!h || !*h) return false;
    const uint8 *start = *h;
    return p >= start && p < start + DSGetHandleSize(h);
}

void SetFlag(TDPtr td, uint16 flag, bool on) {
    const uint8 bit = uint8(flag >> 8);
    td[2] = on ? uint8(td[2] | bit) : uint8(td[2] & ~bit);
}

// Writes the type's size word and element count.
void WriteTypeHead(TDPtr type, int32 typeEnd, int16 nElements) {
    SetDSTypeSize(type, typeEnd);
    type[kClusterCountAt] = uint8(uint16(nElements) >> 8);
    type[kClusterCountAt + 1] = uint8(nElements);
}

// ---- Descriptor images ----

// A descriptor image being written, big-endian words appended in order.
class TDWriter {
public:
    void Word(int32 v) {
        fBytes.push_back(uint8(v >> 8));
        fBytes.push_back(uint8(v));
    }
    void Long(int32 v) {
        Word(int32(uint32(v) >> 16));
        Word(v & 0xFFFF);
    }
    void Append(const uint8 *p, int32 n) { fBytes.insert(fBytes.end(), p, p + n); }
    // A Pascal string, and a zero pad byte when its length makes it odd.
    void Label(const uint8 *pstr) {
        Append(pstr, 1 + pstr[0]);
        if (fBytes.size() & 1) fBytes.push_back(0);
    }
    void Label(const char *text) {
        uint8 p[256];
        p[0] = uint8(strlen(text));
        memcpy(p + 1, text, p[0]);
        Label(p);
    }
    // Starts a descriptor: a placeholder size word and the code word.
    int32 Begin(int32 codeWord) {
        int32 at = Size();
        Word(0);
        Word(codeWord);
        return at;
    }
    // Ends the descriptor begun at at: its size word.
    void End(int32 at) {
        int32 size = Size() - at;
        fBytes[size_t(at)] = uint8(size >> 8);
        fBytes[size_t(at) + 1] = uint8(size);
    }
    int32 Size() const { return int32(fBytes.size()); }
    uint8 *At(int32 offset) { return fBytes.data() + offset; }
    // A new AZ handle of the image; null when memory is full or the image
    // passes the descriptor limit.
    UHandle ToHandle() const {
        if (fBytes.empty() || fBytes.size() > size_t(kTDMaxSize)) return nullptr;
        UHandle h = nullptr;
        if (AZPtrToHand(fBytes.data(), &h, int32(fBytes.size())) != mgNoErr) return nullptr;
        return h;
    }

private:
    std::vector<uint8> fBytes;
};

constexpr int32 kUInt32Labelled = int32(tdLabelFlag) | tdUInt32;

// One of the five value slots of a DS area: the bare type (its labels
// removed), kept from shrinking, labelled with a three-letter name.
void AppendValueSlot(TDWriter &image, const std::vector<uint8> &bare, const char *name, uint16 extraFlags) {
    const int32 at = image.Size();
    image.Append(bare.data(), int32(bare.size()));
    SetFlag(image.At(at), tdLabelFlag | tdNoShrinkMask | extraFlags, true);
    image.Label(name);
    image.End(at);
}

}  // namespace

extern "C" {

void SetUpDSGlobals(UHandle vi) {
    if (gCompile.open) {
        QB_ASSERT(!"SetUpDSGlobals: the builder is open");
        return;
    }
    ResetBuilder();
    UHandle ds = gDSHost.viDataSpace(vi);
    UHandle type = gDSHost.viDSType(vi);
    const DSLayout &layout = gDSLayout;
    if (!ds || !*ds || !type || !*type || layout.headerSize <= 0) {
        QB_ASSERT(!"SetUpDSGlobals: the VI has no data space or type");
        return;
    }
    const int32 dataSize = DSGetHandleSize(ds), typeSize = DSGetHandleSize(type);
    if (dataSize < layout.headerSize || typeSize < kClusterFirstAt) {
        QB_ASSERT(!"SetUpDSGlobals: the data space or its type is shorter than its head");
        return;
    }
    gCompile.dataSpace = gCompile.keptDataSpace = ds;
    gCompile.dsType = gCompile.keptDSType = type;
    gCompile.dataCapacity = dataSize;
    gCompile.typeCapacity = typeSize;
    int32 dataEnd;
    memcpy(&dataEnd, *ds + layout.sizeWordOffset, sizeof dataEnd);
    QB_ASSERT(dataEnd >= layout.headerSize);
    gCompile.dataEnd = dataEnd < layout.headerSize ? layout.headerSize : dataEnd;
    gCompile.nElements = TDReadI16(*type, kClusterCountAt);
    gCompile.typeEnd = DSTypeSize(*type, typeSize);
    gCompile.lastElement = 0;
    Commit();
    gCompile.open = 1;
}

int32 CreateDSEntry(ConstTDPtr td, int32 *tdOffset, int32 flag) {
    // Both handles may move below: the descriptor must lie elsewhere.
    if (Inside(td, gCompile.dsType) || Inside(td, gCompile.dataSpace)) {
        QB_ASSERT(!"CreateDSEntry: the descriptor lies inside a handle being built");
        return 0;
    }
    const int32 oldTypeEnd = gCompile.typeEnd;
    const int32 tdSize = TDSize(td);
    if (tdOffset) *tdOffset = oldTypeEnd;
    const int32 dataOffset = AlignDatum(td, gCompile.dataEnd);
    const int32 dataSize = DataSize(td);
    // The type's element count is an int16, and neither handle may pass the
    // array byte limit: counting on (as offsets only, after a failed growth)
    // would wrap the count or the ends.
    if (gCompile.nElements >= INT16_MAX || int64(dataOffset) + dataSize >= kArrayByteLimit ||
        int64(oldTypeEnd) + tdSize >= kArrayByteLimit) {
        gCompile.flags |= kDSCompileGrowFailed;
        return dataOffset;
    }
    gCompile.dataEnd = dataOffset + dataSize;
    gCompile.typeEnd = oldTypeEnd + tdSize;
    gCompile.lastElement = oldTypeEnd;
    gCompile.nElements++;
    if (gCompile.flags & kDSCompileGrowFailed) return dataOffset;
    if (!gCompile.dataSpace || !gCompile.dsType) {
        QB_ASSERT(!"CreateDSEntry: the builder is not open on a data space");
        return dataOffset;
    }

    if (!Reserve(gCompile.dsType, &gCompile.typeCapacity, gCompile.typeEnd)) {
        gCompile.flags |= kDSCompileGrowFailed;
        return dataOffset;
    }
    TDPtr copy = *gCompile.dsType + oldTypeEnd;
    memcpy(copy, td, size_t(tdSize));
    SetFlag(copy, tdDefaultInDFDSFlag, flag != 0);
    WriteTypeHead(*gCompile.dsType, gCompile.typeEnd, gCompile.nElements);

    if (!Reserve(gCompile.dataSpace, &gCompile.dataCapacity, gCompile.dataEnd)) {
        gCompile.flags |= kDSCompileGrowFailed;
        return dataOffset;
    }
    UPtr data = *gCompile.dataSpace + dataOffset;
    if (InflateDefData(td, data) != mgNoErr) {
        DeflateData(td, data, data + dataSize);
        gCompile.flags |= kDSCompileGrowFailed;
        return dataOffset;
    }
    Commit();
    return dataOffset;
}

int32 CreateDSEntry_Old(UHandle tdh, int32 tdOffset, int32 *outTDOffset, int32 flag) {
    // Compiled code names the descriptor by handle and offset: it must be
    // one well-formed descriptor lying wholly inside the handle.
    const int32 size = tdh && *tdh ? AnyHandleSize(tdh) : -1;
    if (tdOffset < 0 || int64(tdOffset) + 4 > size || TDCheck(*tdh + tdOffset, size - tdOffset) != mgNoErr) {
        QB_ASSERT(!"CreateDSEntry_Old: no descriptor at the offset");
        return 0;
    }
    return CreateDSEntry(*tdh + tdOffset, outTDOffset, flag);
}

bool DSBlockMoved(UHandle dsh) {
    const DSLayout &layout = gDSLayout;
    if (!dsh || !*dsh || layout.ownQEDataSpaceOffset <= 0) return false;
    if (DSGetHandleSize(dsh) < layout.ownQEDataSpaceOffset + int32(sizeof(void *))) return false;
    void *recorded;
    memcpy(&recorded, *dsh + layout.ownQEDataSpaceOffset, sizeof recorded);
    return recorded != nullptr && recorded != static_cast<void *>(*dsh);
}

void ClearDSGlobals(void) {
    if (!gCompile.open) {
        QB_ASSERT(!"ClearDSGlobals: the builder is not open");
        return;
    }
    // Each entry made completely was committed: after a failed growth the
    // handles keep only those.
    const Committed made = gCommitted;
    const DSLayout &layout = gDSLayout;
    UHandle ds = gCompile.dataSpace, type = gCompile.dsType;

    memcpy(*ds + layout.sizeWordOffset, &made.dataEnd, sizeof made.dataEnd);
    if (DSSetHandleSize(ds, made.dataEnd) != mgNoErr) QB_ASSERT(!"ClearDSGlobals: trimming the data space failed");
    const int32 codeWords = layout.codeAddressWordsOffset;
    if (codeWords > 0 && DSBlockMoved(ds)) {
        int32 second;
        memcpy(&second, *ds + codeWords + 4, sizeof second);
        if (second != 0) memset(*ds + codeWords, 0, 2 * sizeof(int32));
    }

    WriteTypeHead(*type, made.typeEnd, made.nElements);
    if (DSSetHandleSize(type, made.typeEnd) != mgNoErr) QB_ASSERT(!"ClearDSGlobals: trimming the type failed");
    ResetBuilder();
}

// ---- Entry descriptors ----

UHandle MakeDSAreaClusterTD(ConstTDPtr t) {
    if (!t) return nullptr;
    // Removing names never lengthens a descriptor.
    std::vector<uint8> bare(static_cast<size_t>(TDSize(t)));
    bare.resize(static_cast<size_t>(RemoveTypeNames(t, bare.data())));
    const int32 bareSize = int32(bare.size());
    ConstPStr label = TDName(t);
    const int32 len = label ? 1 + label[0] : 0;
    const int32 expected = 5 * bareSize + len + (len & 1) + 78;
    if (expected > kTDMaxSize) return nullptr;

    TDWriter image;
    const int32 outer = image.Begin(tdCluster | (label ? int32(tdLabelFlag) : 0));
    image.Word(6);
    // The transfer head: flags, the record's mutex and the options word.
    const int32 head = image.Begin(int32(tdLabelFlag) | tdCluster);
    image.Word(3);
    for (const char *name : {"flags", "opRights", "execOnlyFlags"}) {
        const int32 at = image.Begin(kUInt32Labelled);
        image.Label(name);
        image.End(at);
    }
    image.Label("udf");
    image.End(head);
    QB_ASSERT(image.Size() - head == 52 && DataSize(image.At(head)) == 12);
    AppendValueSlot(image, bare, "opd", 0);
    AppendValueSlot(image, bare, "dfd", tdDefaultInDFDSFlag);
    AppendValueSlot(image, bare, "exd", 0);
    AppendValueSlot(image, bare, "txd", 0);
    AppendValueSlot(image, bare, "old", 0);
    if (label) image.Label(label);
    image.End(outer);
    QB_ASSERT(image.Size() == expected);
    return image.ToHandle();
}

UHandle MakeIndArrDefClusterTD(ConstTDPtr element, int32 dims) {
    if (!element || dims < 0) return nullptr;
    const int32 eltSize = TDSize(element);
    if (eltSize + 48 > kTDMaxSize) return nullptr;
    TDWriter image;
    const int32 outer = image.Begin(tdCluster);
    image.Word(4);
    for (int32 i = 0; i < 3; i++) {
        const int32 at = image.Begin(tdArray);
        image.Word(1);
        image.Long(dims | kTDSizeFixedBit);
        const int32 inner = image.Begin(tdInt32);
        image.End(inner);
        image.End(at);
    }
    image.Append(element, eltSize);
    image.End(outer);
    QB_ASSERT(image.Size() == eltSize + 48);
    return image.ToHandle();
}

UHandle MakeMinMaxIncClusterTD(ConstTDPtr t) {
    if (!t) return nullptr;
    ConstTDPtr numeric = SkipTypeDefPtr(t);
    if (TDTypeCode(numeric) == tdCluster) {
        if (TDReadI16(numeric, kClusterCountAt) < 1) return nullptr;
        numeric = SkipTypeDefPtr(numeric + kClusterFirstAt);
    }
    // Enumerations and numbers with units keep their plain numbers.
    const int32 code = TDTypeCode(numeric) & ~0x10;
    TDWriter image;
    const int32 outer = image.Begin(tdCluster);
    image.Word(3);
    for (int32 i = 0; i < 3; i++) image.End(image.Begin(code));
    image.End(outer);
    return image.ToHandle();
}

UHandle MakeTableDefClusterTD(ConstTDPtr table) {
    if (!table) return nullptr;
    ConstTDPtr array = SkipTypeDefPtr(table);
    if (TDTypeCode(array) != tdArray) return nullptr;
    ConstTDPtr element = ArrayElement(array);
    ConstTDPtr record = gTDTable[47];
    QB_ASSERT(DataSize(record) == 60);
    const int32 recordSize = TDSize(record), eltSize = TDSize(element);
    if (recordSize + eltSize + 6 > kTDMaxSize) return nullptr;
    TDWriter image;
    const int32 outer = image.Begin(tdCluster);
    image.Word(2);
    image.Append(record, recordSize);
    image.Append(element, eltSize);
    image.End(outer);
    return image.ToHandle();
}

}  // extern "C"
