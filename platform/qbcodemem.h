// The executable arena: fresh pages that receive a copy of compiled code,
// written while they are read-write and then made read-and-execute, never
// both writable and executable. The code-block loader of the engine and the
// loader of relocatable external code use it; its system calls go through
// one table that tests override.
#pragma once

#include <link.h>
#include <sys/types.h>

#include "platform/manager.h"

// The arena's calls into the system; each entry is the C library's own call
// by default. Tests replace entries and put kDefaultCodeMemSys back.
struct CodeMemSysTable {
    void *(*mmap)(void *addr, size_t length, int prot, int flags, int fd, off_t offset);
    int (*mprotect)(void *addr, size_t length, int prot);
    int (*munmap)(void *addr, size_t length);
    // The walk over the program and the libraries loaded, the program first.
    int (*dl_iterate_phdr)(int (*visit)(struct dl_phdr_info *info, size_t size, void *data), void *data);
};

extern CodeMemSysTable gCodeMemSys;
extern const CodeMemSysTable kDefaultCodeMemSys;

extern "C" {
// Maps fresh zeroed read-write pages for size bytes (size > 0) and stores
// their whole length, a multiple of the page size, in *mapped.
// Returns: the pages; null (*mapped 0) when size is 0 or the pages cannot be
// mapped.
uint8 *CodeMemAlloc(size_t size, size_t *mapped);
// CodeMemAlloc at a place where every byte of the pages lies within 2 GiB of
// every byte of the program's own loaded image, so that 32-bit PC-relative
// references between the two fit; where no such place is free (or the pages
// are too many for one), anywhere. The pages never replace a mapping that
// exists.
// Returns: the pages, and in *nearProgram (may be null) whether they lie
// within that reach; null (*mapped 0) when size is 0 or the pages cannot be
// mapped.
uint8 *CodeMemAllocNearProgram(size_t size, size_t *mapped, bool *nearProgram);
// The lowest and the highest address (one past the end) of the program's own
// loaded segments. Returns false, with both 0, when they cannot be found.
bool CodeMemProgramImage(uintptr_t *lo, uintptr_t *hi);
// Makes pages from either allocator read-and-execute; they are no longer
// writable after this.
// Returns: mgNoErr; mgErrMemFull when the system refuses (the pages stay
// read-write and belong to the caller still).
MgErr CodeMemSeal(void *pages, size_t mapped);
// Unmaps pages from CodeMemAlloc or CodeMemAllocNearProgram (null does nothing).
void CodeMemFree(void *pages, size_t mapped);
}
