// The Preferences dialog: pages of items shown one at a time by the page
// ring, tables that bind most items to a setting and its preference key,
// the pages' own rules (disk-space and blink defaults, colours, printing,
// date and time, the VI server's access lists) and the sparing save on OK.
// The Paths page lives in shell/prefspaths.cpp.
#include "shell/prefsdlg.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exec/execsys.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/bounds.h"
#include "loader/loadhooks.h"
#include "platform/mgconfig.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appsettings.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/prefkeys.h"
#include "shell/prefsdlg_internal.h"
#include "windows/keys.h"
#include "windows/windupdate.h"

namespace {

constexpr const char kDBSource[] = "prefsdlg";

// The opening copies of the settings the tables name.
QBConfigSettings gOpenQB{};
// Holds the values as they were when the dialog opened. SaveValue compares against them to see
// what changed, and an unticked "Use default" box goes back to them.
MGConfigSettings gOpenMG{};

// Expands to the last three fields of a row, in the order setting, default, opening copy. All
// three name the same field of three structures, so a row cannot pair a setting with another one's
// default.
#define QB_(f) &gQBConfigSettings.f, &gQBConfigDefaults.f, &gOpenQB.f
#define MG_(f) &gMGConfigSettings.f, &gMGConfigDefaults.f, &gOpenMG.f
#define NONE_ nullptr, nullptr, nullptr

// Top edge placed offset below the previous row's top, so Level(0) puts an item beside the one
// before it.
constexpr uint32 Level(int32 offset) { return kPlaceLevel | uint32(offset); }
// Top edge placed offset below the previous row's bottom. ShowPage takes the offset back from the
// low 16 bits of the placement.
constexpr uint32 Below(int32 offset) { return uint32(offset); }

// Row order is placement order, since ShowPage places a row from the row before it. The first row
// is the page's frame, type -1 marks an item that is shown but bound to no setting, and item 0
// ends the table. With item 26 ending at 100, item 27 starts at 102 (Below(2)) and its box 28 also
// at 102 (Level(0)).
const PageTableRow kPerformance[] = {
    {15, -1, nullptr, kPlaceFixed, NONE_},
    {16, cfgTypeBool, prefkey::kAnxiousMemoryDeallocation, Level(6), QB_(anxiousMemoryDeallocation)},
    {26, cfgTypeBool, prefkey::kCheckAvailDiskSpace, Below(8), QB_(checkAvailDiskSpace)},
    {27, cfgTypeInt, prefkey::kAbortMin, Below(2), QB_(abortMin)},
    {28, -1, nullptr, Level(0), NONE_},
    {29, cfgTypeInt, prefkey::kWarnMin, Below(2), QB_(warnMin)},
    {30, -1, nullptr, Level(0), NONE_},
    // "ESys.StdNParallel" has its own rule (ReadPerformance).
    {31, -1, nullptr, Below(4), NONE_},
    {32, -1, nullptr, Level(0), NONE_},
    {0, 0, nullptr, 0, NONE_},
};

// The rows follow the page from top to bottom, not the item numbers: 38 comes before 35, and
// moving a row moves the items after it.
const PageTableRow kFrontPanel[] = {
    {33, -1, nullptr, kPlaceFixed, NONE_},
    {38, cfgTypeBool, prefkey::kOffscreenUpdates, Level(6), QB_(offscreenUpdates)},
    {35, cfgTypeBool, prefkey::kReturnKeyAction, Below(0), QB_(returnKeyAction)},
    {36, cfgTypeBool, prefkey::kUseAllFKeys, Below(0), MG_(useAllFKeys)},
    {37, cfgTypeBool, prefkey::kUseLocaleDecimalPt, Below(0), QB_(useLocaleDecimalPt)},
    {40, cfgTypeBool, prefkey::kSunKeyboard, Below(0), MG_(sunKeyboard)},
    {41, cfgTypeInt, prefkey::kBlinkSpeed, Below(6), QB_(blinkSpeed)},
    {42, -1, nullptr, Level(0), NONE_},
    {0, 0, nullptr, 0, NONE_},
};

// Item 59 is the "default colors" box; it has no setting of its own and is worked out from the
// colour rows at opening. Row 68 is a Boolean, so that box leaves it alone.
const PageTableRow kColors[] = {
    {58, -1, nullptr, kPlaceFixed, NONE_},
    {59, -1, nullptr, Level(6), NONE_},
    {62, cfgTypeColor, prefkey::kScrollbarBackground, Below(0), MG_(scrollbarBackground)},
    {64, cfgTypeColor, prefkey::kMenuForeground, Below(0), MG_(menuForeground)},
    {65, cfgTypeColor, prefkey::kMenuBackground, Below(0), MG_(menuBackground)},
    {66, cfgTypeColor, prefkey::kBlinkFG, Below(0), QB_(blinkFG)},
    {67, cfgTypeColor, prefkey::kBlinkBG, Below(0), QB_(blinkBG)},
    {68, cfgTypeBool, prefkey::kMoreColors, Below(0), MG_(moreColors)},
    {0, 0, nullptr, 0, NONE_},
};

// Item 76 is the radio opposite 78 and item 84 the one opposite 83, so neither has a key. From
// item 82 on the rows are fixed: they keep their place relative to the frame.
const PageTableRow kPrinting[] = {
    {75, -1, nullptr, kPlaceFixed, NONE_},
    {76, -1, nullptr, Level(6), NONE_},
    {78, cfgTypeBool, prefkey::kPostScriptPrinting, Below(4), MG_(postScriptPrinting)},
    {79, cfgTypeBool, prefkey::kPostScriptLevel2, Below(0), MG_(postScriptLevel2)},
    {81, cfgTypeBool, prefkey::kColorPrinting, Below(6), MG_(colorPrinting)},
    {82, cfgTypeBool, prefkey::kUseMargins, kPlaceFixed, MG_(useMargins)},
    {83, cfgTypeBool, prefkey::kMarginUnitInch, kPlaceFixed, MG_(marginUnitInch)},
    {84, -1, nullptr, kPlaceFixed, NONE_},
    {85, cfgTypeFloat, prefkey::kMarginT, kPlaceFixed, MG_(marginT)},
    {86, cfgTypeFloat, prefkey::kMarginL, kPlaceFixed, MG_(marginL)},
    {87, cfgTypeFloat, prefkey::kMarginR, kPlaceFixed, MG_(marginR)},
    {88, cfgTypeFloat, prefkey::kMarginB, kPlaceFixed, MG_(marginB)},
    {0, 0, nullptr, 0, NONE_},
};

// The separators are character codes shown as one-character texts, and the
// radios stand for three booleans: their own rules (TimeDate...).
const PageTableRow kTimeDate[] = {
    {98, -1, nullptr, kPlaceFixed, NONE_},
    {99, -1, nullptr, kPlaceFixed, NONE_},
    {100, -1, nullptr, kPlaceFixed, NONE_},
    {101, -1, nullptr, kPlaceFixed, NONE_},
    {102, -1, nullptr, kPlaceFixed, NONE_},
    {103, -1, nullptr, kPlaceFixed, NONE_},
    {104, -1, nullptr, kPlaceFixed, NONE_},
    {105, -1, nullptr, kPlaceFixed, NONE_},
    {0, 0, nullptr, 0, NONE_},
};

// No item here needs a rule of its own: OpenPage fills the controls and Apply reads them back.
const PageTableRow kMisc[] = {
    {106, -1, nullptr, kPlaceFixed, NONE_},
    {108, cfgTypeBool, prefkey::kShowTipStrings, Level(6), QB_(showTipStrings)},
    {111, cfgTypeBool, prefkey::kHotMenus, Below(0), MG_(hotMenus)},
    {113, cfgTypeBool, prefkey::kSkipNavigatorDialog, Below(0), QB_(skipNavigatorDialog)},
    {114, cfgTypeBool, prefkey::kCleanupVisa, Below(0), QB_(cleanupVisa)},
    {115, cfgTypeBool, prefkey::kReadOnlyLock, Below(0), QB_(readOnlyLock)},
    {0, 0, nullptr, 0, NONE_},
};

// Every row is fixed, so the page keeps the layout of the dialog resource and is moved as one
// block.
const PageTableRow kServerConfig[] = {
    {117, -1, nullptr, kPlaceFixed, NONE_},
    {118, -1, nullptr, kPlaceFixed, NONE_},
    {119, -1, nullptr, kPlaceFixed, NONE_},
    {120, cfgTypeBool, prefkey::kTcpEnabled, kPlaceFixed, QB_(tcpEnabled)},
    {121, cfgTypeInt, prefkey::kTcpPort, kPlaceFixed, QB_(tcpPort)},
    {123, cfgTypeBool, prefkey::kViCallsEnabled, kPlaceFixed, QB_(viCallsEnabled)},
    {124, cfgTypeBool, prefkey::kViPropertiesEnabled, kPlaceFixed, QB_(viPropertiesEnabled)},
    {125, cfgTypeBool, prefkey::kAppPropertiesEnabled, kPlaceFixed, QB_(appPropertiesEnabled)},
    {0, 0, nullptr, 0, NONE_},
};

// The items of the pages without a table of settings: the Paths page and
// the two access lists ("Strict Checking" is saved by its own row).
const PageTableRow kPathsItems[] = {
    {4, -1, nullptr, kPlaceFixed, NONE_},  {5, -1, nullptr, kPlaceFixed, NONE_},
    {6, -1, nullptr, kPlaceFixed, NONE_},  {7, -1, nullptr, kPlaceFixed, NONE_},
    {11, -1, nullptr, kPlaceFixed, NONE_}, {12, -1, nullptr, kPlaceFixed, NONE_},
    {13, -1, nullptr, kPlaceFixed, NONE_}, {14, -1, nullptr, kPlaceFixed, NONE_},
    {10, -1, nullptr, kPlaceFixed, NONE_}, {8, -1, nullptr, kPlaceFixed, NONE_},
    {9, -1, nullptr, kPlaceFixed, NONE_},  {0, 0, nullptr, 0, NONE_},
};
// Row 133 is the one bound to a setting. Apply's loop over the pages stops before this page, so
// the box is read there by its item number.
const PageTableRow kTcpAccessItems[] = {
    {126, -1, nullptr, kPlaceFixed, NONE_},
    {127, -1, nullptr, kPlaceFixed, NONE_},
    {128, -1, nullptr, kPlaceFixed, NONE_},
    {129, -1, nullptr, kPlaceFixed, NONE_},
    {130, -1, nullptr, kPlaceFixed, NONE_},
    {131, -1, nullptr, kPlaceFixed, NONE_},
    {132, -1, nullptr, kPlaceFixed, NONE_},
    {133, cfgTypeBool, prefkey::kTcpParanoid, kPlaceFixed, QB_(tcpParanoid)},
    {0, 0, nullptr, 0, NONE_},
};
// No row has a key: the list is opened and saved by AccessOpen, AccessRead and SaveAccessList.
const PageTableRow kViAccessItems[] = {
    {134, -1, nullptr, kPlaceFixed, NONE_}, {135, -1, nullptr, kPlaceFixed, NONE_},
    {136, -1, nullptr, kPlaceFixed, NONE_}, {137, -1, nullptr, kPlaceFixed, NONE_},
    {138, -1, nullptr, kPlaceFixed, NONE_}, {139, -1, nullptr, kPlaceFixed, NONE_},
    {140, -1, nullptr, kPlaceFixed, NONE_}, {0, 0, nullptr, 0, NONE_},
};

#undef QB_
#undef MG_
#undef NONE_

// Indexed by page number, which is also the page ring's value. The order here must match the
// ring's entries once those of kRemovedPages are gone; a new page needs its place in both.
const PageTableRow *const kPages[kPrefsPageCount] = {
    kPathsItems, kPerformance, kFrontPanel, kColors, kPrinting,
    kTimeDate,   kMisc,        kServerConfig, kTcpAccessItems, kViAccessItems,
};

// The page ring's entries of pages this dialog does not offer.
const char *const kRemovedPages[] = {"Block Diagram", "Debugging", "Fonts", "History"};

// Items of the pages' own rules.
enum : int32 {
    // Several rules walk a range of these numbers or add to them: 27 to 30 in DiskCheck, 83 to 88
    // for the margins, 99 to 101 and 103 to 104 in Radio. Renumbering an item in the resource
    // means checking those ranges too.
    kItemDiskCheck = 26,
    kItemAbortMin = 27,
    kItemAbortDefault = 28,
    kItemWarnMin = 29,
    kItemWarnDefault = 30,
    kItemThreads = 31,
    kItemThreadsNote = 32,
    kItemBlinkSpeed = 41,
    kItemBlinkDefault = 42,
    kItemDefaultColors = 59,
    kItemStandardPrinting = 76,
    kItemPostScript = 78,
    kItemLevel2 = 79,
    kItemMargins = 82,
    kItemInches = 83,
    kItemMm = 84,
    kItemMonthFirst = 99,
    kItemDayFirst = 100,
    kItemYearFirst = 101,
    kItemDateSep = 102,
    kItem12Hour = 103,
    kItem24Hour = 104,
    kItemTimeSep = 105,
    // The access pages are reached by offset from their list item: +1 the text, +2 the allow
    // radio, +3 the deny radio, +4 the button that inserts a row, +5 the one that deletes it. Both
    // pages must keep this spacing, since the same code serves them.
    kItemTcpList = 127,
    kItemViList = 135,
};

// The dialog's state: the page shown last survives between openings.
int32 gLastPage = kPrefsPagePaths;
// Set while the dialog is up, null otherwise; PreferencesDialog uses it to refuse a second
// opening.
Dlg gDlg = nullptr;
// The page on show, or -1 when there is none to hide, as at opening and after closing.
int32 gShown = -1;
bool gItemShown[kPrefsItemCount + 1];

// ---- Item values ----

bool GetBool(Dlg dlg, int32 item) {
    // Starts at 0, so a control whose value cannot be read counts as off.
    uint8 v = 0;
    DlgGetCtrlVal(dlg, item, kDlgValBoolean, &v);
    return v != 0;
}
void SetBool(Dlg dlg, int32 item, bool on) {
    // Normalised to 0 or 1, because settings may hold other nonzero values.
    const uint8 v = on ? 1 : 0;
    DlgSetCtrlVal(dlg, item, kDlgValBoolean, &v);
}
int32 GetInt(Dlg dlg, int32 item) {
    int32 v = 0;
    DlgGetCtrlVal(dlg, item, kDlgValInt32, &v);
    return v;
}
void SetInt(Dlg dlg, int32 item, int32 v) { DlgSetCtrlVal(dlg, item, kDlgValInt32, &v); }
constexpr int32 kDlgValFloat32 = 9;

// Finds the row that binds an item by searching the tables page by page. Null when no table lists
// the item.
const PageTableRow *RowOf(int32 item) {
    for (const PageTableRow *page : kPages)
        for (const PageTableRow *r = page; r->item; r++)
            if (r->item == item) return r;
    return nullptr;
}

// A row's value travels as Boolean, int32 or float32.
void SetControl(Dlg dlg, const PageTableRow &r, const void *value) {
    // Booleans are int32 in the settings but one byte in the control, so they are converted;
    // integers and colours share the int32 path.
    switch (r.type) {
        case cfgTypeBool: SetBool(dlg, r.item, *static_cast<const int32 *>(value) != 0); break;
        case cfgTypeFloat: DlgSetCtrlVal(dlg, r.item, kDlgValFloat32, value); break;
        default: SetInt(dlg, r.item, *static_cast<const int32 *>(value)); break;
    }
}
// The reverse of SetControl, writing straight into the live settings. Apply is its one caller,
// which is why Cancel has no bound setting to put back.
void ReadControl(Dlg dlg, const PageTableRow &r) {
    switch (r.type) {
        case cfgTypeBool: *static_cast<int32 *>(r.setting) = GetBool(dlg, r.item) ? 1 : 0; break;
        case cfgTypeFloat: {
            // A float that cannot be read, or is infinite or not a number, leaves the setting as
            // it was.
            float32 v = 0;
            if (DlgGetCtrlVal(dlg, r.item, kDlgValFloat32, &v) == mgNoErr && std::isfinite(v))
                *static_cast<float32 *>(r.setting) = v;
            break;
        }
        default: *static_cast<int32 *>(r.setting) = GetInt(dlg, r.item); break;
    }
}
// Floats are compared exactly; the other types used in the tables are compared as int32.
bool SameValue(int32 type, const void *a, const void *b) {
    if (type == cfgTypeFloat) return *static_cast<const float32 *>(a) == *static_cast<const float32 *>(b);
    return *static_cast<const int32 *>(a) == *static_cast<const int32 *>(b);
}

// A key as a Pascal string, the form CfgWrite and CfgRemove are given here. The text must fit in
// 255 characters after the length byte.
struct KeyName {
    uint8 p[256];
    explicit KeyName(const char *text) { CToPStr(text, p); }
};

// Saves a setting that changed since the opening: removed at its default,
// else written with its type. Returns true when it changed.
bool SaveValue(int32 type, const char *key, const void *value, const void *opening, const void *def) {
    // The comparison with the opening comes first, so an untouched value does not reach the file
    // even when it equals the default. Opened at 3 with default 1: left at 3 nothing happens, set
    // to 1 the key is removed, set to 7 it is written.
    if (SameValue(type, value, opening)) return false;
    KeyName name(key);
    if (SameValue(type, value, def))
        CfgRemove(type, name.p);
    else
        CfgWrite(type, name.p, value);
    return true;
}
bool SaveRow(const PageTableRow &r) {
    // Rows without a key or with type -1 are passed over, so callers can run through a whole table
    // without sorting out frames, labels and items with their own rules.
    if (!r.key || r.type < 0) return false;
    return SaveValue(r.type, r.key, r.setting, r.opening, r.defaultValue);
}

// ---- Showing pages ----

void MoveItemBy(Dlg dlg, int32 item, int32 dv, int32 dh) {
    if (dv || dh) DlgMoveControl(dlg, item, Point{int16(dv), int16(dh)});
}

// Does not move the item; ShowPage shifts it separately when it leaves a page.
void HideItem(Dlg dlg, int32 item) {
    DlgHideControl(dlg, item);
    gItemShown[item] = false;
}
void ShowItem(Dlg dlg, int32 item) {
    DlgShowControl(dlg, item);
    gItemShown[item] = true;
}

void ShowPerformance(Dlg dlg);

// Hides the page on show, brings the new page's frame to its fixed place, then lays out the rows
// from top to bottom. It ends with the page's own rule, the default button and the focus.
void ShowPage(Dlg dlg, int32 page) {
    // The test after the assertion repeats it, so that a bad page number does not index kPages
    // even where the assertion lets execution go on.
    QB_ASSERT(page >= 0 && page < kPrefsPageCount);
    if (page < 0 || page >= kPrefsPageCount) return;
    // Showing the same page again skips the hiding. A page that is left has its items moved down
    // by 200; the shift is undone when the page returns, as its position is measured afresh from
    // the frame.
    if (gShown >= 0 && gShown != page) {
        for (const PageTableRow *r = kPages[gShown]; r->item; r++) {
            HideItem(dlg, r->item);
            MoveItemBy(dlg, r->item, 200, 0);
        }
    }
    const PageTableRow *rows = kPages[page];
    Rect frame{};
    DlgGetItemRect(dlg, rows[0].item, &frame, kObjRectBounds);
    // The same shift is applied to the whole page, so the rows keep their distances. A frame found
    // at top 225, left 5 gives dv = -200 and dh = 0.
    const int32 dv = 25 - frame.top, dh = 5 - frame.left;
    for (const PageTableRow *r = rows; r->item; r++) MoveItemBy(dlg, r->item, dv, dh);
    // frame was measured before the move, so its vertical edges are corrected by dv to serve as
    // the first row's position. The horizontal edges are not used.
    Rect previous = frame;
    previous.top = int16(previous.top + dv);
    previous.bottom = int16(previous.bottom + dv);
    for (const PageTableRow *r = rows; r->item; r++) {
        Rect here{};
        DlgGetItemRect(dlg, r->item, &here, kObjRectBounds);
        if (r != rows && !(r->placement & kPlaceFixed)) {
            const int32 offset = int16(r->placement & 0xFFFF);
            // With the previous row from 40 to 56, Level(6) gives a top of 46 and Below(6) one of
            // 62. The item is moved by the difference from its present top, so laying out a page
            // that is already in place moves nothing.
            const int32 base = (r->placement & kPlaceLevel) ? previous.top : previous.bottom;
            MoveItemBy(dlg, r->item, base + offset - here.top, 0);
            DlgGetItemRect(dlg, r->item, &here, kObjRectBounds);
        }
        // Fixed rows also become the reference for the next row, so a relative row may follow a
        // fixed one.
        previous = here;
        ShowItem(dlg, r->item);
    }
    gShown = page;
    if (page == kPrefsPagePaths)
        PrefsPathsShow(dlg);
    else if (page == kPrefsPagePerformance)
        ShowPerformance(dlg);
    else if (WindHandle w = DlgWindow(dlg))
        WInvalRect(w, nullptr);
    // On the access pages the button that inserts a row (list + 4) takes the default role from OK,
    // and the focus goes to the pattern text (list + 1).
    int32 focus = kPrefsItemOK, defaultButton = kPrefsItemOK;
    if (page == kPrefsPageTcpAccess) focus = 128, defaultButton = 131;
    if (page == kPrefsPageViAccess) focus = 136, defaultButton = 139;
    DlgSetHotKey(dlg, defaultButton, 0);
    if (focus != kPrefsItemOK) DlgSetKbdFocus(dlg, focus, 0, 0x7FFF);
}

// ---- Performance and Disk, Front Panel ----

// A "Use default" box beside a number: on, the number shows the default and
// is disabled; off, it shows the setting as it was at opening.
void UseDefault(Dlg dlg, int32 box, int32 number) {
    // The number's own row supplies both the default and the opening value, so the box needs no
    // table entry for them.
    const PageTableRow *r = RowOf(number);
    if (!r) return;
    const bool on = GetBool(dlg, box);
    // Unticking brings back the opening value, not a number typed before the box was ticked.
    SetControl(dlg, *r, on ? r->defaultValue : r->opening);
    DlgGrayControl(dlg, number, on ? kDlgDisabled : kDlgEnabled);
}

// Greys the two limits and their boxes while the check is off. When it is on, the boxes are worked
// out again from the opening copies, so numbers typed earlier are replaced. The opening copies
// must therefore be filled before the first call.
void DiskCheck(Dlg dlg) {
    const bool on = GetBool(dlg, kItemDiskCheck);
    for (int32 item = kItemAbortMin; item <= kItemWarnDefault; item++)
        DlgGrayControl(dlg, item, on ? kDlgEnabled : kDlgGreyed);
    // Off leaves the numbers as they stand; Apply still reads them.
    if (!on) return;
    SetBool(dlg, kItemAbortDefault, gOpenQB.abortMin == gQBConfigDefaults.abortMin);
    UseDefault(dlg, kItemAbortDefault, kItemAbortMin);
    SetBool(dlg, kItemWarnDefault, gOpenQB.warnMin == gQBConfigDefaults.warnMin);
    UseDefault(dlg, kItemWarnDefault, kItemWarnMin);
}

// Corrects a negative number at once in the control; Apply clamps the settings again.
void NotNegative(Dlg dlg, int32 item) {
    if (GetInt(dlg, item) < 0) SetInt(dlg, item, 0);
}

// ShowPage has just shown every row of the page, the note among them, so it is hidden again here.
void ShowPerformance(Dlg dlg) { HideItem(dlg, kItemThreadsNote); }

// Reacts to a click on the Performance page. It changes controls and not settings, so Cancel loses
// nothing but what is on screen.
void PerformanceHit(Dlg dlg, int32 item) {
    switch (item) {
        case kItemDiskCheck: DiskCheck(dlg); break;
        case kItemAbortDefault: UseDefault(dlg, item, kItemAbortMin); break;
        case kItemWarnDefault: UseDefault(dlg, item, kItemWarnMin); break;
        case kItemAbortMin:
        case kItemWarnMin: NotNegative(dlg, item); break;
        case kItemThreads: HideItem(dlg, kItemThreadsNote); break;
        default: break;
    }
}

void FrontPanelHit(Dlg dlg, int32 item) {
    if (item == kItemBlinkDefault) UseDefault(dlg, item, kItemBlinkSpeed);
    if (item == kItemBlinkSpeed) NotNegative(dlg, item);
}

// ---- Colors ----

void DefaultColors(Dlg dlg) {
    const bool on = GetBool(dlg, kItemDefaultColors);
    for (const PageTableRow *r = kColors; r->item; r++) {
        if (r->type != cfgTypeColor) continue;
        SetControl(dlg, *r, on ? r->defaultValue : r->opening);
        DlgGrayControl(dlg, r->item, on ? kDlgDisabled : kDlgEnabled);
    }
}

// ---- Printing ----

void PrintingHit(Dlg dlg, int32 item) {
    // Serves both a click and the opening: OpenAll passes the item that matches the setting, so
    // the greying rules are written once.
    switch (item) {
        case kItemStandardPrinting:
            SetBool(dlg, kItemStandardPrinting, true);
            SetBool(dlg, kItemPostScript, false);
            // Level 2 is cleared as well as greyed, and Apply reads the box even when greyed.
            // Standard printing thus stores Level 2 as 0.
            SetBool(dlg, kItemLevel2, false);
            DlgGrayControl(dlg, kItemLevel2, kDlgGreyed);
            break;
        case kItemPostScript:
            SetBool(dlg, kItemPostScript, true);
            SetBool(dlg, kItemStandardPrinting, false);
            DlgGrayControl(dlg, kItemLevel2, kDlgEnabled);
            break;
        case kItemMargins: {
            const bool on = GetBool(dlg, kItemMargins);
            // Covers the two unit radios (83, 84) and the four margins (85 to 88), which must stay
            // numbered in one run.
            for (int32 i = kItemInches; i <= 88; i++) DlgGrayControl(dlg, i, on ? kDlgEnabled : kDlgGreyed);
            break;
        }
        case kItemInches:
        case kItemMm:
            // Radio behaviour is made by hand: one comparison sets one button and clears the
            // other. The inches button alone is bound to a setting, millimetres being its
            // opposite.
            SetBool(dlg, kItemInches, item == kItemInches);
            SetBool(dlg, kItemMm, item == kItemMm);
            break;
        default: break;
    }
}

// ---- Time and Date ----

void ShowSeparator(Dlg dlg, int32 item, int32 code) {
    // A one-character Pascal string: code 47 becomes {1, 47} and shows "/". A code outside 1 to
    // 255 shows an empty text.
    uint8 text[2] = {1, uint8(code)};
    if (code <= 0 || code > 255) text[0] = 0;
    DlgSetCtrlVal(dlg, item, kDlgValPStr, text);
}

// The reverse of ShowSeparator. An empty or unreadable text returns the fallback, for which Apply
// passes the current setting, so clearing the field does not erase the separator.
int32 SeparatorOf(Dlg dlg, int32 item, int32 fallback) {
    uint8 text[256] = {0};
    if (DlgGetCtrlVal(dlg, item, kDlgValPStr, text) != mgNoErr || text[0] == 0) return fallback;
    return text[1];
}

void Radio(Dlg dlg, int32 first, int32 last, int32 on) {
    // Writes every button of the run, so exactly one ends up on when the chosen item lies within
    // first and last. The item numbers must be consecutive.
    for (int32 i = first; i <= last; i++) SetBool(dlg, i, i == on);
}

// The date order (three buttons) and the clock (two) are independent groups; an item outside both
// is ignored.
void TimeDateHit(Dlg dlg, int32 item) {
    if (item >= kItemMonthFirst && item <= kItemYearFirst) Radio(dlg, kItemMonthFirst, kItemYearFirst, item);
    if (item == kItem12Hour || item == kItem24Hour) Radio(dlg, kItem12Hour, kItem24Hour, item);
}

void Apply(Dlg dlg);

// A key on a separator text: the four editing keys pass; a punctuation
// character becomes the whole text; Enter is OK; anything else is
// swallowed, the text set back to the separator in force.
// Returns: 1 when the key is used up here.
int32 SeparatorFilter(Dlg dlg, int32 item, const WEvent *key) {
    const int32 vk = WEventVKey(*key);
    if (vk >= 38 && vk <= 43) return 0;
    // The range test comes before ispunct, which is defined just for unsigned char values and EOF;
    // it also keeps out codes above 127.
    if (vk == vkAscii && key->ch > 0 && key->ch < 128 && std::ispunct(int(key->ch))) {
        ShowSeparator(dlg, item, int32(key->ch));
        return 1;
    }
    // Apply asks the dialog to quit, so the key is reported as used and goes no further.
    if (vk == vkEnter) {
        Apply(dlg);
        return 1;
    }
    DBPrintf("Other");
    // The settings do not change before Apply, so a refused key also discards a separator typed
    // earlier in this dialog. With "/" in force, typing "-" and then "a" shows "/" again.
    const MGConfigSettings &m = gMGConfigSettings;
    ShowSeparator(dlg, item, item == kItemDateSep ? m.dateSeparator : m.timeSeparator);
    return 1;
}

// ---- Access lists ----

constexpr uint8 kEmptyText[1] = {0};

// A row's glyph carries two facts, its sign and whether its pattern is valid. No other record of
// the sign is kept, so replacing a row must pass the old sign on.
int32 Glyph(bool deny, bool parses) {
    if (parses) return deny ? kAccessGlyphDeny : kAccessGlyphAllow;
    return deny ? kAccessGlyphBadDeny : kAccessGlyphBadAllow;
}
bool GlyphDenies(int32 glyph) { return glyph == kAccessGlyphDeny || glyph == kAccessGlyphBadDeny; }

bool Parses(int32 list, ConstPStr pattern) {
    // The validators take a whole entry, so the pattern is given a sign first: "abc" becomes
    // length 4, "+abc". The sign is "+" even for denied rows, since just the pattern is being
    // judged.
    uint8 entry[256];
    const int32 n = pattern[0] > kAccessPatternMax ? kAccessPatternMax : pattern[0];
    // A pattern too long to share an entry with its sign is invalid without asking the validator.
    if (pattern[0] > kAccessPatternMax) return false;
    entry[0] = uint8(n + 1);
    entry[1] = '+';
    memcpy(entry + 2, pattern + 1, size_t(n));
    return list == kItemTcpList ? gAppManagers.validateTcpAccessEntry(entry) != 0
                                : gAppManagers.validateViAccessEntry(entry) != 0;
}

// -1 stands for no selection; callers test row >= 0 before using it.
int32 SelectedRow(Dlg dlg, int32 list) {
    int32 row = -1;
    if (!DlgGetSelectedListItem(dlg, list, &row, nullptr)) return -1;
    return row;
}

// A row's text (a long string in a DS handle) as a Pascal string.
void RowText(Dlg dlg, int32 list, int32 row, uint8 (&out)[256]) {
    out[0] = 0;
    UHandle text = nullptr;
    if (!DlgGetListItem(dlg, list, row, &text) || !text) return;
    const LStr *l = reinterpret_cast<const LStr *>(*text);
    // An LStr carries an int32 count and a Pascal string one length byte, so the count is clamped
    // to 0 to 255 and a longer text is cut.
    const int32 n = std::clamp<int32>(l->cnt, 0, 255);
    out[0] = uint8(n);
    memcpy(out + 1, l->str, size_t(n));
}

// The text, the radios and the buttons follow the selected row.
void AccessSelect(Dlg dlg, int32 list) {
    // Called after a change of selection. With no row selected the text is empty, allow is on and
    // the delete button is greyed.
    const int32 row = SelectedRow(dlg, list);
    uint8 text[256] = {0};
    if (row >= 0) RowText(dlg, list, row, text);
    DlgSetCtrlVal(dlg, list + 1, kDlgValPStr, text);
    const bool deny = row >= 0 && GlyphDenies(DlgGetListItemGlyph(dlg, list, row));
    SetBool(dlg, list + 2, !deny);
    SetBool(dlg, list + 3, deny);
    DlgGrayControl(dlg, list + 5, row >= 0 ? kDlgEnabled : kDlgGreyed);
    // Inserting is barred while the selected row is blank, so blank rows do not pile up; with no
    // selection it stays possible.
    DlgGrayControl(dlg, list + 4, row >= 0 && text[0] == 0 ? kDlgGreyed : kDlgEnabled);
}

// Fills the list from the setting and selects the last row. A null list counts as empty.
void AccessOpen(Dlg dlg, int32 list, CPStrHandle entries) {
    DlgDeleteList(dlg, list);
    const int32 count = entries ? int32((*entries)->cnt) : 0;
    for (int32 i = 0; i < count; i++) {
        ConstPStr e = CPStrIndex(entries, i);
        // Entries without a sign, or with nothing after it, are not shown. They are therefore
        // missing when AccessRead rebuilds the list.
        if (!e || e[0] < 2 || (e[1] != '+' && e[1] != '-')) continue;
        uint8 pattern[256];
        // The sign moves from the text to the glyph: "-abc" (length 4) gives the pattern "abc"
        // (length 3) with a deny glyph.
        pattern[0] = uint8(e[0] - 1);
        memcpy(pattern + 1, e + 2, pattern[0]);
        DlgInsertListItem(dlg, list, -1, pattern, Glyph(e[1] == '-', Parses(list, pattern)));
    }
    // The list keeps at least one row, so the text field has something to edit. A blank row is
    // dropped again by AccessRead.
    if (DlgGetNumListItems(dlg, list) == 0) DlgInsertListItem(dlg, list, -1, kEmptyText, Glyph(false, false));
    DlgSetSelectedListItem(dlg, list, DlgGetNumListItems(dlg, list) - 1, 1);
    AccessSelect(dlg, list);
}

void SetRowSign(Dlg dlg, int32 list, int32 row, bool deny) {
    // The pattern is checked again because the glyph holds validity as well as the sign.
    uint8 text[256];
    RowText(dlg, list, row, text);
    DlgSetListItemGlyph(dlg, list, row, Glyph(deny, Parses(list, text)));
}

// Handles both access pages, telling the controls apart by their offset from the list item. Edits
// live in the list's rows until Apply reads them.
void AccessHit(Dlg dlg, int32 list, int32 item, const WEvent *event) {
    const int32 row = SelectedRow(dlg, list);
    if (item == list) {
        int32 clicked = -1;
        // When the list names no double-clicked row but the event carries the double-click flag,
        // the selected row is taken instead.
        if (!DlgGetDoubleClickListItem(dlg, list, &clicked) && (event->global & kDlgReplyDoubleClick))
            clicked = row;
        // A double click flips the row between allow and deny. AccessSelect follows so that the
        // radios agree with the new glyph.
        if (clicked >= 0)
            SetRowSign(dlg, list, clicked, !GlyphDenies(DlgGetListItemGlyph(dlg, list, clicked)));
        AccessSelect(dlg, list);
        return;
    }
    if (item == list + 1) {
        uint8 text[256] = {0};
        DlgGetCtrlVal(dlg, item, kDlgValPStr, text);
        // A longer text would not fit one entry with its sign: it is cut
        // back rather than stored cut short.
        if (text[0] > kAccessPatternMax) {
            text[0] = kAccessPatternMax;
            DlgSetCtrlVal(dlg, item, kDlgValPStr, text);
        }
        // The typed text goes into the row at once, keeping the sign, and the glyph is recomputed.
        // It may thus show an invalid pattern until the typing is complete.
        if (row >= 0) {
            const bool deny = GlyphDenies(DlgGetListItemGlyph(dlg, list, row));
            DlgReplaceListItem(dlg, list, row, text, Glyph(deny, Parses(list, text)));
        }
        DlgGrayControl(dlg, list + 4, row >= 0 && text[0] == 0 ? kDlgGreyed : kDlgEnabled);
        return;
    }
    if (item == list + 2 || item == list + 3) {
        const bool deny = item == list + 3;
        SetBool(dlg, list + 2, !deny);
        SetBool(dlg, list + 3, deny);
        if (row >= 0) SetRowSign(dlg, list, row, deny);
        return;
    }
    if (item == list + 4) {
        // The new row goes right after the selected one and takes over its sign: with row 2
        // selected it becomes row 3. Without a selection it goes to the end as an allow row.
        const bool deny = row >= 0 && GlyphDenies(DlgGetListItemGlyph(dlg, list, row));
        const int32 at = row >= 0 ? row + 1 : DlgGetNumListItems(dlg, list);
        DlgInsertListItem(dlg, list, at, kEmptyText, Glyph(deny, false));
        DlgSetSelectedListItem(dlg, list, at, 1);
        AccessSelect(dlg, list);
        DlgSetKbdFocus(dlg, list + 1, 0, 0x7FFF);
        return;
    }
    if (item == list + 5 && row >= 0) {
        DlgDeleteListItem(dlg, list, row);
        const int32 n = DlgGetNumListItems(dlg, list);
        if (n == 0) DlgInsertListItem(dlg, list, -1, kEmptyText, Glyph(false, false));
        // The selection stays at the same index, or moves to the last row when that index is gone.
        // Deleting row 3 of 4 rows (0 to 3) leaves n = 3 and selects row 2; deleting the sole row
        // selects row 0, the blank one just inserted.
        DlgSetSelectedListItem(dlg, list, row < n ? row : std::max<int32>(0, DlgGetNumListItems(dlg, list) - 1), 1);
        AccessSelect(dlg, list);
        DlgSetKbdFocus(dlg, list + 1, 0, 0x7FFF);
    }
}

// The list as entries: rows with empty text dropped, each other row its
// sign and its text. Null when memory fails.
CPStrHandle AccessRead(Dlg dlg, int32 list) {
    // A cleared handle of one int32 is a list with count 0. The caller owns the result and hands
    // it to SaveAccessList.
    CPStrHandle out = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    if (!out) return nullptr;
    const int32 n = DlgGetNumListItems(dlg, list);
    for (int32 row = 0; row < n; row++) {
        uint8 text[256];
        RowText(dlg, list, row, text);
        // Blank rows alone are left out: a pattern that did not validate is still saved, in its
        // place in the list.
        if (text[0] == 0) continue;
        uint8 entry[256];
        // One of the 255 possible characters goes to the sign, which leaves 254 for the text.
        const int32 len = std::min<int32>(text[0], 254);
        entry[0] = uint8(len + 1);
        entry[1] = GlyphDenies(DlgGetListItemGlyph(dlg, list, row)) ? '-' : '+';
        memcpy(entry + 2, text + 1, size_t(len));
        // The insert position is the present count, so entries keep the order of the rows. On
        // failure the partial list is freed and null returned, so a shortened list is not saved.
        if (CPStrInsert(out, entry, int32((*out)->cnt)) != mgNoErr) {
            AZDisposeHandle(reinterpret_cast<UHandle>(out));
            return nullptr;
        }
    }
    return out;
}

bool SameList(CPStrHandle a, CPStrHandle b) {
    // A null list equals an empty one. Order counts: the same entries in another order are a
    // different list.
    const int32 na = a ? int32((*a)->cnt) : 0, nb = b ? int32((*b)->cnt) : 0;
    if (na != nb) return false;
    for (int32 i = 0; i < na; i++)
        if (PStrCmp(CPStrIndex(a, i), CPStrIndex(b, i)) != 0) return false;
    return true;
}

// Stores a list that changed into the setting and the preference file
// (removed when it is the built-in list). Returns true when it changed.
bool SaveAccessList(CPStrHandle list, CPStrHandle *setting, int32 tcp, const char *key) {
    // Takes ownership of list: it is either freed or becomes the setting. Null, from a failed
    // AccessRead, keeps the old setting and the file as they are.
    if (!list) return false;
    if (SameList(list, *setting)) {
        AZDisposeHandle(reinterpret_cast<UHandle>(list));
        return false;
    }
    if (*setting) AZDisposeHandle(reinterpret_cast<UHandle>(*setting));
    *setting = list;
    KeyName name(key);
    // The built-in list is freed here after the comparison. If it cannot be had, the list is
    // written out, which holds the same information.
    CPStrHandle builtIn = QBBuiltInAccessList(tcp);
    if (builtIn && SameList(list, builtIn))
        CfgRemove(cfgTypeStringList, name.p);
    else
        CfgWrite(cfgTypeStringList, name.p, setting);
    if (builtIn) AZDisposeHandle(reinterpret_cast<UHandle>(builtIn));
    return true;
}

// ---- Opening ----

void OpenPage(Dlg dlg, int32 page) {
    // Fills one page's bound controls and records each value as the opening one. Items with rules
    // of their own are left to OpenAll.
    for (const PageTableRow *r = kPages[page]; r->item; r++) {
        if (!r->key || r->type < 0) continue;
        memcpy(r->opening, r->setting, r->type == cfgTypeFloat ? sizeof(float32) : sizeof(int32));
        SetControl(dlg, *r, r->setting);
    }
}

void OpenAll(Dlg dlg) {
    // Starts at 1 because page 0, the Paths page, was opened by PrefsPathsOpen. The rules below
    // adjust the controls set here, so this loop must come first.
    for (int32 page = 1; page < kPrefsPageCount; page++) OpenPage(dlg, page);
    // Performance and Disk.
    gOpenQB.eSysStdNParallel = gQBConfigSettings.eSysStdNParallel;
    // The setting is a number but the box shows on or off: any nonzero value, -1 included, ticks
    // it.
    SetBool(dlg, kItemThreads, gQBConfigSettings.eSysStdNParallel != 0);
    DiskCheck(dlg);
    // Front Panel.
    SetBool(dlg, kItemBlinkDefault, gQBConfigSettings.blinkSpeed == gQBConfigDefaults.blinkSpeed);
    // Applies the box just set. When it is off, the opening copy that OpenPage made is shown, so
    // the number does not change.
    UseDefault(dlg, kItemBlinkDefault, kItemBlinkSpeed);
    // Colors.
    bool allDefault = true;
    // The box is ticked only if every colour equals its default; one differing colour leaves it
    // off and the colours editable.
    for (const PageTableRow *r = kColors; r->item; r++)
        if (r->type == cfgTypeColor && !SameValue(r->type, r->setting, r->defaultValue)) allDefault = false;
    SetBool(dlg, kItemDefaultColors, allDefault);
    DefaultColors(dlg);
    // Printing.
    PrintingHit(dlg, gMGConfigSettings.postScriptPrinting ? kItemPostScript : kItemStandardPrinting);
    if (gMGConfigSettings.postScriptPrinting) SetBool(dlg, kItemLevel2, gMGConfigSettings.postScriptLevel2 != 0);
    // The margins box was set by OpenPage; this call just carries its state to the greying of
    // items 83 to 88.
    PrintingHit(dlg, kItemMargins);
    PrintingHit(dlg, gMGConfigSettings.marginUnitInch ? kItemInches : kItemMm);
    // Time and Date.
    const MGConfigSettings &m = gMGConfigSettings;
    gOpenMG.dateSeparator = m.dateSeparator;
    gOpenMG.timeSeparator = m.timeSeparator;
    ShowSeparator(dlg, kItemDateSep, m.dateSeparator);
    ShowSeparator(dlg, kItemTimeSep, m.timeSeparator);
    Radio(dlg, kItemMonthFirst, kItemYearFirst,
          m.yearFirst ? kItemYearFirst : m.dateDayFirst ? kItemDayFirst : kItemMonthFirst);
    Radio(dlg, kItem12Hour, kItem24Hour, m.hour24 ? kItem24Hour : kItem12Hour);
    // The access lists.
    AccessOpen(dlg, kItemTcpList, gQBConfigSettings.tcpAccess);
    AccessOpen(dlg, kItemViList, gQBConfigSettings.viAccess);
}

// ---- Applying ----

void Apply(Dlg dlg) {
    // References to the live settings: from here on the running program sees the new values,
    // before they reach the preference file.
    QBConfigSettings &s = gQBConfigSettings;
    MGConfigSettings &m = gMGConfigSettings;
    // 1. The search path.
    PrefsPathsApply();
    // 2. The controls into the settings.
    for (int32 page = 1; page <= kPrefsPageServerConfig; page++)
        for (const PageTableRow *r = kPages[page]; r->item; r++)
            if (r->key && r->type >= 0) ReadControl(dlg, *r);
    const bool threads = GetBool(dlg, kItemThreads);
    // The number changes just when the box was switched. A setting of 4 with the box left ticked
    // stays 4 and is not replaced by the default.
    if (threads != (gOpenQB.eSysStdNParallel != 0))
        s.eSysStdNParallel = !threads ? 0 : gCustomConfigInFile ? -1 : gQBConfigDefaults.eSysStdNParallel;
    m.dateSeparator = SeparatorOf(dlg, kItemDateSep, m.dateSeparator);
    m.timeSeparator = SeparatorOf(dlg, kItemTimeSep, m.timeSeparator);
    // Three radios become two Booleans: day first gives 1 and 0, year first 0 and 1, month first 0
    // and 0.
    m.dateDayFirst = GetBool(dlg, kItemDayFirst) ? 1 : 0;
    m.yearFirst = GetBool(dlg, kItemYearFirst) ? 1 : 0;
    m.hour24 = GetBool(dlg, kItem24Hour) ? 1 : 0;
    // A last clamp after the controls are read, so these three settings are not saved negative.
    for (int32 *v : {&s.abortMin, &s.warnMin, &s.blinkSpeed})
        if (*v < 0) *v = 0;
    // 3. The server on or off.
    if (s.tcpEnabled != gOpenQB.tcpEnabled) gAppManagers.setServerStatus(s.tcpEnabled);
    // 4. The access lists as the pages hold them.
    CPStrHandle tcp = AccessRead(dlg, kItemTcpList);
    // The loop in step 2 ends before the access pages, so this box is read here. It must happen
    // before step 6 saves its row.
    s.tcpParanoid = GetBool(dlg, 133) ? 1 : 0;
    CPStrHandle vis = AccessRead(dlg, kItemViList);
    // 5. Save what changed.
    PrefsPathsSave();
    for (const PageTableRow *r = kPerformance; r->item; r++) SaveRow(*r);
    // Row 31 has no key, so SaveRow would pass it over; the same save rule is applied by hand.
    SaveValue(cfgTypeInt, prefkey::kStdNParallel, &s.eSysStdNParallel, &gOpenQB.eSysStdNParallel,
              &gQBConfigDefaults.eSysStdNParallel);
    for (const PageTableRow *r = kFrontPanel; r->item; r++) SaveRow(*r);
    bool colors = false;
    // Uses |= and not ||, which would stop calling SaveRow after the first changed colour and
    // leave the rest unsaved.
    for (const PageTableRow *r = kColors; r->item; r++) colors |= SaveRow(*r);
    // A changed colour can show in other windows too, so all visible ones are redrawn.
    if (colors) WInvalRect(kWindAllVisible, nullptr);
    for (const PageTableRow *r = kPrinting; r->item; r++) SaveRow(*r);
    SaveValue(cfgTypeInt, prefkey::kDateSeparator, &m.dateSeparator, &gOpenMG.dateSeparator,
              &gMGConfigDefaults.dateSeparator);
    SaveValue(cfgTypeInt, prefkey::kTimeSeparator, &m.timeSeparator, &gOpenMG.timeSeparator,
              &gMGConfigDefaults.timeSeparator);
    // The date and time order are saved on every OK, by their defaults.
    const struct {
        const char *key;
        int32 value, def;
    } always[] = {{prefkey::kHour24, m.hour24, gMGConfigDefaults.hour24},
                  {prefkey::kDateDayFirst, m.dateDayFirst, gMGConfigDefaults.dateDayFirst},
                  {prefkey::kYearFirst, m.yearFirst, gMGConfigDefaults.yearFirst}};
    // No comparison with the opening is made here. With a default of 0, a value of 1 is written
    // and a value of 0 removes the key, whether or not the user touched the radios.
    for (const auto &a : always) {
        KeyName name(a.key);
        if (a.value == a.def)
            CfgRemove(cfgTypeBool, name.p);
        else
            CfgWrite(cfgTypeBool, name.p, &a.value);
    }
    for (const PageTableRow *r = kMisc; r->item; r++) SaveRow(*r);
    for (const PageTableRow *r = kServerConfig; r->item; r++) SaveRow(*r);
    // 6. The access lists.
    const bool tcpChanged = SaveAccessList(tcp, &s.tcpAccess, 1, prefkey::kTcpAccess);
    // A running server is given the list even when it did not change; with the server off, a
    // changed list passes null. s.tcpAccess is read after SaveAccessList, which may have freed the
    // old handle.
    if (tcpChanged || s.tcpEnabled) gAppManagers.specifyTcpAccess(s.tcpEnabled ? s.tcpAccess : nullptr);
    for (const PageTableRow *r = kTcpAccessItems; r->item; r++) SaveRow(*r);
    if (SaveAccessList(vis, &s.viAccess, 0, prefkey::kViAccess)) gAppManagers.specifyViAccess(s.viAccess);
    // Must be noted before PreferencesDialog resets gShown to -1.
    gLastPage = gShown;
    DlgQuit(dlg, 1);
}

// The table-bound settings were not touched, so just the Paths page, which keeps its own state,
// has something to undo.
void Cancel(Dlg dlg) {
    PrefsPathsCancel();
    gLastPage = gShown;
    DlgQuit(dlg, 0);
}

// Returns 1 when the event is dealt with and 0 to leave it to the dialog. Cancel and keys are
// handled first; OK, Cancel and the page ring come before the rules of the page on show.
int32 PrefsItemProc(WEvent *event, Dlg dlg, intptr_t) {
    switch (event->what) {
        case kDlgEvCancel: Cancel(dlg); return 1;
        case kDlgEvKey: {
            const int32 item = int32(event->where);
            // For a key event, ch carries a pointer to the original key event and where the item
            // number. The pointer is tested before the filter uses it.
            const WEvent *key = reinterpret_cast<const WEvent *>(event->ch);
            if ((item == kItemDateSep || item == kItemTimeSep) && key) return SeparatorFilter(dlg, item, key);
            return 0;
        }
        case kDlgEvDoit: break;
        default: return 0;
    }
    // Events that changed no value are left to the dialog, so the rules below run on real changes.
    if (!(event->global & kDlgReplyValueChanged)) return 0;
    const int32 item = int32(event->where);
    if (item == kPrefsItemOK) {
        Apply(dlg);
        return 1;
    }
    if (item == kPrefsItemCancel) {
        Cancel(dlg);
        return 1;
    }
    if (item == kPrefsItemPageRing) {
        ShowPage(dlg, GetInt(dlg, kPrefsItemPageRing));
        return 1;
    }
    QB_ASSERT(gShown >= 0 && gShown < kPrefsPageCount);
    // Misc and the server page fall to the default: their controls have no effect on one another
    // and are read in Apply.
    switch (gShown) {
        case kPrefsPagePaths: PrefsPathsHit(dlg, item, event); break;
        case kPrefsPagePerformance: PerformanceHit(dlg, item); break;
        case kPrefsPageFrontPanel: FrontPanelHit(dlg, item); break;
        case kPrefsPageColors:
            if (item == kItemDefaultColors) DefaultColors(dlg);
            break;
        case kPrefsPagePrinting: PrintingHit(dlg, item); break;
        case kPrefsPageTimeDate: TimeDateHit(dlg, item); break;
        case kPrefsPageTcpAccess: AccessHit(dlg, kItemTcpList, item, event); break;
        case kPrefsPageViAccess: AccessHit(dlg, kItemViList, item, event); break;
        default: break;
    }
    return 1;
}

// Removes the ring entry whose text is text, when there is one.
void RemoveRingEntry(Dlg dlg, int32 item, const char *text) {
    // The texts belong to a part of the ring's object. Without that part or its list, nothing is
    // removed.
    const int32 part = FindPart(dlg, DlgItemDDO(dlg, item), kPartRingTexts, 0);
    CPStrHandle list =
        part ? reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(dlg, part, kMultiLabelListAt).get()) : nullptr;
    if (!list) return;
    uint8 want[256];
    CToPStr(text, want);
    for (int32 i = 0; i < int32((*list)->cnt); i++) {
        if (PStrCmp(CPStrIndex(list, i), want) == 0) {
            // Returns at once: the removal changes the list that the loop is walking, and one
            // match is enough.
            DlgRingRemoveItem(dlg, item, i);
            return;
        }
    }
}

}  // namespace

