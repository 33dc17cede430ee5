// The run-time menu bar of a VI: the VI's state and menu refnum, building a
// bar from a description, the special tags and shortcut key names, the link
// of application items to the application's bar, the run-time copy of a bar
// and the shell's registrations of all of it.
#include "shell/rtmenu.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exec/exechooks.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "objects/objmenu.h"
#include "platform/qbchar.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "runtime/rtservices.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/errtext.h"
#include "shell/panelstyle.h"
#include "shell/rtmenu_internal.h"
#include "shell/shellservices.h"
#include "shell/vimenus.h"
#include "types/datamgr.h"
#include "types/storedrecords.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/listmenugroups.h"
#include "windows/menukeys.h"

namespace {

// The refnum jar (payload: the VI handle) and the VIs' records by the
// registry id their VI record keeps.
MagicCookieJar gMenuRefJar = nullptr;
// The map owns the records: MakeRTMInfo adds them and DisposeRTMInfo deletes them.
std::unordered_map<uint32, RTMInfo *> gRTMInfos;
// Id 0 is not handed out, so a VI record holding 0 finds no entry in the map.
uint32 gNextRTMInfoID = 1;

// The special tags, read once from 'STR#' 18200.
uint8 gSpecialTags[kRTMSpecialTagCount][256];
bool gSpecialTagsRead = false;
// Entry i is special tag i + 1, so the order has to agree with the kRTMTag numbers. The first
// entry is the prefix that the others start with.
constexpr const char *kSpecialTagFallbacks[kRTMSpecialTagCount] = {
    "APP_", "APP_SEPARATOR", "APP_USER_PROJECT_VIS", "APP_OPEN_WINDOWS", "APP_WIZARDS", "APP_HELP_FILES"};

// The shortcut key names: entry n of 'STR#' 18201 and the virtual key it
// stands for, sorted by the lower-cased text.
struct KeyName {
    const char *fallback;
    int32 vkey;
};
// ParseRTMShortcut searches this order by halving, so a new key has to go at its sorted place,
// here and in the string list alike. The order is that of text, not numbers: F1, F10, F11, F12,
// F2.
constexpr KeyName kKeyNames[] = {
    {"Break", vkBreak}, {"End", vkEnd},   {"F1", vkF1},     {"F10", vkF10},     {"F11", vkF11},
    {"F12", vkF12},     {"F2", vkF2},     {"F3", vkF3},     {"F4", vkF4},       {"F5", vkF5},
    {"F6", vkF6},       {"F7", vkF7},     {"F8", vkF8},     {"F9", vkF9},       {"Home", vkHome},
    {"Insert", vkInsert}, {"PageDown", vkPageDown}, {"PageUp", vkPageUp},
};
constexpr int32 kKeyNameCount = int32(sizeof kKeyNames / sizeof kKeyNames[0]);

// The names, read once from the application's list, and their lower-cased
// forms that shortcuts are looked up by.
uint8 gKeyNames[kKeyNameCount][256], gKeyNamesLower[kKeyNameCount][256];
bool gKeyNamesRead = false;

// Fills both tables on first use. The lower-cased copy is made from the text actually read, so a
// string list with other names is matched by those names.
void ReadKeyNames() {
    if (gKeyNamesRead) return;
    for (int32 i = 0; i < kKeyNameCount; i++) {
        AppString(kRTMKeyNamesStrID, i + 1, kKeyNames[i].fallback, gKeyNames[i]);
        memcpy(gKeyNamesLower[i], gKeyNames[i], size_t(gKeyNames[i][0]) + 1);
        TextToLower(gKeyNamesLower[i] + 1, gKeyNamesLower[i][0]);
    }
    gKeyNamesRead = true;
}

void KeyNameText(int32 i, PStr out) {
    ReadKeyNames();
    memcpy(out, gKeyNames[i], size_t(gKeyNames[i][0]) + 1);
}

int32 IsAppItemHashed(ConstPStr tag, uint32 hash);

// The word holds the kind of menu (kRTMKindMask) together with the run-time lock bits, so writers
// have to read it first and keep the bits they do not mean to change.
uint32 ReadRTMWord(UHandle vi) { return VIRec(vi)->rtMenuFlags; }
void WriteRTMWord(UHandle vi, uint32 v) { VIRec(vi)->rtMenuFlags = v; }

// Any one of these states makes GetVIMenuBar give the VI's own bar instead of the application's.
constexpr uint32 kRunLookState = kVIStateBitActive | kVIStateBitReserved | kVIStateBitRunning;

bool SameTag(ConstPStr a, ConstPStr b) { return PStrCaseCmp(a, b) == 0; }

// Tags by the hash of their upper-cased text (Hash32), each hash with the
// tags that have it, compared ignoring case.
template <typename V>
using TagsByHash = std::unordered_multimap<uint32, std::pair<std::string, V>>;

bool SameText(const std::string &a, ConstPStr b) {
    if (a.size() != b[0]) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != char(b[i + 1]) && ToUpper(uint8(a[i])) != ToUpper(b[i + 1])) return false;
    return true;
}

// The hash just narrows the search; tags that share a hash are told apart by their text. The
// pointer returned leads into the set and holds until that entry is removed.
template <typename V>
const V *FindTag(const TagsByHash<V> &set, ConstPStr tag, uint32 hash) {
    const auto range = set.equal_range(hash);
    for (auto at = range.first; at != range.second; ++at)
        if (SameText(at->second.first, tag)) return &at->second.second;
    return nullptr;
}
template <typename V>
const V *FindTag(const TagsByHash<V> &set, ConstPStr tag) {
    return FindTag(set, tag, Hash32(tag, true));
}

// Adds the tag unless it is there already.
template <typename V>
void AddTag(TagsByHash<V> *set, ConstPStr tag, const V &value, uint32 hash) {
    // The first place noted for a tag wins. That makes the set agree with a deep search, which
    // stops at its first match.
    if (FindTag(*set, tag, hash)) return;
    set->emplace(hash, std::make_pair(std::string(reinterpret_cast<const char *>(tag + 1), tag[0]), value));
}
template <typename V>
void AddTag(TagsByHash<V> *set, ConstPStr tag, const V &value) {
    AddTag(set, tag, value, Hash32(tag, true));
}

