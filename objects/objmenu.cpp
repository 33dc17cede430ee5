// Menu ids, the object-menu list, the fixed menus of controls and the item
// menus of rings (objects/objmenu.h).
#include "objects/objmenu.h"

#include <cstring>
#include <vector>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/pens.h"
#include "objects/actionrec.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "types/dataspace.h"
#include "windows/listmenu.h"
#include "windows/menutrack.h"
#include "windows/palmenu.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"

// Keeps the menu ids in use and remembers which panel object added each item of a pop-up menu, so
// that a choice can be traced back to its object and command. Two parallel tables indexed by id
// hold the menus and their kinds, and they are made on first need and grow together. Objects add
// items and sub-menus to a list while a menu is being built, MapObjMenuIds translates the user's
// choice through that list, and ClearObjMenuList empties it, so mapping has to come before
// clearing. Ring menus bypass the list: they are built from the ring's strings or pictures,
// tracked through a replaceable hook and disposed of within one call.
int32 gCurrNumMenus = 0;

namespace objmenu_defaults {

int32 trackPopUp(MenuHandle menu, const Rect *anchor, int32 *menuID, int32 *item, int32 initialItem) {
    return MTrackPopUp2(menu, anchor, menuID, item, 0, initialItem, 0);
}

}  // namespace objmenu_defaults

QB_HOOK_DEFINE(ObjMenuHooks, ObjMenu, QB_OBJ_MENU_HOOKS, objmenu_defaults)

namespace {

constexpr const char *kDBSource = "objmenu";
// Tested in the flags of a pictures part: when set, BuildPictMenu gives all the cells one square
// size instead of measuring heights alone.
constexpr uint32 kPictsUniformSize = 0x10000000;
// DoTextMenu moves a menu above the ring only when there is room for fewer items than this below
// it.
constexpr int32 kMinRingMenuItems = 5;

// The tables: menus as handle slots, kinds as int32; null until made.
UHandle gMenus = nullptr;
// A kind of 0 marks a free id. The kinds are separate from the menus because an id can be reserved
// before a menu is stored for it.
UHandle gActiveMenus = nullptr;

// The object-menu list: a count, then its entries.
std::vector<ObjMenuEntry> gObjMenuList;

// The pointer goes straight into the table's block, and AllocMenuID replaces that block when it
// grows, so fetch it afresh for each access and do not keep it across an allocation.
HandleSlot *MenuSlots() { return reinterpret_cast<HandleSlot *>(*gMenus); }
int32 *Kinds() { return reinterpret_cast<int32 *>(*gActiveMenus); }

// False as well while the tables do not exist, which lets callers index without a separate test.
bool Valid(int32 id) { return gMenus && id >= 0 && id < gCurrNumMenus; }

// The id the object knows a menu by: a sub-menu copied for the list is
// known under the id it had before.
int32 HomeID(int32 menuID) {
    // Only records of whole sub-menus (negative item) carry a differing home id. If 130 was copied
    // as 131, asking for 131 gives 130; an id without such a record is its own home.
    for (const ObjMenuEntry &e : gObjMenuList)
        if (e.menuID == menuID && e.item < 0) return e.homeID;
    return menuID;
}

bool Recorded(int32 menuID) {
    for (const ObjMenuEntry &e : gObjMenuList)
        if (e.menuID == menuID && e.item < 0) return true;
    return false;
}

// An item name with line feeds and tabs as blanks.
void Clean(PStr s) {
    // Byte 0 is the length, so the characters run from 1 to s[0] inclusive.
    for (int32 i = 1; i <= s[0]; i++)
        if (s[i] == '\n' || s[i] == '\t' || s[i] == '\r') s[i] = ' ';
}

}  // namespace

// ---- Tables ----

