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
// Results of TrackSelLabelMenu.
constexpr int32 kSelLabelTrackRevert = 0x1;   // Escape: the owner's value comes back
constexpr int32 kSelLabelTrackKeyLeft = 0x2;  // a key was posted back to the panel
constexpr int32 kSelLabelTrackEnter = 0x4;    // Enter accepted the label's text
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
// with selectAll the label's text is selected first) and tracks it
// (TrackSelLabelMenu). Returns: a chosen item shown in the label, with the
// label's update reply and 0x40 (commit the text into the owner's value);
// nothing chosen, kReplySelLabelValue after Escape (the owner shows its
// value again, RevertSelLabel), 0 after Enter (the label's entry committed
// the text already), else 0x40.
// Side effects: ends the panel's text editing unless the menu left a key
// (Tab) to the panel.
int32 DoSelLabelMenu(ObjHeap heap, int32 label, int32 initial, int32 selectAll);
// Opens the built item menu beside ownerRect (the panel's coordinates) with
// item initial (1-based) current and tracks it while the label keeps the
// keyboard: Up, Down, Page Up and Page Down move through the items and show
// each in the label (selected whole, marked edited); other keys go to the
// label through the panel's window, after which the menu moves to the item
// that best matches the label's text; Escape, Enter, Tab (posted back to the
// event queue, as are the shortcuts of the window's menu bar but Cut, Copy
// and Paste) and a click outside end it. *chosenMenu and *chosenItem
// receive the item chosen with the mouse (0 for none).
// Returns: the or of kSelLabelTrackRevert (Escape), kSelLabelTrackKeyLeft
// (a key left to the panel) and kSelLabelTrackEnter (accepted with Enter).
// Side effects: tracking is restarted for the menu and ended after it; the
// menu is closed; a click that ended it outside the menu is passed on.
int32 TrackSelLabelMenu(ObjHeap heap, int32 label, MenuHandle menu, const Rect *ownerRect, int32 *chosenMenu,
                        int32 *chosenItem, int32 initial);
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
