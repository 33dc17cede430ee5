// Selection labels: a label that shows one string of the list its owner
// offers (a Tag's text part shows the tag list), opens the list as a menu
// on the arrow keys and the owner's menu button, and completes typed text
// against the list. The class SelLabel is a Label whose Doit this file
// gives; the owner keeps the options and the item callback in its
// SelLabelOwnerRec (objects/tagowner.h). Registered by GraphInstallServices.
#pragma once

#include "objects/actionrec.h"
#include "objects/objpath.h"
#include "objects/tagowner.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "windows/menu.h"

// The label's flag: its text was edited since it last showed the owner's
// value.
constexpr uint32 kSelLabelEdited = 0x20000000;
// The label's flag that lets Up and Down open its menu.
constexpr uint32 kSelLabelArrowsOpenMenu = 0x2;
// Words of a SelLabel beyond the Label's: the rows its menu shows at once
// (int32) and the menu's width in pixels (int32; 0: at least the owner's
// frame).
constexpr int32 kSelLabelMenuRowsAt = 40;
constexpr int32 kSelLabelMenuWidthAt = 44;

extern "C" {
// The owner record of the label's owner (owner 0: the label's own owner),
// as the owner's data pointer hands it; null when the owner has none. The
// record lives in the heap: re-read it after anything that may allocate.
SelLabelOwnerRec *SLabOwnerData(ObjHeap heap, int32 label, int32 owner);
// The number of items the owner offers (label 0: the owner's text part);
// 0 without a callback.
int32 SLabOwnerGetNumItems(ObjHeap heap, int32 owner, int32 label);
// Matches length bytes of text against the owner's items in order: the
// first item with the longest common prefix wins, and the first that starts
// with the whole text ends the search (case-sensitive with owner flag
// 0x08). *best, *bestLength and *bestIndex (each may be null) receive its
// text (valid until the callback is asked again), length and index (null,
// 0, -1 when none shares a first character).
// Returns: the length of the longest match.
int32 GetMatchingString(ObjHeap heap, int32 label, const uint8 *text, int32 length, const uint8 **best,
                        int32 *bestLength, int32 *bestIndex);
// The index of the item that best matches the label's whole text; 0 when
// none matches.
int32 GetSelLabelStrIdx(ObjHeap heap, int32 label);
// A new list menu of the owner's items under a free menu id (*menuID; the
// caller releases it): each item's text literally, at most 253 bytes, line
// feeds and tabs made blanks, with the listbox symbol of its glyph. Returns
// null (no id kept) when no id or memory is left.
MenuHandle BuildSelLabelMenu(ObjHeap heap, int32 owner, int32 *menuID);
// Pops the item menu up under the owner's frame at item initial (0-based;
// with selectAll the label's text is selected first) and takes the choice:
// the label shows the chosen item. Returns: 0x40 (commit the text into the
// owner's value), with the label's update reply when an item was chosen.
// Side effects: ends the panel's text editing.
int32 DoSelLabelMenu(ObjHeap heap, int32 label, int32 initial, int32 selectAll);
// Clears the label's edited flag. Returns: kReplySelLabelValue, which makes
// the owner show its value in the label again.
int32 RevertSelLabel(ObjHeap heap, int32 label);
// The Doit method (slot 8): the Label's, then type-ahead on typed text
// (Escape reverts), Up and Down open the item menu. Without a path the
// owner hands on a key its text already took, or (a track action of part
// 79) the press of its menu button, which opens the menu. Returns: the
// reply.
int32 SelLabelODoitMethod(ObjHeap heap, int32 label, PathSeg *seg, int32 action, ActionRec *rec);
}

// The number of leading bytes, up to the shorter length, in which the two
// texts agree (in lower case unless caseSensitive).
int32 MatchPrefixLen(const uint8 *a, int32 aLength, const uint8 *b, int32 bLength, bool caseSensitive);

// Registers the Doit method and the item count of the controls' drawing.
void SelLabelInstallServices(void);
