// A 1-D array of strings laid out as typed data keeps it (a DS handle
// {int32 count, 4-byte string handle slots}) that owns its strings: the
// input and output lists of the tests of the tokenizer and the path and
// folder routines.
#pragma once

#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "runtime/lstrstore.h"
#include "tests/types/datatest.h"

struct StrList {
    UHandle h = nullptr;
    explicit StrList(const std::vector<std::string> &items = {}) {
        h = DSNewHClr(int32(4 + 4 * items.size()));
        EXPECT_NE(h, nullptr);
        if (!h) return;
        StoreI32(*h, int32(items.size()));
        for (size_t i = 0; i < items.size(); i++) SetString(*h + 4 + 4 * i, items[i]);
    }
    ~StrList() {
        if (!h) return;
        for (int32 i = 0, n = StrArrayCount(h); i < n; i++)
            if (UHandle s = StrArrayElement(h, i)) DSDisposeHandle(s);
        DSDisposeHandle(h);
    }
    StrList(const StrList &) = delete;
    StrList &operator=(const StrList &) = delete;
    // The texts of the elements, with a failure for a string whose handle
    // is not exactly its length's size.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        EXPECT_EQ(DSGetHandleSize(h), 4 + 4 * StrArrayCount(h));
        for (int32 i = 0, n = StrArrayCount(h); i < n; i++) {
            const UHandle s = StrArrayElement(h, i);
            if (s) {
                EXPECT_EQ(DSGetHandleSize(s), 4 + LoadI32(*s));
            }
            const StrPiece text = LStrPiece(s);
            out.emplace_back(reinterpret_cast<const char *>(text.p), size_t(text.n));
        }
        return out;
    }
};
