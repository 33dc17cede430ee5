// Whether the program is built with AddressSanitizer: QB_ASAN is defined
// then (gcc says so with __SANITIZE_ADDRESS__, clang through __has_feature),
// and the leak checker's interface is included. Used by the memory manager,
// which registers its region with the leak checker, and by tests.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_ASAN 1
#endif
#endif
#if defined(QB_ASAN)
#include <sanitizer/lsan_interface.h>
#endif
