// The run-time menu routines of compiled code, each carried to the
// user-interface thread (where the menus and the selection state live), and
// the hop itself: a posted request that the calling thread waits for.
#include "shell/rtmroutines.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "objects/objmenu.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "runtime/posted.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "shell/panelstyle.h"
#include "shell/rtmenu_internal.h"
#include "types/datamgr.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/listmenugroups.h"
#include "windows/menukeys.h"

// ---- The hop to the user-interface thread ----

namespace {

// One call waiting for the user-interface thread. It lives on the stack of the thread in
// RunPostedOnUIThread, so that function must not return while fn is running. After registration,
// result, running and done are read and written only under gRequestMutex.
struct UIRequest {
    const std::function<int32()> *fn = nullptr;
    // This stays the result of a request that is never served.
    int32 result = kRTMStatusMemory;
    bool running = false;
    bool done = false;
};

std::mutex gRequestMutex;
// Shared by all waiting threads; each wakes on any notification and checks its own request again.
std::condition_variable gRequestDone;
// Requests still waiting to be served or being served, by id. The posted event carries the id and
// not the pointer, so an event that arrives after its caller has left finds nothing instead of a
// dead stack address.
std::unordered_map<intptr_t, UIRequest *> gRequests;
intptr_t gNextRequest = 1;
// Set by RTMWakeWaiters and cleared by RTMAcceptRequests; while it is set, new requests are
// refused before anything is posted.
bool gRequestsShutDown = false;

// The posted request's procedure, on the user-interface thread.
int32 ServeUIRequest(void *arg) {
    const intptr_t id = reinterpret_cast<intptr_t>(arg);
    UIRequest *r = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRequestMutex);
        auto at = gRequests.find(id);
        // The caller has already withdrawn the request, so its function must not run.
        if (at == gRequests.end()) return 0;
        r = at->second;
        // Set under the same lock as the lookup. From here on a shutdown no longer releases the
        // caller, which keeps the request and everything its function refers to alive.
        r->running = true;
    }
    // Runs without the lock, so other threads can register requests while a long menu operation is
    // under way.
    const int32 result = (*r->fn)();
    {
        std::lock_guard<std::mutex> lock(gRequestMutex);
        r->result = result;
        // Once the lock is released with done set, the caller may return and its request is gone,
        // so r is not touched after this block.
        r->done = true;
        gRequests.erase(id);
    }
    gRequestDone.notify_all();
    return 0;
}

}  // namespace

// Registers the request, posts its id and blocks until it is served or withdrawn at shutdown.
// Because the function is never started after this returns, fn may capture the caller's locals by
// reference. Returns fn's result, or kRTMStatusMemory when the request is refused, cannot be
// allocated or is withdrawn.
int32 RunPostedOnUIThread(const std::function<int32()> &fn) {
    UIRequest request;
    request.fn = &fn;
    intptr_t id = 0;
    {
        std::lock_guard<std::mutex> lock(gRequestMutex);
        if (gRequestsShutDown) return kRTMStatusMemory;
        id = gNextRequest++;
        // Registered before the event is posted, since the user-interface thread may serve it at
        // once and would otherwise find no request.
        gRequests[id] = &request;
    }
    PostedEvtHandle h = reinterpret_cast<PostedEvtHandle>(AZNewHClr(int32(sizeof(PostedEvt))));
    if (h) {
        (*h)->proc = ServeUIRequest;
        (*h)->arg = reinterpret_cast<void *>(id);
        gEngineHooks.postUserEvent(kRootWindow, kUEvtPostedEvt, reinterpret_cast<intptr_t>(h), 0, 0, 0, 0, 0, 0);
    }
    std::unique_lock<std::mutex> lock(gRequestMutex);
    // Without an event nothing would ever set done, so a failed allocation skips the wait. A
    // shutdown ends the wait only for a request that has not started; a running one is waited for
    // to its end.
    if (h)
        gRequestDone.wait(lock, [&] { return request.done || (gRequestsShutDown && !request.running); });
    // Withdraws an unserved request under the lock, so an event delivered later becomes a no-op.
    // For a served request the entry is already gone and this does nothing.
    gRequests.erase(id);
    return request.done ? request.result : kRTMStatusMemory;
}

