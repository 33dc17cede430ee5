// Dialog items: the values and button texts of a dialog's items, the rows
// of its listboxes, the entries of its rings and whether an item is shown,
// enabled or greyed, all by item number. Used by the alerts, the dialogs of
// the shell, compiled VIs (run-time routines) and external code (by name).
// User-interface thread only.
#pragma once

#include <cstdint>

#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "shell/dialog.h"

// The type of a value handed to DlgSetCtrlVal and DlgGetCtrlVal. Any other
// code 1..30 is a number of that type code (with 0x10 cleared: the
// enumerations and the numbers with units read as their plain numbers).
enum DlgValueType : int32 {
    kDlgValBoolean = 0x21,  // a Boolean byte
    kDlgValLStr = 0x30,     // the address of a string handle (reading: of an AZ handle)
    kDlgValCStr = 0x34,     // a C string
    kDlgValPStr = 0x35,     // a Pascal string
    kDlgValStr37 = 0x37,    // a value of the string-like code 0x37
    kDlgValInt32 = 3,
};
// What DlgSetCtrlVal answers when the value could not be stored.
constexpr int32 kDlgSetFailed = 0x10;
// DlgRingInsertItem's position that appends.
constexpr int32 kDlgRingAppend = 0x7FFFFFFF;

// An item's enable state (DlgGrayControl).
enum : int32 { kDlgEnabled = 0, kDlgDisabled = 1, kDlgGreyed = 2 };

extern "C" {
// ---- Values and texts ----

// Stores the value in the item (a string item for the text types), shows it
// when the dialog has a window, and re-lays out a string item whose text
// part sizes itself to its text.
// Returns: the display's reply bits (0x20000 added when the item was
// re-laid out); kDlgSetFailed when the text could not be resized (the old
// one kept) or the value not converted.
int32 DlgSetCtrlVal(Dlg dlg, int32 item, int32 type, const void *value);
// Reads the item's value into dst: 0x35 a Pascal string and 0x34 a C
// string, each cut at 255 characters (dst must hold 256 bytes); 0x30 the
// AZ handle at dst (made when null) resized to the text as a long string;
// any other type converted into the caller's value.
// Returns: mgNoErr; the conversion's or the resize's error.
MgErr DlgGetCtrlVal(Dlg dlg, int32 item, int32 type, void *dst);
// Replaces all four texts of a Boolean item by text, unless its first text
// is text already; the item is re-laid out when its text changed size.
void DlgSetBoolText(Dlg dlg, int32 item, ConstPStr text);
// Replaces the item's description by itself formatted with the ring's
// entries joined by sep (the description's counted-string directive takes
// them). An item without ring texts is left alone.
// Returns: mgNoErr; mgErrMemFull or the resize's error, the old description
// kept.
MgErr DlgSetRingDescription(Dlg dlg, int32 item, const char *sep);

// ---- Item state and geometry ----

void DlgHideControl(Dlg dlg, int32 item);
void DlgShowControl(Dlg dlg, int32 item);
// Sets the enable state 0..2 (any other value, or the state it has:
// nothing); redraws only when greyed before or after.
void DlgGrayControl(Dlg dlg, int32 item, int32 state);
// The item's text cannot (on non-zero) or can be selected.
void DlgDisableTextSelection(Dlg dlg, int32 item, int32 on);
// Moves the item by offset (v, h), redrawing its old and new area.
void DlgMoveControl(Dlg dlg, int32 item, Point offset);
void DlgGetItemRect(Dlg dlg, int32 item, Rect *r, int32 kind);
// Redraws the item when the window is visible and the item shown.
void DlgRefresh(Dlg dlg, int32 item);

// ---- Listbox rows (0-based) ----

int32 DlgGetNumListItems(Dlg dlg, int32 item);
// *text gets the text handle of row clamped into the list (null for an
// empty list). Returns: 1 when row was in the list, else 0.
int32 DlgGetListItem(Dlg dlg, int32 item, int32 row, UHandle *text);
// Inserts a row at position (negative or beyond the end: appended); a row
// whose text cannot be allocated is left without text.
void DlgInsertListItem(Dlg dlg, int32 item, int32 position, ConstPStr text, int32 glyph);
void DlgInsertIndentedListItem(Dlg dlg, int32 item, int32 position, ConstPStr text, int32 glyph, int32 indent);
// Replaces every row by the texts of list, with the glyphs (null: 0); each
// row keeps its indent. A row whose text cannot be made is left without.
void DlgReplaceList(Dlg dlg, int32 item, const CPStr *list, const int32 *glyphs);
// Replaces one row (beyond the end: the last; negative: nothing).
void DlgReplaceListItem(Dlg dlg, int32 item, int32 row, ConstPStr text, int32 glyph);
void DlgReplaceIndentedListItem(Dlg dlg, int32 item, int32 row, ConstPStr text, int32 glyph, int32 indent);
// Deletes one row (beyond the end: the last; negative: nothing); all rows.
void DlgDeleteListItem(Dlg dlg, int32 item, int32 row);
void DlgDeleteList(Dlg dlg, int32 item);
int32 DlgGetListItemGlyph(Dlg dlg, int32 item, int32 row);
void DlgSetListItemGlyph(Dlg dlg, int32 item, int32 row, int32 glyph);
int32 DlgGetListItemIndent(Dlg dlg, int32 item, int32 row);
void DlgSetListItemIndent(Dlg dlg, int32 item, int32 row, int32 indent);
int32 DlgGetListTopItem(Dlg dlg, int32 item);
void DlgSetListTopItem(Dlg dlg, int32 item, int32 row);
// Enables (a disabled row is also deselected) or disables a row.
void DlgEnableListItem(Dlg dlg, int32 item, int32 row, int32 enable);
// *row the first selected row (-1 none); text (may be null) a copy of its
// text. Returns: 1 when a row is selected and selectable.
int32 DlgGetSelectedListItem(Dlg dlg, int32 item, int32 *row, UHandle text);
// The next selected, selectable row after prev (from 0 for a negative
// prev); -1 when none.
int32 DlgGetSelectedMultiListItem(Dlg dlg, int32 item, int32 prev, UHandle text);
int32 DlgGetNumSelectedListItems(Dlg dlg, int32 item, int32 *first);
// Makes row (-1 none) the listbox's value, scrolling it into sight with
// scroll. Returns 1.
int32 DlgSetSelectedListItem(Dlg dlg, int32 item, int32 row, int32 scroll);
// The first row whose text is text; -1 when none.
int32 DlgFindListItem(Dlg dlg, int32 item, ConstPStr text);
// Returns: 1 with the pending double-clicked row in *row (may be null),
// which is then cleared; 0 when none is pending.
int32 DlgGetDoubleClickListItem(Dlg dlg, int32 item, int32 *row);
void DlgUpdateListbox(Dlg dlg, int32 item);

// ---- Ring entries ----

int32 DlgRingInsertItem(Dlg dlg, int32 item, ConstPStr text, const BigMultiFrame *pict, int32 position,
                        int32 disabled);
int32 DlgRingRemoveItem(Dlg dlg, int32 item, int32 index);
int32 DlgRingClearItems(Dlg dlg, int32 item);
}
