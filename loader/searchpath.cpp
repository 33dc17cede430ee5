// The VI search path and the special folders, with the "<foundvi>" entry's
// place noted for the VI file search, and the conversion of paths that name
// a special folder.
#include "loader/searchpath.h"

#include <vector>

#include "loader/vifind.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"

namespace {

// Each path in the list is owned here. std::vector frees only the pointers, so the paths must go
// through DisposePaths before the list is replaced or dropped.
std::vector<FPath> gSearchPath;
// Stays false until a list has been installed. It is kept apart from the list's size because
// SetVISearchPath with a count of 0 installs a valid empty list that must not be refilled with the
// defaults.
bool gSearchPathMade = false;

struct SpecialFolder {
    // A length byte followed by up to 31 characters, which is why SetSpecialFolder refuses longer
    // names.
    uint8 name[32];
    FPath path;
};
std::vector<SpecialFolder> gSpecialFolders;

// The names are Pascal strings whose first byte is the length in octal: \011 is 9, the number of
// characters in "<foundvi>".
const uint8 kTopVIName[] = "\007<topvi>";
const uint8 kFoundVIName[] = "\011<foundvi>";
const uint8 kLibName[] = "\005<lib>";
const uint8 kCtrlLibName[] = "\011<ctrllib>";
const uint8 kCtrlLibFolder[] = "\013control.lib";
const uint8 kStar[] = "\001*";

void DisposePaths(std::vector<FPath> &paths) {
    for (FPath p : paths) FDisposePath(p);
    paths.clear();
}

// Where "<foundvi>" stands in the list, and whether it ends in "*".
void NoteFoundVIEntry(void) {
    gFoundVIPathIndex = -1;
    gFoundVIStar = false;
    uint8 comp[256];
    for (size_t i = 0; i < gSearchPath.size(); i++) {
        FPath p = gSearchPath[i];
        if (FPathComponent(p, 0, comp) || !PStrEqual(comp, kFoundVIName)) continue;
        gFoundVIPathIndex = int32(i);
        int32 depth = FDepth(p);
        gFoundVIStar = depth > 1 && !FNamePtr(p, comp) && PStrEqual(comp, kStar);
        return;
    }
}

MgErr MakeDefaultSearchPath(std::vector<FPath> &out) {
    static const uint8 kVILibName[] = "\007<vilib>";
    static const uint8 kUserLibName[] = "\011<userlib>";
    static const uint8 kInstrLibName[] = "\012<instrlib>";
    struct Entry {
        const uint8 *name;
        bool star;
    };
    static const Entry kDefault[] = {{kTopVIName, true},
                                     {kFoundVIName, false},
                                     {kVILibName, true},
                                     {kUserLibName, true},
                                     {kInstrLibName, true}};
    for (const Entry &e : kDefault) {
        FPath p = e.star ? FMakePath(nullptr, kPathAbs, e.name, kStar, nullptr)
                         : FMakePath(nullptr, kPathAbs, e.name, nullptr);
        if (!p) {
            DisposePaths(out);
            return mgErrMemFull;
        }
        out.push_back(p);
    }
    return mgNoErr;
}

// Builds the default list on first use. When memory fails the flag stays false, so the list reads
// as empty and the next call tries again. gFoundVIPathIndex keeps its initial -1 until a list is
// installed, so a walk has to ask for the count before it compares indexes.
void EnsureSearchPath(void) {
    if (gSearchPathMade) return;
    std::vector<FPath> fresh;
    if (MakeDefaultSearchPath(fresh)) return;
    gSearchPath = std::move(fresh);
    gSearchPathMade = true;
    NoteFoundVIEntry();
}

// The result points into the vector, so adding or erasing an entry makes it invalid.
SpecialFolder *FindSpecial(ConstPStr name) {
    for (SpecialFolder &f : gSpecialFolders)
        if (PStrCaseEqual(f.name, name)) return &f;
    return nullptr;
}

}  // namespace

int32 VISearchPathCount(void) {
    EnsureSearchPath();
    return int32(gSearchPath.size());
}

// The path is borrowed and lasts until the list is next set or reset.
FPath VISearchPathAt(int32 index) {
    EnsureSearchPath();
    if (index < 0 || index >= int32(gSearchPath.size())) return nullptr;
    return gSearchPath[size_t(index)];
}

