// The loader of x86-64 relocatable objects for external code: lays a module
// out in one reservation of the executable arena, resolves its symbols
// against the table of exported routines and applies its relocations. The
// image is outside input: the ELF reader checks its structure, and every
// symbol value, relocated field and layout sum is checked here again.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/qbcodemem.h"
#include "platform/qbdebug.h"
#include "platform/qbelf.h"
#include "platform/qberrors.h"
#include "platform/qbextcode_internal.h"

namespace extcode {

namespace {

constexpr uint64 kPage = 4096;
constexpr uint64 kMaxAlign = kPage;  // the reservation is page-aligned, no more
constexpr uint64 kStubSize = 8;      // jmp *slot(%rip) and two int3
constexpr uint64 kSlotSize = 8;
constexpr uint64 kNoOffset = ~uint64(0);

// Mapped length of every loaded module, by the reservation's address.
std::mutex gModulesMutex;
std::map<void *, size_t> gModules;

uint64 AlignUp(uint64 v, uint64 align) { return (v + align - 1) & ~(align - 1); }

// Places size bytes aligned to align at *cursor.
// Returns mgNoErr; mgErrExtCodeFormat for an alignment above a page;
// mgErrMemFull when the module would span kMaxModuleSpan or more.
MgErr Place(uint64 *cursor, uint64 size, uint64 align, uint64 *at) {
    if (align == 0) align = 1;
    if (align > kMaxAlign) return mgErrExtCodeFormat;
    uint64 start = AlignUp(*cursor, align);
    if (start >= kMaxModuleSpan || size >= kMaxModuleSpan - start) return mgErrMemFull;
    *at = start;
    *cursor = start + size;
    return mgNoErr;
}

bool IsGotType(uint32 type) {
    return type == kElfRX8664GotPCRel || type == kElfRX8664GotPCRelX || type == kElfRX8664RexGotPCRelX;
}

// The width of the field a relocation type writes; 0 for a type the loader
// does not support.
uint64 FieldWidth(uint32 type) {
    switch (type) {
    case kElfRX866464:
    case kElfRX8664PC64:
        return 8;
    case kElfRX8664PC32:
    case kElfRX8664Plt32:
    case kElfRX8664GotPCRel:
    case kElfRX8664GotPCRelX:
    case kElfRX8664RexGotPCRelX:
    case kElfRX866432:
    case kElfRX866432S:
        return 4;
    default:
        return 0;
    }
}

bool FitsInt32(uint64 v) {
    int64 s = int64(v);
    return s >= INT32_MIN && s <= INT32_MAX;
}

class Loader {
public:
    Loader(const ElfObject &obj, const void *rtTable) : fObj(obj), fRTTable(rtTable) {}
    ~Loader() {
        if (fBase) CodeMemFree(fBase, fMapped);
    }

    MgErr Load(ExtCodeRec **header, size_t *linkAreaSize);

private:
    MgErr Layout();
    MgErr SymbolAddress(uint32 index, uint64 *address, bool *outside);
    MgErr Relocate();
    MgErr FindDefined(const char *name, uint64 minSize, bool writable, uint64 *address, uint64 *size = nullptr);