// Opens the hop again after RTMWakeWaiters. Until this is called, every later RunPostedOnUIThread
// returns kRTMStatusMemory.
void RTMAcceptRequests() {
    std::lock_guard<std::mutex> lock(gRequestMutex);
    gRequestsShutDown = false;
}

// Closes the hop and releases the threads whose requests have not started; they return
// kRTMStatusMemory. The flag is set under the mutex so that a thread between its check and its
// wait cannot miss the wake-up.
void RTMWakeWaiters() {
    {
        std::lock_guard<std::mutex> lock(gRequestMutex);
        gRequestsShutDown = true;
    }
    gRequestDone.notify_all();
}

// ---- Strings and arrays of compiled code ----

namespace {

// Bytes taken by the element count in front of the elements. With 4 bytes per element, an array of
// 3 occupies 4 + 3 * 4 = 16 bytes.
constexpr int32 kArrayHeader = 4;

// A null handle and an empty handle both count as no elements.
int32 ArrayCount(UHandle a) { return a && *a ? LoadI32(*a) : 0; }

// The pointer goes into the handle's block, so it is fetched again after anything that may resize
// the array.
HandleSlot *StringElements(UHandle a) { return reinterpret_cast<HandleSlot *>(*a + kArrayHeader); }

// Element k of an array of strings as a Pascal string.
void StringElement(UHandle a, int32 k, uint8 *out) { LStrHandleToPStr(StringElements(a)[k].get(), out); }

// Makes the array of strings hold n elements: the strings past n are freed.
MgErr SetStringArrayCount(UHandle a, int32 n) {
    if (!a) return mgErrArg;
    const int32 old = ArrayCount(a);
    // With 3 elements and n = 1, the strings at 1 and 2 are freed and their slots nulled. The
    // block itself is not shrunk.
    for (int32 k = n; k < old; k++) {
        if (UHandle s = StringElements(a)[k].get()) DSDisposeHandle(s);
        StringElements(a)[k] = nullptr;
    }
    if (n > old) {
        // Grown before the count is written, so after a failure the array still states its old
        // count, which fits its block.
        if (DSSetHandleSize(a, kArrayHeader + n * 4)) return mgErrMemFull;
        // The added slots are nulled before the count covers them, because SetStringElement takes
        // a non-null slot for an existing string to reuse.
        for (int32 k = old; k < n; k++) StringElements(a)[k] = nullptr;
    }
    StoreI32(*a, n);
    return mgNoErr;
}

// Element k (within the count) becomes the text.
MgErr SetStringElement(UHandle a, int32 k, ConstPStr text) {
    UHandle s = StringElements(a)[k].get();
    // A null slot is an element without a string yet, as SetStringArrayCount leaves it; it gets a
    // handle of its own first.
    if (!s) {
        s = DSNewHClr(4);
        if (!s) return mgErrMemFull;
        StringElements(a)[k] = s;
    }
    return SetLStrHandle(s, text + 1, text[0]);
}

// Appends the text as a new element.
MgErr AppendStringElement(UHandle a, ConstPStr text) {
    const int32 n = ArrayCount(a);
    if (MgErr err = SetStringArrayCount(a, n + 1)) return err;
    return SetStringElement(a, n, text);
}

// A null handle counts as success, so the routines can pass optional outputs without testing them;
// SetLStr does the same.
MgErr EmptyLStr(UHandle h) { return h ? SetLStrHandle(h, nullptr, 0) : mgNoErr; }
MgErr SetLStr(UHandle h, ConstPStr text) { return h ? SetLStrHandle(h, text + 1, text[0]) : mgNoErr; }

// A tag argument trimmed of blanks; false for a null handle or a blank tag.
bool TagArgument(UHandle h, uint8 *tag) {
    LStrHandleToPStr(h, tag);
    TrimPStr(tag);
    return tag[0] != 0;
}

// Deletes an item (a group head: its group) and a run-time submenu with it.
void DeleteRTMItem(MenuHandle menu, int32 item) {
    RTMMenusChanged();
    // The whole group goes through its head, as its items stand for one logical item.
    if (MGetLItemGroupCount(menu, item) > 0) {
        MDeleteLItemGroup(menu, item);
        return;
    }
    // Looked up before the deletion, since afterwards the item number no longer names this item.
    // Only a run-time submenu is disposed.
    MenuHandle sub = RTMSubMenu(menu, item);
    MDeleteItem(menu, item);
    if (sub && IsRTMenu(sub)) RTMDispose(sub);
}

// Removes every item of the menu, disposing its run-time submenus.
void EmptyRTMenu(MenuHandle menu) {
    const int32 count = MCountItems(menu);
    for (int32 i = 1; i <= count; i++) {
        MenuHandle sub = RTMSubMenu(menu, i);
        if (sub && IsRTMenu(sub)) {
            // Detached before it is disposed, so the menu does not hold a dead submenu handle when
            // MEmptyMenu runs.
            MAppendLSubMenu(menu, i, nullptr);
            RTMDispose(sub);
        }
    }
    MEmptyMenu(menu);
    RTMMenusChanged();
}

// The tags of the menu's logical items into the array (one per group).
MgErr FillItemTags(MenuHandle menu, UHandle array) {
    if (!menu || !array) return mgNoErr;
    const int32 count = MCountItems(menu);
    for (int32 i = 1; i <= count;) {
        uint8 tag[256];
        MGetLItemTag(menu, i, tag);
        if (MgErr err = AppendStringElement(array, tag)) return err;
        const int32 g = MGetLItemGroupCount(menu, i);
        // Steps over the rest of a group, so only its head's tag is listed. With 5 items and a
        // group of 3 starting at item 2, i takes 1, 2 and 5. An ordinary item advances by at least
        // 1.
        i += g > 1 ? g : 1;
    }
    return mgNoErr;
}

void InvalidateVIBar(UHandle vi) {
    if (UHandle panel = VIGetPanelHeap(vi)) InvalidateMenuBar(panel);
}

}  // namespace

