// The keyboard of a panel: the key entry DoKey, the one installed text edit
// of a panel (install, commit with Enter, end with Finish, give back after a
// redraw), the text-event handler of every part that owns a text record, the
// Tab protocol of controls and the choice of the next keyboard focus, new
// editable labels and small text services. Called by the VI window's event
// procedure (DoKey), by the mouse code, the Doit methods of labels, strings
// and numerics, the panel root, and the clipboard code.
#pragma once

#include "objects/actionrec.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/objpath.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"

// ---- Names ----

// Flag bits of a part that owns a text record (a part whose width follows
// its text, kLabelWidthFollowsText, takes its keys through labelUpdate).
constexpr uint32 kTextPartClickEdits = 0x100000;   // a click starts text entry in the label
constexpr uint32 kTextPartReturnEnds = 0x200000;   // a typed line feed ends the entry like Enter
constexpr uint32 kTextPartReportsEach = 0x400000;  // every change is reported at once (reply 0x40)
constexpr uint32 kTextPartChanged = 0x20000000;    // the text changed since it was installed

// The panel's open window as the current port for the scope; nothing when
// the panel has none.
class TextWindowPort {
public:
    explicit TextWindowPort(ObjHeap heap) : window_(ListedPanelWindow(heap)) {
        if (window_) WSetup(window_, &save_);
    }
    ~TextWindowPort() {
        if (window_) WRestore(&save_);
    }
    TextWindowPort(const TextWindowPort &) = delete;
    TextWindowPort &operator=(const TextWindowPort &) = delete;
    bool open() const { return window_ != nullptr; }
    WindHandle window() const { return window_; }

private:
    WindHandle window_;
    WPortSave save_{};
};

// ---- What the keyboard code asks of the layers above ----

// Members, with the defaults that hold until those layers register theirs:
//   setTextObjMode(heap, on): sets or clears the heap flag kHeapFlagTextEditing and redraws
//     the enter-text button of the VI window. Default: the flag only.
//   dlgPreKeyFilter(heap, path, rec): non-zero when a dialog took the key
//     (rec's event area). Default: 0.
//   dlgPostDoitFilter(heap, path, reply, rec, action): tells a dialog's item
//     callback that an item changed. Default: nothing.
//   dlgGetHotKey(heap, slot): the object owning a dialog hot-key slot (slot
//     0 the default button). Default: 0.
//   filterHotKeys(heap, rec): the control the key of rec is a hot key of; 0
//     none. Default: 0.
//   trackable(heap, object): 1 when the user may operate the object.
//     Default: 1 unless the object is an indicator (flag 0x1).
//   labelUpdate(heap, label, text, length, key, character, modifiers):
//     changes the label's text (the key with the character for a negative
//     length; TRecalc for no text) and re-fits the label. Returns reply bits
//     (0x10, 0x80). Default: the text record changed as asked, never
//     re-fitted.
//   invalHiliteForDDO(heap, object): redraws the focus highlight. Default:
//     oInvalidate mode 2.
//   makePathToDDO(heap, object): writes the object's path from gLastPathSeg;
//     1 when it was built. Default: 0.
//   inArray(heap, object): 1 when the object is the element display of an
//     array. Default: 0.
//   selLabelOwnerFlags(heap, label): the option word of a selection label's
//     owner (bit 0x2: Up and Down go to the owner). Default: 0.
#define QB_TEXT_ENTRY_SERVICES(X)                                                           \
    X(void, setTextObjMode, (ObjHeap heap, int32 on))                                       \
    X(int32, dlgPreKeyFilter, (ObjHeap heap, PathSeg * path, ActionRec * rec))              \
    X(void, dlgPostDoitFilter, (ObjHeap heap, PathSeg * path, int32 reply, ActionRec * rec, int32 action)) \
    X(int32, dlgGetHotKey, (ObjHeap heap, int32 slot))                                      \
    X(int32, filterHotKeys, (ObjHeap heap, ActionRec * rec))                                \
    X(int32, trackable, (ObjHeap heap, int32 object))                                       \
    X(int32, labelUpdate, (ObjHeap heap, int32 label, const char *text, int32 length, int32 key, \
                           int32 character, uint32 modifiers))                              \
    X(void, invalHiliteForDDO, (ObjHeap heap, int32 object))                                \
    X(int32, makePathToDDO, (ObjHeap heap, int32 object))                                   \
    X(int32, inArray, (ObjHeap heap, int32 object))                                         \
    X(int32, selLabelOwnerFlags, (ObjHeap heap, int32 label))

QB_HOOK_STRUCT(TextEntryServices, QB_TEXT_ENTRY_SERVICES);
QB_HOOK_DECLARE(TextEntryServices, TextEntry);

