// Helpers shared by the typed-data tests: the start-up they need, a value of a
// descriptor held for one scope (inflated at the start, deflated at the end),
// and setters and getters for the strings, numeric arrays and paths inside a
// value. Values are reached through their handle slots at any alignment.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "tests/platform/platformtest.h"
#include "tests/types/typestest.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

// Starts the platform up to its cookie jars (the data views use one) and sets
// the settings that the type layer's start-up sets: an alignment limit of 8
// and 9 base units. Both are put back after the last test.
class DataTestEnvironment : public PlatformEnvironment {
public:
    DataTestEnvironment() : PlatformEnvironment(PlatformLevel::cookies) {}
    void SetUp() override {
        PlatformEnvironment::SetUp();
        fSavedLimit = gCompile.alignLimit;
        fSavedBases = gTotalUnitBases;
        gCompile.alignLimit = 8;
        gTotalUnitBases = 9;
    }
    void TearDown() override {
        gCompile.alignLimit = fSavedLimit;
        gTotalUnitBases = fSavedBases;
        PlatformEnvironment::TearDown();
    }

private:
    int16 fSavedLimit = 0;
    int32 fSavedBases = 0;
};

// QB_DATA_TESTS(): registers that start-up for this test program.
#define QB_DATA_TESTS()                                                      \
    [[maybe_unused]] static ::testing::Environment *const gDataEnvironment = \
        ::testing::AddGlobalTestEnvironment(new DataTestEnvironment())

// Sets the data-space alignment limit for one scope.
struct ScopedAlignLimit {
    int16 saved = gCompile.alignLimit;
    explicit ScopedAlignLimit(int16 limit) { gCompile.alignLimit = limit; }
    ~ScopedAlignLimit() { gCompile.alignLimit = saved; }
};

// A descriptor inside a DS handle, at an offset that is not a multiple of 4,
// for the routines that take the descriptor as (handle, offset).
struct TDInHandle {
    UHandle h = nullptr;
    int32 offset = 2;
    explicit TDInHandle(const char *notation) {
        Bytes td = TD(notation);
        h = DSNewHClr(offset + int32(td.size()));
        EXPECT_NE(h, nullptr);
        memcpy(*h + offset, td.data(), td.size());
    }
    ~TDInHandle() { DSDisposeHandle(h); }
    TDInHandle(const TDInHandle &) = delete;
    TDInHandle &operator=(const TDInHandle &) = delete;
    ConstTDPtr td() const { return *h + offset; }
};

// ---- Descriptor parts ----

// The element descriptor of an array or sub-array descriptor.
inline ConstTDPtr ArrayEltTD(ConstTDPtr arrayTD) {
    return ArrayElement(SkipTypeDefPtr(arrayTD));
}
inline int32 ArrayDimCount(ConstTDPtr arrayTD) { return TDReadI16(SkipTypeDefPtr(arrayTD), 4); }
// The byte offset of the first element inside an array handle.
inline int32 ArrayEltOffset(ConstTDPtr arrayTD) {
    return AlignDatum(ArrayEltTD(arrayTD), 4 * ArrayDimCount(arrayTD));
}
// The byte offset of element i of a cluster value of type clusterTD.
inline int32 ClusterEltOffset(ConstTDPtr clusterTD, int32 i) {
    ConstTDPtr c = SkipTypeDefPtr(clusterTD);
    int32 offset = 0;
    for (int32 j = 0; j < i; j++) {
        ConstTDPtr e = NthTDPtr(c, j);
        offset = AlignDatum(e, offset) + DataSize(e);
    }
    return AlignDatum(NthTDPtr(c, i), offset);
}

// ---- A value held for one scope ----

