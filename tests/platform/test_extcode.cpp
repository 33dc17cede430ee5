// Tests of the external-code manager: shared and relocatable modules
// compiled at build time from platform/extmodules, refused and malformed
// images, the table of exported routines, shared libraries opened by path,
// and a driver file made by the resource compiler.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qbcodemem.h"
#include "platform/qbdevice.h"
#include "platform/qbelf.h"
#include "platform/qbextcode.h"
#include "platform/qbextcode_internal.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(devices);

// The table of exported routines generated at build time, which this program
// links (qb_export_symtab): registered before any test runs, as the program
// registers it before it starts.
extern "C" const SparcSymEntry QBSymTab[];
namespace {
struct SymTabEnvironment : ::testing::Environment {
    void SetUp() override { ExtCodeSetSymTab(QBSymTab); }
};
}  // namespace
[[maybe_unused]] static ::testing::Environment *const gSymTabEnvironment =
    ::testing::AddGlobalTestEnvironment(new SymTabEnvironment);

namespace {

const std::string kDir = QB_EXTMODULES_DIR;

std::vector<uint8> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An AZ handle holding bytes, disposed of with the scope.
struct ImageHandle {
    UHandle h = nullptr;
    explicit ImageHandle(const std::vector<uint8> &bytes) {
        h = AZNewHandle(int32(bytes.size()));
        EXPECT_NE(h, nullptr);
        if (h && !bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    }
    ~ImageHandle() {
        if (h) AZDisposeHandle(h);
    }
};

MgErr Prep(const std::vector<uint8> &bytes, ExtCodeRec **header, const void *rtTable = nullptr) {
    ImageHandle image(bytes);
    return PrepExternalCode(image.h, header, nullptr, nullptr, rtTable);
}

int CountOpenDescriptors() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (d && readdir(d)) n++;
    if (d) closedir(d);
    return n;
}

std::string Maps() {
    std::ifstream in("/proc/self/maps");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The symbol under which the program defines the routine of an exported
// name: its own one where platform/ownsymbols.txt gives one, else the name.
std::string SymbolOf(const char *name) {
    std::ifstream in(QB_OWN_SYMBOLS_PATH);
    EXPECT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string listed, symbol;
        if (line[0] != '#' && fields >> listed >> symbol && listed == name) return symbol;
    }
    return name;
}

// The permissions ("r-xp" and the like) of the mapping that holds address,
// or "" when none does.
std::string PermissionsAt(const void *address) {
    std::ifstream in("/proc/self/maps");
    std::string line;
    uintptr_t a = uintptr_t(address);
    while (std::getline(in, line)) {
        unsigned long lo = 0, hi = 0;
        char perms[8] = {};
        if (sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) == 3 && a >= lo && a < hi) return perms;
    }
    return "";
}

typedef int64_t (*ModuleMainProc)(int32_t);

// Counts the executable arena's maps and unmaps, so that a test sees that a
// load, failed or released, leaves no reservation behind.
struct ArenaCounter {
    static inline int maps = 0;
    ArenaCounter() {
        maps = 0;
        gCodeMemSys.mmap = [](void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
            void *p = ::mmap(addr, length, prot, flags, fd, offset);
            if (p != MAP_FAILED) maps++;
            return p;
        };
        gCodeMemSys.munmap = [](void *addr, size_t length) {
            maps--;
            return ::munmap(addr, length);
        };
    }
    ~ArenaCounter() { gCodeMemSys = kDefaultCodeMemSys; }
};

}  // namespace

// ---- The table of exported routines ----

TEST(SparcSymTab, IsSortedUniqueAndEachEntryIsItsRoutine) {
    int count = 0;
    for (const SparcSymEntry *e = gSparcSymTab; e->name; e++, count++) {
        if (e != gSparcSymTab) {
            EXPECT_LT(strcmp(e[-1].name, e->name), 0) << e[-1].name << " before " << e->name;
        }
        EXPECT_EQ(e->address, dlsym(RTLD_DEFAULT, SymbolOf(e->name).c_str())) << e->name;
    }
    EXPECT_GT(count, 100);
    // The system's own, the C library's and the math library's.
    for (const char *name : {"DSNewHandle", "AZDisposeHandle", "DBPrintf", "strlen", "sin", "environ"})
        EXPECT_NE(LookupSparcSymTab(name), uintptr_t(-1)) << name;
    EXPECT_EQ(LookupSparcSymTab(".div"), uintptr_t(-1));
}

TEST(SparcSymTab, LookupTakesTheNameOrTheNameWithoutItsUnderscore) {
    EXPECT_EQ(LookupSparcSymTab("DSNewHandle"), uintptr_t(&DSNewHandle));
    EXPECT_EQ(LookupSparcSymTab("_DSNewHandle"), uintptr_t(&DSNewHandle));
    EXPECT_EQ(LookupSparcSymTab("__DSNewHandle"), uintptr_t(-1));
    EXPECT_EQ(LookupSparcSymTab("NoSuchRoutineAnywhere"), uintptr_t(-1));
    EXPECT_EQ(LookupSparcSymTab("_"), uintptr_t(-1));
    EXPECT_EQ(LookupSparcSymTab(""), uintptr_t(-1));
    EXPECT_EQ(LookupSparcSymTab(nullptr), uintptr_t(-1));
}

