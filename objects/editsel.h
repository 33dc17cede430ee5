// Edit operations on a panel (slot 29, oEditSelection): the opcodes, the
// walk every container makes over its parts and elements, the move or copy
// of the selected objects into a destination, the paste of a value into a
// selected control, the re-sizing after a text or font change, the blanking
// of password strings in copied data, the hot-key carry-over of a copied
// control, and the array's index-display restyling. Used by the panel
// root's Doit method, the clipboard, the drag code and the copy methods.
#pragma once

#include "exec/panelrecords.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "platform/hooktable.h"
#include "windows/fontmgr.h"

// ---- Opcodes ----

enum EditSelOp : int32 {
    kEditMoveCopy = 12,     // move or copy the selected objects
    kEditResize = 21,       // re-size after a text or font change
    kEditCutData = 24,      // delete the selected range of an array or table
    kEditCopyData = 25,     // crop a copied control's data to its selected range
    kEditPasteData = 26,    // set the selected control's value from the record
    kEditResizeSel = 32,    // as 21, for the selected objects (the record's context word)
    kEditWriteStrings = 52, // write the panel's VI strings
    kEditReadStrings = 53,  // read VI strings into the panel
    kEditReinit = 55,       // re-initialise embedded objects after loading
    kEditBlankPasswd = 60,  // blank password strings in the clipboard copy's data
};

// Bits of the record's context word (ActionEdit::context).
constexpr int32 kEditCtxInSelected = 0x10;   // an enclosing container is selected
constexpr int32 kEditCtxTextObj = 0x20;      // the installed text object counts as selected
constexpr int32 kEditCtxPaste = 0x40;        // set by the paste of data

// Table cells: the selectors of a size change, and the smallest row height
// or column width a divider drag leaves.
constexpr int32 kTableSetWidth = 16;
constexpr int32 kTableSetHeight = 32;
constexpr int32 kTableMinCellSize = 3;

// ---- What the edit methods ask of the layers above ----
//
// Members, with the defaults that hold until those layers register theirs:
//   rngCheck(heap, control, value): 1 when the value is outside the
//     control's range. Default: 0.
//   rngDisplay(heap, control, value): shows the control's range status;
//     reply bits. Default: 0.
//   resizeNumToText(heap, numeric): re-sizes a numeric to its text; non-zero
//     on failure. Default: 0 (nothing to do).
//   listboxSizeToFont(heap, listbox): re-sizes a listbox's rows to its font;
//     reply bits, non-zero when its bounds changed. Default: 0.
//   listboxSizeLabelToList(heap, listbox): the label follows the list;
//     non-zero when it moved. Default: 0.
//   graphGetFont(heap, graph): the graph's font, one reference taken
//     (released with TDisposeFont); 0 when none. Default: 0.
//   graphPostEditSelection(heap, graph, op): the graph's own work after an
//     edit opcode. Default: nothing.
//   graphLegendLabel(heap, graph): the label that names the graph's plots in
//     its legend; 0 when none. Default: 0.
//   calcLegendLen(heap, graph): the number of rows of the graph's legend.
//     Default: 0.
//   calcLegendRects(heap, graph, row, r): the rectangle of the legend's row
//     in *r; false when there is none. Default: false.
//   redrawScale(heap, object): redraws a slide's scale. Default: nothing.
//   tableCellSize(heap, table, row, column, width, height): the width and
//     height of a table's cell (kTableAllCells: of the whole column or row);
//     false when not known. Default: false.
//   tableSetCellSize(heap, table, row, column, selector, size): sets a
//     column's width (kTableSetWidth) or a row's height (kTableSetHeight).
//     Default: nothing.
//   setDDODefault(heap, control, flag): flag 0 resets the control's value
//     to its default (SetDDODefault). Default: nothing reset, 0.
//   visTablePriv, visTableDefault, visListboxPriv, visGraphPriv(state,
//     message, heap, object): the VI-strings readers of a table's headers
//     and cell fonts, its default cells, a listbox's items and a graph's
//     plot and cursor names (objects/vishandlers.h tells their replies).
//     Default: 0, nothing read.
#define QB_EDITSEL_HOOKS(X)                                                                       \
    X(int32, rngCheck, (ObjHeap heap, int32 control, const void *value))                          \
    X(int32, rngDisplay, (ObjHeap heap, int32 control, const void *value))                        \
    X(int32, resizeNumToText, (ObjHeap heap, int32 numeric))                                      \
    X(int32, listboxSizeToFont, (ObjHeap heap, int32 listbox))                                    \
    X(int32, listboxSizeLabelToList, (ObjHeap heap, int32 listbox))                               \
    X(FontId, graphGetFont, (ObjHeap heap, int32 graph))                                          \
    X(void, graphPostEditSelection, (ObjHeap heap, int32 graph, int32 op))                        \
    X(int32, graphLegendLabel, (ObjHeap heap, int32 graph))                                       \
    X(int32, calcLegendLen, (ObjHeap heap, int32 graph))                                          \
    X(bool, calcLegendRects, (ObjHeap heap, int32 graph, int32 row, Rect * r))                    \
    X(void, redrawScale, (ObjHeap heap, int32 object))                                            \
    X(bool, tableCellSize, (ObjHeap heap, int32 table, int32 row, int32 column, int32 * width, int32 * height)) \
    X(void, tableSetCellSize, (ObjHeap heap, int32 table, int32 row, int32 column, int32 selector, int32 size)) \
    X(int32, setDDODefault, (ObjHeap heap, int32 control, int32 flag))                           \
    X(int32, visTablePriv, (VISParseState * state, int32 message, ObjHeap heap, int32 table))     \
    X(int32, visTableDefault, (VISParseState * state, int32 message, ObjHeap heap, int32 table))  \
    X(int32, visListboxPriv, (VISParseState * state, int32 message, ObjHeap heap, int32 listbox)) \
    X(int32, visGraphPriv, (VISParseState * state, int32 message, ObjHeap heap, int32 graph))

