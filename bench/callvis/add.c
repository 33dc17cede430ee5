/* Code of Add.vi (add.qbvi): entered as a subVI, in place in its caller's
 * clump. It finds the parameter table of the call through its entry
 * owner's element, writes a + b to sum, and leaves its entry. */
#include "clump.h"
#include "serverclump.h"
#include "add_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);

static int32_t *Storage(char *table, int32_t i) {
    char *e = table + QB_PTAB_entries + i * QB_PTABENTRY_SIZE;
    return QB_FIELD(int32_t, e, QB_PTABENTRY_present) ? QB_FIELD(int32_t *, e, QB_PTABENTRY_storage) : 0;
}

QBCodeAddr Body(QE *entryQE) {
    DataSpace *ds = (DataSpace *)((char *)entryQE - QB_VIENTRY_entryQE - QB_DS_entry);
    VIEntry *entry = (VIEntry *)((char *)ds + QB_DS_entry);
    char *table = QB_FIELD(char *, QB_FIELD(QE *, entry, QB_VIENTRY_owner), QB_QE_callTable);
    int32_t *a = Storage(table, 0), *b = Storage(table, 1), *sum = Storage(table, 2);
    if (sum) *sum = (a ? *a : 0) + (b ? *b : 0);
    QB_FIELD(int32_t, ds, QBVI_entered)++;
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
