// List menus: building them (insertion, 'STR#' lists, rebuilding items) and
// the list-menu procedure's item messages, sizing and the key and pointer
// steps of tracking. Drawing is in listmenudraw.cpp. Used by the menu bar,
// the application's and the controls' menus.
#include "windows/listmenu.h"

#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"
#include "windows/fontmgr.h"
#include "windows/keys.h"
#include "windows/listmenu_internal.h"
#include "windows/menu_internal.h"
#include "windows/menukeys.h"
#include "windows/menutrack.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"

namespace {

constexpr char kDBSource[] = "listmenu";
// Pointer rest between scroll steps.
constexpr uint32 kScrollStepDelay = 50;

const uint8 kSeparatorName[] = {1, '-'};

// When the current item (or scroll zone) of message 22 became current.
uint32 gTrackSince;

MenuRec *Rec(MenuHandle menu) { return *menu; }

void MarkChanged(MenuHandle menu) {
    MInvalSize(menu);
    LMenuItemsChanged(menu);
    if (menu == gMenuBar) gMenuBarStale = 1;
}

const uint8 kEmptyPStr[] = {0};

// Bytes of the strings and data of an item with this name, tag and data.
int32 ItemVarSize(ConstPStr name, ConstPStr tag, int32 length) {
    return LRound4(2 + name[0] + tag[0]) + LRound4(length);
}

// Out of line, so that short copies of strings go to the C library's copy:
// for copies it knows to be at most a few hundred bytes the compiler picks
// string instructions whose start-up costs more than the whole library call.
[[gnu::noinline]] void CopyBytes(void *to, const void *from, int32 n) { std::memcpy(to, from, size_t(n)); }

// Fills a new item at p, whose varSize bytes were counted by ItemVarSize.
// The padding behind the strings and the data is cleared word-wise before
// they are copied in, so no byte of the item is left unset.
LItemRec *WriteItem(uint8 *p, int32 varSize, ConstPStr name, ConstPStr tag, int32 marked, const void *data,
                    int32 length, int32 command) {
    LItemRec *item = reinterpret_cast<LItemRec *>(p);
    *item = LItemRec{};
    item->command = command;
    item->underlineWidth = -1;
    item->varSize = int16(varSize);
    item->enabled = 1;
    item->marked = marked ? 1 : 0;
    item->tagHash = Hash32(tag, true);
    uint8 *strings = LItemName(item);
    const int32 stringsSize = LRound4(2 + name[0] + tag[0]);
    std::memset(strings + stringsSize - 4, 0, 4);
    CopyBytes(strings, name, name[0] + 1);
    CopyBytes(strings + 1 + name[0], tag, tag[0] + 1);
    if (varSize > stringsSize) {
        std::memset(strings + varSize - 4, 0, 4);
        CopyBytes(strings + stringsSize, data, length);
    }
    return item;
}

// The handle's size, counted from the kind data's boundary at least: a menu
// without items may end right behind its title, short of the boundary, and
// the items start at the boundary all the same.
int32 ItemsEnd(MenuHandle menu) {
    const int32 base = MKindDataOffset(menu);
    const int32 size = AZGetHandleSize(UHandle(menu));
    return size > base ? size : base;
}

// Inserts a ready item after item position, groups not considered. name is
// stored as given.
// Returns: 0; 2 out of memory (the menu unchanged).
int32 InsertRaw(MenuHandle menu, ConstPStr name, ConstPStr tag, int32 marked, const void *data, int32 length,
                int32 position, int32 command, LItemRec **out) {
    if (!tag) tag = kEmptyPStr;
    if (!data) length = 0;
    const int32 varSize = ItemVarSize(name, tag, length);
    const int32 base = MKindDataOffset(menu);
    const int32 count = Rec(menu)->itemCount;
    const int32 oldSize = ItemsEnd(menu);
    // Appending needs no walk: the items run to the handle's end.
    const int32 at = base + (position == count ? oldSize - base
                                               : LItemOffset(MCustMenuBasePtr(menu), count, position + 1));
    if (AZSetHandleSize(UHandle(menu), oldSize + kLItemFixedSize + varSize) != mgNoErr) return 2;
    uint8 *p = reinterpret_cast<uint8 *>(*menu) + at;
    std::memmove(p + kLItemFixedSize + varSize, p, size_t(oldSize - at));
    LItemRec *item = WriteItem(p, varSize, name, tag, marked, data, length, command);
    Rec(menu)->itemCount = count + 1;
    MarkChanged(menu);
    if (out) *out = item;
    return 0;
}

// The shortcut of -107: only Shift and Mk are kept.
void SetShortcut(LItemRec *item, int32 character, int16 vkey, int32 modifiers) {
    item->shortcutMods = modifiers & kMShortcutModifiers;
    item->shortcutChar = character;
    item->shortcutVKey = vkey;
}

void DeleteRaw(MenuHandle menu, int32 n) {
    uint8 *base = MCustMenuBasePtr(menu);
    const int32 count = Rec(menu)->itemCount;
    LItemRec *item = LItemAt(base, count, n);
    if (!item) return;
    const int32 size = LItemSize(item);
    const int32 at = int32(reinterpret_cast<uint8 *>(item) - reinterpret_cast<uint8 *>(*menu));
    const int32 total = AZGetHandleSize(UHandle(menu));
    uint8 *p = reinterpret_cast<uint8 *>(*menu) + at;
    std::memmove(p, p + size, size_t(total - at - size));
    AZSetHandleSize(UHandle(menu), total - size);  // shrinking cannot fail
    Rec(menu)->itemCount = count - 1;
    MarkChanged(menu);
}

// A name without a leading "__", for sorting.
void SortKey(ConstPStr name, const uint8 **text, int32 *len) {
    *text = name + 1;
    *len = name[0];
    if (*len >= 2 && name[1] == '_' && name[2] == '_') {
        *text += 2;
        *len -= 2;
    }
}

// As PStrCmp of the two sort keys: the first differing byte, else the
// lengths. The keys are compared where they lie.
int32 CompareNames(ConstPStr a, ConstPStr b) {
    const uint8 *ta, *tb;
    int32 na, nb;
    SortKey(a, &ta, &na);
    SortKey(b, &tb, &nb);
    const int32 n = na < nb ? na : nb;
    for (int32 i = 0; i < n; i++)
        if (ta[i] != tb[i]) return int32(ta[i]) - int32(tb[i]);
    return na - nb;
}

// Rebuilds item n with the given name (as stored), tag and data, keeping the
// rest. The new item goes in before the old one is removed, so a failure
// leaves the item as it was.
int32 RebuildItem(MenuHandle menu, int32 n, ConstPStr name, ConstPStr tag, const void *data, int32 length) {
    LItemRec old = *LItemAt(MCustMenuBasePtr(menu), Rec(menu)->itemCount, n);
    LItemRec *item = nullptr;
    int32 err = InsertRaw(menu, name, tag, old.marked, data, length, n - 1, old.command, &item);
    if (err) return err;
    item->submenu = old.submenu;
    LCopyShortcut(item, old);
    item->linkMenu = old.linkMenu;
    item->linkCommand = old.linkCommand;
    item->group = old.group;
    DeleteRaw(menu, n + 1);
    return 0;
}

// The old item's strings and data, copied out before the handle moves.
struct ItemCopy {
    uint8 name[258];  // room for "__" in front of a 255-character name
    uint8 tag[256];
    uint8 data[kLItemMaxData];
    int32 dataLength;
};

void CopyItem(MenuHandle menu, int32 n, ItemCopy *c) {
    LItemRec *item = LItemAt(MCustMenuBasePtr(menu), Rec(menu)->itemCount, n);
    std::memcpy(c->name, LItemName(item), size_t(LItemName(item)[0]) + 1);
    std::memcpy(c->tag, LItemTag(item), size_t(LItemTag(item)[0]) + 1);
    c->dataLength = LItemDataSize(item);
    if (c->dataLength > kLItemMaxData) c->dataLength = kLItemMaxData;
    std::memcpy(c->data, LItemData(item), size_t(c->dataLength));
}

// String index (from 1) of a checked 'STR#' body, which lies at *offset;
// *offset moves past it. Returns: the string, or null beyond the count.
ConstPStr StrListItem(const uint8 *body, int32 index, int32 *offset) {
    int32 count = int16((body[0] << 8) | body[1]);
    if (index < 1 || index > count) return nullptr;
    ConstPStr s = body + *offset;
    *offset += 1 + s[0];
    return s;
}

// Checks that every string of a 'STR#' body lies inside it.
// Returns: mgNoErr; mgErrEOF when one runs past the end.
MgErr CheckStrList(const uint8 *body, int32 size) {
    if (size < 2) return mgErrEOF;
    int32 count = int16((body[0] << 8) | body[1]);
    int32 offset = 2;
    for (int32 i = 0; i < count; ++i) {
        if (offset >= size || offset + 1 + body[offset] > size) return mgErrEOF;
        offset += 1 + body[offset];
    }
    return mgNoErr;
}

}  // namespace

