// The path manager's values: construction, predicates, copying, editing,
// normalisation and comparison of FPath handles. Text forms are in
// qbpath_text.cpp, the flattened forms in qbpath_flat.cpp.
#include "platform/qbpath.h"

#include <cstdarg>
#include <cstring>

#include "platform/qbpath_internal.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"

static const char kDBSource[] = "pathmgr";

using namespace pathimpl;

FPath gEmptyPath;
FPath gNotAPath;
// The shell replaces these with its own texts at start-up; until then they
// hold the same defaults.
uint8 gNotAPathStr[32] = {12, '<', 'N', 'o', 't', ' ', 'A', ' ', 'P', 'a', 't', 'h', '>'};
uint8 gPathTooLongStr[32] = {15, '<', 'p', 'a', 't', 'h', ' ', 't', 'o', 'o', ' ', 'l', 'o', 'n', 'g', '>'};

namespace {

UHandle AsHandle(FPath p) { return reinterpret_cast<UHandle>(p); }

// Makes p (or a new handle when p is null) a path of the type with no
// components. Null when the handle cannot be sized or made.
FPath MakeBarePath(FPath p, int32 type) {
    if (SizePathHandle(&p, kPathHeaderSize) != mgNoErr) return nullptr;
    (*p)->type = int16(type);
    (*p)->count = 0;
    return p;
}

// Copies the Pascal string s into buf (256 bytes) so that it survives a
// resize of the block it may lie in.
void CopyName(PStr buf, ConstPStr s) { memcpy(buf, s, size_t(s[0]) + 1); }

}  // namespace

MgErr pathimpl::SizePathHandle(FPath *p, int32 size) {
    if (*p) return AZSetHSzClr(AsHandle(*p), size);
    *p = reinterpret_cast<FPath>(AZNewHClr(size));
    return *p ? mgNoErr : mgErrMemFull;
}

extern "C" FPath FEmptyPath(FPath p) { return MakeBarePath(p, kPathAbs); }

extern "C" FPath FNotAPath(FPath p) { return MakeBarePath(p, kPathNotAPath); }

/*
 * FMakePath --
 *     Builds a path of the type from the Pascal-string arguments that follow
 *     it, up to a null pointer. The components are stored as given, without
 *     normalisation.
 * Returns p (resized) or a new handle; null when p is neither a path nor
 * not-a-path, the type is outside 0..3, there are more components than a
 * path holds, or memory fails (p is then unchanged). An absolute path whose
 * first component is empty is refused: p, when given, is disposed.
 */
extern "C" FPath FMakePath(FPath p, int32 type, ...) {
    if (p && !FIsAPathOrNotAPath(p)) return nullptr;
    if (type < kPathAbs || type > kPathAltAbs) return nullptr;

    va_list ap;
    va_start(ap, type);
    int32 count = 0;
    int32 bytes = 0;
    bool emptyFirst = false;
    for (ConstPStr c = va_arg(ap, ConstPStr); c; c = va_arg(ap, ConstPStr)) {
        if (count == 0 && c[0] == 0) emptyFirst = true;
        if (++count > kMaxPathComponents) break;
        bytes += 1 + c[0];
    }
    va_end(ap);
    if (count > kMaxPathComponents) return nullptr;
    if (type == kPathAbs && emptyFirst) {
        if (p) FDisposePath(p);
        return nullptr;
    }

    // The components may lie in p's own block, which the resize can move:
    // they are gathered in a block of their own first.
    UPtr gathered = AZNewPtr(bytes);
    if (!gathered) return nullptr;
    uint8 *out = gathered;
    va_start(ap, type);
    for (ConstPStr c = va_arg(ap, ConstPStr); c; c = va_arg(ap, ConstPStr)) {
        memcpy(out, c, size_t(c[0]) + 1);
        out += 1 + c[0];
    }
    va_end(ap);

    if (SizePathHandle(&p, kPathHeaderSize + bytes) != mgNoErr) {
        AZDisposePtr(gathered);
        return nullptr;
    }
    (*p)->type = int16(type);
    (*p)->count = int16(count);
    memcpy(CompsOf(p), gathered, size_t(bytes));
    AZDisposePtr(gathered);
    return p;
}

extern "C" MgErr FDisposePath(FPath p) { return AZDisposeHandle(AsHandle(p)); }

extern "C" bool FIsAPath(FPath p) {
    return p && CountOf(p) >= 0 && (TypeOf(p) == kPathAbs || TypeOf(p) == kPathRel);
}

extern "C" bool FIsAbsPath(FPath p) { return FIsAPath(p) && TypeOf(p) == kPathAbs; }

