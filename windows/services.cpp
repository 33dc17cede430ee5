// Stand-ins for the window layer's services that the platform managers call:
// alerts go to standard error and sleeping is a plain sleep.
#include "services.h"

#include <unistd.h>

#include <cstdio>

char gAppFileName[1025] = "quarbit";

extern "C" ConstPStr WAlert(ConstPStr message, int32 /*kind*/) {
    if (message) fprintf(stderr, "%.*s\n", int(message[0]), reinterpret_cast<const char *>(message + 1));
    else fprintf(stderr, "\n");
    fflush(stderr);
    return message;
}

extern "C" int32 WSleep(int32 milliseconds) {
    if (milliseconds > 0) usleep(useconds_t(milliseconds) * 1000u);
    return milliseconds;
}

extern "C" int32 TNextChar(const uint8 * /*text*/, int32 offset, int32 /*font*/) {
    return offset + 1;
}