// Calls f(menu, item, tag) for every item with a tag of the menu and,
// depth first, its submenus, in the order a deep tag search visits them.
template <typename F>
void WalkTags(MenuHandle menu, F &&f, int32 nesting = 0) {
    // The nesting limit ends the walk even if a menu is reachable from itself.
    if (!menu || !IsListMenu(menu) || nesting > int32(kRTMMaxLevel)) return;
    const int32 count = MCountItems(menu);
    for (int32 n = 1; n <= count; n++) {
        uint8 tag[256];
        MGetLItemTag(menu, n, tag);
        if (tag[0]) f(menu, n, tag);
        WalkTags(RTMSubMenu(menu, n), f, nesting + 1);
    }
}

// While a bar is built from a description: the first item of every tag it
// holds so far, attached or not, so that each insertion's check is a
// look-up; items are added in the order a deep search visits them, so that
// the finished set is the bar's tag index.
typedef std::pair<MenuHandle, int32> ItemPlace;
// root tells which bar the tags belong to; RTMTagInUse ignores the set for any other root.
struct BuildTags {
    MenuHandle root;
    TagsByHash<ItemPlace> tags;
};
// Points at a local variable of the outermost BuildRTMenu call and is null when no bar is being
// built, in which case the two routines below do nothing.
BuildTags *gBuildTags = nullptr;

void NoteBuildTag(ConstPStr tag, MenuHandle menu, int32 item) {
    if (gBuildTags && tag[0]) AddTag(&gBuildTags->tags, tag, ItemPlace(menu, item));
}

void NoteBuildTags(MenuHandle menu) {
    if (gBuildTags) WalkTags(menu, [](MenuHandle m, int32 n, ConstPStr tag) { NoteBuildTag(tag, m, n); });
}

// Whether the tag is in the menu or anywhere in the root bar (while a bar
// is built: anywhere in what is built of it).
bool RTMTagInUse(MenuHandle root, MenuHandle menu, ConstPStr tag) {
    // During a build, finished parts may not be attached to the root yet, so searching the root
    // menu would miss their tags. The noted set knows them.
    if (gBuildTags && gBuildTags->root == root) return FindTag(gBuildTags->tags, tag) != nullptr;
    // The menu may not hang under the root, so each is searched, but not twice when they are the
    // same.
    return MFindTaggedLItem(menu, tag, nullptr, nullptr, 1) ||
           (root && root != menu && MFindTaggedLItem(root, tag, nullptr, nullptr, 1));
}

// The tag index of run-time bars: the first item of each tag, in the order
// of a deep search, made again after any change run-time menu code makes.
uint32 gRTMChanges = 1;
// changes is the value of gRTMChanges when the index was last filled. A new index holds 0, a value
// the counter skips, so it is filled on first use.
struct TagIndex {
    uint32 changes = 0;
    TagsByHash<ItemPlace> first;
};
// Keyed by handle, so RTMDispose has to erase the entry; a later bar that got the same handle
// would otherwise find the old bar's tags.
std::unordered_map<MenuHandle, TagIndex> gTagIndexes;

// Cuts the tag to 250 characters and appends "_1", "_2" ... until the result
// is free in the menu and the root.
void MakeUniqueRTMTag(MenuHandle root, MenuHandle menu, uint8 *tag) {
    if (!RTMTagInUse(root, menu, tag)) return;
    uint8 base[256];
    memcpy(base, tag, size_t(tag[0]) + 1);
    if (base[0] > 250) base[0] = 250;
    for (int32 n = 1; n <= 32767; n++) {
        char suffix[8];
        const int32 len = snprintf(suffix, sizeof suffix, "_%d", int(n));
        // Each try starts again from the base so that the suffixes do not pile up: File is
        // followed by File_1 and then File_2, not File_1_2.
        memcpy(tag, base, size_t(base[0]) + 1);
        memcpy(tag + 1 + tag[0], suffix, size_t(len));
        tag[0] = uint8(tag[0] + len);
        if (!RTMTagInUse(root, menu, tag)) return;
    }
}

// Where MInsertLItem puts an item asked for after item position: behind
// the group when position falls inside one.
int32 EffectivePosition(MenuHandle menu, int32 position) {
    // With a group at items 2 to 4, positions 2 and 3 become 4, while 1 and 4 stay as they are. A
    // negative position or one past the end gives the item count. The new item's number is the
    // result plus 1.
    const int32 count = MCountItems(menu);
    if (position < 0 || position >= count) return count;
    for (int32 i = 1; i <= count;) {
        const int32 g = MGetLItemGroupCount(menu, i);
        if (g > 1 && position >= i && position < i + g - 1) return i + g - 1;
        i += g > 1 ? g : 1;
    }
    return position;
}

void Changed() { RTMMenusChanged(); }

// Result 2 of the menu calls means out of memory; any other nonzero result is reported as a bad
// argument.
MgErr MenuError(int32 r) { return r == 2 ? mgErrMemFull : r ? mgErrArg : mgNoErr; }

// Gives the new item the shortcut and the enabled state its item record asks for.
void ApplyUserState(MenuHandle menu, int32 item, const RTMItemSpec &spec) {
    int32 character = 0, vkey = 0, modifiers = 0;
    // An empty shortcut text makes the parser return false, and the item then gets no command key.
    if (spec.shortcut && ParseRTMShortcut(spec.shortcut, &character, &vkey, &modifiers))
        MSetCmdKey(menu, item, character, int16(vkey), modifiers);
    if (!spec.enabled) MDisableItem(menu, item);
}

// Links the new item to the application bar's item of the tag, taking its
// attributes; an application-owned submenu of that item comes along.
bool LinkRTMAppItem(MenuHandle menu, int32 item, ConstPStr tag) {
    MenuHandle app = AppMenuBar(), found = nullptr;
    int32 foundItem = 0;
    // On false the new item is still in the menu; InsertRTMAppItem deletes it.
    if (!app || !MFindTaggedLItem(app, tag, &found, &foundItem, 1)) return false;
    if (!MLinkToLItem(menu, item, found, foundItem, 1)) return false;
    MenuHandle sub = RTMSubMenu(found, foundItem);
    // The submenu is shared with the application's bar and not copied. RTMDispose passes over it
    // because it lacks the run-time marker.
    if (sub && IsAppOwnedMenu(sub)) MAppendLSubMenu(menu, item, sub);
    return true;
}

