// The tag list: the one global list of tag names that Tag controls offer as
// their values and check their text against. VIs install it through the
// run-time table from execution threads; the user-interface thread reads it
// to draw tag menus. One mutex guards every read and write.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbthread.h"

// One entry of a tag list: the name as a handle of an LStr (an AZ handle in
// the global list, a DS handle in a list given to InstallTagList) and a flag
// byte, non-zero for a tag shown with a mark.
struct TagEntry {
    HandleSlot name;
    uint8 flag;
    uint8 unused[3];
};
static_assert(sizeof(TagEntry) == 8);

// A tag list in a handle: an int32 count, then count entries.
constexpr int32 kTagListHeaderSize = 4;
// The size of the empty global list.
constexpr int32 kEmptyTagListSize = 12;
// The glyph GetTagDataProc gives for a flagged entry.
constexpr int32 kTagMarkGlyph = 33;

extern "C" {
// The global tag list (an AZ handle; null before InitTags) and its mutex.
// The handle stays the same from InitTags on: Tag controls keep it.
extern UHandle gTagList;
extern ThMutex gTagListMutex;

// Creates the mutex and installs an empty list (keeping the handle of an
// earlier start-up). Returns: mgNoErr; mgErrMemFull.
MgErr InitTags(void);
// Destroys the mutex; the list itself stays.
void UnInitTags(void);

// Makes the global list a copy of list (a DS handle of a tag list whose names
// are LStr DS handles; null: the empty list), reusing the name handles it
// holds, and then has every Tag control redrawn (gTypesHooks).
// Returns: mgNoErr; mgErrArg when list's count or a name does not fit its
// handle (the global list is then unchanged); mgErrMemFull when memory runs
// out, the global list then being left empty, in the same handle.
MgErr InstallTagList(UHandle list);
// 1 when the LStr in s (null: the empty string) equals a tag name, ignoring
// case; else 0.
int32 StringInTagList(LStrHandle s);
// The same for the long string at s (null: the empty string).
int32 LStrInTagList(const LStr *s);
// The item-data callback of Tag controls, reading list (the global list that
// the control keeps); the heap and the control are not read. index < 0: returns the number of tags. index at or
// above the count, or a null list: *text and *glyph 0, returns 0. Otherwise
// *text is the address of a copy of the entry's name, *glyph kTagMarkGlyph
// for a flagged entry, else 0, and it returns the name's length.
// The copy is taken under the tag-list mutex, so a list installed meanwhile
// from another thread does no harm; it belongs to the calling thread and stays
// valid until that thread's next call. text and glyph may be null.
int32 GetTagDataProc(ObjHeap heap, int32 control, UHandle list, const uint8 **text, int32 *glyph, int32 index);
}
