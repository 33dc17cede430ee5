// The Preferences dialog: one modal dialog of pages chosen with a ring, its
// items bound by tables to the application settings and their preference
// keys; OK saves only what changed. The application's Preferences command
// and the loader's offer of a folder for the search path open it.
// User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "shell/dialog.h"

// The dialog's resources ('DLG2' and 'DHLP') and the Paths page's messages.
constexpr int32 kPrefsDialogID = 6300;
constexpr int32 kPrefsPathStringsID = 309;

// The pages, in the order of the page ring.
enum PrefsPage : int32 {
    kPrefsPagePaths = 0,
    kPrefsPagePerformance = 1,
    kPrefsPageFrontPanel = 2,
    kPrefsPageColors = 3,
    kPrefsPagePrinting = 4,
    kPrefsPageTimeDate = 5,
    kPrefsPageMisc = 6,
    kPrefsPageServerConfig = 7,
    kPrefsPageTcpAccess = 8,
    kPrefsPageViAccess = 9,
    kPrefsPageCount = 10,
};

// The items every page shares.
constexpr int32 kPrefsItemOK = 1;
constexpr int32 kPrefsItemCancel = 2;
constexpr int32 kPrefsItemPageRing = 3;
constexpr int32 kPrefsItemCount = 140;

// The glyphs of access-list rows: entries that parse, and entries that do
// not.
constexpr int32 kAccessGlyphAllow = 1004;
constexpr int32 kAccessGlyphDeny = 1005;
constexpr int32 kAccessGlyphBadAllow = 0x10000;
constexpr int32 kAccessGlyphBadDeny = 0x20000;
// The longest pattern the Host and VI texts take: with its sign it fills
// one list entry.
constexpr int32 kAccessPatternMax = 254;

// One item of a page's table (a row with item 0 ends it): the item, the
// setting's value type (cfgTypeColor, cfgTypeBool, cfgTypeInt, cfgTypeFloat;
// -1 for none), the preference key (null for none), the placement word and
// the setting, its built-in default and its copy taken at opening.
struct PageTableRow {
    int32 item;
    int32 type;
    const char *key;
    uint32 placement;
    void *setting;
    const void *defaultValue;
    void *opening;
};
// Placement words: the item stays where the resource puts it; else the low
// 16 bits are its vertical offset from the previous item's top (kPlaceLevel
// set) or bottom.
constexpr uint32 kPlaceFixed = 0x40000000;
constexpr uint32 kPlaceLevel = 0x10000000;

extern "C" {
// Runs the Preferences dialog on page 0..9, or -1 for the page shown last
// (initially Paths); with page 0 and a folder the Paths page opens on the
// VI search path with the folder's text ready to insert.
// Side effects: on OK the settings take the dialog's values, changed ones
// are written to the preference file (removed when back at their default;
// "hour24", "dateDayFirst" and "yearFirst" always); the VI server is turned
// on or off and its access tables rebuilt as needed; every window is redrawn
// after a colour change. Cancel leaves the settings as they were. When memory
// for the dialog's working values runs out, the memory-full alert shows and
// nothing changes.
void PreferencesDialog(int32 page, FPath folder);

// The table of page 1..7 (null for another page).
const PageTableRow *PrefsPageTable(int32 page);
// The dialog while it runs, else null; the page it shows.
Dlg PrefsDialogRunning(void);
int32 PrefsShownPage(void);
}

// Registers PreferencesDialog as the loader's shell service
// preferencesDialog. ShellInstallEngineHooks calls it.
void ShellInstallPreferences();
