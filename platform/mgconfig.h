// The managers' settings records: the 47-word configuration record with its
// built-in defaults, the colour and size settings, and the debug-key switch.
// The platform start-up fills them; windows, menus, scroll bars, drawing and
// PostScript output read them.
#pragma once

#include "platform/manager.h"

// The managers' configuration: fonts, colours and switches that the
// preferences may change. Colours are 0x00RRGGBB; switches 0 or 1.
struct MGConfigSettings {
    int32 appFont;              // font number of the application font
    int32 systemFont;           // font number of the system font
    int32 dialogFont;           // font number of the dialog font
    int32 sunKeyboard;          // "sunKeyboard": the key translation's keyboard
    int32 scrollbarForeground;  // "scrollbar.foreground"
    int32 scrollbarBackground;  // "scrollbar.background"
    int32 menuForeground;       // "menu.foreground"
    int32 menuBackground;       // "menu.background"
    int32 menubarForeground;    // "menubar.foreground"
    int32 menubarBackground;    // "menubar.background"
    int32 hotMenus;             // "hotMenus"
    int32 dropThroughClicks;    // "dropThroughClicks"
    int32 trackTimeout;         // "trackTimeout", milliseconds
    int32 tipStripColor;        // the tip strips' background
    int32 moreColors;           // "moreColors"
    int32 postScriptLevel2;     // "postScriptLevel2"
    int32 postScriptPrinting;   // "postScriptPrinting"
    int32 useMargins;           // "useMargins"
    int32 marginUnitInch;       // "marginUnitInch"
    float32 marginT, marginL, marginB, marginR;  // "marginT" ..., the printing margins
    int32 colorPrinting;        // "colorPrinting"
    int32 useAllFKeys;          // "useAllFKeys"
    int32 hour24;               // "hour24"
    int32 dateDayFirst;         // "dateDayFirst"
    int32 yearFirst;            // "yearFirst"
    int32 timeSeparator;        // "timeSeparator", a character code
    int32 dateSeparator;        // "dateSeparator", a character code
    int32 reserved[17];         // room for the settings still to come
};
static_assert(sizeof(MGConfigSettings) == 47 * sizeof(int32), "47 words");

// The managers' colours: eleven colour words, 0x00RRGGBB.
struct MGColorSettings {
    int32 hiliteBackground;  // behind highlighted menu items and text
    int32 hiliteText;        // highlighted text
    int32 menuChisel;        // the chisel of dimmed menu text
    int32 scrollArrow;       // the scroll bars' arrow glyphs
    int32 reserved[7];
};
static_assert(sizeof(MGColorSettings) == 11 * sizeof(int32), "11 words");

// The managers' sizes, in pixels.
struct MGSystemSizeSettings {
    int32 vScrollWidth;    // width of a vertical scroll bar
    int32 hScrollHeight;   // height of a horizontal scroll bar
    int32 reserved[2];     // two further sizes, 16 by default
    int32 menuRowSpacing;  // extra space between menu rows
};
static_assert(sizeof(MGSystemSizeSettings) == 5 * sizeof(int32), "5 words");

extern "C" {
// The settings in force, and the built-in defaults the platform start-up
// copies over them before any preference is read (the font manager writes
// the built-in fonts into the defaults).
extern MGConfigSettings gMGConfigSettings;
extern MGConfigSettings gMGConfigDefaults;
extern MGColorSettings gMGColorSettings;
extern MGSystemSizeSettings gMGSystemSizeSettings;
// Non-zero when the debug key combinations of the main loop work.
extern int32 gDebugKeys;

// Copies gMGConfigDefaults over gMGConfigSettings.
void MGCopyConfigDefaults(void);
}
