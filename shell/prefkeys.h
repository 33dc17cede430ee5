// The names of the preference keys that the start-up reads
// (ReadAppPreferences, shell/appinit.h) and the Preferences dialog writes
// back (shell/prefsdlg.h), named once so that both use the same text.
#pragma once

namespace prefkey {
// The quoted text is the key itself, so changing it leaves a value saved under the old text
// unfound, while renaming the constant changes nothing on disk. The dialog turns it into a Pascal
// string in a 256-byte buffer, which leaves room for 255 characters.
inline constexpr char kAnxiousMemoryDeallocation[] = "anxiousMemoryDeallocation";
inline constexpr char kCheckAvailDiskSpace[] = "checkAvailDiskSpace";
inline constexpr char kAbortMin[] = "abortMin";
inline constexpr char kWarnMin[] = "warnMin";
// Shown as an on/off box but saved as an integer: 0 for off, a nonzero value for on.
inline constexpr char kStdNParallel[] = "ESys.StdNParallel";
inline constexpr char kOffscreenUpdates[] = "offscreenUpdates";
inline constexpr char kReturnKeyAction[] = "returnKeyAction";
inline constexpr char kUseAllFKeys[] = "useAllFKeys";
inline constexpr char kUseLocaleDecimalPt[] = "useLocaleDecimalPt";
inline constexpr char kSunKeyboard[] = "sunKeyboard";
inline constexpr char kBlinkSpeed[] = "blinkSpeed";
inline constexpr char kScrollbarBackground[] = "scrollbar.background";
inline constexpr char kMenuForeground[] = "menu.foreground";
inline constexpr char kMenuBackground[] = "menu.background";
inline constexpr char kBlinkFG[] = "blinkFG";
inline constexpr char kBlinkBG[] = "blinkBG";
inline constexpr char kMoreColors[] = "moreColors";
inline constexpr char kPostScriptPrinting[] = "postScriptPrinting";
inline constexpr char kPostScriptLevel2[] = "postScriptLevel2";
inline constexpr char kColorPrinting[] = "colorPrinting";
inline constexpr char kUseMargins[] = "useMargins";
inline constexpr char kMarginUnitInch[] = "marginUnitInch";
// The four margins are saved as floats; kMarginUnitInch above tells which unit the page's radios
// select.
inline constexpr char kMarginT[] = "marginT";
inline constexpr char kMarginL[] = "marginL";
inline constexpr char kMarginR[] = "marginR";
inline constexpr char kMarginB[] = "marginB";
// Both separators are saved as an integer character code, not as text: 47 stands for "/".
inline constexpr char kDateSeparator[] = "dateSeparator";
inline constexpr char kTimeSeparator[] = "timeSeparator";
inline constexpr char kHour24[] = "hour24";
// Read together with kYearFirst: the dialog tests yearFirst before dateDayFirst, and month first
// is both at 0.
inline constexpr char kDateDayFirst[] = "dateDayFirst";
inline constexpr char kYearFirst[] = "yearFirst";
inline constexpr char kShowTipStrings[] = "showTipStrings";
inline constexpr char kHotMenus[] = "hotMenus";
inline constexpr char kSkipNavigatorDialog[] = "skipNavigatorDialog";
inline constexpr char kCleanupVisa[] = "cleanupVisa";
inline constexpr char kReadOnlyLock[] = "readOnlyLock";
inline constexpr char kTcpEnabled[] = "server.tcp.enabled";
inline constexpr char kTcpPort[] = "server.tcp.port";
inline constexpr char kViCallsEnabled[] = "server.vi.callsEnabled";
inline constexpr char kViPropertiesEnabled[] = "server.vi.propertiesEnabled";
inline constexpr char kAppPropertiesEnabled[] = "server.app.propertiesEnabled";
inline constexpr char kTcpParanoid[] = "server.tcp.paranoid";
// This key and kViAccess hold string lists whose entries start with "+" or "-". The dialog removes
// the key when the list equals the built-in one.
inline constexpr char kTcpAccess[] = "server.tcp.access";
inline constexpr char kViAccess[] = "server.vi.access";
inline constexpr char kLibDir[] = "libdir";
inline constexpr char kTmpDir[] = "tmpdir";
inline constexpr char kDefaultDir[] = "defaultdir";
inline constexpr char kMenusDir[] = "menusDir";
inline constexpr char kViSearchPath[] = "viSearchPath";
}  // namespace prefkey
