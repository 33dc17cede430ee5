// Layout of a code block from a relocatable object: sections placed, outside
// references turned into slots and patch entries, internal references
// resolved in place, and everything refused that a code block cannot hold.
#include "tools/clumpcc/clumpblock.h"

#include <climits>
#include <cstring>
#include <sstream>

#include "clump.h"

namespace clumpcc {

namespace {

// CollectTargets gives each called outside target one stub. The jump takes six bytes and the two
// int3 bytes round it up to eight, so stub n lies at fStubsAt + n * 8.
constexpr uint32 kStubSize = 8;  // jmp *slot(%rip) and two int3 bytes
// Keeping a block under 2^30 bytes means the distance between two places in it fits a signed
// 32-bit displacement, and offsets fit the 32-bit header words. Apply still checks its results,
// since an addend can push one out of range.
constexpr uint64 kMaxBlock = uint64(INT32_MAX) / 2;

// Header words and patch list entries are stored high byte first, unlike the displacements in the
// code, which go through PutLE32.
void PutBE32(std::vector<uint8> &b, size_t at, uint32 v) {
    b[at] = uint8(v >> 24);
    b[at + 1] = uint8(v >> 16);
    b[at + 2] = uint8(v >> 8);
    b[at + 3] = uint8(v);
}

// The mask needs a power of two; 0 and 1 both mean no alignment. For example, 0x25 aligned to 16
// gives 0x30.
uint64 AlignUp(uint64 v, uint64 align) { return align > 1 ? (v + align - 1) & ~(align - 1) : v; }

// These types reach their symbol through a slot. CollectTargets reserves slots by this test and
// Apply looks them up under the same three cases, so a type added to one must be added to the
// other.
bool IsGotReference(uint32 type) {
    return type == kElfRX8664GotPCRel || type == kElfRX8664GotPCRelX || type == kElfRX8664RexGotPCRelX;
}

// Runs once per object, in passes that depend on each other: sections are sorted into code and
// read-only data, undefined names are checked, and the slots and stubs are counted. Only then can
// Layout fix every offset and copy the bytes, after which Relocate patches them and WriteHeader
// fills in the header words. Each pass returns an empty string or the message that ends the build.
class Builder {
public:
    Builder(const ElfObject &obj, const std::map<std::string, int32> &slots) : fObj(obj), fSlotMap(slots) {}

    std::string Build(std::vector<uint8> *block) {
        std::string err = CheckSections();
        if (err.empty()) err = CheckSymbols();
        if (err.empty()) err = CollectTargets();
        if (err.empty()) err = Layout();
        if (err.empty()) err = Relocate();
        if (err.empty()) err = WriteHeader();
        // The caller's block is replaced only on success; after a failure it keeps what it held.
        // The move empties fBlock, so a Builder serves for one build.
        if (err.empty()) *block = std::move(fBlock);
        return err;
    }

private:
    // What a symbol stands for: a place inside the block, or an outside
    // target (a table index or a reserved engine address).
    struct Resolved {
        bool internal = false;
        uint64 at = 0;
        int32 target = 0;
    };

    std::string SymbolName(uint32 index) const {
        const ElfSymbol &s = fObj.symbols[index];
        // Section symbols usually have no name of their own, so error messages use the section's
        // name.
        if (s.type == kElfSttSection && s.section < fObj.sections.size())
            return std::string(fObj.sections[s.section].name);
        return std::string(s.name);
    }

    // Executable sections become code, other loaded sections read-only data;
    // notes are dropped; anything writable (or thread-local) with contents is
    // refused, since clump state lives in the data space.
    std::string CheckSections() {
        // UINT64_MAX marks a section without a place. Layout overwrites it for the sections it
        // lays out, and Resolve and WriteHeader refuse symbols in the rest.
        fPlacedAt.assign(fObj.sections.size(), UINT64_MAX);
        for (uint32 i = 1; i < fObj.sections.size(); i++) {
            const ElfSection &s = fObj.sections[i];
            if (!(s.flags & kElfShfAlloc) || s.type == kElfShtNote) continue;
            if ((s.flags & (kElfShfWrite | kElfShfTls)) || s.type == kElfShtNobits) {
                // Empty data and bss sections are common in objects and hold no state, so they are
                // passed over. They get no place, so a relocation against a symbol in one is still
                // refused.
                if (s.size == 0) continue;
                return "writable data in section " + std::string(s.name);
            }
            (s.flags & kElfShfExecInstr ? fCode : fRodata).push_back(i);
        }
        return "";
    }

