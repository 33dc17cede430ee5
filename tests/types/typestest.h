// Helpers shared by the type layer's tests: descriptors written in the
// compact notation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"

typedef std::vector<uint8> Bytes;

// The bytes of the descriptor text writes in the compact notation; empty,
// with a failure reported, when it does not build.
inline Bytes TD(const char *text) {
    Bytes v(kTDMaxSize);
    int32 n = TDBuildFromNotation(text, v.data(), int32(v.size()));
    EXPECT_GT(n, 0) << text;
    v.resize(size_t(n > 0 ? n : 0));
    return v;
}
inline Bytes TD(const std::string &text) { return TD(text.c_str()); }

// As TD, and reports a failure unless TDCheck finds the descriptor sound.
inline Bytes CheckedTD(const char *text) {
    Bytes v = TD(text);
    EXPECT_EQ(TDCheck(v.data(), int32(v.size())), mgNoErr) << text;
    return v;
}