// Registering no table leaves the empty one, where no name is found; the
// table returned puts the program's back.
TEST(SparcSymTab, NoTableIsTheEmptyOneAndTheOneBeforeComesBack) {
    const SparcSymEntry *before = ExtCodeSetSymTab(nullptr);
    EXPECT_EQ(before, QBSymTab);
    const SparcSymEntry *empty = gSparcSymTab;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name, nullptr);
    EXPECT_EQ(LookupSparcSymTab("DSNewHandle"), uintptr_t(-1));
    EXPECT_EQ(ExtCodeSetSymTab(before), empty);
    EXPECT_EQ(LookupSparcSymTab("DSNewHandle"), uintptr_t(&DSNewHandle));
}

// ---- Shared modules ----

TEST(ExtCodeShared, ModulesOfEveryVersionLoadRunAndLeaveNothingWhenReleased) {
    const int descriptors = CountOpenDescriptors();
    struct Case {
        int version;
        MgErr result;
    };
    for (Case c : {Case{0, mgNoErr}, Case{3, mgNoErr}, Case{4, mgNoErr}, Case{5, mgErrCINNewer}}) {
        SCOPED_TRACE(c.version);
        ExtCodeRec *head = reinterpret_cast<ExtCodeRec *>(1);
        const std::vector<uint8> image = ReadFile(kDir + "/shared_v" + std::to_string(c.version) + ".so");
        ASSERT_EQ(Prep(image, &head), c.result);
        if (c.result) {
            EXPECT_EQ(head, nullptr);
            continue;
        }
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(ExtCodeLinkAreaSize(head), 0u) << "its header is all of QBSBHead";
        EXPECT_EQ(head->kind, QB_EXTCODE_KIND_CIN);
        EXPECT_EQ(head->version, uintptr_t(c.version));
        EXPECT_EQ(head->reserved5, 0u);
        EXPECT_NE(head->library, nullptr);
        EXPECT_EQ(head->code, nullptr);
        EXPECT_EQ(head->rtTable, nullptr);
        EXPECT_NE(Maps().find("memfd:QBextcode"), std::string::npos);
        // Version 4 names the dispatch table, whose first routine is main;
        // the others a word holding main.
        ModuleMainProc main = *static_cast<ModuleMainProc *>(head->entry);
        EXPECT_EQ(main(3), 33);
        EXPECT_EQ(main(3), 36);
        ReleaseExternalCode(head);
    }
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    EXPECT_EQ(Maps().find("memfd:QBextcode"), std::string::npos);
}

