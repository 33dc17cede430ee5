// The data-space tests' stand-ins for the engine: a header layout of their
// own, a VI record and panel heap that hand out the handles they hold, and
// data spaces built from types kept in DS handles. Shared by the tests of
// data spaces and of the data-space builder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/types/typestest.h"
#include "types/datamgr.h"
#include "types/dataspace.h"

// The tests' header layout: 64 bytes, the data size at 8, the type at 16,
// the own queue element's pointer to its block at 24 and the two code
// words at 32.
constexpr int32 kHeader = 64;
constexpr int32 kSizeWord = 8;
constexpr int32 kTypeWord = 16;
constexpr int32 kOwnQEBlockWord = 24;
constexpr int32 kCodeWords = 32;

// A stand-in VI record: an AZ handle holding the handles the host hands out.
struct FakeVI {
    UHandle dsType;
    UHandle ds;
};

// The value of type T stored at p, at any alignment.
template <typename T>
T LoadAs(const uint8 *p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

// A new DS handle holding the bytes of a descriptor.
inline UHandle TypeInHandle(const Bytes &td) {
    UHandle h = DSNewHandle(int32(td.size()));
    EXPECT_NE(h, nullptr);
    if (h && !td.empty()) memcpy(*h, td.data(), td.size());
    return h;
}

inline Bytes HandleBytes(UHandle h) {
    int32 n = AZGetHandleSize(h);
    return Bytes(*h, *h + n);
}

// The data-space type a data space's header names.
inline UHandle TypeOf(UHandle dsh) { return LoadAs<UHandle>(*dsh + kTypeWord); }

// The data space of a built type, freed with everything it owns.
inline void DisposeDataSpace(UHandle dsh) {
    if (!dsh) return;
    ConstTDPtr td = *TypeOf(dsh);
    DeflateData(td, *dsh, *dsh + DSGetHandleSize(dsh));
    DSDisposeHandle(dsh);
}

// Registers the tests' layout and host for each test and puts back what
// was in force after it.
class DSHostTest : public ::testing::Test {
protected:
    static UHandle FakeDSType(UHandle vi) { return reinterpret_cast<FakeVI *>(*vi)->dsType; }
    static UHandle FakeDS(UHandle vi) { return reinterpret_cast<FakeVI *>(*vi)->ds; }
    static UHandle FakeHeapToDS(UHandle heap) { return *reinterpret_cast<UHandle *>(*heap); }

    void SetUp() override {
        DSLayout layout{kHeader, kSizeWord, kTypeWord};
        layout.ownQEDataSpaceOffset = kOwnQEBlockWord;
        layout.codeAddressWordsOffset = kCodeWords;
        fSavedLayout = DSSetLayout(layout);
        DSHost host = {};
        host.viDSType = FakeDSType;
        host.viDataSpace = FakeDS;
        host.heapToDS = FakeHeapToDS;
        fSavedHost = DSSetHost(host);
    }
    void TearDown() override {
        DSRestoreHost(fSavedHost);
        DSSetLayout(fSavedLayout);
    }

private:
    DSHost fSavedHost{};
    DSLayout fSavedLayout{};
};
