// The error cluster's inner step, shared by the error-cluster routines and
// their tests: the text is already known.
#pragma once

#include <string>

#include "runtime/errorclust.h"

// Sets the cluster's status (1 for non-zero), code and source text: the
// source bytes (which may be the source handle's own), then, when chain is
// not empty, " in " and chain.
// Returns: mgNoErr; mgErrMemFull when the source handle cannot be made or
// grow: it keeps its size and holds the start of the text that fits, with
// that length.
MgErr FillErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, const uint8 *source, int32 sourceLength,
                       const std::string &chain);

// The call chain of ds joined by "->"; empty when it cannot be taken.
std::string CallChainText(DataSpace *ds);