// ---- The routines ----

extern "C" MgErr RTMSetErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, intptr_t, DataSpace *ds) {
    // A zero code reports no error text but still passes the incoming status on.
    if (code == 0) return SetErrorIOClust(clust, status, 0, kErrSrcPStr, nullptr, ds);
    uint8 text[256];
    text[0] = 0;
    const RsrcFileRefnum ref = RsrcFileRefnum(gState[kAppStateResFile]);
    // code is the index of the text in the string list. If there is no resource file or the text
    // cannot be read, error 88 is still reported, with an empty text.
    if (ref == kNoRsrcFile || RGetIndString(ref, text, kRTMStatusStrID, code) != mgNoErr) text[0] = 0;
    return SetErrorIOClust(clust, status, 88, kErrSrcPStr, text, ds);
}

extern "C" int32 RTMGetMenuSelection(uint32 refnum, LStrHandle tag, LStrHandle path, int32 block,
                                     uint8 *noSelection) {
    // The outputs are reset on the calling thread before the hop, so they read as "no selection"
    // even when the request fails or is refused.
    if (noSelection) *noSelection = 1;
    UHandle tagH = reinterpret_cast<UHandle>(tag), pathH = reinterpret_cast<UHandle>(path);
    if (EmptyLStr(tagH) || EmptyLStr(pathH)) return kRTMStatusMemory;
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi) return kRTMStatusIllegalMenu;
        uint8 taken[256];
        // Nothing queued is not an error: the status is OK and *noSelection stays 1. The call can
        // still have unlocked a bar that was waiting for its first read.
        if (!RTMTakeSelection(vi, taken, block)) return kRTMStatusOK;
        // The selection has left the queue by now, so it is reported as taken even if storing its
        // strings then fails.
        if (noSelection) *noSelection = 0;
        if (SetLStr(tagH, taken)) return kRTMStatusMemory;
        RTMInfo *info = GetRTMInfo(vi);
        // The path is searched in the bar as it is now; if the item was deleted after being
        // chosen, the tag is returned with an empty path.
        if (pathH && info && GetRTMItemPath(info->menuBar, taken, path)) return kRTMStatusMemory;
        return kRTMStatusOK;
    });
}

