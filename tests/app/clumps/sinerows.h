/* The sine of SineWave.vi's code, shared by the clumps of the VIs built
 * from its graph (sinewave.c, propsine.c): include it after the VI's
 * offsets header, whose graph item is "wave" and whose field "sine" holds
 * the rows written. One period of a sine, 0.8 high, in 13 samples (sample i
 * is 0.8 sin(2 pi i / 12)), as two rows of the same values: the graph's
 * first plot shows them as a line with markers, its second as a fill to
 * zero behind it. The graph's value is an array: the engine copies it
 * between the item's slots through the code's copy procedure. */
#ifndef SINEROWS_H
#define SINEROWS_H

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);
typedef int32_t (*DCOCopyProc)(DataSpace *ds, int32_t dco, void *from, void *to);

/* The run-time routines called beyond those of clump.h. */
double sin(double);
int32_t NumericArrayResize(int32_t code, int32_t dims, void *slot, int32_t count);
void MoveBlock(const void *src, void *dst, int32_t count);

#define SAMPLES 13
#define ROWS 2
#define TD_FLOAT64 10
/* A 2-D array of float64: its two dimension sizes, then the elements from
 * the 8th byte. */
#define ELEMENTS_AT 8

static int32_t InitData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, wave), 1);
    return 0;
}

static void DisposeData(DataSpace *ds) { InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, wave), 0); }

/* Copies the graph's 2-D array from the handle slot at from into the one
 * at to: its two sizes, then its values. */
static int32_t CopyDCO(DataSpace *ds, int32_t dco, void *from, void *to) {
    (void)ds;
    if (dco != QBVI_wave_dco || from == to) return 0;
    UHandle src = (UHandle)(uintptr_t)*(uint32_t *)from;
    const int32_t rows = src ? QB_FIELD(int32_t, *src, 0) : 0, columns = src ? QB_FIELD(int32_t, *src, 4) : 0;
    if (NumericArrayResize(TD_FLOAT64, 2, to, rows * columns) != 0) return 2;
    UHandle dst = (UHandle)(uintptr_t)*(uint32_t *)to;
    if (!dst) return 0;
    QB_FIELD(int32_t, *dst, 0) = rows;
    QB_FIELD(int32_t, *dst, 4) = columns;
    if (rows > 0 && columns > 0) MoveBlock(*src + ELEMENTS_AT, *dst + ELEMENTS_AT, 8 * rows * columns);
    return 0;
}

/* Fills the field sine with the two rows and shows them in the graph. */
static void Show(DataSpace *ds) {
    void *slot = &QB_FIELD(uint32_t, ds, QBVI_sine);
    if (NumericArrayResize(TD_FLOAT64, 2, slot, ROWS * SAMPLES) != 0) return;
    UHandle h = (UHandle)(uintptr_t)QB_FIELD(uint32_t, ds, QBVI_sine);
    QB_FIELD(int32_t, *h, 0) = ROWS;
    QB_FIELD(int32_t, *h, 4) = SAMPLES;
    const double pi = 3.141592653589793;
    for (int32_t i = 0; i < SAMPLES; i++) {
        const double y = 0.8 * sin(2 * pi * i / 12);
        for (int32_t row = 0; row < ROWS; row++) QB_FIELD(double, *h, ELEMENTS_AT + 8 * (row * SAMPLES + i)) = y;
    }
    WriteDCOTransferData(ds, QBVI_wave_dco, QB_DCO_REC(ds, wave), QB_DCO_OPERAND(ds, wave), slot,
                         QBVI_wave_length, 0, QB_DCO_TO_DISPLAY);
}

/* The data procedures of the VI's data space. */
static void InstallSineProcs(DataSpace *ds) {
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(DCOCopyProc, ds, QB_DS_PROCS_dcoCopy) = &CopyDCO;
}

#endif
