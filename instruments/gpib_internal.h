// The dispatch of the board-level GPIB interface: the calls, the back-end
// columns, the table of one operation per call and column, and the ring of
// descriptors handed out. Shared by instruments/gpib.cpp and its tests.
#pragma once

#include <array>
#include <cstdint>

#include "platform/manager.h"

// The calls of the dispatch table, in the table's order.
enum GPIBCall : int32 {
    kGPIBDiag, kGPIBBna, kGPIBCac, kGPIBClr, kGPIBCmd, kGPIBCmda, kGPIBDev, kGPIBDma, kGPIBEos, kGPIBEot,
    kGPIBFind, kGPIBGts, kGPIBIst, kGPIBLines, kGPIBLn, kGPIBLoc, kGPIBLock, kGPIBUnlock, kGPIBLlo,
    kGPIBOnl, kGPIBPad, kGPIBPct, kGPIBPpc, kGPIBRd, kGPIBRda, kGPIBRdf, kGPIBRpp, kGPIBRsc, kGPIBRsp,
    kGPIBRsv, kGPIBSad, kGPIBSgnl, kGPIBSic, kGPIBSre, kGPIBTmo, kGPIBTrg, kGPIBWait, kGPIBWrt,
    kGPIBWrta, kGPIBWrtf, kGPIBPoke, kGPIBConfig, kGPIBAsk, kGPIBXtrc,
    kGPIBSendCmds, kGPIBSendSetup, kGPIBSendDataBytes, kGPIBSend, kGPIBSendList, kGPIBReceiveSetup,
    kGPIBRcvRespMsg, kGPIBReceive, kGPIBSendIFC, kGPIBDevClear, kGPIBDevClearList, kGPIBEnableLocal,
    kGPIBEnableRemote, kGPIBSetRWLS, kGPIBSendLLO, kGPIBPassControl, kGPIBReadStatusByte, kGPIBTrigger,
    kGPIBTriggerList, kGPIBPPollConfig, kGPIBPPollUnconfig, kGPIBPPoll, kGPIBTestSRQ, kGPIBWaitSRQ,
    kGPIBResetSys, kGPIBFindRQS, kGPIBAllSpoll, kGPIBFindLstn, kGPIBTestSys,
    kGPIBNumCalls
};
static_assert(kGPIBNumCalls == 73);

// The back ends, the table's columns; a descriptor's ring entry names one.
enum GPIBColumn : int32 { kGPIBColLocal = 0, kGPIBColEnet = 1, kGPIBColStub = 2, kGPIBNumColumns = 3 };

// A call's arguments as the entry received them, one word each in order
// (descriptor or board first), for the operation of the column to take.
struct GPIBArgs {
    intptr_t word[6];
};
typedef int32 (*GPIBOp)(const GPIBArgs &args);

// The table: one operation per call and column.
typedef std::array<std::array<GPIBOp, kGPIBNumColumns>, kGPIBNumCalls> GPIBDispatchTable;
extern const GPIBDispatchTable kGPIBDispatch;

// The stub column's answer: ibsta kGPIBStaErr | kGPIBStaCmpl, iberr
// kGPIBErrNotSupported, ibcnt 0 (ibcntl untouched). Returns ibsta.
int32 GPIBStub(const GPIBArgs &args);

// The ring of descriptors handed out by ibfind and ibdev.
constexpr int32 kGPIBRingSize = 64;
// Forgets every descriptor handed out, as at start.
void GPIBRingReset(void);