// ---- Shared with the drawing ----

LItemRec *LMenuItem(MenuHandle menu, int32 n) { return LItemAt(MCustMenuBasePtr(menu), Rec(menu)->itemCount, n); }

bool LItemSelectable(MenuHandle, const LItemRec *item) {
    if (!item || !item->enabled || MAllDisabled()) return false;
    MenuHandle sub = MenuHandle(item->submenu.get());
    return !sub || Rec(sub)->itemCount > 0;
}

bool LItemIsSeparator(const LItemRec *item) {
    const uint8 *name = LItemName(item);
    return name[0] == 1 && name[1] == '-';
}

int32 LMenuRowHeight(MenuHandle menu) { return Rec(menu)->lineHeight + gMGSystemSizeSettings.menuRowSpacing; }

void LMenuVisible(MenuHandle menu, int32 *first, int32 *visible) {
    // A menu that was never placed shows every row.
    *first = Rec(menu)->visibleCount > 0 ? Rec(menu)->firstVisible : 1;
    *visible = Rec(menu)->visibleCount > 0 ? Rec(menu)->visibleCount : Rec(menu)->itemCount;
}

bool LMenuScrollBarVisible(MenuHandle menu) {
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    return Rec(menu)->hasScrollBar && visible < Rec(menu)->itemCount;
}

