// Internals of the execution systems shared by their source files and their
// tests: the context set-up and the two halves of the thread-count
// configuration, which the start runs and tests drive without threads.
#pragma once

#include "exec/execsys.h"

// Sets up a context for the run queue and slot: magic, system of the slot,
// thread priority, cleared current element, thread and yield word; the yield
// word pointer designates gAA's second countdown word when the engine has a
// single context, else the context's own word.
void InitEC(EC *ec, PrEQ *preq, int32 slot, int32 priority);

// Reads "ESys.StdNParallel" and the per-slot keys and stores in counts the
// thread count of every slot (slot 0 always 1).
// Side effects: sets gNProcessors, gESysStdNParallel, gFactDefaultsUsed and
// gCustomConfigInFile, and hands the application settings the value taken
// for gESysStdNParallel (gShellServices.configStdNParallel).
void ESysReadThreadCounts(int32 counts[kNumESysSlots]);

// Threads of the thread table left to the rest of the system (the start-up,
// timer and tick threads and those of later managers) when the engine sizes
// the slots that want one thread per processor.
constexpr int32 kESysThreadsKeptFree = 16;

// The thread count of each slot that wants one thread per processor: the
// processors, or, when perProcessorSlots such slots beside givenThreads
// threads (the user-interface thread and the counts given in the
// preferences) would outgrow the thread table, the share of what it has
// room for, at least 1.
int32 ESysThreadsPerProcessor(int32 processors, int32 perProcessorSlots, int32 givenThreads);

// Resolves every slot to the slot that serves it, given the thread counts
// (slot 0 must have a thread).
void ESysResolveFallbacks(const int32 counts[kNumESysSlots], int32 real[kNumESysSlots]);
