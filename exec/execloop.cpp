// Stand-in until the Exec loop is built.
#include "exec/execloop.h"

int32 gInExec = 0;

int32 Exec(EC *) { return 0; }
