// The menu manager's common part: its globals and start-up, creating,
// copying and freeing menu records, and the thin operations that read the
// header or send one message to the menu's procedure. The list, palette and
// custom kinds, the tracker and the menu bar use these.
#include "windows/menu.h"

#include <cstdio>
#include <cstring>

#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

static const char kDBSource[] = "menu";

MenuHandle gMenuBar = nullptr;
int32 gMenuBarStale = 0;
int16 gMenuFontHeight = 0;
int16 gPalMenuFontHeight = 0;
ImageID gMenuCheckMark = 0;
// The check-mark cell when no image gives it one.
constexpr Rect kDefaultCheckRect = {0, 0, 15, 12};
// The Rect order is top, left, bottom, right, so the default cell is 15 high and 12 wide.
// MSetMenuCheck replaces it with the size of an image.
Rect gMenuCheckRect = kDefaultCheckRect;
int32 gIgnoreDisabledStatus = 0;
DColor gMenuColorsFGHint = 0x000000, gMenuColorsBGHint = 0xFFFFFF;
DColor gMenuBarColorsFGHint = 0x000000, gMenuBarColorsBGHint = 0xFFFFFF;
Point gMenuPt = {0, 0};

namespace {

// While set, every item acts and looks disabled.
int32 gAllDisabled = 0;

// The font a menu may use at most, in pixels of ascent plus descent, and the
// size it falls back to above that.
constexpr int32 kMenuMaxFontHeight = 48;
// Only MSetFont applies this limit. The start-up fonts are measured by InitMenuManager but not
// reduced.
constexpr int32 kMenuFallbackFontSize = 48;

// Ascent plus descent of the font; -1 when its sizes cannot be read.
int32 FontHeight(FontId font) {
    // The leading is fetched because the call wants it, but it is left out of the sum: ascent 12
    // and descent 3 give 15 whatever the leading.
    int16 ascent = 0, descent = 0, leading = 0;
    if (TGetFontSizes(font, &ascent, &descent, &leading) != 0) return -1;
    return ascent + descent;
}

// Reports a null menu as a broken invariant; true when the caller must stop.
bool NullMenu(MenuHandle menu, int32 line) {
    // Both the handle and the pointer behind it are tested, so a handle whose block is gone is
    // caught too.
    if (menu && *menu) return false;
    DBAssert(kDBSource, line, "menu");
    return true;
}
// Being a macro, it reports the line of the routine that uses it. A void routine passes no value
// and gets a plain return; the others name their failure result, such as 0 or mgErrArg.
#define QB_MENU_OR_RETURN(menu, ...) \
    if (NullMenu(menu, __LINE__)) return __VA_ARGS__

// Sends the message of the code with w3 = item (the item messages).
void SendItemMsg(MenuHandle menu, int32 code, int32 item) {
    // Messages that change an item carry its number in w[3], whereas the ones that ask about an
    // item carry it in w[2].
    MenuMsg m = MMakeMsg(code);
    m.w[3] = item;
    MCallProc(menu, &m);
}

// The item of MEnableItem and MDisableItem: -1 is the last; 0 when nothing
// is to be sent (item 0, or an item out of range, which is reported).
int32 ItemToChange(MenuHandle menu, int32 item, const char *routine, int32 line) {
    // With 5 items, -1 becomes 5, while 6 or -2 is reported and gives 0. In an empty menu -1
    // becomes 0 and ends quietly at the next test.
    const int32 count = (*menu)->itemCount;
    if (item == -1) item = count;
    if (item == 0) return 0;
    if (item < 1 || item > count) {
        char text[96];
        snprintf(text, sizeof text, "%s: %ld out of range [1..%ld]", routine, long(item), long(count));
        DBAssert(kDBSource, line, text);
        return 0;
    }
    return item;
}

}  // namespace

