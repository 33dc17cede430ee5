/* Code of Counter.vi (counter.qbvi), made into a code block by the
 * clump-code tool. The code entry takes the VI's own entry lock (a top-level
 * run is its own caller) and runs the loop: each pass counts, hands the
 * count to Square.vi under that VI's entry lock, writes the count and the
 * answer to the panel's indicators, reads the Stop button, reports the pass
 * in a line on standard error and pauses until its wake-up tick, waiting off the run
 * queues on an occurrence of its own that only the time-out ends. At Stop
 * or after the set number of passes the run ends through the C routine,
 * which posts its end, and a run that ended by itself asks the application
 * to quit; an abort (the quit aborts running VIs) ends it at its next step,
 * and wakes a pause at once. The panel's transfer records get their
 * mutexes, and their transfer slots their first values, at the init
 * message and lose the mutexes at disposal; the pause's occurrence and
 * handler are made and disposed of with them. */
#include "clump.h"
#include "counter_offsets.h"
/* The offsets headers share one include guard and the DCO count's name;
 * Square.vi has no panel data. */
#undef QBVI_OFFSETS
#undef QBVI_DCO_COUNT
#include "square_offsets.h"

typedef QBCodeAddr (*CodeEntry)(QE *qe);
typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

/* Run-time routines this code calls beyond those of clump.h. */
int32_t PPrintf(uint8_t *buf, const char *fmt, ...);
void DumpToScreen(const char *text);
uint32_t MilliSecs(void);
void QBShutDown(void);

/* Prints one line of the VI's own on standard error, whatever the
 * preference "debugging" says (the program's debug lines need it on): the
 * format and its arguments, as DBPrintf takes them, make at most 255
 * characters behind a length byte, which the line's end follows. */
#define SAY(...)                                               \
    do {                                                       \
        char line_[257];                                       \
        line_[1 + PPrintf((uint8_t *)line_, __VA_ARGS__)] = 0; \
        DumpToScreen(line_ + 1);                               \
    } while (0)

static void MakeOrFreeMutexes(DataSpace *ds, int32_t create) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, count), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, value), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, stop), create);
}

/* The init message: the panel's transfer records are made ready, and the
 * pause's occurrence and handler made (without them the pause yields until
 * its time instead of waiting). */
static int32_t InitData(DataSpace *ds) {
    MakeOrFreeMutexes(ds, 1);
    QB_DCO_START_TRANSFER(ds, int32_t, count);
    QB_DCO_START_TRANSFER(ds, int32_t, value);
    QB_DCO_START_TRANSFER(ds, uint8_t, stop);
    uint32_t occ = AllocOccur();
    QB_FIELD(uint32_t, ds, QBVI_wakeOcc) = occ;
    QB_FIELD(uint32_t, ds, QBVI_wakeHdlr) = occ ? AllocOccurHdlr(occ, 0, 0) : 0;
    return 0;
}

/* Disposal: the pause's handler goes before its occurrence, so that a firing
 * still queued for it is dropped. */
static void DisposeData(DataSpace *ds) {
    MakeOrFreeMutexes(ds, 0);
    if (QB_FIELD(uint32_t, ds, QBVI_wakeHdlr)) DeallocOccurHdlr(QB_FIELD(uint32_t, ds, QBVI_wakeHdlr));
    if (QB_FIELD(uint32_t, ds, QBVI_wakeOcc)) DeallocOccur(QB_FIELD(uint32_t, ds, QBVI_wakeOcc));
    QB_FIELD(uint32_t, ds, QBVI_wakeHdlr) = 0;
    QB_FIELD(uint32_t, ds, QBVI_wakeOcc) = 0;
}

/* Writes an int32 to an indicator of the panel. */
static void Show(DataSpace *ds, int32_t dco, DCOTransferRec *rec, void *operand, int32_t value) {
    WriteDCOTransferData(ds, dco, rec, operand, &value, (int32_t)sizeof value, 1, QB_DCO_TO_DISPLAY);
}

/* Square.vi's data space, whose handle the linker stored in the call site. */
static DataSpace *SquareDS(DataSpace *ds) { return QBCallSiteDS(ds, QBVI_squareDS); }

/* Whether the run is being aborted (the quit aborts running VIs): the code
 * then unwinds at its next step instead of going on. */