extern "C" {
// Set by a container that handled a key itself; DoKey clears it first and
// then leaves the window manager's child-event flag alone.
extern int32 gKeyWasForContainer;

// The key entry of a panel window for key and key-repeat events: hot keys,
// the clipboard keys of an installed text edit (action 45), the key itself
// to the installed text edit or, without one, to the panel root (action 15).
// Returns: 1 when the key was used; 0 otherwise, also when an action ran out
// of memory (the memory-full message is then shown).
// Side effects: Tab, Shift-Tab and the navigation arrows are rewritten in
// *event as keys 38-41; an ended edit is cleared from the root record.
int32 DoKey(WEvent *event, ObjHeap heap);

// Commits the installed text edit as if Enter had been pressed (a program
// Enter, modifier 0x400). Returns: 0. Nothing without an installed edit.
int32 EnterText(ObjHeap heap);
// Ends the installed text edit (Finish); the object must let go. Without
// one, in datalog retrieval, deactivates the retrieval box's text.
// Returns: 0.
int32 EmptyText(ObjHeap heap);

// Makes object (whose path is the innermost path, from gLastPathSeg) the
// installed text object with text; a different installed one is ended
// first. mode: the heap's text-editing flag.
// Returns: mgNoErr; mgErrMemFull when the path cannot be kept (nothing then
// installed and the flag off).
MgErr InstallTextObj(ObjHeap heap, int32 object, int32 mode, TH text);

// The action-15 handler of every part that owns a text record: keys edit
// the text (Enter and Finish end the entry), a mouse down installs the
// edit, mouse moves extend the selection.
// Returns: reply with 0x1 while the edit goes on, 0x40 when the text
// changed, 0x80 when the part re-sized, 0x10 out of memory.
// Side effects: rec's part id, part index and text-record words.
int32 LabelHandleTextEvent(ObjHeap heap, int32 part, ActionRec *rec, int32 reply);

// Pastes rec's text record into t at rec's selection (when given): with
// keepFont the pasted characters take t's font, else they keep theirs.
// Draws t when asked.
// Returns: 1; 0 when the text would grow beyond a text's limit or memory
// is short (a beep), when a hexadecimal display refuses the clip's
// characters (TPaste's bell), or without t or rec's text record; t's text
// is then unchanged.
int32 PasteText(ActionRec *rec, TH t, int32 draw, int32 keepFont);

// The action-15 helper of a control with a text part (part, or the
// control's part of id partID): the focus arriving (keys 38, 39, 42, 43) or
// leaving (reply 0x800), clicks, and keys an indicator does not take.
// Returns: reply with the bits of the step taken.
int32 DoLabelTabbing(ObjHeap heap, int32 control, int32 part, int32 partID, ActionRec *rec, int32 reply);

// Moves the keyboard focus from the element that seg names (mode 1 or 3) to
// the next (Shift: the previous) control of the aggregate (0: the panel
// root) that takes it, rewriting the path below seg.
// Returns: the reply of the control that took the focus; 0 when none did
// or the focus came by hot key or click.
int32 ChooseNewKbdFocus(ObjHeap heap, int32 aggregate, PathSeg *seg, ActionRec *rec);

// Writes the path from seg, which names aggregate (a cluster, or the panel
// root), down to the aggregate's element i, as the focus moves name it:
// seg's mode and index select the element; below it the element itself
// (mode 2), or for an element of the panel root its controller and then
// the controller's control (mode 2).
// Returns: the element's segment (seg + 1), where its Doit starts; null
// when the path does not fit in the path buffer.
PathSeg *PathToElement(ObjHeap heap, int32 aggregate, PathSeg *seg, int32 i);

// Lets a new cosmetic lay itself out; when it is a label that takes text by
// a click, writes its two-segment path at path and turns rec into a mouse
// down selecting all. Returns: 129 (0x80 | 0x1) then, else 0.
int32 NewTextObj(ObjHeap heap, int32 owner, int32 object, PathSeg *path, ActionRec *rec);

// Selects start..end in the label's text through the label's Doit and
// scrolls both ends into view. Returns: the label's text record (null when
// it has none).
TH SelectLabelText(ObjHeap heap, int32 label, int32 start, int32 end);

// Copies the installed text object's stored path (end mark included) over
// the path buffer from to.
// Returns: 1; 0 when no path is stored or it does not fit (to then holds a
// part of it).
int32 CopyInstalledTextPath(ObjHeap heap, PathSeg *to);

// Gives the installed text edit back the record stashed while its label was
// redrawn (key 33 to the object, or to the whole installed path without
// one). Nothing unless both an installed object and a stash exist.
void RestoreHeapText(ObjHeap heap, int32 object);

// The height of one text line in the font of the object's part partID.
int32 LineHeight(ObjHeap heap, int32 object, int32 partID);

// The default font of a new label (kind 1 or 2; others count as 1): the
// application font, size and style 0. Each output may be null.
// Returns: the font.
FontId GetDefaultFont(FontId *font, int32 *size, int32 *style, int32 kind);

// Makes a free label holding text (the handle is taken) at pt on the
// panel, through a transaction. Returns: the reply of the new label.
int32 PasteTextFromClipboard(ObjHeap heap, LStrHandle text, Point pt);
}