void DescString(HandleSlot slot, uint8 *out) { LStrHandleToPStr(slot.get(), out); }
// Gives the length stored in front of the text, before any cut or trim. BuildRTMenu compares it
// with the tag it ended up with.
int32 LStrLength(HandleSlot slot) {
    UHandle h = slot.get();
    return h && *h ? LoadI32(*h) : 0;
}

// Empties the record but does not free it. Each field is reset after its release, so a second call
// finds nothing to do.
void FreeInfoContents(RTMInfo *info) {
    if (info->menuBar) RTMDispose(info->menuBar);
    info->menuBar = nullptr;
    if (info->selectionQueue) AZDisposeHandle(reinterpret_cast<UHandle>(info->selectionQueue));
    info->selectionQueue = nullptr;
    if (info->selectionOccs) AZDisposeHandle(reinterpret_cast<UHandle>(info->selectionOccs));
    info->selectionOccs = nullptr;
    // Once the cookie is gone, a refnum the program still holds no longer leads to the VI.
    if (info->menuRef && gMenuRefJar) MCDisposeCookie(gMenuRefJar, info->menuRef, nullptr);
    info->menuRef = kNotACookie;
    info->fileFailureNamed = false;
}

// The title of a custom bar: the file name less a short extension.
void FileTitle(FPath path, uint8 *title) {
    title[0] = 0;
    if (FNamePtr(path, title) != mgNoErr) return;
    // Looks at the last five characters only, so an extension has at most four letters. "Main.rtm"
    // becomes "Main", while "menu.backup" keeps its full name.
    for (int32 i = title[0]; i >= 1 && i > int32(title[0]) - 5; i--)
        if (title[i] == '.') {
            title[0] = uint8(i - 1);
            break;
        }
}

}  // namespace

// ---- Helpers shared by the run-time menu files ----

MenuHandle AppMenuBar() { return GetMenuByID(kAppMenuBarID); }

// Raising the counter makes each tag index out of date without touching any of them; an index is
// renewed when it is next asked. At wrap-around 0 is skipped, since it marks an index never
// filled.
void RTMMenusChanged() {
    if (++gRTMChanges == 0) gRTMChanges = 1;
}

bool RTMFindTag(MenuHandle bar, ConstPStr tag, MenuHandle *foundMenu, int32 *foundItem) {
    if (!bar || !tag || tag[0] == 0) return false;
    // Changes to other menus are not counted in gRTMChanges, so an index of them could not be
    // trusted and they are searched directly.
    if (!IsRTMenu(bar)) return MFindTaggedLItem(bar, tag, foundMenu, foundItem, 1) != 0;
    // The first pass uses the index as it stands. If the item it names in a shared menu no longer
    // carries the tag, the second pass rebuilds the index and takes its answer without a further
    // check.
    for (int attempt = 0; attempt < 2; attempt++) {
        TagIndex &index = gTagIndexes[bar];
        if (index.changes != gRTMChanges || attempt == 1) {
            index.first.clear();
            WalkTags(bar, [&](MenuHandle m, int32 n, ConstPStr t) { AddTag(&index.first, t, ItemPlace(m, n)); });
            index.changes = gRTMChanges;
        }
        const ItemPlace *at = FindTag(index.first, tag);
        // A miss ends the loop but not the search: the deep search at the end still finds a tag
        // that a shared application menu gained after the index was made.
        if (!at) break;
        // Run-time menus change only through this code, which renews the
        // index; menus the application shares may have changed since, so an
        // item of theirs must still carry the tag.
        MenuHandle m = at->first;
        const int32 n = at->second;
        bool current = attempt == 1 || IsRTMenu(m);
        if (!current) {
            uint8 now[256];
            now[0] = 0;
            if (IsListMenu(m) && n <= MCountItems(m)) MGetLItemTag(m, n, now);
            current = PStrCaseCmp(now, tag) == 0;
        }
        if (current) {
            if (foundMenu) *foundMenu = m;
            if (foundItem) *foundItem = n;
            return true;
        }
    }
    return MFindTaggedLItem(bar, tag, foundMenu, foundItem, 1) != 0;
}

MenuHandle RTMSubMenu(MenuHandle menu, int32 item) {
    MenuItemInfo info{};
    MGetItemInfo(menu, item, &info);
    return info.subMenu;
}

// Trims in place: " File " of length 6 has start 2 and end 5, so 4 characters move to the front. A
// text of blanks alone ends with length 0.
void TrimPStr(uint8 *s) {
    int32 start = 1, end = s[0];
    while (start <= end && (s[start] == ' ' || s[start] == '\t')) start++;
    while (end >= start && (s[end] == ' ' || s[end] == '\t')) end--;
    const int32 n = end - start + 1;
    if (start > 1 && n > 0) memmove(s + 1, s + start, size_t(n));
    s[0] = uint8(n > 0 ? n : 0);
}

// A null or empty handle and a negative count give an empty string, and text beyond 255 bytes is
// cut off. out needs 256 bytes.
void LStrHandleToPStr(UHandle h, uint8 *out) {
    out[0] = 0;
    if (!h || !*h) return;
    int32 n = LoadI32(*h);
    if (n < 0) n = 0;
    if (n > 255) n = 255;
    out[0] = uint8(n);
    memcpy(out + 1, *h + 4, size_t(n));
}

MgErr SetLStrHandle(UHandle h, const uint8 *bytes, int32 n) {
    if (!h) return mgErrArg;
    // Resized only when the size differs. The handle is dereferenced after this line because
    // resizing can move the block, so bytes must not point into the same handle.
    if (DSGetHandleSize(h) != n + 4 && DSSetHandleSize(h, n + 4)) return mgErrMemFull;
    StoreI32(*h, n);
    if (n > 0) memcpy(*h + 4, bytes, size_t(n));
    return mgNoErr;
}

// An index counts from 0 and takes a group as one entry; an item number counts from 1 and includes
// each member. With a group at items 2 to 4, index 1 is item 2 and index 2 is item 5. Outside the
// range the answer is -1, or for insertions 0 at the front and the last item at the end.
int32 RTMIndexToItem(MenuHandle menu, int32 index, bool forInsertion) {
    if (index < 0) return forInsertion ? 0 : -1;
    if (index >= MCountLItemsWithGroup(menu)) return forInsertion ? MCountItems(menu) : -1;
    int32 item = 1;
    for (int32 k = 0; k < index; k++) {
        const int32 g = MGetLItemGroupCount(menu, item);
        item += g > 1 ? g : 1;
    }
    return item;
}

