// Helpers shared by the path manager's source files (qbpath.cpp, qbpath_text.cpp,
// qbpath_flat.cpp): access to the fields and components of a path block.
#pragma once

#include <cstddef>

#include "platform/qbpath.h"

namespace pathimpl {

// Bytes before the first component: the type and the count.
constexpr int32 kPathHeaderSize = 4;
static_assert(offsetof(PathRec, comps) == kPathHeaderSize);

inline int32 TypeOf(FPath p) { return (*p)->type; }
inline int32 CountOf(FPath p) { return (*p)->count; }
inline uint8 *CompsOf(FPath p) { return (*p)->comps; }

// Types that read as absolute where the type decides the form.
inline bool IsAbsType(int32 type) { return type == kPathAbs || type == kPathAltAbs; }

// The bytes taken by the first n components at comps.
inline int32 CompBytes(const uint8 *comps, int32 n) {
    int32 off = 0;
    for (int32 i = 0; i < n; i++) off += 1 + comps[off];
    return off;
}

// Sizes the path handle *p to size bytes, clearing added bytes, or stores in
// *p a new cleared handle of that size when *p is null. On failure *p is as
// it was and the memory manager's error (mgErrMemFull for a new handle) is
// returned.
MgErr SizePathHandle(FPath *p, int32 size);

// Component i (0-based, below the count) of p.
inline const uint8 *CompAt(FPath p, int32 i) {
    const uint8 *comps = CompsOf(p);
    return comps + CompBytes(comps, i);
}

}  // namespace pathimpl
