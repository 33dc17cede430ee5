// The special folders of the application settings, pseudo paths, temporary
// names and path lists, and their registration with the platform and the
// loader.
#include "shell/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "loader/loadhooks.h"
#include "loader/vifind.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "runtime/rtservices.h"
#include "shell/appsettings.h"

namespace {

// Keeps the application's special folders in the global settings and hands out copies, so a
// caller's path stays its own. FInitPaths has to succeed first, because folders such as vi.lib are
// built below the library folder it sets. PseudoPathToPath swaps a leading placeholder such as
// <vilib> for one of these folders, and FTmpName makes random names in the temporary folder.
// ShellInstallLoaderFolders passes several of the functions to the loader and the runtime, which
// reach them through hooks. The path lists own their paths and dispose them when emptied.
constexpr const char kDBSource[] = "folders";

// Pascal strings: the first byte is the length in octal, so \012 stands for the ten letters of
// defaultdir. A changed key needs a new length byte.
const uint8 kTmpDirKey[] = "\006tmpdir";
const uint8 kDefaultDirKey[] = "\012defaultdir";
const uint8 kMenusDirKey[] = "\010menusDir";

constexpr const char kStdTmpDir[] = "/tmp";
constexpr const char kVXIPnPDefault[] = "/opt/vxipnp";

// The caches of the two library subfolders that no setting holds.
FPath gInstrLibCache = nullptr;
FPath gUserLibCache = nullptr;

// The pseudo folders, tried in this order.
struct PseudoFolder {
    const uint8 *name;
    int32 kind;
};
const PseudoFolder kPseudoFolders[] = {
    {reinterpret_cast<const uint8 *>("\007<menus>"), kMenusDir},
    {reinterpret_cast<const uint8 *>("\007<vilib>"), kVILibDir},
    {reinterpret_cast<const uint8 *>("\011<userlib>"), kUserLibDir},
    {reinterpret_cast<const uint8 *>("\012<instrlib>"), kInstrLibDir},
    {reinterpret_cast<const uint8 *>("\011<helpdir>"), kHelpDir},
    {reinterpret_cast<const uint8 *>("\010<libdir>"), kLibDir},
    {reinterpret_cast<const uint8 *>("\007<topvi>"), kTopVIDir},
    {reinterpret_cast<const uint8 *>("\011<rtmenudi"), kRTMenusDir},
};

MgErr TextToPath(const char *text, FPath *p) { return FTextToPath(text, int32(strlen(text)), p); }

// The library folder + name, built in the cache (made when null) and copied
// into path. On any error the cache is disposed and cleared.
MgErr LibSubDir(FPath *cache, const char *name, FPath path) {
    if (!*cache && !(*cache = FEmptyPath(nullptr))) return mgErrCfgAlloc;
    // The cache is refilled from the library folder on every call, even when it already exists, so
    // a changed libDir takes effect at once.
    MgErr err = gQBConfigSettings.libDir ? FPathCpy(*cache, gQBConfigSettings.libDir) : mgErrArg;
    if (!err) err = FAppendName(*cache, TempCToPStr(name));
    if (!err) err = FPathCpy(path, *cache);
    if (err) {
        FDisposePath(*cache);
        *cache = nullptr;
    }
    return err;
}

// The menus folder: the cached one; else the preference menusDir when it
// names a folder, else the library folder + "menus"; cached either way.
MgErr MenusDir(FPath path) {
    FPath &cache = gQBConfigSettings.menusDir;
    // Unlike the other library subfolders, a cached menus folder is returned as it is; a later
    // change of the preference or of libDir is not seen.
    if (cache) return FPathCpy(path, cache);
    FPath pref = FEmptyPath(nullptr);
    if (!pref) return mgErrCfgAlloc;
    if (CfgGetDefault(cfgTypePath, kMenusDirKey, &pref) == mgNoErr && FExists(pref) == 2) {
        // The cache takes over pref here, so it must not be disposed on this branch.
        cache = pref;
        return FPathCpy(path, cache);
    }
    FDisposePath(pref);
    return LibSubDir(&cache, "menus", path);
}

MgErr VXIPnPDir(const char *name, FPath path) {
    const char *root = getenv("VXIPNPPATH");
    // An empty variable counts as unset. With the default root, "sun" gives /opt/vxipnp/sun.
    if (!root || !*root) root = kVXIPnPDefault;
    FPath p = path;
    if (MgErr err = TextToPath(root, &p)) return err;
    return FAppendName(path, TempCToPStr(name));
}

// Puts the path the text names into the settings field, replacing any.
MgErr SetFolderText(FPath *field, const char *text) {
    FPath p = *field ? *field : nullptr;
    MgErr err = TextToPath(text, &p);
    // The field is written only on success, so a failed conversion does not store a new pointer.
    if (!err) *field = p;
    return err;
}

// Step 1 of FInitPaths: the library folder.
MgErr InitLibDir(void) {
    if (gQBConfigSettings.libDir) return mgNoErr;
    MgErr err = FGetDirPath(gQuarbitDirToken, &gQBConfigSettings.libDir, gQBConfigDefaults.libDir);
    // A lookup that reports success but yields no folder becomes an error, since FLibDir and
    // LibSubDir need libDir to be set.
    if (!err && !gQBConfigSettings.libDir) err = mgErrFileNotFound;
    return err;
}

// Step 2: the temporary folder, decided again when it is not a folder.
MgErr InitTmpDir(void) {
    FPath &tmp = gQBConfigSettings.tmpDir;
    if (tmp && FExists(tmp) == 2) return mgNoErr;
    if (tmp) {
        FDisposePath(tmp);
        // Cleared so that the test after the lookup sees only a newly found folder, not a disposed
        // one.
        tmp = nullptr;
    }
    FGetDirPath(kTmpDirKey, &tmp, gQBConfigDefaults.tmpDir);
    if (tmp) return mgNoErr;
    return SetFolderText(&gQBConfigDefaults.tmpDir, kStdTmpDir);
}

// Step 3: the default folder: the preference (not checked), else the working
// folder, else the home folder, else "/".
MgErr InitDefaultDir(void) {
    FPath &dir = gQBConfigSettings.defaultDir;
    if (dir) return mgNoErr;
    FPath p = FEmptyPath(nullptr);
    if (!p) return mgErrMemFull;
    MgErr err = CfgGetDefault(cfgTypePath, kDefaultDirKey, &p);
    if (!err) {
        // Ownership of p moves to the settings; the error branches dispose it instead.
        dir = p;
        return mgNoErr;
    }
    // Only a missing preference leads on to the working folder. Any other configuration error ends
    // the search and leaves defaultDir null.
    if (err != mgErrCfgTokenNotFound) {
        FDisposePath(p);
        return err;
    }
    if (GetWorkingDir(p) == mgNoErr) {
        dir = p;
        return mgNoErr;
    }
    char home[kFMaxPathText];
    GetHomeDir(nullptr, home);
    err = TextToPath(home[0] ? home : "/", &p);
    if (err) {
        FDisposePath(p);
        return err;
    }
    dir = p;
    return mgNoErr;
}

// The required folders: a missing one is a broken invariant.
MgErr RequiredFolder(FPath folder, FPath path, const char *what) {
    if (!folder) {
        // Reports through the assert and still returns an error, so path is left untouched.
        DBAssert(kDBSource, __LINE__, what);
        return mgErrArg;
    }
    return FPathCpy(path, folder);
}

// The replacement of each "%ld" of the pattern: the process id, "-" and 16
// random hexadecimal digits. False when the random source fails.
bool TmpNameToken(char *out, size_t size) {
    uint64 r = 0;
    // A short read counts as failure too, otherwise part of r would stay zero and the name would
    // be less random.
    if (fsys::Getrandom(&r, sizeof r, 0) != ssize_t(sizeof r)) return false;
    // Process 1234 with r = 0x1f gives "1234-000000000000001f". The zero padding keeps the random
    // part at 16 digits.
    int n = snprintf(out, size, "%ld-%016llx", long(getpid()), static_cast<unsigned long long>(r));
    return n > 0 && size_t(n) < size;
}

// The pattern with its directives replaced, as a Pascal string. False for
// another directive or a name over 255 characters.
bool FormatTmpName(const char *pattern, const char *token, PStr name) {
    size_t len = 0;
    auto put = [&](const char *s, size_t n) {
        // A Pascal string's length is one byte, so text that would pass 255 is refused rather than
        // cut, which could drop the random part.
        if (len + n > 255) return false;
        memcpy(name + 1 + len, s, n);
        len += n;
        return true;
    };
    for (const char *c = pattern; *c; c++) {
        bool ok;
        if (*c != '%') {
            ok = put(c, 1);
        } else if (c[1] == '%') {
            ok = put(c, 1);
            // Steps over the second percent sign; the loop's own increment passes the first.
            c++;
        } else if (c[1] == 'l' && c[2] == 'd') {
            // With a 21-character token, "qb%ld.tmp" gives 2 + 21 + 4 = 27 characters. A lone
            // percent sign at the end fails, because c[1] is then the terminator and c[2] is not
            // read.
            ok = put(token, strlen(token));
            c += 2;
        } else {
            ok = false;
        }
        if (!ok) return false;
    }
    // The length byte is written last, so name is not a valid string after a false result. An
    // empty pattern also gives false.
    name[0] = uint8(len);
    return len > 0;
}

}  // namespace