// Needs the system font and gBoldAppFont in place, since it measures them, and must run before
// menus are created, because MCreateBaseMenu copies gMenuFontHeight into each record.
extern "C" void InitMenuManager(void) {
    const int32 menuHeight = FontHeight(gMGConfigSettings.systemFont);
    const int32 palHeight = FontHeight(gBoldAppFont);
    QB_ASSERT(menuHeight >= 0);
    QB_ASSERT(palHeight >= 0);
    // An unreadable font measures -1; after the assertion it is stored as 0, so neither height is
    // ever negative.
    gMenuFontHeight = int16(menuHeight < 0 ? 0 : menuHeight);
    gPalMenuFontHeight = int16(palHeight < 0 ? 0 : palHeight);

    MGConfigSettings &c = gMGConfigSettings;
    // These have to be set before gMGColorSettings is filled below, because its reserved entries
    // copy menuForeground and menuBackground.
    c.menuForeground = c.menubarForeground = 0x000000;
    c.menuBackground = c.menubarBackground = 0xFFFFFF;
    c.scrollbarForeground = c.scrollbarBackground = 0xB3B3B3;
    gMenuColorsFGHint = gMenuBarColorsFGHint = gBlackHint;
    gMenuColorsBGHint = gMenuBarColorsBGHint = gWhiteHint;

    // The highlight pair (black behind white text) is fixed here, before the
    // menu colour preferences are read.
    gMGColorSettings = MGColorSettings{
        .hiliteBackground = 0x000000,
        .hiliteText = 0xFFFFFF,
        .menuChisel = 0xCCCCCC,
        .scrollArrow = 0x666666,
        .reserved = {0, 0xCCCCCC, c.menuForeground, c.menuBackground, 0x0EF4BF, 0xFFFFFF, 0x000000},
    };
    gMGSystemSizeSettings = MGSystemSizeSettings{16, 16, {16, 16}, 0};
}

// The block holds the fixed part, the title's length byte and its characters: "File" needs
// kMenuTitleOffset + 5 bytes. A null title counts as empty. What is not set here, such as proc and
// itemCount, relies on the block starting out as zeros.
extern "C" MgErr MCreateBaseMenu(MenuHandle *menu, int32 id, ConstPStr title) {
    const int32 len = title ? title[0] : 0;
    *menu = reinterpret_cast<MenuHandle>(AZNewHClr(kMenuTitleOffset + 1 + len));
    if (!*menu) return mgErrMemFull;
    MenuRec &m = ***menu;
    m.enabled = 1;
    m.menuID = id;
    // The menu holds its own reference to the font, which MDispose or MSetFont gives back.
    m.font = TFontAddRef(gMGConfigSettings.systemFont);
    m.lineHeight = gMenuFontHeight;
    // The extra byte is the length byte in front of the characters.
    if (len) memcpy(m.title, title, size_t(len) + 1);
    return mgNoErr;
}

extern "C" MgErr MCreateCustomMenu(MenuHandle *menu, ConstPStr title, int32 id, MenuProc proc,
                                   intptr_t procData) {
    // On failure *menu is already null, so it must not be dereferenced below.
    const MgErr err = MCreateBaseMenu(menu, id, title);
    if (err) return err;
    (**menu)->proc = proc;
    (**menu)->procData = procData;
    return mgNoErr;
}

// Accepts null. The font is read from the record, so it has to be released before the block. The
// menu's procedure is sent no message.
extern "C" void MDispose(MenuHandle menu) {
    if (!menu) return;
    TDisposeFont((*menu)->font);
    AZDisposeHandle(reinterpret_cast<UHandle>(menu));
}

// *menu is the original on entry and the copy on success. On failure it becomes null, so the
// caller must keep its own handle to the original.
extern "C" MgErr MCopyMenu(MenuHandle *menu, int32 id) {
    QB_MENU_OR_RETURN(menu ? *menu : nullptr, mgErrArg);
    UHandle h = reinterpret_cast<UHandle>(*menu);
    // The whole block is duplicated, so the title, procedure, user words and anything stored after
    // the title come along.
    const MgErr err = AZHandToHand(&h);
    *menu = reinterpret_cast<MenuHandle>(h);
    if (err) {
        *menu = nullptr;
        return err;
    }
    MenuRec &copy = ***menu;
    copy.menuID = id;
    // The duplicated block holds the same font without a reference of its own. Taking one here
    // lets both menus be disposed of independently.
    copy.font = TFontAddRef(copy.font);
    // The copy is closed: the original's window, open submenu and
    // highlight stay the original's.
    copy.window = nullptr;
    copy.openSubMenu = nullptr;
    copy.parentItemRect = Rect{0, 0, 0, 0};
    copy.currentItem = 0;
    copy.visibleCount = 0;
    copy.firstVisible = 0;
    copy.opensLeftward = 0;
    return mgNoErr;
}

