/* Code of PropSine.vi (tests/app/vi/propsine.qbvi), made into a code block
 * by the clump-code tool; the VI runs in the user-interface system, as a
 * VI with a property node does. Each run writes SineWave.vi's sine to the
 * waveform graph (tests/app/clumps/sinerows.h), then runs one property node on the graph
 * with the values of the field "props": it makes plot 0 the active plot,
 * writes that plot's line colour, the X and Y grid colours and the X
 * scale's range (minimum, maximum, increment). The node's block is built as
 * compiled code builds it and handed to AttributeNodeTransfer through its
 * slot; "nodeResult" keeps what the routine answered. */
#include "clump.h"
#include "propsine_offsets.h"
#include "tests/app/clumps/sinerows.h"

/* The graph's property indices (past the 12 common ones): the active plot,
 * its line colour, the grid colours {X, Y} and the X scale's range; the sign
 * bit makes each a write. */
#define PROP_ACTIVE_PLOT 57
#define PROP_PLOT_COLOR 60
#define PROP_GRID_COLORS 22
#define PROP_X_RANGE 34
#define PROP_WRITE ((int32_t)0x80000000u)
#define PROPS 4

static void WriteProperties(DataSpace *ds, QE *qe) {
    /* The block with room for the codes, on the clump's stack. */
    union {
        char bytes[QB_ATTRNODE_SIZE + 4 * PROPS];
        intptr_t align;
    } node = {{0}};
    char *args = node.bytes;
    QB_FIELD(UHandle, args, QB_ATTRNODE_panel) = QB_FIELD(UHandle, ds, QB_DS_panelHeap);
    QB_FIELD(intptr_t, args, QB_ATTRNODE_object) = QBVI_wave_object;
    QB_FIELD(UHandle, args, QB_ATTRNODE_typeMap) = QB_FIELD(UHandle, ds, QB_DS_typeMap);
    QB_FIELD(intptr_t, args, QB_ATTRNODE_typeOffset) = QBVI_props_td;
    QB_FIELD(void *, args, QB_ATTRNODE_data) = (char *)ds + QBVI_props;
    QB_FIELD(intptr_t, args, QB_ATTRNODE_count) = PROPS;
    const int32_t codes[PROPS] = {PROP_ACTIVE_PLOT, PROP_PLOT_COLOR, PROP_GRID_COLORS, PROP_X_RANGE};
    for (int32_t i = 0; i < PROPS; i++) QB_FIELD(int32_t, args, QB_ATTRNODE_codes + 4 * i) = PROP_WRITE | codes[i];
    QB_FIELD(int32_t, ds, QBVI_nodeResult) = AttributeNodeTransfer((AttrNodeArgs *)args, qe);
}

/* The code entry: one run shows the sine, writes the properties and ends. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    Show(ds);
    WriteProperties(ds, qe);
    return QBEndOwnRun(ds, qe, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    InstallSineProcs(ds);
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
