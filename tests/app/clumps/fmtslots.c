/* A clump of the run-time routine table's tests, made into a code block by
 * the clump-code tool: it lays out a value list in its data space, as compiled
 * code does, formats it through the format node's slot, then appends one more
 * value to the result through the single-value format step's slot. The
 * layout is shared with tests/app/test_rttable.cpp. */
#include "clump.h"
#include "rtclump.h"

#define QE_CLUMP (QB_DS_HEADER_SIZE)      /* the clump's element */
#define W_TABLE (QE_CLUMP + QB_QE_SIZE)   /* the clump table: 1 pointer, 16 bytes */
#define W_TDS (W_TABLE + 16)              /* 3 descriptor pointers, set by the test */
#define W_FORMAT (W_TDS + 24)             /* string handle slots: format, initial, result */
#define W_INITIAL (W_FORMAT + 4)
#define W_RESULT (W_FORMAT + 8)
#define W_ERR (W_FORMAT + 12)             /* int32: what the format node returned */
#define W_CONCAT_ERR (W_FORMAT + 16)      /* int32: what the format step returned */
#define W_INT (W_FORMAT + 20)             /* int32 value */
#define W_DBL (W_FORMAT + 24)             /* double value */
#define W_STR (W_FORMAT + 32)             /* string value: a handle slot */
#define W_ARGS (W_FORMAT + 40)            /* FormatArgList of 3 values */

static LStrHandle SlotHandle(int32_t offset) {
    return (LStrHandle)(uintptr_t)QB_FIELD(uint32_t, qbDS, offset);
}

static void SetArg(char *args, int32_t i, int32_t data) {
    char *arg = args + QB_FORMATARGLIST_arg + i * QB_FORMATARG_SIZE;
    QB_FIELD(const void *, arg, QB_FORMATARG_td) = QB_FIELD(const void *, qbDS, W_TDS + 8 * i);
    QB_FIELD(void *, arg, QB_FORMATARG_data) = (char *)qbDS + data;
}

QBCodeAddr FmtClump(QE *qe) {
    (void)qe;
    char *args = (char *)qbDS + W_ARGS;
    QB_FIELD(int32_t, args, QB_FORMATARGLIST_errIndex) = 0;
    SetArg(args, 0, W_INT);
    SetArg(args, 1, W_DBL);
    SetArg(args, 2, W_STR);
    LStrHandle result = SlotHandle(W_RESULT);
    QB_FIELD(int32_t, qbDS, W_ERR) =
        DoPrintfNode(0, SlotHandle(W_FORMAT), SlotHandle(W_INITIAL), result, 3, (FormatArgList *)args);
    /* Append the double once more with the default format, the prefix being
     * the result's own text. */
    const uint8_t *text = (const uint8_t *)*result + QB_LSTR_str;
    QB_FIELD(int32_t, qbDS, W_CONCAT_ERR) =
        FormatConcat(QB_FIELD(int32_t, *result, QB_LSTR_cnt), text, QB_FIELD(const uint8_t *, qbDS, W_TDS + 8),
                     (char *)qbDS + W_DBL, 0, 0, result);
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    InitQETable(ds, &QB_FIELD(QE *, ds, W_TABLE), 1);
    QB_FIELD(QBCodeAddr, ds, QE_CLUMP + QB_QE_resume) = (QBCodeAddr)&FmtClump;
}