MgErr InitMenuTables(void) {
    // One test covers both tables, because a failed allocation below disposes of whichever was
    // made and leaves both null.
    if (gMenus) return mgNoErr;
    gMenus = AZNewHClr(4 * kMenuTableFirst);
    gActiveMenus = AZNewHClr(4 * kMenuTableFirst);
    if (!gMenus || !gActiveMenus) {
        DisposeMenuTables();
        return mgErrMemFull;
    }
    gCurrNumMenus = kMenuTableFirst;
    return mgNoErr;
}

void DisposeMenuTables(void) {
    if (gMenus) AZDisposeHandle(gMenus);
    if (gActiveMenus) AZDisposeHandle(gActiveMenus);
    gMenus = gActiveMenus = nullptr;
    gCurrNumMenus = 0;
}

MenuHandle GetMenuByID(int32 id) {
    if (!Valid(id)) return nullptr;
    return reinterpret_cast<MenuHandle>(MenuSlots()[id].get());
}

void SetMenuByID(int32 id, MenuHandle menu) {
    // Storing creates the tables when needed, but an id outside them is dropped without any
    // report. The kind is not set here; FixedMenu does that itself.
    if (InitMenuTables() != mgNoErr || !Valid(id)) return;
    MenuSlots()[id] = reinterpret_cast<UHandle>(menu);
}

int32 MenuIDKind(int32 id) { return Valid(id) ? Kinds()[id] : 0; }

// Takes the lowest free id, so released ids are used again. The kind must not be 0, or the id
// would still count as free and be handed out twice.
int32 AllocMenuID(int32 kind) {
    if (InitMenuTables() != mgNoErr) return -1;
    for (int32 id = kFirstFreeMenuID; id < gCurrNumMenus; id++) {
        if (Kinds()[id] == 0) {
            Kinds()[id] = kind;
            return id;
        }
    }
    DBPrintf("ran out of menus -- growing table");
    const int32 n = gCurrNumMenus + kMenuTableGrowth;
    // Both new blocks are made before the old ones are touched, so running out of memory leaves
    // the existing tables usable.
    UHandle menus = AZNewHClr(4 * n), kinds = AZNewHClr(4 * n);
    if (!menus || !kinds) {
        if (menus) AZDisposeHandle(menus);
        if (kinds) AZDisposeHandle(kinds);
        return -1;
    }
    // Only the old length is copied; the added entries stay zero, that is, without a menu and
    // free.
    std::memcpy(*menus, *gMenus, size_t(4 * gCurrNumMenus));
    std::memcpy(*kinds, *gActiveMenus, size_t(4 * gCurrNumMenus));
    AZDisposeHandle(gMenus);
    AZDisposeHandle(gActiveMenus);
    gMenus = menus;
    gActiveMenus = kinds;
    // The old length is the first of the added ids: growing from 1000 to 1500 entries returns
    // 1000.
    const int32 id = gCurrNumMenus;
    gCurrNumMenus = n;
    Kinds()[id] = kind;
    return id;
}

int32 UniqueMenuID(void) { return AllocMenuID(kMenuKindUnique); }

int32 AllocSpecificMenuID(int32 id, int32 kind) {
    // Unlike AllocMenuID this accepts ids below 124 too, but it does not grow the tables to reach
    // a high one.
    if (InitMenuTables() != mgNoErr || !Valid(id) || Kinds()[id] != 0) return 1;
    Kinds()[id] = kind;
    return 0;
}

void ReleaseMenuID(int32 id) {
    if (id <= kMenuSentinelID) {
        DBPrintf("ReleaseMenuID: ignoring attempt to release menuID <= mSentinelMenu");
        return;
    }
    // Only the kind is cleared. The menu itself is neither disposed of nor removed from the menu
    // table; that is left to the caller.
    if (Valid(id)) Kinds()[id] = 0;
}

