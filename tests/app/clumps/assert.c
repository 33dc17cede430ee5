/* Code of Assert.vi (tests/app/vi/assert.qbvi), made into a code block by
 * the clump-code tool: its init procedure, which runs while the VI loads,
 * reports a broken internal invariant, so that the program's tests see what
 * a failed assertion leaves behind. */
#include "clump.h"

/* The run-time routine this code calls beyond those of clump.h. */
int32_t DBAssert(const char *src, int32_t line, const char *text);

static int32_t Init(DataSpace *ds) {
    (void)ds;
    DBAssert("assertvi", __LINE__, "Assert.vi's init procedure");
    return 0;
}

void QBInitCodePtrs(DataSpace *ds) {
    VINormalInitCProcsHelper(ds, 0);
    QB_FIELD(void *, ds, QB_DS_PROCS_init) = (void *)&Init;
}
