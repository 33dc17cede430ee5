// What the loader's sources share: the state of one LoadInstrument run and
// the steps that read the VI's resources into its record. Included by the
// loader/loader*.cpp files only.
#pragma once

#include "loader/loader.h"
#include "loader/loadprogress.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"

struct LinkInfoContent;

// Undo stages of a load: what the clean-up after a failure gives back.
enum : int32 {
    kUndoRecord = 0,   // the record read and reset: the record and the path
    kUndoFields = 1,   // fields built: the data space and DisposeInstrument
    kUndoLinked = 2,   // types registered and the data space published
    kUndoStarted = 3,  // linked and started: DisposeInstrument with its publics
};

// One run of LoadInstrument (native, on the stack).
struct LoaderRun {
    FPath path = nullptr;            // the VI's path until the record holds it
    int32 flags = 0;
    uint8 name[256] = {};
    RsrcFileRefnum file = kNoRsrcFile;  // kNoRsrcFile once closed
    bool fromLibrary = false;
    UHandle vi = nullptr;
    int32 id = 0;
    int32 stage = kUndoRecord;
    int32 result = kLoadFoundAsRecorded;  // or kLoadStop, kLoadOpenWithout
    MgErr err = 0;                   // the manager error shown with the load error
    int32 storedSize = 0;            // the bytes of the stored record, before it was grown
    bool hadCode = false;            // the stored record named code
    bool hadDSTypeMap = false;       // ... and a data-space type map
    bool headerRepaired = false;
    bool reentrant = false;
};

// The load error and manager error of the last load that failed (nested
// loads included: an outer load ends after its inner ones, so its failure is
// recorded last); code 0 when none failed since ForgetLoadFailure.
struct LoadFailure {
    int32 code = kLoadErrNone;
    MgErr err = mgNoErr;
};
LoadFailure LastLoadFailure();
void ForgetLoadFailure();

// Ends the load with load error code (kLoadErrMemory when 0) and the manager
// error err. Returns false, for `return LoaderFail(...)`.
bool LoaderFail(LoaderRun &run, int32 code, MgErr err = 0);

// Gets resource (type, id) of the run's file; with detach it becomes the
// caller's. Returns: mgNoErr and *h; mgErrMemFull; any other error means
// the resource is missing or unreadable (*h null).
MgErr LoaderGetRsrc(const LoaderRun &run, uint32 type, int32 id, UHandle *h, bool detach);

// The steps that read the record and its fields (loader/loaderread.cpp), in
// the order LoadInstrument runs them. Each returns false after LoaderFail.
// The record: resource id, 'QBIN', its reset, version and renaming.
bool LoadRecordStep(LoaderRun &run);
// The print record and, for a standard VI, its datalog and retrieve records.
bool LoadDatalogStep(LoaderRun &run);
// The compiled code, the connector pane and the data-space type map.
bool LoadCodeAndMapsStep(LoaderRun &run);
// The description, help path and tag, run-time menu path, icon and the
// callers and subVI lists.
bool LoadTextsAndIconStep(LoaderRun &run);

// A link-information resource that the VI may publish: well formed for
// ownerObject, of ownerClass, and named after the VI (renamed when not).
// Returns: mgNoErr; mgErrArg when it is malformed or of another class;
// mgErrMemFull when renaming it fails for memory.
// Side effects: when read is given, it gets the resource as read and
// renamed, for AddLinkInfoRead in place of AddLinkInfo.
MgErr LoaderCheckLinkInfo(UHandle linkInfo, uintptr_t ownerObject, uint32 ownerClass, ConstPStr name,
                          LinkInfoContent *read = nullptr);