MenuHandle FixedMenu(int32 id) {
    if (InitMenuTables() != mgNoErr || !Valid(id)) return nullptr;
    // A menu is made once and then reused. A failure stores nothing, so the next call tries again.
    if (MenuHandle m = GetMenuByID(id)) return m;
    MenuHandle menu = nullptr;
    if (id == kMenuObjEdit || id == kMenuObjOperate || id == kMenuObjThird) {
        // The object pop-up menus start empty because their items come from InsertObjMenuItem each
        // time, and ClearObjMenuList empties them again.
        const uint8 empty[1] = {0};
        if (MCreateLMenu(&menu, empty, id) != mgNoErr) menu = nullptr;
    } else {
        const uint32 file = gEngineHooks.appResFile();
        if (!file || MLoadListMenu(RsrcFileRefnum(file), id, id, &menu) != mgNoErr) menu = nullptr;
    }
    if (menu) {
        SetMenuByID(id, menu);
        // The keep mark stops ClearObjMenuList from disposing of the menu and makes
        // AllocSpecificMenuID refuse the id.
        Kinds()[id] = kMenuKindKeep;
    }
    return menu;
}

// ---- The object-menu list ----

int32 InsertObjMenuItem(int32 object, MenuHandle menu, ConstPStr text, int32 code, int32 position) {
    if (!menu) return 0;
    const int32 menuID = MGetMenuID(menu);
    const int32 home = HomeID(menuID);
    // Counted before the insertion, because the comparison with the requested position below
    // decides whether the item landed at the end.
    const int32 before = MCountItems(menu);
    const int32 at = position < 0 ? -1 : position;
    int32 r;
    if (!text) {
        r = MInsertLSeparator(menu, nullptr, at, code);
    } else {
        const uint8 blank[2] = {1, ' '};
        // An empty text becomes one blank, so the item still exists and has a position to record.
        r = MInsertLItem(menu, text[0] ? text : blank, nullptr, 0, nullptr, 0, at, code);
    }
    if (r != 0) return 0;
    int32 item;
    if (at < 0 || at >= before) {
        item = MCountItems(menu);
    } else {
        // Items from the insertion point on move down by one, and their records must follow or
        // choices would map to the wrong command. With 4 items and position 2 the new item is 3,
        // and the records of 3 and 4 become 4 and 5. Sub-menu records have negative items and are
        // not touched. This runs before the new entry is added, so that one is not shifted as
        // well.
        item = at + 1;
        for (ObjMenuEntry &e : gObjMenuList)
            if (e.menuID == menuID && e.item > at) e.item++;
    }
    ObjMenuEntry entry{object, item, menuID, HandleSlot(reinterpret_cast<UHandle>(menu)), code, home, 0, 0};
    try {
        gObjMenuList.push_back(entry);
    } catch (...) {
        return 0;
    }
    return item;
}

namespace {

// Shared by the ordinary and the browser version. The record goes in before the sub-menu is
// attached, so a menu that could not be recorded never shows up in the parent; with a null parent
// it is recorded only.
MenuHandle AddSubMenu(int32 object, MenuHandle sub, MenuHandle parent, int32 item, bool browser) {
    if (!sub || !item) return nullptr;
    const int32 home = MGetMenuID(sub);
    int16 owned = 0;
    // Choices are looked up by menu id and the first match wins, so a second record under the same
    // id would send its choices to the first object. The copy gets an id of its own to keep the
    // two apart.
    if (!browser && Recorded(home)) {
        const int32 id = UniqueMenuID();
        MenuHandle copy = sub;
        if (id < 0 || MCopyMenu(&copy, id) != mgNoErr) {
            if (id >= 0) ReleaseMenuID(id);
            DBAssert(kDBSource, __LINE__, "AddObjHMenu: the sub-menu could not be copied");
            return nullptr;
        }
        sub = copy;
        owned = 1;
    }
    // The home id is the one the sub-menu had on entry: 130 copied as 131 is stored with menuID
    // 131, homeID 130 and owned 1. Code -1 is a filler, since the entry stands for the whole menu
    // and not for a command.
    ObjMenuEntry entry{object, browser ? -2 : -1, MGetMenuID(sub), HandleSlot(reinterpret_cast<UHandle>(sub)), -1,
                       browser ? MGetMenuID(sub) : home, owned, 0};
    try {
        gObjMenuList.push_back(entry);
    } catch (...) {
        DBAssert(kDBSource, __LINE__, "AddObjHMenu: the list could not grow");
        return nullptr;
    }
    if (parent) MAppendLSubMenu(parent, item, sub);
    return sub;
}

}  // namespace

