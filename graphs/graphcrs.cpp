// Graph cursors: the record's layout, drawing, erasing, new cursors and
// their name labels.
#include "graphs/graphcrs.h"

extern "C" void DrawGraphCursors(ObjHeap, int32, int32) {}
extern "C" int32 CursorChanged(ObjHeap, int32, UPtr, int32, uint32, int32, int32) { return 0; }
extern "C" int32 InvalidateCursor(const uint8 *, const Rect *, int32, uint32) { return 0; }
extern "C" int32 GCEraseMovedCursor(ObjHeap, int32, UPtr, int32, int32, int32) { return 0; }
extern "C" void GCInitNewCursor(ObjHeap, int32, int32, UPtr) {}
extern "C" int32 ResizeCursorText(UPtr, FontId) { return 0; }
extern "C" int32 ResizeCursorTexts(ObjHeap, int32, int32, int32 *anyChanged) {
    if (anyChanged) *anyChanged = 0;
    return 0;
}
extern "C" FontId GCGetFont(ObjHeap, int32) { return 0; }
extern "C" int32 IsGraphCursorTextLabel(ObjHeap, int32, int32 *graph) {
    if (graph) *graph = 0;
    return 0;
}
extern "C" int32 GCPostEditSelection(ObjHeap, int32, int32) { return 0; }
extern "C" void GCDrawPointMarker(int32, Point) {}
int32 CursorFieldOffset(int32) { return 0; }
int32 CursorRecordSize(void) { return 0; }
