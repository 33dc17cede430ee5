// The records that carry a mouse event, a key or an action through a panel's
// object tree: the panel event the Mouse methods hit-test, the action record
// Mouse methods fill and Doit methods read, the tracking codes of oMouse, the
// action codes of oDoit and the reply bits (DoitReply) both exchange. Used by
// the panel's mouse and key entries, the transactions and every Mouse and
// Doit method.
#pragma once

#include <cstdint>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/menu.h"
#include "windows/textrec.h"

// ---- A property access ----

// One property access of a property node (action 27), built on the stack of
// DoDDOAttrCall and handed down the object path to oAttribute. Native.
struct AttrParams {
    int32 err = 0;             // the access's own error: a value of the wrong type or length (mgErrArg)
    int32 partID = 0;          // out: the part a write changed (0 none), for the owner's re-layout
    int32 partOrd = 0;         // out: its index among parts of its id
    UHandle typeMap = nullptr; // the node's descriptor handle (a cluster of all its values)
    int32 typeOffset = 0;      // byte offset in typeMap of this value's descriptor
    int32 read = 0;            // 1 read, 0 write
    int32 last = 0;            // 1: the node's last property, no earlier one asked for a redraw
    int32 index = 0;           // property index; counted down by the Attribute methods, -1 once taken
    void *data = nullptr;      // the value in the node's data
    int32 spare[2] = {0, 0};
    int32 hidden = 0;          // the object or one of its owners is hidden
    int32 greyed = 0;          // the object or one of its owners is disabled and greyed
};

// ---- The panel event ----

// What a Mouse method is asked. Every odd kind is a cursor query.
enum PanelEventKind : int32 {
    kPanelPopUp = 0,   // a pop-up request (right-button click)
    kPanelClick = 2,   // an operate click (mouse down)
    kPanelCursor = 3,  // the mouse moved or idles over the panel
    kPanelDrag = 22,   // something is dragged over the panel: drop-target search
};
inline bool PanelIsCursorQuery(int32 kind) { return (kind & 1) != 0; }

// The event a Mouse method hit-tests: the point in panel coordinates.
struct PanelEvent {
    int32 kind;        // PanelEventKind
    Point where;
    int32 modifiers;   // the window event's modifier bits (kWMod...)
};

// ---- Tracking codes: what oMouse answers ----

enum MouseTrackCode : int32 {
    kTrackMiss = 0,        // nothing hit
    kTrackHit = 1,         // hit, nothing to do (a click then commits a pending text entry)
    kTrackCursor = 2,      // cursor query answered (the record's cursor view)
    kTrackNoMenu = 3,      // hit, but no pop-up menu here
    kTrackPopUp = 4,       // the object's menus are built (the record's pop-up view)
    kTrackColor = 6,       // colour action (the record's colour view)
    kTrackPassUp = 11,     // made by no method; passed up and ends at a grouper like 12
    kTrackMoveLimit = 12,  // an enclosing container claims the move limit
    kTrackMouse = 14,      // track the record's track object with the mouse
    kTrackText = 15,       // enter text in the record's text object
    kTrackValueMenu = 22,  // a value was chosen from the control's own menu
    kTrackAcceptText = 34, // during a drag: the object takes dropped text
};

// ---- Action codes: what oDoit is asked ----

enum DoitAction : int32 {
    kActNewObject = 3,      // a new free object on the panel (a label)
    kActPopUp = 4,          // carry out the chosen pop-up item
    kActColor = 6,          // colour change by the colouring tool or a colour box
    kActDrop = 12,          // drop the dragged selection or text
    kActTrack = 14,         // one step of mouse tracking
    kActText = 15,          // key, text entry, text selection by mouse, focus moves
    kActEditResize = 21,    // edit operations on the selection, handed to
    kActValueMenu = 22,     //   oEditSelection at the panel root (21, 24, 25,
    kActEdit24 = 24,        //   26, 32, 55, 60)
    kActEdit25 = 25,
    kActEdit26 = 26,
    kActWriteProperty = 27, // never marks the VI modified
    kActEdit32 = 32,
    kActDragOver = 34,      // a drag passes over a text: move the drop caret
    kActResetDefaults = 42,
    kActMakeDefaults = 43,
    kActClipboard = 45,     // event view's what word: 4 cut, 5 copy, 6 paste, 7 clear
    kActNoOp = 50,          // reaches no method at a panel; answers 0
    kActImportStrings = 53, // VI actions of a VI transaction
    kActVINothing = 54,
    kActEdit55 = 55,
    kActGetInfo = 56,
    kActEdit60 = 60,
};

