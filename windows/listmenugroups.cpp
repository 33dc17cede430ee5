// Groups, links and tags of list-menu items (see listmenugroups.h): tag
// search, grouping and ungrouping, links resolved by command or tag, and the
// insertion of a linked group of copies that is undone when any step fails.
// Built on the list menus' item record and their group-extent reading.
#include "windows/listmenugroups.h"

#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"

namespace {

constexpr char kDBSource[] = "listmenu";

int32 Count(MenuHandle menu) { return (*menu)->itemCount; }

// Item n of a list menu; null (reported as a broken invariant) for a null
// menu or an item outside 1..count.
LItemRec *Item(MenuHandle menu, int32 n) {
    QB_ASSERT(menu && n >= 1 && n <= Count(menu));
    if (!menu || n < 1 || n > Count(menu)) return nullptr;
    return LItemAt(MCustMenuBasePtr(menu), Count(menu), n);
}

bool Extent(MenuHandle menu, int32 n, int32 *head, int32 *last) {
    return LGroupExtent(MCustMenuBasePtr(menu), Count(menu), n, head, last);
}

// The group of item n for ungrouping and deletion: a member must lead to a
// head with a positive count, else the group words are broken.
// Returns: true with the head and the last item; false outside any group.
bool GroupOf(MenuHandle menu, int32 n, int32 *head, int32 *last) {
    const LItemRec *item = Item(menu, n);
    if (!item || item->group == 0) return false;
    if (Extent(menu, n, head, last)) return true;
    QB_ASSERT(!"group member without its head");
    return false;
}

// The text that the insertion's marker removal turns back into the stored
// name: the name itself when it holds no marker character, else the name
// behind "__" (which switches markers off), cut to fit in 255 characters.
void LiteralName(ConstPStr stored, uint8 *out) {
    const int32 n = stored[0];
    if (!std::memchr(stored + 1, '_', size_t(n)) && !std::memchr(stored + 1, '@', size_t(n))) {
        std::memcpy(out, stored, size_t(n) + 1);
        return;
    }
    const int32 kept = n > 253 ? 253 : n;
    out[0] = uint8(kept + 2);
    out[1] = out[2] = '_';
    std::memcpy(out + 3, stored + 1, size_t(kept));
}

int32 FindTagged(MenuHandle menu, ConstPStr tag, uint32 hash, MenuHandle *foundMenu, int32 *foundItem, int32 deep,
                 int32 nesting = 0) {
    if (!IsListMenu(menu) || nesting > kLMenuMaxNesting) return 0;
    const int32 count = Count(menu);
    LItemRec *item = LItemAt(MCustMenuBasePtr(menu), count, 1);
    for (int32 n = 1; n <= count; ++n, item = LNextItem(item)) {
        if (item->tagHash == hash && PStrCaseEqual(LItemTag(item), tag)) {
            if (foundMenu) *foundMenu = menu;
            if (foundItem) *foundItem = n;
            return 1;
        }
        // The search reads the items only, so the handle cannot move under
        // item while a submenu is searched.
        MenuHandle sub = reinterpret_cast<MenuHandle>(item->submenu.get());
        if (deep && sub && FindTagged(sub, tag, hash, foundMenu, foundItem, deep, nesting + 1)) return 1;
    }
    return 0;
}

}  // namespace

int32 MFindTaggedLItem(MenuHandle menu, ConstPStr tag, MenuHandle *foundMenu, int32 *foundItem, int32 deep) {
    QB_ASSERT(menu);
    if (!menu || !tag || tag[0] == 0) return 0;
    return FindTagged(menu, tag, Hash32(tag, true), foundMenu, foundItem, deep);
}

void MGetLItemTag(MenuHandle menu, int32 item, PStr tag) {
    const LItemRec *it = Item(menu, item);
    if (!tag) return;
    tag[0] = 0;
    if (it) std::memcpy(tag, LItemTag(it), size_t(LItemTag(it)[0]) + 1);
}

