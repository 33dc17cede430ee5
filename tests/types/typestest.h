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

// A data-space type of exactly total bytes (even, at least 14 + 8, and its
// element count below 32768): a cluster of the header block of headerSize
// bytes and then flagged elements, mostly strings, with one int32 and one
// uint16 (labelled with an empty label) where the bytes ask for them. Its
// size word is sizeWord, or total when sizeWord is -1. The kinds of the
// elements after the header, in order, go to kinds: 's', 'i' or 'u'.
inline Bytes LongDSType(int32 total, int32 headerSize, int32 sizeWord = -1, std::string *kinds = nullptr) {
    Bytes t;
    auto put16 = [&](int32 v) {
        t.push_back(uint8(v >> 8));
        t.push_back(uint8(v));
    };
    int32 rest = total - 14, strings = rest / 8;
    std::string order(size_t(strings), 's');
    if (rest % 8 == 2) order.replace(order.size() - 1, 1, "ui");
    if (rest % 8 == 4) order += "i";
    if (rest % 8 == 6) order += "u";
    put16(sizeWord < 0 ? total : sizeWord);
    put16(tdCluster);
    put16(int32(order.size()) + 1);
    put16(8);
    put16(tdFixedBlock);
    put16(headerSize >> 16);
    put16(headerSize & 0xFFFF);
    for (char k : order) {
        if (k == 's') {
            put16(8);
            put16(0x2000 | tdString);
            put16(0xFFFF);
            put16(0xFFFF);
        } else if (k == 'i') {
            put16(4);
            put16(0x2000 | tdInt32);
        } else {
            put16(6);
            put16(0x6000 | tdUInt16);
            put16(0);
        }
    }
    EXPECT_EQ(int32(t.size()), total);
    if (kinds) *kinds = order;
    return t;
}