MenuHandle AddObjHMenu(int32 object, MenuHandle sub, MenuHandle parent, int32 item) {
    return AddSubMenu(object, sub, parent, item, false);
}

MenuHandle AddBrowserHMenu(int32 object, MenuHandle sub, MenuHandle parent, int32 item) {
    return AddSubMenu(object, sub, parent, item, true);
}

int32 MapObjMenuIds(int32 *object, int32 *menuID, int32 *item) {
    // Exact items come first: an item recorded singly in a sub-menu must give its own command code
    // before the record of the whole sub-menu can match.
    for (const ObjMenuEntry &e : gObjMenuList)
        if (e.menuID == *menuID && e.item == *item) {
            *item = e.code;
            *menuID = e.homeID;
            *object = e.object;
            return 1;
        }
    // The choice lies in a sub-menu recorded as a whole. The item number stays as chosen and only
    // the id goes back to its home: item 4 of copy 131 becomes item 4 of menu 130.
    for (const ObjMenuEntry &e : gObjMenuList)
        if (e.menuID == *menuID && e.item < 0) {
            *menuID = e.homeID;
            *object = e.object;
            return 1;
        }
    // A menu marked as a browser menu but without a record of its own goes to the object of the
    // first browser entry; its id and item are left unchanged. When this fails too, all three
    // arguments keep their values.
    if (MenuIDKind(*menuID) == kMenuKindBrowser)
        for (const ObjMenuEntry &e : gObjMenuList)
            if (e.item == -2) {
                *object = e.object;
                return 1;
            }
    return 0;
}

void ClearObjMenuList(void) {
    for (const ObjMenuEntry &e : gObjMenuList) {
        // Menus that were not copied here belong to whoever passed them in, so only the list's own
        // copies are disposed of.
        if (!e.owned || MenuIDKind(e.menuID) == kMenuKindKeep) continue;
        ReleaseMenuID(e.menuID);
        MDispose(reinterpret_cast<MenuHandle>(e.menu.get()));
    }
    gObjMenuList.clear();
    // Uses GetMenuByID and not FixedMenu, so a pop-up menu that was never needed is not created
    // just to be emptied.
    for (int32 id : {kMenuObjEdit, kMenuObjOperate, kMenuObjThird})
        if (MenuHandle m = GetMenuByID(id)) MEmptyMenu(m);
}

int32 ObjMenuListCount(void) { return int32(gObjMenuList.size()); }

// ---- Utilities ----

void CleanUpMenu(MenuHandle menu, int32) {
    if (!menu) return;
    // The count is read again after each deletion, and the loop ends at the first item from the
    // bottom that is not a lone "-". A menu of nothing but separators ends up empty.
    for (int32 n = MCountItems(menu); n > 0; n = MCountItems(menu)) {
        uint8 name[256];
        MGetItemName(menu, n, name);
        if (!(name[0] == 1 && name[1] == '-')) break;
        MDeleteItem(menu, n);
    }
}

int32 MenuSeparatorPos(MenuHandle menu, int32 n) {
    if (!menu) return -1;
    if (n < 1) n = 1;
    // Positions count from 1 over all the items: in A, -, B, - the second separator is at 4.
    for (int32 i = 1, seen = 0; i <= MCountItems(menu); i++) {
        uint8 name[256];
        MGetItemName(menu, i, name);
        if (name[0] == 1 && name[1] == '-' && ++seen == n) return i;
    }
    return -1;
}

