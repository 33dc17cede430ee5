// The Tag control's record (a String whose text part is a selection label)
// with the owner record its selection label reads, the item callbacks such
// owners name by a 32-bit id, and the Tag's load method, which hands the
// control the global tag list and its callback. Used by the class registry
// and by the controls that draw tags and offer their items.
#pragma once

#include <cstddef>

#include "objects/fpobject.h"
#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// The source of a selection label's items: for index -1 the number of items;
// otherwise the length of item index, its text's address in *text and its
// glyph code (0 none, 1..36 a listbox symbol) in *glyph. userData is the
// owner record's.
typedef int32 (*SelLabelItemProc)(ObjHeap heap, int32 owner, UHandle userData, const uint8 **text, int32 *glyph,
                                  int32 index);

// What a selection label's owner keeps for it: its options and state, the
// user data handed to the item callback and the callback's id (never an
// address, so that the record keeps its stored size).
struct SelLabelOwnerRec {
    ube32 flags;               // kSLabOwner... bits
    beHandleSlot userData;     // a Tag's: the global tag list
    ube32 itemProc;            // id of the item callback (SLabItemProcOf); 0 none
};
static_assert(sizeof(SelLabelOwnerRec) == 12 && alignof(SelLabelOwnerRec) == 1);

// Owner options (kept in the file) and state (transient).
constexpr uint32 kSLabOwnerNaturalHeight = 0x01;
constexpr uint32 kSLabOwnerTypeAhead = 0x04;
constexpr uint32 kSLabOwnerCaseSensitive = 0x08;
constexpr uint32 kSLabOwnerAllowUndefined = 0x10;
constexpr uint32 kSLabOwnerCompletionShown = 0x20;
constexpr uint32 kSLabOwnerClickInText = 0x40;

// A Tag (class 148): a String's data display words, then the owner record of
// its text part (part 11, a selection label), which its pop-up part (79)
// opens.
struct TagRec {
    DDORec ddo;
    SelLabelOwnerRec owner;
};
static_assert(sizeof(TagRec) == 52 && alignof(TagRec) == 1);
static_assert(offsetof(TagRec, owner) == 40 && offsetof(TagRec, owner.userData) == 44 &&
              offsetof(TagRec, owner.itemProc) == 48);

extern "C" {
// The id of proc in the fixed table of item callbacks; 0 for null and for a
// callback the table does not hold.
uint32 SLabItemProcID(SelLabelItemProc proc);
// The callback an id names; null for 0 and for an id outside the table.
SelLabelItemProc SLabItemProcOf(uint32 id);

// The Tag's load method: clears the owner record's list and callback words,
// runs the data display object's load, then the control keeps the global
// tag list (gTagList) and the id of GetTagDataProc in its owner record.
// Returns: mgNoErr; the description's error (the two words then 0).
int32 StdTagOLoadMethod(ObjHeap heap, int32 object);
}