// ---- Building ----

namespace {

// MInsertLItem, giving the new item (valid until the handle next moves).
int32 InsertItem(MenuHandle menu, ConstPStr name, ConstPStr tag, int32 marked, const void *data, int32 length,
                 int32 position, int32 command, LItemRec **out) {
    QB_ASSERT(menu);
    if (!menu) return 1;
    QB_ASSERT(length <= kLItemMaxData);
    if (length > kLItemMaxData || length < 0) return 1;
    const int32 count = Rec(menu)->itemCount;
    if (position == -1) position = count;
    QB_ASSERT(position >= 0 && position <= count);
    if (position < 0 || position > count) return 1;
    // Groups are never split.
    if (position > 0 && position < count) {
        int32 head, last;
        if (LGroupExtent(MCustMenuBasePtr(menu), count, position, &head, &last)) position = last;
    }
    uint8 stored[256];
    MWhereIsUnderline(name ? name : kEmptyPStr, stored, 0);
    return InsertRaw(menu, stored, tag, marked, data, length, position, command, out);
}

int32 InsertSeparator(MenuHandle menu, ConstPStr tag, int32 position, int32 command, LItemRec **out) {
    LItemRec *item = nullptr;
    int32 err = InsertItem(menu, kSeparatorName, tag, 0, nullptr, 0, position, command, &item);
    if (err) return err;
    item->enabled = 0;
    if (out) *out = item;
    return 0;
}

}  // namespace


MgErr MCreateLMenu(MenuHandle *menu, ConstPStr title, int32 id) {
    MgErr err = MCreateBaseMenu(menu, id, title);
    if (err) return err;
    Rec(*menu)->proc = LMenuProc;
    Rec(*menu)->procData = 0;
    return mgNoErr;
}

namespace {

// Appends strings first.. of a checked 'STR#' body (count -1: all) as
// MAppendListMenu does, growing the handle once for all of them: each item
// takes at most its string's length in names, so the room is reserved up
// front and the rest given back at the end. When that much memory cannot be
// had, the handle grows item by item as single insertions grow it.
// Returns: 0; 2 when an item finds no memory (the items before stay).
int32 AppendStrings(MenuHandle menu, const uint8 *body, int32 first, int32 count) {
    int32 offset = 2;
    int32 index = 1;
    for (; index < first; ++index)
        if (!StrListItem(body, index, &offset)) break;
    int64 room = 0;
    int32 scan = offset;
    for (int32 i = index, left = count; left != 0; ++i, --left) {
        ConstPStr s = StrListItem(body, i, &scan);
        if (!s) break;
        room += kLItemFixedSize + LRound4(2 + s[0]);
    }
    const UHandle h = UHandle(menu);
    int32 end = ItemsEnd(menu);
    int32 capacity = AZGetHandleSize(h);
    if (room > 0 && end + room <= INT32_MAX && AZSetHandleSize(h, end + int32(room)) == mgNoErr)
        capacity = end + int32(room);
    int32 result = 0;
    int32 appended = 0;
    for (; count != 0; ++index, --count) {
        ConstPStr s = StrListItem(body, index, &offset);
        if (!s) break;
        uint8 parsed[256], name[256], tag[256];
        int32 character;
        int16 vkey;
        int32 modifiers;
        MParseLItem(s, parsed, tag, &character, &vkey, &modifiers);
        const bool separator = parsed[0] == 1 && parsed[1] == '-';
        if (separator)
            std::memcpy(name, kSeparatorName, sizeof kSeparatorName);
        else
            MWhereIsUnderline(parsed, name, 0);
        const int32 varSize = ItemVarSize(name, tag, 0);
        const int32 next = end + kLItemFixedSize + varSize;
        if (next > capacity) {
            if (AZSetHandleSize(h, next) != mgNoErr) {
                result = 2;
                break;
            }
            capacity = next;
        }
        LItemRec *item = WriteItem(reinterpret_cast<uint8 *>(*menu) + end, varSize, name, tag, 0, nullptr, 0,
                                   index - 1);
        if (separator) item->enabled = 0;
        // As MSetCmdKey stores it.
        SetShortcut(item, character, vkey, modifiers);
        end = next;
        ++Rec(menu)->itemCount;
        ++appended;
    }
    if (capacity > end) AZSetHandleSize(h, end);  // shrinking cannot fail
    if (appended) MarkChanged(menu);
    return result;
}

}  // namespace

