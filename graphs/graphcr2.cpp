// The cursor properties of graphs (graphs/graphcr2.h).
#include "graphs/graphcr2.h"

extern "C" int32 HandleCursorsClassAttr(ObjHeap, int32, AttrParams *) { return 0; }
extern "C" int32 ReadCursorStyleStuff(ObjHeap, int32, AttrParams *, int32, int32) { return 0; }
extern "C" int32 WriteCursorStyleStuff(ObjHeap, int32, AttrParams *, int32, int32) { return 0; }
