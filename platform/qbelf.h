// Reader of ELF64 little-endian x86-64 relocatable objects held in memory:
// sections, symbols and RELA relocations, every offset, size, count and index
// checked against the buffer. Used by the clump-code tool and the external-
// code loader.
#pragma once

#include <string_view>
#include <vector>

#include "platform/manager.h"

// Section types, section flags, symbol bindings and types, special section
// indices and the x86-64 relocation types that the readers' users meet.
enum : uint32 {
    kElfShtNull = 0,
    kElfShtProgbits = 1,
    kElfShtSymtab = 2,
    kElfShtStrtab = 3,
    kElfShtRela = 4,
    kElfShtNote = 7,
    kElfShtNobits = 8,
    kElfShtRel = 9,
    kElfShtSymtabShndx = 18,
};
enum : uint64 {
    kElfShfWrite = 0x1,
    kElfShfAlloc = 0x2,
    kElfShfExecInstr = 0x4,
    kElfShfTls = 0x400,
};
enum : uint8 {
    kElfStbLocal = 0,
    kElfStbGlobal = 1,
    kElfStbWeak = 2,
    kElfSttNotype = 0,
    kElfSttObject = 1,
    kElfSttFunc = 2,
    kElfSttSection = 3,
    kElfSttFile = 4,
};
enum : uint16 {
    kElfShnUndef = 0,
    kElfShnLoReserve = 0xff00,
    kElfShnAbs = 0xfff1,
    kElfShnCommon = 0xfff2,
    kElfShnXIndex = 0xffff,
};
enum : uint32 {
    kElfRX8664None = 0,
    kElfRX866464 = 1,
    kElfRX8664PC32 = 2,
    kElfRX8664Plt32 = 4,
    kElfRX8664GotPCRel = 9,
    kElfRX866432 = 10,
    kElfRX866432S = 11,
    kElfRX8664PC64 = 24,
    kElfRX8664GotPCRelX = 41,
    kElfRX8664RexGotPCRelX = 42,
};

// A section. name points into the buffer; data is null for a section without
// contents in the file (SHT_NOBITS) and for index 0.
struct ElfSection {
    std::string_view name;
    uint32 type = 0;
    uint64 flags = 0;
    uint64 size = 0;
    uint64 align = 0;
    uint32 link = 0;
    uint32 info = 0;
    const uint8 *data = nullptr;
};

// A symbol. section is the raw index: a section's index, kElfShnUndef,
// kElfShnAbs or kElfShnCommon (the reader refuses the others).
struct ElfSymbol {
    std::string_view name;
    uint8 bind = 0;
    uint8 type = 0;
    uint8 visibility = 0;
    uint16 section = 0;
    uint64 value = 0;
    uint64 size = 0;
};

// One RELA entry; symbol is an index into ElfObject::symbols (0 for none).
struct ElfRela {
    uint64 offset = 0;
    uint32 symbol = 0;
    uint32 type = 0;
    int64 addend = 0;
};

// The relocations that apply to one section (by its index).
struct ElfRelaList {
    uint32 target = 0;
    std::vector<ElfRela> entries;
};

struct ElfObject {
    std::vector<ElfSection> sections;   // by index, including the null section 0
    std::vector<ElfSymbol> symbols;     // by index, including the null symbol 0
    std::vector<ElfRelaList> relocations;
};

// Parses an ELF64 little-endian x86-64 relocatable object of size bytes.
// Names and section contents point into data, which must outlive *out.
// Returns: mgNoErr; mgErrExtCodeFormat when the bytes are not such an object
// (another class, byte order, machine or file type, or anything malformed: a
// header, table, name or relocation that lies outside the buffer or its
// section, an index out of range, a table whose entry size is wrong, REL
// relocations, or more than one symbol table).
// Side effects: *out is cleared first and left empty on failure.
MgErr ElfRead(const uint8 *data, size_t size, ElfObject *out);
