// External code: code resources (x86-64 shared objects and relocatable
// objects held in memory) loaded, linked against the table of exported
// routines and released; shared libraries opened and searched by name. The
// device manager loads drivers here; the linker of VIs loads their code
// resources.
#pragma once

#include <dlfcn.h>
#include <sys/types.h>

#include "platform/extcode/extcode.h"
#include "platform/manager.h"

// One entry of the table of exported routines: a name and the address of
// the routine or datum it names.
struct SparcSymEntry {
    const char *name;
    const void *address;
};

// The calls of the external-code loader into the system: each entry is the
// C library's own call by default. Tests replace entries and put
// kDefaultExtCodeSys back.
struct ExtCodeSysTable {
    void *(*dlopen)(const char *file, int mode);
    void *(*dlsym)(void *handle, const char *name);
    int (*dlclose)(void *handle);
    char *(*dlerror)(void);
    int (*dladdr1)(const void *address, Dl_info *info, void **extra, int flags);
    int (*memfd_create)(const char *name, unsigned int flags);
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void *buf, size_t count);
    int (*close)(int fd);
    int (*unlink)(const char *path);
};

extern ExtCodeSysTable gExtCodeSys;
extern const ExtCodeSysTable kDefaultExtCodeSys;

// The table of exported routines in force, sorted by name in byte order and
// ended by an entry whose name is null: empty until the program, or a test
// that loads modules, registers the table generated at build time. Read it,
// never write it.
extern const SparcSymEntry *gSparcSymTab;
// Registers table (null registers the empty one) as the table of exported
// routines and returns the table in force before, so that a caller (a test)
// can put it back. Called at start-up, before any code is loaded.
const SparcSymEntry *ExtCodeSetSymTab(const SparcSymEntry *table);

extern "C" {
// Nothing to prepare. Returns mgNoErr.
MgErr InitExtCode(void);

// Loads the code resource in the AZ handle code (a whole object image, read
// in place and not changed): an x86-64 shared object, else an x86-64
// relocatable object linked against gSparcSymTab; SunOS a.out and 32-bit
// SPARC ELF images are recognised and refused. name and globalRef are not
// used; rtTable is stored in the header of a relocatable module.
// Returns: mgNoErr and the module's header in *header; for the first form
// that recognises the image, its error: mgErrExtCodeFormat for an image no
// form accepts, a malformed image, an unknown symbol, a relocation that
// does not fit or a header of version 4 or above in a relocatable object;
// mgErrCINNewer for a shared object whose header is newer than version 4;
// mgErrArg when a shared object cannot be written or opened; mgErrMemFull.
// Side effects: nothing of a failed load stays; *header is null then.
MgErr PrepExternalCode(UHandle code, ExtCodeRec **header, ConstPStr name, void *globalRef,
                       const void *rtTable);
// Frees what PrepExternalCode made for the module (null does nothing); the
// header is gone afterwards.
void ReleaseExternalCode(ExtCodeRec *header);
// The bytes of a module's link area: the words that follow its header in
// the module's definition of QBSBHead (platform/extcode/extcode.h), a whole
// number of 8-byte words. 0 for a module without one, for null and for a
// header that PrepExternalCode did not return or that was released since.
size_t ExtCodeLinkAreaSize(const ExtCodeRec *header);
// The word of the module's link area that callSite (a call site of its link
// information) names: site QB_EXTCODE_FIRST_LINK_SITE the first word, each
// next one 8 further on. Null for a site that names no whole word of the
// area (0, below the first site, between two words, past the end), and as
// ExtCodeLinkAreaSize gives 0.
void **ExtCodeLinkWord(const ExtCodeRec *header, uint32 callSite);

// The address of the table entry named name; when there is none and the name
// begins with "_", that of the entry named by the rest. Returns
// (uintptr_t)-1 when neither is there.
uintptr_t LookupSparcSymTab(const char *name);

// Opens the shared library at path with every symbol bound at once; the path
// "Quarbit" opens the program itself. message, when not null, receives the
// loader's message as a Pascal string (empty on success).
// Returns: mgNoErr and *lib; mgErrNotSupported when the program cannot be
// opened; mgErrNotEnabled when the file is not a loadable ELF object;
// mgErrRsrcFileNotFound when a library it needs is missing;
// mgErrFileNotFound otherwise. *lib is null on failure.
MgErr LoadExternalLib(const char *path, void **lib, PStr message);
// As LoadExternalLib, without the debug line of a failure: for a caller that
// tries several places in turn and reports the outcome itself.
MgErr TryExternalLib(const char *path, void **lib, PStr message);
// Looks the symbol name up in the library *lib.
// Returns: mgNoErr and *func; mgErrRsrcNotFound (*func null) when it has no
// such symbol; mgErrArg for a null library.
MgErr LoadExternalFunc(const char *name, void **lib, void **func);
// LoadExternalLib and then LoadExternalFunc.
// Returns: as they do. Side effects: when the symbol is missing the library
// is closed again and *lib and *func are null.
MgErr LoadExternalFunction(const char *path, const char *name, void **lib, void **func,
                           PStr message);
// Closes a library from LoadExternalLib; a failure is logged; null does
// nothing.
void UnloadExternalLib(void *lib);
// Opens the shared library named fileName in the resource folder
// (gPlatformHooks.resDir) with LoadExternalLib.
// Returns: LoadExternalLib's result; mgErrMemFull when no path can be had;
// the path's error for a name that makes no path.
MgErr LoadLibFromResDir(const char *fileName, void **lib);
}