    std::string CheckSymbols() {
        for (uint32 i = 1; i < fObj.symbols.size(); i++) {
            const ElfSymbol &s = fObj.symbols[i];
            if (s.section == kElfShnCommon) return "writable data in common symbol " + std::string(s.name);
            // _GLOBAL_OFFSET_TABLE_ may be listed as undefined without harm; Resolve refuses it
            // once a relocation uses it.
            if (s.section != kElfShnUndef || s.name.empty() || s.name == "_GLOBAL_OFFSET_TABLE_") continue;
            if (OutsideTarget(s.name) == INT32_MIN) return "unknown name " + std::string(s.name);
        }
        return "";
    }

    // The reserved names come first, so a slot map entry cannot redefine them. INT32_MIN means the
    // name is unknown.
    int32 OutsideTarget(std::string_view name) const {
        if (name == QB_NAME_UISLICEWORD) return QB_TARGET_UISLICEWORD;
        if (name == QB_NAME_RTTABLE) return QB_TARGET_RTTABLE;
        if (name == QB_NAME_QBINTERNALS) return QB_TARGET_QBINTERNALS;
        auto it = fSlotMap.find(std::string(name));
        return it == fSlotMap.end() ? INT32_MIN : it->second;
    }

    // Whether the relocation's target section is laid out (relocations of
    // dropped sections, such as notes, are ignored).
    bool Placed(uint32 section) const {
        // The section lists are searched because CollectTargets asks before Layout has run, when
        // fPlacedAt still holds UINT64_MAX throughout.
        for (uint32 s : fCode)
            if (s == section) return true;
        for (uint32 s : fRodata)
            if (s == section) return true;
        return false;
    }

    // The slots and stubs the outside references need, in order of first use.
    std::string CollectTargets() {
        for (const ElfRelaList &list : fObj.relocations) {
            if (!Placed(list.target)) continue;
            for (const ElfRela &r : list.entries) {
                const ElfSymbol &s = fObj.symbols[r.symbol];
                if (r.symbol == 0 || s.section != kElfShnUndef) continue;
                if (s.name == "_GLOBAL_OFFSET_TABLE_") continue;
                int32 target = OutsideTarget(s.name);
                // A call needs a slot as well as a stub, because the stub jumps through the slot.
                // A plain PC32 reference to an outside symbol gets neither, and Apply refuses it.
                if (IsGotReference(r.type) || r.type == kElfRX8664Plt32) AddSlot(target);
                if (r.type == kElfRX8664Plt32 && !fStubs.count(target)) {
                    uint32 n = uint32(fStubs.size());
                    fStubs[target] = n;
                }
            }
        }
        return "";
    }

    // fSlots and fSlotOrder are inverses of each other and must grow together. A target seen again
    // keeps its first number.
    void AddSlot(int32 target) {
        if (fSlots.count(target)) return;
        uint32 n = uint32(fSlotOrder.size());
        fSlots[target] = n;
        fSlotOrder.push_back(target);
    }

