// Internal to the panel drawing (paneldraw.cpp, paneldrawcosm.cpp): the part
// id of the range indicator and the routines of neighbouring subsystems that
// the drawing reaches through stand-ins of its own until they exist
// (paneldrawstandin.cpp).
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

struct TextRec;
typedef TextRec **TH;

// The range indicator of a control or aggregate.
constexpr int32 kPartRangeIndicator = 20;

// The range state of the value (1 out of range). Stand-in: always in range.
int32 PDRngCheck(ObjHeap heap, int32 control, const void *value);
// Loads the text into the record, expanding backslash codes. Stand-in: the
// text as it is.
MgErr PDExpandSlashCodes(const LStr *text, TH record);