// Runs all three steps even when an early one fails, and returns the first error met.
extern "C" MgErr FInitPaths(void) {
    MgErr err = InitLibDir();
    MgErr tmpErr = InitTmpDir();
    if (!err) err = tmpErr;
    MgErr defErr = InitDefaultDir();
    if (!err) err = defErr;
    return err;
}

extern "C" MgErr FGetSpecialDir(int32 kind, FPath path) {
    QBConfigSettings &s = gQBConfigSettings;
    switch (kind) {
        case kMenusDir: return MenusDir(path);
        case kVILibDir: return LibSubDir(&s.viLibDir, "vi.lib", path);
        case kCtrlLibDir: return LibSubDir(&s.ctrlLibDir, "control.lib", path);
        case kHelpDir: return LibSubDir(&s.helpDir, "help", path);
        case kProjectDir: return LibSubDir(&s.projectDir, "project", path);
        case kLibDir: return s.libDir ? FPathCpy(path, s.libDir) : mgErrArg;
        case kTopVIDir: return gTopLevelVIPath ? FPathCpy(path, gTopLevelVIPath) : mgErrArg;
        case kInstrLibDir: return LibSubDir(&gInstrLibCache, "instr.lib", path);
        case kUserLibDir: return LibSubDir(&gUserLibCache, "user.lib", path);
        case kVXIPnPDir: return VXIPnPDir("sun", path);
        case kVXIPnPGDir: return VXIPnPDir("gsun", path);
        case kRTMenusDir: return LibSubDir(&s.rtMenusDir, "rtmenus", path);
        // An unknown kind reports success and leaves path unchanged, so the result alone does not
        // prove that a folder was filled in.
        default: return mgNoErr;
    }
}

