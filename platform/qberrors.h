// Manager error codes: the MgErr numbers 1 to 90 that every manager returns
// and that reach compiled VIs, external code and error clusters unchanged.
#pragma once

#include "platform/manager.h"

enum MgErrCode : MgErr {
    mgNoErr = 0,
    mgErrArg = 1,                 // bad argument to a manager function
    mgErrMemFull = 2,
    mgErrZone = 3,                // wrong memory zone or invalid handle
    mgErrEOF = 4,
    mgErrFileOpen = 5,
    mgErrFileIO = 6,
    mgErrFileNotFound = 7,
    mgErrFilePerm = 8,
    mgErrDiskFull = 9,
    mgErrDupPath = 10,
    mgErrTooManyFiles = 11,
    mgErrNotEnabled = 12,
    mgErrRsrcFileNotFound = 13,
    mgErrRsrcAdd = 14,
    mgErrRsrcNotFound = 15,
    mgErrImageNotFound = 16,
    mgErrImageMemory = 17,
    mgErrPenNotExist = 18,
    mgErrCfgBadType = 19,
    mgErrCfgTokenNotFound = 20,
    mgErrCfgParse = 21,
    mgErrCfgAlloc = 22,
    mgErrExtCodeFormat = 23,
    mgErrExtCodeOffset = 24,
    mgErrExtCodeNotPresent = 25,
    mgErrNullWindow = 26,
    mgErrDestroyWindowMixup = 27,
    mgErrNullMenu = 28,
    mgErrPrintAborted = 29,
    mgErrPrintRecord = 30,
    mgErrPrintDriver = 31,
    mgErrPrintWindows = 32,
    mgErrPrintMemory = 33,
    mgErrPrintDialog = 34,
    mgErrPrintGeneric = 35,
    mgErrDevRefnum = 36,
    mgErrDevNotFound = 37,
    mgErrDevParam = 38,
    mgErrDevUnit = 39,
    mgErrDevOpen = 40,
    mgErrDevAborted = 41,
    mgErrGeneric = 42,
    mgErrCancelled = 43,
    mgErrObjIdLow = 44,
    mgErrObjIdHigh = 45,
    mgErrObjNotInHeap = 46,
    mgErrBadHeap = 47,
    mgErrBadDefProcId = 48,
    mgErrNullDefProc = 49,
    mgErrBadObjMessage = 50,
    mgErrNullMethod = 51,
    mgErrUnknownMessage = 52,
    mgErrNotSupported = 53,
    mgErrNetBadAddress = 54,
    mgErrNetInProgress = 55,
    mgErrNetTimeout = 56,
    mgErrNetBusy = 57,
    mgErrNetNotSupported = 58,
    mgErrNetDown = 59,
    mgErrNetAddrInUse = 60,
    mgErrNetSysMemory = 61,
    mgErrNetAborted = 62,
    mgErrNetRefused = 63,
    mgErrNetNotConnected = 64,
    mgErrNetConnected = 65,
    mgErrNetClosed = 66,
    mgErrAppMsgInit = 67,
    mgErrBadOccurrence = 68,
    mgErrOccurHdlrUnbound = 69,
    mgErrOccurQueueFull = 70,
    mgErrDatalogType = 71,
    mgErrAsyncCINInSubroutine = 72,
    mgErrAppMsgType = 73,
    mgErrMemCorrupt = 74,
    mgErrTempDLL = 75,
    mgErrOldCIN = 76,
    mgErrCINNewer = 86,
    mgErrRunTimeMenu = 88,
    mgErrNoError = 90,
};

// The highest manager error code; codes above 1000 belong to the application.
constexpr MgErr kMgErrLastManagerCode = 90;

extern "C" {
// The description of a manager error code (1 to 90) as a C string; the empty
// string for 0, for codes without a description and for codes outside the
// manager range. These texts are the entries of the message list
// "_mgerr descriptions" of the application resource file.
const char *MgErrDescription(MgErr code);
}