// DataSize bytes of storage for a value of a descriptor, inflated when the
// value is made (unless raw) and always deflated when it goes, so that a test
// leaks nothing whatever it did to the value in between. misalign moves the
// storage off an 8-byte boundary, to show that values at odd addresses work.
class DataValue {
public:
    enum Mode { kInflated, kRaw };
    explicit DataValue(const Bytes &td, Mode mode = kInflated, int32 misalign = 0)
        : fTD(td), fSize(fTD.empty() ? 0 : DataSize(fTD.data())), fStore(size_t(fSize) + 16, 0) {
        fP = fStore.data() + (8 + misalign) % 16;
        if (mode == kInflated && !fTD.empty()) inflateErr = InflateDefData(fTD.data(), fP);
    }
    explicit DataValue(const char *notation, Mode mode = kInflated, int32 misalign = 0)
        : DataValue(TD(notation), mode, misalign) {}
    ~DataValue() {
        if (!fTD.empty()) DeflateData(fTD.data(), fP, fP + fSize);
    }
    DataValue(const DataValue &) = delete;
    DataValue &operator=(const DataValue &) = delete;

    ConstTDPtr td() const { return fTD.data(); }
    UPtr p() const { return fP; }
    UPtr end() const { return fP + fSize; }
    int32 size() const { return fSize; }
    UPtr at(int32 offset) const { return fP + offset; }
    // Element i of a cluster value.
    UPtr elt(int32 i) const { return fP + ClusterEltOffset(td(), i); }
    ConstTDPtr eltTD(int32 i) const { return NthTDPtr(SkipTypeDefPtr(td()), i); }

    MgErr inflateErr = mgNoErr;

private:
    Bytes fTD;
    int32 fSize;
    std::vector<uint8> fStore;
    UPtr fP;
};

// ---- Handles inside a value ----

// The size of the DS handle in the slot; -1 for a null slot.
inline int32 DSSizeAt(const void *slot) {
    UHandle h = LoadHandleSlot(slot);
    return h ? DSGetHandleSize(h) : -1;
}
// The size of the AZ handle in the slot; -1 for a null slot.
inline int32 AZSizeAt(const void *slot) {
    UHandle h = LoadHandleSlot(slot);
    return h ? AZGetHandleSize(h) : -1;
}
// The int32 at byte offset of the handle in the slot (which must not be null).
inline int32 HandleI32(const void *slot, int32 offset) { return LoadI32(*LoadHandleSlot(slot) + offset); }

// ---- Strings ----

// Makes the slot's string handle exactly 4 + size bytes holding s (created
// when the slot is null), as a variable string is kept.
inline void SetString(void *slot, const std::string &s) {
    UHandle h = LoadHandleSlot(slot);
    int32 n = int32(s.size());
    if (!h) {
        h = DSNewHandle(4 + n);
        ASSERT_NE(h, nullptr);
        StoreHandleSlot(slot, h);
    } else {
        ASSERT_EQ(DSSetHandleSize(h, 4 + n), mgNoErr);
    }
    StoreI32(*h, n);
    if (n) memcpy(*h + 4, s.data(), size_t(n));
}
// Writes s into the slot's existing string handle without resizing it, as a
// bounded or fixed string is kept (its handle holds 4 + capacity bytes).
inline void SetStringInPlace(void *slot, const std::string &s) {
    UHandle h = LoadHandleSlot(slot);
    ASSERT_NE(h, nullptr);
    ASSERT_LE(int32(s.size()) + 4, DSGetHandleSize(h));
    StoreI32(*h, int32(s.size()));
    if (!s.empty()) memcpy(*h + 4, s.data(), s.size());
}
// The text of the slot's string: its length word's bytes; "" for a null slot.
inline std::string GetString(const void *slot) {
    UHandle h = LoadHandleSlot(slot);
    if (!h) return std::string();
    int32 n = LoadI32(*h);
    EXPECT_GE(n, 0);
    EXPECT_LE(n + 4, DSGetHandleSize(h));
    if (n < 0 || n + 4 > DSGetHandleSize(h)) return std::string();
    return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
}

// ---- Arrays of numbers ----

