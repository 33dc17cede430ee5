// Image entries made for the tests of the drawable tables, the port and the
// window layer: a pixmap image around a given X pixmap (a fake number, or a
// pixmap of the test's own, which the image then owns and frees when it is
// released with a display open), a cursor image around an X cursor, an
// icon family made from rows in memory, and a print record holding a page
// rectangle.
#pragma once

#include <cstring>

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

// A 32 x 32 icon image of the kind (kImageICON, kImageICNMask: 32 rows of 4
// bytes, 1 = black or opaque; kImageIcl8: 32 rows of 32 bytes) owning a copy
// of data; 0 when the table or memory runs out.
inline ImageID TestIconImage(int16 kind, const uint8 *data) {
    const int32 size = kind == kImageIcl8 ? kIcl8DataSize : kIconDataSize;
    const ImageID id = AllocateImage();
    if (!id) return 0;
    UHandle h = AZNewHandle(size);
    if (!h) {
        DeallocateImage(id);
        return 0;
    }
    memcpy(*h, data, size_t(size));
    ImageEntry *e = IEntry(id);
    e->flags = kImageOwnsData;
    e->kind = kind;
    e->word[0] = reinterpret_cast<uintptr_t>(h);
    e->word[1] = e->word[2] = e->word[3] = 0;
    return id;
}

// An icon family of the 'ICON' rows and, unless mask is null, the mask rows
// (32 rows of 4 bytes each); 0 when the table or memory runs out.
inline ImageID TestIconFamily(const uint8 *icon, const uint8 *mask) {
    const ImageID family = AllocateImage();
    if (!family) return 0;
    ImageEntry *e = IEntry(family);
    e->flags = 0;
    e->kind = kImageFamily;
    e->word[0] = e->word[1] = e->word[2] = e->word[3] = 0;
    const ImageID iconId = TestIconImage(kImageICON, icon);
    const ImageID maskId = mask ? TestIconImage(kImageICNMask, mask) : 0;
    e = IEntry(family);
    e->word[0] = uintptr_t(iconId);
    e->word[3] = uintptr_t(maskId);
    return family;
}

// 32 rows of 4 bytes with the bits of rows top..bottom - 1, columns
// left..right - 1 set (the leftmost pixel in the most significant bit).
inline void TestIconRows(uint8 *rows, int top, int left, int bottom, int right) {
    memset(rows, 0, kIconDataSize);
    for (int v = top; v < bottom; v++)
        for (int h = left; h < right; h++) rows[v * 4 + h / 8] |= uint8(0x80 >> (h % 8));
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