extern "C" bool FIsAPathOfType(FPath p, int32 type) { return FIsAPath(p) && TypeOf(p) == type; }

extern "C" bool FIsAPathOrNotAPath(FPath p) { return p && (TypeOf(p) == kPathNotAPath || FIsAPath(p)); }

extern "C" bool FIsEmptyPath(FPath p) { return FIsAPath(p) && CountOf(p) == 0; }

extern "C" int32 FDepth(FPath p) { return FIsAPath(p) ? CountOf(p) : -1; }

extern "C" MgErr FGetPathType(FPath p, int32 *type) {
    if (!FIsAPathOrNotAPath(p)) {
        *type = kPathNotAPath;
        return mgErrArg;
    }
    *type = TypeOf(p);
    return mgNoErr;
}

extern "C" MgErr FSetPathType(FPath p, int32 type) {
    if (!FIsAPath(p) || (type != kPathAbs && type != kPathRel)) return mgErrArg;
    (*p)->type = int16(type);
    return mgNoErr;
}

// The size that the handle of a path or not-a-path has: the header and the
// components. Anything else is an internal error; it then returns 0.
extern "C" int32 PathSize(FPath p) {
    bool isPathOrNotAPath = FIsAPathOrNotAPath(p);
    QB_ASSERT(isPathOrNotAPath);
    if (!isPathOrNotAPath) return 0;
    int32 count = CountOf(p);
    return kPathHeaderSize + (count > 0 ? CompBytes(CompsOf(p), count) : 0);
}

// ---------------------------------------------------------------------------
// Copying and editing

// Replaces *p by a new handle holding a copy; the handle passed in is left
// alone, and so is *p when the copy cannot be made.
extern "C" MgErr FPathToPath(FPath *p) {
    if (!FIsAPathOrNotAPath(*p)) return mgErrArg;
    UHandle copy = AsHandle(*p);
    MgErr err = AZHandToHand(&copy);
    if (err) return err;
    *p = reinterpret_cast<FPath>(copy);
    return mgNoErr;
}

extern "C" MgErr FPathCpy(FPath dst, FPath src) {
    if (!FIsAPathOrNotAPath(src)) return mgErrArg;
    if (dst == src) return mgNoErr;
    int32 size = PathSize(src);
    MgErr err = AZSetHandleSize(AsHandle(dst), size);
    if (err) return err;
    memcpy(*dst, *src, size_t(size));
    return mgNoErr;
}

/*
 * FAppendName --
 *     Appends name as the last component, without normalising. On a
 *     relative path an empty name appends a parent component.
 * Returns mgErrArg for an invalid path, an empty name on an absolute path or
 * a path that already holds the most components; else the resize's error.
 */
extern "C" MgErr FAppendName(FPath p, ConstPStr name) {
    if (!FIsAPath(p)) return mgErrArg;
    QB_ASSERT(name);
    if (!name) return mgErrArg;
    if (IsAbsType(TypeOf(p)) && name[0] == 0) return mgErrArg;
    if (CountOf(p) >= kMaxPathComponents) return mgErrArg;
    uint8 copy[256];
    CopyName(copy, name);
    int32 size = PathSize(p);
    MgErr err = AZSetHandleSize(AsHandle(p), size + 1 + copy[0]);
    if (err) return err;
    memcpy(reinterpret_cast<uint8 *>(*p) + size, copy, size_t(copy[0]) + 1);
    (*p)->count = int16(CountOf(p) + 1);
    return mgNoErr;
}

// out (an existing handle, possibly p) becomes p without its last component.
extern "C" MgErr FDirName(FPath p, FPath out) {
    if (!FIsAPath(p) || CountOf(p) == 0) return mgErrArg;
    int32 count = CountOf(p);
    int32 size = kPathHeaderSize + CompBytes(CompsOf(p), count - 1);
    if (out == p) {
        MgErr err = AZSetHandleSize(AsHandle(p), size);
        if (err) return err;
    } else {
        MgErr err = AZSetHandleSize(AsHandle(out), size);
        if (err) return err;
        memcpy(*out, *p, size_t(size));
    }
    (*out)->count = int16(count - 1);
    return mgNoErr;
}

/*
 * FAddPath --
 *     out (an existing handle, which may be base or rel) becomes base's
 *     components followed by rel's, with base's type, then normalised.
 * Returns mgErrArg when base is not a path, rel not a relative path or the
 * result would hold too many components; else the memory manager's error.
 */
