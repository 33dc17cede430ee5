// Shared by the programs that print the C headers of clump code (clump.h,
// the run-time library's rtclump.h, the VI server's serverclump.h and the
// instrument headers).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// "#define QB_<record>_<field> <offset>".
inline void PrintOffset(const char *record, const char *field, size_t offset) {
    printf("#define QB_%s_%s %zu\n", record, field, offset);
}

// The offsets of the fields of type that the X-macro fields lists, named
// after record; QB_RECORD also gives its size first.
#define QB_FIELDS(record, type, fields)     \
    {                                       \
        const char *const kRecord = record; \
        using Rec = type;                   \
        fields(QB_PRINT_RECORD_FIELD)       \
    }
#define QB_PRINT_RECORD_FIELD(f) PrintOffset(kRecord, #f, offsetof(Rec, f));
#define QB_RECORD(record, type, fields)                       \
    printf("#define QB_%s_SIZE %zu\n", record, sizeof(type)); \
    QB_FIELDS(record, type, fields)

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
