// Fuzz target of flattened data. An input is a mode byte, a big-endian int16
// descriptor length, the descriptor, and the flattened bytes. A descriptor
// that passes the check is read with both readers (from memory and through a
// stream callback); whatever is read must flatten to bytes that read back to
// the same bytes, and for types whose values keep every byte they read, to
// exactly the bytes taken. Mode bit 0 selects the old form of booleans; bit 1
// also converts the type and the bytes between the old and current forms.
// Built with libFuzzer under clang, and replayed over the corpus by
// fuzz_replay.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstartup.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/oldform.h"
#include "types/tdcheck.h"
#include "types/typedesc.h"
#include "types/typeshooks.h"
#include "types/typesstartup.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
// The default value of a type may own this many bytes at most: a type's
// capacity alone can ask for a gigabyte, which teaches nothing.
constexpr int64 kMaxDefaultBytes = 1 << 22;

ConstTDPtr Inner(ConstTDPtr td) { return SkipTypeDefPtr(td); }

// An upper bound of the bytes the default value of td owns.
int64 DefaultBytes(ConstTDPtr td) {
    td = Inner(td);
    switch (TDTypeCode(td)) {
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
    case tdPath:
        return 16 + (TDReadI32(td, 4) == -1 ? 0 : int64(TDReadI32(td, 4) & 0x7FFFFFFF));
    case tdArray: {
        int32 capacityClass = BoundedOrFixedArrayType(td);
        int64 count = capacityClass == -1 ? 0 : int64(capacityClass & 0x7FFFFFFF);
        ConstTDPtr elt = ArrayElement(td);
        return 64 + count * (DataSize(elt) + DefaultBytes(elt));
    }
    case tdCluster:
    case tdUnion: {
        int64 total = DataSize(td);
        int32 count = TDReadI16(td, 4);
        for (int32 i = 0; i < count; i++) total += DefaultBytes(NthTDPtr(td, i));
        return total;
    }
    default:
        return DataSize(td);
    }
}

// True when every value of td keeps all the bytes it is read from, so that
// it flattens back to exactly them: no enumeration (clamped), path (another
// form accepted), bounded or fixed string or array (cut or padded), pointer
// (read as null) or old-form boolean (bit 15 only).
bool KeepsBytes(ConstTDPtr td, int32 options) {
    td = Inner(td);
    uint8 code = TDTypeCode(td);
    if (code >= tdEnumU8 && code <= tdEnumU32) return false;
    switch (code) {
    case tdPath:
    case tdCString:
    case tdPascalString:
        return false;
    case tdBoolean:
        return (options & kFlatOldForm) == 0;
    case tdString:
    case tdStringKind33:
    case tdStringKind37:
        return TDReadI32(td, 4) == -1;
    case tdArray:
        return BoundedOrFixedArrayType(td) == -1 && KeepsBytes(ArrayElement(td), options);
    case tdCluster:
    case tdUnion: {
        int32 count = TDReadI16(td, 4);
        for (int32 i = 0; i < count; i++)
            if (!KeepsBytes(NthTDPtr(td, i), options)) return false;
        return true;
    }
    default:
        return true;
    }
}

// Storage for one value of a type, inflated, and freed with the scope.
class Value {
public:
    explicit Value(ConstTDPtr td) : fTD(td), fBytes(size_t(DataSize(td)) + 8, 0) {
        fOK = InflateDefData(td, p()) == mgNoErr;
    }
    ~Value() { DeflateData(fTD, p(), p() + DataSize(fTD)); }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    UPtr p() { return fBytes.data(); }
    bool ok() const { return fOK; }

private:
    ConstTDPtr fTD;
    std::vector<uint8> fBytes;
    bool fOK;
};

std::vector<uint8> FlatBytes(ConstTDPtr td, const void *p, int32 options) {
    UHandle h = Flatten(nullptr, td, p, options);
    if (!h) abort();  // values read from at most kMaxInput bytes fit
    std::vector<uint8> out(*h, *h + AZGetHandleSize(h));
    AZDisposeHandle(h);
    if (int32(out.size()) != FlatSize2(td, p, options)) abort();
    return out;
}

struct Stream {
    const uint8 *bytes;
    size_t size, pos;
};

MgErr StreamRead(void *buf, int32 count, File file) {
    Stream *s = reinterpret_cast<Stream *>(file);
    if (count < 0 || s->size - s->pos < size_t(count)) {
        s->pos = s->size;
        return mgErrEOF;
    }
    if (buf) memcpy(buf, s->bytes + s->pos, size_t(count));
    s->pos += size_t(count);
    return mgNoErr;
}