int32 MFindItemName(MenuHandle menu, ConstPStr name, int32 fromTop) {
    if (!menu || !name) return 0;
    const int32 n = MCountItems(menu);
    for (int32 k = 0; k < n; k++) {
        // From the bottom, k runs 0, 1, 2 while i runs n, n-1, n-2; the result is a 1-based
        // position from the top either way. Names must match exactly, including case.
        const int32 i = fromTop ? k + 1 : n - k;
        uint8 item[256];
        MGetItemName(menu, i, item);
        if (item[0] == name[0] && std::memcmp(item + 1, name + 1, name[0]) == 0) return i;
    }
    return 0;
}

// ---- Ring menus ----

MenuHandle BuildCPStrMenu(CPStrHandle list, int32 checked, int32 menuID) {
    MenuHandle menu = nullptr;
    const uint8 empty[1] = {0};
    if (MCreateLMenu(&menu, empty, menuID) != mgNoErr) return nullptr;
    MEmptyMenu(menu);
    const int32 n = RingTextCount(list);
    for (int32 i = 0; i < n; i++) {
        const PStr s = CPStrIndex(list, i);
        uint8 name[256];
        // "__" in front: the characters are the name, never item markers.
        const int32 len = s ? (s[0] > 253 ? 253 : s[0]) : 0;
        // The length byte holds at most 255, which is why the text is cut at 253 characters to
        // leave room for the two underscores. A missing string gives just those two.
        name[0] = uint8(len + 2);
        name[1] = name[2] = '_';
        if (len) std::memcpy(name + 3, s + 1, size_t(len));
        Clean(name);
        // The command code is the 0-based string index, while menu positions are 1-based; hence i
        // here and i + 1 for the check mark. A checked value of -1 marks nothing.
        if (MInsertLItem(menu, name, nullptr, 0, nullptr, 0, -1, i) != 0) {
            MDispose(menu);
            return nullptr;
        }
        if (i == checked) MCheckItem(menu, i + 1, 1);
    }
    return menu;
}

namespace {

// The ring's item words: item i disabled (bit 0x1); false beyond the table.
bool ItemDisabled(ObjHeap heap, int32 ring, int32 i) {
    const UPtr slot = GetRingData(heap, ring);
    if (!slot) return false;
    uint32 word;
    std::memcpy(&word, slot, 4);
    UHandle h = HandleSlot::SlotValueToHandle(word);
    // The block is a count followed by one word per item, so item i needs i + 2 words: item 2
    // needs 16 bytes. Both this size and the stored count below have to cover the item before its
    // word is read.
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4 * (i + 2)) return false;
    int32 n;
    std::memcpy(&n, *h, 4);
    if (i >= n) return false;
    uint32 item;
    std::memcpy(&item, *h + 4 + 4 * i, 4);
    return (item & kRingItemDisabled) != 0;
}

int32 RingItemCountOf(ObjHeap heap, int32 ring) {
    const UPtr slot = GetRingData(heap, ring);
    if (!slot) return 0;
    uint32 word;
    std::memcpy(&word, slot, 4);
    UHandle h = HandleSlot::SlotValueToHandle(word);
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4) return 0;
    int32 n;
    std::memcpy(&n, *h, 4);
    // A negative stored count is treated as no items.
    return n < 0 ? 0 : n;
}

void DisableItems(ObjHeap heap, int32 ring, MenuHandle menu) {
    const int32 n = MCountItems(menu);
    for (int32 i = 0; i < n; i++)
        if (ItemDisabled(heap, ring, i)) MDisableItem(menu, i + 1);
}

CPStrHandle TextList(ObjHeap heap, int32 texts) {
    // The size is checked first because the list handle is read at a fixed offset inside the
    // object, and a shorter object does not have that field.
    if (!texts || GetObjSize(heap, texts) < kMultiLabelListAt + 4) return nullptr;
    return reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(heap, texts, kMultiLabelListAt).get());
}

}  // namespace