MgErr MAppendListMenu(RsrcFileRefnum ref, int32 strId, MenuHandle menu, int32 first, int32 count) {
    UHandle list = nullptr;
    MgErr err = RGet(ref, kRsrcTypeStringList, strId, &list);
    if (err) return err;
    if ((err = CheckStrList(*list, AZGetHandleSize(list))) != mgNoErr) return err;
    // The list's handle stays put: only the menu's grows.
    if (int32 result = AppendStrings(menu, *list, first, count)) return MgErr(result);
    MCalcSize(menu);
    return mgNoErr;
}

MgErr MLoadListMenu(RsrcFileRefnum ref, int32 strId, int32 menuId, MenuHandle *menu) {
    *menu = nullptr;
    uint8 title[256];
    MgErr err = RGetIndString(ref, title, strId, 1);
    if (err) return err;
    // A malformed list builds nothing.
    UHandle list = nullptr;
    if ((err = RGet(ref, kRsrcTypeStringList, strId, &list)) != mgNoErr) return err;
    if ((err = CheckStrList(*list, AZGetHandleSize(list))) != mgNoErr) return err;
    MenuHandle m = nullptr;
    if ((err = MCreateLMenu(&m, title, menuId)) != mgNoErr) return err;
    if (int32 result = AppendStrings(m, *list, 2, -1)) {
        MDispose(m);
        return MgErr(result);
    }
    MCalcSize(m);
    *menu = m;
    return mgNoErr;
}

int32 MInsertLItem(MenuHandle menu, ConstPStr name, ConstPStr tag, int32 marked, const void *data, int32 length,
                   int32 position, int32 command) {
    return InsertItem(menu, name, tag, marked, data, length, position, command, nullptr);
}

int32 MInsertLSeparator(MenuHandle menu, ConstPStr tag, int32 position, int32 command) {
    return InsertSeparator(menu, tag, position, command, nullptr);
}

int32 MInsertSortedLItem(MenuHandle menu, ConstPStr name, ConstPStr tag, int32 marked, const void *data,
                         int32 length, int32 start, int32 command, int32 count, int32 ascending, int32 *position) {
    QB_ASSERT(menu);
    if (!menu) return 1;
    const int32 items = Rec(menu)->itemCount;
    if (start == -1) start = items;
    if (!name) name = kEmptyPStr;
    int32 passed = 0;
    LItemRec *item = LMenuItem(menu, start + 1);
    for (; item && passed < count && start + passed < items; ++passed, item = LNextItem(item)) {
        int32 c = CompareNames(LItemName(item), name);
        if (c == 0 || (ascending ? c > 0 : c < 0)) break;
    }
    if (position) *position = start + passed;
    return MInsertLItem(menu, name, tag, marked, data, length, start + passed, command);
}

int32 MCompareLItemNames(ConstPStr a, ConstPStr b) { return CompareNames(a, b); }

int32 MChangeLItem(MenuHandle menu, int32 item, ConstPStr name, ConstPStr tag) {
    if (item == 0) return 0;
    QB_ASSERT(menu && item >= 1 && item <= Rec(menu)->itemCount);
    if (!menu || item < 1 || item > Rec(menu)->itemCount) return 1;
    ItemCopy c;
    CopyItem(menu, item, &c);
    uint8 stored[256];
    if (name) {
        MWhereIsUnderline(name, stored, 0);
    } else {
        // The kept name is stored again exactly as it is: its characters are
        // never read as markers a second time, and none is lost.
        std::memcpy(stored, c.name, size_t(c.name[0]) + 1);
    }
    return RebuildItem(menu, item, stored, tag ? tag : c.tag, c.data, c.dataLength);
}

int32 MChangeLData(MenuHandle menu, int32 item, const void *data, int32 length) {
    if (item == 0) return 0;
    QB_ASSERT(menu && item >= 1 && item <= Rec(menu)->itemCount);
    if (!menu || item < 1 || item > Rec(menu)->itemCount) return 1;
    QB_ASSERT(length <= kLItemMaxData);
    if (length > kLItemMaxData || length < 0) return 1;
    ItemCopy c;
    CopyItem(menu, item, &c);
    if (data) {
        std::memcpy(c.data, data, size_t(length));
        c.dataLength = length;
    }
    return RebuildItem(menu, item, c.name, c.tag, c.data, c.dataLength);
}

void MAppendLSubMenu(MenuHandle menu, int32 item, MenuHandle submenu) {
    QB_ASSERT(menu && item >= 1 && item <= Rec(menu)->itemCount);
    LItemRec *it = menu ? LMenuItem(menu, item) : nullptr;
    if (!it) return;
    it->submenu = UHandle(submenu);
    MarkChanged(menu);
}

