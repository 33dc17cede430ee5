// Image entries made for the tests of the drawable tables, the port and the
// window layer: a pixmap image around a given X pixmap (a fake number, or a
// pixmap of the test's own, which the image then owns and frees when it is
// released with a display open), a cursor image around an X cursor, and a
// print record holding a page rectangle.
#pragma once

#include "graphics/image.h"
#include "platform/qbmemory.h"

// A pixmap image of rectangle r and depth over pixmap; 0 when the table or
// memory runs out.
inline ImageID TestPixmapImage(const Rect &r, int32 depth, unsigned long pixmap) {
    const ImageID id = AllocateImage();
    if (!id) return 0;
    UHandle info = AZNewHClr(int32(sizeof(PixmapInfo)));
    if (!info) {
        DeallocateImage(id);
        return 0;
    }
    PixmapInfo *pi = reinterpret_cast<PixmapInfo *>(*info);
    pi->rect = r;
    pi->depth = depth;
    ImageEntry *e = IEntry(id);
    e->flags = kImageOwnsData;
    e->kind = kImagePixmap;
    e->word[0] = reinterpret_cast<uintptr_t>(info);
    e->word[1] = pixmap;
    return id;
}

// A cursor image over the X cursor, which the image then owns, with a
// cleared 68-byte 'CURS' record as its data; 0 when the table or memory
// runs out.
inline ImageID TestCursorImage(unsigned long cursor) {
    const ImageID id = AllocateImage();
    if (!id) return 0;
    UHandle data = AZNewHClr(68);
    if (!data) {
        DeallocateImage(id);
        return 0;
    }
    ImageEntry *e = IEntry(id);
    e->flags = kImageOwnsData;
    e->kind = kImageCursor;
    e->word[0] = reinterpret_cast<uintptr_t>(data);
    e->word[1] = cursor;
    return id;
}

// A 152-byte print record whose page rectangle is page; the caller disposes
// it.
inline UHandle TestPrintRecord(const Rect &page) {
    UHandle h = AZNewHClr(152);
    if (!h) return nullptr;
    const int16 v[4] = {page.top, page.left, page.bottom, page.right};
    for (int i = 0; i < 4; i++) {
        (*h)[kPrintRecordPageRect + 2 * i] = uint8(uint16(v[i]) >> 8);
        (*h)[kPrintRecordPageRect + 2 * i + 1] = uint8(v[i]);
    }
    return h;
}
