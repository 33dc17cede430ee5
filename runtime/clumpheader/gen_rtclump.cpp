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
#include "runtime/fileio.h"
#include "runtime/format.h"
#include "runtime/posted.h"
#include "runtime/rtrecords.h"
#include "runtime/tcpsupp.h"

namespace {

// Routines of the run-time library clump code calls with these records, as
// (return type, name, parameters) in C text that also reads as C++ here.
#define QB_RT_CLUMP_ROUTINES(X)                                                                          \
    X(int32_t, DoPrintfNode,                                                                             \
      (void *ignored, LStrHandle format, LStrHandle initial, LStrHandle result, int32_t count,            \
       FormatArgList *args))                                                                             \
    X(int32_t, FormatConcat,                                                                             \
      (int32_t prefixLength, const uint8_t *prefix, const uint8_t *td, void *value, int32_t formatLength, \
       const uint8_t *format, LStrHandle out))                                                           \
    X(PostedEvtHandle, NewPostedEvtHandle,                                                               \
      (void *arg, int32_t kind, uint32_t occurrence, const int32_t *checkWord, int32_t checkValue,       \
       DataSpace *ds))                                                                                   \
    X(int32_t, RTFPOpen,                                                                                 \
      (FPath path, int32_t openMode, int32_t denyMode, UHandle tdBase, int32_t tdOffset,                 \
       uint32_t *refnumVar, int32_t convert))                                                            \
    X(int32_t, RTFPNewFile,                                                                              \
      (FPath path, int32_t denyMode, LStrHandle group, const int16_t *permissions, UHandle tdBase,        \
       int32_t tdOffset, uint32_t *refnum, int32_t replace))                                             \
    X(int32_t, RTFPClose, (uint32_t refnum))                                                             \
    X(int32_t, FPRead,                                                                                   \
      (uint32_t refnum, const uint8_t *refTD, int32_t posMode, int32_t posOffset, const uint8_t *dataTD,  \
       int32_t convertEOL, const int32_t *count, int32_t lineMode, int32_t *posOut, void *data,           \
       const uint8_t *arrayTD, const uint8_t *countTD, int32_t oldFormat))                               \
    X(int32_t, FPWrite,                                                                                  \
      (uint32_t refnum, const uint8_t *refTD, int32_t posMode, int32_t posOffset, const uint8_t *dataTD, \
       const void *data, int32_t *posOut, int32_t flags))                                                \
    X(int32_t, FPSeek,                                                                                   \
      (uint32_t refnum, UHandle tdBase, int32_t tdOffset, int32_t posMode, int32_t offset,               \
       int32_t *posOut))                                                                                 \
    X(int32_t, FPEOF,                                                                                    \
      (uint32_t refnum, UHandle tdBase, int32_t tdOffset, int32_t posMode, int32_t offset,               \
       int32_t *eofOut))                                                                                 \
    X(int32_t, TCPOpenConCover,                                                                          \
      (TCPWaitRec *wr, int32_t timeout, const int16_t *localPort, const int16_t *remotePort,             \
       uint32_t *connection, LStrHandle address))                                                        \
    X(int32_t, TCPCreateListenCover, (const int16_t *port, uint32_t *listener))                          \
    X(int32_t, TCPWaitListenCover, (TCPWaitRec *wr))                                                     \
    X(int32_t, TCPFinishWait, (TCPWaitRec *wr))                                                          \
    X(int32_t, TCPReadCover,                                                                             \
      (uint32_t connection, int32_t count, int32_t timeout, TCPWaitRec *wr, int32_t mode))              \
    X(int32_t, TCPWriteCover,                                                                            \
      (uint32_t connection, LStrHandle data, int32_t timeout, TCPWaitRec *wr, int32_t mode))            \
    X(int32_t, TCPCloseConCover, (uint32_t connection))

#define QB_CHECK_ROUTINE(ret, name, params)                        \
    static_assert(std::is_same_v<decltype(&name), ret(*) params>, \
                  "the prototype of " #name " in rtclump.h differs from the library's");
QB_RT_CLUMP_ROUTINES(QB_CHECK_ROUTINE)

// The fields of each record whose offsets the header gives, in its order.
#define QB_FORMATARG_FIELDS(X) X(td) X(data)
#define QB_FORMATARGLIST_FIELDS(X) X(errIndex) X(arg)
#define QB_STRIDEDSTRLIST_FIELDS(X) X(first) X(count) X(stride)
#define QB_ARRAYVIEWDIM_FIELDS(X) X(count) X(stride)
#define QB_ARRAYVIEW_FIELDS(X) X(first) X(dim)
#define QB_FILEDIALOG_FIELDS(X) \
    X(startPath) X(result) X(defaultName) X(pattern) X(datalogTDBase) X(datalogTDOffset) X(prompt) X(mode) \
        X(exists) X(err)
#define QB_ONEBUTTON_FIELDS(X) X(message) X(button)
#define QB_TWOBUTTON_FIELDS(X) X(message) X(button1) X(button2) X(answer)
#define QB_DATALOGCONVERT_FIELDS(X) X(path) X(reserved) X(convert)
#define QB_FPREADCONVERT_FIELDS(X) \
    X(refnum) X(refTDBase) X(refTDOffset) X(posMode) X(posOffset) X(dataTDBase) X(dataTDOffset) X(convertEOL)
#define QB_TCPWAIT_FIELDS(X) \
    X(qe) X(err) X(connection) X(io) X(remotePort) X(remoteAddress) X(listener) X(timeout) X(hostName)
#define QB_LSTR_FIELDS(X) X(cnt) X(str)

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
    QB_RECORD("FORMATARG", FormatArg, QB_FORMATARG_FIELDS)
    QB_FIELDS("FORMATARGLIST", FormatArgList, QB_FORMATARGLIST_FIELDS)
    puts("/* A list of n values. */");
    puts("#define QB_FORMATARGLIST_SIZE(n) (QB_FORMATARGLIST_arg + (n) * QB_FORMATARG_SIZE)");
    QB_RECORD("STRIDEDSTRLIST", StridedStrList, QB_STRIDEDSTRLIST_FIELDS)
    QB_RECORD("ARRAYVIEWDIM", ArrayViewDim, QB_ARRAYVIEWDIM_FIELDS)
    QB_FIELDS("ARRAYVIEW", ArrayView, QB_ARRAYVIEW_FIELDS)
    puts("/* A view of n dimensions. */");
    puts("#define QB_ARRAYVIEW_SIZE(n) (QB_ARRAYVIEW_dim + (n) * QB_ARRAYVIEWDIM_SIZE)");
    puts("/* The parameter records of posted requests and their kinds. */");
    PrintOffset("POSTED", "handle", offsetof(FileDialogParams, handle));
    QB_RECORD("FILEDIALOG", FileDialogParams, QB_FILEDIALOG_FIELDS)
    QB_RECORD("ONEBUTTON", OneButtonAlertParams, QB_ONEBUTTON_FIELDS)
    QB_RECORD("TWOBUTTON", TwoButtonAlertParams, QB_TWOBUTTON_FIELDS)
    QB_RECORD("DATALOGCONVERT", DatalogConvertParams, QB_DATALOGCONVERT_FIELDS)
    for (int32 kind = kPostFileDialog; kind <= kPostDatalogConvert; kind++) {
        static const char *const kNames[] = {"FILEDIALOG", "ONEBUTTON", "TWOBUTTON", "GETVIREF", "OBJATTR",
                                             "RELEASEVIREF", "OBJMETH", "GETAPPREF", "DATALOGCONVERT"};
        printf("#define QB_POST_%s %d\n", kNames[kind], int(kind));
    }
    puts("/* The argument record of FPReadConvert. */");
    QB_RECORD("FPREADCONVERT", FPReadConvertRec, QB_FPREADCONVERT_FIELDS)
    puts("/* The wait record of a TCP node. */");
    QB_RECORD("TCPWAIT", TCPWaitRec, QB_TCPWAIT_FIELDS)
    QB_FIELDS("LSTR", LStr, QB_LSTR_FIELDS)
    puts("");
    puts("#ifndef __cplusplus");
    puts("");
    puts("typedef struct FormatArgList FormatArgList;");
    puts("typedef struct LStr LStr;");
    puts("typedef LStr **LStrHandle;");
    puts("typedef struct PathRec **FPath;");
    puts("typedef struct PostedEvt **PostedEvtHandle;");
    puts("typedef struct TCPWaitRec TCPWaitRec;");
    puts("");
    puts("/* The routines. */");
#define QB_PRINT_ROUTINE(ret, name, params) puts(Prototype(#ret, #name, #params).c_str());
    QB_RT_CLUMP_ROUTINES(QB_PRINT_ROUTINE)
    puts("");
    puts("#endif /* __cplusplus */");
    puts("#endif /* QB_RTCLUMP_H */");
    return 0;
}