MgErr NewRTMenu(MenuHandle *menu, ConstPStr title) {
    *menu = nullptr;
    const int32 id = UniqueMenuID();
    if (id < 0) return mgErrMemFull;
    MenuHandle m = nullptr;
    if (MgErr err = MCreateLMenu(&m, title, id)) {
        ReleaseMenuID(id);
        return err;
    }
    intptr_t words = 0;
    // The words are read first so that adding the marker leaves their other bits alone. IsRTMenu
    // later looks for this bit.
    MGetUserInfo(m, nullptr, nullptr, &words, nullptr);
    words |= kRTMenuMarker;
    MSetUserInfo(m, nullptr, nullptr, &words, nullptr);
    SetMenuByID(id, m);
    // The result of registering is checked by reading the id back. On failure both the menu and
    // its id are given up, so nothing is left behind.
    if (GetMenuByID(id) != m) {
        MDispose(m);
        ReleaseMenuID(id);
        return mgErrMemFull;
    }
    *menu = m;
    return mgNoErr;
}

// Chooses by tag between a separator, a linked group, and a single item that is linked or, with no
// application bar, plain. A refused item gives mgNoErr with the reason in *status and *item 0, so
// a build can go on; an error result means that the menu manager failed.
MgErr InsertRTMAppItem(MenuHandle root, MenuHandle menu, const RTMItemSpec &spec, int32 position, int32 command,
                       int32 *status, int32 *item) {
    *status = kRTMStatusOK;
    *item = 0;
    if (position < 0) position = -1;
    const int32 special = IsRTMSpecialTag(spec.tag);
    // A separator may occur many times, but any other application tag just once in a bar.
    if (special != kRTMTagSeparator && RTMTagInUse(root, menu, spec.tag)) {
        *status = kRTMStatusAppItemExists;
        return mgNoErr;
    }
    int32 r = 0;
    // Worked out before the insertion, since the item counts it relies on change afterwards.
    const int32 at = EffectivePosition(menu, position);
    if (special == kRTMTagSeparator) {
        r = MInsertLSeparator(menu, spec.tag, position, command);
        if (!r) *item = at + 1;
    } else if (special == kRTMTagUserProjectVIs || special == kRTMTagOpenWindows || special == kRTMTagHelpFiles) {
        // A group would spread over the top level of a bar, so it is refused there and accepted in
        // submenus.
        if ((*menu)->isMenuBar) {
            *status = kRTMStatusGroupInBar;
            return mgNoErr;
        }
        MenuHandle app = AppMenuBar(), found = nullptr;
        int32 foundItem = 0;
        bool ok = app && MFindTaggedLItem(app, spec.tag, &found, &foundItem, 1);
        if (!ok && special == kRTMTagOpenWindows && app) {
            // The window list is made by the application's menu update.
            VIUpdateMenus(nullptr);
            ok = MFindTaggedLItem(app, spec.tag, &found, &foundItem, 1);
        }
        if (!ok) {
            *status = kRTMStatusAppItemNotFound;
            return mgNoErr;
        }
        int32 count = MGetLItemGroupCount(found, foundItem);
        if (count < 1) count = 1;
        r = MInsertLItemGroupAndLink(menu, nullptr, position, command, found, foundItem, count);
        // *item is the last member of the group: inserted after item 3, a group of 4 takes items 4
        // to 7 and gives 7.
        if (!r) *item = at + count;
    } else if (!AppMenuBar()) {
        // No application bar to link to (the application's own menus are not
        // made): the item shows what its description says.
        r = MInsertLItem(menu, spec.name, spec.tag, spec.checked, nullptr, 0, position, command);
        if (!r) {
            *item = at + 1;
            ApplyUserState(menu, *item, spec);
        }
    } else {
        r = MInsertLItem(menu, spec.name, spec.tag, 0, nullptr, 0, position, command);
        if (!r) {
            *item = at + 1;
            // The item has to exist before it can be linked, so when the application's bar has no
            // such tag it is taken out again.
            if (!LinkRTMAppItem(menu, *item, spec.tag)) {
                MDeleteItem(menu, *item);
                *item = 0;
                *status = kRTMStatusAppItemNotFound;
                return mgNoErr;
            }
        }
    }
    if (r) {
        *item = 0;
        *status = kRTMStatusMemory;
        return MenuError(r);
    }
    // The items inserted (a group's several), with what their submenus hold.
    if (gBuildTags) {
        // For a group, *item names its last member, so noting starts at the first one, at + 1.
        const int32 first = (special == kRTMTagUserProjectVIs || special == kRTMTagOpenWindows ||
                             special == kRTMTagHelpFiles)
                                ? at + 1
                                : *item;
        for (int32 n = first; n <= *item; n++) {
            uint8 tag[256];
            MGetLItemTag(menu, n, tag);
            NoteBuildTag(tag, menu, n);
            NoteBuildTags(RTMSubMenu(menu, n));
        }
    }
    Changed();
    return mgNoErr;
}

MgErr InsertRTMUserItem(MenuHandle root, MenuHandle menu, const RTMItemSpec &spec, int32 position,
                        int32 command, int32 *status, int32 *item) {
    *status = kRTMStatusOK;
    *item = 0;
    if (position < 0) position = -1;
    // A changed tag is written into the caller's own buffer, which therefore needs room for 256
    // bytes. The insertion and the note below use the changed text.
    MakeUniqueRTMTag(root, menu, spec.tag);
    const int32 at = EffectivePosition(menu, position);
    if (int32 r = MInsertLItem(menu, spec.name, spec.tag, spec.checked, nullptr, 0, position, command)) {
        *status = kRTMStatusMemory;
        return MenuError(r);
    }
    *item = at + 1;
    ApplyUserState(menu, *item, spec);
    NoteBuildTag(spec.tag, menu, *item);
    Changed();
    return mgNoErr;
}