int32 MLinkToLItem(MenuHandle menu, int32 item, MenuHandle target, int32 targetItem, int32 copy) {
    if (menu == target && item == targetItem) return 0;
    const LItemRec *it = Item(menu, item);
    const LItemRec *to = Item(target, targetItem);
    if (!it || !to) return 0;
    if (to->command == 0 && LItemTag(to)[0] == 0 && LItemTag(it)[0] != 0) return 0;
    if (copy && MCopyLItemAttrs(menu, item, target, targetItem) != 0) return 0;
    // The copy may have moved both handles.
    const int32 command = Item(target, targetItem)->command;
    LItemRec *linked = Item(menu, item);
    linked->linkMenu = reinterpret_cast<UHandle>(target);
    linked->linkCommand = command;
    return 1;
}

int32 MGetLinkLItem(MenuHandle menu, int32 item, MenuHandle *linkedMenu, int32 *linkedItem) {
    if (linkedMenu) *linkedMenu = nullptr;
    if (linkedItem) *linkedItem = 0;
    if (!Item(menu, item)) return 0;
    int32 head = item, last = item;
    Extent(menu, item, &head, &last);
    const LItemRec *h = Item(menu, head);
    MenuHandle linked = reinterpret_cast<MenuHandle>(h->linkMenu.get());
    if (!linked || !IsListMenu(linked)) return 0;
    int32 found = 0;
    if (h->linkCommand != 0) {
        found = MGetCommandItem(linked, h->linkCommand);
    } else if (LItemTag(h)[0] != 0) {
        uint8 tag[256];
        std::memcpy(tag, LItemTag(h), size_t(LItemTag(h)[0]) + 1);
        MFindTaggedLItem(linked, tag, nullptr, &found, 0);
    }
    const int32 resolved = found + (item - head);
    if (found == 0 || resolved > Count(linked)) return 0;
    if (linkedMenu) *linkedMenu = linked;
    if (linkedItem) *linkedItem = resolved;
    return 1;
}

int32 MCopyLItemAttrs(MenuHandle menu, int32 item, MenuHandle source, int32 sourceItem) {
    if (menu == source && item == sourceItem) return 0;
    const LItemRec *from = Item(source, sourceItem);
    if (!from || !Item(menu, item)) return 0;
    // Copied out first: renaming moves the handles.
    const LItemRec attrs = *from;
    uint8 name[256];
    LiteralName(LItemName(from), name);
    const int32 err = MChangeLItem(menu, item, name, nullptr);
    if (err) return err;
    LItemRec *to = Item(menu, item);
    to->marked = attrs.marked;
    to->glyph = attrs.glyph;
    LCopyShortcut(to, attrs);
    LMenuItemsChanged(menu);
    to->mnemonic = attrs.mnemonic;
    to->underlineOffset = attrs.underlineOffset;
    to->underlineWidth = attrs.underlineWidth;
    to->enabled = attrs.enabled;
    return 0;
}

int32 MGroupLItems(MenuHandle menu, int32 first, int32 count, ConstPStr headName) {
    QB_ASSERT(menu && first >= 1);
    if (!menu || first < 1) return 0;
    const int32 avail = Count(menu) - first + 1;
    if (count > avail) count = avail;
    if (count <= 0) return 0;
    if (headName) {
        const int32 err = MChangeLItem(menu, first, headName, nullptr);
        if (err) return err;
    }
    // Groups that the new one overlaps are dissolved first: a member left
    // behind without its head would be a broken group.
    // One walk over the items; only members of a group look for its extent
    // (ungrouping rewrites group words in place, so item stays valid).
    const int32 end = first + count - 1;
    LItemRec *item = Item(menu, first);
    for (int32 n = first; n <= end; ++n) {
        int32 head, last;
        if (item->group != 0) {
            if (Extent(menu, n, &head, &last))
                MUngroupLItem(menu, head);
            else
                item->group = 0;
        }
        if (n < end) item = LNextItem(item);
    }
    item = Item(menu, first);
    item->group = count;
    for (int32 i = 1; i < count; ++i) {
        item = LNextItem(item);
        item->group = -i;
    }
    return 0;
}

