// The switches that steer drawing and value display in the controls layer,
// and the pens of the built-in panel graphics. Each switch is set around one
// call by its guard, which puts back the value it found; the panel drawing,
// the control drawing and the value displays read them. User-interface
// thread only.
#pragma once

#include "platform/manager.h"

extern "C" {
// 0 drawing on the screen, 1 recording the clipboard picture of copied
// objects, 2 printing or rendering a panel image.
extern int32 gDrawingPICT;
// Initially 1. While 0 a data display object draws neither its key-focus
// frame nor its greyed veil (an array clears it for every cell but the last).
extern int32 gDrawTabSel;
// Non-zero while a value is shown in a disabled and greyed control or its
// members: every display invalidates instead of drawing.
extern int32 gDisplayToGrayedDDO;
// Non-zero while an array shows its element object in its cells or routes a
// request to it: displays then redraw even an unchanged frame, text or colour.
extern int32 gInArray;
// Non-zero while dialog code sets a value: only then may a value reach a
// label that is being edited.
extern int32 gSetFromDLG;

// The pens of the built-in graphics' renderers, 0 until InitPiccPens: the
// black-and-white shading pen (black, pattern gDGrayPat2), the three dither
// pens (patterns gDLtGrayPat, gDGrayPat, gDDkGrayPat; their colours are set
// by each use) and the highlight stipple of drawables under 8 bits (pattern
// gDGrayPat).
extern int32 gGrayPen;
extern int32 gPiccPens[3];
extern int32 gHiliteStipplePen;
// Makes the pens from the normal pen; the application's start-up calls it
// before any panel is drawn. Pens that exist are kept.
// Returns: mgNoErr; mgErrPenNotExist when the pen table has no room (the
// pens made are kept).
MgErr InitPiccPens(void);
// Frees the pens and sets them to 0.
void DisposePiccPens(void);
}

// Sets the switch G to a value for the guard's lifetime and then puts back
// the value it had.
template <int32 &G>
class DrawSwitchGuard {
public:
    explicit DrawSwitchGuard(int32 value) : saved_(G) { G = value; }
    ~DrawSwitchGuard() { G = saved_; }
    DrawSwitchGuard(const DrawSwitchGuard &) = delete;
    DrawSwitchGuard &operator=(const DrawSwitchGuard &) = delete;

private:
    int32 saved_;
};

using DrawingPICTGuard = DrawSwitchGuard<gDrawingPICT>;
using DrawTabSelGuard = DrawSwitchGuard<gDrawTabSel>;
using DisplayToGrayedDDOGuard = DrawSwitchGuard<gDisplayToGrayedDDO>;
using InArrayGuard = DrawSwitchGuard<gInArray>;
using SetFromDLGGuard = DrawSwitchGuard<gSetFromDLG>;
