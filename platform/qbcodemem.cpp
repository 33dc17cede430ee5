// The executable arena: the only place where the system maps pages that
// hold code and changes their protection.
#include "platform/qbcodemem.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/qberrors.h"

const CodeMemSysTable kDefaultCodeMemSys = {::mmap, ::mprotect, ::munmap};
CodeMemSysTable gCodeMemSys = kDefaultCodeMemSys;

namespace {

size_t PageSize() {
    static const size_t page = [] {
        long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? size_t(n) : size_t(4096);
    }();
    return page;
}

}  // namespace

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
