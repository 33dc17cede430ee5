// What the format and scan tests share: held string handles and value lists
// (with the format fuzzer), and values of any descriptor held for one scope,
// from which ArgList builds a node's list.
#pragma once

#include "fuzz/fmtargs.h"
#include "tests/types/datatest.h"
