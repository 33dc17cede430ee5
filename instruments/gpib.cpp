// The board-level GPIB interface (instruments/gpib.h): the status globals,
// the ring of descriptors handed out, the dispatch table, and the entries
// that choose a column for their descriptor or board.
#include "instruments/gpib.h"

#include <type_traits>
#include <utility>

#include "instruments/enetgpib.h"
#include "instruments/enetlink.h"
#include "instruments/gpib_internal.h"
#include "instruments/sboard.h"

extern "C" {
// Each public call here runs one path: a column is chosen from the descriptor or board, the
// arguments become words, and a table entry turns them back into a back end's parameters. These
// globals carry the outcome beside the return value, so a second call overwrites what the first
// reported. Code that needs the earlier values must copy them first; ibfind depends on the same
// order when it tests ibsta between its two attempts.
int32 ibsta = 0;
int32 iberr = 0;
int32 ibcnt = 0;
int32 ibcntl = 0;
}

namespace {

// ---- Arguments as words ----

template <typename T>
intptr_t ToWord(T value) {
    // The branch not taken is discarded at compile time, which is needed because reinterpret_cast
    // from an int32 to a wider integer type does not compile. Signed values keep their sign: int32
    // -1 becomes the word -1, and FromWord narrows it back to -1.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<intptr_t>(value);
    else
        return intptr_t(value);
}

// Undoes ToWord, but T is the back end's parameter type, not the type that was packed. The word
// itself carries no type, so nothing checks here that the two agree.
template <typename T>
T FromWord(intptr_t word) {
    // As in ToWord, the cast has to differ by kind: a word becomes a pointer only through
    // reinterpret_cast, an integer through a plain narrowing conversion.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(word);
    else
        return T(word);
}

// Places the arguments in the words from index 0 in the order given. Words without an argument are
// zero, so Pack(ud) gives {ud, 0, 0, ...}.
template <typename... A>
GPIBArgs Pack(A... args) {
    // The outer braces are for the struct and the inner ones for its word array. More arguments
    // than the array has words is a compile error.
    return GPIBArgs{{ToWord(args)...}};
}

template <typename... P, size_t... I>
int32 CallWith(int32 (*op)(P...), const GPIBArgs &args, std::index_sequence<I...>) {
    return op(FromWord<P>(args.word[I])...);
}

// Deduces P from the operation's own signature and supplies the matching indices
// 0..sizeof...(P)-1, so a new operation needs no hand-written adapter.
template <typename... P>
int32 CallWords(int32 (*op)(P...), const GPIBArgs &args) {
    // An operation with more parameters than there are words fails to build instead of reading
    // past the array. One with fewer simply leaves the remaining words unread.
    static_assert(sizeof...(P) <= std::size(GPIBArgs{}.word));
    return CallWith(op, args, std::index_sequence_for<P...>{});
}

// A back end's operation as a table entry: it takes its arguments from the
// words in its own parameters' order and types.
template <auto Op>
int32 Entry(const GPIBArgs &args) {
    // Op is a template argument, not a stored value, so each operation gets its own function of
    // the one signature the table holds, whatever its real parameter list is.
    return CallWords(Op, args);
}

// ---- The table ----

constexpr GPIBDispatchTable MakeDispatchTable() {
    GPIBDispatchTable t{};
    // Every cell gets the stub before any operation is entered, so no cell is ever a null pointer
    // and dispatch needs no check. The assignments below touch only the local and Ethernet
    // columns; the kGPIBColStub column stays all stubs, which is what an unknown descriptor relies
    // on.
    for (auto &row : t) row = {GPIBStub, GPIBStub, GPIBStub};
    // The local board. iblock, ibunlock and ibxtrc have none.
    t[kGPIBDiag][kGPIBColLocal] = Entry<sbdiag>;
    t[kGPIBBna][kGPIBColLocal] = Entry<sbbna>;
    t[kGPIBCac][kGPIBColLocal] = Entry<sbcac>;
    t[kGPIBClr][kGPIBColLocal] = Entry<sbclr>;
    t[kGPIBCmd][kGPIBColLocal] = Entry<sbcmd>;
    t[kGPIBCmda][kGPIBColLocal] = Entry<sbcmda>;
    // Word 0 of this row is a board index, not a descriptor, since the descriptor does not exist
    // until the call returns.
    t[kGPIBDev][kGPIBColLocal] = Entry<sbdev>;
    t[kGPIBDma][kGPIBColLocal] = Entry<sbdma>;
    t[kGPIBEos][kGPIBColLocal] = Entry<sbeos>;
    t[kGPIBEot][kGPIBColLocal] = Entry<sbeot>;
    // Word 0 of this row is the name pointer; ibfind packs nothing else.
    t[kGPIBFind][kGPIBColLocal] = Entry<sbfind>;
    t[kGPIBGts][kGPIBColLocal] = Entry<sbgts>;
    t[kGPIBIst][kGPIBColLocal] = Entry<sbist>;
    t[kGPIBLines][kGPIBColLocal] = Entry<sblines>;
    t[kGPIBLn][kGPIBColLocal] = Entry<sbln>;
    t[kGPIBLoc][kGPIBColLocal] = Entry<sbloc>;
    t[kGPIBLlo][kGPIBColLocal] = Entry<sbllo>;
    t[kGPIBOnl][kGPIBColLocal] = Entry<sbonl>;
    t[kGPIBPad][kGPIBColLocal] = Entry<sbpad>;
    t[kGPIBPct][kGPIBColLocal] = Entry<sbpct>;
    t[kGPIBPpc][kGPIBColLocal] = Entry<sbppc>;
    t[kGPIBRd][kGPIBColLocal] = Entry<sbrd>;
    t[kGPIBRda][kGPIBColLocal] = Entry<sbrda>;
    t[kGPIBRdf][kGPIBColLocal] = Entry<sbrdf>;
    t[kGPIBRpp][kGPIBColLocal] = Entry<sbrpp>;
    t[kGPIBRsc][kGPIBColLocal] = Entry<sbrsc>;
    t[kGPIBRsp][kGPIBColLocal] = Entry<sbrsp>;
    t[kGPIBRsv][kGPIBColLocal] = Entry<sbrsv>;
    t[kGPIBSad][kGPIBColLocal] = Entry<sbsad>;
    t[kGPIBSgnl][kGPIBColLocal] = Entry<sbsgnl>;
    t[kGPIBSic][kGPIBColLocal] = Entry<sbsic>;
    t[kGPIBSre][kGPIBColLocal] = Entry<sbsre>;
    t[kGPIBTmo][kGPIBColLocal] = Entry<sbtmo>;
    t[kGPIBTrg][kGPIBColLocal] = Entry<sbtrg>;
    t[kGPIBWait][kGPIBColLocal] = Entry<sbwait>;
    t[kGPIBWrt][kGPIBColLocal] = Entry<sbwrt>;
    t[kGPIBWrta][kGPIBColLocal] = Entry<sbwrta>;
    t[kGPIBWrtf][kGPIBColLocal] = Entry<sbwrtf>;
    t[kGPIBPoke][kGPIBColLocal] = Entry<sbpoke>;
    t[kGPIBConfig][kGPIBColLocal] = Entry<sbconfig>;
    t[kGPIBAsk][kGPIBColLocal] = Entry<sbask>;
    // From here down the rows are reached through Board4882, so word 0 is a board index and the
    // column comes from the board alone, without the ring.
    t[kGPIBSendCmds][kGPIBColLocal] = Entry<sbSendCmds>;
    t[kGPIBSendSetup][kGPIBColLocal] = Entry<sbSendSetup>;
    t[kGPIBSendDataBytes][kGPIBColLocal] = Entry<sbSendDataBytes>;
    t[kGPIBSend][kGPIBColLocal] = Entry<sbSend>;
    t[kGPIBSendList][kGPIBColLocal] = Entry<sbSendList>;
    t[kGPIBReceiveSetup][kGPIBColLocal] = Entry<sbReceiveSetup>;
    t[kGPIBRcvRespMsg][kGPIBColLocal] = Entry<sbRcvRespMsg>;
    t[kGPIBReceive][kGPIBColLocal] = Entry<sbReceive>;
    t[kGPIBSendIFC][kGPIBColLocal] = Entry<sbSendIFC>;
    t[kGPIBDevClear][kGPIBColLocal] = Entry<sbDevClear>;
    t[kGPIBDevClearList][kGPIBColLocal] = Entry<sbDevClearList>;
    t[kGPIBEnableLocal][kGPIBColLocal] = Entry<sbEnableLocal>;
    t[kGPIBEnableRemote][kGPIBColLocal] = Entry<sbEnableRemote>;
    t[kGPIBSetRWLS][kGPIBColLocal] = Entry<sbSetRWLS>;
    t[kGPIBSendLLO][kGPIBColLocal] = Entry<sbSendLLO>;
    t[kGPIBPassControl][kGPIBColLocal] = Entry<sbPassControl>;
    t[kGPIBReadStatusByte][kGPIBColLocal] = Entry<sbReadStatusByte>;
    t[kGPIBTrigger][kGPIBColLocal] = Entry<sbTrigger>;
    t[kGPIBTriggerList][kGPIBColLocal] = Entry<sbTriggerList>;
    t[kGPIBPPollConfig][kGPIBColLocal] = Entry<sbPPollConfig>;
    t[kGPIBPPollUnconfig][kGPIBColLocal] = Entry<sbPPollUnconfig>;
    t[kGPIBPPoll][kGPIBColLocal] = Entry<sbPPoll>;
    t[kGPIBTestSRQ][kGPIBColLocal] = Entry<sbTestSRQ>;
    t[kGPIBWaitSRQ][kGPIBColLocal] = Entry<sbWaitSRQ>;
    t[kGPIBResetSys][kGPIBColLocal] = Entry<sbResetSys>;
    t[kGPIBFindRQS][kGPIBColLocal] = Entry<sbFindRQS>;
    t[kGPIBAllSpoll][kGPIBColLocal] = Entry<sbAllSpoll>;
    t[kGPIBFindLstn][kGPIBColLocal] = Entry<sbFindLstn>;
    t[kGPIBTestSys][kGPIBColLocal] = Entry<sbTestSys>;
    // The Ethernet controllers: every call but ibxtrc.
    t[kGPIBDiag][kGPIBColEnet] = Entry<egdiag>;
    t[kGPIBBna][kGPIBColEnet] = Entry<egbna>;
    t[kGPIBCac][kGPIBColEnet] = Entry<egcac>;
    t[kGPIBClr][kGPIBColEnet] = Entry<egclr>;
    t[kGPIBCmd][kGPIBColEnet] = Entry<egcmd>;
    t[kGPIBCmda][kGPIBColEnet] = Entry<egcmda>;
    t[kGPIBDev][kGPIBColEnet] = Entry<egdev>;
    t[kGPIBDma][kGPIBColEnet] = Entry<egdma>;
    t[kGPIBEos][kGPIBColEnet] = Entry<egeos>;
    t[kGPIBEot][kGPIBColEnet] = Entry<egeot>;
    t[kGPIBFind][kGPIBColEnet] = Entry<egfind>;
    t[kGPIBGts][kGPIBColEnet] = Entry<eggts>;
    t[kGPIBIst][kGPIBColEnet] = Entry<egist>;
    t[kGPIBLines][kGPIBColEnet] = Entry<eglines>;
    t[kGPIBLn][kGPIBColEnet] = Entry<egln>;
    t[kGPIBLoc][kGPIBColEnet] = Entry<egloc>;
    // This row and the next are filled in the Ethernet column only. The same calls on a local
    // descriptor end in GPIBStub.
    t[kGPIBLock][kGPIBColEnet] = Entry<eglock>;
    t[kGPIBUnlock][kGPIBColEnet] = Entry<egunlock>;
    t[kGPIBLlo][kGPIBColEnet] = Entry<egllo>;
    t[kGPIBOnl][kGPIBColEnet] = Entry<egonl>;
    t[kGPIBPad][kGPIBColEnet] = Entry<egpad>;
    t[kGPIBPct][kGPIBColEnet] = Entry<egpct>;
    t[kGPIBPpc][kGPIBColEnet] = Entry<egppc>;
    t[kGPIBRd][kGPIBColEnet] = Entry<egrd>;
    t[kGPIBRda][kGPIBColEnet] = Entry<egrda>;
    t[kGPIBRdf][kGPIBColEnet] = Entry<egrdf>;
    t[kGPIBRpp][kGPIBColEnet] = Entry<egrpp>;
    t[kGPIBRsc][kGPIBColEnet] = Entry<egrsc>;
    t[kGPIBRsp][kGPIBColEnet] = Entry<egrsp>;
    t[kGPIBRsv][kGPIBColEnet] = Entry<egrsv>;
    t[kGPIBSad][kGPIBColEnet] = Entry<egsad>;
    t[kGPIBSgnl][kGPIBColEnet] = Entry<egsgnl>;
    t[kGPIBSic][kGPIBColEnet] = Entry<egsic>;
    t[kGPIBSre][kGPIBColEnet] = Entry<egsre>;
    t[kGPIBTmo][kGPIBColEnet] = Entry<egtmo>;
    t[kGPIBTrg][kGPIBColEnet] = Entry<egtrg>;
    t[kGPIBWait][kGPIBColEnet] = Entry<egwait>;
    t[kGPIBWrt][kGPIBColEnet] = Entry<egwrt>;
    t[kGPIBWrta][kGPIBColEnet] = Entry<egwrta>;
    t[kGPIBWrtf][kGPIBColEnet] = Entry<egwrtf>;
    t[kGPIBPoke][kGPIBColEnet] = Entry<egpoke>;
    t[kGPIBConfig][kGPIBColEnet] = Entry<egconfig>;
    t[kGPIBAsk][kGPIBColEnet] = Entry<egask>;
    t[kGPIBSendCmds][kGPIBColEnet] = Entry<egSendCmds>;
    t[kGPIBSendSetup][kGPIBColEnet] = Entry<egSendSetup>;
    t[kGPIBSendDataBytes][kGPIBColEnet] = Entry<egSendDataBytes>;
    t[kGPIBSend][kGPIBColEnet] = Entry<egSend>;
    t[kGPIBSendList][kGPIBColEnet] = Entry<egSendList>;
    t[kGPIBReceiveSetup][kGPIBColEnet] = Entry<egReceiveSetup>;
    t[kGPIBRcvRespMsg][kGPIBColEnet] = Entry<egRcvRespMsg>;
    t[kGPIBReceive][kGPIBColEnet] = Entry<egReceive>;
    t[kGPIBSendIFC][kGPIBColEnet] = Entry<egSendIFC>;
    t[kGPIBDevClear][kGPIBColEnet] = Entry<egDevClear>;
    t[kGPIBDevClearList][kGPIBColEnet] = Entry<egDevClearList>;
    t[kGPIBEnableLocal][kGPIBColEnet] = Entry<egEnableLocal>;
    t[kGPIBEnableRemote][kGPIBColEnet] = Entry<egEnableRemote>;
    t[kGPIBSetRWLS][kGPIBColEnet] = Entry<egSetRWLS>;
    t[kGPIBSendLLO][kGPIBColEnet] = Entry<egSendLLO>;
    t[kGPIBPassControl][kGPIBColEnet] = Entry<egPassControl>;
    t[kGPIBReadStatusByte][kGPIBColEnet] = Entry<egReadStatusByte>;
    t[kGPIBTrigger][kGPIBColEnet] = Entry<egTrigger>;
    t[kGPIBTriggerList][kGPIBColEnet] = Entry<egTriggerList>;
    t[kGPIBPPollConfig][kGPIBColEnet] = Entry<egPPollConfig>;
    t[kGPIBPPollUnconfig][kGPIBColEnet] = Entry<egPPollUnconfig>;
    t[kGPIBPPoll][kGPIBColEnet] = Entry<egPPoll>;
    t[kGPIBTestSRQ][kGPIBColEnet] = Entry<egTestSRQ>;
    t[kGPIBWaitSRQ][kGPIBColEnet] = Entry<egWaitSRQ>;
    t[kGPIBResetSys][kGPIBColEnet] = Entry<egResetSys>;
    t[kGPIBFindRQS][kGPIBColEnet] = Entry<egFindRQS>;
    t[kGPIBAllSpoll][kGPIBColEnet] = Entry<egAllSpoll>;
    t[kGPIBFindLstn][kGPIBColEnet] = Entry<egFindLstn>;
    t[kGPIBTestSys][kGPIBColEnet] = Entry<egTestSys>;
    return t;
}

// Counts the rows whose cell in the column is still the stub; each comparison adds 0 or 1. Being
// constexpr, it can be used in the static_asserts below.
constexpr int32 CountStubs(const GPIBDispatchTable &t, GPIBColumn column) {
    int32 n = 0;
    for (const auto &row : t) n += row[column] == GPIBStub;
    return n;
}

}  // namespace

