// Lays compiled resources out as a resource file: the 32-byte header, the
// data items back to back, then the map with its type list, reference lists
// and name list, byte for byte as the system's own writer leaves a file.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/qbrsrc.h"
#include "tools/rsrc/rsrccompile.h"

namespace qbrc {

namespace {

// Takes the high byte first, so 0x52535243 reads "RSRC". Bytes go into the message unchanged,
// printable or not.
std::string TypeText(uint32 type) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s += char(uint8(type >> shift));
    return s;
}

// Copies the record's bytes exactly as they lie in memory, so its fields must already be in stored
// byte order; AppendBE32 goes through ube32 for that reason.
template <typename T>
void Append(std::vector<uint8> *out, const T &record) {
    const uint8 *p = reinterpret_cast<const uint8 *>(&record);
    out->insert(out->end(), p, p + sizeof record);
}

void AppendBE32(std::vector<uint8> *out, uint32 v) {
    ube32 be = v;
    Append(out, be);
}

void FillHeader(RsrcFileHeader *h, uint32 fileType, uint32 creator, uint32 mapOffset, uint32 mapLength,
                uint32 dataLength) {
    h->magic = kRsrcMagic;
    h->lineEnd = kRsrcLineEnd;
    h->version = kRsrcVersion;
    h->type = fileType;
    h->creator = creator;
    h->mapOffset = mapOffset;
    h->mapLength = mapLength;
    h->dataOffset = sizeof(RsrcFileHeader);
    h->dataLength = dataLength;
}

}  // namespace