    const ElfObject &fObj;
    const void *fRTTable;
    std::vector<uint64> fSectionOffset;        // kNoOffset for a section not loaded
    std::map<uint32, uint64> fCommonOffset;    // by symbol index
    std::map<uint32, uint64> fSlotOffset;      // by symbol index
    std::map<uint32, uint64> fStubOffset;      // by symbol index
    uint64 fFrontSize = 0;                     // code, read-only data, stubs and slots, page-rounded
    uint64 fSize = 0;
    uint8 *fBase = nullptr;
    size_t fMapped = 0;
};

MgErr Loader::Layout() {
    const std::vector<ElfSection> &sections = fObj.sections;
    fSectionOffset.assign(sections.size(), kNoOffset);
    uint64 cursor = 0;
    // Code and read-only data, then the writable sections after a page break.
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 1; i < sections.size(); i++) {
            const ElfSection &s = sections[i];
            if (!(s.flags & kElfShfAlloc)) continue;
            if (s.flags & kElfShfTls) {
                DBPrintf("PrepElfResource: thread-local data is not supported");
                return mgErrExtCodeFormat;
            }
            if (bool(s.flags & kElfShfWrite) != (pass == 1)) continue;
            if (MgErr err = Place(&cursor, s.size, s.align, &fSectionOffset[i])) return err;
        }
        if (pass == 1) break;
        // A stub for each outside routine that is called, a slot for each
        // one reached through the global offset table or a stub.
        for (const ElfRelaList &list : fObj.relocations) {
            if (!(sections[list.target].flags & kElfShfAlloc)) continue;
            for (const ElfRela &r : list.entries) {
                bool outside = r.symbol != 0 && fObj.symbols[r.symbol].section == kElfShnUndef;
                if (IsGotType(r.type) || (r.type == kElfRX8664Plt32 && outside))
                    fSlotOffset.emplace(r.symbol, 0);
                if (r.type == kElfRX8664Plt32 && outside) fStubOffset.emplace(r.symbol, 0);
            }
        }
        for (auto &stub : fStubOffset)
            if (MgErr err = Place(&cursor, kStubSize, 16, &stub.second)) return err;
        for (auto &slot : fSlotOffset)
            if (MgErr err = Place(&cursor, kSlotSize, kSlotSize, &slot.second)) return err;
        cursor = AlignUp(cursor, kPage);
        fFrontSize = cursor;
    }
    for (size_t i = 1; i < fObj.symbols.size(); i++) {
        const ElfSymbol &sym = fObj.symbols[i];
        if (sym.section != kElfShnCommon) continue;
        // A common symbol's value is its alignment.
        uint64 align = sym.value ? sym.value : 1;
        if (align & (align - 1)) return mgErrExtCodeFormat;
        if (MgErr err = Place(&cursor, sym.size, align, &fCommonOffset[uint32(i)])) return err;
    }
    // Below kMaxModuleSpan, rounding up to a page cannot wrap.
    fSize = AlignUp(cursor, kPage);
    return fSize > fFrontSize ? mgNoErr : mgErrExtCodeFormat;  // a module has writable data: its header
}

MgErr Loader::SymbolAddress(uint32 index, uint64 *address, bool *outside) {
    *address = 0;
    *outside = false;
    if (index == 0) return mgNoErr;
    const ElfSymbol &sym = fObj.symbols[index];
    switch (sym.section) {
    case kElfShnUndef: {
        std::string name(sym.name);
        uintptr_t found = name.empty() ? uintptr_t(-1) : LookupSparcSymTab(name.c_str());
        if (found == uintptr_t(-1)) {
            DBPrintf("PrepElfResource undef sym %s", name.c_str());
            return mgErrExtCodeFormat;
        }
        *address = found;
        *outside = true;
        return mgNoErr;
    }
    case kElfShnAbs:
        *address = sym.value;
        return mgNoErr;
    case kElfShnCommon:
        *address = uint64(uintptr_t(fBase)) + fCommonOffset.at(index);
        return mgNoErr;
    default: {
        // A symbol of a section that is not loaded, or past its section's
        // end, names nothing in the module.
        uint64 offset = fSectionOffset[sym.section];
        if (offset == kNoOffset || sym.value > fObj.sections[sym.section].size) return mgErrExtCodeFormat;
        *address = uint64(uintptr_t(fBase)) + offset + sym.value;
        return mgNoErr;
    }
    }
}

