// File transfers of the GPIB back ends: a file sent to a device and a
// device's message read into a file, each through the back end's own calls.
// The local board (instruments/sboard.cpp) and the Ethernet back end
// (instruments/enetgpib.cpp) use them for ibwrtf and ibrdf.
#pragma once

#include "platform/manager.h"

// A back end's calls, each with the arguments and status globals of its
// instruments/gpib.h call.
struct GPIBFileCalls {
    int32 (*eot)(int32 ud, int32 value);
    int32 (*write)(int32 ud, const void *buffer, int32 count);
    int32 (*read)(int32 ud, void *buffer, int32 count);
    // Reports a failed system call with its error number. Returns ibsta.
    int32 (*systemError)(int32 errnum);
    // The bytes each read into a file asks for.
    int32 readBytes;
};

// Sends the file at path in blocks of 512 bytes, EOI only with the last
// byte.
// Returns: ibsta; ibcnt the bytes sent, which leave out the count of a
// write that failed with a system error. A file that cannot be opened or
// read gives calls.systemError; a failed write its own status and error.
// Side effects: the EOT setting is as before on every way out.
int32 GPIBWriteFile(const GPIBFileCalls &calls, int32 ud, const char *path);

// Reads whole messages into the file at path, created with mode 0644, in
// reads of calls.readBytes until the device ends one or a read fails.
// Returns: ibsta; ibcnt the bytes written to the file. A file that cannot
// be made gives iberr kGPIBErrFile with ibcnt 0; a file that does not take
// every byte read adds kGPIBStaErr and kGPIBStaCmpl to the last read's
// status (its kGPIBStaEnd or kGPIBStaTimo stays), with iberr kGPIBErrFile.
int32 GPIBReadFile(const GPIBFileCalls &calls, int32 ud, const char *path);
