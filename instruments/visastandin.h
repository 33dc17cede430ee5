// Instrument I/O's VISA sessions as the run-time library sees them, until
// instrument I/O is built: a value is a live session when a test has made it
// one. Any thread.
#pragma once

#include "platform/manager.h"

extern "C" {
// Whether value is a live VISA session (of any class, IVI included).
bool VIsAVisaRefnum(uint32 value);
// Makes value a live session, or no longer one.
void InstrSetVisaSession(uint32 value, bool live);
// Forgets every live session.
void InstrResetVisaSessions(void);
}

// Registers VIsAVisaRefnum as the run-time library's VISA refnum test
// (runtime/rtservices.h); the program calls it before the engine starts.
void InstrInstallRTStandIns();
