// Pieces shared by the array sizing routines (arraysize.cpp) and the
// whole-array primitives (arrayprims.cpp): the size limit, the count of an
// array handle, and a private copy of a caller's sizes block.
#pragma once

#include <vector>

#include "platform/manager.h"
#include "types/datamgr.h"

namespace arraysize_detail {

// True when count elements of eltSize bytes pass the size limit: a count
// not below 0 and, for a non-empty element, below 2^30 / element size.
inline bool CountFits(int32 count, int32 eltSize) {
    if (count < 0) return false;
    return count == 0 || eltSize <= 0 || count < kArrayByteLimit / eltSize;
}

// The element count of the n-dimensional array h: 0 for a null handle or one
// too small to hold its dimension words, -1 when its sizes fail the count
// rule.
int32 ArrayHandleCount(UHandle h, int32 n);

// The descriptor at byte offset tdOffset of tdh.
inline ConstTDPtr TDAt(UHandle tdh, int32 tdOffset) { return *tdh + tdOffset; }

// A private copy of a sizes block, so that a block lying inside a handle that
// is about to be resized stays readable. A null block gives n zeros.
class SizesCopy {
public:
    SizesCopy(int32 n, const int32 *sizes);
    int32 operator[](int32 i) const { return data()[i]; }
    const int32 *data() const { return fBig.empty() ? fSmall : fBig.data(); }
    int32 &at(int32 i) { return (fBig.empty() ? fSmall : fBig.data())[i]; }

private:
    int32 fSmall[8] = {};
    std::vector<int32> fBig;
};

}  // namespace arraysize_detail
