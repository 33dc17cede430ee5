// What the platform managers need of the layers above them, as one table of
// hooks with working defaults, and the identity of the process. The window
// layer and the shell register their own services here at start-up; the
// platform never calls up into them by name.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbpath.h"

// The services the platform asks of the window layer and the shell. Every
// member is always set: the defaults stand in until a layer registers.
#define QB_PLATFORM_HOOKS(X)                                                                 \
    /* Shows the message (a Pascal string) to the user; kind 1 is the */                     \
    /* memory-full message. Returns the message. Default: a line on standard */              \
    /* error. */                                                                             \
    X(ConstPStr, alert, (ConstPStr message, int32 kind))                                     \
    /* Sleeps for the milliseconds (0 returns at once); returns them. Default: */            \
    /* a plain sleep. */                                                                     \
    X(int32, sleep, (int32 milliseconds))                                                    \
    /* Offset of the character after the one at offset in text, in the */                    \
    /* character set of the font. Default: every character is one byte. */                   \
    X(int32, nextChar, (const uint8 *text, int32 offset, int32 font))                        \
    /* The font number for a name (Pascal string), size, style bits and */                   \
    /* weight. Default: every font is the application font, number 0. */                     \
    X(int32, newFont, (ConstPStr name, int16 size, int16 style, int16 weight))               \
    /* Describes a font number (each out argument may be null) and returns */                \
    /* it. Default: font 0 is the application font named "0" of size 0; any */               \
    /* other font gets an empty name. */                                                     \
    X(int32, getFontInfo, (int32 font, PStr name, int16 *size, int16 *style, int16 *weight)) \
    /* Parses len characters of colour text into 16-bit red, green and blue. */              \
    /* Returns false for text that names no colour. Default: "#rgb" .. */                    \
    /* "#rrrrggggbbbb", "rgb:r/g/b" and the common colour names. */                          \
    X(bool, parseColor, (const char *text, int32 len, uint32 rgb[3]))                        \
    /* The temporary folder as a C string in buf (bufSize bytes with the */                  \
    /* terminator). Returns mgNoErr; mgErrArg (buf emptied) when it does not */              \
    /* fit. Default: $TMPDIR when set and not empty, else "/tmp". */                         \
    X(MgErr, tmpDir, (char *buf, int32 bufSize))                                             \
    /* Copies the library folder, where the device drivers are, into the */                  \
    /* path handle. Returns mgNoErr or the path's error. Default: the folder */              \
    /* that holds the executable. */                                                         \
    X(MgErr, libDir, (FPath path))                                                           \
    /* Copies the resource folder, where the program's shared libraries are, */              \
    /* into the path handle. Returns mgNoErr or the path's error. Default: */                \
    /* the folder that holds the executable. */                                              \
    X(MgErr, resDir, (FPath path))                                                           \
    /* The application's permanent allocations, run once the memory zones */                 \
    /* exist by SetUpMemory at every start-up (it must tolerate a second */                  \
    /* call). Registered by the engine before the start-up runs. Default: */                 \
    /* nothing. */                                                                           \
    X(void, appAZPermAlloc, (void))

QB_HOOK_STRUCT(PlatformHooks, QB_PLATFORM_HOOKS);

// gPlatformHooks, the hooks in force; PlatformSetHooks registers the non-null
// members of a table over them and returns the table in force before, so
// that a caller (a test) can put it back with PlatformRestoreHooks (called
// at start-up, before other threads run); PlatformDefaultHooks, the
// platform's own defaults.
QB_HOOK_DECLARE(PlatformHooks, Platform);

extern "C" {
// The program's file name as passed in argv[0], at most 1024 bytes; the
// preferences take their key prefix from its last component and FAppCStr
// looks for the executable with it. "quarbit" until SetAppFileName.
extern char gAppFileName[1025];
// The program's version as a Pascal string; assertion reports print it.
extern uint8 gAppVersString[256];

// Sets gAppFileName from argv[0]; a null name, or one longer than 1024
// bytes, gives "quarbit".
void SetAppFileName(const char *argv0);
// Sets gAppVersString (null gives the empty string).
void SetAppVersString(ConstPStr version);
}