// Gives the tables of the pages bound to settings. The Paths page, both access pages and any
// number out of range return null.
extern "C" const PageTableRow *PrefsPageTable(int32 page) {
    return page >= 1 && page <= kPrefsPageServerConfig ? kPages[page] : nullptr;
}

extern "C" Dlg PrefsDialogRunning(void) { return gDlg; }
extern "C" int32 PrefsShownPage(void) { return gShown; }

// Runs the dialog from opening to closing. A page out of range means the page shown last; folder
// matters just when the Paths page opens first. Each failure before the loop undoes what was made
// so far and shows the memory message.
extern "C" void PreferencesDialog(int32 page, FPath folder) {
    if (gDlg) return;
    if (page < 0 || page >= kPrefsPageCount) page = gLastPage;
    // The opening copy is disposed even when copying failed, since part of it may have been made.
    if (QBConfigSettingsCopy(&gOpenQB, &gQBConfigSettings) != mgNoErr) {
        QBConfigSettingsDispose(&gOpenQB);
        MMShowMemFullInfo(0, 1);
        return;
    }
    // Must precede OpenAll, whose rules read the opening copies.
    gOpenMG = gMGConfigSettings;
    Dlg dlg = DlgLoad(AppResFile(), kPrefsDialogID, 0, kDlgWindowStyle, PrefsItemProc, 0);
    if (!dlg) {
        QBConfigSettingsDispose(&gOpenQB);
        MMShowMemFullInfo(0, 1);
        return;
    }
    if (PrefsPathsOpen(dlg) != mgNoErr) {
        DlgUnload(dlg);
        QBConfigSettingsDispose(&gOpenQB);
        MMShowMemFullInfo(0, 1);
        return;
    }
    DlgMove(dlg, kDlgCentre, kDlgCentre);
    DlgSetHotKey(dlg, kPrefsItemOK, 0);
    // The ring's value is used directly as the page number, so these entries must go before the
    // ring is set to page.
    for (const char *text : kRemovedPages) RemoveRingEntry(dlg, kPrefsItemPageRing, text);
    RemoveRingEntry(dlg, kPathsItemRing, "Menus Directory*");
    // The controls are filled while no page is laid out yet; hiding and placing come afterwards.
    OpenAll(dlg);
    SetInt(dlg, kPrefsItemPageRing, page);
    // Items below 4 are left visible, as they serve the whole dialog. The others are hidden here
    // and shown by ShowPage with their page.
    for (int32 item = 4; item <= kPrefsItemCount; item++) HideItem(dlg, item);
    // Tells ShowPage that there is no earlier page to hide and shift.
    gShown = -1;
    gDlg = dlg;
    ShowPage(dlg, page);
    // Comes after ShowPage, which has set up the Paths page by then.
    if (page == kPrefsPagePaths && folder) PrefsPathsPrepareFolder(dlg, folder);
    // Apply and Cancel end the dialog through DlgQuit; settings and files are dealt with there, so
    // just clean-up follows.
    DlgBoxLoop(dlg);
    // Cleared before the unloading, so that PrefsDialogRunning does not hand out a dialog that is
    // gone.
    gDlg = nullptr;
    gShown = -1;
    DlgUnload(dlg);
    QBConfigSettingsDispose(&gOpenQB);
}

void ShellInstallPreferences() {
    LoaderShellServices services{};
    services.preferencesDialog = PreferencesDialog;
    LoaderShellSetHooks(services);
}
