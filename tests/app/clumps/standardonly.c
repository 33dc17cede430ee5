/* Code of StandardOnly.vi (Twice.vi's text, examples/twice/twice.qbvi, under
 * another name), made into a code block by the clump-code tool: its init
 * routine installs the standard procedures and none of its own, so the init
 * procedure, which has no standard one, stays empty. */
#include "clump.h"

void QBInitCodePtrs(DataSpace *ds) { VINormalInitCProcsHelper(ds, 0); }
