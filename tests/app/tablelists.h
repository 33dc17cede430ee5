// Shared by the tests of the routine tables: the lists the tables are made
// from, the names the subsystem libraries define (C++ routines included) and
// where a name's routine lives in the running test program, which exports
// its symbols.
#pragma once

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tablelists {

// The object file (program or shared library) that holds an address.
inline const void *ObjectOf(const void *address) {
    Dl_info info;
    return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// The lines of a list that are neither empty nor comments.
inline std::vector<std::string> ListLines(const char *path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// Name in the tables -> the symbol of the system's routine of that name.
inline std::map<std::string, std::string> OwnSymbols() {
    std::map<std::string, std::string> own;
    for (const std::string &line : ListLines(QB_OWN_SYMBOLS_PATH)) {
        std::istringstream fields(line);
        std::string name, symbol;
        if (fields >> name >> symbol) own[name] = symbol;
    }
    return own;
}

// Every free routine and datum the subsystem libraries define, whatever its
// linkage.
inline std::set<std::string> DefinedNames() {
    std::set<std::string> names;
    for (const std::string &line : ListLines(QB_DEFINED_NAMES_PATH)) names.insert(line);
    return names;
}

// Where a name of the tables leads in this test program.
struct Lookup {
    const void *program;  // the test program's own object
    std::map<std::string, std::string> own = OwnSymbols();
    std::set<std::string> defined = DefinedNames();

    explicit Lookup(const void *anyProgramAddress) : program(ObjectOf(anyProgramAddress)) {}

    // The symbol of the system's routine or datum of a name.
    std::string SymbolOf(const std::string &name) const {
        auto it = own.find(name);
        return it == own.end() ? name : it->second;
    }
    // The system's routine or datum of a name when it has C linkage, else
    // null.
    void *System(const std::string &name) const {
        void *p = dlsym(RTLD_DEFAULT, SymbolOf(name).c_str());
        return p && ObjectOf(p) == program ? p : nullptr;
    }
    // Whether the system defines the routine or datum of a name at all.
    bool SystemDefines(const std::string &name) const { return defined.count(SymbolOf(name)) != 0; }
    // The C library's routine or datum of a name, null when the name is the
    // C library's for another routine than the system's, or it has none.
    void *CLibrary(const std::string &name) const {
        if (own.count(name)) return nullptr;
        void *p = dlsym(RTLD_DEFAULT, name.c_str());
        return p && ObjectOf(p) != program ? p : nullptr;
    }
};

}  // namespace tablelists
