// The application's special folders: the library, temporary and default
// folders decided at start-up, the folders below the library folder, pseudo
// paths whose first component names one of them ("<vilib>", "<topvi>" ...),
// temporary file names, and copying and comparing path lists. Every routine
// copies its answer into a path handle the caller gives. Used by the
// start-up, the file dialog, help, menus, printing and, through their hooks,
// the platform and the loader. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "platform/qbsort.h"

// The kinds of FGetSpecialDir.
enum SpecialDirKind : int32 {
    kMenusDir = 0,       // the menus folder (cached)
    kVILibDir = 1,       // library folder + "vi.lib"
    kCtrlLibDir = 2,     // library folder + "control.lib"
    kHelpDir = 3,        // library folder + "help"
    kProjectDir = 4,     // library folder + "project"
    kLibDir = 5,         // the library folder
    kTopVIDir = 6,       // the folder of the top-level VI opened last
    kInstrLibDir = 7,    // library folder + "instr.lib"
    kUserLibDir = 8,     // library folder + "user.lib"
    kVXIPnPDir = 9,      // $VXIPNPPATH (else "/opt/vxipnp") + "sun"
    kVXIPnPGDir = 10,    // the same + "gsun"
    kRTMenusDir = 11,    // library folder + "rtmenus"
};

extern "C" {
// Decides the library, temporary and default folders of gQBConfigSettings
// that are not set yet, from the preferences "libdir", "tmpdir" and
// "defaultdir" and the defaults of gQBConfigDefaults (the temporary folder is
// also decided again when it no longer names a folder). Called once by the
// start-up.
// Returns: mgNoErr; the first error met: the preference's or the file
// manager's when no library folder exists, the path's error when "/tmp" cannot
// be made the default temporary folder, the preference's error when
// "defaultdir" does not parse as a path (the default folder then stays unset).
// Side effects: may leave the temporary folder unset; then FTmpDir and
// FTmpName are broken invariants.
MgErr FInitPaths(void);

// Copies special folder kind into path (resized).
// Returns: mgNoErr, also for an unknown kind (path untouched); mgErrArg when
// the folder is not known (no library folder, no top-level VI yet);
// mgErrCfgAlloc when a cached path cannot be made; else the path's error.
MgErr FGetSpecialDir(int32 kind, FPath path);

// The library and temporary folders. Asking before FInitPaths decided them
// is a broken invariant (reported). Returns mgNoErr or the path's error.
MgErr FLibDir(FPath path);
MgErr FTmpDir(FPath path);
// The folder of the executable, whatever the settings say.
MgErr FResDir(FPath path);
// FGetSpecialDir of kinds kVILibDir, kCtrlLibDir, kMenusDir, kHelpDir and
// kProjectDir.
MgErr FVILibDir(FPath path);
MgErr FCtrlLibDir(FPath path);
MgErr FMenusDir(FPath path);
MgErr FHelpDir(FPath path);
MgErr FProjectDir(FPath path);
// The default folder of file dialogs; the empty path when none is set.
// Returns: mgNoErr; mgErrMemFull when the empty path cannot be made; the
// path's error.
MgErr FDefaultDir(FPath path);

// Converts in place an absolute path whose first component is one of
// "<menus>", "<vilib>", "<userlib>", "<instrlib>", "<helpdir>", "<libdir>",
// "<topvi>" and "<rtmenudi" (letter case ignored) into the special folder
// followed by the rest of the path. unused is not read.
// Returns: true when converted; false, the path unchanged, for any other
// path, when the folder is not known or memory fails.
// Side effects: the folders of the names before the matching one are looked
// up too (the menus folder is cached by the first call).
bool PseudoPathToPath(FPath path, int32 unused);

// A path in the temporary folder whose last component is the pattern (a C
// string such as "qbtr%ld.rsc") with each "%ld" replaced by the process id
// and 16 random hexadecimal digits ("qbtr1234-0f3a...c2.rsc") and each "%%"
// by "%", so that nobody can foresee the name. The file is not made: callers
// create it exclusively (O_EXCL, mode 0600). With path null a new path handle
// is made, else path is resized and returned.
// Returns: the path; null when the pattern holds another "%" directive, the
// name would pass 255 characters, the random source or memory fails; the
// path given is then disposed.
FPath FTmpName(const char *pattern, FPath path);

// Makes dst (an HObjList of path handles) hold copies of the paths of src,
// in order: its existing paths are overwritten in place, missing ones
// appended as new handles and surplus ones removed from its end and
// disposed. A failure to copy is a broken invariant (reported).
void CopyPathList(HObjList dst, HObjList src);
// 0 when both lists have the same count and pairwise equal paths (FPathCmp);
// else 1.
int32 CmpPathList(HObjList a, HObjList b);
}

// The answers of the platform's hooks libDir and tmpDir
// (platform/qbhooks.h): the library and temporary folders once FInitPaths
// decided them, the platform's own answers before.
MgErr LibDirForPlatform(FPath path);
MgErr TmpDirForPlatform(char *buf, int32 bufSize);
// Registers PseudoPathToPath and FCtrlLibDir as the loader's shell services
// pseudoPathToPath and ctrlLibDir (loader/loadhooks.h), and FVILibDir,
// FTmpDir and FDefaultDir as the run-time library's vilibDir, tmpDir and
// defaultDir (runtime/rtservices.h).
void ShellInstallLoaderFolders();

// Path lists and paths as the shell's records keep them (HObjList of path
// handles). NewPathList: a new empty list, null when memory fails.
// EmptyPathList: disposes of the list's paths, leaving it empty.
// DisposePathList: disposes of the list and its paths; nothing for null.
// DupPath: a new copy of the path; null for null or when memory fails.
HObjList NewPathList(void);
void EmptyPathList(HObjList list);
void DisposePathList(HObjList list);
FPath DupPath(FPath from);
