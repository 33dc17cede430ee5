// Internal to the panel drawing (paneldraw.cpp, paneldrawcosm.cpp): the part
// id of the range indicator.
#pragma once

#include "platform/manager.h"

// The range indicator of a control or aggregate.
constexpr int32 kPartRangeIndicator = 20;
