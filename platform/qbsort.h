// Generic algorithms the managers and the run-time share: the in-place
// quicksort, binary search, lists of pointers kept in handles, the string
// hash of the name tables and the process-wide pseudo-random generator.
#pragma once

#include "platform/manager.h"

// Compare functions get pointers to two elements (for BinSearch: the key and
// an element) and answer < 0, 0 or > 0.
typedef int32 (*CompareProc)(const void *a, const void *b);
typedef int32 (*CompareExProc)(const void *a, const void *b, void *context);

// A list of pointers in an AZ handle: the count, then that many items. The
// handle grows and shrinks in 16-byte steps and may hold spare room behind
// the items. The items are native pointers, so they start at
// offsetof(ObjList, items), not right behind the count.
struct ObjList {
    int32 count;
    void *items[1];
};
typedef ObjList **HObjList;

extern "C" {
// Sorts count elements of size bytes at base in place with compare. Not
// stable: equal elements end up in any order. Allocates nothing and does not
// recurse.
void QSort(void *base, int32 count, int32 size, CompareProc compare);
// The same, compare receiving context as its third argument.
void QSortEx(void *base, int32 count, int32 size, CompareExProc compare, void *context);

// Looks key up in count sorted elements of size bytes at base; compare gets
// (key, element). Returns the index of a matching element, or -1 - position
// where position is the index at which the key would be inserted.
int32 BinSearch(const void *base, int32 count, int32 size, const void *key, CompareProc compare);

// Orders two int32 values (pointers to them) ascending: < 0, 0 or > 0.
int32 CmpInt32(const void *a, const void *b);

// A null list given to the list routines is a broken invariant: reported,
// and the routine does nothing (null, -1 or false).

// Inserts item before position index (limited to 0..count), growing the
// handle by 16 bytes when it has no room.
// Returns: mgNoErr; mgErrArg for a null list; mgErrMemFull when the handle
// cannot grow, the list then unchanged.
MgErr HObjListInsert(HObjList list, void *item, int32 index);
// Removes and returns the item at index (limited to 0..count - 1); null for an
// empty list. The freed slot is cleared and the handle may shrink by one
// 16-byte step.
void *HObjListDelete(HObjList list, int32 index);
// Index of the last occurrence of item, or -1.
int32 HObjListSearch(HObjList list, const void *item);
// Deletes the last occurrence of item; true when there was one.
bool HObjListSearchDelete(HObjList list, const void *item);
// Moves the last occurrence of item to the front, the items before it moving
// up one place. False when the item is already first or is not in the list
// (which also prints a debug line).
bool HObjListBringToFront(HObjList list, const void *item);
// Removes the null items, keeping the order of the others, and shrinks the
// handle to what it needs (rounded up to 16 bytes) when that is smaller.
void HCompactObjList(HObjList list);

// The name tables' string hash of a Pascal string, at most 28 bits; 0 for a
// null or empty string. With upperCase the hash is that of the upper-cased
// text.
uint32 Hash32(ConstPStr s, bool upperCase);

// Stores the next pseudo-random number, 0 <= x < 1, at x. Any thread.
void RandomGen(float64 *x);
// Seeds the generator from the millisecond clock and creates its mutex (once;
// a later call only reseeds). Returns the mutex creation's error. The last
// step of InitSupport.
MgErr SeedRandomGen(void);
// Destroys the generator's mutex (SupportFinish) and returns the result.
MgErr DisposeRandomGen(void);
}
