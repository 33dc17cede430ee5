// The path buffer and its stack of object paths.
#include "objects/objpath.h"

#include <cstring>

#include "platform/qbdebug.h"

namespace {

// Keeps nested object paths back to back in one static array, each closed by a segment of kind 0.
// GetPathSeg opens a path behind the innermost one and PutPathSeg extends it. The caller closes it
// by storing back the returned gLastPathSeg, so paths must end in reverse order of opening.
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
        // With the innermost path at segment 0 and its mark at 2, the new one starts at 3.
        start = end + 1;
    }
    if (start - gPathBuf >= kObjPathStartLimit) {
        DBAssert(kDBSource, __LINE__, "object paths nested beyond the path buffer");
        return previous;
    }
    // The start segment still holds old contents; write it before another GetPathSeg scans from
    // here.
    gLastPathSeg = start;
    return previous;
}

PathSeg *PutPathSeg(PathSeg *seg, int32 object, uint32 kind, int32 mode, int32 index) {
    // One slot for the segment, one for its mark: the buffer's last slot has room 1 and is
    // refused.
    if (PathSegRoom(seg) < 2) return nullptr;
    seg[0] = PathSeg{object, kind, mode, index};
    seg[1] = PathSeg{};
    return seg + 1;
}

PathSeg *PathStartOf(PathSeg *seg) {
    if (!seg || !gLastPathSeg || seg < gLastPathSeg) return seg;
    for (PathSeg *s = gLastPathSeg; s < gPathBuf + kObjPathBufSegs; s++) {
        // Tested before the kind, so the end mark itself still counts as on the path.
        if (s == seg) return gLastPathSeg;
        if (s->kind == 0) break;
    }
    return seg;
}

void AutoDisposePathFixup(ObjHeap) {}

bool SegNamesObject(const PathSeg *seg, int32 object, uint32 group) {
    if (seg && (seg->object == 0 || seg->object == object) && seg->kind == group) return true;
    DBPrintf("path segment %lx/%08lx does not name %lx of group %08lx", seg ? long(seg->object) : 0L,
             seg ? (unsigned long)seg->kind : 0UL, long(object), (unsigned long)group);
    DBAssert(kDBSource, __LINE__, "a path segment names another object");
    return false;
}
