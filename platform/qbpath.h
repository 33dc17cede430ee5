// The path manager: FPath values (a type and a list of name components, kept
// apart from any operating-system text form), their construction, editing,
// comparison, text form and flattened form 'PTH0'. Used by the formatter, the
// file manager, preferences, resources and the loaders.
#pragma once

#include "platform/manager.h"

// The block of an FPath handle, with no padding: the type, the number of
// components and the components, each a Pascal string; a component of length
// 0 is the parent folder (".."). A path handle is always exactly PathSize
// bytes. This record lives only in memory (native byte order); the stored
// form is the flattened 'PTH0' record.
struct PathRec {
    int16 type;
    int16 count;
    uint8 comps[1];
};
typedef PathRec *PathPtr;
typedef PathRec **FPath;

// Path types. kPathAltAbs is accepted only by FMakePath; no predicate takes
// it for a path, and where the type decides between absolute and relative it
// counts as absolute.
enum PathType : int32 {
    kPathAbs = 0,
    kPathRel = 1,
    kPathNotAPath = 2,
    kPathAltAbs = 3,
};

// The most components a path can hold (its count is an int16).
constexpr int32 kMaxPathComponents = 32767;
// The tag of a flattened path.
constexpr uint32 kPathFlatTag = FourCC("PTH0");