// Every check and size is settled before the first byte is written, because the header at the
// front already states where the map lies and how long it is. A failed call therefore leaves `out`
// empty.
bool BuildRsrcFile(const std::vector<Resource> &resources, uint32 fileType, uint32 creator,
                   std::vector<uint8> *out, std::string *error) {
    out->clear();

    // Types in the order of their first resource; each type's resources by
    // ascending signed id (equal ids side by side, so duplicates show).
    std::vector<uint32> typeOrder;
    // Iterates by type code, not by first appearance, so the layout loops below walk typeOrder and
    // use this only for lookup.
    std::map<uint32, std::vector<size_t>> byType;
    for (size_t i = 0; i < resources.size(); i++) {
        std::vector<size_t> &list = byType[resources[i].type];
        if (list.empty()) typeOrder.push_back(resources[i].type);
        list.push_back(i);
    }
    for (auto &[type, list] : byType) {
        // Stability keeps equal ids in source order, so the message blames the later definition
        // and points to the earlier one.
        std::stable_sort(list.begin(), list.end(),
                         [&](size_t a, size_t b) { return resources[a].id < resources[b].id; });
        for (size_t k = 1; k < list.size(); k++) {
            const Resource &first = resources[list[k - 1]], &again = resources[list[k]];
            if (first.id == again.id) {
                *error = again.where + ": resource '" + TypeText(type) + "' " + std::to_string(again.id) +
                         " is already defined at " + first.where;
                return false;
            }
        }
    }

    // Everything must be addressable by the 32-bit offsets of the format.
    uint64 dataLength = 0, nameLength = 0;
    for (const Resource &r : resources) {
        if (r.name.size() > 255) {
            *error = r.where + ": a resource name is a Pascal string of at most 255 bytes";
            return false;
        }
        // Four bytes of length plus the data rounded up to 4: 5 bytes give (5 + 7) & ~3 = 12, and
        // an empty resource gives 4. This must agree with what the data loop below writes, since
        // mapOffset is derived from it.
        dataLength += (uint64(r.data.size()) + 7) & ~uint64(3);
        if (!r.name.empty()) nameLength += 1 + r.name.size();
    }
    uint64 mapLength = resources.empty() ? 0
                                         : sizeof(RsrcMap) + 4 + typeOrder.size() * sizeof(RsrcTypeEntry) +
                                               resources.size() * sizeof(RsrcRefEntry) + nameLength;
    // The sums are 64-bit and cannot wrap here; once this passes, the casts to uint32 below lose
    // nothing.
    if (sizeof(RsrcFileHeader) + dataLength + mapLength > 0xFFFFFFFFu) {
        *error = "the resources do not fit in a resource file (more than 4 GiB)";
        return false;
    }

    RsrcFileHeader header;
    // A file without resources is the header alone, with mapOffset just past it. Leaving here also
    // keeps typeOrder.size() - 1 below from wrapping.
    if (resources.empty()) {
        FillHeader(&header, fileType, creator, sizeof header, 0, 0);
        Append(out, header);
        return true;
    }
    uint32 mapOffset = uint32(sizeof header + dataLength);
    FillHeader(&header, fileType, creator, mapOffset, uint32(mapLength), uint32(dataLength));
    out->reserve(mapOffset + mapLength);
    Append(out, header);

    // Data items in map order, each {length, bytes, zeros to a multiple of 4}.
    std::vector<uint32> dataOffset(resources.size());
    for (uint32 type : typeOrder) {
        for (size_t i : byType[type]) {
            const Resource &r = resources[i];
            // Counted from the start of the data area and pointing at the length word. It is
            // stored under the resource's own index, which the reference list uses to find it
            // again.
            dataOffset[i] = uint32(out->size() - sizeof header);
            AppendBE32(out, uint32(r.data.size()));
            out->insert(out->end(), r.data.begin(), r.data.end());
            // The padding is not part of the stored length. Rounding the whole file's size aligns
            // each item because the header is itself a multiple of 4.
            out->resize((out->size() + 3) & ~size_t(3), 0);
        }
    }

    // Name list in the order of the resources.
    std::vector<int32> nameOffset(resources.size(), kRsrcNoName);
    std::vector<uint8> names;
    for (size_t i = 0; i < resources.size(); i++) {
        const std::string &name = resources[i].name;
        if (name.empty()) continue;
        // Points at the name's length byte: "ab" then "c" get 0 and 3. Equal names are stored once
        // per resource.
        nameOffset[i] = int32(names.size());
        names.push_back(uint8(name.size()));
        names.insert(names.end(), name.begin(), name.end());
    }

    RsrcMap map;
    // Fields not assigned below reach the file as zeros.
    memset(&map, 0, sizeof map);
    map.header = header;
    map.flags = kRsrcMapChanged;
    map.typeListOffset = sizeof(RsrcMap);
    uint32 typeListSize = uint32(4 + typeOrder.size() * sizeof(RsrcTypeEntry));
    map.nameListOffset =
        names.empty() ? 0 : int32(sizeof(RsrcMap) + typeListSize + resources.size() * sizeof(RsrcRefEntry));
    Append(out, map);

    AppendBE32(out, uint32(typeOrder.size() - 1));
    // Offsets count from the type list's count word. With 12-byte type entries and 20-byte
    // references, two types, the first holding 3 resources, get 4 + 24 = 28 and 28 + 60 = 88.
    uint32 refListOffset = typeListSize;
    for (uint32 type : typeOrder) {
        RsrcTypeEntry entry;
        entry.type = type;
        entry.countMinus1 = int32(byType[type].size() - 1);
        entry.refListOffset = int32(refListOffset);
        Append(out, entry);
        refListOffset += uint32(byType[type].size() * sizeof(RsrcRefEntry));
    }
    // Must visit types in the same order as the loop above, which has already fixed where each
    // reference list starts.
    for (uint32 type : typeOrder) {
        for (size_t i : byType[type]) {
            RsrcRefEntry entry;
            entry.id = resources[i].id;
            entry.nameOffset = nameOffset[i];
            entry.attrs = resources[i].attributes;
            entry.dataOffset = dataOffset[i];
            entry.handle = nullptr;
            Append(out, entry);
        }
    }
    out->insert(out->end(), names.begin(), names.end());
    return true;
}

}  // namespace qbrc