// Does no null check. The pointer leads into the handle's block, so fetch it again after anything
// that may resize that block.
extern "C" UPtr MBasePtr(MenuHandle menu) { return reinterpret_cast<UPtr>(*menu); }

// Rounds the end of the title up to a multiple of 4: an end at 45 gives 48, and 48 stays 48.
// MCreateBaseMenu allocates without this padding, so space for kind data must be counted from this
// offset.
extern "C" int32 MKindDataOffset(MenuHandle menu) {
    return (kMenuTitleOffset + 1 + (*menu)->title[0] + 3) & ~3;
}

extern "C" UPtr MCustMenuBasePtr(MenuHandle menu) { return MBasePtr(menu) + MKindDataOffset(menu); }

// Every message of this file to a menu goes through here. The procedure answers by its return
// value or by writing into the message words, which callers such as MGetItemBounds read
// afterwards. With no procedure the words stay as sent and the result is 0.
extern "C" int32 MCallProc(MenuHandle menu, MenuMsg *msg) {
    QB_MENU_OR_RETURN(menu, 0);
    MenuProc proc = (*menu)->proc;
    return proc ? proc(msg, menu) : 0;
}

extern "C" void MCalcSize(MenuHandle menu) {
    QB_MENU_OR_RETURN(menu);
    MenuMsg m = MMakeMsg(kMenuMsgCalcSize);
    MCallProc(menu, &m);
    // The record is looked up only after the call, since the procedure may have moved the block.
    MenuRec &r = **menu;
    // A fixed size of 0 means none, and the procedure's own result stands. With left 10 and
    // fixedWidth 200, right becomes 210. The 64-bit sum cannot overflow before Pin16 narrows it.
    if (r.fixedWidth) r.rect.right = Pin16(int64(r.rect.left) + r.fixedWidth);
    if (r.fixedHeight) r.rect.bottom = Pin16(int64(r.rect.top) + r.fixedHeight);
}

// An empty rectangle is the mark by which MEnsureSize knows that the size must be worked out
// again.
extern "C" void MInvalSize(MenuHandle menu) {
    QB_MENU_OR_RETURN(menu);
    (*menu)->rect = Rect{0, 0, 0, 0};
}

extern "C" void MEnsureSize(MenuHandle menu) {
    QB_MENU_OR_RETURN(menu);
    if (DEmptyRect(&(*menu)->rect)) MCalcSize(menu);
}

// A font 60 high is replaced by a version of size 48, and one of exactly 48 is kept. An unreadable
// font measures -1, so it is kept as well, with a line height of 0.
extern "C" void MSetFont(MenuHandle menu, FontId font) {
    QB_MENU_OR_RETURN(menu);
    // The new reference is taken before the old one goes, so that giving
    // the menu the font it already has cannot free that font in between.
    FontId use = FontHeight(font) > kMenuMaxFontHeight
                     ? TModifyFont(font, nullptr, kMenuFallbackFontSize, 0, 0, kFontModSize)
                     : TFontAddRef(font);
    TDisposeFont((*menu)->font);
    (*menu)->font = use;
    // Measured on the font really used, which may be the reduced one.
    const int32 height = FontHeight(use);
    (*menu)->lineHeight = height < 0 ? 0 : height;
}

extern "C" int32 MGetMenuHeight(void) { return gMenuFontHeight + 1; }

extern "C" void MSetMinWidth(MenuHandle menu, int32 width) {
    QB_MENU_OR_RETURN(menu);
    (*menu)->minWidth = width;
}

// The values are applied by the next MCalcSize; a rectangle already worked out is left as it is.
// Passing 0 lifts the restriction for that direction.
extern "C" void MSetDimension(MenuHandle menu, int32 width, int32 height) {
    QB_MENU_OR_RETURN(menu);
    (*menu)->fixedWidth = width;
    (*menu)->fixedHeight = height;
}

extern "C" void MSetHasScrollBar(MenuHandle menu, int32 flag) {
    QB_MENU_OR_RETURN(menu);
    (*menu)->hasScrollBar = flag;
}

