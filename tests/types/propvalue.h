// One property value as a property node holds it, for the tests of property
// access: its descriptor in a handle of its own (the node's type map) and
// its data, whose handles are freed at the end.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "tests/types/typestest.h"

class PropValue {
public:
    explicit PropValue(const char *notation) : td_(TD(notation)) {
        map_ = DSNewHandle(int32(td_.size()));
        std::memcpy(*map_, td_.data(), td_.size());
        data_.assign(size_t(DataSize(td_.data())) + 8, 0);
    }
    ~PropValue() {
        DeflateData(td_.data(), Data(), Data() + DataSize(td_.data()));
        DSDisposeHandle(map_);
    }
    PropValue(const PropValue &) = delete;
    PropValue &operator=(const PropValue &) = delete;

    UHandle Map() const { return map_; }
    uint8 *Data() { return data_.data(); }
    const uint8 *Data() const { return data_.data(); }
    ConstTDPtr Type() const { return td_.data(); }
    template <typename T>
    T At(int32 offset) const {
        T v;
        std::memcpy(&v, data_.data() + offset, sizeof v);
        return v;
    }
    template <typename T>
    void Put(int32 offset, T v) {
        std::memcpy(data_.data() + offset, &v, sizeof v);
    }
    // The string value (or the handle in the first slot as one).
    std::string String() const {
        UHandle h = reinterpret_cast<const HandleSlot *>(data_.data())->get();
        if (!h) return "";
        int32 n;
        std::memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }

private:
    Bytes td_;
    UHandle map_ = nullptr;
    std::vector<uint8> data_;
};
