// Resource file images built in memory for the tests of text records (the
// builder shared with the fuzz targets) and VI font tables ('FTAB').
#pragma once

#include <string>
#include <vector>

#include "fuzz/rsrcimage.h"

namespace texttest {

using rsrcimage::BuildRsrcImage;
using rsrcimage::Bytes;
using rsrcimage::Put16;
using rsrcimage::Put32;
using rsrcimage::RsrcList;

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
