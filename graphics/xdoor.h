// The program's one door to the X server: the display connection and the
// facts about its default visual that drawing and the window layer read, and
// one table of the Xlib routines they call. The window and drawing layers
// reach Xlib only through gXDoor; tests replace entries to inject a failure
// or a visual that the server cannot offer, and put the defaults back.
//
// Include this header after the project's own headers: Xlib defines macros
// (Bool, Status, None, True ...) that must not reach them.
#pragma once

#include "platform/manager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xcms.h>

// The Xlib routines called through the door, by their function names (never
// the macros such as DefaultDepth). To add one, add a line here: the member
// gets the routine's own type and the routine as its default.
#define QB_XDOOR_CALLS(X)   \
    X(XOpenDisplay)         \
    X(XCloseDisplay)        \
    X(XDisplayString)       \
    X(XDefaultScreen)       \
    X(XScreenCount)         \
    X(XDefaultDepth)        \
    X(XDefaultVisual)       \
    X(XDefaultColormap)     \
    X(XRootWindow)          \
    X(XDisplayWidth)        \
    X(XDisplayHeight)       \
    X(XDisplayWidthMM)      \
    X(XDisplayHeightMM)     \
    X(XBlackPixel)          \
    X(XWhitePixel)          \
    X(XConnectionNumber)    \
    X(XGetVisualInfo)       \
    X(XListPixmapFormats)   \
    X(XFree)                \
    X(XInternAtom)          \
    X(XInternAtoms)         \
    X(XSetErrorHandler)     \
    X(XSetIOErrorHandler)   \
    X(XSynchronize)         \
    X(XSync)                \
    X(XFlush)               \
    X(XNextRequest)         \
    X(XBell)                \
    X(XCreateWindow)        \
    X(XCreateSimpleWindow)  \
    X(XDestroyWindow)       \
    X(XStoreName)           \
    X(XSetWMProtocols)      \
    X(XSelectInput)         \
    X(XGetWindowAttributes) \
    X(XGetGeometry)         \
    X(XCreatePixmap)        \
    X(XFreePixmap)          \
    X(XCreateColormap)      \
    X(XFreeColormap)        \
    X(XCreateGC)            \
    X(XFreeGC)              \
    X(XPending)             \
    X(XNextEvent)           \
    X(XPeekEvent)           \
    X(XEventsQueued)        \
    X(XLookupString)        \
    X(XGetModifierMapping)  \
    X(XFreeModifiermap)     \
    X(XRefreshKeyboardMapping) \
    X(XGetImage)            \
    X(XParseColor)          \
    X(XListFonts)           \
    X(XFreeFontNames)       \
    X(XLoadQueryFont)       \
    X(XFreeFont)            \
    X(XTextWidth)           \
    X(XGetFontProperty)     \
    X(XTranslateCoordinates) \
    X(XRaiseWindow) \
    X(XMoveWindow)          \
    X(XResizeWindow)        \
    X(XMoveResizeWindow)    \
    X(XQueryTree)           \
    X(XAllocSizeHints)      \
    X(XGetWMNormalHints)    \
    X(XEqualRegion)         \
    X(XCopyArea)            \
    X(XGetInputFocus) \
    X(XSetInputFocus) \
    X(XCreateRegion) \
    X(XUnionRectWithRegion) \
    X(XClipBox) \
    X(XOffsetRegion)        \
    X(XShrinkRegion)        \
    X(XIntersectRegion)     \
    X(XUnionRegion)         \
    X(XSubtractRegion)      \
    X(XXorRegion)           \
    X(XEmptyRegion)         \
    X(XPointInRegion)       \
    X(XRectInRegion)        \
    X(XSetRegion)           \
    X(XSetClipMask)         \
    X(XFillRectangle)       \
    X(XChangeGC)            \
    X(XSetDashes)           \
    X(XSetTSOrigin)         \
    X(XDrawPoint)           \
    X(XDrawPoints)          \
    X(XDrawLine)            \
    X(XDrawLines)           \
    X(XDrawSegments)        \
    X(XDrawRectangle)       \
    X(XFillRectangles)      \
    X(XDrawArc)             \
    X(XDrawArcs)            \
    X(XFillArc)             \
    X(XFillArcs)            \
    X(XFillPolygon)         \
    X(XSendEvent) \
    X(XSetSelectionOwner)   \
    X(XGetSelectionOwner)   \
    X(XConvertSelection)    \
    X(XChangeProperty)      \
    X(XGetWindowProperty)   \
    X(XDeleteProperty)      \
    X(XGetGCValues)         \
    X(XGContextFromGC)      \
    X(XMaxRequestSize)      \
    X(XExtendedMaxRequestSize) \
    X(XGetAtomName)         \
    X(XSetIconName)         \
    X(XSetTransientForHint) \
    X(XSetWMHints)          \
    X(XSetWMNormalHints)    \
    X(XGrabButton)          \
    X(XMapWindow)           \
    X(XWithdrawWindow)      \
    X(XCheckTypedWindowEvent) \
    X(XFetchName)           \
    X(XCreateBitmapFromData) \
    X(XDestroyRegion)       \
    X(XQueryColor)          \
    X(XQueryColors)         \
    X(XAllocColor)          \
    X(XCopyColormapAndFree) \
    X(XSetWindowColormap)   \
    X(XcmsCCCOfColormap)    \
    X(XCreateImage)         \
    X(XPutImage)            \
    X(XInitImage)           \
    X(XCreatePixmapCursor)  \
    X(XCreateFontCursor)    \
    X(XFreeCursor)          \
    X(XCopyPlane)           \
    X(XSetClipOrigin)       \
    X(XDefineCursor)        \
    X(XDrawString)          \
    X(XDrawImageString)

#define QB_XDOOR_MEMBER(name) decltype(&::name) name;
// Every entry is Xlib's own routine by default.
struct XDoorTable {
    QB_XDOOR_CALLS(QB_XDOOR_MEMBER)
};
#undef QB_XDOOR_MEMBER

// The table every X call goes through, and Xlib's table it starts as.
extern XDoorTable gXDoor;
extern const XDoorTable kDefaultXDoor;

// Puts every entry of gXDoor back to Xlib's own routine (also undoing
// XDoorInjectOneBitVisual).
void XDoorReset();

// The display connection, null while none is open.
extern Display *gDisplay;
// A copy of the description of the default visual of the default screen.
extern XVisualInfo gXVisualInfo;
// At depth 24: 0 when red is the high byte (red mask 0xff0000, green 0xff00,
// blue 0xff), 1 when blue is (red 0xff, green 0xff00, blue 0xff0000).
extern int32 gXVisualMask;
// At depth 24: the bits per pixel of the server's depth-24 pixmap format (24
// or 32).
extern int32 gBitsPerPixel;
// The server's pixmap formats as XListPixmapFormats gave them (freed with
// XFree), and their count; null and 0 while no display is open.
extern XPixmapFormatValues *gXPixmapFormats;
extern int gXPixmapFormatCount;

// Makes the door report a 1-bit StaticGray default visual (black and white)
// on the screen: XDefaultDepth gives 1, XDefaultVisual the 1-bit visual and
// XGetVisualInfo lists it for a depth-1 query of that screen; other screens
// and queries go to the routines that were in force. The X server here offers
// no 1-bit screen, so 1-bit drawing runs on depth-1 pixmaps with this visual.
// XDoorReset takes it away.
void XDoorInjectOneBitVisual(int screen);
// The visual that XDoorInjectOneBitVisual reports (its id is no server's).
Visual *XDoorOneBitVisual();
