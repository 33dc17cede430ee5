// Resource file images built in memory from a list of resources, for the
// fuzz targets that wrap their input in a resource file and for the tests
// (text records) that load resources of their own.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "platform/bigendian.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

namespace rsrcimage {

typedef std::vector<uint8> Bytes;
// Each resource: {type, id} and its bytes.
typedef std::vector<std::pair<std::pair<uint32, int32>, Bytes>> RsrcList;

inline void Put16(Bytes &b, int32 v) {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
}
inline void Put32(Bytes &b, int32 v) {
    Put16(b, v >> 16);
    Put16(b, v);
}

// The image: header, data (each item a length and its bytes), then the map
// with one type entry per type, in the order of first appearance, and a
// reference per resource, without names.
// Returns a new handle the caller owns; nullptr when it cannot be allocated.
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

}  // namespace rsrcimage