MgErr Loader::Relocate() {
    const uint64 base = uint64(uintptr_t(fBase));
    for (const ElfRelaList &list : fObj.relocations) {
        uint64 sectionOffset = fSectionOffset[list.target];
        if (sectionOffset == kNoOffset) continue;  // debugging information and the like
        uint64 sectionSize = fObj.sections[list.target].size;
        for (const ElfRela &r : list.entries) {
            if (r.type == kElfRX8664None) continue;
            uint64 width = FieldWidth(r.type);
            if (width == 0 || r.offset > sectionSize || width > sectionSize - r.offset) {
                DBPrintf("PrepElfResource fixup failed");
                return mgErrExtCodeFormat;
            }
            uint64 s = 0;
            bool outside = false;
            if (MgErr err = SymbolAddress(r.symbol, &s, &outside)) return err;
            const uint64 a = uint64(r.addend);
            const uint64 p = base + sectionOffset + r.offset;
            uint64 value = 0;
            bool fits = true;
            switch (r.type) {
            case kElfRX866464:
                value = s + a;
                break;
            case kElfRX8664PC64:
                value = s + a - p;
                break;
            case kElfRX8664PC32:
                value = s + a - p;
                fits = FitsInt32(value);
                break;
            case kElfRX8664Plt32:
                if (outside) s = base + fStubOffset.at(r.symbol);
                value = s + a - p;
                fits = FitsInt32(value);
                break;
            case kElfRX866432:
                value = s + a;
                fits = value <= UINT32_MAX;
                break;
            case kElfRX866432S:
                value = s + a;
                fits = FitsInt32(value);
                break;
            default: {  // the global-offset-table forms
                uint64 slot = fSlotOffset.at(r.symbol);
                memcpy(fBase + slot, &s, sizeof s);
                value = base + slot + a - p;
                fits = FitsInt32(value);
                break;
            }
            }
            if (!fits) {
                DBPrintf("PrepElfResource fixup failed");
                return mgErrExtCodeFormat;
            }
            uint8 *field = fBase + sectionOffset + r.offset;
            if (width == 8) {
                memcpy(field, &value, 8);
            } else {
                uint32 v32 = uint32(value);
                memcpy(field, &v32, 4);
            }
        }
    }
    // Each stub jumps through its routine's slot.
    for (const auto &[symbol, stub] : fStubOffset) {
        uint64 s = 0;
        bool outside = false;
        if (MgErr err = SymbolAddress(symbol, &s, &outside)) return err;
        uint64 slot = fSlotOffset.at(symbol);
        memcpy(fBase + slot, &s, sizeof s);
        int32 rel = int32(slot - (stub + 6));
        uint8 code[kStubSize] = {0xff, 0x25, 0, 0, 0, 0, 0xcc, 0xcc};
        memcpy(code + 2, &rel, 4);
        memcpy(fBase + stub, code, sizeof code);
    }
    return mgNoErr;
}

// The address of the module's own symbol name: a global definition before a
// local one; it must hold minSize bytes inside its section (or common
// block), which must be writable when asked. *size, when asked, gets the
// bytes the symbol says it holds, as far as they lie inside its section.
MgErr Loader::FindDefined(const char *name, uint64 minSize, bool writable, uint64 *address, uint64 *size) {
    int64 best = -1;
    for (size_t i = 1; i < fObj.symbols.size(); i++) {
        const ElfSymbol &sym = fObj.symbols[i];
        if (sym.name != name || sym.section == kElfShnUndef || sym.section == kElfShnAbs) continue;
        if (best < 0 || (sym.bind != kElfStbLocal && fObj.symbols[size_t(best)].bind == kElfStbLocal))
            best = int64(i);
    }
    if (best < 0) return mgErrExtCodeFormat;
    const ElfSymbol &sym = fObj.symbols[size_t(best)];
    uint64 held = sym.size;
    if (sym.section == kElfShnCommon) {
        if (sym.size < minSize) return mgErrExtCodeFormat;
    } else {
        const ElfSection &s = fObj.sections[sym.section];
        if (writable && !(s.flags & kElfShfWrite)) return mgErrExtCodeFormat;
        if (sym.value > s.size || minSize > s.size - sym.value) return mgErrExtCodeFormat;
        held = std::min(held, s.size - sym.value);
    }
    if (size) *size = held;
    bool outside = false;
    return SymbolAddress(uint32(best), address, &outside);
}

