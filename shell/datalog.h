// Datalogging and retrieval of a standard VI's front panel: writing one
// record of the panel's values to the VI's log file, choosing and checking
// that file, opening, counting and closing it, purging the records marked
// for deletion, showing a record on the panel and reading one for compiled
// code. The VI window, its state panel, menus and keys call these; the
// engine reaches VIDataLog and the file routines through its hooks.
// User-interface thread only, except ProgRetrieveRun (any thread).
#pragma once

#include "platform/manager.h"

extern "C" {
// Appends one record (the time and every front-panel control's value) to
// the VI's log file. keepOpen non-zero: the path is taken as prepared and
// the file stays open afterwards; 0: the path is checked (asking the user
// when needed) and a file this call opened is closed again.
// Returns: mgNoErr; 1 when the VI logs no controls; 42 when the panel no
// longer matches the record; kNotADatalogErr (71) when the file holds
// records of another type; mgErrCancelled; the file's error.
// Side effects: on success the record count is recounted.
MgErr VIDataLog(UHandle vi, int32 keepOpen);
// Makes sure the VI has a usable log path. Asks the user (the file dialog)
// when force is set, the path is not a valid path or its folder does not
// exist, or mustExist is set and no file is there; recentList adds the
// execution recent-path list to the dialog.
// Returns: mgNoErr; mgErrFileNotFound (7) when asking is needed but mayAsk
// is 0; mgErrCancelled (43) when the user cancelled; 10 when the user
// declined a folder or a file that is no log file; a file-information error.
// Side effects: a path taken replaces the log path and marks the VI
// modified.
MgErr CheckDatalogPath(UHandle vi, int32 force, int32 mustExist, int32 recentList, int32 mayAsk);
// Opens the VI's log file for reading and writing with the VI's record
// type, creating it when create is set and it does not exist; unless
// noCheck is set the path is checked first (CheckDatalogPath, which may
// ask). Returns: mgNoErr, with the refnum and the record count stored; 1
// when the VI logs no controls; the check's or the file's error (71 for a
// file of another record type).
// Side effects: on failure the log path in force before is put back and
// nothing stays open.
MgErr OpenLogFile(UHandle vi, int32 create, int32 noCheck);
// Closes the open log file. Returns: mgNoErr (the refnum then cleared);
// the close's error.
MgErr CloseLogFile(UHandle vi);
// Recounts the log file's records into the VI's record count (0 when the
// file cannot be opened or counted), opening and closing the file when it
// is not open. Returns: 1 when it had to open the file, else 0.
int32 UpdateNumLogs(UHandle vi);
// Rewrites the log file without the records marked for deletion (retrieval
// mode only), through a work file beside the log that replaces it only
// when complete. With no record left the user is asked whether to delete
// the log file, and retrieval ends.
// Returns: mgNoErr; 1 outside retrieval or when the box holds no valid
// record number; a read, write or replace error (the log then unchanged).
MgErr PurgeData(UHandle vi);
// Shows on the panel the record whose number the retrieval box holds (the
// last record when it holds none valid). A record that cannot be read
// alerts and ends retrieval.
void RetrieveRun(UHandle vi);
// Reads the record number typed in the retrieval box into *number (an
// empty box is given the text "0"). Returns: 1 when it is a decimal int32
// with 0 <= number < record count; else 0 (nothing stepped).
int32 GetRunNum(UHandle vi, int32 *number);
// Reads record recordNumber (negative: counted from the end) for compiled
// code: its time stamp (two uint32, seconds since 1904 and milliseconds)
// into timeStamp and its panel cluster into data, each when not null.
// *errorFlag (when not null) is 0 on success; on any failure it is 1 and
// the outputs get their types' default values. The log file opened here
// stays open until the VI becomes idle. From another thread the work is
// done on the user-interface thread while the caller waits.
void ProgRetrieveRun(UHandle vi, uint32 *timeStamp, int32 recordNumber, void *data, uint8 *errorFlag);
// Registers these routines with the engine, the loader and the shell's
// tables (called by the program's start-up).
void ShellInstallDatalog(void);
}