void MSetLItemGlyph(MenuHandle menu, int32 item, ImageID image) {
    QB_ASSERT(menu && item >= 1 && item <= Rec(menu)->itemCount);
    LItemRec *it = menu ? LMenuItem(menu, item) : nullptr;
    if (!it) return;
    it->glyph = image;
    it->marked = image != 0;
}

int32 MGetCommandItem(MenuHandle menu, int32 command) {
    const int32 count = Rec(menu)->itemCount;
    LItemRec *item = LMenuItem(menu, 1);
    for (int32 n = 1; n <= count; ++n, item = LNextItem(item))
        if (item->command == command) return n;
    return 0;
}

bool IsListMenu(MenuHandle menu) {
    QB_ASSERT(menu);
    return menu && Rec(menu)->proc == LMenuProc;
}

// ---- The procedure ----

namespace {

// Measures the names and shortcut texts of one menu: through the font's
// width table where it has one, else through TTextSize; the shortcut text of
// the last modifiers and key is measured once for a run of items sharing it.
class MenuMeasure {
public:
    explicit MenuMeasure(FontId font) : font_(font), widths_(TWidthTable(font)) {}
    int32 Width(const uint8 *text, int32 len) {
        if (widths_) {
            // Pinned as TTextSize pins; the early way out also keeps the
            // compiler from turning this short sum into a vector gather.
            int32 sum = 0;
            for (int32 i = 0; i < len; ++i)
                if ((sum += widths_[text[i]]) > INT16_MAX) return INT16_MAX;
            return sum;
        }
        int16 size[2];
        TTextSize(reinterpret_cast<const char *>(text), len, font_, size);
        return size[1];
    }
    // The width of the shortcut text (with 'W' for a character).
    int32 ShortcutWidth(int16 vkey, int32 mods) {
        if (vkey != lastVKey_ || mods != lastMods_) {
            uint8 text[256];
            MKeyString('W', vkey, mods, text);
            lastWidth_ = Width(text + 1, text[0]);
            lastVKey_ = vkey;
            lastMods_ = mods;
        }
        return lastWidth_;
    }

private:
    FontId font_;
    const uint8 *widths_;
    int16 lastVKey_ = 0;
    int32 lastMods_ = 0;
    int32 lastWidth_ = 0;
};

void CalcSize(MenuHandle menu) {
    const int32 count = Rec(menu)->itemCount;
    MenuMeasure measure(Rec(menu)->font);
    const int32 minShortcut = measure.Width(reinterpret_cast<const uint8 *>("WW"), 2);
    const int32 arrow = measure.Width(reinterpret_cast<const uint8 *>(">"), 1);
    int32 widest = 0;
    LItemRec *item = LMenuItem(menu, 1);
    for (int32 n = 1; n <= count; ++n, item = LNextItem(item)) {
        const uint8 *name = LItemName(item);
        const int32 nameWidth = measure.Width(name + 1, name[0]);
        int32 right = 0;
        if (item->shortcutVKey) {
            right = measure.ShortcutWidth(item->shortcutVKey, item->shortcutMods);
            if (right < minShortcut) right = minShortcut;
        } else if (item->submenu.get()) {
            right = arrow;
        }
        if (right) right += 10;
        item->rightWidth = int16(right);
        if (nameWidth + right > widest) widest = nameWidth + right;
    }
    int32 width = widest + gMenuCheckRect.right + 12;
    if (LMenuScrollBarVisible(menu)) width += gMGSystemSizeSettings.vScrollWidth;
    if (width < Rec(menu)->minWidth) width = Rec(menu)->minWidth;
    const int32 height = count * LMenuRowHeight(menu);
    Rec(menu)->rect = Rect{0, 0, Pin16(height), Pin16(width)};
}

// Item n's information record and strings for -111.
void GetItem(MenuMsg *msg, MenuHandle menu) {
    LItemRec *item = LMenuItem(menu, int32(msg->w[2]));
    if (!item) {
        // No such item: nothing was copied.
        msg->w[4] = 0;
        return;
    }
    if (MenuItemInfo *info =
            MAnswerItemQuery(msg, LItemName(item), LItemData(item), LItemDataSize(item), item->varSize)) {
        info->enabled = item->enabled;
        info->marked = item->marked;
        info->subMenu = MenuHandle(item->submenu.get());
        info->command = item->command;
        info->shortcutChar = item->shortcutChar;
        info->shortcutMods = item->shortcutMods;
        info->shortcutVKey = item->shortcutVKey;
    }
}

// -108: the first item (depth first through enabled submenus) whose
// shortcut equals the message's.
// How deep the shortcut search is in submenus (user-interface thread only).
int32 gShortCutNesting = 0;

bool gShortcutSummaries = true;

// The summary bit of a shortcut.
uint64 ShortcutBit(int16 vkey, int32 character, int32 mods) {
    const uint32 h = (uint32(uint16(vkey)) * 0x9E3779B1u) ^ (uint32(character) * 0x85EBCA77u) ^ uint32(mods);
    return uint64(1) << ((h ^ (h >> 15)) & 63);
}

// Walks the items once to know their shortcuts and whether any has a
// submenu.
void SummarizeShortcuts(MenuHandle menu) {
    uint64 bits = 0;
    uint8 anySubmenu = 0;
    LItemRec *item = reinterpret_cast<LItemRec *>(reinterpret_cast<uint8 *>(*menu) + MKindDataOffset(menu));
    for (int32 n = Rec(menu)->itemCount; n > 0; --n, item = LNextItem(item)) {
        if (item->shortcutVKey != 0) bits |= ShortcutBit(item->shortcutVKey, item->shortcutChar, item->shortcutMods);
        if (item->submenu.get()) anySubmenu = 1;
    }
    Rec(menu)->shortcutBits = bits;
    Rec(menu)->anySubmenu = anySubmenu;
    Rec(menu)->shortcutsKnown = 1;
}

int32 ResolveShortCut(MenuMsg *msg, MenuHandle menu) {
    if (gShortCutNesting > kLMenuMaxNesting) return 0;
    struct Nest {
        Nest() { ++gShortCutNesting; }
        ~Nest() { --gShortCutNesting; }
    } nest;
    const bool enabledOnly = msg->w[9] != 0;
    if (!enabledOnly && !Rec(menu)->enabled) return 0;
    const int32 mods = int32(msg->w[5]);
    const int32 character = int32(msg->w[6]);
    const int16 vkey = WEventPointV(msg->w[7]);
    // A menu of items none of which can have the shortcut, and without
    // submenus, is passed by without its walk.
    if (gShortcutSummaries) {
        if (!Rec(menu)->shortcutsKnown) SummarizeShortcuts(menu);
        if (!Rec(menu)->anySubmenu && (vkey == 0 || !(Rec(menu)->shortcutBits & ShortcutBit(vkey, character, mods))))
            return 0;
    }
    const int32 count = Rec(menu)->itemCount;
    // The items are walked once, by their offset in the handle, which stays
    // right whatever a submenu's procedure does to memory.
    int32 at = MKindDataOffset(menu);
    LItemRec *item = reinterpret_cast<LItemRec *>(reinterpret_cast<uint8 *>(*menu) + at);
    for (int32 n = 1; n <= count; ++n, at += LItemSize(item), item = LNextItem(item)) {
        if (item->shortcutVKey == vkey && item->shortcutChar == character && item->shortcutMods == mods &&
            vkey != 0) {
            const bool ok = item->enabled || !enabledOnly;
            msg->w[2] = ok ? Rec(menu)->menuID : 0;
            msg->w[3] = ok ? n : 0;
            msg->w[4] = ok ? item->command : 0;
            return 1;
        }
        MenuHandle sub = MenuHandle(item->submenu.get());
        if (sub && (item->enabled || !enabledOnly)) {
            if (MCallProc(sub, msg)) return 1;
            item = reinterpret_cast<LItemRec *>(reinterpret_cast<uint8 *>(*menu) + at);
        }
    }
    return 0;
}

}  // namespace