extern "C" MgErr FLibDir(FPath path) {
    return RequiredFolder(gQBConfigSettings.libDir, path, "no library folder");
}

extern "C" MgErr FTmpDir(FPath path) {
    return RequiredFolder(gQBConfigSettings.tmpDir, path, "no temporary folder");
}

extern "C" MgErr FResDir(FPath path) { return FAppPath(path); }
extern "C" MgErr FVILibDir(FPath path) { return FGetSpecialDir(kVILibDir, path); }
extern "C" MgErr FCtrlLibDir(FPath path) { return FGetSpecialDir(kCtrlLibDir, path); }
extern "C" MgErr FMenusDir(FPath path) { return FGetSpecialDir(kMenusDir, path); }
extern "C" MgErr FHelpDir(FPath path) { return FGetSpecialDir(kHelpDir, path); }
extern "C" MgErr FProjectDir(FPath path) { return FGetSpecialDir(kProjectDir, path); }

// Without a default folder the result is an empty path and success, unlike FLibDir and FTmpDir,
// which report an error.
extern "C" MgErr FDefaultDir(FPath path) {
    if (gQBConfigSettings.defaultDir) return FPathCpy(path, gQBConfigSettings.defaultDir);
    return FEmptyPath(path) ? mgNoErr : mgErrMemFull;
}

extern "C" bool PseudoPathToPath(FPath path, int32) {
    OwnedPath first(FEmptyPath(nullptr));
    uint8 name[256];
    if (!first.p || FVolName(path, first.p) != mgNoErr || FNamePtr(first.p, name) != mgNoErr)
        return false;
    OwnedPath folder(FEmptyPath(nullptr));
    if (!folder.p) return false;
    for (const PseudoFolder &row : kPseudoFolders) {
        // The folder is resolved before the names are compared, so a row whose folder cannot be
        // had counts as no match. Case is ignored.
        if (FGetSpecialDir(row.kind, folder.p) != mgNoErr || !PStrCaseEqual(name, row.name)) continue;
        // The rest of the path, relative to its own first component.
        OwnedPath rel(FEmptyPath(nullptr));
        OwnedPath real(FEmptyPath(nullptr));
        // The result is built in real and copied last, so path keeps its pseudo form if an earlier
        // step fails. For example, <vilib>/a.vi becomes the library folder's vi.lib/a.vi.
        return rel.p && real.p && FRelPath(first.p, path, rel.p) == mgNoErr &&
               FAddPath(folder.p, rel.p, real.p) == mgNoErr && FPathCpy(path, real.p) == mgNoErr;
    }
    return false;
}

extern "C" FPath FTmpName(const char *pattern, FPath path) {
    char token[48];
    uint8 name[256];
    FPath p = path ? path : FEmptyPath(nullptr);
    if (p && pattern && TmpNameToken(token, sizeof token) && FormatTmpName(pattern, token, name) &&
        FTmpDir(p) == mgNoErr && FAppendName(p, name) == mgNoErr)
        return p;
    // A failure disposes the caller's path as well as one made here; after a null result the
    // caller must not use or dispose it again.
    if (p) FDisposePath(p);
    return nullptr;
}

