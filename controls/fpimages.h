// The built-in panel images, made once at start-up: the glyphs cut out of
// the glyph sheet, the picture-callback images of the built-in graphics and
// the panel icons, kept in the tables of objects/objsupport.h; the
// scroll-bar arrows and the menu check mark come from the glyphs. Called by
// the application's start-up and shut-down (shell/appinit.cpp).
#pragma once

#include "platform/manager.h"
#include "platform/bigendian.h"

#include "types/storedrecords.h"

// The resources the images come from, in the application resource file.
constexpr int32 kFPGlyphSheetID = 129;  // 'BMAP' the sheet, 'nrct' its rectangles
constexpr uint32 kRsrcKindNRCT = FourCC("nrct");
constexpr int32 kFPIconFirstID = 140;   // icon families 140..168
constexpr int32 kFPGlyphCount = 94;
constexpr int32 kFPIconCount = 29;

// 'nrct': a be16 count, then that many rectangles.
struct FPRectListHeader {
    be16 count;
};
static_assert(sizeof(FPRectListHeader) == 2 && sizeof(StoredRect) == 8);

// The built-in glyphs that the window layer's controls draw.
constexpr int32 kFPGlyphCheckMark = 2019;
constexpr int32 kFPGlyphScrollUp = 2049, kFPGlyphScrollDown = 2050, kFPGlyphScrollLeft = 2051,
                kFPGlyphScrollRight = 2052;

extern "C" {
// Makes the built-in images, in this order: gFPGlyphTable, the 94
// sub-images of 'BMAP' 129 cut by the rectangles of 'nrct' 129; the
// scroll-bar arrows (gScrollArrows) and the menu check mark from glyphs
// 2051, 2052, 2049, 2050 and 2019; gFPPICCTable, one picture-callback image
// per built-in graphic (an image that cannot be made stays 0); gFPIconTable,
// the icon families 140..168 (a missing one prints "InitFPImages got an
// error %ld" and stays 0); then the listbox's custom symbols
// (ListboxInitIcons, its answer not checked).
// Returns: mgNoErr; for a glyph sheet that is missing or malformed — no
// 'nrct' ("couldn't get rList resource %ld"), a count other than 94, a
// rectangle outside the sheet or larger than a sub-image holds, a list or
// sheet shorter than it says — the resource or image manager's error or
// mgErrArg; mgErrMemFull. On an error nothing is left made.
MgErr InitFPImages(void);
// Releases every image InitFPImages made, disposes of the tables and
// clears the arrows and the check mark. Nothing when none were made.
void UnInitFPImages(void);
}