QB_HOOK_STRUCT(EditSelHooks, QB_EDITSEL_HOOKS);
QB_HOOK_DECLARE(EditSelHooks, EditSel);

// ---- The class methods (slot 29) ----
//
// Each (heap, object, opcode, rec) answers DoitReply bits; the container
// methods post-process their parts' and elements' replies and stop on any
// bit of kReplyStopWalk. The registry takes them from ObjEditSelectionMethodOf.
int32 CosmOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 LabelOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 MultiLabelOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 FPDCOOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 SupCOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 DDOOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 TaggedDDOOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdNumOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdSlideOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdStringOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 IndArrOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdClustOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdRefNumOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdTableOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdGraphOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 TypeDefOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdListboxOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 OleVariantOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 GrouperOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 ScaleOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 StdContOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
int32 NoEditOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec);
// The walk of a container's parts as a data display object's, inside the
// container's own tags when VI strings are read or written; the Container's
// edit method (objects/container.cpp) runs it after its own set-up.
int32 ContEditWalk(ObjHeap heap, int32 object, int32 op, ActionRec *rec);

constexpr DPProc<kSlotEditSelection> ObjEditSelectionMethodOf(DpID id) {
    switch (id) {
        case kClassCosmetic:
        case kClassMultiCosmetic:
        case kClassBigMultiCosmetic: return CosmOEditSelectionMethod;
        case kClassLabel:
        case kClassSelLabel: return LabelOEditSelectionMethod;
        case kClassMultiLabel:
        case kClassBigMultiLabel: return MultiLabelOEditSelectionMethod;
        case kClassFPDCO: return FPDCOOEditSelectionMethod;
        case kClassFrontPanel: return SupCOEditSelectionMethod;
        case kClassDDO:
        case kClassUserItem: return DDOOEditSelectionMethod;
        case kClassBoolean:
        case kClassPicture:
        case kClassPath: return TaggedDDOOEditSelectionMethod;
        case kClassNumeric:
        case kClassColorBox:
        case kClassRing:
        case kClassColorRamp: return StdNumOEditSelectionMethod;
        case kClassSlide:
        case kClassKnob: return StdSlideOEditSelectionMethod;
        case kClassString:
        case kClassTag: return StdStringOEditSelectionMethod;
        case kClassArray: return IndArrOEditSelectionMethod;
        case kClassCluster: return StdClustOEditSelectionMethod;
        case kClassRefNum: return StdRefNumOEditSelectionMethod;
        case kClassTable: return StdTableOEditSelectionMethod;
        case kClassGraph: return StdGraphOEditSelectionMethod;
        case kClassTypeDef: return TypeDefOEditSelectionMethod;
        case kClassListbox: return StdListboxOEditSelectionMethod;
        case kClassOleVariant: return OleVariantOEditSelectionMethod;
        case kClassGrouper: return GrouperOEditSelectionMethod;
        case kClassScale: return ScaleOEditSelectionMethod;
        case kClassContainer: return StdContOEditSelectionMethod;
        case kClassAnnex:
        case kClassWizardData:
        case kClassConPane: return NoEditOEditSelectionMethod;
        default: return nullptr;
    }
}

extern "C" {
// Pastes the value the record names (ActionEdit: its type by heap and id,
// its address) into the control's operate value, converted. Returns: 8; 0x1008
// when the control checks its range and the value lies outside it; 0 after
// a beep when the types do not fit or the value cannot be converted (nothing
// changed); 0x10 when memory is full or the control has no value.
int32 DDOPasteData(ObjHeap heap, int32 object, ActionRec *rec);
// Carries the hot key of the control object of the panel heap src over to
// its copy in dst: when dst's entry at the same slot is free, or force is
// set, the copy takes that slot (and leaves any other it held). Returns: the
// slot times 4; -1 when the control has no hot key.
int32 CopyHotKey(ObjHeap src, int32 object, ObjHeap dst, int32 copy, int32 force);
// 1 when the object is, or holds, a string or tag shown in password mode
// (following controllers, type definitions, arrays, clusters and groupers);
// else 0.
int32 HasPasswdString(ObjHeap heap, int32 object);
// Re-sizes a graph's legend to its row count after its plot-name label
// changed (the label's old rectangle, or null, finds the row the label was
// on; the label then takes that row's rectangle). rec, when given, gets the
// legend's part id. Nothing for a graph without a legend or rows.
void UpdateLegendFromLabel(ObjHeap heap, int32 graph, int32 legendLen, ActionRec *rec, const Rect *oldLabel);
// Gives every index display of the array the text style of display (when
// given), stacks them top to bottom and fits their frame below the last.
// Returns 0; 0x10 when a re-size runs out of memory.
int32 ChgIndexFontStyle(ObjHeap heap, int32 array, int32 display);
}