extern "C" int32 RTMEnableMenuTracking(uint32 refnum, int32 enable) {
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi) return kRTMStatusIllegalMenu;
        // The sense is inverted: enabling tracking means unlocking, which also drops a pending
        // unlock on first read.
        RTMLockVIMenuBar(vi, enable ? 0 : 1);
        return kRTMStatusOK;
    });
}

extern "C" int32 RTMAddMenuSelOccur(uint32 refnum, Occurrence occurrence) {
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi || !occurrence) return kRTMStatusIllegalMenu;
        RTMInfo *info = GetRTMInfo(vi);
        if (!info) return kRTMStatusMemory;
        // The list is created on the first registration; its cleared block starts with a count of
        // 0.
        if (!info->selectionOccs) {
            info->selectionOccs = reinterpret_cast<HObjList>(AZNewHClr(16));
            if (!info->selectionOccs) return kRTMStatusMemory;
        }
        void *item = reinterpret_cast<void *>(uintptr_t(occurrence));
        // Registering an occurrence that is already waiting succeeds without a second entry, so it
        // takes only one place in the queue.
        if (HObjListSearch(info->selectionOccs, item) >= 0) return kRTMStatusOK;
        // Inserting at the count appends. RTMHandleMenuSelection takes entries from index 0, so
        // waiters are served in the order they registered.
        return HObjListInsert(info->selectionOccs, item, (*info->selectionOccs)->count) ? kRTMStatusMemory
                                                                                       : kRTMStatusOK;
    });
}

