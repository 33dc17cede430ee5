// The font manager: small integer font numbers (FontId) for fonts named by a
// family or an X font name with a size, style and weight, kept in one
// reference-counted table, the X fonts behind them and the measuring of text.
// Text records, menus, panel objects, stored fonts and PostScript output use
// it; it runs on the user-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

// A font number: an index into gFtab.
typedef int32 FontId;

// Style bits of a font entry. The low five are the text styles a caller may
// ask for; the others are the manager's own.
enum : int32 {
    kFontStyleStrike = 0x1,
    kFontStyleItalic = 0x2,
    kFontStyleUnderline = 0x4,
    kFontStyleOutline = 0x8,
    kFontStyleFifth = 0x10,
    kFontStyleTextMask = 0x1f,
    kFontStyleScaled = 0x1000,    // made by TScaleFont
    kFontStyleFallback = 0x4000,  // the X font "fixed" stands in
    kFontStyleNoWidths = 0x8000,  // no width table; X font freed at count 0
    kFontStyleKept = 0x901f,      // the bits of a request that are kept
    kFontStyleCompared = 0x101f,  // the bits TFontCompare and TModifyFont use
};

// The weight of a bold font; weights are pinned to -1000 ... 1000.
constexpr int32 kFontWeightBold = 1000;

// Flags of a font entry.
enum : int16 {
    kFontMultiByte = 1,     // multi-byte characters (never on this system)
    kFontWidthTable = 2,    // 256 one-byte widths follow the name
    kFontDigitsEven = 4,    // "0"-"9", "A"-"F" and space have one width
};

// One slot of gFtab. A slot with a null name is free. The X font is kept
// untyped so that Xlib's macros stay out of this header.
struct FontEntry {
    UHandle name;          // Pascal string as requested; width table after it
    int32 refCount;        // 0: unreferenced but still loaded
    void *xfont;           // the loaded X font (an XFontStruct *)
    int16 size;            // points at the screen's resolution
    int16 style;           // kFontStyle* bits
    int16 weight;          // -1000 ... 1000
    int16 ascent;
    int16 descent;
    int16 leading;         // 0 when created
    int16 fixedWidth;      // width of every character, or 0
    int16 flags;           // kFontMultiByte, kFontWidthTable, kFontDigitsEven
};

// Bits of gTextStatus, the status of the last font or text call.
enum : int32 {
    kTextStatusStdKept = 0x1,        // a standard font was kept alive
    kTextStatusNoResource = 0x2,     // a text resource is missing
    kTextStatusFallback = 0x4,       // a fallback font was used
    kTextStatusNameDiffers = 0x8,    // a stored font name differs
    kTextStatusBadFont = 0x10,       // invalid font number or reference count
    kTextStatusMetrics = 0x20,       // stored font metrics differ
    kTextStatusConvert = 0x40,       // a stored text run needs conversion
};

// Flags of TModifyFont and MergeFont: which aspects to take from the
// arguments (or the model).
enum : int32 {
    kFontModName = 0x1,        // take the given name
    kFontModStyleAdd = 0x2,    // add the style bits
    kFontModSize = 0x4,        // replace the size
    kFontModWeight = 0x8,      // replace the weight
    kFontModSizeAdd = 0x10,    // add to the size (at least 2)
    kFontModToggle = 0x20,     // with kFontModStyleAdd: toggle the bits
    kFontModWeightAdd = 0x40,  // add to the weight
    kFontModStyle = 0x80,      // replace the style
    kFontModAll = 0x8d,        // name, size, weight and style
};

// The aspects TFontCompare reports.
enum : uint32 {
    kFontCmpName = 0x1,
    kFontCmpSize = 0x4,
    kFontCmpWeight = 0x8,
    kFontCmpStyle = 0x80,
};