static int Aborting(QE *qe) {
    return QBLoadRelaxed(QB_FIELD(int16_t, qe, QB_QE_abortFlag)) ||
           QBLoadRelaxed(QB_FIELD(int16_t, qbDS, QB_DS_ownQE + QB_QE_abortFlag));
}

/* Ends the run: leaves the VI's entry lock and ends through the C routine's
 * last phase; a run that ended by itself asks the application to quit. The
 * pause's handler is disarmed, which an abort may have left armed. */
static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    int aborted = Aborting(qe);
    CancelOnOccur(QB_FIELD(uint32_t, ds, QBVI_wakeHdlr));
    SAY(aborted ? "Counter.vi: aborted after %ld passes" : "Counter.vi: stopped after %ld passes",
        QB_FIELD(int32_t, ds, QBVI_done));
    QBLeaveOwnEntry(ds, qe);
    if (!aborted) QBShutDown();
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Pass(QE *qe);

/* Waits until the pause is over, off the run queues, then runs the next
 * pass; the wait's handler, or an abort, queues the loop again here. */
QBCodeAddr Pause(QE *qe) {
    DataSpace *ds = qbDS;
    if (Aborting(qe)) return Finish(qe);
    int32_t left = (int32_t)(QB_FIELD(uint32_t, ds, QBVI_wakeAt) - MilliSecs());
    if (left > 0)
        return QBWaitOnOccurrence(qe, QB_FIELD(uint32_t, ds, QBVI_wakeOcc), QB_FIELD(uint32_t, ds, QBVI_wakeHdlr),
                                  left, (QBCodeAddr)&Pause);
    return Pass(qe);
}

/* Square.vi has answered: the indicators take the pass's values and the
 * loop reads Stop (its value when the user changed it). */
QBCodeAddr AfterSquare(QE *qe) {
    DataSpace *ds = qbDS;
    int32_t count = QB_FIELD(int32_t, ds, QBVI_done);
    int32_t answer = QB_FIELD(int32_t, SquareDS(ds), QBVI_sqOut);
    QB_FIELD(int32_t, ds, QBVI_answer) = answer;
    Show(ds, QBVI_count_dco, QB_DCO_REC(ds, count), QB_DCO_OPERAND(ds, count), count);
    Show(ds, QBVI_value_dco, QB_DCO_REC(ds, value), QB_DCO_OPERAND(ds, value), answer);
    ReadDCOTransferData(ds, QBVI_stop_dco, QB_DCO_REC(ds, stop), QB_DCO_OPERAND(ds, stop),
                        &QB_FIELD(uint8_t, ds, QBVI_stopped), QBVI_stop_length, 1, QB_DCO_TO_DISPLAY);
    SAY("Counter.vi: pass %ld, value %ld", count, answer);
    if (Aborting(qe) || QB_FIELD(uint8_t, ds, QBVI_stopped) || count >= QB_FIELD(int32_t, ds, QBVI_passes))
        return Finish(qe);
    QB_FIELD(uint32_t, ds, QBVI_wakeAt) = MilliSecs() + (uint32_t)QB_FIELD(int32_t, ds, QBVI_pause);
    return Pause(qe);
}

/* One pass: counts and calls Square.vi through its entry lock; when the
 * subVI cannot run in place now, this clump returns to Exec and goes on at
 * AfterSquare once the subVI has run for it. */
QBCodeAddr Pass(QE *qe) {
    DataSpace *ds = qbDS;
    DataSpace *sub = SquareDS(ds);
    int32_t count = ++QB_FIELD(int32_t, ds, QBVI_done);
    QB_FIELD(int32_t, sub, QBVI_sqIn) = count;
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&AfterSquare;
    if (!VIEntrance(qe, (VIEntry *)((char *)sub + QB_DS_entry))) return 0;
    return ((CodeEntry)QB_FIELD(QBCodeAddr, sub, QB_DS_entryResume))(QBEntryQE(sub));
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    QB_FIELD(int32_t, ds, QBVI_done) = 0;
    QB_FIELD(uint8_t, ds, QBVI_stopped) = 0;
    if (!SquareDS(ds)) {
        SAY("Counter.vi: Square.vi is not linked");
        return Finish(qe);
    }
    SAY("Counter.vi: running, %ld passes %ld ms apart", QB_FIELD(int32_t, ds, QBVI_passes),
        QB_FIELD(int32_t, ds, QBVI_pause));
    return Pass(qe);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
