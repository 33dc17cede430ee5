// Stand-ins for the window layer's services that the platform managers call:
// alerts go to standard error and sleeping is a plain sleep.
#include "winservices.h"

#include <unistd.h>

#include <cstdio>

#include "occur.h"

char gAppFileName[1025] = "quarbit";
struct _XDisplay *gDisplay = nullptr;
unsigned long gColormap = 0;

extern "C" ConstPStr WAlert(ConstPStr message, int32 /*kind*/) {
    if (message) fprintf(stderr, "%.*s\n", int(message[0]), reinterpret_cast<const char *>(message + 1));
    else fprintf(stderr, "\n");
    fflush(stderr);
    return message;
}

// The user-interface countdown word reads 0 while the sleep lasts; its value
// comes back afterwards unless another thread stored a new one meanwhile.
extern "C" int32 WSleep(int32 milliseconds) {
    if (milliseconds == 0) return 0;
    AsyncActionBlock *aa = gAA.load(std::memory_order_acquire);
    int32 saved = aa ? aa->uiCountdown.exchange(0, std::memory_order_relaxed) : 0;
    if (milliseconds > 0) usleep(useconds_t(milliseconds) * 1000u);
    if (saved) {
        int32 expected = 0;
        aa->uiCountdown.compare_exchange_strong(expected, saved, std::memory_order_relaxed);
    }
    return milliseconds;
}

extern "C" int32 TNextChar(const uint8 * /*text*/, int32 offset, int32 /*font*/) {
    return offset + 1;
}

extern "C" int32 TNewFont(ConstPStr /*name*/, int16 /*size*/, int16 /*style*/, int16 /*weight*/) {
    return 0;
}

extern "C" int32 TGetFontInfo(int32 font, PStr name, int16 *size, int16 *style, int16 *weight) {
    if (name) {
        name[0] = font == 0 ? 1 : 0;
        name[1] = '0';
    }
    if (size) *size = 0;
    if (style) *style = 0;
    if (weight) *weight = 0;
    return font;
}
