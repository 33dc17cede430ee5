// A table's value written by the tests: rows x columns strings, row by row,
// into a two-dimensional array of strings at a value slot. Used by the table
// tests on the recording drawable and on the X screens.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "tests/controls/typedpanel.h"

namespace tabletest {

inline void SetTableCells(void *slot, int32 rows, int32 columns, const std::vector<std::string> &texts) {
    Bytes td = TD("[,]string");
    int32 start[2] = {0, 0}, count[2] = {rows, columns};
    if (!static_cast<HandleSlot *>(slot)->get()) ASSERT_EQ(NumericArrayResize(numInt32, 2, slot, 0), mgNoErr);
    ASSERT_EQ(AdjustArray(td.data(), static_cast<HandleSlot *>(slot)->get(), start, count, nullptr), 0);
    for (size_t i = 0; i < texts.size(); i++)
        TypedPanel::SetString(*static_cast<HandleSlot *>(slot)->get() + 8 + 4 * i, texts[i]);
}

}  // namespace tabletest