extern "C" int32 RTMInsertMenuItem(uint32 refnum, int32 type, UHandle names, UHandle tags, LStrHandle menuTag,
                                   int32 posType, intptr_t position, UHandle tagsOut) {
    // Emptied before the hop, so a failed call leaves no tags from an earlier one. The type tells
    // whether tagsOut is one string or an array.
    if (tagsOut) {
        const MgErr err = type == kRTMArgString ? EmptyLStr(tagsOut)
                          : type == kRTMArgStringArray ? SetStringArrayCount(tagsOut, 0)
                                                        : mgNoErr;
        if (err) return kRTMStatusMemory;
    }
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi) return kRTMStatusIllegalMenu;
        if (!GetRTMInfo(vi)) return kRTMStatusMemory;
        if (!names || !tags) return kRTMStatusMemory;
        int32 count = 0;
        if (type == kRTMArgString)
            count = 1;
        else if (type == kRTMArgStringArray)
            count = std::min(ArrayCount(names), ArrayCount(tags));
        // Names and tags are paired up to the shorter array: 3 names with 2 tags insert 2 items.
        // With no pairs the call succeeds before the bar is requested or any tag looked up.
        if (count <= 0) return kRTMStatusOK;
        MenuHandle bar = RTMOwnVIMenuBar(vi);
        if (!bar) return kRTMStatusMemory;
        MenuHandle target = bar;
        uint8 menuTagText[256];
        const bool hasMenuTag = TagArgument(reinterpret_cast<UHandle>(menuTag), menuTagText);
        if (hasMenuTag) {
            MenuHandle found = nullptr;
            int32 foundItem = 0;
            if (!RTMFindTag(bar, menuTagText, &found, &foundItem)) return kRTMStatusIllegalMenuTag;
            MenuHandle sub = RTMSubMenu(found, foundItem);
            // An item without a submenu gets one, titled with the item's name, so inserting under
            // a plain item turns it into a submenu head.
            if (!sub) {
                uint8 title[256];
                MGetItemName(found, foundItem, title);
                if (NewRTMenu(&sub, title)) return kRTMStatusMemory;
                MAppendLSubMenu(found, foundItem, sub);
                RTMMenusChanged();
            }
            target = sub;
        }
        if (IsAppOwnedMenu(target)) return kRTMStatusAppItem;
        // -1 means at the end. It remains when the position tag is blank or not found, or when the
        // position type is neither a string nor an index.
        int32 at = -1;
        if (posType == kRTMArgString) {
            uint8 posTag[256];
            if (TagArgument(reinterpret_cast<UHandle>(position), posTag)) {
                MenuHandle found = nullptr;
                int32 foundItem = 0;
                // With a menu tag the target is fixed and only the item number is taken from the
                // search. Without one the whole bar is searched and the target moves to the menu
                // that holds the tag, unless the application owns that menu.
                if (hasMenuTag) {
                    if (MFindTaggedLItem(target, posTag, &found, &foundItem, 0)) at = foundItem;
                } else if (RTMFindTag(bar, posTag, &found, &foundItem) && !IsAppOwnedMenu(found)) {
                    target = found;
                    at = foundItem;
                }
            }
        } else if (posType == kRTMArgInt32) {
            at = RTMIndexToItem(target, int32(position), true);
        }
        int32 result = kRTMStatusOK, inserted = 0;
        for (int32 k = 0; k < count; k++) {
            uint8 name[256], tag[256];
            if (type == kRTMArgString) {
                LStrHandleToPStr(names, name);
                LStrHandleToPStr(tags, tag);
            } else {
                StringElement(names, k, name);
                StringElement(tags, k, tag);
            }
            TrimPStr(tag);
            const RTMItemSpec spec{name, tag, 0, 1, nullptr};
            int32 status = 0, item = 0;
            // Tags of application items take their own insertion path; both report a refusal in
            // status and keep err for failures that end the whole call.
            const MgErr err = IsAppItem(tag) ? InsertRTMAppItem(bar, target, spec, at, 0, &status, &item)
                                             : InsertRTMUserItem(bar, target, spec, at, 0, &status, &item);
            // Items inserted before the failure stay in the menu.
            if (err) return kRTMStatusMemory;
            if (status != kRTMStatusOK) {
                // Only the first refusal is reported, and the loop goes on with the remaining
                // items.
                if (result == kRTMStatusOK) result = status;
                continue;
            }
            // Moves the position on to the new item to keep the given order. After item 2, A
            // becomes item 3 and B then goes after 3. A position of -1 is kept, so each item is
            // appended.
            if (at >= 0) at = item;
            if (tagsOut) {
                const MgErr e = type == kRTMArgString ? SetLStr(tagsOut, tag) : AppendStringElement(tagsOut, tag);
                if (e) return kRTMStatusMemory;
            }
            inserted++;
        }
        if (tagsOut && type == kRTMArgStringArray && SetStringArrayCount(tagsOut, inserted))
            return kRTMStatusMemory;
        if (target == bar) InvalidateVIBar(vi);
        return result;
    });
}

