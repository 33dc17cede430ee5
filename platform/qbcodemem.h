// The executable arena: fresh pages that receive a copy of compiled code,
// written while they are read-write and then made read-and-execute, never
// both writable and executable. The code-block loader of the engine uses it;
// its system calls go through one table that tests override.
#pragma once

#include <sys/types.h>

#include "platform/manager.h"

// The arena's calls into the system; each entry is the C library's own call
// by default. Tests replace entries and put kDefaultCodeMemSys back.
struct CodeMemSysTable {
    void *(*mmap)(void *addr, size_t length, int prot, int flags, int fd, off_t offset);
    int (*mprotect)(void *addr, size_t length, int prot);
    int (*munmap)(void *addr, size_t length);
};

extern CodeMemSysTable gCodeMemSys;
extern const CodeMemSysTable kDefaultCodeMemSys;

extern "C" {
// Maps fresh zeroed read-write pages for size bytes (size > 0) and stores
// their whole length, a multiple of the page size, in *mapped.
// Returns: the pages; null (*mapped 0) when size is 0 or the pages cannot be
// mapped.
uint8 *CodeMemAlloc(size_t size, size_t *mapped);
// Makes pages from CodeMemAlloc read-and-execute; they are no longer
// writable after this.
// Returns: mgNoErr; mgErrMemFull when the system refuses (the pages stay
// read-write and belong to the caller still).
MgErr CodeMemSeal(void *pages, size_t mapped);
// Unmaps pages from CodeMemAlloc (null does nothing).
void CodeMemFree(void *pages, size_t mapped);
}
