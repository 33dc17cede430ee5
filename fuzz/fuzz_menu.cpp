// Fuzz target for list menus: a 'STR#' from the input loaded as a menu
// through MLoadListMenu from a resource file in memory, sized, given a copy
// of itself as a submenu, its names run through MKeyString and
// MWhereIsUnderline, then a script of messages on arbitrary items (keys,
// pointer steps, shortcuts, item changes, insertions, deletions, groups,
// links and tags), with the items' layout checked after each step and the
// menu drawn into the recording drawable on fixed font metrics.
//
// Input: byte 0 options (bit 0 the scroll-bar flag, bit 1 all items
// disabled, bit 2 disabled items usable, bit 3 a black-and-white display,
// the rest picks the item that gets the submenu), bytes 1-2 the list's length n
// (big-endian), n bytes of the 'STR#' body, then the script: groups of four
// bytes, an operation and three arguments. The placement step takes the
// four groups behind it as the screen and the anchor (big-endian int16
// top, left, bottom, right each). Operation 14 works on a palette menu of
// its own: bits 4-6 of its first byte pick the step, and step 0 (re)builds
// the menu with a column count from the input (0 and negative counts
// included).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fixedfonts.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/rsrcimage.h"
#include "graphics/recorddraw.h"
#include "platform/mgconfig.h"
#include "platform/qbtime.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/listmenugroups.h"
#include "windows/menukeys.h"
#include "windows/menutrack.h"
#include "windows/palmenu.h"
#include "windows/palmenu_internal.h"

