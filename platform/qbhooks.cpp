// The platform's table of hooks into the layers above, with its defaults, and
// the process identity that the program sets before the managers start.
#include "platform/qbhooks.h"

#include <cstdlib>
#include <cstring>

#include "platform/qbconfig_internal.h"
#include "platform/qbdebug.h"
#include "platform/qbdevice.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbstring.h"

// Provides fallback services for the hook table and keeps the program's name and version in fixed
// buffers. Both folder defaults go through FAppPath, which turns to gAppFileName when
// /proc/self/exe gives no usable path. SetAppFileName should therefore run before such a lookup.
char gAppFileName[1025] = "quarbit";
uint8 gAppVersString[256];

namespace platform_defaults {

ConstPStr alert(ConstPStr message, int32 /*kind*/) {
    char text[256];
    // A Pascal string holds at most 255 characters, so text fits the longest one and its
    // terminator.
    if (message) PToCStr(message, reinterpret_cast<CStr>(text));
    else text[0] = 0;
    DumpToScreen(text);
    return message;
}

int32 sleep(int32 milliseconds) {
    if (milliseconds > 0) QBUSleep(uint32(milliseconds) * 1000u);
    return milliseconds;
}

int32 nextChar(const uint8 * /*text*/, int32 offset, int32 /*font*/) { return offset + 1; }

int32 newFont(ConstPStr /*name*/, int16 /*size*/, int16 /*style*/, int16 /*weight*/) { return 0; }

int32 getFontInfo(int32 font, PStr name, int16 *size, int16 *style, int16 *weight) {
    if (name) {
        // The first byte is the length: 1 for font 0, else 0. The second is written either way, so
        // name needs two bytes.
        name[0] = font == 0 ? 1 : 0;
        name[1] = '0';
    }
    if (size) *size = 0;
    if (style) *style = 0;
    if (weight) *weight = 0;
    return font;
}

constexpr auto parseColor = cfgimpl::ParseColorText;

MgErr tmpDir(char *buf, int32 bufSize) {
    if (!buf || bufSize <= 0) return mgErrArg;
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    size_t len = strlen(dir);
    // The terminator counts too: "/tmp" has length 4, so bufSize 4 is refused and 5 suffices.
    if (len >= size_t(bufSize)) {
        buf[0] = '\0';
        return mgErrArg;
    }
    memcpy(buf, dir, len + 1);
    return mgNoErr;
}

MgErr libDir(FPath path) { return FAppPath(path); }

MgErr resDir(FPath path) { return FAppPath(path); }

void appAZPermAlloc() {}

}  // namespace platform_defaults

QB_HOOK_DEFINE(PlatformHooks, Platform, QB_PLATFORM_HOOKS, platform_defaults)

extern "C" void SetAppFileName(const char *argv0) {
    // Swapping the pointer first lets one copy serve both cases.
    if (!argv0 || strlen(argv0) >= sizeof gAppFileName) argv0 = "quarbit";
    memcpy(gAppFileName, argv0, strlen(argv0) + 1);
}

extern "C" void SetAppVersString(ConstPStr version) {
    if (version) PStrCpy(gAppVersString, version);
    else gAppVersString[0] = 0;
}
