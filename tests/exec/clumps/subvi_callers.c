/* Clumps of the subVI tests, made into a code block by the clump-code tool.
 * The same block serves two data spaces: a caller VI whose two clumps call
 * one non-reentrant subVI, and that subVI, whose code (its entry address)
 * takes one slice, yields, and leaves the entry lock. Every step appends a
 * code to the subVI's log, so that the test reads the order of events:
 *   100 + 10 * caller + VIEntrance's result
 *   200 + 10 * owner     the subVI's code starts for that caller
 *   300 + 10 * owner     the subVI's code resumes and leaves the lock
 *   400 + 10 * caller    VIExit gave that caller back to continue here
 *   500 + 10 * caller    the caller continues after its call
 *   600                  VIExit: the caller went away; 700: runs again here
 * A caller is named by its clump number. */
#include "clump.h"

/* The data behind the header, shared with tests/exec/test_subvi.cpp. */
#define W_ROLE (QB_DS_HEADER_SIZE)              /* int32: 0 caller VI, 1 subVI */
#define QE_A (W_ROLE + 8)                       /* the first caller clump */
#define QE_B (QE_A + QB_QE_SIZE)                /* the second caller clump */
#define W_TABLE (QE_B + QB_QE_SIZE)             /* the clump table: 2 pointers */
#define W_SUBDS (W_TABLE + 16)                  /* DataSpace *: the subVI's (caller VI) */
#define W_NLOG (W_SUBDS + 8)                    /* int32: codes logged (subVI) */
#define W_LOG (W_NLOG + 4)                      /* int32[32]: the codes */
#define LOG_ROOM 32

static void Log(DataSpace *ds, int32_t code) {
    int32_t n = QB_FIELD(int32_t, ds, W_NLOG);
    if (n < LOG_ROOM) ((int32_t *)((char *)ds + W_LOG))[n] = code;
    QB_FIELD(int32_t, ds, W_NLOG) = n + 1;
}

static int32_t Who(QE *qe) { return QB_FIELD(int32_t, qe, QB_QE_clumpNumber); }

static VIEntry *EntryOf(DataSpace *ds) { return (VIEntry *)((char *)ds + QB_DS_entry); }

QBCodeAddr SubVIRest(QE *qe);

/* The subVI's code at its entry address, entered for the entry lock's owner:
 * with the entry element, either in place from the caller's clump or by Exec
 * on the subVI's own system. It finds its data space through the element,
 * since in place the data-space register still holds the caller's. */
QBCodeAddr SubVIBody(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    Log(ds, 200 + 10 * Who(QB_FIELD(QE *, EntryOf(ds), QB_VIENTRY_owner)));
    return (QBCodeAddr)&SubVIRest;
}

QBCodeAddr SubVIRest(QE *qe) {
    DataSpace *ds = QB_FIELD(DataSpace *, qe, QB_QE_ds);
    Log(ds, 300 + 10 * Who(QB_FIELD(QE *, EntryOf(ds), QB_VIENTRY_owner)));
    QE *r = VIExit(EntryOf(ds));
    if (r == QB_VIEXIT_RUN_AGAIN) {
        Log(ds, 700);
        return SubVIBody(qe);
    }
    if (r == QB_VIEXIT_CALLER_AWAY) {
        Log(ds, 600);
        return 0;
    }
    Log(ds, 400 + 10 * Who(r));
    return QB_FIELD(QBCodeAddr, r, QB_QE_resume);
}

QBCodeAddr AfterCall(QE *qe) {
    Log(QB_FIELD(DataSpace *, qbDS, W_SUBDS), 500 + 10 * Who(qe));
    return 0;
}

/* A caller clump: records where it continues, enters the subVI's lock and,
 * when the subVI runs in place, jumps into the subVI's code. */
QBCodeAddr CallerClump(QE *qe) {
    DataSpace *sub = QB_FIELD(DataSpace *, qbDS, W_SUBDS);
    VIEntry *entry = EntryOf(sub);
    QB_FIELD(QBCodeAddr, qe, QB_QE_resume) = (QBCodeAddr)&AfterCall;
    int32_t r = VIEntrance(qe, entry);
    Log(sub, 100 + 10 * Who(qe) + r);
    if (r == 0) return 0; /* waits, or the subVI runs away: handed over */
    QE *entryQE = (QE *)((char *)entry + QB_VIENTRY_entryQE);
    return ((QBCodeAddr(*)(QE *))QB_FIELD(QBCodeAddr, sub, QB_DS_entryResume))(entryQE);
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    if (QB_FIELD(int32_t, ds, W_ROLE) == 1) {
        QB_FIELD(QBCodeAddr, ds, QB_DS_entryResume) = (QBCodeAddr)&SubVIBody;
        return;
    }
    InitQETable(ds, &QB_FIELD(QE *, ds, W_TABLE), 2);
    QB_FIELD(QBCodeAddr, ds, QE_A + QB_QE_resume) = (QBCodeAddr)&CallerClump;
    QB_FIELD(QBCodeAddr, ds, QE_B + QB_QE_resume) = (QBCodeAddr)&CallerClump;
}