void LMenuSetShortcutSummaries(bool on) { gShortcutSummaries = on; }

namespace {

// -109: an item of a group takes its whole group with it.
void DeleteItem(MenuHandle menu, int32 n) {
    int32 head, last;
    if (LGroupExtent(MCustMenuBasePtr(menu), Rec(menu)->itemCount, n, &head, &last)) {
        for (int32 i = head; i <= last; ++i) DeleteRaw(menu, head);
        return;
    }
    DeleteRaw(menu, n);
}

// Moves the highlight from the current item to item (either may be 0),
// scrolling the menu to show an item; no item leaves the view where it is.
void MoveHighlight(MenuHandle menu, int32 from, int32 to) {
    const bool item = to >= 1 && to <= Rec(menu)->itemCount;
    if (Rec(menu)->hasScrollBar && item) {
        // Scrolling moves the highlight itself.
        Rec(menu)->currentItem = from;
        MScrollToItem(menu, to, 1);
        return;
    }
    if (from != to) LMenuDrawRowIfShown(menu, from, false);
    Rec(menu)->currentItem = to;
    if (!item) return;
    int32 firstBefore, firstAfter, visible;
    LMenuVisible(menu, &firstBefore, &visible);
    MScrollToItem(menu, to, 0);
    LMenuVisible(menu, &firstAfter, &visible);
    // A scroll draws the rows that come into view, the new current one
    // among them, highlighted.
    if (firstAfter == firstBefore) LMenuDrawRowIfShown(menu, to, true);
}

// -117: row rect of item n, from the menu's top.
void ItemBounds(MenuMsg *msg, MenuHandle menu) {
    Rect r{WEventPointV(msg->w[3]), WEventPointH(msg->w[3]), WEventPointV(msg->w[4]), WEventPointH(msg->w[4])};
    const int32 row = LMenuRowHeight(menu);
    const int32 n = int32(msg->w[2]);
    r.top = Pin16(r.top + (n - 1) * row);
    r.bottom = Pin16(r.top + row);
    msg->w[3] = WEventPointWord(r.top, r.left);
    msg->w[4] = WEventPointWord(r.bottom, r.right);
}

// Opens item n's submenu beside the item's row as it is shown (not where
// the bounds message counts it from item 1), and beside the scroll bar
// rather than over it.
void LaunchItemSubMenu(MenuHandle menu, int32 n) {
    Rect r;
    LMenuRowRect(menu, n, &r);
    r.right = Rec(menu)->rect.right;
    if (Rec(menu)->window) WLocalToGlobalRect(Rec(menu)->window, &r);
    MLaunchSubMenu(menu, &r, MenuHandle(LMenuItem(menu, n)->submenu.get()), 0);
}

int32 TrackKey(MenuMsg *msg, MenuHandle menu) {
    const int32 count = Rec(menu)->itemCount;
    const int16 vkey = WEventPointV(msg->w[7]);
    const int32 old = int32(msg->w[3]);
    int32 current = old;
    auto openSub = [&](int32 n) {
        LItemRec *item = LMenuItem(menu, n);
        if (!item || !item->submenu.get() || !LItemSelectable(menu, item)) return false;
        LaunchItemSubMenu(menu, n);
        msg->w[3] = kMenuTrackIntoSubMenu;
        msg->w[6] = 1;
        return true;
    };
    int32 step = 0;
    switch (vkey) {
        case vkEnter: {
            const int32 n = current == 0 ? 1 : current;
            if (openSub(n)) return 0;
            LItemRec *item = LMenuItem(menu, n);
            if (item && (item->enabled || gIgnoreDisabledStatus) && !MAllDisabled()) {
                msg->w[2] = Rec(menu)->menuID;
                msg->w[3] = n;
            } else if (gMGConfigSettings.hotMenus) {
                msg->w[3] = kMenuTrackCancel;
            }
            return 0;
        }
        case vkRight:
            if (!openSub(current)) msg->w[3] = kMenuTrackNextMenu;
            return 0;
        case vkLeft: msg->w[3] = kMenuTrackBack; return 0;
        case vkUp: step = -1; break;
        case vkDown: step = 1; break;
        case vkHome: current = 1; step = 1; break;
        case vkEnd: current = count; step = -1; break;
        case vkPageUp: {
            int32 first, visible;
            LMenuVisible(menu, &first, &visible);
            current = current - (visible - 1);
            if (current < 1) current = 1;
            step = -1;
            break;
        }
        case vkPageDown: {
            int32 first, visible;
            LMenuVisible(menu, &first, &visible);
            current = current + (visible - 1);
            if (current > count) current = count;
            step = 1;
            break;
        }
        case vkAscii:
            if (msg->w[6] == 27) {
                msg->w[3] = kMenuTrackCancel;
            } else {
                // List menus record no mnemonics.
                WBeep();
                msg->w[3] = 0;
            }
            return 0;
        default: return 0;
    }
    if (count == 0) return 0;
    const bool scrollBar = LMenuScrollBarVisible(menu);
    auto wrap = [&](int32 n) {
        if (n >= 1 && n <= count) return n;
        if (scrollBar) return 0;
        return n < 1 ? count : 1;
    };
    // Home, End and the pages land on their item first; the arrows step.
    int32 n = (vkey == vkUp || vkey == vkDown) ? wrap(current + step) : wrap(current);
    if (n == 0) n = old;
    if (!gIgnoreDisabledStatus) {
        for (int32 tries = 0; tries < count; ++tries) {
            LItemRec *item = LMenuItem(menu, n);
            if (item && item->enabled) break;
            int32 next = wrap(n + step);
            if (next == 0) {
                n = old;
                break;
            }
            n = next;
        }
    }
    msg->w[3] = n;
    if (!MAllDisabled()) MoveHighlight(menu, old, n);
    return 0;
}

int32 TrackPointer(MenuMsg *msg, MenuHandle menu) {
    MenuRec *m = Rec(menu);
    const Point pt{WEventPointV(msg->w[2]), WEventPointH(msg->w[2])};
    const int32 count = m->itemCount;
    const int32 row = LMenuRowHeight(menu);
    int32 first, visible;
    LMenuVisible(menu, &first, &visible);
    const bool keep = msg->w[5] != 0;
    const int32 old = int32(msg->w[4]);
    int32 answer = 0;
    const Rect r = m->rect;
    if (pt.v >= r.top && pt.v < r.bottom && pt.h >= r.left && pt.h < r.right) {
        const int32 rowIndex = (pt.v - r.top) / row;
        answer = first + rowIndex;
        if (!m->hasScrollBar && rowIndex == 0 && first > 1)
            answer = kMenuTrackScrollUp;
        else if (!m->hasScrollBar && rowIndex == visible - 1 && first + visible - 1 < count)
            answer = kMenuTrackScrollDown;
        else if (answer < 1 || answer > count || rowIndex >= visible)
            answer = 0;  // a blank row, or the part of a row below the last shown
    } else if (m->hasScrollBar) {
        if (pt.v < r.top && first > 1)
            answer = kMenuTrackScrollUp;
        else if (pt.v >= r.bottom && first + visible - 1 < count)
            answer = kMenuTrackScrollDown;
        if (answer) m->currentItem = 0;
    }
    if (keep && m->openSubMenu) {
        answer = 0;
        for (int32 n = 1; n <= count; ++n)
            if (MenuHandle(LMenuItem(menu, n)->submenu.get()) == m->openSubMenu) answer = n;
    }
    const uint32 now = MilliSecs();
    const bool entered = answer != old;
    if (entered || keep) {
        LMenuDrawRowIfShown(menu, old > 0 ? old : 0, false);
        Rec(menu)->currentItem = answer > 0 ? answer : 0;
        if (answer > 0) {
            LMenuDrawRowIfShown(menu, answer, true);
            MSendItemHilited(menu, answer);
        }
    }
    if (entered) gTrackSince = now;
    msg->w[4] = answer;
    if (answer > 0) {
        LItemRec *item = LMenuItem(menu, answer);
        msg->w[7] = item->enabled;
        if (item->submenu.get() && LItemSelectable(menu, item)) {
            msg->w[6] = 1;
            if (!entered && now - gTrackSince > kMSubMenuDelay) {
                LaunchItemSubMenu(menu, answer);
                msg->w[4] = kMenuTrackIntoSubMenu;
            }
        }
    } else if (answer == kMenuTrackScrollUp || answer == kMenuTrackScrollDown) {
        msg->w[7] = LMenuScrollBarVisible(menu);
        // Resting in the zone scrolls a step at most every 50 ms.
        if (!entered && now - gTrackSince > kScrollStepDelay) {
            gTrackSince = now;
            LMenuScrollStep(menu, answer, pt);
        }
    }
    return 0;
}

}  // namespace

