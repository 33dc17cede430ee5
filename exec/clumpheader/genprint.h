// Shared by the programs that print the C headers of clump code (clump.h
// and the run-time library's rtclump.h).
#pragma once

#include <string>

// A C prototype from the parameter text as the preprocessor spaced it
// ("QE * qe" becomes "QE *qe").
inline std::string Prototype(const char *ret, const char *name, const char *params) {
    std::string p;
    for (const char *c = params; *c; c++) {
        if (*c == '*' && c[1] == ' ') {
            p += '*';
            c++;
            continue;
        }
        p += *c;
    }
    return std::string(ret) + " " + name + p + ";";
}
