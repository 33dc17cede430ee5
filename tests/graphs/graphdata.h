// Graph data for the graphs layer's tests: a value of a type written in the
// compact notation, read from its flattened (big-endian) bytes by the type
// system, and freed with its handles when the holder goes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "tests/types/typestest.h"

// Flattened bytes, written in order.
struct Flat {
    std::vector<uint8> bytes;
    Flat &I32(int32 v) {
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(uint8(uint32(v) >> s));
        return *this;
    }
    Flat &I64(int64 v) {
        for (int s = 56; s >= 0; s -= 8) bytes.push_back(uint8(uint64(v) >> s));
        return *this;
    }
    Flat &Raw(std::initializer_list<uint8> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    Flat &F64(float64 v) {
        uint64 u;
        std::memcpy(&u, &v, 8);
        for (int s = 56; s >= 0; s -= 8) bytes.push_back(uint8(u >> s));
        return *this;
    }
    // A 1-D array of float64: its length, then the values.
    Flat &F64s(std::initializer_list<float64> vs) {
        I32(int32(vs.size()));
        for (float64 v : vs) F64(v);
        return *this;
    }
    Flat &F64s(const std::vector<float64> &vs) {
        I32(int32(vs.size()));
        for (float64 v : vs) F64(v);
        return *this;
    }
};

class WiredValue {
public:
    WiredValue(const char *type, const Flat &flat) : td_(CheckedTD(type)) {
        if (td_.empty()) return;
        data_.assign(size_t(DataSize(td_.data()) + 7) / 8 + 1, 0);
        UHandle str = DSNewHandle(int32(4 + flat.bytes.size()));
        const int32 n = int32(flat.bytes.size());
        std::memcpy(*str, &n, 4);
        if (n) std::memcpy(*str + 4, flat.bytes.data(), flat.bytes.size());
        EXPECT_EQ(UnFlattenQBStr(str, td_.data(), Data(), 0), mgNoErr) << type;
        DSDisposeHandle(str);
    }
    ~WiredValue() {
        if (!td_.empty()) DeflateData(td_.data(), Data(), Data() + DataSize(td_.data()));
    }
    WiredValue(const WiredValue &) = delete;
    WiredValue &operator=(const WiredValue &) = delete;
    ConstTDPtr TD() const { return td_.data(); }
    UPtr Data() { return reinterpret_cast<UPtr>(data_.data()); }

private:
    Bytes td_;
    std::vector<uint64> data_;
};