MgErr SetVISearchPath(const FPath *paths, int32 count) {
    std::vector<FPath> fresh;
    for (int32 i = 0; i < count; i++) {
        FPath p = paths[i];
        if (FPathToPath(&p)) {
            DisposePaths(fresh);
            return mgErrMemFull;
        }
        fresh.push_back(p);
    }
    // The old paths go only after every copy has succeeded. This keeps the old list on failure and
    // lets a caller pass paths taken from the current list.
    DisposePaths(gSearchPath);
    gSearchPath = std::move(fresh);
    gSearchPathMade = true;
    NoteFoundVIEntry();
    return mgNoErr;
}

MgErr ResetVISearchPath(void) {
    std::vector<FPath> fresh;
    if (MakeDefaultSearchPath(fresh)) return mgErrMemFull;
    DisposePaths(gSearchPath);
    gSearchPath = std::move(fresh);
    gSearchPathMade = true;
    NoteFoundVIEntry();
    return mgNoErr;
}

MgErr SetSpecialFolder(ConstPStr pseudoName, FPath folder) {
    if (!pseudoName || pseudoName[0] == 0 || pseudoName[0] > 31) return mgErrArg;
    // Copied before anything is disposed of, since folder may be the very path now stored under
    // this name.
    FPath copy = folder;
    if (folder && FPathToPath(&copy)) return mgErrMemFull;
    if (PStrCaseEqual(pseudoName, kTopVIName)) {
        if (gTopLevelVIPath) FDisposePath(gTopLevelVIPath);
        gTopLevelVIPath = folder ? copy : nullptr;
        return mgNoErr;
    }
    SpecialFolder *entry = FindSpecial(pseudoName);
    if (!folder) {
        if (entry) {
            FDisposePath(entry->path);
            // The pointer's distance from the start of the vector gives the index to erase; the
            // path was disposed of first because SpecialFolder has no destructor to do it.
            gSpecialFolders.erase(gSpecialFolders.begin() + (entry - gSpecialFolders.data()));
        }
        return mgNoErr;
    }
    if (entry) {
        FDisposePath(entry->path);
        entry->path = copy;
        return mgNoErr;
    }
    SpecialFolder added{};
    PStrCpy(added.name, pseudoName);
    added.path = copy;
    gSpecialFolders.push_back(added);
    return mgNoErr;
}

FPath SpecialFolderPath(ConstPStr pseudoName) {
    if (!pseudoName) return nullptr;
    if (PStrCaseEqual(pseudoName, kTopVIName)) return gTopLevelVIPath;
    SpecialFolder *entry = FindSpecial(pseudoName);
    return entry ? entry->path : nullptr;
}

MgErr CtrlLibFromSetFolders(FPath path) {
    if (FPath configured = SpecialFolderPath(kCtrlLibName)) return FPathCpy(path, configured);
    FPath lib = SpecialFolderPath(kLibName);
    if (!lib) return mgErrFileNotFound;
    // The name is appended to the caller's copy, so the stored library folder stays as it was set.
    if (MgErr err = FPathCpy(path, lib)) return err;
    return FAppendName(path, kCtrlLibFolder);
}

bool PseudoPathFromSetFolders(FPath path) {
    uint8 first[256];
    if (!FIsAbsPath(path) || FPathComponent(path, 0, first) != mgNoErr) return false;
    FPath folder = SpecialFolderPath(first);
    if (!folder) return false;
    // The path relative to its own first component, added to the folder.
    FPath root = FMakePath(nullptr, kPathAbs, first, nullptr);
    FPath rel = FEmptyPath(nullptr);
    FPath real = FEmptyPath(nullptr);
    // With "<vilib>" set to /opt/vi, "<vilib>/a/b.vi" gives rel "a/b.vi" and real
    // "/opt/vi/a/b.vi". path is written last, so a failure in an earlier step leaves it unchanged.
    bool converted = root && rel && real && FRelPath(root, path, rel) == mgNoErr &&
                     FAddPath(folder, rel, real) == mgNoErr && FPathCpy(path, real) == mgNoErr;
    // folder is missing from this list because it still belongs to the special-folder table or to
    // gTopLevelVIPath.
    for (FPath p : {root, rel, real})
        if (p) FDisposePath(p);
    return converted;
}