// ---- DoitReply bits ----

constexpr int32 kReplyHandled = 0x1;            // handled and still going
constexpr int32 kReplyValueSet = 0x2;
constexpr int32 kReplyValueChanged = 0x8;
constexpr int32 kReplyMemFull = 0x10;           // out of memory, or stop at every level
constexpr int32 kReplyTextChanged = 0x40;       // the text of a text part changed
constexpr int32 kReplyBoundsChanged = 0x80;     // the owner lays itself out again
constexpr int32 kReplyVIModified = 0x100;
constexpr int32 kReplyRedisplay = 0x200;        // refresh the value display
constexpr int32 kReplyObjectsCopied = 0x400;    // objects were copied or added
constexpr int32 kReplyMoveFocus = 0x800;        // move the keyboard focus on
constexpr int32 kReplyOutOfRange = 0x1000;
constexpr int32 kReplyBoolDone = 0x4000;        // a Boolean does nothing more with the reply
constexpr int32 kReplyDispose = 0x8000;         // the answering object asks to be deleted
constexpr int32 kReplyRedrawObject = 0x10000;   // redisplay the whole object
constexpr int32 kReplyInvalidated = 0x20000;    // the redraw was left to the window's update
constexpr int32 kReplyLeaveAggregate = 0x100000;// the focus leaves the aggregate (with 0x800)
constexpr int32 kReplySelLabelValue = 0x8000000;// a selection label's menu changed the value
constexpr int32 kReplyWalkError = 0x10000000;   // error: stop the walk
// No method's reply: the object has no method to carry the action out, so
// nothing was done (equal to the engine's kDoitNotDone).
constexpr int32 kReplyNotDone = 0x20000000;
// A walk over parts stops on any of these.
constexpr int32 kReplyStopWalk = kReplyWalkError | kReplyMemFull;
// No property write may answer any of these.
constexpr int32 kReplyBadForProperty = 0xcc426;

// ---- Key codes a Doit method reads besides the window's (windows/keys.h) ----

enum : int16 {
    kVKeyRestore = 33,         // take back the edited text
    kVKeyFinish = 34,          // end the text entry
    kVKeyTab = 38,             // focus to the next control
    kVKeyShiftTab = 39,        // focus to the previous control
    kVKeyEnterAggregate = 40,  // Down with kWModMk
    kVKeyLeaveAggregate = 41,  // Up with kWModMk
    kVKeyHotKeyFocus = 42,     // focus given by a hot key
    kVKeyClickFocus = 43,      // focus given by a click
};
// Modifier bit of a program-made Enter, which does not count as Return.
constexpr uint32 kWModMadeEnter = 0x400;

// ---- The views of the action record ----

// Cursor query answer (code 2).
enum : int32 {
    kCursorText = -1,          // the text cursor
    kCursorTool = 0,           // the current tool's (always the operate tool)
    kCursorTextArea = 11,      // the second text-area cursor
};
struct ActionCursor {
    Rect rect{};               // where the cursor stays valid
    DRgn region = nullptr;     // used instead of rect when set; not owned
    int32 cursorID = kCursorTool;
};

// Object pop-up menu (code 4, action 4).
enum : int32 {
    kPopUpBuildEdit = 0,       // phases: the menus are being built ...
    kPopUpBuildOperate = 1,
    kPopUpPerformEdit = 2,     // ... the chosen item is being carried out
    kPopUpPerformOperate = 3,
};
struct ActionPopUp {
    uint32 kind = 0;           // kDPGroupDDO or kDPGroupCosmetic: whose menu is built
    MenuHandle editMenu = nullptr;
    MenuHandle operateMenu = nullptr;
    MenuHandle thirdMenu = nullptr;
    int32 level = 0;           // level counter; minus the chosen item's level when carried out
    int32 inner = 0;           // the inner-object word
    int32 menuID = 0;          // the chosen menu id and item code
    int32 item = 0;
    int32 phase = 0;
};