// The table is built at compile time, so it is ready before any run-time initialisation and its
// contents can be checked by the build.
constexpr GPIBDispatchTable kGPIBDispatch = MakeDispatchTable();
// A forgotten assignment, or one entered in another call's row, leaves an extra stub: the count
// becomes 4 and the build stops. A new call without a local operation must raise the number here,
// and likewise the one for the Ethernet column.
static_assert(CountStubs(kGPIBDispatch, kGPIBColLocal) == 3,
              "every call but iblock, ibunlock and ibxtrc has a local operation");
static_assert(CountStubs(kGPIBDispatch, kGPIBColEnet) == 1, "every call but ibxtrc has an Ethernet operation");

namespace {

// ---- Choosing a column ----

struct RingEntry {
    // The descriptor as the back end returned it, or -1 in an empty entry.
    int32 ud;
    // The column that serves ud, kept as int32 and used as an index into a table row.
    int32 kind;
};

// An empty entry pairs -1 with the stub column, so a lookup that matches one still ends in
// GPIBStub.
constexpr std::array<RingEntry, kGPIBRingSize> EmptyRing() {
    std::array<RingEntry, kGPIBRingSize> ring{};
    for (RingEntry &e : ring) e = {-1, kGPIBColStub};
    return ring;
}

// Remembers which back end handed out each descriptor, since the number alone does not tell. There
// is no locking here: the ring relies on its callers being serialised, as the header asks.
std::array<RingEntry, kGPIBRingSize> gRing = EmptyRing();
// The slot the next Record writes, within 0..kGPIBRingSize-1. It moves on only in Record; clearing
// an entry in ibonl does not move it back.
int32 gRingNext = 0;

// Writes to the next slot whether or not it is free. Once the ring has gone round, a new
// descriptor replaces the oldest record, and a descriptor left with no entry is then dispatched to
// the stub. kGPIBRingSize therefore bounds how many descriptors can be told apart at once.
void Record(int32 ud, int32 kind) {
    gRing[gRingNext] = {ud, kind};
    // After slot kGPIBRingSize-1 the next one is 0.
    gRingNext = (gRingNext + 1) % kGPIBRingSize;
}

// An Ethernet GPIB controller serves the board when the configuration file
// names one for it.
int32 BoardColumn(int32 board) { return test_gpib_enet_connection(board) ? kGPIBColEnet : kGPIBColLocal; }

// A board index 0..7 by its board; any other descriptor by the first ring
// entry that holds it, the stub when none does.
int32 TradColumn(int32 ud) {
    // Board indices are settled before the ring is searched, so they work without ibfind or ibdev,
    // and their column is asked for anew on each call.
    if (ud >= 0 && ud <= 7) return BoardColumn(ud);
    for (const RingEntry &e : gRing)
        if (e.ud == ud) return e.kind;
    // Not an error return: this column is a valid index whose every row is GPIBStub, which sets
    // the status for the caller.
    return kGPIBColStub;
}

// Sends a call to the back end of its descriptor, with ud as word 0 and the rest behind it. For
// ibrd(3, buffer, 100) on a board with no Ethernet controller configured, TradColumn gives
// kGPIBColLocal, the cell is Entry<sbrd>, and the words are {3, buffer, 100}.
template <typename... A>
int32 Trad(GPIBCall call, int32 ud, A... args) {
    return kGPIBDispatch[call][size_t(TradColumn(ud))](Pack(ud, args...));
}

// Differs from Trad in that the ring plays no part: the first argument is taken as a board index
// whatever its value, and the stub column cannot be chosen. Indices outside 0..7 are not filtered
// here.
template <typename... A>
int32 Board4882(GPIBCall call, int32 board, A... args) {
    return kGPIBDispatch[call][size_t(BoardColumn(board))](Pack(board, args...));
}

// An int16 argument of an IEEE 488.2 call (address word, mode, limit) as
// the back ends take it: unsigned, widened.
int32 Widen(int16 value) { return int32(uint16(value)); }

}  // namespace

