// The ELF64 reader: a small object built here is read back whole, and each
// way of breaking it (or any truncation of it) is refused without a read
// outside the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/qbelf.h"
#include "platform/qberrors.h"

namespace {

// Sections of the fixture object, by index.
enum { kText = 1, kRela = 2, kSymtab = 3, kStrtab = 4, kShstrtab = 5, kNumSections = 6 };
// Position of the section table's offset within the ELF file header. The field is 8 bytes wide, so
// it is written with Put<uint64>.
constexpr size_t kShoffField = 40;

struct ElfImage {
    std::vector<uint8> bytes;
    // Kept apart from the copy stored in the file header, so a case that spoils the header field
    // still finds the real section headers through SectionHeader. It is 0 until MakeObject has
    // laid out the contents.
    uint64 shoff = 0;

    // Callers name T explicitly because it sets the field's width: Put<uint16> writes 2 bytes,
    // Put<uint64> 8. There is no bounds check, so at + sizeof(T) must not exceed bytes.size().
    // Copying with memcpy allows unaligned offsets.
    template <typename T>
    void Put(uint64 at, T v) {
        memcpy(bytes.data() + at, &v, sizeof v);
    }
    uint64 SectionHeader(int i) const { return shoff + 64 * uint64(i); }
    // Reads the offset back from the section's header, so that header must be filled in first, and
    // a spoiled offset field is returned as it stands.
    uint64 SectionOffset(int i) const {
        uint64 v;
        memcpy(&v, bytes.data() + SectionHeader(i) + 24, 8);
        return v;
    }
};

// A relocatable x86-64 object: 16 bytes of code, a global function "f", an
// undefined "ext", and one relocation of the code against "ext".
ElfImage MakeObject() {
    ElfImage img;
    std::vector<uint8> &b = img.bytes;
    b.assign(64, 0);
    // After the magic come class 2 (64-bit), data encoding 1 (little-endian) and identification
    // version 1. The rest of the 64-byte header stays zero until the end of MakeObject.
    const uint8 ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    memcpy(b.data(), ident, sizeof ident);
    // Pads with zeros up to align, appends the bytes and returns where they start. Offsets are
    // returned rather than pointers because a later append can reallocate the vector. The code
    // lands at 64, and the 96 bytes of symbols at 80.
    auto append = [&](const void *p, size_t n, size_t align) {
        while (b.size() % align) b.push_back(0);
        size_t at = b.size();
        b.insert(b.end(), static_cast<const uint8 *>(p), static_cast<const uint8 *>(p) + n);
        return at;
    };
    uint8 text[16];
    memset(text, 0x90, sizeof text);
    size_t textAt = append(text, sizeof text, 16);

    // sizeof counts the literal's implicit NUL, which ends the last name, so this table is 7 bytes
    // long. The letters after each \0 are not octal digits and so stay out of the escape.
    const char strtab[] = "\0f\0ext";  // names at 1 and 3
    const char shstrtab[] = "\0.text\0.rela.text\0.symtab\0.strtab\0.shstrtab";
    // .text at 1, .rela.text at 7, .symtab at 18, .strtab at 26, .shstrtab at 34.

    uint8 syms[4 * 24] = {};
    // Fills one 24-byte entry: name at 0, info at 4, section index at 6, value at 8. Info holds
    // the binding in its upper four bits and the type in the lower four. Entry 0 is never filled,
    // since ELF reserves it as the null symbol.
    auto sym = [&](int i, uint32 name, uint8 info, uint16 shndx, uint64 value) {
        memcpy(syms + i * 24, &name, 4);
        syms[i * 24 + 4] = info;
        memcpy(syms + i * 24 + 6, &shndx, 2);
        memcpy(syms + i * 24 + 8, &value, 8);
    };
    sym(1, 0, kElfSttSection, kText, 0);
    sym(2, 1, (kElfStbGlobal << 4) | kElfSttFunc, kText, 4);
    sym(3, 3, kElfStbGlobal << 4, kElfShnUndef, 0);
    size_t symAt = append(syms, sizeof syms, 8);
    size_t strAt = append(strtab, sizeof strtab, 1);
    size_t shstrAt = append(shstrtab, sizeof shstrtab, 1);

    uint8 rela[24];
    // Info packs the symbol index into the upper 32 bits and the type into the lower 32, here
    // symbol 3, "ext". The addend of -4 allows for an x86-64 displacement counting from the end of
    // its 4-byte field, here 10 rather than 6.
    uint64 offset = 6, info = (uint64(3) << 32) | kElfRX8664GotPCRelX;
    int64 addend = -4;
    memcpy(rela, &offset, 8);
    memcpy(rela + 8, &info, 8);
    memcpy(rela + 16, &addend, 8);
    size_t relaAt = append(rela, sizeof rela, 8);

    while (b.size() % 8) b.push_back(0);
    // Has to be set before section() runs, which finds each header through it. The contents end at
    // 256, so the six headers occupy 256 to 640, and the table is the last thing in the image.
    img.shoff = b.size();
    // The zero fill also makes header 0 the null section that ELF requires.
    b.resize(b.size() + 64 * kNumSections, 0);
    auto section = [&](int i, uint32 name, uint32 type, uint64 flags, uint64 off, uint64 size, uint32 link,
                       uint32 inf, uint64 align, uint64 entsize) {
        uint64 h = img.SectionHeader(i);
        img.Put<uint32>(h, name);
        img.Put<uint32>(h + 4, type);
        img.Put<uint64>(h + 8, flags);
        img.Put<uint64>(h + 24, off);
        img.Put<uint64>(h + 32, size);
        img.Put<uint32>(h + 40, link);
        img.Put<uint32>(h + 44, inf);
        img.Put<uint64>(h + 48, align);
        img.Put<uint64>(h + 56, entsize);
    };
    section(kText, 1, kElfShtProgbits, kElfShfAlloc | kElfShfExecInstr, textAt, sizeof text, 0, 0, 16, 0);
    // Link names the symbol table that the entries index, and info names the section they patch.
    section(kRela, 7, kElfShtRela, 0, relaAt, sizeof rela, kSymtab, kText, 8, 24);
    // Link names the string table. Info is the index of the first non-local symbol: 0 and 1 are
    // local, and 2 is the global "f".
    section(kSymtab, 18, kElfShtSymtab, 0, symAt, sizeof syms, kStrtab, 2, 8, 24);
    section(kStrtab, 26, kElfShtStrtab, 0, strAt, sizeof strtab, 0, 0, 1, 0);
    section(kShstrtab, 34, kElfShtStrtab, 0, shstrAt, sizeof shstrtab, 0, 0, 1, 0);

    img.Put<uint16>(16, 1);   // relocatable
    img.Put<uint16>(18, 62);  // x86-64
    img.Put<uint32>(20, 1);
    img.Put<uint64>(kShoffField, img.shoff);
    img.Put<uint16>(52, 64);
    img.Put<uint16>(58, 64);
    img.Put<uint16>(60, kNumSections);
    img.Put<uint16>(62, kShstrtab);
    return img;
}

TEST(Elf, ReadsSectionsSymbolsAndRelocations) {
    ElfImage img = MakeObject();
    ElfObject obj;
    ASSERT_EQ(ElfRead(img.bytes.data(), img.bytes.size(), &obj), mgNoErr);
    ASSERT_EQ(obj.sections.size(), size_t(kNumSections));
    EXPECT_EQ(obj.sections[kText].name, ".text");
    EXPECT_EQ(obj.sections[kText].size, 16u);
    EXPECT_EQ(obj.sections[kText].align, 16u);
    // The section's data points into the caller's buffer rather than at a copy, so the image must
    // outlive the ElfObject.
    EXPECT_EQ(obj.sections[kText].data, img.bytes.data() + img.SectionOffset(kText));
    EXPECT_EQ(obj.sections[kRela].name, ".rela.text");
    EXPECT_EQ(obj.sections[kShstrtab].name, ".shstrtab");

    ASSERT_EQ(obj.symbols.size(), 4u);
    EXPECT_EQ(obj.symbols[1].type, kElfSttSection);
    EXPECT_EQ(obj.symbols[2].name, "f");
    EXPECT_EQ(obj.symbols[2].bind, kElfStbGlobal);
    EXPECT_EQ(obj.symbols[2].section, kText);
    EXPECT_EQ(obj.symbols[2].value, 4u);
    EXPECT_EQ(obj.symbols[3].name, "ext");
    EXPECT_EQ(obj.symbols[3].section, kElfShnUndef);

    ASSERT_EQ(obj.relocations.size(), 1u);
    // The target is the patched section, taken from the relocation header's info field, not the
    // index of .rela.text itself.
    EXPECT_EQ(obj.relocations[0].target, uint32(kText));
    ASSERT_EQ(obj.relocations[0].entries.size(), 1u);
    const ElfRela &r = obj.relocations[0].entries[0];
    EXPECT_EQ(r.offset, 6u);
    EXPECT_EQ(r.symbol, 3u);
    EXPECT_EQ(r.type, kElfRX8664GotPCRelX);
    EXPECT_EQ(r.addend, -4);
}

TEST(Elf, RefusesMalformedAndForeignObjects) {
    // Returns a function giving the file offset of byte at in a section's header. It takes the
    // image when called, because each case spoils a fresh one.
    auto field = [](int section, int at) { return [=](ElfImage &i) { return i.SectionHeader(section) + at; }; };
    struct Case {
        const char *what;
        std::function<void(ElfImage &)> spoil;
    } cases[] = {
        {"not ELF", [](ElfImage &i) { i.bytes[1] = 'X'; }},
        {"32-bit class", [](ElfImage &i) { i.bytes[4] = 1; }},
        {"big-endian", [](ElfImage &i) { i.bytes[5] = 2; }},
        {"a shared object", [](ElfImage &i) { i.Put<uint16>(16, 3); }},
        {"a SPARC object", [](ElfImage &i) { i.Put<uint16>(18, 2); }},
        {"no section table", [](ElfImage &i) { i.Put<uint64>(kShoffField, 0); }},
        {"section headers of another size", [](ElfImage &i) { i.Put<uint16>(58, 40); }},
        {"section table past the end", [](ElfImage &i) { i.Put<uint64>(kShoffField, i.bytes.size() - 64); }},
        {"section table offset wraps", [](ElfImage &i) { i.Put<uint64>(kShoffField, UINT64_MAX - 8); }},
        {"more sections than the buffer holds", [](ElfImage &i) { i.Put<uint16>(60, 200); }},
        {"an enormous extended section count",
         [](ElfImage &i) {
             // A count of 0 means that the real one is in section 0's size field. With 2^58
             // sections of 64 bytes the table's size is 2^64, which wraps to 0 in 64 bits, so a
             // check on the bare product would pass.
             i.Put<uint16>(60, 0);
             i.Put<uint64>(i.SectionHeader(0) + 32, uint64(1) << 58);
         }},
        {"name table index out of range", [](ElfImage &i) { i.Put<uint16>(62, kNumSections); }},
        {"name table is not a string table", [=](ElfImage &i) { i.Put<uint32>(field(kShstrtab, 4)(i), 1); }},
        {"section contents past the end",
         [=](ElfImage &i) { i.Put<uint64>(field(kText, 24)(i), i.bytes.size() - 8); }},
        {"section size wraps the offset", [=](ElfImage &i) { i.Put<uint64>(field(kText, 32)(i), UINT64_MAX); }},
        {"alignment not a power of two", [=](ElfImage &i) { i.Put<uint64>(field(kText, 48)(i), 24); }},
        {"section name past its table", [=](ElfImage &i) { i.Put<uint32>(field(kText, 0)(i), 1000); }},
        {"name table without its last NUL",
         [=](ElfImage &i) {
             // The NULs after ".shstrtab", the table's last name (at 34).
             uint64 end = i.SectionOffset(kShstrtab) + 43;
             // Offset 34 + 9 = 43 is the table's final byte. The one after it is padding before
             // the relocations, overwritten too so that a scan running over the end does not stop
             // there at once.
             i.bytes[end] = i.bytes[end + 1] = 'x';
         }},
        {"symbol table of a partial entry", [=](ElfImage &i) { i.Put<uint64>(field(kSymtab, 32)(i), 95); }},
        {"symbol names in no section", [=](ElfImage &i) { i.Put<uint32>(field(kSymtab, 40)(i), 77); }},
        {"symbol names in a table that is not of strings",
         [=](ElfImage &i) { i.Put<uint32>(field(kSymtab, 40)(i), kText); }},
        {"symbol name past its table",
         [=](ElfImage &i) { i.Put<uint32>(i.SectionOffset(kSymtab) + 2 * 24, 500); }},
        {"symbol in a section that does not exist",
         [=](ElfImage &i) { i.Put<uint16>(i.SectionOffset(kSymtab) + 2 * 24 + 6, 40); }},
        {"symbol with an extended section index",
         [=](ElfImage &i) { i.Put<uint16>(i.SectionOffset(kSymtab) + 2 * 24 + 6, kElfShnXIndex); }},
        {"two symbol tables", [=](ElfImage &i) { i.Put<uint32>(field(kStrtab, 4)(i), kElfShtSymtab); }},
        {"relocations without addends", [=](ElfImage &i) { i.Put<uint32>(field(kRela, 4)(i), kElfShtRel); }},
        {"relocations of a partial entry", [=](ElfImage &i) { i.Put<uint64>(field(kRela, 32)(i), 23); }},
        {"relocations naming a non-symbol table", [=](ElfImage &i) { i.Put<uint32>(field(kRela, 40)(i), kText); }},
        {"relocations of section 0", [=](ElfImage &i) { i.Put<uint32>(field(kRela, 44)(i), 0); }},
        {"relocations of a section that does not exist",
         [=](ElfImage &i) { i.Put<uint32>(field(kRela, 44)(i), 99); }},
        {"relocation past its section", [=](ElfImage &i) { i.Put<uint64>(i.SectionOffset(kRela), 16); }},
        {"relocation of a symbol that does not exist",
         [=](ElfImage &i) { i.Put<uint32>(i.SectionOffset(kRela) + 12, 4); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ElfImage img = MakeObject();
        c.spoil(img);
        ElfObject obj;
        // Starting with stale symbols shows that a refusal empties the object, rather than merely
        // leaving an empty one alone.
        obj.symbols.resize(3);
        EXPECT_EQ(ElfRead(img.bytes.data(), img.bytes.size(), &obj), mgErrExtCodeFormat);
        EXPECT_TRUE(obj.sections.empty() && obj.symbols.empty() && obj.relocations.empty());
    }
}

// Every truncation is refused; each is read from a buffer of exactly its
// size, so that a read past it is caught by the address sanitizer.
TEST(Elf, EveryTruncationIsRefused) {
    // The section table ends the image, so even the longest cut, 639 of 640 bytes, loses part of
    // the last header.
    ElfImage img = MakeObject();
    for (size_t n = 0; n < img.bytes.size(); n++) {
        std::vector<uint8> part(img.bytes.begin(), img.bytes.begin() + long(n));
        ElfObject obj;
        EXPECT_EQ(ElfRead(part.data(), part.size(), &obj), mgErrExtCodeFormat) << n << " bytes";
    }
    ElfObject obj;
    EXPECT_EQ(ElfRead(nullptr, 0, &obj), mgErrExtCodeFormat);
}

}  // namespace
