/* Code of AddRef.vi (addref.qbvi): entered as a subVI by a caller that calls
 * it by reference. It finds the parameter table of the call through its
 * entry owner's element, reads a and b from their storage, writes a + b to
 * sum and ten times a to echo when they are wanted, and leaves its entry. */
#include "clump.h"
#include "serverclump.h"
#include "addref_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);

static char *Entry(char *table, int32_t i) { return table + QB_PTAB_entries + i * QB_PTABENTRY_SIZE; }
static int32_t *Storage(char *table, int32_t i) {
    char *e = Entry(table, i);
    return QB_FIELD(int32_t, e, QB_PTABENTRY_present) ? QB_FIELD(int32_t *, e, QB_PTABENTRY_storage) : 0;
}

QBCodeAddr Body(QE *entryQE) {
    /* A clone's entry element may still name the data space it was copied
     * from: the data space is the one whose entry holds the element. */
    DataSpace *ds = (DataSpace *)((char *)entryQE - QB_VIENTRY_entryQE - QB_DS_entry);
    VIEntry *entry = (VIEntry *)((char *)ds + QB_DS_entry);
    QE *caller = QB_FIELD(QE *, entry, QB_VIENTRY_owner);
    char *table = QB_FIELD(char *, caller, QB_QE_callTable);
    int32_t *a = Storage(table, 0), *b = Storage(table, 1), *sum = Storage(table, 2), *echo = Storage(table, 3);
    const int32_t av = a ? *a : 0, bv = b ? *b : 0;
    QB_FIELD(int32_t, ds, QBVI_lastA) = av;
    QB_FIELD(int32_t, ds, QBVI_lastB) = bv;
    QBStoreRelaxed(QB_FIELD(int32_t, ds, QBVI_entered), QB_FIELD(int32_t, ds, QBVI_entered) + 1);
    if (sum) *sum = av + bv;
    if (echo) *echo = av * 10;
    QE *r = VIExit(entry);
    if (r == QB_VIEXIT_RUN_AGAIN) return Body(entryQE);
    if (r == QB_VIEXIT_CALLER_AWAY) return 0;
    return QB_FIELD(QBCodeAddr, r, QB_QE_resume);
}

static int32_t InitData(DataSpace *ds) {
    (void)ds;
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&Body;
}