extern "C" void CopyPathList(HObjList dst, HObjList src) {
    if (!dst || !src) {
        DBAssert(kDBSource, __LINE__, "CopyPathList without a list");
        return;
    }
    int32 n = (*src)->count;
    for (int32 i = 0; i < n; i++) {
        FPath from = static_cast<FPath>((*src)->items[i]);
        // Paths already in dst are overwritten in place, further ones are inserted as copies, and
        // surplus ones are disposed at the end. With 3 paths in dst and 2 in src, two are
        // overwritten and the third goes.
        if (i < (*dst)->count) {
            if (FPathCpy(static_cast<FPath>((*dst)->items[i]), from) != mgNoErr)
                DBAssert(kDBSource, __LINE__, "path copy failed");
            continue;
        }
        FPath copy = from;
        // FPathToPath replaces the pointer with a new copy, so the two lists never share a path.
        if (FPathToPath(&copy) != mgNoErr) {
            DBAssert(kDBSource, __LINE__, "path copy failed");
            return;
        }
        if (HObjListInsert(dst, copy, i) != mgNoErr) {
            // The list did not take the copy, so it is still owned here.
            FDisposePath(copy);
            DBAssert(kDBSource, __LINE__, "path list full");
            return;
        }
    }
    while ((*dst)->count > n) FDisposePath(static_cast<FPath>(HObjListDelete(dst, (*dst)->count - 1)));
}

extern "C" int32 CmpPathList(HObjList a, HObjList b) {
    // Two null lists are equal; a null list and an empty one are not. Order counts, as paths are
    // compared index by index.
    if (!a || !b) return a == b ? 0 : 1;
    if ((*a)->count != (*b)->count) return 1;
    for (int32 i = 0; i < (*a)->count; i++)
        if (FPathCmp(static_cast<FPath>((*a)->items[i]), static_cast<FPath>((*b)->items[i])) != 0) return 1;
    return 0;
}

MgErr LibDirForPlatform(FPath path) {
    // Falls back to the platform's own default while the settings hold no library folder.
    if (gQBConfigSettings.libDir) return FPathCpy(path, gQBConfigSettings.libDir);
    return PlatformDefaultHooks().libDir(path);
}

MgErr TmpDirForPlatform(char *buf, int32 bufSize) {
    if (!gQBConfigSettings.tmpDir) return PlatformDefaultHooks().tmpDir(buf, bufSize);
    if (!buf || bufSize <= 0) return mgErrArg;
    buf[0] = '\0';
    UHandle text = PathToCString(gQBConfigSettings.tmpDir);
    if (!text) return mgErrMemFull;
    size_t len = strlen(reinterpret_cast<const char *>(*text));
    // The strict comparison leaves room for the terminator: "/tmp" needs a bufSize of at least 5.
    // A longer path gives mgErrArg and an empty buf, not a cut path.
    MgErr err = len < size_t(bufSize) ? mgNoErr : mgErrArg;
    if (!err) memcpy(buf, *text, len + 1);
    AZDisposeHandle(text);
    return err;
}

void ShellInstallLoaderFolders() {
    LoaderShellServices services{};
    // The hook takes one argument, so the lambda supplies the second, which PseudoPathToPath
    // ignores.
    services.pseudoPathToPath = [](FPath path) { return PseudoPathToPath(path, 0); };
    services.ctrlLibDir = FCtrlLibDir;
    LoaderShellSetHooks(services);
    RTUpperServices upper{};
    upper.vilibDir = FVILibDir;
    upper.tmpDir = FTmpDir;
    upper.defaultDir = FDefaultDir;
    RTUpperSetHooks(upper);
}

// The cleared handle has a count of 0 and so is already a valid empty list.
HObjList NewPathList(void) { return reinterpret_cast<HObjList>(AZNewHClr(int32(sizeof(ObjList)))); }

// The list must not be null; DisposePathList checks that before calling. The handle itself stays
// usable.
void EmptyPathList(HObjList list) {
    while ((*list)->count > 0) FDisposePath(static_cast<FPath>(HObjListDelete(list, (*list)->count - 1)));
}

void DisposePathList(HObjList list) {
    if (!list) return;
    EmptyPathList(list);
    AZDisposeHandle(reinterpret_cast<UHandle>(list));
}

FPath DupPath(FPath from) {
    // FPathToPath works on the local pointer, so the caller's path is kept and the copy is the
    // caller's to dispose. Null means either a null source or a failed copy.
    FPath p = from;
    return from && FPathToPath(&p) == mgNoErr ? p : nullptr;
}