// Stands in for any operation a column lacks. It ignores its arguments, so caller buffers and
// result pointers stay untouched, and it returns 0x8100, the error and complete bits together.
int32 GPIBStub(const GPIBArgs &) {
    iberr = kGPIBErrNotSupported;
    ibcnt = 0;
    ibsta = kGPIBStaErr | kGPIBStaCmpl;
    return ibsta;
}

// Forgets the descriptors without closing them. Those handed out earlier are answered by the stub
// afterwards, while board indices 0..7 go on working because they do not use the ring.
void GPIBRingReset(void) {
    gRing = EmptyRing();
    gRingNext = 0;
}

// ---- The traditional calls ----

extern "C" {

// A name does not tell which back end knows it, so the Ethernet one is asked first and the local
// one only if that fails. When both fail, the status globals describe the local attempt.
int32 ibfind(const char *name) {
    const GPIBArgs args = Pack(name);
    int32 kind = kGPIBColEnet;
    int32 ud = kGPIBDispatch[kGPIBFind][kGPIBColEnet](args);
    // Success is judged by the status the Ethernet attempt has just left, so no other GPIB call
    // may come between the two lines.
    if (ibsta & kGPIBStaErr) {
        kind = kGPIBColLocal;
        ud = kGPIBDispatch[kGPIBFind][kGPIBColLocal](args);
    }
    // Recorded only now, when it is settled which back end ud came from; later calls with ud go to
    // that one.
    Record(ud, kind);
    return ud;
}

// Unlike ibfind there is no second attempt: the board decides the back end.
int32 ibdev(int32 board, int32 pad, int32 sad, int32 tmo, int32 eot, int32 eos) {
    // Looked up once and used both for the call and for the ring, so the descriptor stays with the
    // back end that opened it.
    const int32 kind = BoardColumn(board);
    const int32 ud = kGPIBDispatch[kGPIBDev][size_t(kind)](Pack(board, pad, sad, tmo, eot, eos));
    Record(ud, kind);
    return ud;
}

// This and the similar entries below only name their row and pass the arguments on. Their order
// must match the parameters of both back ends' operations, because once packed as words a swapped
// pointer and count would still compile.
int32 ibrd(int32 ud, void *buffer, int32 count) { return Trad(kGPIBRd, ud, buffer, count); }
int32 ibrda(int32 ud, void *buffer, int32 count) { return Trad(kGPIBRda, ud, buffer, count); }
int32 ibwrt(int32 ud, const void *buffer, int32 count) { return Trad(kGPIBWrt, ud, buffer, count); }
int32 ibwrta(int32 ud, const void *buffer, int32 count) { return Trad(kGPIBWrta, ud, buffer, count); }
int32 ibcmd(int32 ud, const void *buffer, int32 count) { return Trad(kGPIBCmd, ud, buffer, count); }
int32 ibcmda(int32 ud, const void *buffer, int32 count) { return Trad(kGPIBCmda, ud, buffer, count); }
int32 ibdiag(int32 ud, void *buffer, int32 count) { return Trad(kGPIBDiag, ud, buffer, count); }
// No column has an operation for this row, so the answer is "not supported" for every descriptor
// and the buffer is left as it was.
int32 ibxtrc(int32 ud, void *buffer, int32 count) { return Trad(kGPIBXtrc, ud, buffer, count); }
int32 ibrdf(int32 ud, const char *path) { return Trad(kGPIBRdf, ud, path); }
int32 ibwrtf(int32 ud, const char *path) { return Trad(kGPIBWrtf, ud, path); }
int32 ibbna(int32 ud, const char *name) { return Trad(kGPIBBna, ud, name); }

int32 ibcac(int32 ud, int32 value) { return Trad(kGPIBCac, ud, value); }
int32 ibdma(int32 ud, int32 value) { return Trad(kGPIBDma, ud, value); }
int32 ibeos(int32 ud, int32 value) { return Trad(kGPIBEos, ud, value); }
int32 ibeot(int32 ud, int32 value) { return Trad(kGPIBEot, ud, value); }
int32 ibgts(int32 ud, int32 value) { return Trad(kGPIBGts, ud, value); }
int32 ibist(int32 ud, int32 value) { return Trad(kGPIBIst, ud, value); }
int32 ibpad(int32 ud, int32 value) { return Trad(kGPIBPad, ud, value); }
int32 ibppc(int32 ud, int32 value) { return Trad(kGPIBPpc, ud, value); }
int32 ibrsc(int32 ud, int32 value) { return Trad(kGPIBRsc, ud, value); }
int32 ibrsv(int32 ud, int32 value) { return Trad(kGPIBRsv, ud, value); }
int32 ibsad(int32 ud, int32 value) { return Trad(kGPIBSad, ud, value); }
int32 ibsre(int32 ud, int32 value) { return Trad(kGPIBSre, ud, value); }
int32 ibtmo(int32 ud, int32 value) { return Trad(kGPIBTmo, ud, value); }
int32 ibwait(int32 ud, int32 mask) { return Trad(kGPIBWait, ud, mask); }
int32 ibsgnl(int32 ud, int32 signal) { return Trad(kGPIBSgnl, ud, signal); }

// Passes the call on and, for value 0, also drops the descriptor from the ring.
int32 ibonl(int32 ud, int32 value) {
    // The call has to come before the entry is cleared: Trad finds the back end through that
    // entry, and without it the request would reach the stub instead.
    const int32 status = Trad(kGPIBOnl, ud, value);
    if (value == 0) {
        // Searches in the same order as TradColumn, so the entry removed is the one that served
        // the call. This happens whatever status the back end returned.
        for (RingEntry &e : gRing)
            if (e.ud == ud) {
                e = {-1, kGPIBColStub};
                // One call removes one entry. If the same number was recorded twice, the other
                // entry remains and keeps ud usable.
                break;
            }
    }
    return status;
}

int32 ibclr(int32 ud) { return Trad(kGPIBClr, ud); }
int32 ibloc(int32 ud) { return Trad(kGPIBLoc, ud); }
int32 ibllo(int32 ud) { return Trad(kGPIBLlo, ud); }
int32 ibpct(int32 ud) { return Trad(kGPIBPct, ud); }
int32 ibsic(int32 ud) { return Trad(kGPIBSic, ud); }
int32 ibtrg(int32 ud) { return Trad(kGPIBTrg, ud); }
// Works on Ethernet descriptors only; a local one gets the stub's answer.
int32 iblock(int32 ud) { return Trad(kGPIBLock, ud); }
int32 ibunlock(int32 ud) { return Trad(kGPIBUnlock, ud); }

// The stop reaches the back end of the descriptor's column, so that an
// asynchronous transfer on the local board can be stopped too (Ethernet
// controllers have none to stop).
int32 ibstop(int32 ud) {
    // Chosen by a switch because the dispatch table has no operation for stopping. A further
    // column would need its own case here.
    switch (TradColumn(ud)) {
    case kGPIBColLocal: return sbstop(ud);
    case kGPIBColEnet: return egstop(ud);
    // Reached for a descriptor the ring does not know. The packed ud only satisfies the stub's
    // signature.
    default: return GPIBStub(Pack(ud));
    }
}

// The response is written, if at all, by the back end through this pointer. For an unknown
// descriptor it keeps its old contents, so the status must be looked at before the byte.
int32 ibrsp(int32 ud, uint8 *response) { return Trad(kGPIBRsp, ud, response); }
int32 ibrpp(int32 ud, uint8 *response) { return Trad(kGPIBRpp, ud, response); }
int32 iblines(int32 ud, int16 *lines) { return Trad(kGPIBLines, ud, lines); }
int32 ibln(int32 ud, int32 pad, int32 sad, int16 *listen) { return Trad(kGPIBLn, ud, pad, sad, listen); }
int32 ibconfig(int32 ud, int32 option, int32 value) { return Trad(kGPIBConfig, ud, option, value); }
int32 ibpoke(int32 ud, int32 option, int32 value) { return Trad(kGPIBPoke, ud, option, value); }
int32 ibask(int32 ud, int32 option, int32 *value) { return Trad(kGPIBAsk, ud, option, value); }

// ---- The IEEE 488.2 calls ----

int32 SendIFC(int32 board) { return Board4882(kGPIBSendIFC, board); }
int32 SendLLO(int32 board) { return Board4882(kGPIBSendLLO, board); }
// The address goes through Widen so that the back end gets the plain 16-bit word: 0x6105 stays
// 0x6105, and -1 arrives as 0xFFFF, not as a negative number.
int32 DevClear(int32 board, int16 address) { return Board4882(kGPIBDevClear, board, Widen(address)); }
int32 PassControl(int32 board, int16 address) { return Board4882(kGPIBPassControl, board, Widen(address)); }
int32 ReceiveSetup(int32 board, int16 address) { return Board4882(kGPIBReceiveSetup, board, Widen(address)); }
int32 Trigger(int32 board, int16 address) { return Board4882(kGPIBTrigger, board, Widen(address)); }
// Lists are passed as bare pointers and neither measured nor checked here, so the end mark
// kGPIBNoAddr is the only thing that tells the back end their length.
int32 DevClearList(int32 board, const int16 *list) { return Board4882(kGPIBDevClearList, board, list); }
int32 EnableLocal(int32 board, const int16 *list) { return Board4882(kGPIBEnableLocal, board, list); }
int32 EnableRemote(int32 board, const int16 *list) { return Board4882(kGPIBEnableRemote, board, list); }
int32 PPollUnconfig(int32 board, const int16 *list) { return Board4882(kGPIBPPollUnconfig, board, list); }
int32 ResetSys(int32 board, const int16 *list) { return Board4882(kGPIBResetSys, board, list); }
int32 SendSetup(int32 board, const int16 *list) { return Board4882(kGPIBSendSetup, board, list); }
int32 SetRWLS(int32 board, const int16 *list) { return Board4882(kGPIBSetRWLS, board, list); }
int32 TriggerList(int32 board, const int16 *list) { return Board4882(kGPIBTriggerList, board, list); }

int32 ReadStatusByte(int32 board, int16 address, int16 *result) {
    return Board4882(kGPIBReadStatusByte, board, Widen(address), result);
}
int32 PPoll(int32 board, int16 *result) { return Board4882(kGPIBPPoll, board, result); }
int32 TestSRQ(int32 board, int16 *result) { return Board4882(kGPIBTestSRQ, board, result); }
int32 WaitSRQ(int32 board, int16 *result) { return Board4882(kGPIBWaitSRQ, board, result); }
int32 FindRQS(int32 board, const int16 *list, int16 *result) {
    return Board4882(kGPIBFindRQS, board, list, result);
}
// No size is passed for results, so the caller must provide room for the whole list beforehand;
// GPIB4882 sizes its handle to one word more than the number of addresses.
int32 AllSpoll(int32 board, const int16 *list, int16 *results) {
    return Board4882(kGPIBAllSpoll, board, list, results);
}
int32 TestSys(int32 board, const int16 *list, int16 *results) {
    return Board4882(kGPIBTestSys, board, list, results);
}
int32 FindLstn(int32 board, const int16 *padList, int16 *results, int16 limit) {
    // Widening lets limits above 32767 survive the int16 parameter: 40000 arrives as -25536 and is
    // passed on as 40000 again.
    return Board4882(kGPIBFindLstn, board, padList, results, Widen(limit));
}
// Only the int16 arguments are widened; count is already an int32 and goes through as it is, even
// when negative.
int32 Send(int32 board, int16 address, const void *buffer, int32 count, int16 endMode) {
    return Board4882(kGPIBSend, board, Widen(address), buffer, count, Widen(endMode));
}
int32 SendCmds(int32 board, const void *buffer, int32 count) {
    return Board4882(kGPIBSendCmds, board, buffer, count);
}
int32 SendDataBytes(int32 board, const void *buffer, int32 count, int16 endMode) {
    return Board4882(kGPIBSendDataBytes, board, buffer, count, Widen(endMode));
}
// The list takes the place that the single address has in Send, and it is a pointer, so it is not
// widened.
int32 SendList(int32 board, const int16 *list, const void *buffer, int32 count, int16 endMode) {
    return Board4882(kGPIBSendList, board, list, buffer, count, Widen(endMode));
}
int32 RcvRespMsg(int32 board, void *buffer, int32 count, int16 termination) {
    return Board4882(kGPIBRcvRespMsg, board, buffer, count, Widen(termination));
}
int32 Receive(int32 board, int16 address, void *buffer, int32 count, int16 termination) {
    return Board4882(kGPIBReceive, board, Widen(address), buffer, count, Widen(termination));
}
// All three int16 values are widened alike. GPIB4882 fills dataLine from its record's mode and
// lineSense from its limit.
int32 PPollConfig(int32 board, int16 address, int16 dataLine, int16 lineSense) {
    return Board4882(kGPIBPPollConfig, board, Widen(address), Widen(dataLine), Widen(lineSense));
}

}  // extern "C"
