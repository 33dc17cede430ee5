// What VI records, run states and subVI calls ask of the application shell
// above the engine: the help window, print records, run-time menus, the VI
// icon's place in the panel's state area, the VI's log file and the cascade
// of new windows. The shell
// registers its own at start-up; the defaults answer as a shell with no help
// window, no run-time menus and no datalog.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"

// Members:
//   clearHelp(unused, flag): the help window forgets its current object.
//   cancelIdleHelpObj(panel, flag): it forgets its idle object when that
//     belongs to the panel.
//   pDispose(printRec): disposes of a VI's print record; null does nothing.
//     Default: the handle freed (a print record holds nothing else).
//   clearRTMInfo(vi): frees the VI's run-time menu information. Default: the
//     record's information word cleared.
//   initRTMInfo(vi): renews the VI's run-time menu record for a run.
//   calcVIIconBounds(panel, bounds): the VI icon's rectangle in the panel's
//     state area. Default: an empty rectangle.
//   unbindLogFile(vi): forgets the VI's log file after a datalog error.
//     Default: UnbindLogFile (exec/datalogmode.h).
//   testSetEmptied(): the last VI left memory: the cascade of new windows
//     starts again at its first position.
//   tmpSubrRsrcFile(): the application's temporary code-resource file, open
//     for reading and writing, from which a released node's code and
//     platform resources are removed. Default: kNoRsrcFile (none).
//   configStdNParallel(value): the engine's start tells the application
//     settings the "ESys.StdNParallel" value it read.
//   isLocked(vi): 2 for an internal VI (kVIFlagLoaded), 1 for one the user
//     may not change, else 0. Default: 2 for an internal VI, else 0.
//   logFileOpen(vi): whether the VI's log file is open. Default: 0.
//   closeLogFile(vi): closes the VI's log file.
//   updateNumLogs(vi): recounts the records of the VI's log file.
//   prepareLogPath(vi, interactive): makes sure a VI that logs at
//     completion has a usable log path, alerting (interactive) when it has
//     none; 0 when it has one, else 1. Default: 0.
// Defaults, but where said: nothing to do.
#define QB_SHELL_SERVICES(X)                                 \
    X(void, clearHelp, (void *unused, int32 flag))           \
    X(void, cancelIdleHelpObj, (UHandle panel, int32 flag))  \
    X(void, pDispose, (UHandle printRec))                    \
    X(void, clearRTMInfo, (UHandle vi))                      \
    X(void, initRTMInfo, (UHandle vi))                       \
    X(void, calcVIIconBounds, (UHandle panel, Rect * bounds)) \
    X(void, unbindLogFile, (UHandle vi))                     \
    X(void, testSetEmptied, (void))                          \
    X(RsrcFileRefnum, tmpSubrRsrcFile, (void))               \
    X(void, configStdNParallel, (int32 value))               \
    X(int32, isLocked, (UHandle vi))                         \
    X(int32, logFileOpen, (UHandle vi))                      \
    X(void, closeLogFile, (UHandle vi))                      \
    X(void, updateNumLogs, (UHandle vi))                     \
    X(int32, prepareLogPath, (UHandle vi, int32 interactive))

QB_HOOK_STRUCT(ShellServices, QB_SHELL_SERVICES);
QB_HOOK_DECLARE(ShellServices, Shell);
