// Cookie jars: the refnum registry of a manager. A jar hands out cookies,
// 32-bit values that each name one fixed-size payload kept in the jar, and
// recognizes stale or forged values. Occurrences, resource files, network
// connections and every other refnum of the system are cookies of some jar.
#pragma once

#include "platform/manager.h"

// A jar is a cleared DS handle; its record is private to the jar code.
typedef struct MCJarRec **MagicCookieJar;

// serial << 16 | slot index; serials run 1..65535, so 0 is never a cookie.
typedef uint32 MagicCookie;
constexpr MagicCookie kNotACookie = 0;

// The usual payload holds a pointer or a handle to the object it names.
constexpr int32 kMCDefaultPayloadSize = int32(sizeof(void *));

// A jar holds at most 1024 chunks of 64 slots.
constexpr int32 kMCSlotsPerChunk = 64;
constexpr int32 kMCMaxChunks = 1024;
constexpr int32 kMCMaxSlots = kMCSlotsPerChunk * kMCMaxChunks;

extern "C" {
// Start-up hook; there is nothing to set up.
void MCInit(void);

// A new jar (a cleared DS handle with its "JarRights" mutex) with one chunk
// whose payloads are payloadSize bytes (0 or more); null, with nothing left
// behind, when memory is full or the size is out of range.
MagicCookieJar MCNewBigJar(int32 payloadSize);
// A new jar with kMCDefaultPayloadSize-byte payloads.
MagicCookieJar MCNewJar(void);
// Frees the jar with every payload in it (what a payload points to stays the
// caller's); a null jar is ignored.
void MCDisposeJar(MagicCookieJar jar);

// Takes a free slot, gives it the next serial and copies the payload in (a
// null info leaves the payload cleared). kNotACookie for a null jar, a full
// jar or when the chunk the slot needs cannot be made; the jar then keeps its
// cookies, chunks and free list (only the serial counter has moved on).
MagicCookie MCNewCookie(MagicCookieJar jar, const void *info);
// Frees the cookie's slot, copying its payload to info first unless info is
// null; the slot's payload is cleared and the slot is the next one reused.
// mgErrArg if the cookie is not valid in the jar, else mgNoErr.
int32 MCDisposeCookie(MagicCookieJar jar, MagicCookie cookie, void *info);
// Replaces the cookie's payload (nothing is copied for a null info).
// mgErrArg if the cookie is not valid, else mgNoErr.
int32 MCSetCookieInfo(MagicCookieJar jar, MagicCookie cookie, const void *info);
// Copies the cookie's payload out (nothing is copied for a null info).
// mgErrArg if the cookie is not valid, else mgNoErr.
int32 MCGetCookieInfo(MagicCookieJar jar, MagicCookie cookie, void *info);
// Stores in *infoPtr (unless infoPtr is null) the address of the payload
// inside the jar, which stays put while the cookie lives. mgErrArg and a
// null address if the cookie is not valid, else mgNoErr.
int32 MCGetCookieInfoPtr(MagicCookieJar jar, MagicCookie cookie, UPtr *infoPtr);
// True if the jar is not null and value is a live cookie of it.
bool MCIsACookie(MagicCookieJar jar, uint32 value);

// Fills *listp, an AZ handle (created when *listp is null), with an int32
// count followed by the live cookies in ascending slot order; a null jar
// gives an empty list.
// Returns: mgNoErr; mgErrArg for a null listp; mgErrMemFull when a new
// handle cannot be made (*listp stays null) or the given one cannot grow
// (it is then unchanged).
MgErr MCGetCookieList(MagicCookieJar jar, UHandle *listp);
// Stores the number of live cookies in *size. For a null jar stores 0 and
// returns mgErrArg, else returns mgNoErr.
int32 MCJarSize(MagicCookieJar jar, int32 *size);
}
