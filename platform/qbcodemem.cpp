// The executable arena: the only place where the system maps pages that
// hold code and changes their protection.
#include "platform/qbcodemem.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/qberrors.h"

const CodeMemSysTable kDefaultCodeMemSys = {::mmap, ::mprotect, ::munmap, ::dl_iterate_phdr};
CodeMemSysTable gCodeMemSys = kDefaultCodeMemSys;

namespace {

size_t PageSize() {
    static const size_t page = [] {
        long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? size_t(n) : size_t(4096);
    }();
    return page;
}

// How far a signed 32-bit displacement reaches, less a margin for the
// addends of the references (a field lies a few bytes from the end of its
// instruction) and for rounding.
constexpr uint64 kReach = (uint64(1) << 31) - (uint64(1) << 20);
// The places tried near the program lie on this grid, below the program
// first (the C library's heap grows upward behind it), then above.
constexpr uint64 kGrid = uint64(32) << 20;

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

struct ImageBounds {
    uintptr_t lo = UINTPTR_MAX;
    uintptr_t hi = 0;
};

// Takes the bounds of the loaded segments of the first object walked: the
// program itself.
int VisitProgram(struct dl_phdr_info *info, size_t, void *data) {
    auto *b = static_cast<ImageBounds *>(data);
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        uintptr_t end = start + ph.p_memsz;
        if (start < b->lo) b->lo = start;
        if (end > b->hi) b->hi = end;
    }
    return 1;  // the program is the first object; stop there
}

// Maps length bytes read-write at exactly at, never over a mapping that
// exists; null when the place is taken or the system refuses.
uint8 *MapAt(uintptr_t at, size_t length) {
    void *want = reinterpret_cast<void *>(at);
    void *p = gCodeMemSys.mmap(want, length, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED || !p) return nullptr;
    if (p != want) {
        // A kernel that does not know the flag takes the address as a hint.
        gCodeMemSys.munmap(p, length);
        return nullptr;
    }
    return static_cast<uint8 *>(p);
}

}  // namespace

bool CodeMemProgramImage(uintptr_t *lo, uintptr_t *hi) {
    ImageBounds b;
    gCodeMemSys.dl_iterate_phdr(VisitProgram, &b);
    if (b.hi <= b.lo) {
        *lo = *hi = 0;
        return false;
    }
    *lo = b.lo;
    *hi = b.hi;
    return true;
}

/*
 * CodeMemAllocNearProgram --
 *     Tries the places of the grid from just below the program's image
 *     downward, then from just above it upward, as long as the pages and
 *     the image together stay within reach of each other; a place that is
 *     taken is passed over. Then maps the pages anywhere.
 */
uint8 *CodeMemAllocNearProgram(size_t size, size_t *mapped, bool *nearProgram) {
    *mapped = 0;
    if (nearProgram) *nearProgram = false;
    size_t page = PageSize();
    if (size == 0 || size > SIZE_MAX - page) return nullptr;
    const uint64 length = (uint64(size) + page - 1) / page * page;
    uintptr_t lo = 0, hi = 0;
    if (CodeMemProgramImage(&lo, &hi) && length <= kReach && uint64(hi - lo) <= kReach - length) {
        // Every start in [first, last] keeps pages and image within reach.
        const uint64 first = uint64(hi) > kReach ? uint64(hi) - kReach : 0;
        const uint64 last = uint64(lo) + kReach - length;
        auto tryAt = [&](uint64 at) -> uint8 * {
            uint8 *p = MapAt(uintptr_t(at), size_t(length));
            if (p) {
                *mapped = size_t(length);
                if (nearProgram) *nearProgram = true;
            }
            return p;
        };
        if (uint64(lo) >= length) {
            for (uint64 at = (uint64(lo) - length) / kGrid * kGrid; at >= first && at >= kGrid; at -= kGrid)
                if (uint8 *p = tryAt(at)) return p;
        }
        for (uint64 at = (uint64(hi) + kGrid - 1) / kGrid * kGrid; at <= last; at += kGrid)
            if (uint8 *p = tryAt(at)) return p;
    }
    return CodeMemAlloc(size, mapped);
}

uint8 *CodeMemAlloc(size_t size, size_t *mapped) {
    *mapped = 0;
    size_t page = PageSize();
    if (size == 0 || size > SIZE_MAX - page) return nullptr;
    size_t length = (size + page - 1) / page * page;
    void *p = gCodeMemSys.mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0);
    if (p == MAP_FAILED || !p) return nullptr;
    *mapped = length;
    return static_cast<uint8 *>(p);
}

MgErr CodeMemSeal(void *pages, size_t mapped) {
    if (!pages || !mapped) return mgErrArg;
    return gCodeMemSys.mprotect(pages, mapped, PROT_READ | PROT_EXEC) == 0 ? mgNoErr : mgErrMemFull;
}

void CodeMemFree(void *pages, size_t mapped) {
    if (pages && mapped) gCodeMemSys.munmap(pages, mapped);
}
