// String handles owned by a test: one DS string handle (Str), and a 1-D
// array of strings laid out as typed data keeps it (a DS handle {int32
// count, 4-byte string handle slots}) that owns its strings (StrList). Used
// by the tests of the string primitives, the tokenizer and the path and
// folder routines.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "runtime/lstrstore.h"
#include "tests/types/datatest.h"

// A DS string handle owned for one scope; null when made with no text (an
// output the routine under test allocates).
struct Str {
    LStrHandle h = nullptr;
    Str() = default;
    explicit Str(const std::string &s) {
        h = reinterpret_cast<LStrHandle>(DSNewHandle(int32(4 + s.size())));
        EXPECT_NE(h, nullptr);
        if (!h) return;
        (*h)->cnt = int32(s.size());
        if (!s.empty()) memcpy((*h)->str, s.data(), s.size());
    }
    ~Str() {
        if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    }
    Str(const Str &) = delete;
    Str &operator=(const Str &) = delete;
    // The text; a failure when the handle is not exactly its length's size.
    std::string text() const {
        if (!h) return "<null>";
        EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(h)), 4 + (*h)->cnt);
        return std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
    }
};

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
