// The register space of the project's own VISA library
// (tools/visa/visalib.h): every session has 64 KiB of simulated A16 space,
// read and written by offset, in blocks and between places, allocated in
// pieces, and mapped as one window at a time whose address may be read and
// written directly.
#include <cstring>

#include "tools/visa/visalib.h"

using namespace visalib;

namespace {

// The session and the range [offset, offset + bytes) checked against its
// space. Returns the status; *s set on success.
ViStatus Range(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize bytes, std::shared_ptr<Session> *s) {
    *s = FindSession(vi);
    if (!*s) return VI_ERROR_INV_OBJECT;
    if (space != VI_A16_SPACE) return VI_ERROR_INV_SPACE;
    const ViBusSize size = (*s)->memory.size();
    // The test subtracts rather than adds, so a huge offset or byte count cannot wrap round and
    // pass. With 0x10000 bytes of space, offset 0xFFFE leaves 2, so a 2-byte access passes and a
    // 4-byte one is refused. An offset equal to the size passes only with zero bytes.
    if (offset > size || bytes > size - offset) return VI_ERROR_INV_OFFSET;
    return VI_SUCCESS;
}

// Reads one value whose width is sizeof(T). The bytes are copied with memcpy, so the offset needs
// no alignment and the value comes out in the host's byte order. On an error *value is left as it
// was.
template <typename T>
ViStatus In(ViSession vi, ViUInt16 space, ViBusAddress offset, T *value) {
    if (!value) return VI_ERROR_INV_PARAMETER;
    std::shared_ptr<Session> s;
    if (ViStatus st = Range(vi, space, offset, sizeof(T), &s)) return st;
    std::lock_guard<std::mutex> hold(s->m);
    memcpy(value, s->memory.data() + offset, sizeof(T));
    return VI_SUCCESS;
}

// The counterpart of In: the same range check and byte order, so what Out stores at an offset In
// reads back with the same T.
template <typename T>
ViStatus Out(ViSession vi, ViUInt16 space, ViBusAddress offset, T value) {
    std::shared_ptr<Session> s;
    if (ViStatus st = Range(vi, space, offset, sizeof(T), &s)) return st;
    std::lock_guard<std::mutex> hold(s->m);
    memcpy(s->memory.data() + offset, &value, sizeof(T));
    return VI_SUCCESS;
}

// Copies a block out of the space. The length counts elements of T, not bytes, and the whole block
// is checked before the first byte moves, so a block that does not fit copies nothing.
template <typename T>
ViStatus MoveIn(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, T *buffer) {
    if (!buffer && length) return VI_ERROR_INV_PARAMETER;
    // Keeps length * sizeof(T) from wrapping before Range sees it: at this limit 4-byte elements
    // make 2^34 bytes. The real limit is the size of the space, which Range applies.
    if (length > (ViBusSize(1) << 32)) return VI_ERROR_INV_LENGTH;
    std::shared_ptr<Session> s;
    if (ViStatus st = Range(vi, space, offset, length * sizeof(T), &s)) return st;
    std::lock_guard<std::mutex> hold(s->m);
    // A zero length may come with a null buffer, which must not reach memcpy.
    if (length) memcpy(buffer, s->memory.data() + offset, size_t(length * sizeof(T)));
    return VI_SUCCESS;
}

// MoveIn in the other direction, with the same element count, limits and all-or-nothing check.
template <typename T>
ViStatus MoveOut(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, const T *buffer) {
    if (!buffer && length) return VI_ERROR_INV_PARAMETER;
    if (length > (ViBusSize(1) << 32)) return VI_ERROR_INV_LENGTH;
    std::shared_ptr<Session> s;
    if (ViStatus st = Range(vi, space, offset, length * sizeof(T), &s)) return st;
    std::lock_guard<std::mutex> hold(s->m);
    if (length) memcpy(s->memory.data() + offset, buffer, size_t(length * sizeof(T)));
    return VI_SUCCESS;
}

// Whether [address, address + bytes) lies in the session's mapped window.
bool InWindow(Session &s, ViAddr address, size_t bytes) {
    if (!s.mapped) return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const uintptr_t base = reinterpret_cast<uintptr_t>(s.memory.data()) + uintptr_t(s.windowBase);
    // The comparisons run in this order so that neither subtraction can go below zero. In a window
    // of 0x10 bytes, an address 0x0E past the base leaves 2 bytes: a 2-byte access fits, a 4-byte
    // one does not.
    return a >= base && a - base <= s.windowSize && bytes <= s.windowSize - (a - base);
}

// There is no status to return, so an unknown session, an unmapped window or an address not wholly
// inside it shows only as a value of 0. The address is dereferenced only after InWindow accepts
// it.
template <typename T>
void Peek(ViSession vi, ViAddr address, T *value) {
    if (!value) return;
    *value = 0;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->m);
    if (InWindow(*s, address, sizeof(T))) memcpy(value, address, sizeof(T));
}

