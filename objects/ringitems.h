// Ring items and pictures: inserting, removing, clearing and copying the
// items of a ring (class 87), keeping its texts part, its pictures part and
// its item values in step, and the re-sizing of the pictures part that adds
// or removes a picture record. Used by the init, copy, doit and property
// methods of rings.
#pragma once

#include <cstddef>

#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"

// A ring's pictures part is a BigMultiCosmetic (objects/fpobject.h): its
// image word is a copy of the word of the picture on show, and each picture
// record is a BigMultiFrame whose image the pictures part owns. The ring's
// item-value table (a native 1-D uint32 array handle) lies at the data-space
// offset kRingItemTableAt; bit 0x1 of an item's word disables the item.
constexpr uint32 kRingItemDisabled = 0x1;

extern "C" {
// The number of strings of a ring's text list (a CPStr list): its count,
// cut to the strings that lie wholly inside the handle; 0 for no list or a
// negative count.
int32 RingTextCount(CPStrHandle list);
// The address of the ring's item-table handle slot (a native 4-byte handle)
// in its VI's data space; null without private data.
UPtr GetRingData(ObjHeap heap, int32 ring);
// Inserts (insert non-zero) a 0 entry at index pinned to 0..n, or deletes
// the entry at index pinned to 0..n-1, of the ring's n item values.
// Returns: the index used; -1 without an item table, for a table of no
// entry to delete, or when the table cannot change size.
int32 RingItemAddDelete(ObjHeap heap, int32 ring, int32 index, int32 insert);

// Inserts an item at index (negative: 0; beyond the end: appended): text
// (null: the empty string) into the texts part, a picture record (pict, or
// null for an empty one centred on the ring's content area) into the
// pictures part, and a value entry, with kRingItemDisabled when disabled.
// A ring with neither texts nor pictures is a broken invariant.
// Returns: 0; the text list's memory error; 2 when the pictures part cannot
// grow (the texts then as they were) or the value table cannot grow.
int32 StdRingInsertItem(ObjHeap heap, int32 ring, ConstPStr text, const BigMultiFrame *pict, int32 index,
                        int32 disabled);
// Removes the item at index (negative: 0; beyond the end: the last) from
// the texts, the pictures (releasing its image) and the values.
// Returns: 0; 2 when the smaller pictures part cannot be made (nothing
// removed).
int32 StdRingRemoveItem(ObjHeap heap, int32 ring, int32 index);
// Removes every item. Returns: 0; the text list's memory error (nothing
// else removed); 2 when a picture or a value cannot be removed.
int32 StdRingClearItems(ObjHeap heap, int32 ring);
// Replaces the destination's items by copies of the source's: texts when
// both rings have texts, pictures (each copy holding its image too) when
// both have pictures; nothing (0) when neither. The source's texts and
// pictures counts must agree (a broken invariant otherwise).
// Returns: 0; the first error of clearing or inserting.
int32 StdRingCopyAllItems(ObjHeap srcHeap, int32 srcRing, ObjHeap dstHeap, int32 dstRing);

// Re-makes the pictures part *part of ring 20 bytes larger with a new
// record at index (appended when at or beyond the count) copied from its
// neighbour, without image and on show, centred on the ring's content area
// (part 28, which must exist); the ring's parts list names the new object.
// Returns: 0; 2 when the larger object cannot be made (*part and the ring
// then unchanged). The heap may move.
int32 AddPict(ObjHeap heap, int32 ring, int32 *part, int32 index);
// Re-makes *part 20 bytes smaller without record index (below the count),
// releasing its image; the picture on show stays unless it was past the
// new last one, which then is on show.
// Returns: CalcImmDraw of the new part (1 or 0); 2 when the smaller object
// cannot be made (*part and the ring then unchanged). The heap may move.
int32 RemovePict(ObjHeap heap, int32 ring, int32 *part, int32 index);
// Centres picture record index of part on pt: a record with an image moves
// its bounds (telling the image), one without becomes the empty rectangle
// at pt. The picture on show gives the part its bounds.
void SetPictRect(ObjHeap heap, int32 part, int32 index, const Point *pt);
}