extern "C" MgErr FAddPath(FPath base, FPath rel, FPath out) {
    if (!FIsAPath(base) || !FIsAPathOfType(rel, kPathRel)) return mgErrArg;
    int32 baseCount = CountOf(base);
    int32 relCount = CountOf(rel);
    if (baseCount + relCount > kMaxPathComponents) return mgErrArg;
    int32 baseType = TypeOf(base);
    int32 baseBytes = PathSize(base) - kPathHeaderSize;
    int32 relBytes = PathSize(rel) - kPathHeaderSize;

    // When out is one of the inputs it only grows, so nothing it holds is
    // lost by resizing it first.
    MgErr err = AZSetHandleSize(AsHandle(out), kPathHeaderSize + baseBytes + relBytes);
    if (err) return err;
    uint8 *dst = CompsOf(out);
    if (out == base) {
        memmove(dst + baseBytes, CompsOf(rel), size_t(relBytes));
    } else if (out == rel) {
        memmove(dst + baseBytes, dst, size_t(relBytes));
        memcpy(dst, CompsOf(base), size_t(baseBytes));
    } else {
        memcpy(dst, CompsOf(base), size_t(baseBytes));
        memcpy(dst + baseBytes, CompsOf(rel), size_t(relBytes));
    }
    (*out)->type = int16(baseType);
    (*out)->count = int16(baseCount + relCount);
    return FNormalizePath(out);
}

/*
 * FRelPath --
 *     Builds in out the relative path that leads from the absolute path
 *     `from` to the absolute path `to`: a parent component for each component
 *     of `from` after the leading ones the two share, then the rest of `to`.
 *     out may be `to` itself. The result is not normalised.
 * Returns mgErrArg when either path is not absolute, out is null or the
 * result would hold too many components; else the resize's error, with out
 * unchanged.
 */
extern "C" MgErr FRelPath(FPath from, FPath to, FPath out) {
    if (!FIsAbsPath(from) || !FIsAbsPath(to) || !out) return mgErrArg;
    int32 fromCount = CountOf(from);
    int32 toCount = CountOf(to);
    int32 shared = 0;
    int32 toSharedBytes = 0;
    const uint8 *a = CompsOf(from);
    const uint8 *b = CompsOf(to);
    int32 n = fromCount < toCount ? fromCount : toCount;
    while (shared < n && PStrEqual(a, b)) {
        toSharedBytes += 1 + b[0];
        a += 1 + a[0];
        b += 1 + b[0];
        shared++;
    }
    int32 parents = fromCount - shared;
    int32 rest = toCount - shared;
    if (parents + rest > kMaxPathComponents) return mgErrArg;
    int32 restBytes = PathSize(to) - kPathHeaderSize - toSharedBytes;
    int32 size = kPathHeaderSize + parents + restBytes;

    int32 outSize = AZGetHandleSize(AsHandle(out));
    if (outSize < size) {
        MgErr err = AZSetHandleSize(AsHandle(out), size);
        if (err) return err;
    }
    // Found again after the resize: out may be `to`. The rest moves before
    // the parent components are written over what may be its old place.
    uint8 *dst = CompsOf(out);
    memmove(dst + parents, CompsOf(to) + toSharedBytes, size_t(restBytes));
    memset(dst, 0, size_t(parents));
    (*out)->type = kPathRel;
    (*out)->count = int16(parents + rest);
    if (outSize > size) AZSetHandleSize(AsHandle(out), size);
    return mgNoErr;
}

// Sets the handle name to the last component of p as a Pascal string.
extern "C" MgErr FName(FPath p, UHandle name) {
    if (!FIsAPath(p) || CountOf(p) == 0) return mgErrArg;
    uint8 copy[256];
    CopyName(copy, CompAt(p, CountOf(p) - 1));
    MgErr err = AZSetHandleSize(name, 1 + copy[0]);
    if (err) return err;
    memcpy(*name, copy, size_t(copy[0]) + 1);
    return mgNoErr;
}

extern "C" MgErr FNamePtr(FPath p, PStr name) {
    if (!FIsAPath(p) || CountOf(p) == 0) return mgErrArg;
    CopyName(name, CompAt(p, CountOf(p) - 1));
    return mgNoErr;
}

extern "C" MgErr FPathComponent(FPath p, int32 index, PStr name) {
    if (!FIsAPath(p) || index < 0 || index >= CountOf(p)) return mgErrArg;
    CopyName(name, CompAt(p, index));
    return mgNoErr;
}

