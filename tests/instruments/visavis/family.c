/* Code of VisaFamily.vi (family.qbvi), made into a code block by the
 * clump-code tool: one clump that calls each routine in turn and counts
 * every result other than 0 as a failure. */
#include "clumpinit.h"
#include "gpibclump.h"
#include "visaclump.h"
#include "family_offsets.h"

#define I32(name) QB_FIELD(int32_t, ds, QBVI_##name)
#define U32(name) QB_FIELD(uint32_t, ds, QBVI_##name)
#define SLOT(name) ((UHandle *)((char *)(ds) + QBVI_##name))
#define ADDR(name) ((void *)((char *)(ds) + QBVI_##name))

/* The register space, the attributes, the IVI attribute and the IVI
 * driver's session the VI uses. */
#define A16 1
#define ATTR_TMO 0x3FFF001Au
#define ATTR_RSRC_NAME 0xBFFF0002u
#define IVI_ATTR 42u
#define IVI_SESSION 4242u

static const uint8_t kIviName[] = "\x05qbivi";

static LStrHandle Str(DataSpace *ds, int32_t offset) { return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, ds, offset); }

static const uint8_t *TD(DataSpace *ds, int32_t offset) {
    UHandle map = QB_FIELD(UHandle, ds, QB_DS_typeMap);
    return *map + offset;
}

static void Check(DataSpace *ds, int32_t result) {
    if (result) I32(failures)++;
}

/* The driver's packed names: the bytes of the string the test set, after
 * its length word. */
static const char *Names(DataSpace *ds) {
    UHandle names = (UHandle)(uintptr_t)QB_FIELD(uint32_t, ds, QBVI_iviNames);
    return names ? (const char *)*names + 4 : 0;
}

/* The code entry, called by the C routine at the start of a run. */
QBCodeAddr Start(QE *qe) {
    DataSpace *ds = qbDS;
    QBTakeOwnEntry(ds);
    Check(ds, VisaFindRsrc(Str(ds, QBVI_expression), SLOT(list), &U32(found)));
    Check(ds, VisaOpen(Str(ds, QBVI_resource), 0, 2000, TD(ds, QBVI_session_td), &U32(session)));
    uint32_t session = U32(session);
    Check(ds, VisaGetAttribute(session, QB_VISA_ATTR_GPIB_BOARD, ADDR(board), 3));
    Check(ds, VisaSetAttribute(session, ATTR_TMO, 1234));
    Check(ds, VisaGetAttribute(session, ATTR_TMO, ADDR(timeout), 7));
    Check(ds, VisaGetAttribute(session, ATTR_RSRC_NAME, ADDR(name), 0x30));
    Check(ds, VisaOut32(session, A16, 0x104, 0xCAFEF00Du));
    Check(ds, VisaMapAddress(session, A16, 0x100, 0x100, 0, 0));
    Check(ds, VisaPeek32(session, 4, &U32(peeked)));
    Check(ds, VisaUnmapAddress(session));
    Check(ds, VisaMIn16(session, A16, 0x104, 2, SLOT(block)));
    QB_FIELD(int32_t, ds, QBVI_err + 4) = (int32_t)0xBFFF0015;
    Check(ds, VisaStatusDesc(session, (const ErrorIOClust *)ADDR(err), Str(ds, QBVI_status)));
    Check(ds, VisaClose(session));
    Check(ds, VNewSesn(kIviName, TD(ds, QBVI_ivi_td) + 4, IVI_SESSION, &U32(ivi)));
    Check(ds, IVISetAttribute(U32(ivi), 0, Names(ds), IVI_ATTR, ADDR(realIn), 10));
    Check(ds, IVIGetAttribute(U32(ivi), 0, Names(ds), IVI_ATTR, ADDR(real), 10));
    Check(ds, VDisposeSesn(U32(ivi)));
    QBStoreRelaxed(I32(ended), 1);
    QBLeaveOwnEntry(ds, qe);
    return QB_FIELD(QBCodeAddr, ds, QBVI_skid);
}

void QBInitCodePtrs(DataSpace *ds) {
    InitNormalProcs(ds);
    QB_FIELD(QBCodeAddr, ds, QBVI_skid) = QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry);
    QB_FIELD(QBCodeAddr, ds, QB_DS_PROCS_codeEntry) = (QBCodeAddr)&Start;
}
