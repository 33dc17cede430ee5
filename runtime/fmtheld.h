// Bytes that a format, scan or spreadsheet routine reads while it resizes
// handles: where bytes lie in a handle's block, and a private copy of bytes
// that a resize would move or overwrite. Internal to the run-time library.
#pragma once

#include <cstring>
#include <memory>
#include <new>

#include "platform/qbmemory.h"

// Where p lies in the block of h: its byte offset, or -1 when it lies
// outside it (or h, its block or p is null).
inline int64 OffsetInHandle(UHandle h, const void *p) {
    if (!h || !*h || !p) return -1;
    const uint8 *base = *h;
    const uint8 *at = static_cast<const uint8 *>(p);
    int32 size = DSGetHandleSize(h);
    return at >= base && at < base + size ? at - base : -1;
}

inline int64 OffsetInHandle(LStrHandle h, const void *p) {
    return OffsetInHandle(reinterpret_cast<UHandle>(h), p);
}

// Bytes read from where they were given, or from a copy of them taken while
// they were still in place.
struct HeldBytes {
    const uint8 *bytes;
    std::unique_ptr<uint8[]> copy;

    explicit HeldBytes(const uint8 *p) : bytes(p) {}
    // Copies the n bytes when held (and n > 0); bytes then points at the copy.
    // Returns false when the copy cannot be had.
    bool CopyIfHeld(bool held, int32 n) {
        if (!held || n <= 0 || !bytes) return true;
        copy.reset(new (std::nothrow) uint8[size_t(n)]);
        if (!copy) return false;
        memcpy(copy.get(), bytes, size_t(n));
        bytes = copy.get();
        return true;
    }
};
