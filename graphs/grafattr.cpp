// The properties of scales, axes and colour scales (graphs/grafattr.h).
#include "graphs/grafattr.h"

#include "graphs/linmap.h"

extern "C" int32 ScaleIsInverted(const ScaleData *, uint32) { return 0; }

extern "C" void ScaleDisplayLimits(const ScaleData *s, float64 *lower, float64 *upper) {
    const float64 a = s->min * s->mult + s->off, b = s->max * s->mult + s->off;
    *lower = a > b ? b : a;
    *upper = a > b ? a : b;
}

extern "C" int32 ReadScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }
extern "C" int32 WriteScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }
extern "C" int32 ReadGraphScaleInfo(ObjHeap, int32, int32, AttrParams *, int32, int32) { return 0; }
extern "C" int32 WriteGraphScaleInfo(ObjHeap, int32, int32, AttrParams *, int32, int32) { return 0; }
extern "C" int32 ReadColorScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }
extern "C" int32 WriteColorScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }

void GrafAttrInstallServices(void) {}