// A module released but kept resident by the dynamic loader still answers
// to the name of its old descriptor; the next module, given that descriptor,
// must still be itself.
TEST(ExtCodeShared, AModuleKeptResidentAfterReleaseIsNotTakenForTheNext) {
    const int descriptors = CountOpenDescriptors();
    ExtCodeRec *first = nullptr;
    ASSERT_EQ(Prep(ReadFile(kDir + "/shared_v0.so"), &first), mgNoErr);
    void *firstLib = first->library;
    gExtCodeSys.dlclose = [](void *) { return 0; };  // stays loaded
    ReleaseExternalCode(first);
    gExtCodeSys = kDefaultExtCodeSys;

    ExtCodeRec *second = nullptr;
    ASSERT_EQ(Prep(ReadFile(kDir + "/shared_v3.so"), &second), mgNoErr);
    EXPECT_EQ(second->version, 3u);
    EXPECT_NE(second->library, firstLib);
    ReleaseExternalCode(second);
    dlclose(firstLib);
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

namespace {

std::string gOpenedPath;
int gOpenedFlags = 0;
mode_t gOpenedMode = 0;

}  // namespace

// Where the kernel has no anonymous files, the image goes to a file made
// exclusively, readable by its owner alone, that is gone once it is open.
TEST(ExtCodeShared, WithoutAnonymousFilesAnOwnerOnlyFileIsUsedAndRemoved) {
    char tmpl[] = "/tmp/qbextXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    EnvGuard tmpdir("TMPDIR", tmpl);
    gExtCodeSys.memfd_create = [](const char *, unsigned int) {
        errno = ENOSYS;
        return -1;
    };
    gExtCodeSys.open = [](const char *path, int flags, mode_t mode) {
        gOpenedPath = path;
        gOpenedFlags = flags;
        gOpenedMode = mode;
        return ::open(path, flags, mode);
    };
    ExtCodeRec *head = nullptr;
    MgErr err = Prep(ReadFile(kDir + "/shared_v0.so"), &head);
    gExtCodeSys = kDefaultExtCodeSys;
    ASSERT_EQ(err, mgNoErr);
    EXPECT_EQ(gOpenedPath.rfind(std::string(tmpl) + "/QB", 0), 0u) << gOpenedPath;
    EXPECT_EQ(gOpenedMode, mode_t(0600));
    EXPECT_EQ(gOpenedFlags & (O_CREAT | O_EXCL | O_NOFOLLOW), O_CREAT | O_EXCL | O_NOFOLLOW);
    EXPECT_NE(access(gOpenedPath.c_str(), F_OK), 0) << "the file is removed once open";
    EXPECT_EQ((*static_cast<ModuleMainProc *>(head->entry))(3), 33);
    ReleaseExternalCode(head);
    EXPECT_EQ(rmdir(tmpl), 0);
}

TEST(ExtCodeShared, AFileThatCannotBeWrittenOrOpenedGives1AndLeavesNothing) {
    const std::vector<uint8> image = ReadFile(kDir + "/shared_v0.so");
    const int descriptors = CountOpenDescriptors();
    struct Case {
        const char *what;
        std::function<void()> inject;
    };
    const Case cases[] = {
        {"no file", [] { gExtCodeSys.memfd_create = [](const char *, unsigned) { return -1; };
                         gExtCodeSys.open = [](const char *, int, mode_t) { return -1; }; }},
        {"short write", [] { gExtCodeSys.write = [](int, const void *, size_t) { return ssize_t(0); }; }},
        {"loader refuses", [] { gExtCodeSys.dlopen = [](const char *, int) -> void * { return nullptr; }; }},
        {"no header", [] { gExtCodeSys.dlsym = [](void *, const char *) -> void * { return nullptr; }; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.inject();
        ExtCodeRec *head = reinterpret_cast<ExtCodeRec *>(1);
        MgErr err = Prep(image, &head);
        gExtCodeSys = kDefaultExtCodeSys;
        EXPECT_EQ(err, mgErrArg);
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(CountOpenDescriptors(), descriptors);
    }
    EXPECT_EQ(Maps().find("memfd:QBextcode"), std::string::npos);
}

// ---- Relocatable modules ----

TEST(ExtCodeRelocatable, ModulesLinkAgainstTheTableRunAndAreReleased) {
    ArenaCounter arena;
    static const int kRTTable = 0;
    for (const char *file : {"module.o", "module_noplt.o"}) {
        SCOPED_TRACE(file);
        ExtCodeRec *head = nullptr;
        const std::vector<uint8> image = ReadFile(kDir + "/" + file);
        ASSERT_EQ(Prep(image, &head, &kRTTable), mgNoErr);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(ExtCodeLinkAreaSize(head), 0u) << "its header is all of QBSBHead";
        EXPECT_EQ(head->kind, QB_EXTCODE_KIND_CIN);
        EXPECT_EQ(head->rtTable, &kRTTable);
        EXPECT_EQ(head->file, 0);
        ASSERT_NE(head->code, nullptr);
        EXPECT_GT(static_cast<uint8 *>(head->library), static_cast<uint8 *>(head->code));
        ModuleMainProc main = *static_cast<ModuleMainProc *>(head->entry);
        // Code is read-and-execute only; the header's data stays writable.
        EXPECT_EQ(PermissionsAt(reinterpret_cast<void *>(main)).substr(0, 3), "r-x");
        EXPECT_EQ(PermissionsAt(head).substr(0, 3), "rw-");
        EXPECT_EQ(main(3), 33);
        EXPECT_EQ(main(3), 36);
        ReleaseExternalCode(head);
    }
    EXPECT_EQ(ArenaCounter::maps, 0);
}

// A header defined as the first member of a larger record has the words
// after it as its link area, in both forms: call site 56 names the first
// word, each next word 8 further on; a site between words, below 56 or past
// the area names none, and neither does any site of a module without an
// area, of a header never prepared, or of one released.
TEST(ExtCodeLinkArea, CallSitesNameTheWordsAfterTheHeader) {
    ArenaCounter arena;
    struct Case {
        const char *file;
        size_t words;
    } cases[] = {{"shared_links.so", 2}, {"module_links.o", 3}, {"shared_v4.so", 0}, {"module.o", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ExtCodeRec *head = nullptr;
        ASSERT_EQ(Prep(ReadFile(kDir + "/" + c.file), &head), mgNoErr);
        EXPECT_EQ(ExtCodeLinkAreaSize(head), c.words * 8);
        void **first = reinterpret_cast<void **>(head + 1);
        for (size_t i = 0; i < c.words; i++) {
            void **word = ExtCodeLinkWord(head, uint32(QB_EXTCODE_FIRST_LINK_SITE + 8 * i));
            EXPECT_EQ(word, first + i) << i;
            if (!word) continue;
            // The words lie in the module's writable data, cleared as the
            // module defines them.
            EXPECT_EQ(*word, nullptr);
            *word = &arena;
            EXPECT_EQ(*word, &arena);
            *word = nullptr;
        }
        for (uint32 site : {0u, 8u, 48u, 55u, 57u, 60u, uint32(56 + 8 * c.words), uint32(56 + 8 * c.words - 4),
                            0xFFFFFFF8u, 0xFFFFFFFFu})
            EXPECT_EQ(ExtCodeLinkWord(head, site), nullptr) << site;
        ReleaseExternalCode(head);
        EXPECT_EQ(ExtCodeLinkAreaSize(head), 0u);
        EXPECT_EQ(ExtCodeLinkWord(head, QB_EXTCODE_FIRST_LINK_SITE), nullptr);
    }
    ExtCodeRec never{};
    EXPECT_EQ(ExtCodeLinkWord(&never, QB_EXTCODE_FIRST_LINK_SITE), nullptr);
    EXPECT_EQ(ExtCodeLinkWord(nullptr, QB_EXTCODE_FIRST_LINK_SITE), nullptr);
    EXPECT_EQ(ArenaCounter::maps, 0);
}

// A dynamic loader that cannot say how large the header's symbol is leaves
// a shared module without a link area; the module loads all the same.
TEST(ExtCodeLinkArea, WithoutTheSymbolsSizeASharedModuleHasNoArea) {
    gExtCodeSys.dladdr1 = [](const void *, Dl_info *, void **, int) { return 0; };
    ExtCodeRec *head = nullptr;
    const MgErr err = Prep(ReadFile(kDir + "/shared_links.so"), &head);
    gExtCodeSys = kDefaultExtCodeSys;
    ASSERT_EQ(err, mgNoErr);
    EXPECT_EQ(ExtCodeLinkAreaSize(head), 0u);
    EXPECT_EQ(ExtCodeLinkWord(head, QB_EXTCODE_FIRST_LINK_SITE), nullptr);
    ReleaseExternalCode(head);
}

namespace {

// A writable copy of a relocatable object with access to the fields the
// malformed cases change. Every lookup asserts: the objects are our own.
struct RawElf {
    std::vector<uint8> b;
    explicit RawElf(const std::string &file) : b(ReadFile(kDir + "/" + file)) {}

    template <typename T>
    T Get(uint64 at) const {
        T v;
        memcpy(&v, &b.at(at + sizeof(T) - 1) - (sizeof(T) - 1), sizeof v);
        return v;
    }
    template <typename T>
    void Put(uint64 at, T v) {
        memcpy(&b.at(at + sizeof(T) - 1) - (sizeof(T) - 1), &v, sizeof v);
    }
    uint64 Shdr(uint32 i) const { return Get<uint64>(40) + uint64(i) * 64; }
    uint32 Count() const { return Get<uint16>(60); }
    std::string SectionName(uint32 i) const {
        uint64 names = Get<uint64>(Shdr(Get<uint16>(62)) + 24);
        return reinterpret_cast<const char *>(&b.at(names + Get<uint32>(Shdr(i))));
    }
    uint32 Section(const std::string &name) const {
        for (uint32 i = 1; i < Count(); i++)
            if (SectionName(i) == name) return i;
        ADD_FAILURE() << "no section " << name;
        return 0;
    }
    uint32 OfType(uint32 type) const {
        for (uint32 i = 1; i < Count(); i++)
            if (Get<uint32>(Shdr(i) + 4) == type) return i;
        ADD_FAILURE() << "no section of type " << type;
        return 0;
    }
    // The offset of the symbol table entry of name.
    uint64 Symbol(const std::string &name) const {
        uint32 symtab = OfType(kElfShtSymtab);
        uint64 at = Get<uint64>(Shdr(symtab) + 24), size = Get<uint64>(Shdr(symtab) + 32);
        uint64 strings = Get<uint64>(Shdr(Get<uint32>(Shdr(symtab) + 40)) + 24);
        for (uint64 e = at + 24; e < at + size; e += 24)
            if (name == reinterpret_cast<const char *>(&b.at(strings + Get<uint32>(e)))) return e;
        ADD_FAILURE() << "no symbol " << name;
        return 0;
    }
    // The offset of the first relocation of type in the section of
    // relocations named rela.
    uint64 Rela(const std::string &rela, uint32 type) const {
        uint64 sh = Shdr(Section(rela));
        uint64 at = Get<uint64>(sh + 24), size = Get<uint64>(sh + 32);
        for (uint64 e = at; e < at + size; e += 24)
            if (uint32(Get<uint64>(e + 8)) == type) return e;
        ADD_FAILURE() << "no relocation of type " << type << " in " << rela;
        return 0;
    }
};

}  // namespace

// Each relocation type applied by value lands where the module says.
TEST(ExtCodeRelocatable, EachRelocationTypeWritesItsValue) {
    ExtCodeRec *head = nullptr;
    ASSERT_EQ(Prep(ReadFile(kDir + "/relocs.o"), &head), mgNoErr);
    const uint8 *fields = static_cast<const uint8 *>(head->entry) + 8;
    auto at = [&](int offset, auto v) {
        memcpy(&v, fields + offset, sizeof v);
        return v;
    };
    EXPECT_EQ(at(0, uint64()), uint64(uintptr_t(head)));
    EXPECT_EQ(at(8, int64()), int64(uintptr_t(head)) - int64(uintptr_t(fields + 8)));
    EXPECT_EQ(at(16, int32()), int64(uintptr_t(head)) - int64(uintptr_t(fields + 16)));
    EXPECT_EQ(at(20, uint32()), 0x1234u);
    EXPECT_EQ(at(24, int32()), 0x1234);
    ReleaseExternalCode(head);
}

// Absolute 32-bit values load when they fit, zero-extended or signed as the
// type says, and are refused when not.
TEST(ExtCodeRelocatable, Absolute32BitValuesMustFit) {
    struct Case {
        uint32 type;
        int64 value;
        MgErr result;
    };
    const Case cases[] = {
        {kElfRX866432, 0xffffffff, mgNoErr},
        {kElfRX866432, 0x100000000, mgErrExtCodeFormat},
        {kElfRX866432, -1, mgErrExtCodeFormat},
        {kElfRX866432S, -0x80000000LL, mgNoErr},
        {kElfRX866432S, 0x7fffffff, mgNoErr},
        {kElfRX866432S, 0x80000000, mgErrExtCodeFormat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
        RawElf elf("relocs.o");
        elf.Put<int64>(elf.Rela(".rela.data", c.type) + 16, c.value);
        ExtCodeRec *head = nullptr;
        ASSERT_EQ(Prep(elf.b, &head), c.result);
        if (head) ReleaseExternalCode(head);
    }
}

// Modules the loader recognises but refuses, and images of no known form.
TEST(ExtCodeRelocatable, RefusedModulesAndForeignFormsGive23) {
    ArenaCounter arena;
    std::vector<uint8> aout(64, 0);
    aout[1] = 3;  // SPARC
    aout[2] = 0x01;
    aout[3] = 0x07;  // 0407
    std::vector<uint8> sparcElf(64, 0);
    memcpy(sparcElf.data(), "\x7f" "ELF\x01\x02\x01", 7);
    sparcElf[17] = 1;   // relocatable
    sparcElf[19] = 2;   // SPARC
    std::vector<uint8> text(100, 'x');
    struct Case {
        const char *what;
        std::vector<uint8> image;
    };
    const Case cases[] = {
        {"version-4 header", ReadFile(kDir + "/module_v4.o")},
        {"unknown symbol", ReadFile(kDir + "/module_unknown.o")},
        {"a.out", aout},
        {"SPARC ELF", sparcElf},
        {"text", text},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExtCodeRec *head = reinterpret_cast<ExtCodeRec *>(1);
        EXPECT_EQ(Prep(c.image, &head), mgErrExtCodeFormat);
        EXPECT_EQ(head, nullptr);
    }
    EXPECT_EQ(ArenaCounter::maps, 0);
}

// A malformed image is refused with 23: no read outside it, no crash, and
// nothing of it stays mapped. Each case is one fault in a good object.
TEST(ExtCodeRelocatable, MalformedImagesGive23) {
    ArenaCounter arena;
    struct Case {
        const char *what;
        std::function<void(RawElf &)> damage;
    };
    const Case cases[] = {
        {"truncated header", [](RawElf &e) { e.b.resize(40); }},
        {"truncated section table", [](RawElf &e) { e.b.resize(e.Get<uint64>(40) + 70); }},
        {"truncated by one byte", [](RawElf &e) { e.b.pop_back(); }},
        {"section table past the end", [](RawElf &e) { e.Put<uint64>(40, e.b.size()); }},
        {"section table offset wraps", [](RawElf &e) { e.Put<uint64>(40, ~uint64(0) - 8); }},
        {"section contents past the end",
         [](RawElf &e) { e.Put<uint64>(e.Shdr(e.Section(".text")) + 24, e.b.size() - 4); }},
        {"section size wraps", [](RawElf &e) { e.Put<uint64>(e.Shdr(e.Section(".data")) + 32, ~uint64(0)); }},
        {"huge section count", [](RawElf &e) { e.Put<uint16>(60, 0xffff); }},
        {"section name table out of range", [](RawElf &e) { e.Put<uint16>(62, 0xfff0); }},
        {"symbol table linked to a missing section",
         [](RawElf &e) { e.Put<uint32>(e.Shdr(e.OfType(kElfShtSymtab)) + 40, 999); }},
        {"symbol table linked to itself",
         [](RawElf &e) { e.Put<uint32>(e.Shdr(e.OfType(kElfShtSymtab)) + 40, e.OfType(kElfShtSymtab)); }},
        {"relocations for a missing section",
         [](RawElf &e) { e.Put<uint32>(e.Shdr(e.Section(".rela.text")) + 44, 999); }},
        {"huge relocation count",
         [](RawElf &e) { e.Put<uint64>(e.Shdr(e.Section(".rela.text")) + 32, uint64(1) << 60); }},
        {"relocation symbol out of range",
         [](RawElf &e) { e.Put<uint32>(e.Rela(".rela.text", kElfRX8664Plt32) + 12, 0x7fffffff); }},
        {"relocation past its section",
         [](RawElf &e) { e.Put<uint64>(e.Rela(".rela.text", kElfRX8664Plt32), 1u << 30); }},
        {"relocated field straddles the section's end",
         [](RawElf &e) {
             e.Put<uint64>(e.Rela(".rela.text", kElfRX8664Plt32), e.Get<uint64>(e.Shdr(e.Section(".text")) + 32) - 2);
         }},
        {"relocation type not supported",
         [](RawElf &e) { e.Put<uint32>(e.Rela(".rela.text", kElfRX8664Plt32) + 8, 23 /* TPOFF32 */); }},
        {"unterminated symbol name",
         [](RawElf &e) {
             uint64 sh = e.Shdr(e.Get<uint32>(e.Shdr(e.OfType(kElfShtSymtab)) + 40));
             e.Put<uint64>(sh + 32, e.Get<uint64>(sh + 32) - 1);
         }},
        {"symbol name past its table", [](RawElf &e) { e.Put<uint32>(e.Symbol("ModuleMain"), 0x7fffffff); }},
        {"symbol section out of range", [](RawElf &e) { e.Put<uint16>(e.Symbol("gInitialised") + 6, 900); }},
        {"symbol value past its section", [](RawElf &e) { e.Put<uint64>(e.Symbol("gInitialised") + 8, 1u << 20); }},
        {"header in read-only code",
         [](RawElf &e) { e.Put<uint16>(e.Symbol("QBSBHead") + 6, uint16(e.Section(".text"))); }},
        {"header past its section's end",
         [](RawElf &e) { e.Put<uint64>(e.Symbol("QBSBHead") + 8, e.Get<uint64>(e.Shdr(e.Section(".data")) + 32) - 8); }},
        {"no main", [](RawElf &e) { e.b[e.Get<uint64>(e.Shdr(e.Get<uint32>(e.Shdr(e.OfType(kElfShtSymtab)) + 40)) + 24) +
                                        e.Get<uint32>(e.Symbol("QBSBMain"))] = 'X'; }},
        {"common alignment not a power of two", [](RawElf &e) { e.Put<uint64>(e.Symbol("gCommon") + 8, 12); }},
        {"section alignment past a page", [](RawElf &e) { e.Put<uint64>(e.Shdr(e.Section(".data")) + 48, 1u << 20); }},
        {"thread-local section",
         [](RawElf &e) {
             uint64 sh = e.Shdr(e.Section(".data"));
             e.Put<uint64>(sh + 8, e.Get<uint64>(sh + 8) | kElfShfTls);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawElf elf("module.o");
        c.damage(elf);
        ExtCodeRec *head = reinterpret_cast<ExtCodeRec *>(1);
        EXPECT_EQ(Prep(elf.b, &head), mgErrExtCodeFormat);
        EXPECT_EQ(head, nullptr);
    }
    EXPECT_EQ(ArenaCounter::maps, 0);
}

namespace {

// True when every byte of [p, p + n) lies within a signed 32-bit
// displacement of every byte of the program's own image.
bool WithinReachOfTheProgram(const void *p, size_t n) {
    uintptr_t lo = 0, hi = 0;
    if (!CodeMemProgramImage(&lo, &hi)) return false;
    const int64 reach = int64(1) << 31;
    const int64 a = int64(uintptr_t(p)), b = a + int64(n);
    return b - int64(lo) < reach && int64(hi) - a < reach;
}

}  // namespace

// A module compiled with the compiler's defaults (position-independent
// executable code) reads the program's exported data PC-relative: it is
// placed within reach of the program and reads them. Where no place near the
// program is free, it lies elsewhere and only such a module is refused.
TEST(ExtCodeRelocatable, ModulesCompiledWithTheDefaultsReachTheProgramsData) {
    ArenaCounter arena;
    const std::vector<uint8> pie = ReadFile(kDir + "/pie.o");
    ExtCodeRec *head = nullptr;
    ASSERT_EQ(Prep(pie, &head), mgNoErr);
    EXPECT_TRUE(WithinReachOfTheProgram(head->code, 1));
    EXPECT_TRUE(WithinReachOfTheProgram(head, sizeof *head));
    ModuleMainProc main = *static_cast<ModuleMainProc *>(head->entry);
    EXPECT_EQ(main(0), 1);
    EXPECT_EQ(main(1), gDecimalPt);
    EXPECT_EQ(main(2), int64(intptr_t(stdout)));
    EXPECT_EQ(main(3), 4);
    ReleaseExternalCode(head);
    EXPECT_EQ(ArenaCounter::maps, 0);

    // Every place near the program taken: the module lies elsewhere.
    gCodeMemSys.mmap = [](void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
        if (flags & MAP_FIXED_NOREPLACE) {
            errno = EEXIST;
            return MAP_FAILED;
        }
        void *p = ::mmap(addr, length, prot, flags, fd, offset);
        if (p != MAP_FAILED) ArenaCounter::maps++;
        return p;
    };
    head = reinterpret_cast<ExtCodeRec *>(1);
    EXPECT_EQ(Prep(pie, &head), mgErrExtCodeFormat);
    EXPECT_EQ(head, nullptr);
    ASSERT_EQ(Prep(ReadFile(kDir + "/module.o"), &head), mgNoErr);
    EXPECT_EQ((*static_cast<ModuleMainProc *>(head->entry))(3), 33);
    ReleaseExternalCode(head);
    EXPECT_EQ(ArenaCounter::maps, 0);
}

// A module with 300 MiB of zeroed data loads (its pages stay untouched but
// for the two it writes); a module whose pages the system refuses, or that
// would span more than any process can map, gives 2 and leaves nothing.
TEST(ExtCodeRelocatable, LargeZeroedDataLoadsAndMemoryShortGives2) {
    ArenaCounter arena;
    const std::vector<uint8> big = ReadFile(kDir + "/pie_bss.o");
    ExtCodeRec *head = nullptr;
    ASSERT_EQ(Prep(big, &head), mgNoErr);
    ModuleMainProc main = *static_cast<ModuleMainProc *>(head->entry);
    EXPECT_EQ(main(4), 3);
    EXPECT_EQ(main(0), 1);
    ReleaseExternalCode(head);
    EXPECT_EQ(ArenaCounter::maps, 0);

    struct Case {
        const char *what;
        std::function<void(RawElf &)> damage;
    };
    const Case cases[] = {
        {"huge zeroed section", [](RawElf &e) { e.Put<uint64>(e.Shdr(e.Section(".bss")) + 32, uint64(1) << 50); }},
        {"zeroed section that wraps the layout",
         [](RawElf &e) { e.Put<uint64>(e.Shdr(e.Section(".bss")) + 32, ~uint64(0) - 16); }},
        {"huge common symbol", [](RawElf &e) { e.Put<uint64>(e.Symbol("gCommon") + 16, uint64(1) << 50); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawElf elf("module.o");
        c.damage(elf);
        head = reinterpret_cast<ExtCodeRec *>(1);
        EXPECT_EQ(Prep(elf.b, &head), mgErrMemFull);
        EXPECT_EQ(head, nullptr);
    }

    gCodeMemSys.mmap = [](void *, size_t, int, int, int, off_t) {
        errno = ENOMEM;
        return MAP_FAILED;
    };
    for (const char *file : {"pie_bss.o", "module.o"}) {
        SCOPED_TRACE(file);
        head = reinterpret_cast<ExtCodeRec *>(1);
        EXPECT_EQ(Prep(ReadFile(kDir + "/" + file), &head), mgErrMemFull);
        EXPECT_EQ(head, nullptr);
    }
    EXPECT_EQ(ArenaCounter::maps, 0);
}

TEST(ExtCodeRelocatable, BadArguments) {
    ExtCodeRec *head = reinterpret_cast<ExtCodeRec *>(1);
    EXPECT_EQ(PrepExternalCode(nullptr, &head, nullptr, nullptr, nullptr), mgErrArg);
    EXPECT_EQ(head, nullptr);
    ImageHandle image(ReadFile(kDir + "/module.o"));
    EXPECT_EQ(PrepExternalCode(image.h, nullptr, nullptr, nullptr, nullptr), mgErrArg);
    ReleaseExternalCode(nullptr);
}

// ---- Shared libraries by path ----

TEST(ExternalLib, ErrorsTellAMissingFileANonElfFileAndAMissingDependencyApart) {
    char tmpl[] = "/tmp/qbextXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string notElf = std::string(tmpl) + "/notelf.so";
    {
        std::ofstream out(notElf);
        out << "this is not an object file, but it is long enough to have a header of one\n";
    }
    struct Case {
        std::string path;
        MgErr result;
    };
    const Case cases[] = {
        {kDir + "/missing.so", mgErrFileNotFound},
        {notElf, mgErrNotEnabled},
        {kDir + "/needsdep.so", mgErrRsrcFileNotFound},
        {kDir + "/shared_v0.so", mgNoErr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        void *lib = reinterpret_cast<void *>(1);
        uint8 message[256] = {5, 'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(LoadExternalLib(c.path.c_str(), &lib, message), c.result);
        if (c.result) {
            EXPECT_EQ(lib, nullptr);
            EXPECT_GT(message[0], 0) << "the loader's message";
        } else {
            EXPECT_NE(lib, nullptr);
            EXPECT_EQ(message[0], 0);
            UnloadExternalLib(lib);
        }
    }
    unlink(notElf.c_str());
    rmdir(tmpl);
}

TEST(ExternalLib, AMissingSymbolGives15ClosesTheLibraryAndClearsTheOuts) {
    const std::string path = kDir + "/shared_v3.so";
    void *lib = reinterpret_cast<void *>(1), *func = reinterpret_cast<void *>(1);
    EXPECT_EQ(LoadExternalFunction(path.c_str(), "NoSuchFunction", &lib, &func, nullptr), mgErrRsrcNotFound);
    EXPECT_EQ(lib, nullptr);
    EXPECT_EQ(func, nullptr);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "nothing left open";

    ASSERT_EQ(LoadExternalFunction(path.c_str(), "ModuleMain", &lib, &func, nullptr), mgNoErr);
    EXPECT_EQ(reinterpret_cast<ModuleMainProc>(func)(3), 33);
    EXPECT_EQ(LoadExternalFunc("NoSuchFunction", &lib, &func), mgErrRsrcNotFound);
    EXPECT_EQ(func, nullptr);
    UnloadExternalLib(lib);
    UnloadExternalLib(nullptr);
}

TEST(ExternalLib, QuarbitOpensTheProgramWithItsExportedRoutines) {
    void *lib = nullptr, *func = nullptr;
    ASSERT_EQ(LoadExternalLib("Quarbit", &lib, nullptr), mgNoErr);
    EXPECT_EQ(LoadExternalFunc("DSNewHandle", &lib, &func), mgNoErr);
    EXPECT_EQ(func, reinterpret_cast<void *>(&DSNewHandle));
    UnloadExternalLib(lib);
}

namespace {
MgErr ExtModulesDir(FPath path) {
    FPath p = nullptr;
    MgErr err = FTextToPath(kDir.data(), int32(kDir.size()), &p);
    if (!err) err = FPathCpy(path, p);
    if (p) FDisposePath(p);
    return err;
}
}  // namespace

TEST(ExternalLib, LoadLibFromResDirOpensALibraryOfTheResourceFolder) {
    PlatformHooks hooks{};
    hooks.resDir = ExtModulesDir;
    PlatformHooks saved = PlatformSetHooks(hooks);
    void *lib = nullptr;
    EXPECT_EQ(LoadLibFromResDir("shared_v0.so", &lib), mgNoErr);
    EXPECT_NE(lib, nullptr);
    UnloadExternalLib(lib);
    EXPECT_EQ(LoadLibFromResDir("missing.so", &lib), mgErrFileNotFound);
    EXPECT_EQ(lib, nullptr);
    PlatformRestoreHooks(saved);
}

// ---- Drivers ----

namespace {

// The driver's code, taken from the driver file the resource compiler made.
std::vector<uint8> DriverResource() {
    PathGuard p(kDir + "/drivers/qbtestdrv");
    RsrcFileRefnum ref = kNoRsrcFile;
    uint32 type = 0;
    std::vector<uint8> bytes;
    EXPECT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, &type, nullptr), mgNoErr);
    EXPECT_EQ(type, FourCC("QBSB"));
    UHandle h = nullptr;
    uint8 name[256];
    CToPStr("qbtestdrv", name);
    EXPECT_EQ(RGetNamed(ref, FourCC("QBSB"), name, &h), mgNoErr);
    if (h) bytes.assign(*h, *h + AZGetHandleSize(h));
    RCloseFile(ref);
    return bytes;
}

}  // namespace

TEST(ExtCodeDriver, TheDriverFilesCodeLoadsAndGivesItsProcedures) {
    ExtCodeRec *head = nullptr;
    ASSERT_EQ(Prep(DriverResource(), &head), mgNoErr);
    EXPECT_EQ(head->kind, QB_EXTCODE_KIND_DRVR);
    DevDriverMain main = *static_cast<DevDriverMain *>(head->entry);
    DevDriverProcs *procs = main(QB_EXTCODE_KIND_DRVR);
    ASSERT_NE(procs, nullptr);
    EXPECT_EQ(procs->open(nullptr, 1), 0);
    EXPECT_EQ(procs->close(1), 0);
    EXPECT_EQ(main(0), nullptr);
    ReleaseExternalCode(head);
}

// Enabled once the device manager loads drivers through PrepExternalCode.
TEST(ExtCodeDriver, DevOpenLoadsTheDriverFileForTwoUnits) {
    PlatformHooks hooks{};
    hooks.libDir = [](FPath path) {
        const std::string dir = kDir + "/drivers";
        FPath p = nullptr;
        MgErr err = FTextToPath(dir.data(), int32(dir.size()), &p);
        if (!err) err = FPathCpy(path, p);
        if (p) FDisposePath(p);
        return err;
    };
    PlatformHooks saved = PlatformSetHooks(hooks);
    uint8 name[256];
    CToPStr("qbtestdrv", name);
    MgErr err = mgErrArg;
    DevHandle one = DevOpen(name, 1, &err);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(err, mgNoErr);
    DevHandle two = DevOpen(name, 2, &err);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ((*one)->code, (*two)->code);
    EXPECT_EQ((*one)->code->useCount, 2);
    EXPECT_EQ(DevClose(one), mgNoErr);
    EXPECT_EQ(DevClose(two), mgNoErr);
    PlatformRestoreHooks(saved);
}
