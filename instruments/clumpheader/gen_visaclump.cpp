// Build-time program that prints visaclump.h, the VISA part of the C header
// of clump code: the prototypes of the VISA session, read and write
// routines, of the rest of the VISA routines and of the IVI attribute
// routines, each checked here against the library's own, and the statuses
// and values compiled code tests and passes. The call record is the GPIB
// routines' (gpibclump.h).
#include <cstdio>
#include <type_traits>

#include "exec/clumpheader/genprint.h"
#include "instruments/ivi.h"
#include "instruments/visa.h"
#include "instruments/visafamily.h"
#include "instruments/visaio.h"

namespace {

// The routines, as (return type, name, parameters) in C text that also reads
// as C++ here.
#define QB_VISA_CLUMP_ROUTINES(X)                                                                        \
    X(int32_t, VisaOpen,                                                                                 \
      (LStrHandle name, uint32_t mode, uint32_t timeout, const uint8_t *td, uint32_t *refnum))           \
    X(int32_t, VisaClose, (uint32_t refnum))                                                             \
    X(int32_t, VisaAccess, (uint32_t refnum, int32_t * access, QE * qe, int32_t op))                     \
    X(int32_t, VisaIsGPIB, (uint32_t refnum, int32_t * board))                                           \
    X(int32_t, VisaRead,                                                                                 \
      (uint32_t refnum, LStrHandle buffer, uint32_t count, uint32_t *bytesRead, GPIBCallRec *rec))       \
    X(int32_t, VisaWrite, (uint32_t refnum, LStrHandle data, uint32_t * bytesWritten, GPIBCallRec * rec)) \
    X(int32_t, VNewSesn, (const uint8_t *name, const uint8_t *omid, uint32_t session, uint32_t *refnum)) \
    X(int32_t, VDisposeSesn, (uint32_t refnum))                                                          \
    X(int32_t, VCookieToSesn, (uint32_t refnum, uint32_t * session))                                     \
    X(int32_t, VNewRMSesn, (uint32_t * refnum))                                                          \
    X(int32_t, VGetAllOpenSessions, (UHandle array))                                                     \
    X(int32_t, VisaSetAttribute, (uint32_t refnum, uint32_t attribute, uint32_t value))                  \
    X(int32_t, VisaGetAttribute, (uint32_t refnum, uint32_t attribute, void *value, int32_t type))       \
    X(int32_t, VisaStatusDesc, (uint32_t refnum, const ErrorIOClust *error, LStrHandle text))           \
    X(int32_t, VisaFindRsrc, (LStrHandle expression, UHandle * list, uint32_t * count))                 \
    X(int32_t, VisaFindNext, (uint32_t findList, LStrHandle name))                                       \
    X(int32_t, VisaEnableEvent, (uint32_t refnum, uint32_t type))                                        \
    X(int32_t, VisaDisableEvent, (uint32_t refnum, uint32_t type))                                       \
    X(int32_t, VisaDiscardEvents, (uint32_t refnum, uint32_t type))                                      \
    X(int32_t, VisaWaitOnEvent,                                                                          \
      (uint32_t refnum, uint32_t type, uint32_t timeout, const uint8_t *td, uint32_t *outType,          \
       uint32_t *eventRefnum))                                                                           \
    X(int32_t, VisaInstallHandler, (uint32_t refnum))                                                    \
    X(int32_t, VisaUninstallHandler, (uint32_t refnum))                                                  \
    X(int32_t, VisaAssertTrigger, (uint32_t refnum, uint16_t protocol))                                  \
    X(int32_t, VisaReadSTB, (uint32_t refnum, uint16_t * status))                                        \
    X(int32_t, VisaClear, (uint32_t refnum))                                                             \
    X(int32_t, VisaLock,                                                                                 \
      (uint32_t refnum, uint32_t timeout, uint32_t lockType, LStrHandle requestedKey, LStrHandle *accessKey)) \
    X(int32_t, VisaUnlock, (uint32_t refnum))                                                            \
    X(int32_t, VisaSetBuf, (uint32_t refnum, uint16_t mask, uint32_t size))                              \
    X(int32_t, VisaFlush, (uint32_t refnum, uint16_t mask))                                              \
    X(int32_t, VisaIn8, (uint32_t refnum, uint16_t space, uint32_t offset, uint8_t * value))             \
    X(int32_t, VisaIn16, (uint32_t refnum, uint16_t space, uint32_t offset, uint16_t * value))           \
    X(int32_t, VisaIn32, (uint32_t refnum, uint16_t space, uint32_t offset, uint32_t * value))           \
    X(int32_t, VisaOut8, (uint32_t refnum, uint16_t space, uint32_t offset, uint8_t value))              \
    X(int32_t, VisaOut16, (uint32_t refnum, uint16_t space, uint32_t offset, uint16_t value))            \
    X(int32_t, VisaOut32, (uint32_t refnum, uint16_t space, uint32_t offset, uint32_t value))            \
    X(int32_t, VisaMIn8, (uint32_t refnum, uint16_t space, uint32_t offset, int32_t count, UHandle * array)) \
    X(int32_t, VisaMIn16, (uint32_t refnum, uint16_t space, uint32_t offset, int32_t count, UHandle * array)) \
    X(int32_t, VisaMIn32, (uint32_t refnum, uint16_t space, uint32_t offset, int32_t count, UHandle * array)) \
    X(int32_t, VisaMOut8, (uint32_t refnum, uint16_t space, uint32_t offset, UHandle * array))           \
    X(int32_t, VisaMOut16, (uint32_t refnum, uint16_t space, uint32_t offset, UHandle * array))          \
    X(int32_t, VisaMOut32, (uint32_t refnum, uint16_t space, uint32_t offset, UHandle * array))          \
    X(int32_t, VisaMove,                                                                                 \
      (uint32_t refnum, uint16_t sourceSpace, uint32_t sourceOffset, uint16_t sourceWidth,              \
       uint16_t destSpace, uint32_t destOffset, uint16_t destWidth, uint32_t length))                   \
    X(int32_t, VisaMemAlloc, (uint32_t refnum, uint32_t size, uint32_t * offset))                        \
    X(int32_t, VisaMemFree, (uint32_t refnum, uint32_t offset))                                          \
    X(int32_t, VisaMapAddress,                                                                           \
      (uint32_t refnum, uint16_t space, uint32_t offset, uint32_t size, uint16_t access, uint32_t suggested)) \
    X(int32_t, VisaUnmapAddress, (uint32_t refnum))                                                      \
    X(int32_t, VisaPeek8, (uint32_t refnum, uint32_t offset, uint8_t * value))                           \
    X(int32_t, VisaPeek16, (uint32_t refnum, uint32_t offset, uint16_t * value))                         \
    X(int32_t, VisaPeek32, (uint32_t refnum, uint32_t offset, uint32_t * value))                         \
    X(int32_t, VisaPoke8, (uint32_t refnum, uint32_t offset, uint8_t value))                             \
    X(int32_t, VisaPoke16, (uint32_t refnum, uint32_t offset, uint16_t value))                           \
    X(int32_t, VisaPoke32, (uint32_t refnum, uint32_t offset, uint32_t value))                           \
    X(int32_t, IVISetAttribute,                                                                          \
      (uint32_t refnum, LStrHandle channel, const char *driverNames, uint32_t attribute,                \
       const void *value, int32_t type))                                                                 \
    X(int32_t, IVIGetAttribute,                                                                          \
      (uint32_t refnum, LStrHandle channel, const char *driverNames, uint32_t attribute, void *value,   \
       int32_t type))

#define QB_CHECK_ROUTINE(ret, name, params)                        \
    static_assert(std::is_same_v<decltype(&name), ret(*) params>, \
                  "the prototype of " #name " in visaclump.h differs from the library's");
QB_VISA_CLUMP_ROUTINES(QB_CHECK_ROUTINE)

}  // namespace

// Prints the header to the file named by the one argument, else to standard
// output.
int main(int argc, char **argv) {
    if (argc > 1 && !freopen(argv[1], "w", stdout)) {
        perror(argv[1]);
        return 1;
    }
    puts("/* visaclump.h: the VISA routines that clump code calls on the sessions");
    puts(" * it holds as refnums. Generated at build time from instrument I/O's");
    puts(" * own declarations; do not edit. Include it after clump.h and");
    puts(" * gpibclump.h, whose call record the reads and writes take.");
    puts(" *");
    puts(" * A transfer: take the session with VisaAccess (QB_UNIT_ACQUIRE;");
    puts(" * QB_UNIT_QUEUED: return to the engine and go on where the element");
    puts(" * resumes once it owns the session); call VisaRead or VisaWrite with");
    puts(" * phase QB_GPIB_PHASE_SYNC or QB_GPIB_PHASE_ASYNC; while notDone is 1,");
    puts(" * yield and call again with QB_GPIB_PHASE_POLL, or QB_GPIB_PHASE_ABORT");
    puts(" * when the VI is stopping; then release the session (QB_UNIT_RELEASE;");
    puts(" * QB_UNIT_SENT_HOME: return to the engine once more). The record's err");
    puts(" * holds the transfer's VISA status. A string given to a pending transfer");
    puts(" * is pinned: it neither moves nor goes until the transfer ends.");
    puts(" *");
    puts(" * The other routines take a VI's value with its type code where its type");
    puts(" * varies, an array or a string they may make by the address of its 4-byte");
    puts(" * handle slot, and the IVI routines the driver's names packed as four");
    puts(" * NUL-terminated strings (unused, library, get function, set function). */");
    puts("#ifndef QB_VISACLUMP_H");
    puts("#define QB_VISACLUMP_H");
    puts("");
    puts("#include <stdint.h>");
    puts("");
    puts("/* Statuses: the refnum is no session, the session's time-out passed,");
    puts(" * no VISA library was found. */");
    printf("#define QB_VISA_ERROR_INV_OBJECT ((int32_t)0x%08X)\n", unsigned(kVisaErrInvObject));
    printf("#define QB_VISA_ERROR_TMO ((int32_t)0x%08X)\n", unsigned(kVisaErrTmo));
    printf("#define QB_VISA_ERROR_LIBRARY_NFOUND ((int32_t)0x%08X)\n", unsigned(kVisaErrLibraryNotFound));
    printf("#define QB_VISA_ERROR_RSRC_NFOUND ((int32_t)0x%08X)\n", unsigned(kVisaErrRsrcNotFound));
    printf("#define QB_VISA_ERROR_INV_MASK ((int32_t)0x%08X)\n", unsigned(kVisaErrInvMask));
    puts("");
    puts("/* The attribute the layer answers itself (the session's GPIB board, -1");
    puts(" * off GPIB) and the event type that stands for every enabled one. */");
    printf("#define QB_VISA_ATTR_GPIB_BOARD %u\n", unsigned(kVisaAttrGPIBBoard));
    printf("#define QB_VISA_ALL_ENABLED_EVENTS 0x%08Xu\n", unsigned(kVisaAllEnabledEvents));
    puts("");
    puts("#ifndef __cplusplus");
    puts("");
    puts("typedef struct ErrorIOClust ErrorIOClust;");
    puts("");
    puts("/* The routines. */");
#define QB_PRINT_ROUTINE(ret, name, params) puts(Prototype(#ret, #name, #params).c_str());
    QB_VISA_CLUMP_ROUTINES(QB_PRINT_ROUTINE)
    puts("");
    puts("#endif /* __cplusplus */");
    puts("#endif /* QB_VISACLUMP_H */");
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