// Colour change (code 6, action 6).
constexpr uint32 kColorForeground = 0x100;
constexpr uint32 kColorBackground = 0x200;
constexpr uint32 kColorReport = 0x40000;      // the object reports its colours
constexpr uint32 kColorApply = 0x50000;       // the object takes the record's colours
struct ActionColor {
    uint32 flags = 0;
    DColor fore = 0;
    DColor back = 0;
    int32 depth = 0;           // the depth whose palette the colours snap to (0: the screen's)
    int16 openPopUp = 0;       // 1: open the colour pop-up
};

// Value chosen from a control's own menu (code 22, action 22).
enum : int32 {
    kValueMenuRadix = 5,       // a numeric's radix
    kValueMenuPathValid = 8,   // a path's validity
};
struct ActionValueMenu {
    int32 subCode = 0;
    int32 value = 0;
};

// What a drag carries: objects of a panel of this program (internal) or the
// window system's drag items (external).
constexpr uint32 kDragKindsInternal = 0xf0;
struct DragDesc {
    ObjHeap heap = nullptr;    // source panel heap of an internal drag
    int32 socket = 0;          // the object that offered to take the drop
    int32 selection = 0;       // object list of the dragged objects in heap
    int32 count = 0;           // number of items
    uint32 kinds = 0;          // kDragKindsInternal, or the platform's type bits
    intptr_t reference = 0;    // the platform's drag reference
    int32 value = 0;           // given by the maker of an internal drag
};

// Drop (action 12) and drag over a text (action 34).
constexpr uint16 kDropIntoTarget = 0x1;     // the target panel goes to the source's edit
constexpr uint16 kDropWholeRange = 0x2;     // a table divider drag sizes the selected range
constexpr uint16 kDropCopyClipOnly = 0x10;  // copy flags: objects marked clip-only too
constexpr uint16 kDropCopyFlag100 = 0x100;  // copy flags: handed to oCopy as 0x100
struct ActionDrop {
    int32 acceptor = 0;        // the object that took the drop; 0 the panel
    uint16 dropFlags = 0;
    uint16 copyFlags = 0;
    Point delta{};             // offset of moved or copied objects
    ObjHeap targetHeap = nullptr;  // the destination panel; null within the source
    DragDesc drag;
};

// Move limit (code 12).
constexpr uint16 kLimitAtRoot = 0x1;        // the panel root may claim the move
constexpr uint16 kLimitAtAggregate = 0x2;   // clusters, arrays and refnums may claim it
constexpr uint16 kLimitClaimed = 0x8;
struct ActionMoveLimit {
    int32 owner = 0;           // the limiting owner, 0 until one claims it
    uint16 flags = 0;
    Rect limit{};
};

// Increment and decrement of a numeric, a ring or a slide thumb. Values are
// kept as raw bytes of the control's representation.
constexpr int32 kIncValueBytes = 16;
struct ActionIncrement {
    int16 state = 0;           // 1 first step up, 2 first down, 3 repeated up, 4 repeated down
    int16 repr = 0;            // the control's numeric type code, bit 0x10 cleared
    int16 selStart = -1;       // selection in the number's text; -1 not used
    int16 selEnd = -1;         // the text cursor
    int16 radix = 10;
    int16 kind = 0;            // 0 numeric, 1 ring, 2 slide thumb
    int16 rangeFlags = 0;      // 0x20 no minimum, 0x40 no maximum, 0x80 no increment
    alignas(16) uint8 value[kIncValueBytes]{};
    alignas(16) uint8 maximum[kIncValueBytes]{};
    alignas(16) uint8 minimum[kIncValueBytes]{};
    alignas(16) uint8 increment[kIncValueBytes]{};
    void *valuePtr = nullptr;  // the control's value in the VI's data space
    void *slideValue = nullptr;// the active thumb's value inside a cluster value
    UHandle text = nullptr;    // the number text when the cursor is used
    alignas(16) uint8 initialStep[kIncValueBytes]{};
    alignas(16) uint8 step[kIncValueBytes]{};
    uint32 lastTime = 0;       // MilliSecs of the last shown step
    int32 repeats = 0;
    int32 stepState = 0;       // 0x1 started, 0x8 a value waits, 0x10 step times radix
};

// A new object (action 3), as DoNewLabel fills it for NewObjPopup.
struct ActionNewObject {
    uint32 kind = 0;           // the new object's group (kDPGroupCosmetic for a label)
    int32 fromOtherHeap = 0;   // non-zero: gDDOSrcHeap is cleared after adoption
    int16 scriptID = 0;        // 128, or 133 in the clipboard VI
    uint8 className[256]{};    // a PStr
    int32 defer = 0;           // set: NewObjPopup leaves the text entry to its caller
    int32 deferEnterText = 0;  // what it left: the enter-text flag, the object, the owner
    int32 deferObject = 0;
    int32 deferOwner = 0;
};