// Anchored, the menu opens beside the shown text with no item checked or preselected. Otherwise it
// opens at the ring's topmost part, or the ring itself if it has none, with the current item
// checked and passed as the initial item. The strings come from owner, the disabled marks and the
// font from ring.
int32 DoTextMenu(ObjHeap heap, int32 ring, int32 owner, int32 current, int32 anchored) {
    const int32 anchorPart = anchored ? FindPart(heap, ring, kPartRingShownText, 0) : FindPart(heap, ring, 0, 0);
    Rect anchor = anchorPart ? ObjBounds(heap, anchorPart) : ObjBounds(heap, ring);
    CPStrHandle list = TextList(heap, owner);
    if (!list) return 0;
    MenuHandle menu = BuildCPStrMenu(list, anchored ? -1 : current, kMenuTextRing);
    if (!menu) return 0;
    // A table that does not match the items is the file's fault: the items
    // beyond it are taken as enabled.
    if (RingItemCountOf(heap, ring) != MCountItems(menu))
        DBPrintf("DoTextMenu: %ld items, %ld item words", long(MCountItems(menu)), long(RingItemCountOf(heap, ring)));
    DisableItems(heap, ring, menu);
    if (const int32 texts = FindPart(heap, ring, kPartRingTexts, 0))
        if (const TH t = LabelText(heap, texts)) MSetFont(menu, TGetFont(t));
    // Keeps the menu at least as wide as the rectangle it belongs to.
    MSetMinWidth(menu, anchor.right - anchor.left);
    if (anchored) {
        const Rect text = anchor;
        // The anchor shrinks to a strip one unit high just under the text: a bottom of 40 gives 41
        // to 42.
        anchor.top = int16(text.bottom + 1);
        anchor.bottom = int16(text.bottom + 2);
        Point bottom{text.bottom, text.left};
        // Screen limits are global, so a separate point is converted for measuring; the anchor
        // stays in window coordinates, as trackPopUp expects.
        if (gCurWind) WLocalToGlobal(gCurWind, &bottom);
        Rect screen{};
        WGetScreenRect(bottom, &screen);
        const int32 itemHeight = MGetMenuHeight();
        const int32 menuHeight = MCountItems(menu) * itemHeight;
        const int32 room = screen.bottom - bottom.v;
        // With items 16 high and 10 of them, the menu needs 160. Room of 100 still holds five
        // items (80), so it stays below; room of 60 does not, and the anchor goes 160 above the
        // top of the text.
        if (room < menuHeight && room < kMinRingMenuItems * itemHeight) {
            anchor.bottom = int16(text.top - menuHeight);
            anchor.top = int16(anchor.bottom - 1);
        }
    }
    int32 menuID = 0, chosen = 0;
    // current is 0-based and the initial item 1-based; 0 stands for none.
    gObjMenuHooks.trackPopUp(menu, &anchor, &menuID, &chosen, anchored ? 0 : current + 1);
    MDispose(menu);
    // No choice is no item: a menu left without a choice changes nothing.
    return chosen > 0 ? chosen : 0;
}

int32 InvertRingMenuTitle(ObjHeap heap, int32 ring, int32 *out) {
    const int32 part = FindPart(heap, ring, kPartRingShownText, 0);
    if (out) *out = part;
    if (!part) return 0;
    const TH t = LabelText(heap, part);
    LStrHandle text = t ? TGetText(t) : nullptr;
    const Rect r = ObjBounds(heap, part);
    const DColor fore = DColor(uint32(gMGConfigSettings.menuForeground));
    const DColor back = DColor(uint32(gMGConfigSettings.menuBackground));
    // The title as the menu bar shows a pulled-down title: its colours swapped.
    const DColorBlock colours{back, fore, gWhiteHint, gBlackHint};
    // The rectangle is first filled with the menu's text colour, then the text is drawn over it in
    // the swapped colours. A missing or empty text leaves just the filled bar.
    DSelectNormPen(fore, gBlackHint);
    DPaintRect(&r);
    const int32 n = text && *text ? (*text)->cnt : 0;
    TBox(&r, 0, n > 0 ? reinterpret_cast<const char *>((*text)->str) : "", n > 0 ? n : 0,
         t ? TGetFont(t) : FontId{}, &colours);
    return 0;
}