    // The order is header, code, stubs, read-only data, slots, patch list. With code ending at
    // 0x65, the stubs start at 0x68 and two of them end at 0x78.
    std::string Layout() {
        uint64 at = QB_CODE_HEADER_SIZE;
        auto place = [&](uint32 i) {
            const ElfSection &s = fObj.sections[i];
            at = AlignUp(at, s.align);
            fPlacedAt[i] = at;
            at += s.size;
        };
        for (uint32 i : fCode) {
            place(i);
            if (at > kMaxBlock) return "code too large";
        }
        fStubsAt = AlignUp(at, kStubSize);
        at = fStubsAt + fStubs.size() * kStubSize;
        for (uint32 i : fRodata) {
            place(i);
            if (at > kMaxBlock) return "read-only data too large";
        }
        fSlotsAt = AlignUp(at, QB_CODE_SLOT_SIZE);
        at = fSlotsAt + fSlotOrder.size() * QB_CODE_SLOT_SIZE;
        // Offset 0 stands for no patch list, as a real list lies behind the header.
        fListAt = fSlotOrder.empty() ? 0 : at;
        // One 8-byte entry more than there are slots is reserved; it keeps the zeros of the fill
        // below, and no slot has offset 0.
        if (!fSlotOrder.empty()) at += (fSlotOrder.size() + 1) * 8;
        if (at > kMaxBlock) return "code block too large";

        // Padding between code sections and the stubs is int3.
        fBlock.assign(at, 0);
        memset(fBlock.data() + QB_CODE_HEADER_SIZE, 0xcc, fStubsAt - QB_CODE_HEADER_SIZE);
        for (uint32 i : fCode) Copy(i);
        for (uint32 i : fRodata) Copy(i);
        for (auto [target, n] : fStubs) {
            uint64 stub = fStubsAt + n * kStubSize;
            fBlock[stub] = 0xff;  // jmp *disp32(%rip)
            fBlock[stub + 1] = 0x25;
            // The displacement counts from the end of the six-byte jump. A stub at 0x68 with its
            // slot at 0x100 gets 0x100 - 0x6e = 0x92.
            PutLE32(stub + 2, int32(int64(SlotAt(target)) - int64(stub + 6)));
            fBlock[stub + 6] = fBlock[stub + 7] = 0xcc;
        }
        // Each entry pairs a slot's offset in the block with its target. The slot itself stays
        // zero here.
        for (size_t k = 0; k < fSlotOrder.size(); k++) {
            PutBE32(fBlock, fListAt + k * 8, uint32(fSlotsAt + k * QB_CODE_SLOT_SIZE));
            PutBE32(fBlock, fListAt + k * 8 + 4, uint32(fSlotOrder[k]));
        }
        return "";
    }

    void Copy(uint32 i) {
        const ElfSection &s = fObj.sections[i];
        if (s.data && s.size) memcpy(fBlock.data() + fPlacedAt[i], s.data, s.size);
    }

    // The lookup throws for a target without a slot, so CollectTargets must have reserved one for
    // every reference type that comes here.
    uint64 SlotAt(int32 target) const { return fSlotsAt + fSlots.at(target) * QB_CODE_SLOT_SIZE; }

    // Copies the value in host byte order, which is the order x86-64 code needs only on a
    // little-endian host.
    void PutLE32(uint64 at, int32 v) { memcpy(fBlock.data() + at, &v, 4); }

    std::string Resolve(uint32 index, Resolved *out) const {
        const ElfSymbol &s = fObj.symbols[index];
        std::string name = SymbolName(index);
        if (index == 0) return "relocation without a symbol";
        if (s.section == kElfShnUndef) {
            if (s.name == "_GLOBAL_OFFSET_TABLE_") return "reference to _GLOBAL_OFFSET_TABLE_";
            out->internal = false;
            out->target = OutsideTarget(s.name);
            return "";
        }
        // The block's load address is not known here, so the distance to a fixed address cannot be
        // computed.
        if (s.section == kElfShnAbs) return "reference to absolute symbol " + name;
        const ElfSection &sec = fObj.sections[s.section];
        if (fPlacedAt[s.section] == UINT64_MAX) {
            if (sec.flags & kElfShfWrite) return "writable data in section " + std::string(sec.name);
            return "reference to section " + std::string(sec.name) + ", which is not loaded";
        }
        // A value equal to the size is accepted, since a label may mark the end of its section.
        if (s.value > sec.size) return "symbol " + name + " lies outside its section";
        out->internal = true;
        out->at = fPlacedAt[s.section] + s.value;
        return "";
    }

    std::string Relocate() {
        for (const ElfRelaList &list : fObj.relocations) {
            if (!Placed(list.target)) continue;
            const ElfSection &sec = fObj.sections[list.target];
            for (const ElfRela &r : list.entries) {
                std::string err = Apply(sec, fPlacedAt[list.target], r);
                if (!err.empty()) return err;
            }
        }
        return "";
    }

