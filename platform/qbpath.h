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
// too long to show (Pascal strings of at most 31 characters). Empty until the
// application sets them at start-up.
extern uint8 gNotAPathStr[32];
extern uint8 gPathTooLongStr[32];

// Constructors, predicates and disposal. FEmptyPath and FNotAPath make the
// given handle (or a new one when null) the root path or the not-a-path
// value; null when a new handle cannot be had.
FPath FEmptyPath(FPath p);
FPath FNotAPath(FPath p);
// Builds a path of the type (0..3) from Pascal-string components ended by a
// null pointer, in p (resized) or a new handle. Null when p is neither a path
// nor not-a-path, the type is out of range or memory fails; an absolute path
// (type 0) whose first component is empty is refused and the handle, given
// or new, is disposed.
FPath FMakePath(FPath p, int32 type, ...);
MgErr FDisposePath(FPath p);
bool FIsAPath(FPath p);
bool FIsAbsPath(FPath p);
bool FIsAPathOfType(FPath p, int32 type);
bool FIsAPathOrNotAPath(FPath p);
bool FIsEmptyPath(FPath p);
int32 FDepth(FPath p);
MgErr FGetPathType(FPath p, int32 *type);
MgErr FSetPathType(FPath p, int32 type);
int32 PathSize(FPath p);

// Copying and editing. Output handles are existing handles and may be one of
// the inputs unless said otherwise.
MgErr FPathToPath(FPath *p);
MgErr FPathCpy(FPath dst, FPath src);
MgErr FAppendName(FPath p, ConstPStr name);
MgErr FDirName(FPath p, FPath out);
MgErr FAddPath(FPath base, FPath rel, FPath out);
MgErr FRelPath(FPath from, FPath to, FPath out);
MgErr FName(FPath p, UHandle name);
MgErr FNamePtr(FPath p, PStr name);
MgErr FPathComponent(FPath p, int32 index, PStr name);
MgErr FVolName(FPath p, FPath out);
MgErr FNormalizePath(FPath p);

// Text. FPathToText writes the text into buf (int32 length, then the
// characters); with a negative length on entry it only stores the length.
MgErr FTextToPath(const char *text, int32 len, FPath *p);
MgErr FStringToPath(LStrHandle s, FPath *p);
MgErr FPathToText(FPath p, LStrPtr buf);
MgErr FPathToAZString(FPath p, LStrHandle *s);
MgErr FPathToAZUnixString(FPath p, LStrHandle *s);
MgErr FPathToDSString(FPath p, LStrHandle *s);
UHandle PathToCString(FPath p);
MgErr FPathToMaxCString(FPath p, CStr *out);

// Flattened form. The readers return the bytes they took, or more than avail
// when the bytes do not hold a well-formed path.
int32 FFlattenPath(FPath p, void *buf);
int32 FUnFlattenPath2(const void *buf, FPath *p, int32 avail);
int32 FUnFlattenPath(const void *buf, FPath *p);
int32 FUnFlattenOldPath(const void *buf, FPath *p, int32 avail);

// Comparison.
int32 FPathCmp(FPath a, FPath b);
int32 FPathCmpLexical(FPath a, FPath b);
}
