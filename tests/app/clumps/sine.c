/* Code of Sine.vi (tests/app/vi/sine.qbvi), made into a code block by the
 * clump-code tool. Each run writes one period of a sine, 101 points from 0
 * to 2 pi, into the waveform graph and ends; the graph's transfer record
 * gets its mutex at the init message and loses it at disposal, and the code
 * copies the graph's array between the slots of its area when the engine
 * asks. */
#include "clump.h"
#include "sine_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);
typedef int32_t (*DCOCopyProc)(DataSpace *ds, int32_t dco, void *from, void *to);

/* Run-time routines this code calls beyond those of clump.h. */
int32_t DBPrintf(const char *fmt, ...);
UHandle DSNewHandle(int32_t size);
int32_t DSSetHandleSize(UHandle h, int32_t size);
void MoveBlock(const void *src, void *dst, int32_t count);
double sin(double);

#define POINTS 101
/* An array of doubles: its count, then the elements from the next multiple
 * of 8 bytes. */
#define ELEMENTS 8
#define ARRAY_BYTES(n) (ELEMENTS + 8 * (n))

static int32_t InitData(DataSpace *ds) { return InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, wave), 1); }
static void DisposeData(DataSpace *ds) { InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, wave), 0); }

/* Copies the array handle in the slot from into the slot to, making or
 * resizing the destination's handle. Returns 0, or 2 when memory is full. */
static int32_t CopyArray(void *from, void *to) {
    UHandle src = (UHandle)(uintptr_t)*(uint32_t *)from;
    UHandle dst = (UHandle)(uintptr_t)*(uint32_t *)to;
    int32_t n = src ? *(int32_t *)*src : 0;
    if (!dst) {
        dst = DSNewHandle(ARRAY_BYTES(n));
        if (!dst) return 2;
        *(uint32_t *)to = (uint32_t)(uintptr_t)dst;
    } else if (DSSetHandleSize(dst, ARRAY_BYTES(n))) {
        return 2;
    }
    *(int32_t *)*dst = n;
    if (n) MoveBlock(*src + ELEMENTS, *dst + ELEMENTS, 8 * n);
    return 0;
}

/* The copy of a front-panel value that the engine asks of the code for
 * values with handles: the graph's array. */
static int32_t CopyDCO(DataSpace *ds, int32_t dco, void *from, void *to) {
    (void)ds;
    return dco == QBVI_wave_dco ? CopyArray(from, to) : 0;
}

/* The code entry: the sine is made in the field sine and shown. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    uint32_t *slot = &QB_FIELD(uint32_t, ds, QBVI_sine);
    UHandle h = (UHandle)(uintptr_t)*slot;
    if (!h) {
        h = DSNewHandle(ARRAY_BYTES(POINTS));
        if (h) *slot = (uint32_t)(uintptr_t)h;
    } else if (DSSetHandleSize(h, ARRAY_BYTES(POINTS))) {
        h = 0;
    }
    if (h) {
        *(int32_t *)*h = POINTS;
        double *y = (double *)(*h + ELEMENTS);
        for (int32_t i = 0; i < POINTS; i++) y[i] = sin(2 * 3.141592653589793 * i / (POINTS - 1));
        WriteDCOTransferData(ds, QBVI_wave_dco, QB_DCO_REC(ds, wave), QB_DCO_OPERAND(ds, wave), slot,
                             QBVI_wave_length, 0, QB_DCO_TO_DISPLAY);
        DBPrintf("Sine.vi: %ld points shown", (int32_t)POINTS);
    } else {
        DBPrintf("Sine.vi: no memory for the sine");
    }
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

/* Called when the code is loaded: installs the data space's procedures. */
void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(DCOCopyProc, ds, QB_DS_PROCS_dcoCopy) = &CopyDCO;
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
