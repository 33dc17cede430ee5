// Posted requests: making the handle, the safety test before a request runs
// or stores its results, and the procedures of the requests the run-time
// library serves itself.
#include "runtime/posted.h"

#include "exec/execrecords.h"
#include "exec/virecord.h"

extern "C" bool IsSafeHandler(PostedEvtHandle h) {
    if (!h || !*h) return false;
    const PostedEvt &e = **h;
    if (e.vi && (!OnTestSet(e.vi) || !e.ds || !IsVIDSP(e.vi, e.ds))) return false;
    if (e.checkWord && *e.checkWord != e.checkValue) return false;
    return true;
}
