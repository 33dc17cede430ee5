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
    puts("/* The parameter records of posted requests and their kinds. */");
    Define("QB_POSTED_handle", offsetof(FileDialogParams, handle));
    Define("QB_FILEDIALOG_SIZE", sizeof(FileDialogParams));
    Define("QB_FILEDIALOG_startPath", offsetof(FileDialogParams, startPath));
    Define("QB_FILEDIALOG_result", offsetof(FileDialogParams, result));
    Define("QB_FILEDIALOG_defaultName", offsetof(FileDialogParams, defaultName));
    Define("QB_FILEDIALOG_pattern", offsetof(FileDialogParams, pattern));
    Define("QB_FILEDIALOG_datalogTDBase", offsetof(FileDialogParams, datalogTDBase));
    Define("QB_FILEDIALOG_datalogTDOffset", offsetof(FileDialogParams, datalogTDOffset));
    Define("QB_FILEDIALOG_prompt", offsetof(FileDialogParams, prompt));
    Define("QB_FILEDIALOG_mode", offsetof(FileDialogParams, mode));
    Define("QB_FILEDIALOG_exists", offsetof(FileDialogParams, exists));
    Define("QB_FILEDIALOG_err", offsetof(FileDialogParams, err));
    Define("QB_ONEBUTTON_SIZE", sizeof(OneButtonAlertParams));
    Define("QB_ONEBUTTON_message", offsetof(OneButtonAlertParams, message));
    Define("QB_ONEBUTTON_button", offsetof(OneButtonAlertParams, button));
    Define("QB_TWOBUTTON_SIZE", sizeof(TwoButtonAlertParams));
    Define("QB_TWOBUTTON_message", offsetof(TwoButtonAlertParams, message));
    Define("QB_TWOBUTTON_button1", offsetof(TwoButtonAlertParams, button1));
    Define("QB_TWOBUTTON_button2", offsetof(TwoButtonAlertParams, button2));
    Define("QB_TWOBUTTON_answer", offsetof(TwoButtonAlertParams, answer));
    Define("QB_DATALOGCONVERT_SIZE", sizeof(DatalogConvertParams));
    Define("QB_DATALOGCONVERT_path", offsetof(DatalogConvertParams, path));
    Define("QB_DATALOGCONVERT_reserved", offsetof(DatalogConvertParams, reserved));
    Define("QB_DATALOGCONVERT_convert", offsetof(DatalogConvertParams, convert));
    for (int32 kind = kPostFileDialog; kind <= kPostDatalogConvert; kind++) {
        static const char *const kNames[] = {"FILEDIALOG", "ONEBUTTON", "TWOBUTTON", "GETVIREF", "OBJATTR",
                                             "RELEASEVIREF", "OBJMETH", "GETAPPREF", "DATALOGCONVERT"};
        printf("#define QB_POST_%s %d\n", kNames[kind], int(kind));
    }
    puts("/* The argument record of FPReadConvert. */");
    Define("QB_FPREADCONVERT_SIZE", sizeof(FPReadConvertRec));
    Define("QB_FPREADCONVERT_refnum", offsetof(FPReadConvertRec, refnum));
    Define("QB_FPREADCONVERT_refTDBase", offsetof(FPReadConvertRec, refTDBase));
    Define("QB_FPREADCONVERT_refTDOffset", offsetof(FPReadConvertRec, refTDOffset));
    Define("QB_FPREADCONVERT_posMode", offsetof(FPReadConvertRec, posMode));
    Define("QB_FPREADCONVERT_posOffset", offsetof(FPReadConvertRec, posOffset));
    Define("QB_FPREADCONVERT_dataTDBase", offsetof(FPReadConvertRec, dataTDBase));
    Define("QB_FPREADCONVERT_dataTDOffset", offsetof(FPReadConvertRec, dataTDOffset));
    Define("QB_FPREADCONVERT_convertEOL", offsetof(FPReadConvertRec, convertEOL));
    puts("/* The wait record of a TCP node. */");
    Define("QB_TCPWAIT_SIZE", sizeof(TCPWaitRec));
    Define("QB_TCPWAIT_qe", offsetof(TCPWaitRec, qe));
    Define("QB_TCPWAIT_err", offsetof(TCPWaitRec, err));
    Define("QB_TCPWAIT_connection", offsetof(TCPWaitRec, connection));
    Define("QB_TCPWAIT_io", offsetof(TCPWaitRec, io));
    Define("QB_TCPWAIT_remotePort", offsetof(TCPWaitRec, remotePort));
    Define("QB_TCPWAIT_remoteAddress", offsetof(TCPWaitRec, remoteAddress));
    Define("QB_TCPWAIT_listener", offsetof(TCPWaitRec, listener));
    Define("QB_TCPWAIT_timeout", offsetof(TCPWaitRec, timeout));
    Define("QB_TCPWAIT_hostName", offsetof(TCPWaitRec, hostName));
    Define("QB_LSTR_cnt", offsetof(LStr, cnt));
    Define("QB_LSTR_str", offsetof(LStr, str));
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
