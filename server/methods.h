// The methods of the VI server: this application's VI methods (1000-1022,
// ThisApp's slot 6) and application methods (2000-2018, slot 9), reached
// through VIRefDoMethod and QBAppRefDoMethod (server/viref.h). Those that
// run read and set control values by name, run, abort and reinitialise a
// VI, import VI strings, take a panel image, print a panel and convert
// types and flattened data between their old and current forms; the others
// answer that they are not supported (1043) or that the selector is
// invalid (1036). Also the names of methods and the lookup of a panel's
// controls by label. User-interface thread.
#pragma once

#include <string>

#include "platform/manager.h"
#include "platform/objheap.h"

// Selectors of the methods that run.
enum : int32 {
    kVIMethodImportStrings = 1001,
    kVIMethodAbortVI = 1004,
    kVIMethodSetControlValue = 1009,
    kVIMethodGetControlValue = 1010,
    kVIMethodReinitToDefault = 1012,
    kVIMethodGetPanelImage = 1016,
    kVIMethodPrintPanel = 1019,
    kVIMethodGetAllControlValues = 1020,
    kVIMethodGetLockState = 1021,
    kAppMethodBringToFront = 2014,
    kAppMethodConvertTypeAndData = 2018,
};

extern "C" {
// The method's name from the application class, else from the VI class;
// "unknown method selector" for a selector of neither (or an empty row).
const char *MethSelectorStr(int32 selector);
}

// The label of a control of the panel (controller: a front-panel data
// controller of its control list, or the control itself), blanks trimmed,
// as counted text in *name.
// Returns: true; false, *name empty, when it has no label or the label is
// blank.
bool GetFPDCOName(ObjHeap heap, int32 controller, std::string *name);
// The first controller of the panel's control list whose control's label
// (GetFPDCOName) equals the length bytes at name, byte for byte; 0 when none.
int32 FindFPDCOByName(ObjHeap heap, const uint8 *name, int32 length);
// Whether a controller of the panel's control list (or a control) is an
// indicator: its own flags or its control's.
bool FPDCOIsIndicator(ObjHeap heap, int32 controller);
