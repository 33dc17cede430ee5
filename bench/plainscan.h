// The reference of the VI-strings benchmarks: a plain scanner that splits a
// strings file into its tags (from "<" to ">") and the texts between them,
// a doubled "<" or ">" kept as one character and line feeds dropped.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/manager.h"

namespace benchscan {

// The bytes of the tags and texts of bytes, summed, so that the work is not
// optimised away; aborts on a tag without its ">".
inline int64 PlainScan(std::string_view bytes) {
    const char *p = bytes.data(), *end = p + bytes.size();
    int64 sum = 0;
    std::string text;
    while (p < end) {
        if (*p == '<' && !(p + 1 < end && p[1] == '<')) {
            const char *close = static_cast<const char *>(memchr(p, '>', size_t(end - p)));
            if (!close) abort();
            sum += close - p;
            p = close + 1;
            continue;
        }
        text.clear();
        while (p < end && !(*p == '<' && !(p + 1 < end && p[1] == '<'))) {
            if ((*p == '<' || *p == '>') && p + 1 < end && p[1] == *p) p++;
            if (*p != '\n') text.push_back(*p);
            p++;
        }
        sum += int64(text.size());
    }
    return sum;
}

}  // namespace benchscan

