// Internal to the property routines of the graphs layer (graphs/grafattr.cpp,
// graphs/graphcr2.cpp): float64 property values, 64-bit integer nodes
// converted here rather than through ConvertNum.
#pragma once

#include "controls/attr_internal.h"

// The node's number as float64. Returns false (err set) for a value that
// is no number.
bool AttrGetF64(AttrParams *p, const AttrValue &v, float64 *out);
// Stores x as the node's number (a 64-bit integer rounded, saturated).
bool AttrPutF64(AttrParams *p, const AttrValue &v, float64 x);
