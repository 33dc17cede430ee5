// What the run-time library asks of the layers above it: whether a value is
// a live refnum of the VI server, run-time menus, automation or VISA, the
// VI server's posted procedures, and the application's special folders. The
// shell, the VI server and instrument I/O register their own at start-up;
// the defaults answer as a system without them.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbpath.h"

// Members:
//   menuRefIsARefNum(value): a live run-time menu refnum. Default: false.
//   qbAppRefIsARefNum(value), viRefIsARefNum(value), autoRefIsARefNum(value):
//     a live application reference, VI reference, automation refnum.
//     Default: false.
//   visaIsARefnum(value): a live VISA session. Default: false.
//   getVIRefEventProc, qbObjAttrEventProc, releaseVIRefEventProc,
//     qbObjMethEventProc, getQBAppRefEventProc (params): the procedures of
//     posted requests of kinds 3 to 7; 0 finished, 1 pending. Default: 0,
//     nothing done.
//   vilibDir(path), tmpDir(path), defaultDir(path): copy the "vi.lib",
//     temporary and default folders into the path handle; non-zero when not
//     available. Defaults: vi.lib the loader's special folder "<vilib>"
//     when set; the platform's temporary folder; none (mgErrFileNotFound).
#define QB_RT_UPPER_SERVICES(X)                      \
    X(bool, menuRefIsARefNum, (uint32 value))        \
    X(bool, qbAppRefIsARefNum, (uint32 value))       \
    X(bool, viRefIsARefNum, (uint32 value))          \
    X(bool, autoRefIsARefNum, (uint32 value))        \
    X(bool, visaIsARefnum, (uint32 value))           \
    X(int32, getVIRefEventProc, (void *params))      \
    X(int32, qbObjAttrEventProc, (void *params))     \
    X(int32, releaseVIRefEventProc, (void *params))  \
    X(int32, qbObjMethEventProc, (void *params))     \
    X(int32, getQBAppRefEventProc, (void *params))   \
    X(MgErr, vilibDir, (FPath path))                 \
    X(MgErr, tmpDir, (FPath path))                   \
    X(MgErr, defaultDir, (FPath path))

QB_HOOK_STRUCT(RTUpperServices, QB_RT_UPPER_SERVICES);
QB_HOOK_DECLARE(RTUpperServices, RTUpper);
