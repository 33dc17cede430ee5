// Posted requests: how code running on an execution thread has a procedure
// run on the user-interface thread (a file dialog, an alert, a question, a
// VI-server operation). Compiled code makes the handle with
// NewPostedEvtHandle and posts it as user event 3 or 5; the application's
// event procedure runs the procedure while IsSafeHandler holds and fires the
// handle's occurrence when it has finished.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/occur.h"

struct DataSpace;

// The user event a request is posted as (PostUserEvent's sub-code; 5 is
// served alike), its handle the event's first argument.
constexpr int32 kUEvtPostedRequest = 3;

// A posted request, in a cleared AZ handle: the procedure with its argument
// (the request's parameter record), the occurrence fired when it has
// finished, and what says whether it may still run.
struct PostedEvt {
    int32 (*proc)(void *arg);    // chosen by the request's kind
    void *arg;                   // the parameter record compiled code built
    Occurrence occurrence;       // 0: none
    UHandle vi;                  // the VI of the requesting data space; null: none
    DataSpace *ds;               // the requesting data space
    int32 checkValue;            // the value *checkWord must still hold
    const int32 *checkWord;      // null: no such check
};
typedef PostedEvt **PostedEvtHandle;

// The kinds of request.
enum PostedKind : int32 {
    kPostFileDialog = 0,
    kPostOneButtonAlert = 1,
    kPostTwoButtonAlert = 2,
    kPostGetVIRef = 3,
    kPostObjAttr = 4,
    kPostReleaseVIRef = 5,
    kPostObjMeth = 6,
    kPostGetAppRef = 7,
    kPostDatalogConvert = 8,
};

extern "C" {
// A new request of kind (kPostFileDialog .. kPostDatalogConvert) for the
// parameter record arg; the VI is taken from ds (null ds: no VI).
// Returns: the handle; null when memory is short or the kind is out of
// range (a broken invariant, reported).
PostedEvtHandle NewPostedEvtHandle(void *arg, int32 kind, Occurrence occurrence, const int32 *checkWord,
                                   int32 checkValue, DataSpace *ds);
// Whether the request may still run or store results: its VI (when it names
// one) still in memory with ds one of its data spaces, and its check word
// (when set) still equal to its check value.
bool IsSafeHandler(PostedEvtHandle h);

// The procedures of kinds 0, 1, 2 and 8 (parameter records in
// runtime/rtrecords.h). Each returns 0 (finished) and stores its results
// only while IsSafeHandler holds for the record's handle.
int32 PostedFileDialogProc(void *params);
int32 PostedOneButtonAlertProc(void *params);
int32 PostedTwoButtonAlertProc(void *params);
int32 PostedDatalogConvertProc(void *params);
}
