// The managers' settings records and their built-in values.
#include "platform/mgconfig.h"

#include <cstring>

namespace {

// Holds the start values of the managers' global settings. The configuration record exists twice,
// both copies starting from this constant: one in force and one of writable defaults, which
// MGCopyConfigDefaults copies over the first.
constexpr MGConfigSettings kBuiltInConfig = {
    .appFont = 0,
    .systemFont = 0,
    .dialogFont = 0,
    .sunKeyboard = 0,
    .scrollbarForeground = 0x000000,
    .scrollbarBackground = 0xB3B3B3,
    .menuForeground = 0x000000,
    .menuBackground = 0xFFFFFF,
    .menubarForeground = 0x000000,
    .menubarBackground = 0xFFFFFF,
    .hotMenus = 0,
    .dropThroughClicks = 1,
    .trackTimeout = 100,
    .tipStripColor = 0xFFFF80,
    .moreColors = 0,
    .postScriptLevel2 = 1,
    .postScriptPrinting = 1,
    .useMargins = 0,
    .marginUnitInch = 1,
    .marginT = 0.0f,
    .marginL = 0.0f,
    .marginB = 0.0f,
    .marginR = 0.0f,
    .colorPrinting = 1,
    .useAllFKeys = 1,
    .hour24 = 0,
    .dateDayFirst = 0,
    .yearFirst = 0,
    .timeSeparator = ':',
    .dateSeparator = '/',
    .reserved = {},
};

}  // namespace

MGConfigSettings gMGConfigSettings = kBuiltInConfig;
// Not const: a value changed here reaches the settings in force only at the next
// MGCopyConfigDefaults.
MGConfigSettings gMGConfigDefaults = kBuiltInConfig;
MGColorSettings gMGColorSettings = {
    .hiliteBackground = 0x000000,
    .hiliteText = 0xFFFFFF,
    .menuChisel = 0xCCCCCC,
    .scrollArrow = 0x000000,
    .reserved = {},
};
MGSystemSizeSettings gMGSystemSizeSettings = {16, 16, {16, 16}, 0};
int32 gDebugKeys = 0;

// Replaces the whole record, so preferences must be applied after this call or they are lost.
void MGCopyConfigDefaults(void) { memcpy(&gMGConfigSettings, &gMGConfigDefaults, sizeof gMGConfigSettings); }