int32 LMenuProc(MenuMsg *msg, MenuHandle menu) {
    if (!msg || !menu) return 0;
    const MMsgWindowScope window(menu, msg);
    int32 result = 0;
    const int32 count = Rec(menu)->itemCount;
    auto item3 = [&]() { return LMenuItem(menu, int32(msg->w[3])); };
    switch (int32(msg->w[0])) {
        case kMenuMsgEmpty:
            AZSetHandleSize(UHandle(menu), MKindDataOffset(menu));
            Rec(menu)->itemCount = 0;
            MarkChanged(menu);
            break;
        case kMenuMsgCalcSize: CalcSize(menu); break;
        case kMenuMsgDisableItem:
        case kMenuMsgEnableItem:
            if (LItemRec *it = item3()) {
                it->enabled = msg->w[0] == kMenuMsgEnableItem;
                if (menu == gMenuBar) gMenuBarStale = 1;
            }
            break;
        case kMenuMsgCheckItem:
            if (LItemRec *it = item3()) {
                it->marked = msg->w[5] ? 1 : 0;
                it->glyph = 0;
            }
            break;
        case kMenuMsgSetCmdKey:
            if (LItemRec *it = item3()) {
                SetShortcut(it, int32(msg->w[6]), WEventPointV(msg->w[7]), int32(msg->w[5]));
                MInvalSize(menu);
                LMenuItemsChanged(menu);
            }
            break;
        case kMenuMsgResolveShortCut: result = ResolveShortCut(msg, menu); break;
        case kMenuMsgDeleteItem:
            if (msg->w[3] >= 1 && msg->w[3] <= count) DeleteItem(menu, int32(msg->w[3]));
            break;
        case kMenuMsgCharToItem:
            // List menus record no mnemonics.
            msg->w[2] = msg->w[3] = 0;
            break;
        case kMenuMsgGetItem: GetItem(msg, menu); break;
        case kMenuMsgDisable: Rec(menu)->enabled = 0; break;
        case kMenuMsgEnable: Rec(menu)->enabled = 1; break;
        case kMenuMsgLaunchSubMenu:
            msg->w[7] = 0;
            msg->w[8] = 0;
            break;
        case kMenuMsgSetItemCommand:
            if (LItemRec *it = item3()) it->command = int32(msg->w[4]);
            break;
        case kMenuMsgGetItemBounds: ItemBounds(msg, menu); break;
        case kMenuMsgDraw: LMenuDraw(menu); break;
        case kMenuMsgKey: result = TrackKey(msg, menu); break;
        case kMenuMsgTrack: result = TrackPointer(msg, menu); break;
        default: break;
    }
    return result;
}
