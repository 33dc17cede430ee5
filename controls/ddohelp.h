// The help methods of panel objects: each describes itself for the Help
// window with a small picture, its label above its description text, laid
// out in a box of a pleasing proportion; the description's "<B>" and "</B>"
// switch to the bold application font. The Help window lies above this
// layer and registers the posting of the picture. User-interface thread
// only.
#pragma once

#include "graphics/image.h"
#include "objects/dispatch.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/textrec.h"

// What the help methods ask of the Help window:
//   postHelp(picture, value, owned): makes the picture the window's
//     content. Default: an owned picture is released (no window to show it).
//   invalIdleDDOHelp(heap, object): the object's description changed; the
//     window describes it again when it shows it. Returns whether it did.
//     Default: 0 (no window shows anything).
#define QB_OBJ_HELP_SERVICES(X)                                     \
    X(void, postHelp, (ImageID picture, int32 value, int32 owned)) \
    X(int32, invalIdleDDOHelp, (ObjHeap heap, int32 object))

QB_HOOK_STRUCT(ObjHelpServices, QB_OBJ_HELP_SERVICES);
QB_HOOK_DECLARE(ObjHelpServices, ObjHelp);

// The default description, the key names of the hot-key slots and the
// words before them.
constexpr int32 kNoDescriptionString = 2025;
constexpr int32 kHotKeyNameStrings = 11110;
constexpr int32 kKeyNavigationStrings = 12001;
// A label's caption part, used in place of the label when present.
constexpr int32 kPartCaption = 82;

extern "C" {
// Draws the object's label and description into a recorded picture made
// for the current window and posts it to the Help window (owned).
// Returns: 1 when a picture was posted; 0 when none could be made.
int32 DDOOHelpMethod(ObjHeap heap, int32 object, Point where);
// The front-panel data controller's: its display object's help method.
int32 FPDCOOHelpMethod(ObjHeap heap, int32 object, Point where);
// The panel's background: posts nothing, so the window keeps what it
// shows. Returns: 1.
int32 SupCOHelpMethod(ObjHeap heap, int32 object, Point where);
// Lays the description (a long-string handle) out in a word-wrapping text
// record in the application font with a transparent background, between
// rect's left and right edges and with its top at rect's bottom; exactly
// "<B>" and "</B>" switch to the bold application font and back and are
// not shown (repeats change nothing); any other "<" is text.
// Returns: the record; null for no description, an empty one, or no memory.
TH GetDescText(UHandle description, const Rect *rect);
}

// The text the Help window shows for the object: its description (the
// inner control's for a type definition; the default one when it has none),
// after the key-navigation words when the object is bound to a hot key.
// Returns: an AZ handle of the bytes (the caller disposes of it); null when
// memory is short.
UHandle HelpDescriptionText(ObjHeap heap, int32 object);

// The help methods of the structural classes, for the controls' registration.
struct CtlMethodTable;
CtlMethodTable HelpMethods(void);
// Registers the display objects' help method in every class derived from
// the data display object that has no method of its own.
void HelpInstallMethods(void);
