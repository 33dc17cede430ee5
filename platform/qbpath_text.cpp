// The text form of paths: parsing Unix path text (with "~" and "~user" for
// home folders) into FPath values, and rendering paths as text into buffers,
// long strings in either zone and C strings. The formatter's '%z' and the
// file manager use these.
#include <cstdlib>
#include <cstring>

#include "platform/qbpath_internal.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"

using namespace pathimpl;

namespace {

// The longest text FPathToMaxCString gives, and the block it gives it in.
constexpr int32 kMaxCStringText = 1024;
constexpr int32 kMaxCStringBlock = 1028;
// User names of this length or longer are not looked up.
constexpr int32 kMaxUserName = 256;

/*
 * RenderPath --
 *     Writes the text of a path or not-a-path to out, or only measures it
 *     when out is null: the not-a-path text; "/" or "." for a path without
 *     components; else the components, each named one preceded by "/" unless
 *     it is the first of a relative path, each parent component written as
 *     ".." preceded by "/" unless it is the first.
 * Returns the length of the text.
 */
int32 RenderPath(FPath p, uint8 *out) {
    if (TypeOf(p) == kPathNotAPath) {
        if (out) memcpy(out, gNotAPathStr + 1, gNotAPathStr[0]);
        return gNotAPathStr[0];
    }
    bool absolute = TypeOf(p) == kPathAbs;
    int32 count = CountOf(p);
    if (count == 0) {
        if (out) out[0] = absolute ? '/' : '.';
        return 1;
    }
    const uint8 *c = CompsOf(p);
    int32 len = 0;
    for (int32 i = 0; i < count; i++, c += 1 + c[0]) {
        if (c[0] == 0) {
            if (i > 0) {
                if (out) out[len] = '/';
                len++;
            }
            if (out) memcpy(out + len, "..", 2);
            len += 2;
        } else {
            if (i > 0 || absolute) {
                if (out) out[len] = '/';
                len++;
            }
            if (out) memcpy(out + len, c + 1, c[0]);
            len += c[0];
        }
    }
    return len;
}

// A copy of the text in a new fixed block with a NUL behind it, or null when
// the block cannot be had.
char *CopyToBlock(const char *text, size_t len) {
    if (len > size_t(INT32_MAX - 1)) return nullptr;
    char *copy = reinterpret_cast<char *>(AZNewPtr(int32(len) + 1));
    if (!copy) return nullptr;
    memcpy(copy, text, len);
    copy[len] = '\0';
    return copy;
}

/*
 * HomeFolder --
 *     The home folder of the user named by the nameLen characters at name:
 *     $HOME for an empty name, else the user's entry in the password
 *     database (the file manager's GetHomeDir).
 * Returns the folder as a C string in a new fixed block (the caller disposes
 * of it), or null when there is none, it is empty or memory fails.
 */
char *HomeFolder(const char *name, int32 nameLen) {
    char user[kMaxUserName];
    memcpy(user, name, size_t(nameLen));
    user[nameLen] = '\0';
    char home[kFMaxPathText];
    GetHomeDir(nameLen ? user : nullptr, home);
    if (!home[0]) return nullptr;
    return CopyToBlock(home, strlen(home));
}

// Calls fn(start, length) for each piece of the text between runs of "/".
template <typename Fn>
void ForEachPiece(const char *t, int32 n, Fn fn) {
    int32 i = 0;
    for (;;) {
        while (i < n && t[i] == '/') i++;
        if (i >= n) return;
        int32 start = i;
        while (i < n && t[i] != '/') i++;
        fn(t + start, i - start);
    }
}

bool IsDot(const char *s, int32 n) { return n == 1 && s[0] == '.'; }
bool IsDotDot(const char *s, int32 n) { return n == 2 && s[0] == '.' && s[1] == '.'; }

/*
 * ParseText --
 *     Parses Unix path text into *p (resized) or a new handle stored there:
 *     absolute unless the text is non-empty and does not begin with "/";
 *     "." pieces are dropped, ".." pieces become parent components, other
 *     pieces are kept to their first 255 characters; then normalised.
 * Returns mgErrArg when the text has more pieces than a path holds, else the
 * memory manager's error.
 */
MgErr ParseText(const char *t, int32 n, FPath *p) {
    int32 count = 0;
    int64 bytes = 0;
    ForEachPiece(t, n, [&](const char *s, int32 len) {
        if (IsDot(s, len)) return;
        count++;
        bytes += IsDotDot(s, len) ? 1 : 1 + (len < 255 ? len : 255);
    });
    if (count > kMaxPathComponents) return mgErrArg;

    if (MgErr err = SizePathHandle(p, kPathHeaderSize + int32(bytes))) return err;
    FPath path = *p;
    (*path)->type = int16(n > 0 && t[0] != '/' ? kPathRel : kPathAbs);
    (*path)->count = int16(count);
    uint8 *out = CompsOf(path);
    ForEachPiece(t, n, [&](const char *s, int32 len) {
        if (IsDot(s, len)) return;
        if (IsDotDot(s, len)) len = 0;
        if (len > 255) len = 255;
        *out++ = uint8(len);
        memcpy(out, s, size_t(len));
        out += len;
    });
    return FNormalizePath(path);
}

// Sets the long string in *s (in the DS zone when ds, else the AZ) to the
// text of p; a new handle is made and stored when *s is null.
MgErr PathToLStrHandle(FPath p, LStrHandle *s, bool ds) {
    if (!FIsAPathOrNotAPath(p)) return mgErrArg;
    int32 len = RenderPath(p, nullptr);
    int32 size = int32(sizeof(int32)) + len;
    if (*s) {
        UHandle h = reinterpret_cast<UHandle>(*s);
        MgErr err = ds ? DSSetHandleSize(h, size) : AZSetHandleSize(h, size);
        if (err) return err;
    } else {
        UHandle h = ds ? DSNewHandle(size) : AZNewHandle(size);
        if (!h) return mgErrMemFull;
        *s = reinterpret_cast<LStrHandle>(h);
    }
    (**s)->cnt = len;
    RenderPath(p, (**s)->str);
    return mgNoErr;
}

}  // namespace