extern "C" void MGetScrollRect(MenuHandle menu, Rect *rect) {
    *rect = Rect{0, 0, 0, 0};
    QB_MENU_OR_RETURN(menu);
    // The caller sees a menu without a scroll bar by the empty rectangle set above.
    if (!(*menu)->hasScrollBar) return;
    *rect = (*menu)->rect;
    // The bar takes the right edge of the menu at full height. With right 200 and a scroll width
    // of 16, left becomes 185.
    rect->left = Pin16(int64(rect->right) - gMGSystemSizeSettings.vScrollWidth + 1);
}

extern "C" int32 MGetMenuID(MenuHandle menu) {
    QB_MENU_OR_RETURN(menu, 0);
    return (*menu)->menuID;
}

extern "C" int32 MCountItems(MenuHandle menu) {
    QB_MENU_OR_RETURN(menu, 0);
    return (*menu)->itemCount;
}

extern "C" void MGetInfo(MenuHandle menu, MenuInfo *info) {
    QB_MENU_OR_RETURN(menu);
    const MenuRec &r = **menu;
    info->menuID = r.menuID;
    info->itemCount = r.itemCount;
    info->enabled = int16(r.enabled);
    // Copies the length byte and the characters, so info->title must have room for both.
    memcpy(info->title, r.title, size_t(r.title[0]) + 1);
}

extern "C" void MEmptyMenu(MenuHandle menu) {
    MenuMsg m = MMakeMsg(kMenuMsgEmpty);
    MCallProc(menu, &m);
}

// The menu's corners travel packed in w[3] and w[4], and the procedure overwrites them with the
// item's. If it leaves them alone, the caller gets the whole menu's rectangle.
extern "C" void MGetItemBounds(MenuHandle menu, int32 item, Rect *rect) {
    QB_ASSERT(rect);
    if (!rect) return;
    QB_MENU_OR_RETURN(menu);
    // Without this a menu not yet measured would hand the procedure an empty rectangle.
    MEnsureSize(menu);
    const Rect r = (*menu)->rect;
    MenuMsg m = MMakeMsg(kMenuMsgGetItemBounds);
    m.w[2] = item;
    m.w[3] = WEventPointWord(r.top, r.left);
    m.w[4] = WEventPointWord(r.bottom, r.right);
    MCallProc(menu, &m);
    *rect = Rect{WEventPointV(m.w[3]), WEventPointH(m.w[3]), WEventPointV(m.w[4]), WEventPointH(m.w[4])};
}

extern "C" void MGetItemName(MenuHandle menu, int32 item, PStr name) {
    if (!name) return;
    // Emptied first, so the caller has a valid string even when no procedure answers.
    name[0] = 0;
    if (item == 0) return;
    MenuMsg m = MMakeMsg(kMenuMsgGetItem);
    m.w[2] = item;
    m.w[3] = reinterpret_cast<intptr_t>(name);
    MCallProc(menu, &m);
}

// The same message as in MGetItemName, but with the size in w[4] and the buffer in w[5]. The
// result is whatever w[4] holds afterwards, which is the caller's own size if nothing changed it.
extern "C" int32 MGetItemData(MenuHandle menu, int32 item, void *buffer, int32 size) {
    MenuMsg m = MMakeMsg(kMenuMsgGetItem);
    m.w[2] = item;
    m.w[4] = size;
    m.w[5] = reinterpret_cast<intptr_t>(buffer);
    MCallProc(menu, &m);
    return int32(m.w[4]);
}

extern "C" void MGetItemInfo(MenuHandle menu, int32 item, MenuItemInfo *info) {
    if (!info) return;
    *info = MenuItemInfo{};
    MenuMsg m = MMakeMsg(kMenuMsgGetItem);
    m.w[2] = item;
    m.w[7] = reinterpret_cast<intptr_t>(info);
    MCallProc(menu, &m);
}

extern "C" void MEnableItem(MenuHandle menu, int32 item) {
    // Must come first, because ItemToChange reads the item count from the record.
    QB_MENU_OR_RETURN(menu);
    item = ItemToChange(menu, item, "MEnableItem", __LINE__);
    if (item) SendItemMsg(menu, kMenuMsgEnableItem, item);
}