// Builds the menu headed by entry *index from the entries one level deeper, calling itself for
// nested ones. On return *index is the last entry used. With levels 0, 1, 2, 2, 1 the call for
// entry 1 takes entries 2 and 3 and returns 3, and the caller's loop goes on at entry 4.
extern "C" MgErr BuildRTMenu(MenuHandle root, RTMenuItemList **entries, int32 *index, ConstPStr title,
                             MenuHandle *menu, int32, void *) {
    *menu = nullptr;
    const int32 n = RTMEntryCount(entries);
    int32 i = *index;
    // An index outside the list is no error: the caller gets a null menu and attaches nothing.
    if (i < 0 || i >= n) return mgNoErr;
    MenuHandle m = nullptr;
    if (MgErr err = NewRTMenu(&m, title)) return err;
    BuildTags tags{m, {}};
    // Puts the previous gBuildTags back on every way out, error returns included, so it cannot be
    // left pointing at this call's local tags.
    struct BuildScope {
        BuildTags *saved;
        ~BuildScope() { gBuildTags = saved; }
    } scope{gBuildTags};
    // A null root marks the outermost call. Its menu becomes the root handed to the nested calls,
    // and its tag set serves them too.
    if (!root) {
        root = m;
        (*m)->isMenuBar = 1;
        gBuildTags = &tags;
    }
    const uint32 child = (*entries)->items[i].level + 1;
    i++;
    // Commands are numbered from 1 within each menu, and a refused item uses up its number. The
    // loop ends at the first entry of another level, which belongs to a menu further out.
    for (int32 command = 1; i < n && (*entries)->items[i].level == child; i++, command++) {
        uint8 name[256], tag[256];
        // Copied out of the list so that the entry does not depend on the block staying in place
        // during the menu calls below.
        const RTMenuItem entry = (*entries)->items[i];
        DescString(entry.name, name);
        DescString(entry.tag, tag);
        TrimPStr(tag);
        RTMShortcut shortcut{};
        shortcut.shifted = (entry.flags & kRTMItemShifted) ? 1 : 0;
        shortcut.key = entry.shortcut;
        const RTMItemSpec spec{name, tag, (entry.flags & kRTMItemChecked) ? 1 : 0,
                               (entry.flags & kRTMItemEnabled) ? 1 : 0, &shortcut};
        int32 status = 0, item = 0;
        // The stored hash is the tag's unless blanks were trimmed off it.
        const uint32 hash = tag[0] == LStrLength(entry.tag) ? uint32(entry.hash) : Hash32(tag, true);
        MgErr err = IsAppItemHashed(tag, hash) ? InsertRTMAppItem(root, m, spec, -1, command, &status, &item)
                                   : InsertRTMUserItem(root, m, spec, -1, command, &status, &item);
        if (err) {
            // Frees what was built so far, including the submenus already attached. A nested call
            // that fails has disposed of its own menu before returning.
            RTMDispose(m);
            return err;
        }
        const bool hasChildren = i + 1 < n && (*entries)->items[i + 1].level > child;
        if (!hasChildren) continue;
        if (status != kRTMStatusOK) {
            // A refused item takes the entries nested under it along; its
            // siblings are built.
            while (i + 1 < n && (*entries)->items[i + 1].level > child) i++;
            continue;
        }
        MenuHandle sub = nullptr;
        if (MgErr e = BuildRTMenu(root, entries, &i, name, &sub, 0, nullptr)) {
            RTMDispose(m);
            return e;
        }
        if (sub) {
            // Items are added at the end here, so the last item is the one just inserted, or the
            // last member of a group.
            MAppendLSubMenu(m, MCountItems(m), sub);
            Changed();
        }
    }
    *index = i - 1;
    *menu = m;
    // True in the outermost call alone. Taking the change counter after the last insertion makes
    // the index current, so the first look-up need not walk the bar.
    if (gBuildTags == &tags) {
        // The tags noted on the way are the finished bar's index.
        TagIndex &tagIndex = gTagIndexes[m];
        tagIndex.first = std::move(tags.tags);
        tagIndex.changes = gRTMChanges;
    }
    return mgNoErr;
}

extern "C" bool IsRTMenu(MenuHandle menu) {
    if (!menu || !IsListMenu(menu)) return false;
    intptr_t words = 0;
    MGetUserInfo(menu, nullptr, nullptr, &words, nullptr);
    return (words & kRTMenuMarker) != 0;
}

extern "C" bool IsAppOwnedMenu(MenuHandle menu) {
    // Null and menus that are not list menus count as the application's, so callers leave them as
    // they are instead of copying them.
    if (!menu || !IsListMenu(menu)) return true;
    const int32 id = MGetMenuID(menu);
    return id == 0 || (id >= kAppOwnedMenuFirst && id <= kAppOwnedMenuLast);
}

// Does nothing for a menu without the run-time marker, so reaching an application menu through a
// shared item leaves it intact.
extern "C" void RTMDispose(MenuHandle menu) {
    if (!IsRTMenu(menu)) return;
    Changed();
    gTagIndexes.erase(menu);
    const int32 count = MCountItems(menu);
    for (int32 i = 1; i <= count; i++) {
        MenuHandle sub = RTMSubMenu(menu, i);
        if (sub && sub != menu && IsRTMenu(sub)) {
            // Detached first, so that the parent never points at a disposed menu.
            MAppendLSubMenu(menu, i, nullptr);
            RTMDispose(sub);
        }
    }
    const int32 id = MGetMenuID(menu);
    // The id is given back only while it still stands for this menu; otherwise another menu's
    // registration would be lost.
    if (GetMenuByID(id) == menu) {
        SetMenuByID(id, nullptr);
        ReleaseMenuID(id);
    }
    MDispose(menu);
}

// An application-owned menu is returned itself, so a caller that wants to change the result has to
// compare it with what it passed in. Null means failure, with the partial copy disposed of.
MenuHandle CopyMenuToRTMenu(MenuHandle menu) {
    if (IsAppOwnedMenu(menu)) return menu;
    MenuInfo info{};
    MGetInfo(menu, &info);
    MenuHandle copy = nullptr;
    if (NewRTMenu(&copy, info.title)) return nullptr;
    (*copy)->isMenuBar = (*menu)->isMenuBar;
    const int32 count = MCountItems(menu);
    for (int32 i = 1; i <= count;) {
        uint8 name[256], tag[256];
        MGetItemName(menu, i, name);
        MGetLItemTag(menu, i, tag);
        MenuItemInfo item{};
        MGetItemInfo(menu, i, &item);
        const int32 group = MGetLItemGroupCount(menu, i);
        const int32 at = MCountItems(copy);
        if (group > 0) {
            // A group goes over in one call linked to the source group, and the walk then skips
            // its members; copied singly, they would no longer form a group.
            if (MInsertLItemGroupAndLink(copy, name, -1, item.command, menu, i, group)) {
                RTMDispose(copy);
                return nullptr;
            }
            i += group;
            continue;
        }
        if (MInsertLItem(copy, name, tag, item.marked, nullptr, 0, -1, item.command)) {
            RTMDispose(copy);
            return nullptr;
        }
        // A link is preferred because UpdateRunTimeMenu can refresh the item through it later.
        // Where none can be made, the attributes are copied once.
        if (!MLinkToLItem(copy, at + 1, menu, i, 1)) MCopyLItemAttrs(copy, at + 1, menu, i);
        if (item.subMenu) {
            MenuHandle sub = CopyMenuToRTMenu(item.subMenu);
            if (!sub) {
                RTMDispose(copy);
                return nullptr;
            }
            MAppendLSubMenu(copy, at + 1, sub);
        }
        i++;
    }
    return copy;
}

