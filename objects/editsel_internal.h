// Internal to the edit operations: what the class methods (editsel.cpp)
// share with the editing of an array's or a table's selected range
// (datasel.cpp).
#pragma once

#include "objects/actionrec.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"

// The default element an array keeps in its private data; null when the
// private data is missing or too short.
void *ArrayPrivateDefault(ObjHeap heap, int32 array);
// Opcodes 24, 25 and 26 on a selected array or table, on the range of
// elements or cells its selection marks. Reply bits.
int32 ArrayDataEdit(ObjHeap heap, int32 array, int32 op, ActionRec *rec);
int32 TableDataEdit(ObjHeap heap, int32 table, int32 op, ActionRec *rec);
// The table's row or column divider part (0 when none), and opcode 12 to
// the table while that part is selected: the drag of the divider re-sizes
// the row or column. Reply bits.
int32 TableDivider(ObjHeap heap, int32 table);
int32 TableDividerDrag(ObjHeap heap, int32 table, int32 divider, ActionRec *rec);
// The line of a row divider (column kTableAllCells) or a column divider
// (row kTableAllCells) below or right of its row or column, in panel
// coordinates: 3 pixels thick after the header, 1 otherwise. False when
// the table has no cell area or a size is not known.
bool TableDividerLine(ObjHeap heap, int32 table, int32 row, int32 column, Rect *line);