struct VISParseState;

// Edit operations (oEditSelection). Opcode 12 reads the drop view instead:
// its acceptor is the destination owner (0: each object keeps its owner),
// its flags, displacement and destination heap as the drop's.
struct ActionEdit {
    int32 context = 0;         // opcode 32: the walk context (objects/editsel.h)
    ObjHeap srcHeap = nullptr; // 26: the heap of the source value
    int32 srcObject = 0;       // 26: the object the source value belongs to
    ObjHeap typeHeap = nullptr;// 26: the heap whose type list names typeID
    int32 typeID = 0;          // 26: the source value's type
    void *value = nullptr;     // 26: the source value (an array's: its handle slot)
    void *current = nullptr;   // 60: the current value to blank; null when none
    void *defValue = nullptr;  // 60: the default value to blank; null when none
    int32 stringsVersion = 0;  // 52, 53: the VI-strings file's version
    VISParseState *vis = nullptr;  // 52, 53: the VI-strings reader's state (objects/vistrings.h)
};

// A table's track (its Mouse method fills it, its Doit reads it while
// tracking): the cell where a selection track started (-1: that dimension
// keeps the stored selection), what the track does, and the numbers of a
// scroll bar being tracked.
constexpr int32 kTableTrackText = 0x20;       // the cell editor's text follows the mouse
constexpr int32 kTableTrackSelection = 0x40;  // the selection follows the mouse
constexpr int32 kTableTrackAutoScroll = 0x80; // leaving the cells scrolls them
struct ActionTableTrack {
    int32 anchorRow = 0;
    int32 anchorColumn = 0;
    int32 flags = 0;
    int32 scrollVisible = 0;
    int32 scrollTotal = 0;
};

// ---- The action record ----

// Built by the caller of oMouse and oDoit (on its stack), filled by the
// Mouse methods and handed unchanged as the parameter block of the
// transactions that follow. Each use has its own view; a caller fills the
// view its tracking code or action needs.
struct ActionRec {
    Point where{};             // panel coordinates (for drops the drop point)
    int32 partID = 0;          // the part that answered; 0 the object itself
    int32 partOrd = 0;
    WEvent event{};            // mouse tracking, text entry, key actions; clipboard sub-code
    ActionCursor cursor;
    ActionPopUp popUp;
    ActionColor color;
    ActionValueMenu valueMenu;
    DragDesc drag;             // drag over (panel event kind 22)
    ActionDrop drop;
    ActionMoveLimit moveLimit;
    ActionNewObject newObject;
    ActionEdit edit;
    int32 textObj = 0;         // the object whose text is entered
    int32 tabIndex = 0;        // the panel root's Tab: kTabSelection, 0 .. kTabLast
    int32 selStart = 0;        // text range selected when a text edit is installed
    int32 selEnd = 0;
    TextRec **text = nullptr;  // the entered text's record; a dropped text's temporary one
    int32 sel2Start = 0;       // second selection range (a tag's text)
    int32 sel2End = 0;
    uint32 textTrack = 0;      // kTextTrackGoesOn
    int32 trackObj = 0;        // the object DoTrack tracks
    int32 scaleLabel = 0;      // a slide's scale: the chosen label
    float64 scaleAngleStep = 0;// a round scale's tick drag: the angle step (pi/8 with Shift, else 0)
    ActionIncrement inc;
    ActionTableTrack table;
    AttrParams *attr = nullptr;// action 27: the property to write
};

constexpr int32 kTabSelection = -1;     // the panel has a selection
constexpr int32 kTabLast = 0x7fffffff;
constexpr int32 kSelAll = 0x7fffffff;   // selection end: to the end of the text
constexpr uint32 kTextTrackGoesOn = 0x1;

// The event view's point and virtual key.
inline Point ActionEventPoint(const ActionRec &rec) {
    return Point{WEventPointV(rec.event.where), WEventPointH(rec.event.where)};
}
inline int16 ActionVKey(const ActionRec &rec) { return WEventVKey(rec.event); }
inline bool ActionIsKey(const ActionRec &rec) { return rec.event.what == weKey || rec.event.what == weKeyRepeat; }
