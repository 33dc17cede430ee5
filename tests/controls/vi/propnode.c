/* Code of the road VI (road.qbvi) for the property-node test, made into a
 * code block by the clump-code tool; the VI runs in the user-interface
 * system, as a VI with a property node does. Each run is one property node
 * on the control whose object the test put in "nodeObject": it reads the
 * control's Position into the first element of "props" and writes the
 * second element, a Boolean, as its Visible. The node's block is built as
 * compiled code builds it and handed to AttributeNodeTransfer through its
 * slot; "nodeCalls" counts the runs and "nodeResult" keeps what the routine
 * answered. */
#include "clump.h"
#include "road_offsets.h"
#include "tests/controls/vi/roadmutexes.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);

/* The property codes: Position, and Visible with the sign bit of a write. */
#define PROP_POSITION 4
#define PROP_VISIBLE 0
#define PROP_WRITE ((int32_t)0x80000000u)

static int32_t InitData(DataSpace *ds) {
    MakeOrFreeMutexes(ds, 1);
    return 0;
}

static void DisposeData(DataSpace *ds) { MakeOrFreeMutexes(ds, 0); }

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    /* The block with room for two codes, on the clump's stack. */
    union {
        char bytes[QB_ATTRNODE_SIZE + 8];
        intptr_t align;
    } node = {{0}};
    char *args = node.bytes;
    QB_FIELD(UHandle, args, QB_ATTRNODE_panel) = QB_FIELD(UHandle, ds, QB_DS_panelHeap);
    QB_FIELD(intptr_t, args, QB_ATTRNODE_object) = QB_FIELD(int32_t, ds, QBVI_nodeObject);
    QB_FIELD(UHandle, args, QB_ATTRNODE_typeMap) = QB_FIELD(UHandle, ds, QB_DS_typeMap);
    QB_FIELD(intptr_t, args, QB_ATTRNODE_typeOffset) = QBVI_props_td;
    QB_FIELD(void *, args, QB_ATTRNODE_data) = (char *)ds + QBVI_props;
    QB_FIELD(intptr_t, args, QB_ATTRNODE_count) = 2;
    QB_FIELD(int32_t, args, QB_ATTRNODE_codes) = PROP_POSITION;
    QB_FIELD(int32_t, args, QB_ATTRNODE_codes + 4) = PROP_WRITE | PROP_VISIBLE;
    QB_FIELD(int32_t, ds, QBVI_nodeResult) = AttributeNodeTransfer((AttrNodeArgs *)args, qe);
    QB_FIELD(int32_t, ds, QBVI_nodeCalls) += 1;
    return QBEndOwnRun(ds, qe, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QBInstallRunEntry(ds, QBVI_skid, (QBCodeAddr)&Start);
}