int32 PictMenuColumns(int32 n) {
    // Up to five pictures form a single row. Beyond that it is the smallest c whose square holds
    // them all: 6 to 9 give 3, 10 to 16 give 4.
    if (n <= 5) return n < 1 ? 1 : n;
    int32 c = 2;
    while (c * c < n) c++;
    return c;
}

// Measures the cells, settles the columns and tests the fit before creating the menu, so a refusal
// has nothing to dispose of. The caller owns the menu returned.
MenuHandle BuildPictMenu(ObjHeap heap, int32 pictures, int32 texts, Point where, int32 columns, int32 menuID,
                         int32 checked) {
    const DpID cls = ObjDpID(heap, pictures);
    if ((cls != kClassMultiCosmetic && cls != kClassBigMultiCosmetic) ||
        (texts && ObjDpID(heap, texts) != kClassMultiLabel)) {
        DBPrintf("BuildPictMenu: parts of another class");
        return nullptr;
    }
    // In the big class each frame has its own rectangle, image and colours; in the other, a frame
    // gives only the image and the object supplies the rest.
    const bool big = cls == kClassBigMultiCosmetic;
    const int32 n = ObjRecordCount(heap, pictures, kMultiCosmCountAt, kMultiCosmFramesAt,
                                   big ? kBigFrameSize : kMultiFrameSize);
    int32 uniform = 0;
    if (ObjAt(heap, pictures)->flags & kPictsUniformSize) {
        Rect largest = ObjBounds(heap, pictures);
        if (big)
            for (int32 i = 0; i < n; i++) {
                const Rect r = FromStoredRect(ObjField<StoredRect>(heap, pictures, kMultiCosmFramesAt + i * kBigFrameSize));
                if (r.bottom - r.top > largest.bottom - largest.top || r.right - r.left > largest.right - largest.left)
                    largest = r;
            }
        const int32 h = largest.bottom - largest.top, w = largest.right - largest.left;
        // The square takes the longer side: 20 high by 32 wide gives cells of 32. A non-zero value
        // also skips the height loop below.
        uniform = h > w ? h : w;
    }
    if (columns < 1) columns = PictMenuColumns(n);
    int32 itemHeight = uniform;
    for (int32 i = 0; i < n && !uniform; i++) {
        const Rect r = big ? FromStoredRect(ObjField<StoredRect>(heap, pictures, kMultiCosmFramesAt + i * kBigFrameSize))
                           : ObjBounds(heap, pictures);
        if (r.bottom - r.top > itemHeight) itemHeight = r.bottom - r.top;
    }
    Point global = where;
    if (gCurWind) WLocalToGlobal(gCurWind, &global);
    int32 fit = MMaxPictMenuItems(global, columns, itemHeight);
    if (fit < n) {
        // One extra column is tried, once, to make the menu shorter: ten pictures that do not fit
        // in 4 columns get 5, and after that the menu is given up.
        columns++;
        fit = MMaxPictMenuItems(global, columns, itemHeight);
        if (fit < n) {
            DBPrintf("Too many picts to make menu (>%ld)", long(fit));
            WBeep();
            return nullptr;
        }
    }
    MenuHandle menu = nullptr;
    const uint8 empty[1] = {0};
    if (MCreatePMenu(&menu, empty, menuID, columns) != mgNoErr) return nullptr;
    CPStrHandle list = texts ? TextList(heap, texts) : nullptr;
    const int32 names = list ? RingTextCount(list) : 0;
    for (int32 i = 0; i < n; i++) {
        // The name starts out empty, so pictures beyond the end of the string list, or without
        // one, are added unnamed.
        uint8 name[256] = {0};
        if (i < names)
            if (const PStr s = CPStrIndex(list, i)) {
                std::memcpy(name, s, size_t(s[0]) + 1);
                Clean(name);
            }
        int32 imageWord;
        Rect r;
        PItemColors colours;
        if (big) {
            const int32 at = kMultiCosmFramesAt + i * kBigFrameSize;
            imageWord = ObjField<be32>(heap, pictures, at + kBigFrameImageAt);
            r = FromStoredRect(ObjField<StoredRect>(heap, pictures, at));
            colours = PItemColors{DColor(uint32(ObjField<be32>(heap, pictures, at + kBigFrameForeAt))),
                                  DColor(uint32(ObjField<be32>(heap, pictures, at + kBigFrameBackAt))), int32(gBlackHint),
                                  int32(gWhiteHint)};
        } else {
            imageWord = ObjField<be32>(heap, pictures, kMultiCosmFramesAt + i * kMultiFrameSize);
            r = ObjBounds(heap, pictures);
            colours = PItemColors{DColor(uint32(ObjAt<CosmeticRec>(heap, pictures)->fore)),
                                  DColor(uint32(ObjAt<CosmeticRec>(heap, pictures)->back)), int32(gBlackHint),
                                  int32(gWhiteHint)};
        }
        if (MAppendPItem(menu, name, ImageID(ImageRefID(imageWord)), &colours, &r, 0, nullptr, 0, i) != mgNoErr) {
            MDispose(menu);
            return nullptr;
        }
        if (i == checked) MCheckItem(menu, i + 1, 1);
    }
    if (uniform) MSetDimension(menu, uniform, uniform);
    return menu;
}