// A write that does not fit wholly in the window is dropped without notice, and no part of it is
// stored.
template <typename T>
void Poke(ViSession vi, ViAddr address, T value) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->m);
    if (InWindow(*s, address, sizeof(T))) memcpy(address, &value, sizeof(T));
}

// Gives back a supported width in bytes, or 0 for one that is not supported.
ViBusSize Width(ViUInt16 width) { return width == 1 || width == 2 || width == 4 ? width : 0; }

}  // namespace

// The pointer's type picks T, and so the number of bytes read; the same holds for the other viIn
// and viMoveIn calls.
VISA_EXPORT ViStatus viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 *value) {
    return In(vi, space, offset, value);
}
VISA_EXPORT ViStatus viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 *value) {
    return In(vi, space, offset, value);
}
VISA_EXPORT ViStatus viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 *value) {
    return In(vi, space, offset, value);
}
// Here the declared type of value sets the number of bytes written.
VISA_EXPORT ViStatus viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 value) {
    return Out(vi, space, offset, value);
}
VISA_EXPORT ViStatus viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 value) {
    return Out(vi, space, offset, value);
}
VISA_EXPORT ViStatus viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    return Out(vi, space, offset, value);
}
VISA_EXPORT ViStatus viMoveIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViUInt8 *buffer) {
    return MoveIn(vi, space, offset, length, buffer);
}
VISA_EXPORT ViStatus viMoveIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                ViUInt16 *buffer) {
    return MoveIn(vi, space, offset, length, buffer);
}
VISA_EXPORT ViStatus viMoveIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                ViUInt32 *buffer) {
    return MoveIn(vi, space, offset, length, buffer);
}
VISA_EXPORT ViStatus viMoveOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                const ViUInt8 *buffer) {
    return MoveOut(vi, space, offset, length, buffer);
}
VISA_EXPORT ViStatus viMoveOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                 const ViUInt16 *buffer) {
    return MoveOut(vi, space, offset, length, buffer);
}
VISA_EXPORT ViStatus viMoveOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                                 const ViUInt32 *buffer) {
    return MoveOut(vi, space, offset, length, buffer);
}

