// The built-in panel images: made at start-up from the glyph sheet, the
// built-in graphics and the panel icons of the application resource file,
// released at shut-down.
#include "controls/fpimages.h"

#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

#include "exec/exechooks.h"
#include "graphics/image.h"
#include "objects/objsupport.h"
#include "windows/wglyphs.h"

#include "controls/listbox.h"
#include "controls/picc.h"

namespace {

// The glyph sheet the glyphs are cut from; 0 while there are none.
ImageID gFPGlyphSheet = 0;

int32 *Ids(UHandle table) { return reinterpret_cast<int32 *>(*table); }

// Releases each image of the table and disposes of it.
void ReleaseTable(UHandle *table) {
    if (!*table) return;
    const int32 n = AZGetHandleSize(*table) / int32(sizeof(int32));
    for (int32 i = 0; i < n; i++)
        if (Ids(*table)[i]) IRelease(Ids(*table)[i]);
    AZDisposeHandle(*table);
    *table = nullptr;
}

// The glyph rectangles of 'nrct' 129, each checked against the sheet's
// bounds and the largest sub-image.
// Returns: mgNoErr; the resource manager's error when the list is missing;
// mgErrArg for a list that is short, holds another count than 94 or a
// rectangle that is inverted, outside the sheet or too large.
MgErr ReadGlyphRects(RsrcFileRefnum file, const Rect &sheet, Rect *out) {
    UHandle h = nullptr;
    if (MgErr err = RGet(file, kRsrcKindNRCT, kFPGlyphSheetID, &h)) {
        DBPrintf("couldn't get rList resource %ld", kFPGlyphSheetID);
        return err;
    }
    const int32 size = AZGetHandleSize(h);
    MgErr err = mgNoErr;
    if (size < int32(sizeof(FPRectListHeader))) {
        err = mgErrArg;
    } else {
        const int32 count = reinterpret_cast<const FPRectListHeader *>(*h)->count;
        if (count != kFPGlyphCount) {
            DBPrintf("glyph rectangles: %ld, not %ld", count, kFPGlyphCount);
            err = mgErrArg;
        } else if (size < int32(sizeof(FPRectListHeader) + sizeof(StoredRect) * kFPGlyphCount)) {
            err = mgErrArg;
        }
    }
    for (int32 i = 0; !err && i < kFPGlyphCount; i++) {
        const StoredRect &s = reinterpret_cast<const StoredRect *>(*h + sizeof(FPRectListHeader))[i];
        const Rect r = FromStoredRect(s);
        const bool inside = r.left >= sheet.left && r.left <= r.right && r.right <= sheet.right &&
                            r.top >= sheet.top && r.top <= r.bottom && r.bottom <= sheet.bottom;
        // A sub-image holds at most 127 pixels each way.
        if (!inside || r.right - r.left > 127 || r.bottom - r.top > 127) {
            DBPrintf("bad glyph rectangle %ld", i);
            err = mgErrArg;
        }
        out[i] = r;
    }
    RRelease(h);
    return err;
}

// The glyph sheet and the glyphs cut out of it into gFPGlyphTable.
// Returns: as InitFPImages; nothing is left made on an error.
MgErr MakeGlyphTable(RsrcFileRefnum file) {
    ImageID sheet = 0;
    MgErr err = IGet(file, kImagePixmap, kFPGlyphSheetID, &sheet, 1);
    // A sheet made whose resource was not the file's to detach still serves.
    if (!sheet) return err ? err : mgErrImageNotFound;
    Rect bounds{};
    IGetRect(sheet, &bounds);
    Rect rects[kFPGlyphCount];
    err = ReadGlyphRects(file, bounds, rects);
    UHandle table = nullptr;
    if (!err) {
        table = AZNewHClr(int32(sizeof(int32)) * kFPGlyphCount);
        if (!table) err = mgErrMemFull;
    }
    for (int32 i = 0; !err && i < kFPGlyphCount; i++) err = ICreateSubImage(sheet, &rects[i], &Ids(table)[i]);
    if (err) {
        ReleaseTable(&table);
        IRelease(sheet);
        return err;
    }
    gFPGlyphSheet = sheet;
    gFPGlyphTable = table;
    return mgNoErr;
}

// One picture-callback image per built-in graphic, in number order, into
// gFPPICCTable; one that cannot be made leaves 0.
// Returns: mgNoErr; mgErrMemFull when the table cannot be made.
MgErr MakePiccTable() {
    UHandle table = AZNewHClr(int32(sizeof(int32)) * kPiccBuiltInCount);
    if (!table) return mgErrMemFull;
    for (int32 i = 0; i < kPiccBuiltInCount; i++) {
        ImageID id = 0;
        ICreatePicc(gFPGraphicPiccs[i].proc, int32(gFPGraphicPiccs[i].style), &id);
        Ids(table)[i] = id;
    }
    gFPPICCTable = table;
    return mgNoErr;
}

// The icon families 140..168 into gFPIconTable; a missing one leaves 0.
// Returns: mgNoErr; mgErrMemFull when the table cannot be made.
MgErr MakeIconTable(RsrcFileRefnum file) {
    UHandle table = AZNewHClr(int32(sizeof(int32)) * kFPIconCount);
    if (!table) return mgErrMemFull;
    for (int32 i = 0; i < kFPIconCount; i++) {
        ImageID id = 0;
        const MgErr err = IGet(file, kImageFamily, kFPIconFirstID + i, &id, 1);
        if (!id) DBPrintf("InitFPImages got an error %ld", err);
        Ids(table)[i] = id;
    }
    gFPIconTable = table;
    return mgNoErr;
}

ImageID Glyph(int32 n) { return Ids(gFPGlyphTable)[n - kFPGlyphFirst]; }

}  // namespace

MgErr InitFPImages(void) {
    if (gFPGlyphTable) return mgNoErr;
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    if (MgErr err = MakeGlyphTable(file)) return err;
    gScrollArrows[kScrollArrowLeft] = Glyph(kFPGlyphScrollLeft);
    gScrollArrows[kScrollArrowRight] = Glyph(kFPGlyphScrollRight);
    gScrollArrows[kScrollArrowUp] = Glyph(kFPGlyphScrollUp);
    gScrollArrows[kScrollArrowDown] = Glyph(kFPGlyphScrollDown);
    MSetMenuCheck(Glyph(kFPGlyphCheckMark));
    MgErr err = MakePiccTable();
    if (!err) err = MakeIconTable(file);
    if (err) {
        UnInitFPImages();
        return err;
    }
    ListboxInitIcons(kListboxFirstIconID);
    return mgNoErr;
}

void UnInitFPImages(void) {
    ListboxDisposeIcons();
    MSetMenuCheck(0);
    memset(gScrollArrows, 0, sizeof gScrollArrows);
    ReleaseTable(&gFPIconTable);
    ReleaseTable(&gFPPICCTable);
    ReleaseTable(&gFPGlyphTable);
    if (gFPGlyphSheet) IRelease(gFPGlyphSheet);
    gFPGlyphSheet = 0;
}
