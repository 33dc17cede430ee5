// The tag list: installing a list of tag names over the global one, finding a
// text among its names and handing out its entries to Tag controls. Every
// access holds the tag-list mutex; the redraw of the Tag controls goes to the
// layers above through gTypesHooks, after the mutex is released.
#include "types/taglist.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "types/typeshooks.h"

static const char kDBSource[] = "taglist";

extern "C" {
UHandle gTagList;
ThMutex gTagListMutex;
}

namespace {

int32 Count(UHandle list) {
    int32 n;
    memcpy(&n, *list, sizeof n);
    return n;
}

void SetCount(UHandle list, int32 n) { memcpy(*list, &n, sizeof n); }

TagEntry *Entry(UHandle list, int32 k) {
    return reinterpret_cast<TagEntry *>(*list + kTagListHeaderSize + int64(k) * int64(sizeof(TagEntry)));
}

// The bytes a list of n entries needs.
int64 ListBytes(int64 n) { return kTagListHeaderSize + n * int64(sizeof(TagEntry)); }

// The length of the LStr in the DS handle name (null: 0); -1 when the length
// does not fit the handle.
int32 NameLength(UHandle name) {
    if (!name) return 0;
    int32 size = DSGetHandleSize(name);
    if (size < int32(sizeof(int32))) return -1;
    int32 len = reinterpret_cast<const LStr *>(*name)->cnt;
    return len >= 0 && len <= size - int32(sizeof(int32)) ? len : -1;
}

// Whether list is a tag list whose count and names fit their handles.
bool WellFormed(UHandle list) {
    int32 size = DSGetHandleSize(list);
    if (size < kTagListHeaderSize) return false;
    int32 n = Count(list);
    if (n < 0 || ListBytes(n) > size) return false;
    for (int32 k = 0; k < n; k++)
        if (NameLength(Entry(list, k)->name) < 0) return false;
    return true;
}

// Frees every name of the global list and leaves it empty, in its handle.
void EmptyGlobalList() {
    int32 n = Count(gTagList);
    for (int32 k = 0; k < n; k++) {
        TagEntry *e = Entry(gTagList, k);
        if (UHandle name = e->name) AZDisposeHandle(name);
        e->name = nullptr;
    }
    // Shrinking never fails; the bytes kept (a count at least) are cleared.
    if (AZGetHandleSize(gTagList) > kEmptyTagListSize) AZSetHandleSize(gTagList, kEmptyTagListSize);
    memset(*gTagList, 0, size_t(AZGetHandleSize(gTagList)));
}

// Steps 3 to 5 of an install: the global list (which exists) becomes a copy
// of n entries of list (null: none) and takes size bytes when its count
// changes. Returns: mgNoErr; mgErrMemFull, the list then half made.
MgErr CopyIntoGlobalList(UHandle list, int32 n, int32 size) {
    int32 old = Count(gTagList);
    for (int32 k = n; k < old; k++) {
        TagEntry *e = Entry(gTagList, k);
        if (UHandle name = e->name) AZDisposeHandle(name);
        e->name = nullptr;
    }
    if (n < old) SetCount(gTagList, n);
    if (n != old && AZSetHSzClr(gTagList, size) != mgNoErr) return mgErrMemFull;
    SetCount(gTagList, n);
    for (int32 k = 0; k < n; k++) {
        const TagEntry *from = Entry(list, k);
        UHandle given = from->name;
        int32 len = NameLength(given);
        int32 bytes = int32(sizeof(int32)) + len;
        UHandle name = Entry(gTagList, k)->name;
        Entry(gTagList, k)->flag = from->flag;
        if (!name) {
            name = AZNewHClr(bytes);
            if (!name) return mgErrMemFull;
            Entry(gTagList, k)->name = name;
        } else if (AZGetHandleSize(name) != bytes && AZSetHSzClr(name, bytes) != mgNoErr) {
            return mgErrMemFull;
        }
        reinterpret_cast<LStr *>(*name)->cnt = len;
        if (len > 0) memcpy(reinterpret_cast<LStr *>(*name)->str, reinterpret_cast<const LStr *>(*given)->str, size_t(len));
    }
    return mgNoErr;
}

// The calling thread's copy of the last name GetTagDataProc handed out.
thread_local std::vector<uint8> tTagText;

}  // namespace

extern "C" MgErr InitTags(void) {
    if (!gTagListMutex) {
        if (MgErr err = ThMutexCreate(&gTagListMutex, "TagList")) return err;
    }
    return InstallTagList(nullptr);
}

extern "C" void UnInitTags(void) {
    ThMutex m = gTagListMutex;
    gTagListMutex = nullptr;
    ThMutexDestroy(m);
}

extern "C" MgErr InstallTagList(UHandle list) {
    ThMutexGuard guard(gTagListMutex);
    int32 n = 0, size = kEmptyTagListSize;
    if (list) {
        if (!WellFormed(list)) return mgErrArg;
        n = Count(list);
        size = DSGetHandleSize(list);
    }
    if (!gTagList) {
        gTagList = AZNewHClr(size);
        if (!gTagList) return mgErrMemFull;
    }
    MgErr err = CopyIntoGlobalList(list, n, size);
    // A failed copy leaves the list empty rather than half made, in the
    // handle the Tag controls keep.
    if (err) EmptyGlobalList();
    guard.Release();
    gTypesHooks.redrawTagControls();
    return err;
}

extern "C" int32 StringInTagList(LStrHandle s) { return LStrInTagList(s ? *s : nullptr); }

extern "C" int32 LStrInTagList(const LStr *s) {
    ThMutexGuard guard(gTagListMutex);
    if (!gTagList) return 0;
    const int32 len = s ? s->cnt : 0;
    const char *text = s ? reinterpret_cast<const char *>(s->str) : "";
    int32 n = Count(gTagList);
    for (int32 k = 0; k < n; k++) {
        UHandle name = Entry(gTagList, k)->name;
        if (!name) continue;
        const LStr *tag = reinterpret_cast<const LStr *>(*name);
        if (tag->cnt == len && StrNCaseEqual(reinterpret_cast<const char *>(tag->str), text, len)) return 1;
    }
    return 0;
}

extern "C" int32 GetTagDataProc(ObjHeap, int32, UHandle list, const uint8 **text, int32 *glyph, int32 index) {
    if (text) *text = nullptr;
    if (glyph) *glyph = 0;
    if (!list) return 0;
    ThMutexGuard guard(gTagListMutex);
    int32 size = AZGetHandleSize(list);
    if (size < kTagListHeaderSize) return 0;
    int32 n = Count(list);
    if (n < 0) n = 0;
    if (ListBytes(n) > size) n = (size - kTagListHeaderSize) / int32(sizeof(TagEntry));
    if (index < 0) return n;
    if (index >= n) return 0;
    const TagEntry *e = Entry(list, index);
    UHandle name = e->name;
    if (!name) {
        QB_ASSERT(!"GetTagDataProc: a tag without a name");
        return 0;
    }
    const LStr *tag = reinterpret_cast<const LStr *>(*name);
    int32 len = tag->cnt, room = AZGetHandleSize(name) - int32(sizeof(int32));
    if (len < 0 || len > room) len = room < 0 ? 0 : room;
    try {
        tTagText.assign(tag->str, tag->str + len);
        tTagText.push_back(0);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    if (text) *text = tTagText.data();
    if (glyph) *glyph = e->flag ? kTagMarkGlyph : 0;
    return len;
}