namespace {

constexpr int32 kStrId = 128;
const uint8 kGroupName[] = {1, 'G'};
const uint8 kHeadName[] = {4, 'H', 'e', 'a', 'd'};

void Fail(const char *what) {
    fprintf(stderr, "menu invariant broken: %s\n", what);
    abort();
}

// The items fill the handle from the kind data on, each within it, with
// strings that fit their item.
void Check(MenuHandle m) {
    const int32 base = MKindDataOffset(m);
    const int32 size = AZGetHandleSize(reinterpret_cast<UHandle>(m));
    const int32 count = (*m)->itemCount;
    if (count < 0) Fail("item count");
    if (count == 0) return;
    int32 at = base;
    for (int32 n = 1; n <= count; ++n) {
        if (at + kLItemFixedSize > size) Fail("item past the handle");
        const LItemRec *item = reinterpret_cast<const LItemRec *>(reinterpret_cast<const uint8 *>(*m) + at);
        if (item->varSize < 4 || (item->varSize & 3) || at + LItemSize(item) > size) Fail("item size");
        if (2 + LItemName(item)[0] + LItemTag(item)[0] > item->varSize) Fail("strings past the item");
        if (LItemDataSize(item) < 0 || LItemDataSize(item) > kLItemMaxData) Fail("user data");
        at += LItemSize(item);
    }
    if (at != size) Fail("bytes behind the last item");
}

// A clock that moves 130 ms at each reading, so that the submenu and
// scroll delays pass now and then, the same way in every run.
uint32 gClock;
uint32 Clock() { return gClock += 130; }

// Every name's key string and underline forms.
void Names(MenuHandle m) {
    for (int32 n = 1; n <= (*m)->itemCount; ++n) {
        const LItemRec *item = LItemAt(MCustMenuBasePtr(m), (*m)->itemCount, n);
        const LItemRec copy = *item;
        uint8 name[256], text[256], out[256];
        memcpy(name, LItemName(item), size_t(LItemName(item)[0]) + 1);
        MKeyString(copy.shortcutChar, copy.shortcutVKey, copy.shortcutMods, text);
        for (int32 flag = 0; flag <= 1; ++flag) {
            const int32 at = MWhereIsUnderline(name, out, flag);
            if (at < 0 || at > out[0]) Fail("underline position");
        }
    }
}

void Draw(MenuHandle m) {
    MenuMsg msg = MMakeMsg(kMenuMsgDraw);
    MCallProc(m, &msg);
    RecordDrawClear();
}

struct Script {
    const uint8_t *p;
    size_t left;
    bool More() const { return left >= 4; }
    const uint8_t *Next() {
        const uint8_t *g = p;
        p += 4;
        left -= 4;
        return g;
    }
};

// The script being run, for steps that take more groups.
Script *gScript;

int16 Int16At(const uint8_t *b) { return int16(uint16(b[0] << 8 | b[1])); }

// A rect from the next two groups (0 when the script has run out).
Rect NextRect() {
    uint8_t b[8] = {};
    for (int32 i = 0; i < 2 && gScript->More(); ++i) memcpy(b + 4 * i, gScript->Next(), 4);
    return Rect{Int16At(b), Int16At(b + 2), Int16At(b + 4), Int16At(b + 6)};
}

// Placement on a screen and beside an anchor from the input: the rows shown
// lie in the menu's range with at least one item among them, the rect lies
// on a screen at least a row high and holds every row, and scrolling to an
// item then shows it.
void Place(MenuHandle m, const uint8_t *g) {
    const Rect screen = NextRect(), anchor = NextRect();
    MSetHasScrollBar(m, g[2] & 0x10);
    gMGConfigSettings.hotMenus = (g[2] & 0x20) ? 1 : 0;
    const int32 count = (*m)->itemCount;
    Rect r;
    PrepScrollingListMenu(m, &anchor, g[2] & 0x0f, &screen, &r, int32(g[1] % (count + 3)) - 1);
    const MenuRec &rec = **m;
    const int32 first = rec.firstVisible, visible = rec.visibleCount;
    const int32 row = LMenuRowHeight(m);
    const bool scrollBar = rec.hasScrollBar != 0;
    if (count == 0) {
        if (visible != 0 || first != 1) Fail("rows of an empty menu");
        return;
    }
    if (visible < 1 || visible > count) Fail("visible count");
    if (first > count || int64(first) + visible - 1 < 1) Fail("no item row shown");
    if (scrollBar && (first < 1 || first + visible - 1 > count)) Fail("rows past a scroll-bar menu's items");
    const int32 height = r.bottom - r.top;
    if (scrollBar ? height < visible * row : height != visible * row) Fail("rows outside the rect");
    if (height <= INT16_MAX && rec.rect.bottom - rec.rect.top != height) Fail("menu rect and rect differ");
    const int32 screenHeight = int32(screen.bottom) - screen.top, screenWidth = int32(screen.right) - screen.left;
    if (screenHeight >= row && (r.top < screen.top || r.bottom > screen.bottom)) Fail("rect off the screen");
    if (rec.rect.right - rec.rect.left <= screenWidth - 8 && (r.left < screen.left || r.right > screen.right))
        Fail("rect beside the screen");
    const int32 item = int32(g[3] % (count + 3)) - 1;
    MScrollToItem(m, item, g[3] & 1);
    const int32 now = (*m)->firstVisible;
    if (scrollBar && (now < 1 || now > std::max(1, count - visible + 1))) Fail("scrolled past the items");
    if (item >= 1 && item <= count && visible >= 2 && (item < now || item > now + visible - 1))
        Fail("the item scrolled to is hidden");
}

// An item number of m from a byte: 1..count (count must be positive).
int32 ItemOf(MenuHandle m, uint8 b) { return 1 + b % (*m)->itemCount; }

// A step of the palette menu (operation 14), below.
void PaletteStep(const uint8_t *g);

void Step(MenuHandle menu, MenuHandle sub, const uint8_t *g) {
    MenuHandle m = (g[0] & 0x80) ? sub : menu;
    const int32 count = (*m)->itemCount;
    switch (g[0] & 0x0f) {
    case 0: {  // a keyboard step of tracking
        MenuMsg msg = MMakeMsg(kMenuMsgKey);
        msg.w[3] = g[1] % (count + 1);
        msg.w[5] = g[3] & 0x3f;
        msg.w[6] = g[2];
        msg.w[7] = WEventVKeyWord(int16(g[3] >> 3));
        MCallProc(m, &msg);
        break;
    }
    case 1: {  // a pointer step of tracking
        const Rect r = (*m)->rect;
        MenuMsg msg = MMakeMsg(kMenuMsgTrack);
        const int32 span = r.bottom - r.top + 40 > 0 ? r.bottom - r.top + 40 : 1;
        const int16 v = int16(r.top - 20 + g[1] % span);
        const int16 h = int16(r.left - 8 + g[2] % 128);
        msg.w[2] = msg.w[3] = WEventPointWord(v, h);
        msg.w[4] = g[3] % (count + 1);
        msg.w[5] = g[3] >> 7;
        msg.w[7] = 1;
        MCallProc(m, &msg);
        break;
    }
    case 2: {  // a shortcut
        WEvent e{};
        e.what = weKey;
        e.ch = g[1];
        e.vkey = WEventVKeyWord(int16(g[2] % 40));
        e.modifiers = g[3] & 0x3f;
        MResolveShortCut(&e, menu, g[0] & 0x10);
        break;
    }
    case 3:
        if (count == 0) break;
        if (g[3] % 3 == 0) MEnableItem(m, ItemOf(m, g[1]));
        else if (g[3] % 3 == 1) MDisableItem(m, ItemOf(m, g[1]));
        else MCheckItem(m, ItemOf(m, g[1]), g[2] & 1);
        break;
    case 4:
        if (count) MSetCmdKey(m, ItemOf(m, g[1]), g[2], int16(g[3] % 40), g[3]);
        break;
    case 5:
        if (count) MDeleteItem(m, ItemOf(m, g[1]));
        break;
    case 6: {  // a new item or a new name, the bytes of the input as text
        const uint8 name[8] = {3, g[1], g[2], g[3], g[3], g[2], g[1], 3};
        if (count && (g[0] & 0x10)) MChangeLItem(m, ItemOf(m, g[1]), name, (g[0] & 0x20) ? name : nullptr);
        else MInsertLItem(m, name, name, g[3] & 1, name, g[2] % 9, count ? g[1] % (count + 1) : 0, g[2]);
        break;
    }
    case 7: {  // what the item messages answer
        if (count == 0) break;
        uint8 text[256], data[kLItemMaxData];
        MenuItemInfo info;
        Rect bounds;
        const int32 n = ItemOf(m, g[1]);
        MGetItemName(m, n, text);
        MGetItemData(m, n, data, g[2]);
        MGetItemInfo(m, n, &info);
        MGetItemBounds(m, n, &bounds);
        MGetLItemTag(m, n, text);
        MCharToItem(m, g[3]);
        break;
    }
    case 8:  // groups
        if (count == 0) break;
        if (g[3] % 4 == 0) MGroupLItems(m, ItemOf(m, g[1]), g[2] % 6, (g[3] & 0x10) ? kGroupName : nullptr);
        else if (g[3] % 4 == 1) MUngroupLItem(m, ItemOf(m, g[1]));
        else if (g[3] % 4 == 2) MDeleteLItemGroup(m, ItemOf(m, g[1]));
        MCountLItemsWithGroup(m);
        if ((*m)->itemCount) MGetLItemGroupCount(m, ItemOf(m, g[2]));
        break;
    case 9: {  // tags and links
        MenuHandle other = (g[3] & 1) ? sub : menu;
        if (count == 0 || (*other)->itemCount == 0) break;
        uint8 tag[256];
        MGetLItemTag(m, ItemOf(m, g[1]), tag);
        MenuHandle found = nullptr;
        int32 item = 0;
        MFindTaggedLItem(menu, tag, &found, &item, g[3] & 2);
        MLinkToLItem(m, ItemOf(m, g[1]), other, ItemOf(other, g[2]), g[3] & 4);
        MGetLinkLItem(m, ItemOf(m, g[2]), &found, &item);
        break;
    }
    case 10: {  // a linked group of copies (never the menu's items into the
               // submenu, whose copy of the item that owns it would make a loop)
        MenuHandle from = (g[3] & 1) || m == sub ? sub : menu;
        if ((*from)->itemCount == 0) break;
        const int32 position = (g[3] & 2) ? -1 : g[1] % (count + 1);
        MInsertLItemGroupAndLink(m, (g[3] & 4) ? kHeadName : nullptr, position, g[2] & 7, from,
                                 ItemOf(from, g[2]), g[3] % 8);
        break;
    }
    case 11: {  // the rows the tracker would show
        MenuRec &r = **m;
        r.visibleCount = g[1] % (count + 2);
        r.firstVisible = int32(g[2] % (count + 5)) - 3;
        r.currentItem = g[3] % (count + 1);
        break;
    }
    case 12:
        MCalcSize(m);
        break;
    case 13:
        Place(m, g);
        break;
    case 14:
        PaletteStep(g);
        break;
    default:
        Draw(m);
        break;
    }
    Check(menu);
    Check(sub);
}

// ---- Palette menus ----

MenuHandle gPalette;

// The palette's icons draw nothing: the recording drawable only notes them.
int32 DrawNothing(int32, uintptr_t *, PiccParams *) { return 0; }

ImageID PaletteIcon() {
    ImageID icon = 0;
    if (ICreatePicc(DrawNothing, 0, &icon) != mgNoErr || !icon) Fail("no icon");
    return icon;
}

// The items fill the handle behind the two kind words, each within it.
void PaletteCheck() {
    MenuHandle m = gPalette;
    const int32 size = AZGetHandleSize(reinterpret_cast<UHandle>(m));
    int32 at = MKindDataOffset(m) + int32(sizeof(PMenuKind));
    for (int32 n = 1; n <= (*m)->itemCount; ++n) {
        if (at + kPItemFixedSize > size) Fail("palette item past the handle");
        const PItemRec *item = reinterpret_cast<const PItemRec *>(reinterpret_cast<const uint8 *>(*m) + at);
        if (item->varSize < 4 || (item->varSize & 3) || at + PItemSize(item) > size) Fail("palette item size");
        if (PItemDataSize(item) < 0) Fail("palette name past its item");
        at += PItemSize(item);
    }
    if (at != size) Fail("bytes behind the last palette item");
}

// The owner's part after a purge: every released icon is put back.
void PaletteRestoreIcons() {
    for (int32 n = 1; n <= (*gPalette)->itemCount; ++n)
        if (PMenuItem(gPalette, n)->image == kPItemPurged) {
            const ImageID icon = PaletteIcon();
            PMenuItem(gPalette, n)->image = icon;
        }
}

void PaletteDispose() {
    if (!gPalette) return;
    for (int32 n = 1; n <= (*gPalette)->itemCount; ++n) {
        const ImageID image = PMenuItem(gPalette, n)->image;
        if (image && image != kPItemPurged) IRelease(image);
    }
    MDispose(gPalette);
    gPalette = nullptr;
}

// An item with a name, an icon, flags and enabling picked by the bytes.
void PaletteAppend(int32 n, uint8 pattern, uint8 more) {
    const uint8 name[8] = {3, uint8('A' + n % 26), more, pattern, pattern, more, 0, 1};
    const bool named = (pattern >> (n % 8)) & 1;
    const ImageID icon = (n + more) % 3 ? PaletteIcon() : 0;
    const PItemColors colours{DColor(more) << 8, kPItemMenuColor, 0, 0xFFFFFF};
    const Rect imageRect{0, 0, int16(more % 40), int16(pattern % 40)};
    if (MAppendPItem(gPalette, named ? name : nullptr, icon, (more & 1) ? &colours : nullptr,
                     (more & 2) ? &imageRect : nullptr, (n + pattern) & 3, name, more % 9, n) != mgNoErr)
        Fail("appending a palette item");
    if ((n * more) % 5 == 4) MDisableItem(gPalette, -1);
}

// The item the key and pointer steps answer: one of the items, or for the
// keys the unchanged current one; 0, or one of the codes of the messages.
void PaletteAnswer(int32 answer, int32 current, bool key) {
    const int32 count = (*gPalette)->itemCount;
    if (answer == kMenuTrackCancel && key) return;
    if (answer == current && key) return;
    if (answer < 0 || answer > count) Fail("palette answer out of range");
    if (answer == 0 && key) Fail("a key step onto no item");
    if (answer > 0 && PItemIsEmpty(PMenuItem(gPalette, answer)))
        Fail("a palette answer on an empty item");
}

void PaletteStep(const uint8_t *g) {
    const int32 op = (g[0] >> 4) & 7;
    if (op == 0 || !gPalette) {
        PaletteDispose();
        const uint8 title[3] = {2, 'P', g[3]};
        if (MCreatePMenu(&gPalette, title, 3, int8(g[1])) != mgNoErr) Fail("making a palette menu");
        for (int32 n = 1, count = g[2] % 41; n <= count; ++n) PaletteAppend(n, g[3], g[2]);
        MCalcSize(gPalette);
        PaletteCheck();
        return;
    }
    MenuHandle m = gPalette;
    MEnsureSize(m);
    const int32 count = (*m)->itemCount;
    const Rect r = (*m)->rect;
    switch (op) {
    case 1: {  // a hit test and a pointer step around the menu
        const int32 height = r.bottom - r.top + 16, width = r.right - r.left + 16;
        const Point pt{int16(r.top - 8 + g[1] * height / 256), int16(r.left - 8 + g[2] * width / 256)};
        const int32 hit = PMenuHitTest(m, pt);
        PaletteAnswer(hit, -1, false);
        MenuMsg msg = MMakeMsg(kMenuMsgTrack);
        msg.w[2] = msg.w[3] = WEventPointWord(pt.v, pt.h);
        msg.w[4] = g[3] % (count + 1);
        msg.w[5] = g[3] >> 7;
        msg.w[7] = 1;
        MCallProc(m, &msg);
        if (!(g[3] >> 7) && msg.w[4] != hit) Fail("the pointer step differs from the hit test");
        PaletteAnswer(int32(msg.w[4]), -1, false);
        break;
    }
    case 2: {  // a key step
        static const int16 kKeys[] = {vkLeft, vkRight, vkUp, vkDown, vkEnter, vkAscii};
        MenuMsg msg = MMakeMsg(kMenuMsgKey);
        const int32 current = g[2] % (count + 3);
        const int16 vkey = kKeys[g[1] % 6];
        msg.w[3] = current;
        msg.w[6] = vkey == vkAscii ? 27 : 0;
        msg.w[7] = WEventVKeyWord(vkey);
        MCallProc(m, &msg);
        PaletteAnswer(int32(msg.w[3]), current, true);
        if (msg.w[2] && msg.w[2] != 3) Fail("a palette choice with another id");
        break;
    }
    case 3:  // the items
        if (count && g[3] % 5 == 0) MEnableItem(m, 1 + g[1] % count);
        else if (count && g[3] % 5 == 1) MDisableItem(m, 1 + g[1] % count);
        else if (count && g[3] % 5 == 2) MCheckItem(m, 1 + g[1] % count, g[2] & 1);
        else if (count && g[3] % 5 == 3) {
            // The icon is the owner's to release.
            const int32 n = 1 + g[1] % count;
            if (const ImageID icon = PMenuItem(m, n)->image) IRelease(icon);
            MDeleteItem(m, n);
        }
        else PaletteAppend(count + 1, g[1], g[2]);
        break;
    case 4: {  // drawing, the mouse-move and mouse-up events, releasing the icons
        PMenuPurgeIcons(m);
        PaletteRestoreIcons();
        (*m)->currentItem = g[1] % (count + 1);
        MenuMsg draw = MMakeMsg(kMenuMsgDraw);
        MCallProc(m, &draw);
        MenuMsg move = MMakeMsg(weMouseMove);
        move.w[2] = WEventPointWord(int16(r.top + g[2] % 128), int16(r.left + g[3] % 128));
        MCallProc(m, &move);
        MenuMsg up = MMakeMsg(weMouseUp);
        MCallProc(m, &up);
        Rect cell;
        EraseLastPItem(m, g[2] % (count + 2), &cell);
        RecordDrawClear();
        break;
    }
    case 5: {  // the item's bounds and information
        Rect bounds;
        MGetItemBounds(m, g[1] % (count + 2), &bounds);
        MenuItemInfo info;
        MGetItemInfo(m, g[1] % (count + 2), &info);
        uint8 data[16];
        MGetItemData(m, g[1] % (count + 2), data, int32(sizeof data));
        break;
    }
    default: {  // how many pictures the screen holds
        const int32 items = MMaxPictMenuItems(Point{0, 0}, int8(g[1]), int32(int8(g[2])) * 64);
        if (items < 0) Fail("a negative number of pictures");
        break;
    }
    }
    PaletteCheck();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzMakeFixedFonts();
    gBoldAppFont = 2;
    InitMenuManager();
    SetMilliSecsSource(Clock);
    RecordDrawBegin(0);
    if (!gImageTable) IInit(64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const uint8_t options = data[0];
    size_t n = size_t(data[1]) << 8 | data[2];
    if (n > size - 3) n = size - 3;
    UHandle image = rsrcimage::BuildRsrcImage({{{kRsrcTypeStringList, kStrId}, rsrcimage::Bytes(data + 3, data + 3 + n)}});
    if (!image) return 0;
    RsrcFileRefnum file = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &file, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return 0;
    }
    gClock = 0;
    MenuHandle menu = reinterpret_cast<MenuHandle>(1);
    const MgErr err = MLoadListMenu(file, kStrId, 1, &menu);
    RCloseFile(file);
    if (err) {
        if (menu) Fail("a failed load left a menu");
        return 0;
    }
    Check(menu);
    MSetHasScrollBar(menu, options & 1);
    MSetAllDisabled(options & 2);
    gIgnoreDisabledStatus = (options & 4) ? 1 : 0;
    if (options & 8) RecordDrawSetAnswers(1, 1, 1);
    else RecordDrawSetAnswers(24, 0, 0);
    MCalcSize(menu);
    // A copy of the menu as the submenu of one of its items, so that
    // shortcuts, tags and links reach through submenus and across menus.
    MenuHandle sub = menu;
    if (MCopyMenu(&sub, 2) != mgNoErr) Fail("copying the menu");
    if ((*menu)->itemCount) MAppendLSubMenu(menu, ItemOf(menu, options >> 4), sub);
    Names(menu);
    Draw(menu);

    Script script{data + 3 + n, size - 3 - n};
    gScript = &script;
    while (script.More()) {
        Step(menu, sub, script.Next());
        // A submenu opened by a step has a menu window (a record without an
        // X window here); drawing into it leaves no port behind, so the
        // recording drawable becomes current again.
        RecordDrawBegin(0);
    }
    Names(menu);
    Names(sub);
    Draw(menu);
    Draw(sub);
    // The menu windows that steps opened go with their menus.
    CloseMenu(menu, nullptr);
    CloseMenu(sub, nullptr);
    MDispose(menu);
    MDispose(sub);
    PaletteDispose();
    MSetAllDisabled(0);
    gIgnoreDisabledStatus = 0;
    gMGConfigSettings.hotMenus = 0;
    return 0;
}