extern "C" int32 RTMDeleteMenuItem(uint32 refnum, int32 type, intptr_t items, LStrHandle menuTag) {
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi) return kRTMStatusIllegalMenu;
        if (!GetRTMInfo(vi)) return kRTMStatusMemory;
        // items is a handle or a plain index depending on type; for kRTMArgInt32 this value must
        // not be dereferenced.
        UHandle array = reinterpret_cast<UHandle>(items);
        const bool isArray = type == kRTMArgStringArray || type == kRTMArgInt32Array;
        // An empty array deletes nothing, in contrast to a null one, which empties the menu below.
        if (isArray && array && ArrayCount(array) == 0) return kRTMStatusOK;
        MenuHandle bar = RTMOwnVIMenuBar(vi);
        if (!bar) return kRTMStatusMemory;
        MenuHandle target = bar;
        uint8 menuTagText[256];
        if (TagArgument(reinterpret_cast<UHandle>(menuTag), menuTagText)) {
            MenuHandle found = nullptr;
            int32 foundItem = 0;
            if (!RTMFindTag(bar, menuTagText, &found, &foundItem)) return kRTMStatusIllegalMenuTag;
            target = RTMSubMenu(found, foundItem);
            // Unlike insertion, deletion does not create a missing submenu; an item without one is
            // an illegal menu tag.
            if (!target) return kRTMStatusIllegalMenuTag;
        }
        if (IsAppOwnedMenu(target)) return kRTMStatusAppItem;
        // A missing string or array empties the menu; an index, 0 included,
        // names one item.
        if ((type == kRTMArgString || isArray) && !array) {
            EmptyRTMenu(target);
            return kRTMStatusOK;
        }
        switch (type) {
            case kRTMArgInt32: {
                const int32 item = RTMIndexToItem(target, int32(items), false);
                if (item < 0) return kRTMStatusIllegalIndex;
                DeleteRTMItem(target, item);
                return kRTMStatusOK;
            }
            case kRTMArgString: {
                uint8 tag[256];
                MenuHandle found = nullptr;
                int32 foundItem = 0;
                if (!TagArgument(array, tag) || !MFindTaggedLItem(target, tag, &found, &foundItem, 1))
                    return kRTMStatusTagNotFound;
                // Deletes from the menu in which the tag was found, which need not be target
                // itself.
                DeleteRTMItem(found, foundItem);
                return kRTMStatusOK;
            }
            case kRTMArgStringArray: {
                int32 result = kRTMStatusOK;
                const int32 n = ArrayCount(array);
                // Each tag is looked up just before its deletion, because earlier deletions may
                // have renumbered the items. A missing tag sets the result without stopping the
                // rest; a tag listed twice counts as missing the second time unless another item
                // carries it.
                for (int32 k = 0; k < n; k++) {
                    uint8 tag[256];
                    StringElement(array, k, tag);
                    TrimPStr(tag);
                    MenuHandle found = nullptr;
                    int32 foundItem = 0;
                    if (tag[0] && MFindTaggedLItem(target, tag, &found, &foundItem, 1))
                        DeleteRTMItem(found, foundItem);
                    else
                        result = kRTMStatusTagNotFound;
                }
                return result;
            }
            case kRTMArgInt32Array: {
                const int32 n = ArrayCount(array);
                std::vector<int32> indexes;
                try {
                    indexes.assign(reinterpret_cast<const int32 *>(*array + kArrayHeader),
                                   reinterpret_cast<const int32 *>(*array + kArrayHeader) + n);
                } catch (...) {
                    return kRTMStatusMemory;
                }
                std::sort(indexes.begin(), indexes.end());
                // Repeated indexes are dropped; otherwise the second deletion of the same number
                // would hit the item that moved into its place.
                indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
                int32 result = kRTMStatusOK;
                std::vector<int32> itemNumbers;
                // All indexes are translated before anything is deleted, so they refer to the menu
                // as the caller saw it. An illegal one sets the result and the others are still
                // deleted.
                for (int32 index : indexes) {
                    const int32 item = RTMIndexToItem(target, index, false);
                    if (item < 0)
                        result = kRTMStatusIllegalIndex;
                    else
                        itemNumbers.push_back(item);
                }
                std::sort(itemNumbers.begin(), itemNumbers.end());
                // Deletes from the highest number down so that the lower ones stay valid. For
                // items 2 and 5, deleting 2 first would make 5 name the former item 6.
                for (auto it = itemNumbers.rbegin(); it != itemNumbers.rend(); ++it) DeleteRTMItem(target, *it);
                return result;
            }
            default:
                return kRTMStatusOK;
        }
    });
}