void MUngroupLItem(MenuHandle menu, int32 item) {
    int32 head, last;
    if (!GroupOf(menu, item, &head, &last)) return;
    LItemRec *it = Item(menu, head);
    for (int32 n = head; n <= last; ++n, it = LNextItem(it)) it->group = 0;
}

int32 MGetLItemGroupCount(MenuHandle menu, int32 item) {
    const LItemRec *it = Item(menu, item);
    return it && it->group > 0 ? it->group : 0;
}

void MDeleteLItemGroup(MenuHandle menu, int32 item) {
    int32 head, last;
    if (!GroupOf(menu, item, &head, &last)) return;
    MUngroupLItem(menu, head);
    for (int32 n = head; n <= last; ++n) MDeleteItem(menu, head);
}

int32 MCountLItemsWithGroup(MenuHandle menu) {
    QB_ASSERT(menu);
    if (!menu) return 0;
    const int32 count = Count(menu);
    int32 total = 0;
    for (int32 n = 1; n <= count; ++total) {
        int32 head, last;
        n = Extent(menu, n, &head, &last) && head == n ? last + 1 : n + 1;
    }
    return total;
}

int32 MInsertLItemGroupAndLink(MenuHandle menu, ConstPStr headName, int32 position, int32 command,
                               MenuHandle source, int32 sourceFirst, int32 count) {
    QB_ASSERT(menu);
    const bool named = headName && headName[0] != 0;
    const LItemRec *first = Item(source, sourceFirst);
    if (!menu || !first) return 1;
    if ((!named && command == 0) || (LItemTag(first)[0] == 0 && first->command == 0)) return 1;
    const int32 avail = Count(source) - sourceFirst + 1;
    if (count > avail) count = avail;
    if (count <= 0) return 0;
    // Every copy goes behind the one before, so start from where the first
    // insertion really lands: the end for a negative position, behind the
    // group that holds position otherwise.
    if (position < 0) position = Count(menu);
    int32 head, last;
    if (position > 0 && Extent(menu, position, &head, &last)) position = last;
    // Copying a menu's own items: the originals behind position move up by
    // one with each copy inserted.
    auto sourceNow = [&](int32 original, int32 inserted) {
        return menu == source && original > position ? original + inserted : original;
    };

    int32 inserted = 0, err = 0;
    while (inserted < count) {
        const LItemRec *src = Item(source, sourceNow(sourceFirst + inserted, inserted));
        uint8 name[256];
        LiteralName(LItemName(src), name);
        const int32 marked = src->marked;
        MenuHandle sub = reinterpret_cast<MenuHandle>(src->submenu.get());
        const int32 at = position + inserted + 1;
        err = MInsertLItem(menu, name, nullptr, marked, nullptr, 0, at - 1, inserted == 0 ? command : 0);
        if (err) break;
        ++inserted;
        err = MCopyLItemAttrs(menu, at, source, sourceNow(sourceFirst + inserted - 1, inserted));
        if (err) break;
        if (sub) MAppendLSubMenu(menu, at, sub);
    }
    bool grouped = false;
    if (!err) {
        err = MGroupLItems(menu, position + 1, count, named ? headName : nullptr);
        grouped = err == 0;
    }
    if (grouped && !MLinkToLItem(menu, position + 1, source, sourceNow(sourceFirst, count), 0)) err = 1;
    if (!err) return 0;
    if (grouped) {
        MDeleteLItemGroup(menu, position + 1);
    } else {
        for (int32 i = 0; i < inserted; ++i) MDeleteItem(menu, position + 1);
    }
    return err;
}
