// The data manager's run state, split out of InvokeDataManager so that the
// recipe tests can record lists of their own inside a run.
#pragma once

#include "objects/datarecipe.h"

// Opens a run: sets the re-entry flag, clears the error, the lists and the
// pending list, and makes an empty list table (failure: error 2).
// Returns: mgNoErr; mgErrArg after an internal check when a run is open.
MgErr DataManagerBeginRun(void);
// Closes the run (an internal check: no list is pending), frees every list
// and the table. Returns the run's error.
MgErr DataManagerEndRun(void);
// The data manager's error in the run under way.
MgErr DataManagerError(void);
// The steps of the last list recorded under key (null when none), and their
// number.
const DataRecipeStep *DataManagerList(int32 key, int32 *count);