extern "C" int32 RTMGetMenuItemInfo(uint32 refnum, LStrHandle tag, LStrHandle name, uint8 *enabled, uint8 *checked,
                                    RTMShortcut *shortcut, UHandle subTags) {
    UHandle nameH = reinterpret_cast<UHandle>(name);
    if (EmptyLStr(nameH)) return kRTMStatusMemory;
    if (enabled) *enabled = 0;
    if (checked) *checked = 0;
    if (shortcut) {
        shortcut->shifted = 0;
        // The key needs a string handle to receive text later, so a missing one is created here
        // and left in the caller's shortcut.
        if (!shortcut->key.get()) {
            UHandle key = DSNewHClr(4);
            if (!key) return kRTMStatusMemory;
            shortcut->key = key;
        } else if (EmptyLStr(shortcut->key.get())) {
            return kRTMStatusMemory;
        }
    }
    if (subTags && SetStringArrayCount(subTags, 0)) return kRTMStatusMemory;
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi) return kRTMStatusIllegalMenu;
        if (!GetRTMInfo(vi)) return kRTMStatusMemory;
        MenuHandle bar = GetVIMenuBar(vi);
        uint8 tagText[256];
        // A null or blank tag describes the bar itself. Check mark and shortcut do not apply and
        // keep their cleared values; without a bar the call succeeds with everything cleared.
        if (!TagArgument(reinterpret_cast<UHandle>(tag), tagText)) {
            if (!bar) return kRTMStatusOK;
            MenuInfo info{};
            MGetInfo(bar, &info);
            if (SetLStr(nameH, info.title)) return kRTMStatusMemory;
            if (enabled) *enabled = (*bar)->enabled ? 1 : 0;
            return FillItemTags(bar, subTags) ? kRTMStatusMemory : kRTMStatusOK;
        }
        MenuHandle found = nullptr;
        int32 foundItem = 0;
        if (!bar || !RTMFindTag(bar, tagText, &found, &foundItem)) return kRTMStatusTagNotFound;
        uint8 itemName[256];
        MGetItemName(found, foundItem, itemName);
        if (IsRTMSpecialTag(tagText)) {
            // Groups and separators show what the application calls them.
            RTMenuItemList **entries = nullptr;
            const int32 at = IsAppItem(tagText);
            // IsAppItem's result serves as an index into the application's menu description. If
            // there is no positive index or no description, the name read from the menu is kept.
            if (at > 0 && GetAppMenuDesc(&entries) == mgNoErr)
                LStrHandleToPStr((*entries)->items[at].name.get(), itemName);
        }
        if (SetLStr(nameH, itemName)) return kRTMStatusMemory;
        MenuItemInfo info{};
        MGetItemInfo(found, foundItem, &info);
        if (enabled) *enabled = info.enabled ? 1 : 0;
        if (checked) *checked = info.marked ? 1 : 0;
        if (shortcut) {
            uint8 key[256];
            key[0] = 0;
            // The virtual key's text is preferred; the plain character is used only when there is
            // none. A character 'S' becomes the Pascal string with length 1 and the byte 'S'. With
            // neither, the key stays empty.
            if (!GetVKeyStr(info.shortcutVKey, key) && info.shortcutChar) {
                key[0] = 1;
                key[1] = uint8(info.shortcutChar);
            }
            shortcut->shifted = (info.shortcutMods & kWModShift) ? 1 : 0;
            if (SetLStr(shortcut->key.get(), key)) return kRTMStatusMemory;
        }
        // An item without a submenu adds no tags, so subTags stays empty.
        return FillItemTags(info.subMenu, subTags) ? kRTMStatusMemory : kRTMStatusOK;
    });
}