MgErr Loader::Load(ExtCodeRec **header, size_t *linkAreaSize) {
    if (fObj.symbols.empty()) return mgErrExtCodeFormat;
    if (MgErr err = Layout()) return err;
    bool nearProgram = false;
    fBase = CodeMemAllocNearProgram(size_t(fSize), &fMapped, &nearProgram);
    if (!fBase) return mgErrMemFull;
    if (!nearProgram)
        DBPrintf("PrepElfResource: no room within reach of the program; the module lies elsewhere");
    for (size_t i = 1; i < fObj.sections.size(); i++) {
        const ElfSection &s = fObj.sections[i];
        if (fSectionOffset[i] != kNoOffset && s.data && s.type != kElfShtNobits)
            memcpy(fBase + fSectionOffset[i], s.data, size_t(s.size));
    }
    if (MgErr err = Relocate()) return err;

    uint64 headAddr = 0, mainAddr = 0, headSize = 0;
    MgErr err = FindDefined("QBSBHead", sizeof(ExtCodeRec), true, &headAddr, &headSize);
    if (!err) err = FindDefined("QBSBMain", sizeof(void *), false, &mainAddr);
    if (err) {
        DBPrintf("PrepElfResource: no QBSBHead or QBSBMain");
        return mgErrExtCodeFormat;
    }
    if (headAddr % alignof(ExtCodeRec) != 0) return mgErrExtCodeFormat;
    auto *head = reinterpret_cast<ExtCodeRec *>(uintptr_t(headAddr));
    if (head->version >= QB_EXTCODE_VERSION_MAX) {
        DBPrintf("PrepElfResource: header version %ld is not supported", int32(head->version));
        return mgErrExtCodeFormat;
    }
    head->entry = reinterpret_cast<void *>(uintptr_t(mainAddr));
    head->reserved5 = 0;
    head->file = 0;
    head->library = fBase + fFrontSize;
    head->rtTable = fRTTable;
    head->code = fBase;
    if (fFrontSize && CodeMemSeal(fBase, size_t(fFrontSize)) != mgNoErr) return mgErrMemFull;
    {
        std::lock_guard<std::mutex> lock(gModulesMutex);
        gModules[fBase] = fMapped;
    }
    fBase = nullptr;  // the module owns the reservation now
    *header = head;
    if (linkAreaSize && headSize > sizeof(ExtCodeRec))
        *linkAreaSize = size_t((headSize - sizeof(ExtCodeRec)) & ~uint64(7));
    return mgNoErr;
}

}  // namespace

MgErr PrepElfRelocatable(const uint8 *image, size_t size, const void *rtTable, ExtCodeRec **header,
                         size_t *linkAreaSize) {
    *header = nullptr;
    if (linkAreaSize) *linkAreaSize = 0;
    ElfObject obj;
    if (ElfRead(image, size, &obj) != mgNoErr) return mgErrExtCodeFormat;
    DBPrintf("PrepElfResource checked file OK");
    DBPrintf("PrepElfResource found other parts, sectionCount= %ld", int32(obj.sections.size()));
    Loader loader(obj, rtTable);
    return loader.Load(header, linkAreaSize);
}

void ReleaseElfRelocatable(ExtCodeRec *header) {
    void *base = header->code;
    size_t mapped = 0;
    {
        std::lock_guard<std::mutex> lock(gModulesMutex);
        auto it = gModules.find(base);
        if (it == gModules.end()) {
            DBPrintf("ReleaseExternalCode: not a loaded module");
            return;
        }
        mapped = it->second;
        gModules.erase(it);
    }
    CodeMemFree(base, mapped);
}

}  // namespace extcode