int32 DoPictMenu(ObjHeap heap, int32 ring, Point where, int32 checked) {
    const int32 pictures = FindPart(heap, ring, kPartRingPicts, 0);
    if (!pictures) return 0;
    MenuHandle menu = BuildPictMenu(heap, pictures, FindPart(heap, ring, kPartRingTexts, 0), where, 0, kMenuPictRing,
                                    checked);
    if (!menu) return 0;
    DisableItems(heap, ring, menu);
    int32 menuID = 0, item = 0;
    // An empty rectangle at the point serves as the anchor. It stays in window coordinates, since
    // BuildPictMenu converts its own copy of the point.
    const Rect at{where.v, where.h, where.v, where.h};
    gObjMenuHooks.trackPopUp(menu, &at, &menuID, &item, 0);
    MDispose(menu);
    return item;
}

// ---- Registration ----

namespace {

MenuHandle ObjMenu(int32 id) { return FixedMenu(id); }
// The chosen item's level (the number its object recorded it under) goes
// into the level counter, which the mouse code negates for the perform
// call.
void MapChoice(ActionRec *rec) {
    int32 level = 0;
    // The menu id and item are rewritten in place. When nothing matches, the record keeps its
    // level as well, and the local 0 is not stored.
    if (MapObjMenuIds(&level, &rec->popUp.menuID, &rec->popUp.item)) rec->popUp.level = level;
}
void CleanUp(MenuHandle menu) { CleanUpMenu(menu, 0); }

}  // namespace

void ObjMenuInstallServices(void) {
    // The braces zero the whole structure, so services not assigned here are passed on as empty.
    TransactServices hooks{};
    hooks.objMenu = ObjMenu;
    hooks.clearObjMenuList = ClearObjMenuList;
    hooks.cleanUpMenu = CleanUp;
    hooks.mapObjMenuIds = MapChoice;
    TransactSetHooks(hooks);
}