    // Relative values are symbol + addend - place. A symbol at 0x200 with addend -4, referenced
    // from 0x101, gives 0xfb; counted from the next instruction at 0x105, that leads back to
    // 0x200.
    std::string Apply(const ElfSection &sec, uint64 base, const ElfRela &r) {
        std::string name = SymbolName(r.symbol);
        switch (r.type) {
        case kElfRX8664None:
            return "";
        case kElfRX866464:
        case kElfRX866432:
        case kElfRX866432S:
            // An absolute address would need patching at load time, and the patch list covers only
            // slots.
            return "absolute relocation against symbol " + name;
        default:
            break;
        }
        Resolved sym;
        std::string err = Resolve(r.symbol, &sym);
        if (!err.empty()) return err;
        uint64 width = r.type == kElfRX8664PC64 ? 8 : 4;
        if (r.offset + width > sec.size) return "relocation past the end of section " + std::string(sec.name);
        uint64 p = base + r.offset;
        int64 value;
        switch (r.type) {
        case kElfRX8664PC64:
            if (!sym.internal) return "direct reference to outside symbol " + name;
            value = int64(sym.at) + r.addend - int64(p);
            memcpy(fBlock.data() + p, &value, 8);
            return "";
        case kElfRX8664PC32:
        case kElfRX8664Plt32:
            if (sym.internal) {
                value = int64(sym.at) + r.addend - int64(p);
            } else if (r.type == kElfRX8664Plt32) {
                // An outside call is aimed at the target's stub; an internal one, above, goes
                // straight to the symbol.
                value = int64(fStubsAt + fStubs.at(sym.target) * kStubSize) + r.addend - int64(p);
            } else {
                return "direct reference to outside symbol " + name;
            }
            break;
        case kElfRX8664GotPCRel:
        case kElfRX8664GotPCRelX:
        case kElfRX8664RexGotPCRelX:
            if (!sym.internal) {
                value = int64(SlotAt(sym.target)) + r.addend - int64(p);
                break;
            }
            // CollectTargets reserves no slot for a symbol defined in the object, so the
            // instruction itself has to be rewritten.
            return Relax(r, p, int64(sym.at) + r.addend - int64(p), name);
        default:
            return "unsupported relocation type " + std::to_string(r.type) + " against symbol " + name;
        }
        if (value < INT32_MIN || value > INT32_MAX) return "relocation out of range against symbol " + name;
        PutLE32(p, int32(value));
        return "";
    }

    // A slot load of an internal symbol becomes a direct reference, as a
    // linker relaxes it: mov slot, reg -> lea sym, reg; call *slot -> addr32
    // call sym; jmp *slot -> jmp sym; nop.
    std::string Relax(const ElfRela &r, uint64 p, int64 value, const std::string &name) {
        // The rewrite reads the opcode and ModRM bytes just before the displacement, so two bytes
        // of the section must precede it. The plain GOTPCREL type does not promise an instruction
        // that may be changed.
        if (r.type == kElfRX8664GotPCRel || r.offset < 2)
            return "slot reference to internal symbol " + name + " cannot be resolved in place";
        if (value < INT32_MIN || value > INT32_MAX) return "relocation out of range against symbol " + name;
        uint8 &op = fBlock[p - 2];
        uint8 &modrm = fBlock[p - 1];
        // The mask ignores the register bits and demands RIP-relative addressing, so any
        // destination register matches. For example, 48 8b 05 becomes 48 8d 05, with prefix and
        // register kept.
        if (op == 0x8b && (modrm & 0xc7) == 0x05) {
            op = 0x8d;
        } else if (op == 0xff && modrm == 0x15) {
            // A direct call is one byte shorter than the call through a slot. The 0x67 prefix
            // fills that byte, so the displacement stays at p.
            op = 0x67;
            modrm = 0xe8;
        } else if (op == 0xff && modrm == 0x25) {
            op = 0xe9;
            // The direct jump has a one-byte opcode, so its displacement starts at p - 1 and the
            // instruction ends one byte sooner. The distance grows by one to match: 0x40 becomes
            // 0x41. The byte left over at p + 3 becomes a nop.
            PutLE32(p - 1, int32(value + 1));
            fBlock[p + 3] = 0x90;
            return "";
        } else {
            return "slot reference to internal symbol " + name + " cannot be resolved in place";
        }
        PutLE32(p, int32(value));
        return "";
    }