extern "C" int32 RTMSetMenuItemInfo(uint32 refnum, LStrHandle tag, LStrHandle name, uint8 *enabled, uint8 *checked,
                                    const RTMShortcut *shortcut) {
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi) return kRTMStatusIllegalMenu;
        if (!GetRTMInfo(vi)) return kRTMStatusMemory;
        uint8 tagText[256];
        LStrHandleToPStr(reinterpret_cast<UHandle>(tag), tagText);
        if (tagText[0] == 0) return kRTMStatusTagNotFound;
        // Refused before the bar is searched, so an application tag gives this status even when
        // the bar has no such item.
        if (IsAppItem(tagText)) return kRTMStatusAppItem;
        MenuHandle bar = GetVIMenuBar(vi), found = nullptr;
        int32 foundItem = 0;
        if (!bar || !RTMFindTag(bar, tagText, &found, &foundItem)) return kRTMStatusTagNotFound;
        // Read before the rename, which resets the enabled state and the mark; whichever of them
        // the caller does not supply is restored from here.
        MenuItemInfo before{};
        MGetItemInfo(found, foundItem, &before);
        if (name) {
            uint8 newName[256];
            LStrHandleToPStr(reinterpret_cast<UHandle>(name), newName);
            if (MChangeLItem(found, foundItem, newName, nullptr)) return kRTMStatusMemory;
            // A renamed item comes back enabled and unmarked.
            if (!enabled && !before.enabled) MDisableItem(found, foundItem);
            if (!checked && before.marked) MCheckItem(found, foundItem, 1);
        }
        if (enabled) {
            if (*enabled)
                MEnableItem(found, foundItem);
            else
                MDisableItem(found, foundItem);
        }
        if (checked) MCheckItem(found, foundItem, *checked ? 1 : 0);
        if (shortcut) {
            int32 character = 0, vkey = 0, modifiers = 0;
            // A shortcut that does not parse removes the item's shortcut: all three values become
            // 0 and the call still succeeds.
            if (!ParseRTMShortcut(shortcut, &character, &vkey, &modifiers)) character = vkey = modifiers = 0;
            MSetCmdKey(found, foundItem, character, int16(vkey), modifiers);
            MInvalSize(found);
        }
        if ((*found)->isMenuBar) InvalidateVIBar(vi);
        return kRTMStatusOK;
    });
}

extern "C" int32 RTMGetMenuShortcutInfo(uint32 refnum, const RTMShortcut *shortcut, LStrHandle tag,
                                        LStrHandle path) {
    UHandle tagH = reinterpret_cast<UHandle>(tag), pathH = reinterpret_cast<UHandle>(path);
    // Cleared before the hop, so every later return without a match leaves both strings empty.
    if (EmptyLStr(tagH) || EmptyLStr(pathH)) return kRTMStatusMemory;
    return RunOnUIThread([&]() -> int32 {
        UHandle vi = RTMRefnumVI(refnum);
        if (!vi) return kRTMStatusIllegalMenu;
        if (!GetRTMInfo(vi)) return kRTMStatusMemory;
        if (!shortcut) return kRTMStatusIllegalShortcut;
        int32 character = 0, vkey = 0, modifiers = 0;
        // A null shortcut is an error, but one that names no key merely matches nothing and
        // returns OK.
        if (!ParseRTMShortcut(shortcut, &character, &vkey, &modifiers)) return kRTMStatusOK;
        // Without a tag output the search is skipped, so a path alone is never filled in.
        if (!tagH) return kRTMStatusOK;
        MenuHandle bar = GetVIMenuBar(vi);
        if (!bar) return kRTMStatusOK;
        // The shortcut is turned into a key event for the VI's panel window, so the menu code's
        // own matching decides which item it chooses.
        WEvent event{};
        event.what = weKey;
        UHandle panel = VIGetPanelHeap(vi);
        event.window = panel ? reinterpret_cast<intptr_t>(PanelWindow(panel)) : 0;
        event.modifiers = modifiers;
        event.ch = character;
        event.vkey = WEventVKeyWord(int16(vkey));
        if (!MResolveShortCut(&event, bar, 0)) return kRTMStatusOK;
        // On a match the event itself carries the answer: the menu's ID in where and the item
        // number in global.
        MenuHandle menu = GetMenuByID(int32(event.where));
        const int32 item = int32(event.global);
        if (!menu || item <= 0) return kRTMStatusOK;
        uint8 found[256];
        MGetLItemTag(menu, item, found);
        if (SetLStr(tagH, found)) return kRTMStatusMemory;
        // The path is found by searching the bar for the tag, so if several items share it, the
        // path is that of the first one met.
        if (pathH && GetRTMItemPath(bar, found, path)) return kRTMStatusMemory;
        return kRTMStatusOK;
    });
}
