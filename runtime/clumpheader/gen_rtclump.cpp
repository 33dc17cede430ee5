// Build-time program that prints rtclump.h, the run-time library's part of
// the C header of clump code: the offsets and sizes of the records compiled
// code lays out in its data space for the string, format, scan and
// spreadsheet routines (runtime/rtrecords.h), and the prototypes of the
// routines that take them, each checked here against the library's own.
#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>

#include "exec/clumpheader/genprint.h"
#include "runtime/format.h"
#include "runtime/rtrecords.h"

namespace {

// Routines of the run-time library clump code calls with these records, as
// (return type, name, parameters) in C text that also reads as C++ here.
#define QB_RT_CLUMP_ROUTINES(X)                                                                          \
    X(int32_t, DoPrintfNode,                                                                             \
      (void *ignored, LStrHandle format, LStrHandle initial, LStrHandle result, int32_t count,            \
       FormatArgList *args))                                                                             \
    X(int32_t, FormatConcat,                                                                             \
      (int32_t prefixLength, const uint8_t *prefix, const uint8_t *td, void *value, int32_t formatLength, \
       const uint8_t *format, LStrHandle out))

#define QB_CHECK_ROUTINE(ret, name, params)                        \
    static_assert(std::is_same_v<decltype(&name), ret(*) params>, \
                  "the prototype of " #name " in rtclump.h differs from the library's");
QB_RT_CLUMP_ROUTINES(QB_CHECK_ROUTINE)

void Define(const char *name, size_t value) { printf("#define %s %zu\n", name, value); }

}  // namespace

// Prints the header to the file named by the one argument, else to standard
// output.
int main(int argc, char **argv) {
    if (argc > 1 && !freopen(argv[1], "w", stdout)) {
        perror(argv[1]);
        return 1;
    }
    puts("/* rtclump.h: the records that clump code lays out in its data space for the");
    puts(" * run-time library's string, format, scan and spreadsheet routines, and the");
    puts(" * routines that take them. Generated at build time from the library's own");
    puts(" * records; do not edit. Include it after clump.h.");
    puts(" *");
    puts(" * FormatArgList: the error index, then one FormatArg {descriptor, data} per");
    puts(" * value (a string or path value is the address of its 4-byte handle slot).");
    puts(" * StridedStrList: the first 4-byte string handle slot, the count and the byte stride.");
    puts(" * ArrayView: the first element, then one {count, stride} per dimension. */");
    puts("#ifndef QB_RTCLUMP_H");
    puts("#define QB_RTCLUMP_H");
    puts("");
    puts("#include <stdint.h>");
    puts("");
    puts("/* Record sizes and field offsets in bytes. */");
    Define("QB_FORMATARG_SIZE", sizeof(FormatArg));
    Define("QB_FORMATARG_td", offsetof(FormatArg, td));
    Define("QB_FORMATARG_data", offsetof(FormatArg, data));
    Define("QB_FORMATARGLIST_errIndex", offsetof(FormatArgList, errIndex));
    Define("QB_FORMATARGLIST_arg", offsetof(FormatArgList, arg));
    puts("/* A list of n values. */");
    puts("#define QB_FORMATARGLIST_SIZE(n) (QB_FORMATARGLIST_arg + (n) * QB_FORMATARG_SIZE)");
    Define("QB_STRIDEDSTRLIST_SIZE", sizeof(StridedStrList));
    Define("QB_STRIDEDSTRLIST_first", offsetof(StridedStrList, first));
    Define("QB_STRIDEDSTRLIST_count", offsetof(StridedStrList, count));
    Define("QB_STRIDEDSTRLIST_stride", offsetof(StridedStrList, stride));
    Define("QB_ARRAYVIEWDIM_SIZE", sizeof(ArrayViewDim));
    Define("QB_ARRAYVIEWDIM_count", offsetof(ArrayViewDim, count));
    Define("QB_ARRAYVIEWDIM_stride", offsetof(ArrayViewDim, stride));
    Define("QB_ARRAYVIEW_first", offsetof(ArrayView, first));
    Define("QB_ARRAYVIEW_dim", offsetof(ArrayView, dim));
    puts("/* A view of n dimensions. */");
    puts("#define QB_ARRAYVIEW_SIZE(n) (QB_ARRAYVIEW_dim + (n) * QB_ARRAYVIEWDIM_SIZE)");
    Define("QB_LSTR_cnt", offsetof(LStr, cnt));
    Define("QB_LSTR_str", offsetof(LStr, str));
    puts("");
    puts("#ifndef __cplusplus");
    puts("");
    puts("typedef struct FormatArgList FormatArgList;");
    puts("typedef struct LStr LStr;");
    puts("typedef LStr **LStrHandle;");
    puts("");
    puts("/* The routines. */");
#define QB_PRINT_ROUTINE(ret, name, params) puts(Prototype(#ret, #name, #params).c_str());
    QB_RT_CLUMP_ROUTINES(QB_PRINT_ROUTINE)
    puts("");
    puts("#endif /* __cplusplus */");
    puts("#endif /* QB_RTCLUMP_H */");
    return 0;
}
