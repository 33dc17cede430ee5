// Input builders that the format fuzzer shares with the format and scan
// tests (nothing in here needs the test framework): a DS string handle held
// for one scope, and the value list compiled code hands the format and scan
// nodes.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "runtime/rtrecords.h"

// A DS string handle holding the given bytes, disposed of at the end of the
// scope (aborts when memory for it cannot be had).
struct Str {
    LStrHandle h;
    Str(const void *bytes, size_t n) : h(reinterpret_cast<LStrHandle>(DSNewHandle(int32(4 + n)))) {
        if (!h) abort();
        (**h).cnt = int32(n);
        if (n) memcpy((**h).str, bytes, n);
    }
    explicit Str(const std::string &s = "") : Str(s.data(), s.size()) {}
    ~Str() {
        if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
    }
    Str(const Str &) = delete;
    Str &operator=(const Str &) = delete;
    int32 length() const { return (**h).cnt; }
    std::string text() const { return std::string(reinterpret_cast<const char *>((**h).str), size_t(length())); }
    // The size of the handle's block.
    int32 size() const { return DSGetHandleSize(reinterpret_cast<UHandle>(h)); }
};

// The argument record of a node: count (descriptor, data) pairs after the
// error index, in a block of its own.
class ArgList {
public:
    explicit ArgList(size_t count)
        : fBlock((offsetof(FormatArgList, arg) + (count + 1) * sizeof(FormatArg)) / 8 + 1, 0) {}
    // Over values that give their descriptor as td() and their data as p()
    // (the tests' DataValue).
    template <typename Value>
    explicit ArgList(const std::vector<Value *> &values) : ArgList(values.size()) {
        for (size_t k = 0; k < values.size(); k++) Set(k, values[k]->td(), values[k]->p());
    }
    void Set(size_t k, const uint8 *td, void *data) { *FormatArgAt(list(), int32(k)) = {td, data}; }
    FormatArgList *list() { return reinterpret_cast<FormatArgList *>(fBlock.data()); }

private:
    std::vector<uint64> fBlock;
};
