// Build-time program that prints clump.h, the one C header of clump code:
// field offsets taken from the engine's own records (exec/execrecords.h), the
// code-block words and patch targets (exec/codeblock.h), the reserved names the clump-code tool maps to special
// patch targets, the prototypes of the run-time routines clumps call, each
// checked here against the engine's or the platform's own declaration, and
// the helpers with which a clump waits off the run queues.
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>

#include "exec/clumpheader/genprint.h"
#include "exec/codeblock.h"
#include "exec/dataspace.h"
#include "exec/execloop.h"
#include "exec/execrecords.h"
#include "exec/execsys.h"
#include "exec/runcontrol.h"
#include "exec/subvi.h"
#include "exec/transfer.h"
#include "exec/unitaccess.h"
#include "platform/occur.h"

namespace {

// Fields by record; the generated names are QB_<RECORD>_<field>.
#define QB_QE_FIELDS(X)                                                                                   \
    X(link) X(ds) X(shortCount) X(qPriority) X(resume) X(codeWord16) X(startWords) X(runFlags) X(waitState) \
        X(abortFlag) X(clumpNext) X(ec) X(homeEC) X(magic) X(clumpNumber) X(runPhase) X(codeWords)

#define QB_EC_FIELDS(X)                                                                                     \
    X(magic) X(runQueue) X(slot) X(system) X(current) X(outerCaller) X(yieldWord) X(thread) X(running)       \
        X(keepRunning) X(yieldWordPtr) X(countdown2) X(profiling) X(threadPriority) X(occGroup) X(infoWordPtr) \
            X(infoWords)

#define QB_VIENTRY_FIELDS(X) X(dsRights) X(dsMessageLock) X(waitQ) X(owner) X(busyFlag) X(magic) X(entryQE)

#define QB_CPROCS_FIELDS(X)                                                                                    \
    X(go) X(retry) X(resume) X(reset) X(dispose) X(init) X(load) X(save) X(errorStop) X(constant) X(rngChk)     \
        X(dcoDflt) X(setAllDflt) X(dcoCopy) X(dcoCopyToOp) X(dcoCopyFrOp) X(codeEntry) X(initCodePtrs) X(spare) \
            X(reInit) X(cRoutine)

#define QB_DS_FIELDS(X)                                                                                         \
    X(fpUpdate) X(completionFlags) X(shrinkState) X(inUse) X(code14) X(viRecord) X(procs) X(typeMap) X(self)     \
        X(panelHeap) X(rtTable) X(size) X(panelUpdate) X(panelHeapStatus) X(ownPanelUpdate) X(shrinkAfterRun)    \
            X(headerRepaired) X(code136) X(hierarchyReset) X(retryPending) X(panelWindowOpen) X(magic)           \
                X(runFlags) X(code172) X(delegate) X(code180) X(restingQ) X(entry) X(ownQE) X(priority)          \
                    X(effPriority) X(path) X(code416) X(nextClone) X(code428) X(resetProcRan) X(code436)         \
                        X(nClumpQEs) X(clumpQEs) X(prefExecSystem) X(resolvedSlot) X(byPriority) X(code476)      \
                            X(nDCOs) X(dcoTableOffset) X(serial) X(callerDS) X(updateQueue) X(entryResume)       \
                                X(threadedApp) X(code516)

// Run-time routines that clump code calls, as (return type, name, parameters)
// in C text that also reads as C++ here, where it is checked: the engine's,
// the occurrence manager's, with which a clump waits, and the property
// node's, which a clump of the user-interface system calls.
#define QB_CLUMP_ROUTINES(X)                                                 \
    X(void, EnQRunQ, (QE * qe))                                              \
    X(void, EnqPrRunQ, (int32_t slot, QE * qe))                              \
    X(void, CondSchedClmp, (QE * qe, int32_t system))                        \
    X(int32_t, Done, (UHandle dsh))                                          \
    X(int32_t, PostReset, (DataSpace * ds, intptr_t object, int32_t code, int32_t source)) \
    X(int32_t, Suspend, (DataSpace * ds))                                    \
    X(int32_t, SingleNodeExec, (void))                                       \
    X(void, Rest, (QE * qe))                                                 \
    X(void, WakeUpRest, (void))                                              \
    X(uint32_t, RealWait, (EC * ec, uint32_t till, uint32_t now))            \
    X(intptr_t, GetSetQBInfo, (int32_t mode, intptr_t value))                \
    X(void, InitQETable, (DataSpace * ds, QE * *table, int32_t count))       \
    X(void, VINormalInitCProcsHelper, (DataSpace * ds, int32_t flag))      \
    X(int32_t, VIEntrance, (QE * callerQE, VIEntry * entry))                \
    X(QE *, VIExit, (VIEntry * entry))                                       \
    X(int32_t, SubrVIEntrance, (QE * callerQE, VIEntry * entry))            \
    X(QE *, SubrVIExit, (VIEntry * entry))                                   \
    X(void, SubVIStartUp, (DataSpace * ds))                                  \
    X(int32_t, SubVIFinish, (DataSpace * ds))                                \
    X(int32_t, ExecOpenFP, (UHandle vi, QE * qe))                            \
    X(int32_t, ExecCloseFP, (UHandle vi, QE * qe))                           \
    X(void, OpenSubWindow, (UHandle vi))                                     \
    X(int32_t, UnitAccess, (UnitAccessRec * rec, QE * qe, int32_t op))       \
    X(UnitAccessRec *, AllocStdUnitAccessRec, (int32_t system))              \
    X(void, DisposeUnitAccessRec, (UnitAccessRec * rec))                   \
    X(int32_t, WriteDCOTransferData, (DataSpace * ds, int32_t dco, DCOTransferRec * rec, void *operand, \
                                      const void *value, int32_t length, int32_t flat, int32_t kind))   \
    X(int32_t, ReadDCOTransferData, (DataSpace * ds, int32_t dco, DCOTransferRec * rec, void *operand,  \
                                     void *destination, int32_t length, int32_t flat, int32_t kind))  \
    X(int32_t, InitDisposeDCOOpDataFlags, (DCOTransferRec * rec, int32_t create))                   \
    X(uint32_t, AllocOccur, (void))                                                                  \
    X(int32_t, DeallocOccur, (uint32_t occ))                                                         \
    X(int32_t, Occur, (uint32_t occ))                                                                \
    X(int32_t, OccurAtTime, (uint32_t occ, uint32_t tick))                                           \
    X(uint32_t, AllocOccurHdlr, (uint32_t occ, void (*proc)(void *), void *arg))                     \
    X(int32_t, BindOccurHdlr, (uint32_t handler, uint32_t occ, void (*proc)(void *), void *arg))     \
    X(int32_t, DeallocOccurHdlr, (uint32_t handler))                                                 \
    X(int32_t, OnOccurrence, (uint32_t handler, int32_t ignoreEarlier))                              \
    X(int32_t, OnOccurrenceWithTimeout, (uint32_t handler, int32_t ignoreEarlier, int32_t milliseconds)) \
    X(int32_t, CancelOnOccur, (uint32_t handler))                                                   \
    X(int32_t, AttributeNodeTransfer, (AttrNodeArgs * args, QE * qe))

#define QB_CHECK_ROUTINE(ret, name, params)                                  \
    static_assert(std::is_same_v<decltype(&name), ret(*) params>,           \
                  "the prototype of " #name " in clump.h differs from the engine's");
QB_CLUMP_ROUTINES(QB_CHECK_ROUTINE)

}  // namespace

// Prints the header to the file named by the one argument, else to standard
// output.
int main(int argc, char **argv) {
    if (argc > 1 && !freopen(argv[1], "w", stdout)) {
        perror(argv[1]);
        return 1;
    }
    puts("/* clump.h: the layout and the interface that clump code shares with the");
    puts(" * engine. Generated at build time from the engine's own records; do not edit.");
    puts(" *");
    puts(" * Clump code is C compiled by the clump-code tool into a code block; how it");
    puts(" * is written (QBInitCodePtrs, clumps, the data-space register qbDS, the");
    puts(" * reserved names, subVI calls, waiting, front-panel transfers) is described");
    puts(" * in docs/clump-code.md of the source tree.");
    puts(" *");
    puts(" * C++ readers (the tools) see the constants only. */");
    puts("#ifndef QB_CLUMP_H");
    puts("#define QB_CLUMP_H");
    puts("");
    puts("#include <stdint.h>");
    puts("");
    puts("/* Code-block header: big-endian words at these byte offsets. */");
    printf("#define QB_CODE_HEADER_SIZE %zu\n", sizeof(CodeBlockHeader));
    printf("#define QB_CODE_INITPTRS_WORD %zu   /* offset of QBInitCodePtrs */\n",
           offsetof(CodeBlockHeader, initCodeOffset));
    printf("#define QB_CODE_TAG_WORD %zu        /* platform tag */\n", offsetof(CodeBlockHeader, platform));
    printf("#define QB_CODE_PATCHLIST_WORD %zu  /* offset of the patch list; 0 for none */\n",
           offsetof(CodeBlockHeader, patchListOffset));
    printf("#define QB_CODE_LAYOUT_WORD %zu    /* layout tag */\n", offsetof(CodeBlockHeader, layout));
    printf("#define QB_CODE_TAG 0x%08xu   /* 'x64c' */\n", unsigned(kCodePlatformTag));
    printf("#define QB_CODE_LAYOUT 0x%08xu /* 'code' */\n", unsigned(kCodeLayoutTag));
    printf("#define QB_CODE_SLOT_SIZE 8\n");
    puts("");
    puts("/* Patch targets besides the table's slots 0..QB_RT_TABLE_SLOTS-1. */");
    printf("#define QB_RT_TABLE_SLOTS %d\n", int(kQBRTSlots));
    printf("#define QB_TARGET_UISLICEWORD (%d)\n", int(kQBRTUISliceWord));
    printf("#define QB_TARGET_RTTABLE (%d)\n", int(kQBRTTableAddress));
    printf("#define QB_TARGET_QBINTERNALS (%d)\n", int(kQBRTInternals));
    puts("");
    puts("/* The reserved names. */");
    printf("#define QB_NAME_UISLICEWORD \"QBUISliceWord\"\n");
    printf("#define QB_NAME_RTTABLE \"QBRTTable\"\n");
    printf("#define QB_NAME_QBINTERNALS \"gQBInternals\"\n");
    printf("#define QB_NAME_INITCODEPTRS \"QBInitCodePtrs\"\n");
    puts("");
    puts("/* Magic words and queue-element wait states. */");
    printf("#define QB_MAGIC_QELM 0x%08xu\n", unsigned(kMagicQELM));
    printf("#define QB_MAGIC_DATA 0x%08xu\n", unsigned(kMagicDATA));
    printf("#define QB_MAGIC_ECTX 0x%08xu\n", unsigned(kMagicECTX));
    printf("#define QB_MAGIC_VENT 0x%08xu\n", unsigned(kMagicVENT));
    printf("#define QB_WAIT_READY %d\n", kQEReady);
    printf("#define QB_WAIT_WAITING %d\n", kQEWaiting);
    printf("#define QB_WAIT_OPEN_PANEL %d\n", kQEWaitOpenPanel);
    printf("#define QB_WAIT_CLOSE_PANEL %d\n", kQEWaitClosePanel);
    printf("#define QB_WAIT_IN_SUBROUTINE %d\n", kQEWaitInSubroutine);
    printf("#define QB_WAIT_SLEEP_FIRST %d\n", kQESleepFirst);
    puts("");
    puts("/* Run-flags word of a caller, results of the subVI and unit-access routines. */");
    printf("#define QB_RUNFLAGS_CALLER_WORD %d\n", kRunFlagsCallerWord);
    printf("#define QB_RUNFLAG_WAITING_FOR_SUBROUTINE 0x%08xu\n", unsigned(kRunFlagWaitingForSubroutine));
    printf("#define QB_VIEXIT_RUN_AGAIN ((QE *)%d)\n", int(uintptr_t(kVIExitRunAgain)));
    printf("#define QB_VIEXIT_CALLER_AWAY ((QE *)%d)\n", int(uintptr_t(kVIExitCallerAway)));
    printf("#define QB_UNIT_WITHDRAW %d\n", kUnitWithdraw);
    printf("#define QB_UNIT_ACQUIRE %d\n", kUnitAcquire);
    printf("#define QB_UNIT_RELEASE %d\n", kUnitRelease);
    printf("#define QB_UNIT_OWNED %d\n", kUnitOwned);
    printf("#define QB_UNIT_QUEUED %d\n", kUnitQueued);
    printf("#define QB_UNIT_SENT_HOME %d\n", kUnitSentHome);
    printf("#define QB_UNIT_GO_ON %d\n", kUnitGoOn);
    puts("");
    puts("/* Kinds of the front-panel data transfers. */");
    printf("#define QB_DCO_TO_DISPLAY %d\n", int(kDCOToDisplay));
    printf("#define QB_DCO_TO_DIAGRAM %d\n", int(kDCOToDiagram));
    printf("#define QB_DCO_UNCONDITIONAL %d\n", int(kDCOUnconditional));
    printf("#define QB_DCO_TO_DISPLAY_IF_SHOWN %d\n", int(kDCOToDisplayIfShown));
    puts("");
    puts("/* Record sizes and field offsets in bytes. */");
    printf("#define QB_DS_HEADER_SIZE %zu\n", sizeof(DataSpace));
    printf("#define QB_QE_SIZE %zu\n", sizeof(QE));
    printf("#define QB_EC_SIZE %zu\n", sizeof(EC));
    printf("#define QB_VIENTRY_SIZE %zu\n", sizeof(VIEntry));
#define QB_PRINT_FIELD(rec, type, f) PrintOffset(rec, #f, offsetof(type, f));
#define QB_QE(f) QB_PRINT_FIELD("QE", QE, f)
#define QB_EC(f) QB_PRINT_FIELD("EC", EC, f)
#define QB_VIENTRY(f) QB_PRINT_FIELD("VIENTRY", VIEntry, f)
#define QB_DS(f) QB_PRINT_FIELD("DS", DataSpace, f)
#define QB_DS_PROC(f) PrintOffset("DS_PROCS", #f, offsetof(DataSpace, procs) + offsetof(CProcs, f));
    QB_QE_FIELDS(QB_QE)
    QB_EC_FIELDS(QB_EC)
    QB_VIENTRY_FIELDS(QB_VIENTRY)
    QB_DS_FIELDS(QB_DS)
    QB_CPROCS_FIELDS(QB_DS_PROC)
    puts("");
    puts("/* A property node's arguments block (AttributeNodeTransfer): the panel heap,");
    puts(" * the object, the type map and the offset in it of the values' cluster");
    puts(" * descriptor, the cluster's value, the count and from QB_ATTRNODE_codes one");
    puts(" * int32 property code per value (sign bit set: write). QB_ATTRNODE_SIZE holds");
    puts(" * one code. */");
    printf("#define QB_ATTRNODE_SIZE %zu\n", sizeof(AttrNodeArgs));
#define QB_ATTRNODE(f) QB_PRINT_FIELD("ATTRNODE", AttrNodeArgs, f)
    QB_ATTRNODE(panel) QB_ATTRNODE(object) QB_ATTRNODE(typeMap) QB_ATTRNODE(typeOffset) QB_ATTRNODE(data)
        QB_ATTRNODE(count) QB_ATTRNODE(codes)
    puts("");
    puts("#ifndef __cplusplus");
    puts("");
    puts("typedef struct QE QE;");
    puts("typedef struct EC EC;");
    puts("typedef struct DataSpace DataSpace;");
    puts("typedef struct VIEntry VIEntry;");
    puts("typedef struct UnitAccessRec UnitAccessRec;");
    puts("typedef struct DCOTransferRec DCOTransferRec;");
    puts("typedef struct AttrNodeArgs AttrNodeArgs;");
    puts("typedef uintptr_t QBCodeAddr;");
    puts("typedef uint8_t **UHandle;");
    puts("");
    puts("/* The field of a record at a byte offset, as an lvalue of the given type. */");
    puts("#define QB_FIELD(type, record, offset) (*(type *)((char *)(record) + (offset)))");
    puts("");
    puts("/* Words that other threads touch without a lock (yield words, the slice");
    puts(" * word) are read and written as relaxed atomics. */");
    puts("#define QBLoadRelaxed(word) __atomic_load_n(&(word), __ATOMIC_RELAXED)");
    puts("#define QBStoreRelaxed(word, value) __atomic_store_n(&(word), (value), __ATOMIC_RELAXED)");
    puts("");
    puts("/* The data-space register. */");
    puts("register DataSpace *qbDS __asm__(\"r15\");");
    puts("");
    puts("/* The reserved names. */");
    puts("extern int32_t QBUISliceWord;");
    puts("extern void *QBRTTable[];");
    puts("extern intptr_t gQBInternals[];");
    puts("void QBInitCodePtrs(DataSpace *ds);");
    puts("");
    puts("/* Whether the slice of the context running qe is over: its yield word has");
    puts(" * counted down to 0 (the context's own word when it has no pointer to one). */");
    puts("static inline int QBYieldDue(QE *qe) {");
    puts("    EC *ec = QB_FIELD(EC *, qe, QB_QE_ec);");
    puts("    int32_t *word = QB_FIELD(int32_t *, ec, QB_EC_yieldWordPtr);");
    puts("    if (!word) word = &QB_FIELD(int32_t, ec, QB_EC_yieldWord);");
    puts("    return QBLoadRelaxed(*word) <= 0;");
    puts("}");
    puts("");
    puts("/* The data space whose handle the linker stored in the call-site field at");
    puts(" * byte offset site of ds (a 32-bit handle slot); null while none is. */");
    puts("static inline DataSpace *QBCallSiteDS(DataSpace *ds, int32_t site) {");
    puts("    uint32_t h = QB_FIELD(uint32_t, ds, site);");
    puts("    return h ? *(DataSpace **)(uintptr_t)h : 0;");
    puts("}");
    puts("");
    puts("/* The entry element of the VI entry of ds: it runs the VI's code for the");
    puts(" * entry's owner when the VI runs away from its caller. */");
    puts("static inline QE *QBEntryQE(DataSpace *ds) {");
    puts("    return (QE *)((char *)ds + QB_DS_entry + QB_VIENTRY_entryQE);");
    puts("}");
    puts("");
    puts("/* A top-level run is its own caller: it takes its VI's entry with the data");
    puts(" * space's own element as the owner, and marks the entry in use. */");
    puts("static inline void QBTakeOwnEntry(DataSpace *ds) {");
    puts("    QBStoreRelaxed(QB_FIELD(QE *, ds, QB_DS_entry + QB_VIENTRY_owner), &QB_FIELD(QE, ds, QB_DS_ownQE));");
    puts("    QBStoreRelaxed(QB_FIELD(int16_t, ds, QB_DS_inUse), (int16_t)1);");
    puts("}");
    puts("");
    puts("/* Ends a top-level run: leaves the VI's entry and sets qe to the last phase");
    puts(" * of the C routine, which the code then returns to. */");
    puts("static inline void QBLeaveOwnEntry(DataSpace *ds, QE *qe) {");
    puts("    QBStoreRelaxed(QB_FIELD(QE *, ds, QB_DS_entry + QB_VIENTRY_owner), (QE *)0);");
    puts("    QBStoreRelaxed(QB_FIELD(int16_t, ds, QB_DS_inUse), (int16_t)0);");
    puts("    QB_FIELD(int32_t, qe, QB_QE_runPhase) = 4;");
    puts("}");
    puts("");
    puts("/* Makes start the code entry of the VI's runs, keeping the C routine's own");
    puts(" * entry, where a run ends, in the code address at byte skid of ds. */");
    puts("static inline void QBInstallRunEntry(DataSpace *ds, int32_t skid, QBCodeAddr start) {");
    puts("    QB_FIELD(QBCodeAddr, ds, skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);");
    puts("    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = start;");
    puts("}");
    puts("");
    puts("/* Ends a top-level run (QBLeaveOwnEntry) and returns where it ends: the C");
    puts(" * routine's entry that QBInstallRunEntry kept at byte skid of ds. */");
    puts("static inline QBCodeAddr QBEndOwnRun(DataSpace *ds, QE *qe, int32_t skid) {");
    puts("    QBLeaveOwnEntry(ds, qe);");
    puts("    return QB_FIELD(QBCodeAddr, ds, skid);");
    puts("}");
    puts("");
    puts("/* Whether the run of ds is being aborted: the abort flag of qe or of the");
    puts(" * data space's own element is set. */");
    puts("static inline int QBAborting(DataSpace *ds, QE *qe) {");
    puts("    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||");
    puts("           QBLoadRelaxed(QB_FIELD(int16_t, ds, QB_DS_ownQE + QB_QE_abortFlag));");
    puts("}");
    puts("");
    puts("/* A front-panel item's transfer record and operand in ds, by the names a VI's");
    puts(" * offsets header defines for it (QBVI_<name>, QBVI_<name>_value). */");
    puts("#define QB_DCO_REC(ds, name) ((DCOTransferRec *)((char *)(ds) + QBVI_##name))");
    puts("#define QB_DCO_OPERAND(ds, name) ((void *)((char *)(ds) + QBVI_##name##_value))");
    puts("/* Starts the transfer slot (slot 3) of a flat item of type T as its operand,");
    puts(" * so that a first write of another value shows and one of the same value");
    puts(" * does not. */");
    puts("#define QB_DCO_START_TRANSFER(ds, T, name) \\");
    puts("    (QB_FIELD(T, ds, QBVI_##name##_value + 3 * QBVI_##name##_length) = QB_FIELD(T, ds, QBVI_##name##_value))");
    puts("");
    puts("/* Run-time routines, each called through its slot of the block. */");
#define QB_PRINT_ROUTINE(ret, name, params) puts(Prototype(#ret, #name, #params).c_str());
    QB_CLUMP_ROUTINES(QB_PRINT_ROUTINE)
    puts("");
    puts("/* Waiting. A clump that waits for an occurrence or a time leaves the run");
    puts(" * queues: its element is marked waiting (QB_WAIT_WAITING), a handler of the");
    puts(" * clump's own is armed with QBResumeWaiting as its procedure and the element");
    puts(" * as its argument, and the clump returns 0. When the occurrence fires or the");
    puts(" * time-out passes, the handler runs on a thread of the arming thread's group");
    puts(" * (the threads of its execution system, which the firing wakes) and puts the");
    puts(" * element back on its run queue, where it resumes at the address the clump");
    puts(" * stored. An abort of the VI wakes a waiting element as well (the engine's");
    puts(" * reset wait). Whichever comes first takes the element out of the waiting");
    puts(" * state and queues it; the other then finds it ready and does nothing. A");
    puts(" * clump woken by an abort (its element's abort flag is set) disarms its");
    puts(" * handler with CancelOnOccur before it unwinds; a data space disposes of");
    puts(" * its handler before its occurrence (DeallocOccurHdlr, then DeallocOccur). */");
    puts("static inline void QBResumeWaiting(void *element) {");
    puts("    QE *qe = (QE *)element;");
    puts("    int16_t waiting = QB_WAIT_WAITING;");
    puts("    if (__atomic_compare_exchange_n(&QB_FIELD(int16_t, qe, QB_QE_waitState), &waiting,");
    puts("                                    (int16_t)QB_WAIT_READY, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))");
    puts("        EnQRunQ(qe);");
    puts("}");
    puts("");
    puts("/* Makes the clump of qe wait, off the run queues, until occ fires or");
    puts(" * milliseconds have passed (negative: no time-out), then go on at resume.");
    puts(" * handler is the clump's own (AllocOccurHdlr); it is bound here to occ and");
    puts(" * qe, and firings of occ before the call do not count. Returns what the");
    puts(" * clump returns: 0 once it waits (the element may already run on another");
    puts(" * thread, so the clump touches nothing more), or resume without an");
    puts(" * occurrence or a handler to wait with, so that the clump goes on after a");
    puts(" * yield. A handler that cannot be armed puts the element straight back on");
    puts(" * its run queue. */");
    puts("static inline QBCodeAddr QBWaitOnOccurrence(QE *qe, uint32_t occ, uint32_t handler, int32_t milliseconds,");
    puts("                                            QBCodeAddr resume) {");
    puts("    if (!occ || !handler || BindOccurHdlr(handler, occ, &QBResumeWaiting, qe) != 0) return resume;");
    puts("    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = resume;");
    puts("    __atomic_store_n(&QB_FIELD(int16_t, qe, QB_QE_waitState), (int16_t)QB_WAIT_WAITING, __ATOMIC_RELEASE);");
    puts("    if (OnOccurrenceWithTimeout(handler, 1, milliseconds) != 0) QBResumeWaiting(qe);");
    puts("    return 0;");
    puts("}");
    puts("");
    puts("/* Makes an occurrence and a handler of the clump's own to wait with, kept in");
    puts(" * the words at bytes occ and handler of ds (0 where one cannot be made).");
    puts(" * QBFreeWaiting disposes of them, the handler first, and clears the words. */");
    puts("static inline void QBMakeWaiting(DataSpace *ds, int32_t occ, int32_t handler) {");
    puts("    uint32_t o = AllocOccur();");
    puts("    QB_FIELD(uint32_t, ds, occ) = o;");
    puts("    QB_FIELD(uint32_t, ds, handler) = o ? AllocOccurHdlr(o, 0, 0) : 0;");
    puts("}");
    puts("static inline void QBFreeWaiting(DataSpace *ds, int32_t occ, int32_t handler) {");
    puts("    if (QB_FIELD(uint32_t, ds, handler)) DeallocOccurHdlr(QB_FIELD(uint32_t, ds, handler));");
    puts("    if (QB_FIELD(uint32_t, ds, occ)) DeallocOccur(QB_FIELD(uint32_t, ds, occ));");
    puts("    QB_FIELD(uint32_t, ds, handler) = 0;");
    puts("    QB_FIELD(uint32_t, ds, occ) = 0;");
    puts("}");
    puts("");
    puts("#endif /* !__cplusplus */");
    puts("#endif /* QB_CLUMP_H */");
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