extern "C" {
// The texts shown for a not-a-path value and in place of a path whose text is
// too long to show (Pascal strings of at most 31 characters): "<Not A Path>"
// and "<path too long>" until the application sets its own at start-up.
extern uint8 gNotAPathStr[32];
extern uint8 gPathTooLongStr[32];

// ---- Constructors, predicates and disposal ----

// Make the given handle (resized to 4 bytes) or a new one the root path or
// the not-a-path value and return it. Null when a new handle cannot be had
// or the given one cannot be resized (it is then unchanged).
FPath FEmptyPath(FPath p);
FPath FNotAPath(FPath p);
// Builds a path of type kPathAbs .. kPathAltAbs from the Pascal-string
// components that follow, up to a null pointer, in p (resized) or a new
// handle. The components are stored as given, not normalised; they may lie
// in p's own block.
// Returns: the path; null when p is neither a path nor not-a-path, the type
// is out of range, there are more than kMaxPathComponents components or
// memory fails (p is then unchanged).
// Side effects: a kPathAbs path whose first component is empty is refused:
// the result is null and p, when given, is disposed.
FPath FMakePath(FPath p, int32 type, ...);
MgErr FDisposePath(FPath p);
// A path is a non-null handle of type kPathAbs or kPathRel with a count of
// 0 or more; FIsAPathOrNotAPath also takes kPathNotAPath. FIsEmptyPath: a
// path without components.
bool FIsAPath(FPath p);
bool FIsAbsPath(FPath p);
bool FIsAPathOfType(FPath p, int32 type);
bool FIsAPathOrNotAPath(FPath p);
bool FIsEmptyPath(FPath p);
// The number of components; -1 when p is not a path.
int32 FDepth(FPath p);
// Stores the type of a path or not-a-path in *type.
// Returns: mgNoErr; mgErrArg for anything else, *type then kPathNotAPath.
MgErr FGetPathType(FPath p, int32 *type);
// Returns: mgNoErr; mgErrArg, nothing changed, when p is not a path or type
// is neither kPathAbs nor kPathRel.
MgErr FSetPathType(FPath p, int32 type);
// The bytes of a path or not-a-path: 4 plus its components. Anything else
// is a broken invariant (reported) and gives 0.
int32 PathSize(FPath p);

// ---- Copying and editing ----
// Output handles are existing handles; one may be an input. "The resize's
// error" is the memory manager's (mgErrMemFull), returned with the output as
// it was.

// Replaces the caller's *p by a new handle holding a copy; the handle passed
// in is untouched.
// Returns: mgNoErr; mgErrArg when *p is neither a path nor not-a-path;
// mgErrMemFull when the copy cannot be made (*p unchanged).
MgErr FPathToPath(FPath *p);
// Resizes dst and copies the path or not-a-path src into it.
// Returns: mgNoErr; mgErrArg when src is neither; the resize's error.
MgErr FPathCpy(FPath dst, FPath src);
// Appends name as the last component, without normalising; on a relative
// path an empty name appends a parent component.
// Returns: mgNoErr; mgErrArg when p is not a path, name is null, name is
// empty on an absolute path or p already holds kMaxPathComponents; the
// resize's error.
MgErr FAppendName(FPath p, ConstPStr name);
// Sets out to p without its last component, with p's type.
// Returns: mgNoErr; mgErrArg when p is not a path or has no component; the
// resize's error.
MgErr FDirName(FPath p, FPath out);
// Sets out to base's components followed by rel's, with base's type, and
// normalises it.
// Returns: mgNoErr; mgErrArg when base is not a path, rel is not a relative
// path or the result would pass kMaxPathComponents; the resize's error; the
// memory manager's error from normalising, out then holding the joined path
// unnormalised.
MgErr FAddPath(FPath base, FPath rel, FPath out);
// Sets out to the relative path that leads from the absolute path `from` to
// the absolute path `to`: a parent component for each component of `from`
// after the leading ones the two share, then the rest of `to`. Not
// normalised.
// Returns: mgNoErr; mgErrArg when either path is not absolute, out is null
// or the result would pass kMaxPathComponents; the resize's error.
MgErr FRelPath(FPath from, FPath to, FPath out);
// Sets the AZ handle name to the last component as a Pascal string.
// Returns: mgNoErr; mgErrArg when p is not a path or has no component; the
// resize's error.
MgErr FName(FPath p, UHandle name);
// Copy the last component, or component index (0-based), into the Pascal
// buffer name (256 bytes).
// Returns: mgNoErr; mgErrArg when p is not a path or has no such component
// (name untouched).
MgErr FNamePtr(FPath p, PStr name);
MgErr FPathComponent(FPath p, int32 index, PStr name);
// Sets out to the absolute one-component path of the first component of p.
// Returns: mgNoErr; mgErrArg when p is not an absolute path with a
// component; the resize's error.
MgErr FVolName(FPath p, FPath out);
// Removes each named component that a parent component follows, together
// with that parent, so that parents stand only at the start; an absolute
// path that climbs above its root becomes relative. The handle is then sized
// to the path. Not-a-path passes unchanged.
// Returns: mgNoErr; mgErrArg when p is neither a path nor not-a-path; the
// memory manager's error.
MgErr FNormalizePath(FPath p);

// ---- Text ----

// Parses len characters of path text into *p (resized) or a new handle
// stored in *p: absolute unless the text is non-empty and does not begin
// with "/"; runs of "/" separate the pieces; "." pieces are dropped, ".."
// pieces become parent components, others keep their first 255 characters;
// then the path is normalised. A leading "~" or "~user" (up to the first
// "/") is replaced by that home folder when there is one, else it stays an
// ordinary component.
// Returns: mgNoErr; mgErrArg when p is null, len negative, text null with
// len > 0 or the text has more than kMaxPathComponents pieces (*p unchanged);
// mgErrMemFull or the memory manager's error when memory fails.
MgErr FTextToPath(const char *text, int32 len, FPath *p);
// FTextToPath on the characters of the long string s; mgErrArg for a null s.
MgErr FStringToPath(LStrHandle s, FPath *p);
// Writes the text of p into buf: its int32 length, then the characters, no
// terminator. When the length is negative on entry only the length is
// stored, so that the caller can size buf.
// Returns: mgNoErr; mgErrArg when p is neither a path nor not-a-path (buf
// untouched).
MgErr FPathToText(FPath p, LStrPtr buf);
// Set the long string in *s (resized, or a new handle stored in *s when it
// is null) to the text of p: in the AZ zone, or the DS zone for
// FPathToDSString.
// Returns: mgNoErr; mgErrArg when p is neither a path nor not-a-path;
// mgErrMemFull or the resize's error, *s then as it was.
MgErr FPathToAZString(FPath p, LStrHandle *s);
MgErr FPathToAZUnixString(FPath p, LStrHandle *s);
MgErr FPathToDSString(FPath p, LStrHandle *s);
// A new AZ handle of the text's length + 1 bytes holding the text of p and a
// NUL; null when p is neither a path nor not-a-path or memory fails.
UHandle PathToCString(FPath p);
// Stores in *out a new AZ pointer of 1028 bytes holding the text of p and a
// NUL; the caller disposes of it with AZDisposePtr.
// Returns: mgNoErr; mgErrArg when p is neither a path nor not-a-path;
// mgErrMemFull when the text has more than 1024 characters or the block
// cannot be had. *out is null on any failure.
MgErr FPathToMaxCString(FPath p, CStr *out);

// ---- Flattened form ----

// Writes p as a 'PTH0' record into buf (any alignment) unless buf is null:
// the tag, the int32 length of the path block and the block with big-endian
// type and count; a null p is written with length 0 and a zero int32 block.
// Returns the record's size: p's handle size + 8, or 12 for a null p.
int32 FFlattenPath(FPath p, void *buf);
// Reads a 'PTH0' record, or the older untagged record, from the avail bytes
// at buf into *p (resized) or a new handle stored there. The record of a
// null path needs *p null and leaves it so.
// Returns: the bytes taken; avail + 1 when the bytes are no whole,
// well-formed record, a null path meets a handle in *p or memory fails (*p
// then as it was).
int32 FUnFlattenPath2(const void *buf, FPath *p, int32 avail);
// FUnFlattenPath2 with no limit on the bytes available.
int32 FUnFlattenPath(const void *buf, FPath *p);
// Reads only the older untagged record: int32 length of what follows, int32
// count, components each padded to an even size, an empty first component
// marking a relative path; a length below 4 is a null path. Returns as
// FUnFlattenPath2.
int32 FUnFlattenOldPath(const void *buf, FPath *p, int32 avail);
// FUnFlattenPath2 that tells why a record was not read.
// Returns: mgNoErr and the bytes taken in *used; mgErrMemFull when memory for
// the path fails; mgErrMemCorrupt when the bytes are no whole, well-formed
// record or a null path meets a handle in *p. *p is as it was on failure.
MgErr FUnFlattenPathChecked(const void *buf, FPath *p, int32 avail, int32 *used);

// ---- Comparison ----

// Returns: -1 when either is null or their types differ; 0 when the paths
// are equal; else the 1-based index of the first unequal component, or the
// smaller count + 1 when one path begins with the other.
int32 FPathCmp(FPath a, FPath b);
// Order for sorting: null first, then absolute before relative before
// not-a-path, then component by component (PStrCmp), a path before the
// longer ones that begin with it. Returns a negative number, 0 or a
// positive number.
int32 FPathCmpLexical(FPath a, FPath b);
}

// A path handle owned for one scope and disposed at its end; null is
// allowed. The guard takes the handle it is given.
struct OwnedPath {
    FPath p = nullptr;
    OwnedPath() = default;
    explicit OwnedPath(FPath path) : p(path) {}
    ~OwnedPath() {
        if (p) FDisposePath(p);
    }
    OwnedPath(const OwnedPath &) = delete;
    OwnedPath &operator=(const OwnedPath &) = delete;
    // A guard of a copy of the path or not-a-path src; it holds null when
    // src is neither or memory fails.
    static OwnedPath Copy(FPath src);
};
