// Build-time program that prints gpibclump.h, instrument I/O's part of the C
// header of clump code: the GPIB call record's size and field offsets, the
// phases and status bits compiled code tests, the IEEE 488.2 selectors and
// board commands, and the prototypes of the GPIB run-time routines, the
// string parsers and the IEEE 488.2 routines, each checked here against the
// library's own.
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "exec/clumpheader/genprint.h"
#include "instruments/gpib.h"
#include "instruments/gpib4882.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibstr.h"

namespace {

// The routines, as (return type, name, parameters) in C text that also reads
// as C++ here.
#define QB_GPIB_CLUMP_ROUTINES(X)                                                                            \
    X(int32_t, GPIBUnitAccess, (int32_t board, int32_t * access, QE * qe, int32_t op))                         \
    X(int32_t, TradGPIBWrite,                                                                               \
      (int32_t board, int16_t address, LStrHandle data, int32_t timeout, int16_t mode, UHandle statusArray,   \
       GPIBCallRec * rec))                                                                                   \
    X(int32_t, TradGPIBRead,                                                                                \
      (int32_t board, int16_t address, LStrHandle data, int32_t timeout, int16_t mode, int32_t count,         \
       UHandle statusArray, GPIBCallRec * rec))                                                              \
    X(int32_t, TradGPIBWait,                                                                                \
      (int32_t board, int16_t address, int16_t * spoll, int32_t timeout, UHandle mask, UHandle statusArray,   \
       GPIBCallRec * rec))                                                                                   \
    X(int32_t, TradGPIBStatus, (int32_t board, UHandle statusArray, GPIBCallRec * rec))                       \
    X(int32_t, TradGPIBTrg, (int32_t board, int16_t address, UHandle statusArray, GPIBCallRec * rec))         \
    X(int32_t, TradGPIBClr, (int32_t board, int16_t address, UHandle statusArray, GPIBCallRec * rec))         \
    X(int32_t, TradGPIBSPoll,                                                                               \
      (int32_t board, int16_t address, int16_t * response, UHandle statusArray, GPIBCallRec * rec))           \
    X(int32_t, TradGPIBMisc,                                                                                \
      (int32_t board, int32_t command, int16_t address, const uint8_t *cmd, LStrHandle rpp,                  \
       UHandle statusArray, GPIBCallRec *rec))                                                               \
    X(int32_t, TradGPIBInit, (int32_t board, int16_t boardAddress, int32_t flags, GPIBCallRec * rec))         \
    X(int32_t, SetGPIBTimeout, (int32_t ms))                                                                 \
    X(int32_t, GPIBCloseDevOrUnit, (int32_t board, int16_t address))                                         \
    X(void, ParseAddressString, (LStrHandle s, int32_t * board, int16_t * address, int32_t * err))           \
    X(void, ParseMiscString,                                                                                \
      (LStrHandle s, int32_t * board, int32_t * command, int16_t * address, int32_t * value,                  \
       const uint8_t **bytes, int32_t *length, int32_t *err))                                                \
    X(int32_t, MakeAddress, (int16_t primary, int16_t secondary, int16_t * address))                         \
    X(int32_t, GPIB4882, (int32_t board, UHandle statusArray, int32_t selector, GPIBCallRec * rec))          \
    X(int32_t, GPIB4882WaitSRQ, (int32_t board, UHandle statusArray, GPIBCallRec * rec))

#define QB_CHECK_ROUTINE(ret, name, params)                        \
    static_assert(std::is_same_v<decltype(&name), ret(*) params>, \
                  "the prototype of " #name " in gpibclump.h differs from the library's");
QB_GPIB_CLUMP_ROUTINES(QB_CHECK_ROUTINE)

// The IEEE 488.2 selectors and the board commands, by the names clump code
// gives them.
#define QB_GPIB4882_SELECTORS(X)      \
    X(ALLSPOLL, AllSpoll)             \
    X(DEVCLEAR, DevClear)             \
    X(DEVCLEARLIST, DevClearList)     \
    X(ENABLELOCAL, EnableLocal)       \
    X(ENABLEREMOTE, EnableRemote)     \
    X(FINDLSTN, FindLstn)             \
    X(FINDRQS, FindRQS)               \
    X(PASSCONTROL, PassControl)       \
    X(PPOLL, PPoll)                   \
    X(PPOLLCONFIG, PPollConfig)       \
    X(PPOLLUNCONFIG, PPollUnconfig)   \
    X(RCVRESPMSG, RcvRespMsg)         \
    X(READSTATUSBYTE, ReadStatusByte) \
    X(RECEIVE, Receive)               \
    X(RECEIVESETUP, ReceiveSetup)     \
    X(RESETSYS, ResetSys)             \
    X(SEND, Send)                     \
    X(SENDCMDS, SendCmds)             \
    X(SENDDATABYTES, SendDataBytes)   \
    X(SENDIFC, SendIFC)               \
    X(SENDLIST, SendList)             \
    X(SENDLLO, SendLLO)               \
    X(SENDSETUP, SendSetup)           \
    X(SETRWLS, SetRWLS)               \
    X(TESTSRQ, TestSRQ)               \
    X(TESTSYS, TestSys)               \
    X(TRIGGER, Trigger)               \
    X(TRIGGERLIST, TriggerList)       \
    X(WAITSRQ, WaitSRQ)
#define QB_GPIB_MISC_COMMANDS(X) \
    X(CAC, Cac)                  \
    X(CMD, Cmd)                  \
    X(DMA, Dma)                  \
    X(GTS, Gts)                  \
    X(IST, Ist)                  \
    X(LLO, Llo)                  \
    X(LOC, Loc)                  \
    X(OFF, Off)                  \
    X(PCT, Pct)                  \
    X(PPC, Ppc)                  \
    X(PPU, Ppu)                  \
    X(RPP, Rpp)                  \
    X(RSC, Rsc)                  \
    X(RSV, Rsv)                  \
    X(SIC, Sic)                  \
    X(SRE, Sre)                  \
    X(NONE, None)

#define QB_GPIBCALL_FIELDS(X)                                                                                  \
    X(err) X(phase) X(notDone) X(deadline) X(addressList) X(resultList) X(dataString) X(count) X(limit)         \
        X(address) X(mode) X(result) X(status) X(waitMask) X(value) X(statusError) X(waitBoard) X(waitDevice)

}  // namespace

// Prints the header to the file named by the one argument, else to standard
// output.
int main(int argc, char **argv) {
    if (argc > 1 && !freopen(argv[1], "w", stdout)) {
        perror(argv[1]);
        return 1;
    }
    puts("/* gpibclump.h: the GPIB call record that clump code lays out in its data");
    puts(" * space and passes to the GPIB run-time routines, and the routines.");
    puts(" * Generated at build time from instrument I/O's own record; do not edit.");
    puts(" * Include it after clump.h.");
    puts(" *");
    puts(" * An operation: acquire the board with GPIBUnitAccess (QB_UNIT_ACQUIRE;");
    puts(" * QB_UNIT_QUEUED: return to the engine and go on where the element resumes");
    puts(" * once it owns the board); call the routine with phase QB_GPIB_PHASE_SYNC or");
    puts(" * QB_GPIB_PHASE_ASYNC; while notDone is 1, yield and call again with");
    puts(" * QB_GPIB_PHASE_POLL, or QB_GPIB_PHASE_ABORT when the VI is stopping; then");
    puts(" * release the board (QB_UNIT_RELEASE; QB_UNIT_SENT_HOME: return to the");
    puts(" * engine once more). A string handle given to a pending read or write is");
    puts(" * pinned: it neither moves nor goes until the transfer ends. */");
    puts("#ifndef QB_GPIBCLUMP_H");
    puts("#define QB_GPIBCLUMP_H");
    puts("");
    puts("#include <stdint.h>");
    puts("");
    puts("/* The call record's size and field offsets in bytes. */");
    QB_RECORD("GPIBCALL", GPIBCallRec, QB_GPIBCALL_FIELDS)
    puts("");
    puts("/* Phases, the board's own address word and status bits. */");
    printf("#define QB_GPIB_PHASE_SYNC %d\n", int(kGPIBPhaseSync));
    printf("#define QB_GPIB_PHASE_ASYNC %d\n", int(kGPIBPhaseAsync));
    printf("#define QB_GPIB_PHASE_POLL %d\n", int(kGPIBPhasePoll));
    printf("#define QB_GPIB_PHASE_ABORT %d\n", int(kGPIBPhaseAbort));
    printf("#define QB_GPIB_BOARD_ADDRESS (%d)\n", int(kGPIBBoardAddr));
    printf("#define QB_GPIB_STA_ERR 0x%04x\n", unsigned(kGPIBStaErr));
    printf("#define QB_GPIB_STA_TIMO 0x%04x\n", unsigned(kGPIBStaTimo));
    printf("#define QB_GPIB_STA_END 0x%04x\n", unsigned(kGPIBStaEnd));
    printf("#define QB_GPIB_STA_SRQI 0x%04x\n", unsigned(kGPIBStaSrqi));
    printf("#define QB_GPIB_STA_RQS 0x%04x\n", unsigned(kGPIBStaRqs));
    printf("#define QB_GPIB_STA_CMPL 0x%04x\n", unsigned(kGPIBStaCmpl));
    puts("");
    puts("/* The selectors of GPIB4882 and the board commands of TradGPIBMisc, as");
    puts(" * ParseMiscString gives them. */");
#define QB_PRINT_SELECTOR(macro, name) printf("#define QB_GPIB4882_%s %d\n", #macro, int(kGPIB4882##name));
    QB_GPIB4882_SELECTORS(QB_PRINT_SELECTOR)
#define QB_PRINT_COMMAND(macro, name) printf("#define QB_GPIB_MISC_%s %d\n", #macro, int(kGPIBMisc##name));
    QB_GPIB_MISC_COMMANDS(QB_PRINT_COMMAND)
    puts("");
    puts("#ifndef __cplusplus");
    puts("");
    puts("typedef struct GPIBCallRec GPIBCallRec;");
    puts("typedef struct LStr **LStrHandle;");
    puts("");
    puts("/* The routines. */");
#define QB_PRINT_ROUTINE(ret, name, params) puts(Prototype(#ret, #name, #params).c_str());
    QB_GPIB_CLUMP_ROUTINES(QB_PRINT_ROUTINE)
    puts("");
    puts("#endif /* __cplusplus */");
    puts("#endif /* QB_GPIBCLUMP_H */");
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
