// Reader of ELF64 little-endian x86-64 relocatable objects: every field is
// loaded through a bounds check against the buffer, so malformed input is an
// error, never a read outside it.
#include "platform/qbelf.h"

#include <bit>
#include <cstring>

#include "platform/qberrors.h"

namespace {

// Turns the bytes of an object file into an ElfObject in three passes whose order matters: the
// section table first, then the symbols, whose names and section indices are checked against it,
// then the RELA lists, whose entries are checked against both. ElfRead runs the passes, stops at
// the first error and empties the result. A load outside the buffer yields zero and marks the view
// bad, so a pass can decode several fields and test once at its end. Names and section contents
// stay pointers into the caller's buffer.
static_assert(std::endian::native == std::endian::little,
              "ELF fields are little-endian and loaded as they lie");

constexpr size_t kEhdrSize = 64;
constexpr size_t kShdrSize = 64;
constexpr size_t kSymSize = 24;
constexpr size_t kRelaSize = 24;
constexpr uint16 kEtRel = 1;
constexpr uint16 kEmX8664 = 62;

// A view of the buffer whose loads fail, instead of reading past its end,
// once any of them was out of range.
class Bytes {
public:
    Bytes(const uint8 *data, size_t size) : fData(data), fSize(size) {}

    // Compares length with what remains after offset, because offset + length could wrap: in a
    // buffer of 100 bytes, offset 90 with length 2^64 - 1 fails against the remaining 10.
    bool Contains(uint64 offset, uint64 length) const {
        return offset <= fSize && length <= fSize - offset;
    }
    template <typename T>
    T Load(uint64 offset) {
        T v{};
        if (!Contains(offset, sizeof(T))) {
            fBad = true;
            return v;
        }
        // Copied rather than read through a cast pointer, since a field may lie at an address not
        // aligned for T.
        memcpy(&v, fData + offset, sizeof(T));
        return v;
    }
    // Does no check of its own; the range must have passed Contains first.
    const uint8 *At(uint64 offset) const { return fData + offset; }
    bool bad() const { return fBad; }

private:
    const uint8 *fData;
    size_t fSize;
    // Sticky: no later successful load clears it.
    bool fBad = false;
};

// The NUL-terminated string at offset inside a string-table section.
bool StringAt(const ElfSection &table, uint64 offset, std::string_view *out) {
    if (table.type != kElfShtStrtab || !table.data || offset >= table.size) return false;
    const char *start = reinterpret_cast<const char *>(table.data) + offset;
    // The search ends with the section, so an unterminated last name is refused instead of running
    // on into the bytes that follow.
    const void *nul = memchr(start, 0, size_t(table.size - offset));
    if (!nul) return false;
    *out = std::string_view(start, size_t(static_cast<const char *>(nul) - start));
    return true;
}

MgErr ReadSections(Bytes &b, ElfObject *obj) {
    if (!b.Contains(0, kEhdrSize)) return mgErrExtCodeFormat;
    static const uint8 kIdent[] = {0x7f, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */, 1 /* version */};
    if (memcmp(b.At(0), kIdent, sizeof kIdent) != 0) return mgErrExtCodeFormat;
    if (b.Load<uint16>(16) != kEtRel || b.Load<uint16>(18) != kEmX8664 || b.Load<uint32>(20) != 1)
        return mgErrExtCodeFormat;
    uint64 shoff = b.Load<uint64>(40);
    uint16 shentsize = b.Load<uint16>(58);
    uint64 shnum = b.Load<uint16>(60);
    uint32 shstrndx = b.Load<uint16>(62);
    if (shoff == 0) return mgErrExtCodeFormat;  // an object without sections has nothing to load
    if (shentsize != kShdrSize) return mgErrExtCodeFormat;
    // Section 0 carries the real count and string-table index when they do
    // not fit the header's 16-bit fields.
    if (!b.Contains(shoff, kShdrSize)) return mgErrExtCodeFormat;
    if (shnum == 0) shnum = b.Load<uint64>(shoff + 32);
    if (shstrndx == kElfShnXIndex) shstrndx = b.Load<uint32>(shoff + 40);
    // shnum may be a full 64-bit value from section 0, so the division comes before the product:
    // 2^58 headers of 64 bytes would wrap to 0 and pass Contains. Passing also keeps the resize
    // below in proportion to the buffer.
    if (shnum == 0 || shnum > (UINT64_MAX - shoff) / kShdrSize || !b.Contains(shoff, shnum * kShdrSize))
        return mgErrExtCodeFormat;
    if (shstrndx >= shnum) return mgErrExtCodeFormat;

    obj->sections.resize(shnum);
    std::vector<uint32> nameOffsets(shnum);
    for (uint64 i = 0; i < shnum; i++) {
        uint64 h = shoff + i * kShdrSize;
        ElfSection &s = obj->sections[i];
        nameOffsets[i] = b.Load<uint32>(h);
        s.type = b.Load<uint32>(h + 4);
        s.flags = b.Load<uint64>(h + 8);
        uint64 offset = b.Load<uint64>(h + 24);
        s.size = b.Load<uint64>(h + 32);
        s.link = b.Load<uint32>(h + 40);
        s.info = b.Load<uint32>(h + 44);
        s.align = b.Load<uint64>(h + 48);
        // Section 0 may hold the real count in its size field, so its fields are not checked as a
        // range of contents.
        if (i == 0) continue;
        // Alignments 0 and 1 both pass as no constraint; 16 passes, 24 is refused.
        if (s.align > 1 && !std::has_single_bit(s.align)) return mgErrExtCodeFormat;
        // The size of a NOBITS section takes no room in the file and may exceed it; data stays
        // null, which the later passes test.
        if (s.type == kElfShtNobits || s.type == kElfShtNull) continue;
        if (!b.Contains(offset, s.size)) return mgErrExtCodeFormat;
        s.data = b.At(offset);
    }
    const ElfSection &names = obj->sections[shstrndx];
    // A second loop, because the name table can have any index and its data is set only once the
    // first loop has reached it.
    for (uint64 i = 1; i < shnum; i++)
        if (!StringAt(names, nameOffsets[i], &obj->sections[i].name)) return mgErrExtCodeFormat;
    return b.bad() ? mgErrExtCodeFormat : mgNoErr;
}

MgErr ReadSymbols(ElfObject *obj) {
    const ElfSection *symtab = nullptr;
    // Runs to the end even after finding the table, so a REL section or a second symbol table is
    // refused wherever it stands.
    for (const ElfSection &s : obj->sections) {
        if (s.type == kElfShtRel) return mgErrExtCodeFormat;  // x86-64 objects carry addends
        if (s.type != kElfShtSymtab) continue;
        if (symtab) return mgErrExtCodeFormat;
        symtab = &s;
    }
    // No symbol table is valid by itself, but symbols then stays empty and ReadRelocations refuses
    // any RELA section.
    if (!symtab) return mgNoErr;
    if (!symtab->data || symtab->size % kSymSize != 0 || symtab->link >= obj->sections.size())
        return mgErrExtCodeFormat;
    const ElfSection &strings = obj->sections[symtab->link];
    Bytes b(symtab->data, size_t(symtab->size));
    uint64 count = symtab->size / kSymSize;
    obj->symbols.resize(count);
    for (uint64 i = 1; i < count; i++) {
        uint64 e = i * kSymSize;
        ElfSymbol &sym = obj->symbols[i];
        uint32 name = b.Load<uint32>(e);
        uint8 info = b.Load<uint8>(e + 4);
        // One byte packs both: 0x12 gives binding 1 (global) and type 2 (function).
        sym.bind = info >> 4;
        sym.type = info & 0xf;
        sym.visibility = b.Load<uint8>(e + 5) & 3;
        sym.section = b.Load<uint16>(e + 6);
        sym.value = b.Load<uint64>(e + 8);
        sym.size = b.Load<uint64>(e + 16);
        if (name != 0 && !StringAt(strings, name, &sym.name)) return mgErrExtCodeFormat;
        // Extended section indices (objects of more than 65279 sections) are
        // not supported; any other reserved index is meaningless here.
        if (sym.section >= obj->sections.size() && sym.section != kElfShnAbs && sym.section != kElfShnCommon)
            return mgErrExtCodeFormat;
    }
    return b.bad() ? mgErrExtCodeFormat : mgNoErr;
}

MgErr ReadRelocations(ElfObject *obj) {
    for (uint64 i = 1; i < obj->sections.size(); i++) {
        const ElfSection &s = obj->sections[i];
        if (s.type != kElfShtRela) continue;
        if (!s.data || s.size % kRelaSize != 0 || obj->symbols.empty()) return mgErrExtCodeFormat;
        // ReadSymbols accepts just one symbol table, so a link to a section of that type must mean
        // the one already loaded.
        if (s.link >= obj->sections.size() || obj->sections[s.link].type != kElfShtSymtab)
            return mgErrExtCodeFormat;
        if (s.info == 0 || s.info >= obj->sections.size()) return mgErrExtCodeFormat;
        const ElfSection &target = obj->sections[s.info];
        if (!target.data) return mgErrExtCodeFormat;
        ElfRelaList list;
        list.target = s.info;
        Bytes b(s.data, size_t(s.size));
        uint64 count = s.size / kRelaSize;
        list.entries.resize(count);
        for (uint64 k = 0; k < count; k++) {
            ElfRela &r = list.entries[k];
            r.offset = b.Load<uint64>(k * kRelaSize);
            uint64 info = b.Load<uint64>(k * kRelaSize + 8);
            r.addend = b.Load<int64>(k * kRelaSize + 16);
            // The symbol is the high half and the type the low: 0x0000000500000002 is symbol 5,
            // type 2 (kElfRX8664PC32).
            r.symbol = uint32(info >> 32);
            r.type = uint32(info);
            // The relocated field starts inside its section; its width
            // depends on the type, which the user checks.
            if (r.offset >= target.size || r.symbol >= obj->symbols.size()) return mgErrExtCodeFormat;
        }
        if (b.bad()) return mgErrExtCodeFormat;
        // One list per RELA section, so two sections that name the same target give two lists.
        obj->relocations.push_back(std::move(list));
    }
    return mgNoErr;
}

}  // namespace

MgErr ElfRead(const uint8 *data, size_t size, ElfObject *out) {
    *out = ElfObject{};
    if (!data) return mgErrExtCodeFormat;
    Bytes b(data, size);
    MgErr err = ReadSections(b, out);
    if (!err) err = ReadSymbols(out);
    if (!err) err = ReadRelocations(out);
    if (err) *out = ElfObject{};
    return err;
}
