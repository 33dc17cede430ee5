// Build-time program that prints visaclump.h, the VISA part of the C header
// of clump code: the prototypes of the VISA session, read and write
// routines, each checked here against the library's own, and the statuses
// compiled code tests. The call record is the GPIB routines' (gpibclump.h).
#include <cstdio>
#include <type_traits>

#include "exec/clumpheader/genprint.h"
#include "instruments/visa.h"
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
    X(int32_t, VGetAllOpenSessions, (UHandle array))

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
    puts(" * is pinned: it neither moves nor goes until the transfer ends. */");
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
    puts("");
    puts("#ifndef __cplusplus");
    puts("");
    puts("/* The routines. */");
#define QB_PRINT_ROUTINE(ret, name, params) puts(Prototype(#ret, #name, #params).c_str());
    QB_VISA_CLUMP_ROUTINES(QB_PRINT_ROUTINE)
    puts("");
    puts("#endif /* __cplusplus */");
    puts("#endif /* QB_VISACLUMP_H */");
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
