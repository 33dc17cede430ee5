// Object paths: the segments by which mouse tracking, transactions and the
// keyboard name an object from the panel root down, kept in one path buffer
// used as a stack of paths (gLastPathSeg is the first segment of the
// innermost path in use). Used by every class's Mouse and Doit methods and by
// the panel-heap check, whose depth limit comes from the buffer's room.
#pragma once

#include "objects/fpobject.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// One segment of a path; the segment after the last one has kind 0.
struct PathSeg {
    int32 object;  // the object at this level (the object itself for kPathSelf)
    uint32 kind;   // the object's group ('FPSC', 'DCO ', 'DDO ', 'COSM'); 0 ends the path
    int32 mode;    // PathSegMode: what index names
    int32 index;   // the index for the part, object-list and element modes
};

enum PathSegMode : int32 {
    kPathPart = 0,      // the index-th entry of the object's parts list
    kPathObjList = 1,   // the index-th entry of the aggregate's object list
    kPathSelf = 2,      // the object itself; the path ends here
    kPathElement = 3,   // the index-th element of an aggregate
};

// The buffer holds kObjPathBufSegs segments and a new path must start before
// segment kObjPathStartLimit (objects/fpobject.h, with the owner depth the
// panel-heap check allows). The writer checks each segment's room itself.

extern "C" {
// The first segment of the innermost path in use; null when none.
extern PathSeg *gLastPathSeg;

// Clears the path buffer and forgets every path (gLastPathSeg null). Called
// once by the permanent start-up allocations; the buffer itself is static.
void InitObjPathBuf(void);
// Starts a new path after the end mark of the innermost one (at the
// buffer's start when none is in use) and makes it the innermost.
// Returns: the previous gLastPathSeg, which the caller stores back when it
// is done with its path. A new path that would start at or after segment
// kObjPathStartLimit is a broken invariant (assertion; gLastPathSeg then
// unchanged and the previous value returned).
PathSeg *GetPathSeg(void);
// Writes one segment at seg and the end mark after it.
// Returns: the segment after seg, where the next level writes; null, with
// nothing written, when seg or its end mark would lie outside the buffer.
PathSeg *PutPathSeg(PathSeg *seg, int32 object, uint32 kind, int32 mode, int32 index);
// The number of segments from seg to the buffer's end; 0 for a segment
// outside the buffer.
int32 PathSegRoom(const PathSeg *seg);
// The first segment of the path seg lies on: the innermost path's first
// segment when seg is one of its segments (up to its end mark), else seg
// itself. Lets a method that holds only its own segment hand on the whole
// path, as an action sent from the panel root needs it.
PathSeg *PathStartOf(PathSeg *seg);
// Nothing to fix: returns at once.
void AutoDisposePathFixup(ObjHeap heap);
}

// Whether seg names object in group (a segment's kind holds the group code;
// its object word may be 0, naming whatever object the path reached): what
// every Doit method checks of the segment it is handed. A null seg, another
// object or another group is a broken invariant (assertion) and answers
// false.
bool SegNamesObject(const PathSeg *seg, int32 object, uint32 group);

// A new path for the scope's lifetime: pushed on construction (GetPathSeg,
// its first segment an end mark) and popped at the end (gLastPathSeg put
// back). ok() is false when the buffer had no room for another path; the
// scope then writes nothing and seg() is null.
class PathScope {
public:
    PathScope() : saved_(GetPathSeg()), ok_(gLastPathSeg && gLastPathSeg != saved_) {
        if (ok_) *gLastPathSeg = PathSeg{};
    }
    ~PathScope() { gLastPathSeg = saved_; }
    PathScope(const PathScope &) = delete;
    PathScope &operator=(const PathScope &) = delete;
    bool ok() const { return ok_; }
    PathSeg *seg() const { return ok_ ? gLastPathSeg : nullptr; }

private:
    PathSeg *saved_;
    bool ok_;
};
