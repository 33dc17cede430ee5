/* The reference of the pause benchmark (bench_pause.cpp): the code of the
 * sample's Counter.vi as it was before its pause waited on an occurrence,
 * built with the sample's VI texts into an application of its own. Its
 * pause clump returns its own address until the wake-up tick, so the
 * engine enters it again and again and the pause costs a whole core.
 * Otherwise as examples/counter/counter.c: each pass counts, hands the
 * count to Square.vi under that VI's entry lock, writes the count and the
 * answer to the panel's indicators, reads the Stop button and reports the
 * pass as a debug line; at Stop or after the set number of passes the run
 * ends through the C routine and asks the application to quit. */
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
int32_t DBPrintf(const char *fmt, ...);
uint32_t MilliSecs(void);
void QBShutDown(void);

static void MakeOrFreeMutexes(DataSpace *ds, int32_t create) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, count), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, value), create);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, stop), create);
}

/* The init message: the panel's transfer records are made ready. */
static int32_t InitData(DataSpace *ds) {
    MakeOrFreeMutexes(ds, 1);
    QB_DCO_START_TRANSFER(ds, int32_t, count);
    QB_DCO_START_TRANSFER(ds, int32_t, value);
    QB_DCO_START_TRANSFER(ds, uint8_t, stop);
    return 0;
}

static void DisposeData(DataSpace *ds) { MakeOrFreeMutexes(ds, 0); }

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
 * last phase; a run that ended by itself asks the application to quit. */
static QBCodeAddr Finish(QE *qe) {
    DataSpace *ds = qbDS;
    int aborted = Aborting(qe);
    DBPrintf(aborted ? "Counter.vi: aborted after %ld passes" : "Counter.vi: stopped after %ld passes",
             QB_FIELD(int32_t, ds, QBVI_done));
    QBLeaveOwnEntry(ds, qe);
    if (!aborted) QBShutDown();
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

QBCodeAddr Pass(QE *qe);

/* Yields until the pause is over, then runs the next pass. */
QBCodeAddr Pause(QE *qe) {
    if (Aborting(qe)) return Finish(qe);
    if ((int32_t)(MilliSecs() - QB_FIELD(uint32_t, qbDS, QBVI_wakeAt)) < 0) return (QBCodeAddr)&Pause;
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
    DBPrintf("Counter.vi: pass %ld, value %ld", count, answer);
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
        DBPrintf("Counter.vi: Square.vi is not linked");
        return Finish(qe);
    }
    DBPrintf("Counter.vi: running, %ld passes %ld ms apart", QB_FIELD(int32_t, ds, QBVI_passes),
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
