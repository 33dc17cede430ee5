// The layout of a scroll bar, shared by the scroll-bar drawing and tracking
// (windows/scrollbar.cpp) and their tests.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

// The four boxes of a bar: the first arrow (up or left), the second arrow
// (down or right), the shaft between them and the thumb in the shaft; each
// spans the bar's whole thickness.
struct SBarLayout {
    Rect first;
    Rect second;
    Rect shaft;
    Rect thumb;
};

extern "C" {
// Lays a bar out for the numbers, which the caller has made active or
// {0, 1, 2} and clamped. A rectangle with a negative size lays out as an
// empty one.
void SBLayout(const Rect *rect, int32 value, int32 visible, int32 total, int32 vertical, SBarLayout *out);
}