VISA_EXPORT ViStatus viMove(ViSession vi, ViUInt16 sourceSpace, ViBusAddress sourceOffset, ViUInt16 sourceWidth,
                            ViUInt16 destSpace, ViBusAddress destOffset, ViUInt16 destWidth, ViBusSize length) {
    const ViBusSize width = Width(sourceWidth);
    // Both sides must have the same width, since the bytes are moved as they are, with no widening
    // or narrowing.
    if (!width || Width(destWidth) != width) return VI_ERROR_INV_WIDTH;
    if (length > (ViBusSize(1) << 32)) return VI_ERROR_INV_LENGTH;
    std::shared_ptr<Session> s;
    if (ViStatus st = Range(vi, sourceSpace, sourceOffset, length * width, &s)) return st;
    if (ViStatus st = Range(vi, destSpace, destOffset, length * width, &s)) return st;
    std::lock_guard<std::mutex> hold(s->m);
    // Source and destination lie in the same memory and may overlap, which memmove allows and
    // memcpy does not.
    if (length) memmove(s->memory.data() + destOffset, s->memory.data() + sourceOffset, size_t(length * width));
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viMapAddress(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize size,
                                  ViBoolean access, ViAddr suggested, ViAddr *address) {
    (void)access;
    (void)suggested;
    if (!address) return VI_ERROR_INV_PARAMETER;
    *address = nullptr;
    std::shared_ptr<Session> s;
    if (ViStatus st = Range(vi, space, offset, size, &s)) return st;
    // Range accepts an empty range, so a zero size needs its own refusal; a bad offset is reported
    // first.
    if (!size) return VI_ERROR_INV_SIZE;
    std::lock_guard<std::mutex> hold(s->m);
    if (s->mapped) return VI_ERROR_WINDOW_MAPPED;
    s->mapped = true;
    // InWindow works from this base and size, so they must describe the same range as the pointer
    // handed out below.
    s->windowBase = offset;
    s->windowSize = size;
    *address = s->memory.data() + offset;
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viUnmapAddress(ViSession vi) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> hold(s->m);
    if (!s->mapped) return VI_ERROR_WINDOW_NMAPPED;
    // From here on Peek and Poke refuse the old address, though the bytes in the space keep their
    // values.
    s->mapped = false;
    s->windowBase = s->windowSize = 0;
    return VI_SUCCESS;
}

VISA_EXPORT void viPeek8(ViSession vi, ViAddr address, ViUInt8 *value) { Peek(vi, address, value); }
VISA_EXPORT void viPeek16(ViSession vi, ViAddr address, ViUInt16 *value) { Peek(vi, address, value); }
VISA_EXPORT void viPeek32(ViSession vi, ViAddr address, ViUInt32 *value) { Peek(vi, address, value); }
VISA_EXPORT void viPoke8(ViSession vi, ViAddr address, ViUInt8 value) { Poke(vi, address, value); }
VISA_EXPORT void viPoke16(ViSession vi, ViAddr address, ViUInt16 value) { Poke(vi, address, value); }
VISA_EXPORT void viPoke32(ViSession vi, ViAddr address, ViUInt32 value) { Poke(vi, address, value); }

// Only reserves a range in the session's list: the bytes are not cleared, and reads and writes do
// not consult the list.
VISA_EXPORT ViStatus viMemAlloc(ViSession vi, ViBusSize size, ViBusAddress *offset) {
    if (!offset) return VI_ERROR_INV_PARAMETER;
    *offset = 0;
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (!size) return VI_ERROR_INV_SIZE;
    std::lock_guard<std::mutex> hold(s->m);
    // First fit, 8-aligned, above the first 256 bytes (the registers).
    const ViBusSize need = (size + 7) & ~ViBusSize(7);
    // Rounding up can wrap: the largest ViBusSize plus 7 becomes 6, which rounds down to 0, less
    // than size.
    if (need < size || need > s->memory.size()) return VI_ERROR_ALLOC;
    ViBusAddress at = 0x100;
    // The list is not sorted by address, so a move may land on a block already passed; the scan
    // repeats until a whole pass finds no overlap. It ends because each move goes forward. With
    // 0x100 to 0x10F taken, a request for 12 bytes needs 16, moves to 0x110 and stays there if
    // that is free.
    for (;;) {
        bool moved = false;
        for (auto &[start, length] : s->allocations)
            if (at < start + length && start < at + need) {
                at = (start + length + 7) & ~ViBusAddress(7);
                moved = true;
            }
        if (!moved) break;
    }
    if (at + need > s->memory.size()) return VI_ERROR_ALLOC;
    // The rounded length is recorded, so later blocks stay clear of the padding too.
    s->allocations.emplace_back(at, need);
    *offset = at;
    return VI_SUCCESS;
}

// The offset must be exactly the start that viMemAlloc gave; one inside a block, or one already
// freed, is refused.
VISA_EXPORT ViStatus viMemFree(ViSession vi, ViBusAddress offset) {
    std::shared_ptr<Session> s = FindSession(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> hold(s->m);
    for (auto at = s->allocations.begin(); at != s->allocations.end(); ++at)
        if (at->first == offset) {
            // Erasing invalidates the iterator, so the loop must be left at once.
            s->allocations.erase(at);
            return VI_SUCCESS;
        }
    return VI_ERROR_INV_OFFSET;
}