/*
 * FTextToPath --
 *     Parses len characters of Unix path text into *p (see ParseText). A
 *     leading "~" or "~user", up to the first "/", is replaced by that home
 *     folder when there is one; otherwise it stays an ordinary component.
 * Returns mgNoErr; mgErrArg for a bad argument or too many components;
 * mgErrMemFull (or the memory manager's error) when memory fails.
 */
extern "C" MgErr FTextToPath(const char *text, int32 len, FPath *p) {
    if (!p || len < 0 || (len > 0 && !text)) return mgErrArg;
    if (len == 0 || text[0] != '~') return ParseText(text, len, p);

    int32 nameEnd = 1;
    while (nameEnd < len && text[nameEnd] != '/') nameEnd++;
    int32 nameLen = nameEnd - 1;
    char *home = nameLen < kMaxUserName ? HomeFolder(text + 1, nameLen) : nullptr;
    if (!home) return ParseText(text, len, p);

    size_t homeLen = strlen(home);
    size_t restLen = size_t(len - nameEnd);
    if (homeLen + restLen > size_t(INT32_MAX - 1)) {
        AZDisposePtr(reinterpret_cast<UPtr>(home));
        return mgErrArg;
    }
    char *joined = reinterpret_cast<char *>(AZNewPtr(int32(homeLen + restLen)));
    if (!joined) {
        AZDisposePtr(reinterpret_cast<UPtr>(home));
        return mgErrMemFull;
    }
    memcpy(joined, home, homeLen);
    memcpy(joined + homeLen, text + nameEnd, restLen);
    AZDisposePtr(reinterpret_cast<UPtr>(home));
    MgErr err = ParseText(joined, int32(homeLen + restLen), p);
    AZDisposePtr(reinterpret_cast<UPtr>(joined));
    return err;
}

extern "C" MgErr FStringToPath(LStrHandle s, FPath *p) {
    if (!s) return mgErrArg;
    return FTextToPath(reinterpret_cast<const char *>((*s)->str), (*s)->cnt, p);
}

/*
 * FPathToText --
 *     Writes the text of p into buf: its int32 length, then the characters.
 *     When the length field is negative on entry only the length is stored,
 *     so that the caller can size the buffer.
 * Returns mgErrArg when p is neither a path nor not-a-path.
 */
extern "C" MgErr FPathToText(FPath p, LStrPtr buf) {
    if (!FIsAPathOrNotAPath(p)) return mgErrArg;
    if (buf->cnt < 0) {
        buf->cnt = RenderPath(p, nullptr);
    } else {
        buf->cnt = RenderPath(p, buf->str);
    }
    return mgNoErr;
}

extern "C" MgErr FPathToAZString(FPath p, LStrHandle *s) { return PathToLStrHandle(p, s, false); }

extern "C" MgErr FPathToAZUnixString(FPath p, LStrHandle *s) { return PathToLStrHandle(p, s, false); }

extern "C" MgErr FPathToDSString(FPath p, LStrHandle *s) { return PathToLStrHandle(p, s, true); }

// A new AZ handle holding the text of p and a NUL; null on any failure.
extern "C" UHandle PathToCString(FPath p) {
    if (!FIsAPathOrNotAPath(p)) return nullptr;
    int32 len = RenderPath(p, nullptr);
    UHandle h = AZNewHandle(len + 1);
    if (!h) return nullptr;
    RenderPath(p, *h);
    (*h)[len] = 0;
    return h;
}

/*
 * FPathToMaxCString --
 *     Stores in *out a new fixed block of 1028 bytes holding the text of p
 *     and a NUL.
 * Returns mgErrArg when p is neither a path nor not-a-path, mgErrMemFull
 * when the text is longer than 1024 characters or the block cannot be had;
 * *out is then null.
 */
extern "C" MgErr FPathToMaxCString(FPath p, CStr *out) {
    *out = nullptr;
    if (!FIsAPathOrNotAPath(p)) return mgErrArg;
    int32 len = RenderPath(p, nullptr);
    if (len > kMaxCStringText) return mgErrMemFull;
    UPtr block = AZNewPtr(kMaxCStringBlock);
    if (!block) return mgErrMemFull;
    RenderPath(p, block);
    block[len] = 0;
    *out = reinterpret_cast<CStr>(block);
    return mgNoErr;
}
