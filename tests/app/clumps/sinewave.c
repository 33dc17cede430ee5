/* Code of SineWave.vi (tests/app/vi/sinewave.qbvi), made into a code block
 * by the clump-code tool: each run writes one period of a sine to the
 * waveform graph (tests/app/clumps/sinerows.h). */
#include "clump.h"
#include "sinewave_offsets.h"
#include "tests/app/clumps/sinerows.h"

/* The code entry: one run shows the sine and ends. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    Show(ds);
    return QBEndOwnRun(ds, qe, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    InstallSineProcs(ds);
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