// ---- Tags ----

extern "C" ConstPStr RTMSpecialTag(int32 n) {
    // Tags are numbered from 1. The pointer returned leads to a static table that is filled on the
    // first call.
    if (n < 1 || n > kRTMSpecialTagCount) return nullptr;
    if (!gSpecialTagsRead) {
        for (int32 i = 0; i < kRTMSpecialTagCount; i++)
            AppString(kRTMSpecialTagsStrID, i + 1, kSpecialTagFallbacks[i], gSpecialTags[i]);
        gSpecialTagsRead = true;
    }
    return gSpecialTags[n - 1];
}

extern "C" int32 IsRTMSpecialTag(ConstPStr tag) {
    // Every special tag starts with the application prefix.
    ConstPStr prefix = RTMSpecialTag(kRTMTagAppPrefix);
    // Most tags fail on the prefix, which saves comparing them with the whole table. A tag that
    // has the prefix but is not in the table still gives 0.
    if (!tag || tag[0] < prefix[0]) return 0;
    for (int32 i = 1; i <= prefix[0]; i++)
        if (ToUpper(tag[i]) != ToUpper(prefix[i])) return 0;
    for (int32 n = 1; n <= kRTMSpecialTagCount; n++)
        if (SameTag(tag, RTMSpecialTag(n))) return n;
    return 0;
}

namespace {
// IsAppItem for a tag whose Hash32 (upper-cased) is known.
int32 IsAppItemHashed(ConstPStr tag, uint32 hash) {
    RTMenuItemList **entries = nullptr;
    if (GetAppMenuDesc(&entries) != mgNoErr || !tag || tag[0] == 0) return 0;
    const int32 n = RTMEntryCount(entries);
    for (int32 i = 0; i < n; i++) {
        const RTMenuItem &item = (*entries)->items[i];
        // Comparing the stored hash first means that text is decoded only for likely matches. The
        // result is an entry index, with 0 standing for not found.
        if (uint32(item.hash) != hash) continue;
        uint8 other[256];
        LStrHandleToPStr(item.tag.get(), other);
        if (PStrCaseCmp(other, tag) == 0) return i;
    }
    return 0;
}
}  // namespace

extern "C" int32 IsAppItem(ConstPStr tag) {
    RTMenuItemList **entries = nullptr;
    if (MgErr err = GetAppMenuDesc(&entries)) {
        DBPrintf("RTM Error: the application menu description cannot be read: error %ld", long(err));
        return 0;
    }
    // FindRTMenuDescItem answers a miss with a negative number, which is turned into the 0 that
    // callers test for.
    const int32 i = FindRTMenuDescItem(entries, tag);
    return i < 0 ? 0 : i;
}

// *item goes in as the run-time menu's item and comes out as the application's. Without a link the
// result is 0 and none of the arguments is changed.
extern "C" int32 RTMMapToAppItem(MenuHandle menu, int32 *menuId, int32 *item, int32 *command) {
    if (!menu || !item) return 0;
    MenuHandle linked = nullptr;
    int32 linkedItem = 0;
    if (!MGetLinkLItem(menu, *item, &linked, &linkedItem)) return 0;
    MenuItemInfo info{};
    MGetItemInfo(linked, linkedItem, &info);
    if (menuId) *menuId = MGetMenuID(linked);
    *item = linkedItem;
    if (command) *command = info.command;
    return 1;
}

extern "C" void UpdateRunTimeMenu(UHandle, MenuHandle menu) {
    if (!IsRTMenu(menu)) return;
    // The count is read again each round because renewing a group can change the number of items.
    for (int32 n = 1; n <= MCountItems(menu);) {
        MenuHandle linked = nullptr;
        int32 linkedItem = 0;
        const bool isLinked = MGetLinkLItem(menu, n, &linked, &linkedItem) != 0;
        const int32 group = MGetLItemGroupCount(menu, n);
        if (group > 0) {
            if (!isLinked) {
                n += group;
                continue;
            }
            MenuItemInfo info{};
            // The command has to be read before the group is deleted, as the new group is inserted
            // with it.
            MGetItemInfo(menu, n, &info);
            int32 fresh = MGetLItemGroupCount(linked, linkedItem);
            if (fresh < 1) fresh = 1;
            MDeleteLItemGroup(menu, n);
            Changed();
            if (MInsertLItemGroupAndLink(menu, nullptr, n - 1, info.command, linked, linkedItem, fresh)) return;
            // A group of 3 at item 5 whose source now has 5 members is replaced by items 5 to 9,
            // and the walk goes on at 10.
            n += fresh;
            continue;
        }
        if (isLinked) MCopyLItemAttrs(menu, n, linked, linkedItem);
        // An application-owned submenu comes back at once from the marker test, so only the
        // run-time menu's own submenus are refreshed.
        if (MenuHandle sub = RTMSubMenu(menu, n)) UpdateRunTimeMenu(nullptr, sub);
        n++;
    }
}

namespace {
void CollectTags(MenuHandle menu, std::unordered_set<std::string> *seen, int32 *dups, int32 depth) {
    if (!menu || !IsListMenu(menu) || depth > 64) return;
    const int32 count = MCountItems(menu);
    for (int32 i = 1; i <= count; i++) {
        uint8 tag[256];
        MGetLItemTag(menu, i, tag);
        // Separators share one tag by design, so they are left out of the check.
        if (tag[0] && IsRTMSpecialTag(tag) != kRTMTagSeparator) {
            std::string key(reinterpret_cast<const char *>(tag + 1), tag[0]);
            // Upper-cased because tags are compared without regard to case elsewhere; "File" and
            // "FILE" count as duplicates.
            for (char &c : key) c = char(ToUpper(uint8(c)));
            if (!seen->insert(key).second) {
                DBPrintf("Error: Duplicate tag %p in app menu", tag);
                (*dups)++;
            }
        }
        CollectTags(RTMSubMenu(menu, i), seen, dups, depth + 1);
    }
}
}  // namespace

