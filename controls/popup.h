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
#include "platform/qbpath.h"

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

// What the items ask of the layers above. The clipboard (registered by the
// controls' clipboard services):
//   isDataPasteOK(heap, control): 1 when the clipboard holds data the
//     control can take. Default: 0 (Paste Data disabled).
//   copySelection(heap, item): copies the selected control's data (item
//     Cut Data or Copy Data) into the clipboard; answers the reply bits.
//     Default: nothing copied, 0.
//   pasteData(heap, control): sets the control's value from the clipboard;
//     answers the reply bits. Default: 0.
// The shell's online help, help folder and VI opening:
//   getObjectOnlineHelp(heap, object): 1 when the object's VI names a help
//     file that exists. Default: 0 (Online Help disabled).
//   jumpToHelpFile(heap, object): opens that help in the help viewer.
//     Default: nothing.
//   helpDir(path): the help folder into path; answers its error. Default:
//     mgErrArg (no help folder, so no explain-error VI).
//   openVINoDlg(path, vi): opens the VI at path and its panel without
//     asking the user (path stays the caller's); *vi the VI, null when none
//     opened; answers mgNoErr or why none opened. Default:
//     mgErrFileNotFound.
#define QB_POPUP_SERVICES(X)                                   \
    X(int32, isDataPasteOK, (ObjHeap heap, int32 control))     \
    X(int32, copySelection, (ObjHeap heap, int32 item))        \
    X(int32, pasteData, (ObjHeap heap, int32 control))         \
    X(int32, getObjectOnlineHelp, (ObjHeap heap, int32 object)) \
    X(void, jumpToHelpFile, (ObjHeap heap, int32 object))      \
    X(MgErr, helpDir, (FPath path))                            \
    X(MgErr, openVINoDlg, (FPath path, UHandle * vi))

QB_HOOK_STRUCT(PopUpServices, QB_POPUP_SERVICES);
QB_HOOK_DECLARE(PopUpServices, PopUp);

// The name of the explain-error VI in the help folder.
constexpr const char kExplainErrorVIName[] = "explerr.vi";

extern "C" {
// The explain-error VI: path becomes the help folder's file "explerr.vi".
// Returns: 0 when that file exists; 1 when it does not; the error of
// finding the help folder or of making the path.
int32 FindExplainErrorVI(FPath path);
// Copies string index of STR# 300 of the application resource file into
// buffer (a Pascal string of 256 bytes); empty when there is none.
void GetPopUpString(int32 index, PStr buffer);
// The data display object's PopUp method: the items every control offers
// (Reinitialize to Default, the data items, Description..., Online Help),
// added while a menu is built and carried out at its level. Classes with
// items of their own call it first. Returns: the reply bits; 0 while
// building.
int32 DDOOPopUpMethod(ObjHeap heap, int32 object, void *state);
}

// The PopUp methods of the panel classes. Each takes (heap, object, the
// action record) and answers the reply bits: 0 while the menu is built and
// for an item of another level.
CtlMethodTable PopUpMethods(void);