// Makes the slot's array handle (of type arrayTD, whose elements are T) hold
// the given dimension sizes and row-major values, exactly sized as a variable
// array is kept unless room (in elements) asks for more.
template <typename T>
inline void SetArray(ConstTDPtr arrayTD, void *slot, const std::vector<int32> &dims,
                     const std::vector<T> &values, int32 room = -1) {
    ASSERT_EQ(int32(dims.size()), ArrayDimCount(arrayTD));
    ASSERT_EQ(DataSize(ArrayEltTD(arrayTD)), int32(sizeof(T)));
    int32 first = ArrayEltOffset(arrayTD);
    int32 count = room >= 0 ? room : int32(values.size());
    ASSERT_GE(count, int32(values.size()));
    int32 size = first + count * int32(sizeof(T));
    UHandle h = LoadHandleSlot(slot);
    if (!h) {
        h = DSNewHClr(size);
        ASSERT_NE(h, nullptr);
        StoreHandleSlot(slot, h);
    } else {
        ASSERT_EQ(DSSetHSzClr(h, size), mgNoErr);
    }
    for (size_t i = 0; i < dims.size(); i++) StoreI32(*h + 4 * i, dims[i]);
    if (!values.empty()) memcpy(*h + first, values.data(), values.size() * sizeof(T));
}
// The dimension sizes of the slot's array (n of them); all 0 for a null slot.
inline std::vector<int32> ArrayDims(const void *slot, int32 n) {
    std::vector<int32> dims(size_t(n), 0);
    if (UHandle h = LoadHandleSlot(slot))
        for (int32 i = 0; i < n; i++) dims[size_t(i)] = LoadI32(*h + 4 * i);
    return dims;
}
// The values of the slot's array of type arrayTD: the product of its sizes.
template <typename T>
inline std::vector<T> GetArray(ConstTDPtr arrayTD, const void *slot) {
    std::vector<int32> dims = ArrayDims(slot, ArrayDimCount(arrayTD));
    int64 count = 1;
    for (int32 d : dims) count *= d;
    std::vector<T> out;
    UHandle h = LoadHandleSlot(slot);
    if (!h || count <= 0) return out;
    int32 first = ArrayEltOffset(arrayTD);
    EXPECT_LE(first + count * int64(sizeof(T)), DSGetHandleSize(h));
    out.resize(size_t(count));
    memcpy(out.data(), *h + first, out.size() * sizeof(T));
    return out;
}
// The address of element i (row-major) of the slot's array of type arrayTD.
inline UPtr ArrayElt(ConstTDPtr arrayTD, const void *slot, int32 i) {
    return *LoadHandleSlot(slot) + ArrayEltOffset(arrayTD) + i * DataSize(ArrayEltTD(arrayTD));
}

// ---- Paths ----

// Sets the slot's path to the one the text gives (created when the slot is
// null).
inline void SetPath(void *slot, const std::string &text) {
    FPath p = reinterpret_cast<FPath>(LoadHandleSlot(slot));
    ASSERT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr) << text;
    StoreHandleSlot(slot, reinterpret_cast<UHandle>(p));
}
// The text of the slot's path; "<null>" for a null slot.
inline std::string GetPath(const void *slot) {
    FPath p = reinterpret_cast<FPath>(LoadHandleSlot(slot));
    if (!p) return "<null>";
    int32 probe = -1;
    if (FPathToText(p, reinterpret_cast<LStrPtr>(&probe)) != mgNoErr) return "<not a path>";
    std::vector<uint8> buf(size_t(4 + (probe > 0 ? probe : 0)));
    StoreI32(buf.data(), int32(buf.size()) - 4);
    if (FPathToText(p, reinterpret_cast<LStrPtr>(buf.data())) != mgNoErr) return "<not a path>";
    return std::string(reinterpret_cast<const char *>(buf.data() + 4), size_t(LoadI32(buf.data())));
}
