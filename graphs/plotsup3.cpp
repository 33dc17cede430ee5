// Intensity graphs and charts: the colour table, the mapping of cells to
// the bitmap, the colour scale's autoscaling and the picture drawing.
#include "graphs/plotsup3.h"

#include "objects/parts.h"

Rect IntensityBounds(const IntensityRec &rec) {
    Rect r{};
    r.top = int16(rec.bounds[0] >> 16);
    r.left = int16(rec.bounds[0] & 0xFFFF);
    r.bottom = int16(rec.bounds[1] >> 16);
    r.right = int16(rec.bounds[1] & 0xFFFF);
    return r;
}

void SetIntensityBounds(IntensityRec *rec, const Rect &bounds) {
    rec->bounds[0] = uint32(uint16(bounds.top)) << 16 | uint16(bounds.left);
    rec->bounds[1] = uint32(uint16(bounds.bottom)) << 16 | uint16(bounds.right);
}

IntensityRec *GraphIntensityRec(ObjHeap, int32) { return nullptr; }

extern "C" {
int32 BuildColorTable(ObjHeap, int32) { return 0; }
int32 DeciMapIntensity(ObjHeap, int32, int32, UHandle, CellRange *, UHandle, const Rect *, const Rect *, int32) {
    return 0;
}
int32 FindIntensityMinMax(ObjHeap, int32, UHandle, CellRange *, int32, int32 *changed) {
    if (changed) *changed = 0;
    return 0;
}
int16 *MakeRunTable(int32, int32, int32, int32, int32, int32 *merging) {
    if (merging) *merging = 0;
    return nullptr;
}
void DisposeRunTable(int16 *) {}
int32 MarkerIndexOf(float64, const ScaleData *) { return 0; }
int32 DrawIntensity(ObjHeap, int32, Rect *, int32) { return 0; }
UHandle MakeIntensityPict(UHandle, int32, const Rect *, UHandle) { return nullptr; }
}
