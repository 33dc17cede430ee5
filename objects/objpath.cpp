// The path buffer and its stack of object paths.
#include "objects/objpath.h"

#include <cstring>

#include "platform/qbdebug.h"

namespace {

constexpr const char kDBSource[] = "objpath";

PathSeg gPathBuf[kObjPathBufSegs];

}  // namespace

PathSeg *gLastPathSeg = nullptr;

void InitObjPathBuf(void) {
    memset(gPathBuf, 0, sizeof gPathBuf);
    gLastPathSeg = nullptr;
}

int32 PathSegRoom(const PathSeg *seg) {
    if (seg < gPathBuf || seg >= gPathBuf + kObjPathBufSegs) return 0;
    return int32(gPathBuf + kObjPathBufSegs - seg);
}

PathSeg *GetPathSeg(void) {
    PathSeg *previous = gLastPathSeg;
    PathSeg *start = gPathBuf;
    if (previous) {
        // The innermost path's end mark, which may be its first segment; a
        // path without one inside the buffer leaves no room for another.
        PathSeg *end = previous;
        while (end < gPathBuf + kObjPathBufSegs && end->kind != 0) end++;
        start = end + 1;
    }
    if (start - gPathBuf >= kObjPathStartLimit) {
        DBAssert(kDBSource, __LINE__, "object paths nested beyond the path buffer");
        return previous;
    }
    gLastPathSeg = start;
    return previous;
}

PathSeg *PutPathSeg(PathSeg *seg, int32 object, uint32 kind, int32 mode, int32 index) {
    if (PathSegRoom(seg) < 2) return nullptr;
    seg[0] = PathSeg{object, kind, mode, index};
    seg[1] = PathSeg{};
    return seg + 1;
}

void AutoDisposePathFixup(ObjHeap) {}
