// Property values in their typed storage (see server/propvalue.h).
#include "server/propvalue.h"

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

// Index into gTDTable of the element descriptor that PutStrings sizes its array with.
constexpr int32 kStringType = 15;

// Copied bytewise, so the storage need not be aligned for an int16.
void PutI16(uint8 *p, int16 v) { memcpy(p, &v, sizeof v); }
int16 GetI16(const uint8 *p) {
    int16 v;
    memcpy(&v, p, sizeof v);
    return v;
}

// The handle in a slot when it is a live DS handle of at least four bytes
// whose int32 count of elementSize-byte elements fits in it; else null.
UHandle CheckedCounted(const void *slot, int32 elementSize, int32 *count) {
    *count = 0;
    UHandle h = LoadHandleSlot(slot);
    // The handle is checked before its size or contents are read; a null return leaves *count at
    // 0.
    if (!h || DSCheckHandle(h) != mgNoErr) return nullptr;
    const int32 size = DSGetHandleSize(h);
    if (size < 4) return nullptr;
    const int32 n = LoadI32(*h);
    // The product is taken in 64 bits so a huge count cannot wrap past the test. With 4-byte
    // elements in a 20-byte handle, 16 bytes follow the count: n = 4 passes, n = 5 needs 20 and is
    // refused.
    if (n < 0 || int64_t(n) * elementSize > int64_t(size) - 4) return nullptr;
    *count = n;
    return h;
}

}  // namespace

void PutRect(void *storage, const Rect &r) {
    uint8 *p = static_cast<uint8 *>(storage);
    // Four int16 in the order left, top, right, bottom, 8 bytes in all; GetRect reads the same
    // layout.
    PutI16(p, r.left);
    PutI16(p + 2, r.top);
    PutI16(p + 4, r.right);
    PutI16(p + 6, r.bottom);
}

Rect GetRect(const void *storage) {
    const uint8 *p = static_cast<const uint8 *>(storage);
    Rect r;
    r.left = GetI16(p);
    r.top = GetI16(p + 2);
    r.right = GetI16(p + 4);
    r.bottom = GetI16(p + 6);
    return r;
}

void PutPoint(void *storage, Point pt) {
    uint8 *p = static_cast<uint8 *>(storage);
    // Horizontal comes first, as GetPoint expects.
    PutI16(p, pt.h);
    PutI16(p + 2, pt.v);
}

Point GetPoint(const void *storage) {
    const uint8 *p = static_cast<const uint8 *>(storage);
    Point pt;
    pt.h = GetI16(p);
    pt.v = GetI16(p + 2);
    return pt;
}

MgErr PutString(void *slot, const uint8 *bytes, int32 length) {
    if (MgErr err = LStrResize(slot, length)) return err;
    // The handle is loaded only after the resize, which may have put another one in the slot.
    UHandle h = LoadHandleSlot(slot);
    if (length > 0) memcpy(*h + 4, bytes, size_t(length));
    return mgNoErr;
}

// Yields an empty string for a null or malformed handle too, so a caller that must tell these
// apart checks the slot first, as GetStrings does. Zero bytes inside the text are kept.
std::string GetString(const void *slot) {
    int32 n = 0;
    UHandle h = CheckedCounted(slot, 1, &n);
    return h ? std::string(reinterpret_cast<const char *>(*h + 4), size_t(n)) : std::string();
}

MgErr PutPath(void *slot, FPath path) {
    // A null path is stored as an empty path, through a temporary that is disposed of here whether
    // or not the copy succeeds.
    if (path) return CopyPath(reinterpret_cast<UHandle>(path), slot);
    FPath empty = FEmptyPath(nullptr);
    if (!empty) return mgErrMemFull;
    MgErr err = CopyPath(reinterpret_cast<UHandle>(empty), slot);
    FDisposePath(empty);
    return err;
}

// The result is the slot's own handle, not a copy, so it is good only while the slot keeps it.
// Not-a-path values pass as well; a caller that needs a real path tests FIsAPath itself.
FPath GetPath(const void *slot) {
    UHandle h = LoadHandleSlot(slot);
    if (!h || AZCheckHandle(h) != mgNoErr || AZGetHandleSize(h) < 4) return nullptr;
    FPath p = reinterpret_cast<FPath>(h);
    if (!FIsAPathOrNotAPath(p) || PathSize(p) > AZGetHandleSize(h)) return nullptr;
    return p;
}

MgErr PutStrings(void *slot, const std::vector<std::string> &strings) {
    const int32 n = int32(strings.size());
    if (MgErr err = SetArraySizeFromTDPtr(gTDTable[kStringType], 1, slot, n)) return err;
    UHandle h = LoadHandleSlot(slot);
    StoreI32(*h, n);
    for (int32 i = 0; i < n; i++) {
        const std::string &s = strings[size_t(i)];
        // The element address is worked out afresh from the slot on each pass, and element 2 lies
        // at byte 12. If a string fails, the array keeps its full count with only the earlier
        // strings written.
        MgErr err = PutString(*LoadHandleSlot(slot) + 4 + 4 * i, reinterpret_cast<const uint8 *>(s.data()),
                              int32(s.size()));
        if (err) return err;
    }
    return mgNoErr;
}

bool GetStrings(const void *slot, std::vector<std::string> *strings) {
    strings->clear();
    // Tested first because CheckedCounted also answers null for an empty slot, which would read as
    // malformed.
    if (!LoadHandleSlot(slot)) return true;  // an empty array
    int32 n = 0;
    UHandle h = CheckedCounted(slot, 4, &n);
    if (!h) return false;
    for (int32 i = 0; i < n; i++) {
        const void *element = *h + 4 + 4 * i;
        int32 length = 0;
        // A null element counts as an empty string, but a malformed one fails the call, leaving
        // the strings before it in the vector.
        if (LoadHandleSlot(element) && !CheckedCounted(element, 1, &length)) return false;
        strings->push_back(GetString(element));
    }
    return true;
}
