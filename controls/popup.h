// The object pop-up menus: the PopUp methods (slot 44) of the panel classes,
// which build a control's operate-mode pop-up menu level by level down the
// class chain and carry out the item chosen at the level that added it, and
// the item texts. Registered by CtlInstallServices; the mouse code of the
// panel objects shows the menu between the two calls.
#pragma once

#include "controls/ctlmethods.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// The item codes of the pop-up items (their index in STR# 300).
enum : int32 {
    kPopUpDescription = 1,
    kPopUpReinitialize = 6,
    kPopUpShowLastElement = 24,
    kPopUpEmptyArray = 25,
    kPopUpCutData = 124,
    kPopUpCopyData = 125,
    kPopUpPasteData = 126,
    kPopUpStartSelection = 128,
    kPopUpEndSelection = 129,
    kPopUpSmoothUpdates = 158,
    kPopUpShowSelection = 159,
    kPopUpEmptyTable = 170,
    kPopUpScaleRamp = 171,
    kPopUpInterpolateColor = 184,
    kPopUpSelectAll = 223,
    kPopUpSelectionScrolling = 247,
    kPopUpOnlineHelp = 265,
    kPopUpMarkerSpacing = 266,
    kPopUpAddMarker = 267,
    kPopUpDeleteMarker = 268,
    kPopUpMarkerColor = 269,
    kPopUpTagBrowser = 277,
    kPopUpExplainError = 316,
    kPopUpExplainWarning = 317,
    kPopUpCreateTag = 318,
    kPopUpEditTag = 319,
    kPopUpCopyTag = 320,
};

// What the data items ask of the clipboard, which is not built yet:
//   isDataPasteOK(heap, control): 1 when the clipboard holds data the
//     control can take. Default: 0 (Paste Data disabled).
//   copySelection(heap, item): copies the selected control's data (item
//     Cut Data or Copy Data) into the clipboard; answers the reply bits.
//     Default: nothing copied, 0.
//   pasteData(heap, control): sets the control's value from the clipboard;
//     answers the reply bits. Default: 0.
#define QB_POPUP_SERVICES(X)                                   \
    X(int32, isDataPasteOK, (ObjHeap heap, int32 control))     \
    X(int32, copySelection, (ObjHeap heap, int32 item))        \
    X(int32, pasteData, (ObjHeap heap, int32 control))

QB_HOOK_STRUCT(PopUpServices, QB_POPUP_SERVICES);
QB_HOOK_DECLARE(PopUpServices, PopUp);

extern "C" {
// Copies string index of STR# 300 of the application resource file into
// buffer (a Pascal string of 256 bytes); empty when there is none.
void GetPopUpString(int32 index, PStr buffer);
// The data display object's PopUp method: the items every control offers
// (Reinitialize to Default, the data items, Description...), added while a
// menu is built and carried out at its level. Classes with items of their
// own call it first. Returns: the reply bits; 0 while building.
int32 DDOOPopUpMethod(ObjHeap heap, int32 object, void *state);
}

// The PopUp methods of the panel classes. Each takes (heap, object, the
// action record) and answers the reply bits: 0 while the menu is built and
// for an item of another level.
CtlMethodTable PopUpMethods(void);