extern "C" {
// The font table (an AZ handle of FontEntry, null outside TXInitFonts ..
// TXFinishFonts) and the number of its slots in use.
extern UHandle gFtab;
extern int32 gFcnt;
// The status of the last font or text call (kTextStatus* bits).
extern int32 gTextStatus;
// The application font at weight 1000, and "*-Courier" at the application
// font's size.
extern FontId gBoldAppFont;
extern FontId gMonoFont;
// Non-zero: no width tables; every width is asked of the X server.
extern int32 gUseNativeFontSizing;

// Builds the font list, the table and the three standard fonts ("0"
// application, "1" system, "2" dialog) from their defaults and the
// preferences "appFont", "systemFont" and "dialogFont", then gBoldAppFont
// and gMonoFont. Needs the display.
// Returns: mgNoErr; mgErrArg without a display; mgErrMemFull when the font
// list or the table cannot be had.
// Side effects: fills the three fonts of gMGConfigDefaults and
// gMGConfigSettings.
MgErr TXInitFonts(void);
// Releases every font and frees the table.
void TXFinishFonts(void);

// The font for the name (a Pascal string: "0", "1", "2", a family such as
// "*-helvetica" or an X font name), size in points, style and weight, with
// one reference added. Size 0 with an X font name reads the size from the
// name. A font the server cannot give is replaced by "fixed"
// (kTextStatusFallback, reported on every later match).
FontId TNewFont(ConstPStr name, int32 size, int32 style, int32 weight);
// Releases one reference. The standard fonts keep their last one
// (kTextStatusStdKept); an invalid number is kTextStatusBadFont.
void TDisposeFont(FontId font);
// A new font derived from font by the kFontMod* flags (font's own reference
// is kept).
FontId TModifyFont(FontId font, ConstPStr name, int32 size, int32 style, int32 weight, int32 flags);
// The font that old becomes when the aspects of model chosen by flags are
// applied to it; commonStyle >= 1 keeps the style bits common to both.
// Side effects: releases old.
FontId MergeFont(FontId old, FontId model, int32 flags, int32 commonStyle);
// The font scaled by the ratio of the heights of to and from (a new
// reference); the same font when the heights are equal or from is empty.
FontId TScaleFont(FontId font, const Rect *from, const Rect *to);

// Describes the font (each output may be null; style has its low five bits
// only). Returns font. An invalid font gives an empty name and
// kTextStatusBadFont.
FontId TGetFontInfo(FontId font, PStr name, int16 *size, int16 *style, int16 *weight);
// Returns: 0 with the metrics; 1 and kTextStatusBadFont for an invalid font.
int32 TGetFontSizes(FontId font, int16 *ascent, int16 *descent, int16 *leading);
// The family as the server spells it (the X font's FAMILY_NAME), empty when
// the font has none; "*" for an invalid font.
void TGetRealFontName(FontId font, PStr out);
// The full X font name the best-match search gives for the font's family,
// size, style and weight; empty when nothing matches.
void TGetXFontName(FontId font, PStr out);
// The kFontCmp* aspects among flags in which a and b differ; 0 for equal
// ids; -1 and kTextStatusBadFont when either is invalid.
int32 TFontCompare(FontId a, FontId b, uint32 flags);
// out[0] the line height and out[1] the pixel width of len bytes of text.
void TTextSize(const char *text, int32 len, FontId font, int16 out[2]);
// kind 3; singleByte 1 (no multi-byte fonts here).
void TGetCharSetInfo(FontId font, int32 *kind, int32 *singleByte);
// The offset of the next and the previous character (0 stays 0).
int32 TNextChar(const uint8 *text, int32 offset, FontId font);
int32 TPrevChar(const uint8 *text, int32 offset, FontId font);
// A new AZ pointer holding len bytes of text with every tab and NUL made a
// space; null when memory is short. The caller frees it with AZDisposePtr.
UPtr CleanStrPrepare(const char *text, int32 len);

// True when font names a slot in use.
bool TFontValid(FontId font);
// The entry of a font in use, null for an invalid one; valid until the
// table next changes.
FontEntry *TFontEntry(FontId font);
// Registers the font manager as the platform's font services (new font,
// font description, next character).
void TInstallFontHooks(void);
// The 256 one-byte widths TTextSize sums for the font's texts, for callers
// that measure many texts in one font; null when TTextSize measures another
// way (a fixed width, native sizing, no table, an invalid font). Valid until
// the font table next changes.
const uint8 *TWidthTable(FontId font);
}

// The same font with one more reference (TModifyFont changing nothing);
// release it with TDisposeFont.
inline FontId TFontAddRef(FontId font) { return TModifyFont(font, nullptr, 0, 0, 0, 0); }