// The end-of-file check of the stream, as the run-time library's is for a
// file: mgErrEOF (and the stream at its end) when fewer than n bytes are left.
MgErr StreamBytesLeft(File file, int32 n) {
    Stream *s = reinterpret_cast<Stream *>(file);
    if (s->size - s->pos >= size_t(n)) return mgNoErr;
    s->pos = s->size;
    return mgErrEOF;
}

// Reads bytes from memory; returns the count taken, or -1.
int32 ReadMemory(ConstTDPtr td, UPtr dst, const uint8 *bytes, size_t n, int32 options) {
    UHandle h = AZNewHandle(int32(n));
    if (!h) return -1;
    if (n) memcpy(*h, bytes, n);
    int32 taken = UnFlatten(h, 0, td, dst, int32(n), options);
    // Measuring alone agrees with reading.
    if (UnFlattenData(h, 0, td, nullptr, int32(n), options) != taken && taken <= int32(n)) abort();
    AZDisposeHandle(h);
    return taken <= int32(n) ? taken : -1;
}

void Check(const std::vector<uint8> &tdBytes, const uint8 *data, size_t n, int32 options) {
    ConstTDPtr td = tdBytes.data();
    Value fromMemory(td), fromStream(td);
    if (!fromMemory.ok() || !fromStream.ok()) return;

    int32 taken = ReadMemory(td, fromMemory.p(), data, n, options);
    Stream s{data, n, 0};
    MgErr streamErr = UnFlattenRead(td, fromStream.p(), StreamRead, reinterpret_cast<File>(&s), options);
    std::vector<uint8> viaMemory, viaStream;
    if (taken >= 0) {
        viaMemory = FlatBytes(td, fromMemory.p(), options);
        if (KeepsBytes(td, options) && viaMemory != std::vector<uint8>(data, data + taken)) abort();
        // What was written reads back whole and writes the same bytes again.
        Value again(td);
        if (!again.ok()) return;
        if (ReadMemory(td, again.p(), viaMemory.data(), viaMemory.size(), options) != int32(viaMemory.size()))
            abort();
        if (FlatBytes(td, again.p(), options) != viaMemory) abort();
    }
    if (streamErr == mgNoErr) {
        viaStream = FlatBytes(td, fromStream.p(), options);
        // Both readers read the same value from the same bytes.
        if (taken >= 0 && (viaStream != viaMemory || s.pos != size_t(taken))) abort();
    }
}

// A type string of the descriptor: int32 word count, native words whose
// values are the descriptor's big-endian words.
UHandle TypeString(const std::vector<uint8> &td) {
    int32 words = int32(td.size() / 2);
    UHandle h = DSNewHandle(4 + 2 * words);
    if (!h) return nullptr;
    StoreI32(*h, words);
    for (int32 i = 0; i < words; i++) {
        uint16 w = uint16(td[size_t(2 * i)] << 8 | td[size_t(2 * i + 1)]);
        memcpy(*h + 4 + 2 * i, &w, 2);
    }
    return h;
}

void Convert(const std::vector<uint8> &td, const uint8 *data, size_t n, int32 toOld) {
    UHandle typeIn = TypeString(td);
    UHandle dataIn = DSNewHandle(int32(4 + n));
    UHandle typeOut = DSNewHandle(0), dataOut = DSNewHandle(0);
    if (typeIn && dataIn && typeOut && dataOut) {
        StoreI32(*dataIn, int32(n));
        if (n) memcpy(*dataIn + 4, data, n);
        ConvertTDAndData(typeIn, typeOut, dataIn, dataOut, toOld);
    }
    for (UHandle h : {typeIn, dataIn, typeOut, dataOut})
        if (h) DSDisposeHandle(h);
}

}  // namespace

// The platform through the program's start-up, then the type layer.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::resources);
    FuzzRequire(InitTypes(), "type layer start-up");
    TypesHooks hooks = {};
    hooks.checkEnoughBytesLeft = StreamBytesLeft;
    TypesSetHooks(hooks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3 || size > kMaxInput) return 0;
    const int32 mode = data[0];
    const size_t tdLength = size_t(data[1] << 8 | data[2]);
    if (tdLength > size - 3) return 0;
    // Copies of exactly their size, so that any read past them is caught.
    std::vector<uint8> td(data + 3, data + 3 + tdLength);
    std::vector<uint8> flat(data + 3 + tdLength, data + size);
    if (TDCheck(td.empty() ? nullptr : td.data(), int32(td.size())) != mgNoErr) return 0;
    td.resize(size_t(TDSize(td.data())));
    if (TDTypeCode(Inner(td.data())) == tdConnPane) return 0;
    if (DefaultBytes(td.data()) > kMaxDefaultBytes) return 0;
    Check(td, flat.data(), flat.size(), mode & kFlatOldForm);
    if (mode & 2) Convert(td, flat.data(), flat.size(), mode & 4);
    return 0;
}
