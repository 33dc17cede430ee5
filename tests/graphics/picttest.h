// Shared by the tests of recorded pictures: big-endian record bytes written
// out by hand, pictures made over such bytes, a picture's bytes read back,
// and recording the drawing of one scope into a picture opened on the port.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "graphics/image.h"
#include "graphics/pict.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

// Bytes written big-endian, field by field.
struct PictBytes {
    std::vector<uint8> b;
    PictBytes &I8(int32 v) {
        b.push_back(uint8(v));
        return *this;
    }
    PictBytes &I16(int32 v) {
        b.push_back(uint8(uint32(v) >> 8));
        b.push_back(uint8(v));
        return *this;
    }
    PictBytes &I32(int64 v) {
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8(uint64(v) >> shift));
        return *this;
    }
    PictBytes &R(int32 top, int32 left, int32 bottom, int32 right) {
        return I16(top).I16(left).I16(bottom).I16(right);
    }
    PictBytes &Raw(std::initializer_list<uint8> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    PictBytes &Raw(const std::vector<uint8> &bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    PictBytes &Text(const char *s) {
        b.insert(b.end(), s, s + strlen(s));
        return *this;
    }
};

// One record: the opcode, the payload's length and the payload.
inline std::vector<uint8> PictRecord(int32 opcode, const PictBytes &payload) {
    PictBytes r;
    r.I16(opcode).I32(int64(payload.b.size())).Raw(payload.b);
    return r.b;
}
// The same with a length of its own, whatever the payload holds.
inline std::vector<uint8> PictRecordSized(int32 opcode, int64 length, const PictBytes &payload) {
    PictBytes r;
    r.I16(opcode).I32(length).Raw(payload.b);
    return r.b;
}

// Records back to back behind their byte count (the bytes' own count, or
// count when it is not negative).
inline std::vector<uint8> PictStream(const std::vector<std::vector<uint8>> &records, int64 count = -1) {
    std::vector<uint8> body;
    for (const auto &r : records) body.insert(body.end(), r.begin(), r.end());
    PictBytes all;
    all.I32(count < 0 ? int64(body.size()) : count).Raw(body);
    return all.b;
}

// A picture over a copy of the bytes (an AZ handle), with the frame and
// flags; 0 when it cannot be made.
inline ImageID PictureOf(const std::vector<uint8> &bytes, const Rect &frame, int32 flags = 0) {
    UHandle data = AZNewHandle(int32(bytes.size()));
    if (!data) return 0;
    if (!bytes.empty()) memcpy(*data, bytes.data(), bytes.size());
    ImageID id = 0;
    if (ICreatePict(nullptr, &frame, 24, data, flags | kImagePictAZData, &id) != mgNoErr) {
        AZDisposeHandle(data);
        return 0;
    }
    // ICreatePict sets the count to the data's size; the bytes' own count
    // goes back.
    memcpy(*data, bytes.data(), std::min<size_t>(4, bytes.size()));
    return id;
}

// The bytes of a picture's data: its count, then its records.
inline std::vector<uint8> PictDataBytes(ImageID id) {
    UHandle h = reinterpret_cast<UHandle>(IEntry(id)->word[0]);
    const int32 n = IsAZHandle(h) ? AZGetHandleSize(h) : DSGetHandleSize(h);
    return std::vector<uint8>(*h, *h + n);
}

// The bytes of a picture's records after the first (the clip record a
// picture starts with when it becomes the port).
inline std::vector<uint8> PictBytesAfterClip(ImageID id) {
    std::vector<uint8> all = PictDataBytes(id);
    const size_t first = 4 + 6 + 8;
    return all.size() > first ? std::vector<uint8>(all.begin() + first, all.end()) : std::vector<uint8>{};
}

// Makes a picture of the frame and flags, opens it on the current port
// (which needs a window and an image), runs draw while it records, and
// closes it again. Returns the picture; 0 when it cannot be made.
inline ImageID RecordPicture(const Rect &frame, int32 flags, const std::function<void()> &draw) {
    ImageID picture = 0;
    if (ICreatePict(nullptr, &frame, 24, nullptr, flags, &picture) != mgNoErr) return 0;
    IPortSave save{};
    IOpen(picture, &save);
    draw();
    IClose(picture, &save);
    return picture;
}

// The picture info's count of definitions.
inline uintptr_t PictDefsOf(ImageID id) {
    return reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(IEntry(id)->word[1]))->defs;
}
