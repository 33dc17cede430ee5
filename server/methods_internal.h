// What the method engine's two files share: a method's parameters in its
// vector, and the control-value methods (server/methodvalues.cpp) that the
// dispatch of slot 6 (server/methods.cpp) runs. Inside the server only.
#pragma once

#include "server/methods.h"
#include "server/viref_internal.h"

// The storage of parameter i of the vector; null when the entry is absent
// (beyond the count or without storage).
inline void *MethParam(const AppOpArgs &a, int32 i) {
    return a.vector && i >= 0 && i < a.count ? a.vector[i].storage : nullptr;
}

// "Set Control Value", "Get Control Value" and "Get All Control Values" on
// the panel of the reference's VI (loaded by the dispatch). Each returns
// the method's error and writes what went wrong into a.errText.
MgErr SetControlValueMethod(AppOpArgs &a);
MgErr GetControlValueMethod(AppOpArgs &a);
MgErr GetAllControlValuesMethod(AppOpArgs &a);
