// For the property tests of controls and graphs: one property value with its own
// descriptor (in the compact notation) and data, the access block that
// reads or writes it, and the data offsets of a cluster's leaves.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "objects/actionrec.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/typedesc.h"
#include "tests/types/typestest.h"

// One property value: its descriptor in a handle of its own and its data,
// handles inside the data freed at the end.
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

    // The access block for this value: read, or write (drawn at once when
    // drawNow), with the path hidden when hidden.
    AttrParams Block(int32 read, int32 drawNow = 0, int32 hidden = 0) {
        AttrParams p{};
        p.typeMap = map_;
        p.read = read;
        p.last = drawNow;
        p.data = Data();
        p.hidden = hidden;
        return p;
    }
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
    // The handle of an array or string value.
    UHandle Array() const { return LoadHandleSlot(Data()); }
    // The string value.
    std::string String() const {
        UHandle h = Array();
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

// The data offsets of the leaves (non-cluster members) of a cluster
// descriptor, in order, from base.
inline void LeafOffsets(ConstTDPtr td, int32 base, std::vector<int32> *out) {
    int32 at = 0;
    for (int32 i = 0; i < TDReadI16(td, 4); i++) {
        ConstTDPtr e = NthTDPtr(td, i);
        at = AlignDatum(e, at);
        if (TDTypeCode(e) == tdCluster) LeafOffsets(e, base + at, out);
        else out->push_back(base + at);
        at += DataSize(e);
    }
}

