// Tests of the table of exported routines the build assembles: every name of
// its list whose routine or datum the program defines is entered with its
// address, under the program's own symbol where the C library's routine of
// the name is another one; every C library name is entered with the C
// library's address; nothing else.
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/qbchar.h"
#include "app/symtab.h"
#include "tests/app/tablelists.h"

#include <gtest/gtest.h>

namespace {

std::map<std::string, const void *> Entries() {
    std::map<std::string, const void *> entries;
    for (const SparcSymEntry *e = QBSymTab; e->name; e++) entries[e->name] = e->address;
    return entries;
}

}  // namespace

TEST(SymTab, EveryNameWhoseRoutineExistsIsEntered) {
    const tablelists::Lookup lookup(reinterpret_cast<const void *>(&QBSymTab));
    ASSERT_NE(lookup.program, nullptr);
    ASSERT_FALSE(lookup.defined.empty());
    std::map<std::string, const void *> entries = Entries();
    size_t listed = 0;
    for (const std::string &line : tablelists::ListLines(QB_SYMTAB_NAMES_PATH)) {
        if (line.rfind("libc ", 0) == 0) {
            // "libc data <name>" is a datum the program keeps a copy of.
            const std::string name = line.substr(line.rfind("libc data ", 0) == 0 ? 10 : 5);
            auto it = entries.find(name);
            ASSERT_NE(it, entries.end()) << name;
            EXPECT_EQ(it->second, dlsym(RTLD_DEFAULT, name.c_str())) << name;
            entries.erase(it);
            listed++;
            continue;
        }
        const std::string &name = line;
        auto it = entries.find(name);
        if (void *system = lookup.System(name)) {
            ASSERT_NE(it, entries.end()) << name;
            EXPECT_EQ(it->second, system) << name;
        } else {
            EXPECT_FALSE(lookup.SystemDefines(name)) << name << ": defined without C linkage";
            EXPECT_EQ(lookup.CLibrary(name), nullptr) << name << ": the C library's is left out";
            EXPECT_EQ(it, entries.end()) << name << ": entered, but the program lacks it";
        }
        if (it != entries.end()) {
            entries.erase(it);
            listed++;
        }
    }
    EXPECT_GT(listed, 0u);
    for (const auto &[name, address] : entries) ADD_FAILURE() << name << ": entered but not listed";
}

// The name the C library gives to its 80-bit routine leads external code to
// the program's extended one; the C library's routine keeps its own name in
// the program.
TEST(SymTab, ExtendedScalingUnderTheLibraryName) {
    const SparcSymEntry *found = nullptr;
    for (const SparcSymEntry *e = QBSymTab; e->name; e++)
        if (strcmp(e->name, "ldexpl") == 0) found = e;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->address, reinterpret_cast<const void *>(ldexpExt));
    void *library = dlsym(RTLD_DEFAULT, "ldexpl");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, reinterpret_cast<void *>(ldexpExt));
}
