// Resource file images built in memory for the tests and the fuzz target of
// text records: resources of any type and id, and VI font tables ('FTAB').
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/bigendian.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

namespace texttest {

typedef std::vector<uint8> Bytes;
typedef std::vector<std::pair<std::pair<uint32, int32>, Bytes>> RsrcList;

inline void Put16(Bytes &b, int32 v) {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
}
inline void Put32(Bytes &b, int32 v) {
    Put16(b, v >> 16);
    Put16(b, v);
}

// The image: header, data (each item a length and its bytes), then the
// map with one type entry per type and a reference per resource.
inline UHandle BuildRsrcImage(const RsrcList &rsrcs) {
    Bytes data;
    std::vector<int32> offsets;
    for (const auto &r : rsrcs) {
        offsets.push_back(int32(data.size()));
        Put32(data, int32(r.second.size()));
        data.insert(data.end(), r.second.begin(), r.second.end());
    }
    std::vector<uint32> types;
    for (const auto &r : rsrcs) {
        bool seen = false;
        for (uint32 t : types) seen = seen || t == r.first.first;
        if (!seen) types.push_back(r.first.first);
    }
    int32 typeList = kRsrcMapHeaderSize;
    int32 refsAt = int32(sizeof(be32) + types.size() * sizeof(RsrcTypeEntry));
    int32 mapLength = typeList + refsAt + int32(rsrcs.size() * sizeof(RsrcRefEntry));
    int32 mapOffset = kRsrcHeaderSize + int32(data.size());
    UHandle image = AZNewHClr(mapOffset + mapLength);
    if (!image) return nullptr;
    uint8 *p = *image;
    RsrcFileHeader header = {};
    header.magic = kRsrcMagic;
    header.lineEnd = kRsrcLineEnd;
    header.version = kRsrcVersion;
    header.type = FourCC("QBVI");
    header.creator = FourCC("QBRT");
    header.mapOffset = uint32(mapOffset);
    header.mapLength = uint32(mapLength);
    header.dataOffset = uint32(kRsrcHeaderSize);
    header.dataLength = uint32(data.size());
    memcpy(p, &header, sizeof header);
    if (!data.empty()) memcpy(p + kRsrcHeaderSize, data.data(), data.size());
    uint8 *map = p + mapOffset;
    RsrcMap m = {};
    m.header = header;
    m.typeListOffset = typeList;
    m.nameListOffset = 0;
    memcpy(map, &m, sizeof m);
    be32 typesMinus1 = int32(types.size()) - 1;
    memcpy(map + typeList, &typesMinus1, sizeof typesMinus1);
    int32 refIndex = 0;
    for (size_t ti = 0; ti < types.size(); ++ti) {
        int32 count = 0;
        int32 first = refIndex;
        for (size_t ri = 0; ri < rsrcs.size(); ++ri) {
            if (rsrcs[ri].first.first != types[ti]) continue;
            RsrcRefEntry ref = {};
            ref.id = rsrcs[ri].first.second;
            ref.nameOffset = kRsrcNoName;
            ref.dataOffset = offsets[ri];
            memcpy(map + typeList + refsAt + refIndex * int32(sizeof(RsrcRefEntry)), &ref, sizeof ref);
            ++refIndex;
            ++count;
        }
        RsrcTypeEntry type = {};
        type.type = types[ti];
        type.countMinus1 = int16(count - 1);
        type.refListOffset = refsAt + first * int32(sizeof(RsrcRefEntry));
        memcpy(map + typeList + sizeof(be32) + ti * sizeof(RsrcTypeEntry), &type, sizeof type);
    }
    return image;
}

// An 'FTAB' with no standard-font entries and one 12-byte entry per name
// (size, style and weight as given).
struct FontSpec {
    std::string name;
    int32 size = 10, style = 0, weight = 0;
    int32 style400 = 0;  // the conversion mark of a version-1 table
};
inline Bytes MakeFontTable(const std::vector<FontSpec> &fonts, bool version1 = false) {
    Bytes b;
    Put32(b, version1 ? 1 : 0);
    Put16(b, 0);
    Put16(b, int32(fonts.size()));
    int32 nameAt = 8 + 12 * int32(fonts.size());
    Bytes names;
    for (const FontSpec &f : fonts) {
        Put32(b, nameAt + int32(names.size()));
        Put16(b, f.size);
        Put16(b, f.style | f.style400);
        Put16(b, f.weight);
        Put16(b, 0);
        names.push_back(uint8(f.name.size()));
        names.insert(names.end(), f.name.begin(), f.name.end());
    }
    b.insert(b.end(), names.begin(), names.end());
    return b;
}

}  // namespace texttest
