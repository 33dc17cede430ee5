/* Code of explerr.vi (explerr.qbvi), made into a code block by the
 * clump-code tool. The VI does nothing when it runs: what it shows comes
 * from its operand procedure, which an object's pop-up menu calls on the
 * user-interface thread with an error cluster as the operand of the first
 * control. The cluster goes to the indicator error, and the text of its
 * code from the program's error texts to the indicator explanation. The
 * panel's transfer records get their mutexes at the init message and lose
 * them at disposal; the code copies the values, which hold strings, between
 * the slots of their areas when the engine asks. */
#include "clump.h"
#include "explerr_offsets.h"

typedef int32_t (*InitProc)(DataSpace *ds);
typedef void (*DisposeProc)(DataSpace *ds);
typedef int32_t (*DCOCopyProc)(DataSpace *ds, int32_t dco, void *from, void *to);
typedef int32_t (*DCOCopyToOpProc)(DataSpace *ds, int32_t dco, void *value);

/* Run-time routines this code calls beyond those of clump.h. */
UHandle DSNewHandle(int32_t size);
int32_t DSSetHandleSize(UHandle h, int32_t size);
void MoveBlock(const void *src, void *dst, int32_t count);
void ErrDescription(int32_t code, uint8_t *out);

/* The error cluster's elements, laid out as its type lays them out: the
 * status byte, the code at 4 and the source's string handle at 8. */
#define ERR_CODE 4
#define ERR_SOURCE 8

static int32_t InitData(DataSpace *ds) {
    int32_t err = InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, err), 1);
    int32_t expl = InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, expl), 1);
    return err ? err : expl;
}

static void DisposeData(DataSpace *ds) {
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, err), 0);
    InitDisposeDCOOpDataFlags(QB_DCO_REC(ds, expl), 0);
}

/* The string handle in the 4-byte slot at slot. */
static UHandle SlotHandle(const void *slot) { return (UHandle)(uintptr_t)*(const uint32_t *)slot; }

/* The string whose handle lies in the slot at to (made when the slot holds
 * none) becomes count bytes of text. Returns 0, or 2 when memory is full. */
static int32_t SetString(void *to, const uint8_t *text, int32_t count) {
    UHandle h = SlotHandle(to);
    if (!h) {
        if (!(h = DSNewHandle(4 + count))) return 2;
        *(uint32_t *)to = (uint32_t)(uintptr_t)h;
    } else if (DSSetHandleSize(h, 4 + count)) {
        return 2;
    }
    *(int32_t *)*h = count;
    if (count) MoveBlock(text, *h + 4, count);
    return 0;
}

/* Copies the string whose handle lies in the slot at from into the one at
 * to. Returns 0, or 2 when memory is full. */
static int32_t CopyString(const void *from, void *to) {
    UHandle src = SlotHandle(from);
    if (!src) return SetString(to, 0, 0);
    return SetString(to, *src + 4, *(int32_t *)*src);
}

/* The copy of a front-panel value that the engine asks of the code, from
 * one slot of an item's area to another (as a refresh moves it). Returns 0,
 * or 2 when memory is full. */
static int32_t CopyDCO(DataSpace *ds, int32_t dco, void *from, void *to) {
    (void)ds;
    if (dco == QBVI_expl_dco) return CopyString(from, to);
    if (dco != QBVI_err_dco) return 0;
    MoveBlock(from, to, ERR_SOURCE);
    return CopyString((const char *)from + ERR_SOURCE, (char *)to + ERR_SOURCE);
}

/* The error cluster handed over as the first control's operand: the
 * indicator error shows it, the indicator explanation the text of its
 * code (empty for code 0). Returns 0, or 2 when memory is full. */
static int32_t TakeError(DataSpace *ds, int32_t dco, void *value) {
    if (dco != QBVI_err_dco || !value) return 0;
    int32_t err = WriteDCOTransferData(ds, QBVI_err_dco, QB_DCO_REC(ds, err), QB_DCO_OPERAND(ds, err), value,
                                       QBVI_err_length, 0, QB_DCO_UNCONDITIONAL);
    uint8_t text[256];
    ErrDescription(QB_FIELD(int32_t, value, ERR_CODE), text);
    if (SetString(&QB_FIELD(uint32_t, ds, QBVI_text), text + 1, text[0])) return 2;
    int32_t shown = WriteDCOTransferData(ds, QBVI_expl_dco, QB_DCO_REC(ds, expl), QB_DCO_OPERAND(ds, expl),
                                         &QB_FIELD(uint32_t, ds, QBVI_text), QBVI_expl_length, 0,
                                         QB_DCO_UNCONDITIONAL);
    return err ? err : shown;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(InitProc, ds, QB_DS_PROCS_init) = &InitData;
    QB_FIELD(DisposeProc, ds, QB_DS_PROCS_dispose) = &DisposeData;
    QB_FIELD(DCOCopyProc, ds, QB_DS_PROCS_dcoCopy) = &CopyDCO;
    QB_FIELD(DCOCopyToOpProc, ds, QB_DS_PROCS_dcoCopyToOp) = &TakeError;
}