    std::string WriteHeader() {
        uint64 init = UINT64_MAX;
        for (uint32 i = 1; i < fObj.symbols.size(); i++) {
            const ElfSymbol &s = fObj.symbols[i];
            // Reserved section indices, such as that of absolute symbols, are not below the
            // section count. Such a definition is skipped and ends as "is not defined".
            if (s.name != QB_NAME_INITCODEPTRS || s.section == kElfShnUndef || s.section >= fObj.sections.size())
                continue;
            const ElfSection &sec = fObj.sections[s.section];
            if (!(sec.flags & kElfShfExecInstr) || fPlacedAt[s.section] == UINT64_MAX || s.value >= sec.size)
                return std::string(QB_NAME_INITCODEPTRS) + " is not code";
            init = fPlacedAt[s.section] + s.value;
        }
        if (init == UINT64_MAX) return std::string(QB_NAME_INITCODEPTRS) + " is not defined";
        PutBE32(fBlock, QB_CODE_INITPTRS_WORD, uint32(init));
        PutBE32(fBlock, QB_CODE_TAG_WORD, QB_CODE_TAG);
        PutBE32(fBlock, QB_CODE_PATCHLIST_WORD, uint32(fListAt));
        PutBE32(fBlock, QB_CODE_LAYOUT_WORD, QB_CODE_LAYOUT);
        return "";
    }

    // Both inputs are held by reference and must outlive the Builder.
    const ElfObject &fObj;
    const std::map<std::string, int32> &fSlotMap;
    std::vector<uint32> fCode, fRodata;  // section indices in layout order
    std::vector<uint64> fPlacedAt;       // by section index; UINT64_MAX when not placed
    std::map<int32, uint32> fSlots;      // target -> slot number
    std::vector<int32> fSlotOrder;       // slot number -> target
    std::map<int32, uint32> fStubs;      // target -> stub number
    uint64 fStubsAt = 0, fSlotsAt = 0, fListAt = 0;
    std::vector<uint8> fBlock;
};

}  // namespace

// Each line gives an index and one or more names joined by bars: "12 foo|bar" maps both names to
// 12. Blank lines and lines starting with # are skipped, and a name given again takes the later
// index. On an error, entries from earlier lines stay in out.
std::string ParseSlotMap(const std::string &text, std::map<std::string, int32> *out) {
    std::istringstream in(text);
    std::string line;
    for (int lineNo = 1; std::getline(in, line); lineNo++) {
        std::istringstream words(line);
        std::string index, names, extra;
        if (!(words >> index) || index[0] == '#') continue;
        char *end = nullptr;
        long n = strtol(index.c_str(), &end, 10);
        // The test of *end refuses trailing characters, as in "12x", and a third word on the line
        // is refused too.
        if (*end || n < 0 || n >= QB_RT_TABLE_SLOTS || !(words >> names) || (words >> extra))
            return "line " + std::to_string(lineNo) + ": not \"index name\"";
        if (names == "absent") continue;
        // For "foo|bar", from goes 0, 4, 8 and stops past the length of 7. Empty names, as between
        // two bars, are dropped.
        for (size_t from = 0; from <= names.size();) {
            size_t bar = names.find('|', from);
            if (bar == std::string::npos) bar = names.size();
            if (bar > from) (*out)[names.substr(from, bar - from)] = int32(n);
            from = bar + 1;
        }
    }
    return "";
}

// Returns an empty string on success, otherwise the reason for the refusal, with block left as it
// was.
std::string BuildCodeBlock(const ElfObject &obj, const std::map<std::string, int32> &slots,
                           std::vector<uint8> *block) {
    return Builder(obj, slots).Build(block);
}

}  // namespace clumpcc