// out becomes the absolute path of the first component of the absolute path p.
extern "C" MgErr FVolName(FPath p, FPath out) {
    if (!FIsAbsPath(p) || CountOf(p) == 0) return mgErrArg;
    uint8 vol[256];
    CopyName(vol, CompsOf(p));
    MgErr err = AZSetHandleSize(AsHandle(out), kPathHeaderSize + 1 + vol[0]);
    if (err) return err;
    (*out)->type = kPathAbs;
    (*out)->count = 1;
    memcpy(CompsOf(out), vol, size_t(vol[0]) + 1);
    return mgNoErr;
}

/*
 * FNormalizePath --
 *     Removes every named component that is followed by a parent component,
 *     together with that parent, until parent components stand only at the
 *     start. An absolute path left starting with a parent (it climbed above
 *     the root) becomes relative. The handle is then sized to the path.
 *     Not-a-path passes through unchanged.
 * Returns mgErrArg when p is neither a path nor not-a-path, else the memory
 * manager's error.
 */
extern "C" MgErr FNormalizePath(FPath p) {
    if (!FIsAPathOrNotAPath(p)) return mgErrArg;
    if (TypeOf(p) == kPathNotAPath) return mgNoErr;

    // One pass with a stack of the offsets of the named components written
    // so far: a parent removes the latest of them, if there is one. Written
    // parents are all leading ones, since one is only kept when no name
    // precedes it.
    int32 count = CountOf(p);
    int32 local[64];
    int32 *stack = local;
    if (count > int32(sizeof local / sizeof local[0])) {
        stack = reinterpret_cast<int32 *>(AZNewPtr(count * int32(sizeof(int32))));
        if (!stack) return mgErrMemFull;
    }
    uint8 *comps = CompsOf(p);
    int32 rd = 0, wr = 0, depth = 0, kept = 0;
    for (int32 i = 0; i < count; i++) {
        int32 len = comps[rd];
        if (len == 0 && depth > 0) {
            wr = stack[--depth];
            kept--;
            rd += 1;
            continue;
        }
        if (len > 0) stack[depth++] = wr;
        memmove(comps + wr, comps + rd, size_t(len) + 1);
        wr += 1 + len;
        rd += 1 + len;
        kept++;
    }
    if (stack != local) AZDisposePtr(reinterpret_cast<UPtr>(stack));

    (*p)->count = int16(kept);
    if (IsAbsType(TypeOf(p)) && kept > 0 && comps[0] == 0) (*p)->type = kPathRel;
    return AZSetHandleSize(AsHandle(p), kPathHeaderSize + wr);
}

// ---------------------------------------------------------------------------
// Comparison

/*
 * FPathCmp --
 *     Tells whether two paths are equal and where they part.
 * Returns -1 when either is null or their types differ; else the 1-based
 * index of the first unequal component, 0 when the paths are equal, or the
 * smaller count + 1 when one begins with the other.
 */
extern "C" int32 FPathCmp(FPath a, FPath b) {
    if (!a || !b || TypeOf(a) != TypeOf(b)) return -1;
    int32 ca = CountOf(a), cb = CountOf(b);
    int32 n = ca < cb ? ca : cb;
    const uint8 *pa = CompsOf(a);
    const uint8 *pb = CompsOf(b);
    for (int32 i = 0; i < n; i++) {
        if (!PStrEqual(pa, pb)) return i + 1;
        pa += 1 + pa[0];
        pb += 1 + pb[0];
    }
    return ca == cb ? 0 : n + 1;
}

/*
 * FPathCmpLexical --
 *     Order for sorting paths: absolute before relative before not-a-path,
 *     then component by component, a path before the longer ones that begin
 *     with it.
 * Returns a negative number, 0 or a positive number.
 */
extern "C" int32 FPathCmpLexical(FPath a, FPath b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    int32 ta = TypeOf(a) == kPathAltAbs ? kPathAbs : TypeOf(a);
    int32 tb = TypeOf(b) == kPathAltAbs ? kPathAbs : TypeOf(b);
    if (ta != tb) return ta < tb ? -1 : 1;
    if (ta == kPathNotAPath) return 0;
    int32 ca = CountOf(a), cb = CountOf(b);
    int32 n = ca < cb ? ca : cb;
    const uint8 *pa = CompsOf(a);
    const uint8 *pb = CompsOf(b);
    for (int32 i = 0; i < n; i++) {
        int32 c = PStrCmp(pa, pb);
        if (c) return c;
        pa += 1 + pa[0];
        pb += 1 + pb[0];
    }
    return ca - cb;
}

OwnedPath OwnedPath::Copy(FPath src) {
    FPath copy = src;
    return OwnedPath(FPathToPath(&copy) == mgNoErr ? copy : nullptr);
}