// Counts the repeats and not the tags concerned: a tag found three times adds 2.
extern "C" int32 RTMSanityCheckAppMenu(MenuHandle menu) {
    std::unordered_set<std::string> seen;
    int32 dups = 0;
    CollectTags(menu, &seen, &dups, 0);
    return dups;
}

extern "C" bool GetVKeyStr(int32 vkey, PStr name) {
    // Searched from end to end because the table is sorted by name and not by key code. An unknown
    // key leaves name untouched.
    for (int32 i = 0; i < kKeyNameCount; i++)
        if (kKeyNames[i].vkey == vkey) {
            KeyNameText(i, name);
            return true;
        }
    return false;
}

// An empty or blank key gives false and leaves the outputs alone. With the fallback names, "f5" is
// compared with f4, f9, f6 and then f5, and gives vkF5 with character 0.
extern "C" bool ParseRTMShortcut(const RTMShortcut *shortcut, int32 *character, int32 *vkey, int32 *modifiers) {
    if (!shortcut) return false;
    uint8 text[256];
    LStrHandleToPStr(shortcut->key.get(), text);
    TrimPStr(text);
    if (text[0] == 0) return false;
    TextToLower(text + 1, text[0]);
    int32 c = 0, k = 0;
    // The key names sorted by their lower-cased text, searched by halving.
    int32 lo = 0, hi = kKeyNameCount - 1, found = -1;
    while (lo <= hi) {
        const int32 mid = (lo + hi) / 2;
        ReadKeyNames();
        const int32 cmp = PStrCmp(text, gKeyNamesLower[mid]);
        if (cmp == 0) {
            found = mid;
            break;
        }
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (found >= 0) {
        k = kKeyNames[found].vkey;
    } else {
        // Text that is no key name counts as a plain character, and just its first one is used:
        // "q" gives 'Q' with vkAscii.
        k = vkAscii;
        c = ToUpper(text[1]);
    }
    if (character) *character = c;
    if (vkey) *vkey = k;
    if (modifiers) *modifiers = int32(kWModMk) | (shortcut->shifted ? int32(kWModShift) : 0);
    return true;
}

// ---- The VI's state ----

extern "C" RTMInfo *GetRTMInfo(UHandle vi) {
    if (!vi) return nullptr;
    auto at = gRTMInfos.find(VIRec(vi)->rtMenuInfoID);
    return at == gRTMInfos.end() ? nullptr : at->second;
}

namespace {
// Returns the record the VI already has, so it can be called freely. A new one is entered in the
// map before its id goes into the VI record, so a failure leaves the VI without a half-made entry.
RTMInfo *MakeRTMInfo(UHandle vi) {
    if (RTMInfo *info = GetRTMInfo(vi)) return info;
    RTMInfo *info = new (std::nothrow) RTMInfo{};
    if (!info) return nullptr;
    // Passing over 0 and ids in use matters once the counter has wrapped around.
    uint32 id = gNextRTMInfoID++;
    while (id == 0 || gRTMInfos.count(id)) id = gNextRTMInfoID++;
    try {
        gRTMInfos[id] = info;
    } catch (const std::bad_alloc &) {
        delete info;
        return nullptr;
    }
    VIRec(vi)->rtMenuInfoID = id;
    return info;
}

// Names on standard error the menu file of the VI that cannot be read, and
// why, once in a run: the VI runs on with the application's bar, and the bar
// is asked for again and again.
void NameMenuFileFailure(UHandle vi, FPath path, MgErr err) {
    RTMInfo *info = MakeRTMInfo(vi);
    // Without a record there is nowhere to keep the flag, so the message is then printed each
    // time.
    if (info) {
        if (info->fileFailureNamed) return;
        info->fileFailureNamed = true;
    }
    uint8 file[256], why[256];
    if (PathToSizedString(path, 255, file) != mgNoErr) file[0] = 0;
    ErrDescription(err, why);
    ConstPStr name = VIGetName(vi);
    // Pascal strings have no terminator, so each is printed with its length as the precision.
    fprintf(stderr, "Could not read the run-time menu file '%.*s' of '%.*s': %.*s\n", int(file[0]),
            reinterpret_cast<const char *>(file + 1), int(name[0]), reinterpret_cast<const char *>(name + 1),
            int(why[0]), reinterpret_cast<const char *>(why + 1));
    fflush(stderr);
}

// The VI record goes: its RTMInfo goes with it.
void DisposeRTMInfo(UHandle vi) {
    auto at = gRTMInfos.find(VIRec(vi)->rtMenuInfoID);
    if (at != gRTMInfos.end()) {
        // The contents go first, because they are reached through the record deleted on the next
        // line.
        FreeInfoContents(at->second);
        delete at->second;
        gRTMInfos.erase(at);
    }
    VIRec(vi)->rtMenuInfoID = 0;
}
}  // namespace

extern "C" MgErr InitRTMInfo(UHandle vi) {
    if (!vi) return mgErrArg;
    if (!gMenuRefJar) {
        gMenuRefJar = MCNewBigJar(int32(sizeof(UHandle)));
        if (!gMenuRefJar) return mgErrMemFull;
    }
    // Drops the bar, selection data and refnum of an earlier use; the record itself stays and is
    // taken up again by MakeRTMInfo.
    ClearRTMInfo(vi);
    RTMInfo *info = MakeRTMInfo(vi);
    if (!info) return mgErrMemFull;
    // The cookie carries the VI handle as its payload, which RTMRefnumVI reads back from the
    // refnum.
    info->menuRef = MCNewCookie(gMenuRefJar, &vi);
    return info->menuRef ? mgNoErr : mgErrMemFull;
}

extern "C" void ClearRTMInfo(UHandle vi) {
    if (RTMInfo *info = GetRTMInfo(vi)) FreeInfoContents(info);
}

// A bar once built is kept in the VI's record and returned from there. Success with a null *bar is
// possible, for a VI with neither a custom nor a minimal menu, or for a description without
// entries, so callers have to test both.
extern "C" MgErr LoadRTMenu(UHandle vi, MenuHandle *bar) {
    if (!bar) return mgErrArg;
    *bar = nullptr;
    if (!vi) return mgErrArg;
    RTMInfo *info = GetRTMInfo(vi);
    if (info && info->menuBar) {
        *bar = info->menuBar;
        return mgNoErr;
    }
    RTMenuData *desc = nullptr;
    uint8 title[256];
    title[0] = 0;
    switch (ReadRTMWord(vi) & kRTMKindMask) {
        case kRTMenuCustom: {
            FPath path = reinterpret_cast<FPath>(VIRec(vi)->rtMenuPath.get());
            if (!path) return mgErrArg;
            if (MgErr err = LoadRTMenuData(path, &desc)) {
                NameMenuFileFailure(vi, path, err);
                return err;
            }
            FileTitle(path, title);
            break;
        }
        case kRTMenuMinimal: {
            if (MgErr err =
                    LoadRTMenuDataFromRsrc(RsrcFileRefnum(gState[kAppStateResFile]), kRTMNMinimalMenu, &desc))
                return err;
            if (RTMEntryCount(RTMEntries(desc)) > 0) DescString((*RTMEntries(desc))->items[0].name, title);
            break;
        }
        default:
            return mgNoErr;
    }
    // Frees the description on each return below; the bar does not need it after the build.
    struct DescGuard {
        RTMenuData *d;
        ~DescGuard() { RTMenuDataDispose(d); }
    } guard{desc};
    info = MakeRTMInfo(vi);
    if (!info) return mgErrMemFull;
    int32 index = 0;
    MenuHandle built = nullptr;
    if (MgErr err = BuildRTMenu(nullptr, RTMEntries(desc), &index, title, &built, 0, nullptr)) return err;
    if (!built) return mgNoErr;
    (*built)->isMenuBar = 1;
    info->menuBar = built;
    // A fresh bar starts with its run-time bits cleared and is then locked, with the
    // unlock-on-read bit set, unless the VI is set to start unlocked.
    uint32 word = ReadRTMWord(vi) & ~kRTMRunTimeBits;
    if (!(word & kRTMStartUnlocked)) word |= kRTMLocked | kRTMUnlockOnRead;
    WriteRTMWord(vi, word);
    // Empties the list but keeps its handle for further use.
    if (info->selectionOccs) (*info->selectionOccs)->count = 0;
    *bar = built;
    return mgNoErr;
}

extern "C" MenuHandle GetVIMenuBar(UHandle vi) {
    MenuHandle bar = nullptr;
    // An idle VI, a failed load and a VI without its own menu all end in the application's bar, so
    // the caller need not handle load errors.
    if (vi && (uint32(VIExecState(vi)) & kRunLookState) && LoadRTMenu(vi, &bar) == mgNoErr && bar) return bar;
    return AppMenuBar();
}

// Gives the VI a bar that can be changed without touching the application's. A bar the VI already
// owns is returned as it is; otherwise the bar on show is copied, or an empty one made when there
// is none.
extern "C" MenuHandle RTMOwnVIMenuBar(UHandle vi) {
    RTMInfo *info = GetRTMInfo(vi);
    if (!info) return nullptr;
    MenuHandle bar = GetVIMenuBar(vi);
    if (bar && bar == info->menuBar) return bar;
    MenuHandle copy = nullptr;
    if (bar) {
        copy = CopyMenuToRTMenu(bar);
        // Getting the same menu back means that it is the application's and was not copied, so the
        // result is null instead of a bar that must not be changed.
        if (copy == bar) copy = nullptr;
    } else if (NewRTMenu(&copy, reinterpret_cast<const uint8 *>("")) == mgNoErr) {
        (*copy)->isMenuBar = 1;
    }
    if (!copy) return nullptr;
    MenuHandle old = info->menuBar;
    info->menuBar = copy;
    if (UHandle panel = VIGetPanelHeap(vi)) SetHeapMenu(panel);
    // The old bar goes last, after the record and the panel have been given the new one, so
    // neither refers to a disposed menu.
    if (old) RTMDispose(old);
    return copy;
}

// ---- Refnums ----

extern "C" bool MenuRefIsARefNum(uint32 value) {
    return value != 0 && gMenuRefJar && MCIsACookie(gMenuRefJar, value);
}

extern "C" UHandle RTMRefnumVI(uint32 refnum) {
    UHandle vi = nullptr;
    // The jar is made by the first InitRTMInfo, so before that, and after the clean-up, no refnum
    // is valid.
    if (!refnum || !gMenuRefJar || MCGetCookieInfo(gMenuRefJar, refnum, &vi) != 0) return nullptr;
    return vi;
}

extern "C" void InitRTMenus(void) {
    RTMAcceptRequests();
    if (MenuHandle app = AppMenuBar(); app && RTMSanityCheckAppMenu(app))
        DBPrintf("RTM Error: the application menu bar holds a tag twice");
}

extern "C" void CleanUpRTMenu(void) {
    // Waiters are woken while the refnum jar still exists. Setting the jar to null afterwards
    // makes later refnum tests answer false and keeps FreeInfoContents from using it.
    RTMWakeWaiters();
    RTMFileCleanUp();
    if (gMenuRefJar) MCDisposeJar(gMenuRefJar);
    gMenuRefJar = nullptr;
}

// ---- The program's registrations ----

namespace {
void InitRTMInfoService(UHandle vi) {
    // The hook has no result, so a failure is only logged.
    if (MgErr err = InitRTMInfo(vi)) DBPrintf("RTM Error: no run-time menu record: error %ld", long(err));
}
// The engine clears a VI's state when it goes idle and when its record is
// disposed; in the second case the VI has left the set of VIs in memory and
// its record goes too.
void ClearRTMInfoService(UHandle vi) {
    ClearRTMInfo(vi);
    if (vi && !OnTestSet(vi)) DisposeRTMInfo(vi);
}
}  // namespace

extern "C" void ShellInstallRTMenus(void) {
    ShellServices shell{};
    shell.initRTMInfo = InitRTMInfoService;
    shell.clearRTMInfo = ClearRTMInfoService;
    ShellSetHooks(shell);
    RTUpperServices upper{};
    upper.menuRefIsARefNum = MenuRefIsARefNum;
    RTUpperSetHooks(upper);
}
