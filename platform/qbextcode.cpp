// External code: the forms of code resource tried in turn, shared objects
// loaded through an anonymous in-memory file, the table lookup, and shared
// libraries opened by path. Every call to the dynamic loader goes through
// gExtCodeSys.
#include "platform/qbextcode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbextcode_internal.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"

static_assert(offsetof(ExtCodeRec, kind) == 2 * 8 && offsetof(ExtCodeRec, version) == 3 * 8 &&
              offsetof(ExtCodeRec, entry) == 4 * 8 && offsetof(ExtCodeRec, file) == 7 * 8 &&
              offsetof(ExtCodeRec, library) == 8 * 8 && offsetof(ExtCodeRec, rtTable) == 9 * 8 &&
              offsetof(ExtCodeRec, code) == 10 * 8 && offsetof(ExtCodeRec, user) == 11 * 8 &&
              sizeof(ExtCodeRec) == 13 * 8);

namespace {

int SysOpen(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SysMemfdCreate(const char *name, unsigned int flags) { return ::memfd_create(name, flags); }
int SysDladdr1(const void *address, Dl_info *info, void **extra, int flags) {
    return ::dladdr1(address, info, extra, flags);
}

// The table of exported routines in force until one is registered.
constexpr SparcSymEntry kEmptySymTab[] = {{nullptr, nullptr}};

}  // namespace

const ExtCodeSysTable kDefaultExtCodeSys = {::dlopen, ::dlsym,  ::dlclose, ::dlerror, SysDladdr1,
                                            SysMemfdCreate, SysOpen, ::write,   ::close,   ::unlink};
ExtCodeSysTable gExtCodeSys = kDefaultExtCodeSys;

const SparcSymEntry *gSparcSymTab = kEmptySymTab;

const SparcSymEntry *ExtCodeSetSymTab(const SparcSymEntry *table) {
    const SparcSymEntry *before = gSparcSymTab;
    gSparcSymTab = table ? table : kEmptySymTab;
    return before;
}

namespace {

constexpr uint16 kEtDyn = 3;
constexpr uint16 kEmX8664 = 62;

bool IsElf64X8664(const uint8 *image, size_t size, uint16 type) {
    static const uint8 kIdent[] = {0x7f, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */, 1};
    if (size < 64 || memcmp(image, kIdent, sizeof kIdent) != 0) return false;
    uint16 t, machine;
    memcpy(&t, image + 16, 2);
    memcpy(&machine, image + 18, 2);
    return t == type && machine == kEmX8664;
}

const char *LoaderMessage() {
    const char *msg = gExtCodeSys.dlerror();
    return msg ? msg : "unknown error";
}

bool WriteAll(int fd, const uint8 *data, size_t size) {
    while (size > 0) {
        ssize_t n = gExtCodeSys.write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A new file for a shared object's image that no other user can read or
// replace: an anonymous in-memory file, or where the kernel refuses one, a
// file made exclusively with mode 0600 in the temporary folder, whose name is
// put in tmpName so that the caller removes it once the file is open.
int NewImageFile(char *tmpName, size_t tmpNameSize) {
    tmpName[0] = '\0';
    int fd = gExtCodeSys.memfd_create("QBextcode", MFD_CLOEXEC);
    if (fd >= 0) return fd;
    char dir[1024];
    if (gPlatformHooks.tmpDir(dir, int32(sizeof dir)) != mgNoErr) return -1;
    for (int attempt = 0; attempt < 16; attempt++) {
        uint64 r = 0;
        if (getrandom(&r, sizeof r, 0) != ssize_t(sizeof r)) return -1;
        int n = snprintf(tmpName, tmpNameSize, "%s/QB%016llx.so", dir, static_cast<unsigned long long>(r));
        if (n < 0 || size_t(n) >= tmpNameSize) break;
        fd = gExtCodeSys.open(tmpName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    tmpName[0] = '\0';
    return -1;
}

// The shared-object form: the image is written to a file of its own and
// opened from there through /proc/self/fd with every symbol bound at once.
// Returns mgErrExtCodeFormat for an image of another form.
// The bytes of the link area that follow the header in the definition of
// QBSBHead, as the dynamic loader's symbol table gives its size: whole 8-byte
// words, 0 when the symbol holds the header alone or cannot be found.
size_t HeaderSymbolLinkArea(const ExtCodeRec *head) {
    Dl_info info{};
    void *extra = nullptr;
    if (!gExtCodeSys.dladdr1(head, &info, &extra, RTLD_DL_SYMENT) || !extra) return 0;
    const auto *sym = static_cast<const ElfW(Sym) *>(extra);
    if (reinterpret_cast<const void *>(info.dli_saddr) != head || sym->st_size <= sizeof(ExtCodeRec)) return 0;
    return size_t((sym->st_size - sizeof(ExtCodeRec)) & ~uint64(7));
}

MgErr PrepELFSharedLibResource(const uint8 *image, size_t size, ExtCodeRec **header, size_t *linkAreaSize) {
    *linkAreaSize = 0;
    if (!IsElf64X8664(image, size, kEtDyn)) return mgErrExtCodeFormat;
    DBPrintf("PrepELFSharedLibResource checked file OK");
    char tmpName[1100];
    int fd = NewImageFile(tmpName, sizeof tmpName);
    if (fd < 0) {
        DBPrintf("PrepELFSharedLibResource: open failed");
        return mgErrArg;
    }
    bool written = WriteAll(fd, image, size);
    void *lib = nullptr;
    if (written) {
        char procPath[64];
        // The dynamic loader knows a library by the name it was opened
        // with: a module released earlier but kept resident (a library that
        // cannot be unloaded) still answers to its descriptor's name, so the
        // file moves to a descriptor whose name no loaded library has.
        for (int attempt = 0; fd >= 0; attempt++) {
            snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
            void *resident = gExtCodeSys.dlopen(procPath, RTLD_NOW | RTLD_NOLOAD);
            if (!resident) break;
            gExtCodeSys.dlclose(resident);
            int moved = attempt < 16 ? fcntl(fd, F_DUPFD_CLOEXEC, fd + 1) : -1;
            gExtCodeSys.close(fd);
            fd = moved;
        }
        if (fd >= 0) lib = gExtCodeSys.dlopen(procPath, RTLD_NOW | RTLD_LOCAL);
    }
    // The open descriptor (and the library) keep the file's contents.
    if (tmpName[0]) gExtCodeSys.unlink(tmpName);
    if (!written || fd < 0) {
        DBPrintf(written ? "PrepELFSharedLibResource: open failed"
                         : "PrepELFSharedLibResource: not enough bytes written");
        if (fd >= 0) gExtCodeSys.close(fd);
        return mgErrArg;
    }
    if (!lib) {
        DBPrintf("PrepELFSharedLibResource: %s", LoaderMessage());
        gExtCodeSys.close(fd);
        return mgErrArg;
    }
    MgErr err = mgErrArg;
    auto *head = static_cast<ExtCodeRec *>(gExtCodeSys.dlsym(lib, "QBSBHead"));
    void *entry = nullptr;
    if (head) {
        if (head->version > QB_EXTCODE_VERSION_MAX) {
            err = mgErrCINNewer;
        } else {
            entry = gExtCodeSys.dlsym(
                lib, head->version == QB_EXTCODE_VERSION_MAX ? "gQBExtCodeDispatchTable" : "QBSBMain");
            if (entry) err = mgNoErr;
        }
    }
    if (err) {
        if (err != mgErrCINNewer) DBPrintf("PrepELFSharedLibResource: %s", LoaderMessage());
        gExtCodeSys.dlclose(lib);
        gExtCodeSys.close(fd);
        return err;
    }
    head->entry = entry;
    head->reserved5 = 0;
    head->file = fd;
    head->library = lib;
    head->rtTable = nullptr;
    head->code = nullptr;
    *header = head;
    *linkAreaSize = HeaderSymbolLinkArea(head);
    return mgNoErr;
}

// The last form tried: the original processor's forms are named and
// refused; anything else is no code at all.
MgErr PrepAOutResource(const uint8 *image, size_t size) {
    extcode::IsForeignProcessorCode(image, size);
    return mgErrExtCodeFormat;
}

uint16 BigEndian16(const uint8 *p) { return uint16(p[0] << 8 | p[1]); }

void CopyMessage(const char *text, PStr message) {
    if (!message) return;
    size_t len = strlen(text);
    if (len > 255) len = 255;
    message[0] = uint8(len);
    memcpy(message + 1, text, len);
}

// A loader message that says the file is no loadable ELF object.
bool IsFormatMessage(const char *msg) {
    static const char *const kPhrases[] = {"invalid ELF header", "file too short", "wrong ELF class",
                                           "ELF file",           "ELF load command", "ET_DYN"};
    for (const char *phrase : kPhrases)
        if (strstr(msg, phrase)) return true;
    return false;
}

}  // namespace

namespace extcode {

void **LinkAreaWord(const ExtCodeRec *header, size_t areaSize, uint32 callSite) {
    if (!header || callSite < QB_EXTCODE_FIRST_LINK_SITE) return nullptr;
    const uint64 at = uint64(callSite) - QB_EXTCODE_FIRST_LINK_SITE;
    if (at % sizeof(void *) != 0 || at + sizeof(void *) > areaSize) return nullptr;
    // The area follows the header in the module's own writable data.
    return reinterpret_cast<void **>(const_cast<uint8 *>(reinterpret_cast<const uint8 *>(header + 1)) + at);
}

bool IsForeignProcessorCode(const uint8 *image, size_t size) {
    // SunOS a.out: toolversion byte, machine type 3 (SPARC), magic 0407,
    // 0410 or 0413, in a 32-byte header.
    if (size >= 32 && image[1] == 3) {
        uint16 magic = BigEndian16(image + 2);
        if (magic == 0407 || magic == 0410 || magic == 0413) {
            DBPrintf("PrepAOutResource: SunOS SPARC a.out code is not supported");
            return true;
        }
    }
    // ELF of class 32, big-endian, for SPARC or SPARC32PLUS.
    static const uint8 kIdent[] = {0x7f, 'E', 'L', 'F', 1 /* 32-bit */, 2 /* big-endian */};
    if (size >= 52 && memcmp(image, kIdent, sizeof kIdent) == 0) {
        uint16 machine = BigEndian16(image + 18);
        if (machine == 2 || machine == 18) {
            DBPrintf("PrepElfResource: 32-bit SPARC ELF code is not supported");
            return true;
        }
    }
    return false;
}

}  // namespace extcode

MgErr InitExtCode(void) { return mgNoErr; }

namespace {

// The link-area size of each prepared module, by header.
std::mutex gLinkAreasMutex;
std::map<const ExtCodeRec *, size_t> gLinkAreas;

// The forms of code tried in turn on an image.
MgErr PrepCodeImage(const uint8 *image, int32 size, ExtCodeRec **header, const void *rtTable,
                    size_t *linkAreaSize) {
    // The first form that recognises the image decides the result.
    MgErr err = PrepELFSharedLibResource(image, size_t(size), header, linkAreaSize);
    DBPrintf("PrepELFSharedLibResource returns %ld", err);
    if (err != mgErrExtCodeFormat) return err;
    err = extcode::PrepElfRelocatable(image, size_t(size), rtTable, header, linkAreaSize);
    DBPrintf("PrepElfResource returns %ld", err);
    if (err != mgErrExtCodeFormat) return err;
    err = PrepAOutResource(image, size_t(size));
    DBPrintf("PrepAOutResource returns %ld", err);
    return err;
}

}  // namespace

MgErr PrepExternalCode(UHandle code, ExtCodeRec **header, ConstPStr /*name*/, void * /*globalRef*/,
                       const void *rtTable) {
    if (!header) return mgErrArg;
    *header = nullptr;
    if (!code || !*code) return mgErrArg;
    const int32 size = AZGetHandleSize(code);
    if (size < 0) return mgErrArg;
    size_t linkArea = 0;
    const MgErr err = PrepCodeImage(*code, size, header, rtTable, &linkArea);
    if (!err) {
        std::lock_guard<std::mutex> lock(gLinkAreasMutex);
        gLinkAreas[*header] = linkArea;
    }
    return err;
}

size_t ExtCodeLinkAreaSize(const ExtCodeRec *header) {
    std::lock_guard<std::mutex> lock(gLinkAreasMutex);
    auto it = gLinkAreas.find(header);
    return it == gLinkAreas.end() ? 0 : it->second;
}

void **ExtCodeLinkWord(const ExtCodeRec *header, uint32 callSite) {
    return extcode::LinkAreaWord(header, ExtCodeLinkAreaSize(header), callSite);
}

void ReleaseExternalCode(ExtCodeRec *header) {
    if (!header) return;
    {
        std::lock_guard<std::mutex> lock(gLinkAreasMutex);
        gLinkAreas.erase(header);
    }
    if (header->code) {
        extcode::ReleaseElfRelocatable(header);
        return;
    }
    // The header lies inside the library: read it before closing.
    void *lib = header->library;
    int fd = int(header->file);
    if (lib && gExtCodeSys.dlclose(lib) != 0) DBPrintf("ReleaseExternalCode: %s", LoaderMessage());
    gExtCodeSys.close(fd);
}

uintptr_t LookupSparcSymTab(const char *name) {
    if (!name) return uintptr_t(-1);
    for (int pass = 0; pass < 2; pass++) {
        for (const SparcSymEntry *e = gSparcSymTab; e->name; e++)
            if (strcmp(e->name, name) == 0) return uintptr_t(e->address);
        if (name[0] != '_') break;
        name++;
    }
    return uintptr_t(-1);
}

namespace {

// LoadExternalLib, the loader's message logged or not.
MgErr OpenExternalLib(const char *path, void **lib, PStr message, bool log) {
    if (message) message[0] = 0;
    if (!lib) return mgErrArg;
    *lib = nullptr;
    if (!path) return mgErrArg;
    if (strcmp(path, "Quarbit") == 0) {
        *lib = gExtCodeSys.dlopen(nullptr, RTLD_NOW);
        if (*lib) return mgNoErr;
        DBPrintf("Can't open program handle \"%s\"", path);
        return mgErrNotSupported;
    }
    *lib = gExtCodeSys.dlopen(path, RTLD_NOW);
    if (*lib) return mgNoErr;
    const char *msg = gExtCodeSys.dlerror();
    if (!msg) return mgErrFileNotFound;
    if (log) DBPrintf("%s", msg);
    CopyMessage(msg, message);
    if (IsFormatMessage(msg)) return mgErrNotEnabled;
    // The loader's message begins with the file it could not open: another
    // file than path is a library that this one needs.
    size_t len = strlen(path);
    bool namesPath = strncmp(msg, path, len) == 0 && msg[len] == ':';
    if (strstr(msg, "cannot open shared object file") && !namesPath) return mgErrRsrcFileNotFound;
    return mgErrFileNotFound;
}

}  // namespace

MgErr LoadExternalLib(const char *path, void **lib, PStr message) { return OpenExternalLib(path, lib, message, true); }

MgErr TryExternalLib(const char *path, void **lib, PStr message) { return OpenExternalLib(path, lib, message, false); }

MgErr LoadExternalFunc(const char *name, void **lib, void **func) {
    if (!func) return mgErrArg;
    *func = nullptr;
    if (!name || !lib || !*lib) return mgErrArg;
    gExtCodeSys.dlerror();
    *func = gExtCodeSys.dlsym(*lib, name);
    if (*func) return mgNoErr;
    DBPrintf("%s", LoaderMessage());
    return mgErrRsrcNotFound;
}

MgErr LoadExternalFunction(const char *path, const char *name, void **lib, void **func, PStr message) {
    if (func) *func = nullptr;
    MgErr err = LoadExternalLib(path, lib, message);
    if (err) return err;
    err = LoadExternalFunc(name, lib, func);
    if (err) {
        UnloadExternalLib(*lib);
        *lib = nullptr;
    }
    return err;
}

void UnloadExternalLib(void *lib) {
    if (lib && gExtCodeSys.dlclose(lib) != 0) DBPrintf("UnloadExternalLib: %s", LoaderMessage());
}

MgErr LoadLibFromResDir(const char *fileName, void **lib) {
    if (!lib) return mgErrArg;
    *lib = nullptr;
    if (!fileName || strlen(fileName) > 255) return mgErrArg;
    FPath path = FEmptyPath(nullptr);
    if (!path) return mgErrMemFull;
    uint8 name[256];
    CToPStr(fileName, name);
    MgErr err = gPlatformHooks.resDir(path);
    if (!err) err = FAppendName(path, name);
    CStr text = nullptr;
    if (!err) err = FPathToMaxCString(path, &text);
    FDisposePath(path);
    if (err) return err;
    err = LoadExternalLib(text, lib, nullptr);
    AZDisposePtr(reinterpret_cast<UPtr>(text));
    return err;
}