extern "C" void MDisableItem(MenuHandle menu, int32 item) {
    QB_MENU_OR_RETURN(menu);
    item = ItemToChange(menu, item, "MDisableItem", __LINE__);
    if (item) SendItemMsg(menu, kMenuMsgDisableItem, item);
}

extern "C" void MDeleteItem(MenuHandle menu, int32 item) {
    if (item == 0) return;
    QB_MENU_OR_RETURN(menu);
    // Here -1 does not stand for the last item; it is reported like any other number out of range.
    if (item < 0 || item > (*menu)->itemCount) {
        DBAssert(kDBSource, __LINE__, "MDeleteItem: item out of range");
        return;
    }
    SendItemMsg(menu, kMenuMsgDeleteItem, item);
    // The stored size still counted the deleted item, so the next MEnsureSize has to measure
    // again.
    MInvalSize(menu);
}

// The item number is not checked against the count, so the procedure receives it as given. The
// flag is reduced to 0 or 1.
extern "C" void MCheckItem(MenuHandle menu, int32 item, int32 flag) {
    if (item == 0) return;
    MenuMsg m = MMakeMsg(kMenuMsgCheckItem);
    m.w[3] = item;
    m.w[5] = flag ? 1 : 0;
    MCallProc(menu, &m);
}

extern "C" void MSetItemCommand(MenuHandle menu, int32 item, int32 command) {
    if (item == 0) return;
    MenuMsg m = MMakeMsg(kMenuMsgSetItemCommand);
    m.w[3] = item;
    m.w[4] = command;
    MCallProc(menu, &m);
}

extern "C" int32 MDisable(MenuHandle menu) {
    QB_MENU_OR_RETURN(menu, 0);
    // Read before the message, because the procedure may change the field and the caller wants the
    // earlier state.
    const int32 was = (*menu)->enabled;
    MenuMsg m = MMakeMsg(kMenuMsgDisable);
    MCallProc(menu, &m);
    return was;
}

extern "C" int32 MSendInitMenu(WindHandle window) {
    WEvent e{};
    e.what = weMenuInit;
    e.window = reinterpret_cast<intptr_t>(window);
    return WSendEvent(&e);
}

// A null pointer skips its word, so a caller can fetch just the ones it needs.
extern "C" void MGetUserInfo(MenuHandle menu, intptr_t *a, intptr_t *b, intptr_t *c, intptr_t *d) {
    QB_MENU_OR_RETURN(menu);
    intptr_t *out[4] = {a, b, c, d};
    for (int32 i = 0; i < 4; i++)
        if (out[i]) *out[i] = (*menu)->userWords[i];
}

extern "C" void MSetUserInfo(MenuHandle menu, const intptr_t *a, const intptr_t *b, const intptr_t *c,
                             const intptr_t *d) {
    QB_MENU_OR_RETURN(menu);
    const intptr_t *in[4] = {a, b, c, d};
    for (int32 i = 0; i < 4; i++)
        if (in[i]) (*menu)->userWords[i] = *in[i];
}

extern "C" void MSetMenuCheck(ImageID image) {
    gMenuCheckMark = image;
    // Without an image the check character keeps its cell.
    if (!image) {
        gMenuCheckRect = kDefaultCheckRect;
        return;
    }
    Rect r{};
    // Only the size of the image counts; the cell is moved to the origin. An image from top 5,
    // left 3 to bottom 20, right 19 gives a cell 15 high and 16 wide.
    IGetRect(image, &r);
    gMenuCheckRect = Rect{0, 0, int16(r.bottom - r.top), int16(r.right - r.left)};
}

extern "C" int32 MAllDisabled(void) { return gAllDisabled; }

extern "C" void MSetAllDisabled(int32 flag) { gAllDisabled = flag; }

// The event goes to the application window, not to the menu's own, and reuses two fields: where
// carries the menu ID and global the item number. The menu must not be null.
extern "C" void MSendItemHilited(MenuHandle menu, int32 item) {
    WEvent e{};
    e.what = kMenuMsgItemHilited;
    e.window = intptr_t(gAppWind);
    e.where = (*menu)->menuID;
    e.global = item;
    WSendEvent(&e);
}
