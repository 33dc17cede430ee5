// qbapp: makes a built application from the program and VI files. Usage:
//
//   qbapp -o <application> <program> [-t] <member file>...
//
// The program is the one the build makes, with its own resource file and
// trailer behind it. The application is the program's code followed by one
// resource file that holds the program's resources and a VI library of the
// member files (the 'ADir' directory and one compressed 'CPRF' member each,
// with the copies of its describing resources), then the 20-byte trailer
// {'APPB', 3, the program's reserved word, flags 1, offset of the resource
// file}. The same resource file thus serves as the application resource
// file and as the application's own VI library. A member is named by its
// file's last component; -t before a member marks it top-level (flag 0x10 in
// the directory), so that the launch opens it. Relative paths are taken from
// the working folder. A fault is named on standard error and the exit status
// is then 1; the application is written beside its old file and renamed over
// it, so a failure leaves no half-made file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "exec/virecbits.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup.h"
#include "platform/qbstring.h"
#include "tools/rsrc/rsrccompile.h"
#include "tools/toolfile.h"
#include "vilib/vilib_internal.h"
#include "vilib/vilibwrite.h"

namespace {

struct Member {
    std::string file;
    bool topLevel = false;
};

int Usage() {
    fprintf(stderr, "usage: qbapp -o <application> <program> [-t] <member file>...\n");
    return 2;
}

std::string BaseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path handle owned for one scope.
struct PathOwner {
    FPath p = nullptr;
    ~PathOwner() {
        if (p) FDisposePath(p);
    }
};

// A scratch file that is removed when the scope ends.
struct ScratchFile {
    std::string path;
    ~ScratchFile() {
        if (!path.empty()) unlink(path.c_str());
    }
};

// Splits the program into its code and its appended resource file, checking
// the trailer and the resource file's header.
bool SplitProgram(const std::vector<uint8> &program, const std::string &path, size_t *codeSize,
                  AppTrailer *trailer, std::string *error) {
    if (program.size() < sizeof(AppTrailer) + sizeof(RsrcFileHeader)) {
        *error = path + ": carries no resource file (too short)";
        return false;
    }
    memcpy(trailer, program.data() + program.size() - sizeof(AppTrailer), sizeof(AppTrailer));
    if (trailer->magic != kAppTrailerMagic || trailer->version != kAppTrailerVersion) {
        *error = path + ": carries no resource file (no application trailer)";
        return false;
    }
    uint64 at = trailer->rsrcOffset;
    uint64 end = program.size() - sizeof(AppTrailer);
    RsrcFileHeader h;
    if (at + sizeof h > end) {
        *error = path + ": its trailer points past the end of the file";
        return false;
    }
    memcpy(&h, program.data() + at, sizeof h);
    if (!RsrcHeaderValid(h) || uint64(h.dataOffset) + h.dataLength > end - at ||
        uint64(h.mapOffset) + h.mapLength > end - at) {
        *error = path + ": its trailer does not lead to a resource file";
        return false;
    }
    *codeSize = size_t(at);
    return true;
}

bool WriteBytes(const std::string &path, const void *bytes, size_t size, std::string *error) {
    FILE *f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(bytes, 1, size, f) == size;
    if (f && fclose(f) != 0) ok = false;
    if (!ok) *error = path + ": " + strerror(errno);
    return ok;
}

std::string ErrorText(const std::string &what, MgErr err) { return what + " (error " + std::to_string(err) + ")"; }

// Every resource of the open file ref, in its map's order, for the resource
// compiler's writer.
MgErr CollectResources(RsrcFileRefnum ref, std::vector<qbrc::Resource> *out) {
    int32 types = 0;
    MgErr err = RCountTypes(ref, &types);
    for (int32 t = 1; !err && t <= types; t++) {
        uint32 type = 0;
        int32 count = 0;
        if ((err = RGetIndType(ref, &type, t)) || (err = RCount(ref, type, &count))) break;
        for (int32 i = 1; !err && i <= count; i++) {
            UHandle h = nullptr;
            qbrc::Resource r;
            uint8 name[256] = {0};
            if ((err = RGetInd(ref, type, i, &h)) || (err = RGetInfo(h, &r.id, &r.type, name)) ||
                (err = RGetAttrs(h, &r.attributes)))
                break;
            r.attributes &= ~kRsrcAttrChanged;
            r.name.assign(reinterpret_cast<const char *>(name + 1), name[0]);
            r.data.assign(*h, *h + AZGetHandleSize(h));
            out->push_back(std::move(r));
        }
    }
    return err;
}

// Whether the file begins with the signature of a run-time menu file.
bool IsMenuFile(const std::string &path) {
    static const char kSignature[] = "\015Run-Time Menu";
    char head[sizeof kSignature - 1];
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool whole = fread(head, 1, sizeof head, f) == sizeof head;
    fclose(f);
    return whole && memcmp(head, kSignature, sizeof head) == 0;
}

// Adds the members as a VI library to the resource file at path: an empty
// directory, each member with its describing resources, then the top-level
// flag of the marked ones; then gives every resource of the file.
bool AddLibrary(const std::string &path, const std::vector<Member> &members, std::vector<qbrc::Resource> *all,
                std::string *error) {
    PathOwner rsrcPath;
    if (FTextToPath(path.data(), int32(path.size()), &rsrcPath.p) != mgNoErr) {
        *error = path + ": not a path";
        return false;
    }
    RsrcFileRefnum ref = kNoRsrcFile;
    if (MgErr err = ROpenFile(rsrcPath.p, kRsrcOpenReadWrite, &ref, nullptr, nullptr)) {
        *error = ErrorText("the program's resource file cannot be opened", err);
        return false;
    }
    MgErr err = mgNoErr;
    UHandle old = nullptr;
    if (RGet(ref, kVILibDirType, kVILibDirId, &old) == mgNoErr) {
        *error = "the program is a built application already (its resource file holds a VI library)";
        RCloseFile(ref);
        return false;
    }
    VILibDirHeader header{};
    header.magic = kVILibDirMagic;
    header.version = kVILibDirVersion;
    UHandle dir = AZNewHandle(int32(sizeof header));
    if (!dir) {
        err = mgErrMemFull;
        *error = ErrorText("no memory for the directory", err);
    } else {
        memcpy(*dir, &header, sizeof header);
        static const uint8 kNoName[1] = {0};
        if ((err = RAdd(dir, ref, kVILibDirType, kVILibDirId, kNoName))) {
            AZDisposeHandle(dir);
            *error = ErrorText("the directory cannot be added", err);
        }
    }
    for (size_t i = 0; !err && i < members.size(); i++) {
        const Member &m = members[i];
        std::string name = BaseName(m.file);
        uint8 pname[256];
        if (name.empty() || name.size() > 255) {
            *error = m.file + ": no member name";
            err = mgErrArg;
            break;
        }
        CToPStr(name.c_str(), pname);
        PathOwner file;
        if ((err = FTextToPath(m.file.data(), int32(m.file.size()), &file.p))) {
            *error = ErrorText(m.file + ": not a path", err);
            break;
        }
        // The member's kind is its file's resource type; a VI brings its
        // own version.
        RsrcFileRefnum member = kNoRsrcFile;
        uint32 kind = 0;
        int32 version = kVILibSystemFileVersion;
        if (IsMenuFile(m.file)) {
            // A run-time menu file that the application's VIs name.
            kind = kVILibKindMenu;
        } else if ((err = ROpenFile(file.p, kRsrcOpenReadOnly, &member, &kind, nullptr))) {
            *error = ErrorText(m.file + ": not a resource file", err);
            break;
        } else {
            if (kind == kRsrcKindQBIN && GetVIVersion(member, &version) != mgNoErr)
                version = kVILibSystemFileVersion;
            RCloseFile(member);
        }
        if (kind != kRsrcKindQBIN && kind != kRsrcKindQBCC && kind != kRsrcKindQBSB && kind != kVILibKindMenu) {
            *error = m.file + ": not a VI, control, external subroutine or run-time menu file";
            err = mgErrArg;
            break;
        }
        if (m.topLevel && kind != kRsrcKindQBIN) {
            *error = m.file + ": only a VI can be top-level";
            err = mgErrArg;
            break;
        }
        if (FileInArcRefNum(ref, pname, nullptr, nullptr, nullptr) == mgNoErr) {
            *error = m.file + ": a member named " + name + " is given twice";
            err = mgErrDupPath;
            break;
        }
        // The application's library has no palettes: it is never edited.
        if ((err = ArchiveAddFile(ref, file.p, pname, kind, version, nullptr, 1))) {
            *error = ErrorText(m.file + ": cannot be added", err);
            break;
        }
        if (m.topLevel) {
            int32 count = 0;
            if ((err = VILibGetDir(ref, &dir, &count))) {
                *error = ErrorText("the directory cannot be read back", err);
                break;
            }
            size_t at = VILibFindEntry(*dir, size_t(AZGetHandleSize(dir)), pname, nullptr);
            auto *e = reinterpret_cast<VILibDirEntry *>(*dir + at);
            e->flags = e->flags | kVILibTopLevel;
            if ((err = RChanged(dir))) {
                *error = ErrorText("the directory cannot be changed", err);
                break;
            }
        }
    }
    if (!err && (err = CollectResources(ref, all))) *error = ErrorText("the resources cannot be read back", err);
    RCloseFile(ref);
    return !err;
}

// Writes code + resource file + trailer in the place of the file at path.
bool WriteApplication(const std::string &path, const uint8 *code, size_t codeSize, const std::vector<uint8> &rsrc,
                      const AppTrailer &programTrailer, std::string *error) {
    if (uint64(codeSize) + rsrc.size() + sizeof(AppTrailer) > 0xFFFFFFFFu) {
        *error = path + ": too large for the trailer's 32-bit offset";
        return false;
    }
    AppTrailer trailer = programTrailer;
    trailer.flags = trailer.flags | kAppTrailerBoundFlag;
    trailer.rsrcOffset = uint32(codeSize);
    FReplacement r = nullptr;
    MgErr err = FReplaceBegin(path.c_str(), 0755, &r);
    if (!err) err = FMWrite(FReplaceFile(r), int32(codeSize), nullptr, code);
    if (!err) err = FMWrite(FReplaceFile(r), int32(rsrc.size()), nullptr, rsrc.data());
    if (!err) err = FMWrite(FReplaceFile(r), int32(sizeof trailer), nullptr, &trailer);
    if (err) {
        if (r) FReplaceAbandon(r);
        *error = ErrorText(path + ": cannot be written", err);
        return false;
    }
    if ((err = FReplaceCommit(r, nullptr))) {
        *error = ErrorText(path + ": cannot be written", err);
        return false;
    }
    // The replacement is made private; the application is a program.
    if (chmod(path.c_str(), 0755) != 0) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    return true;
}

int Build(const std::string &output, const std::string &programPath, const std::vector<Member> &members) {
    std::string error;
    std::vector<uint8> program;
    size_t codeSize = 0;
    AppTrailer trailer;
    if (!qbtool::ReadWholeFile(programPath, &program, &error) ||
        !SplitProgram(program, programPath, &codeSize, &trailer, &error)) {
        fprintf(stderr, "qbapp: %s\n", error.c_str());
        return 1;
    }
    // The program's resource file is copied out, the library added to the
    // copy through the resource manager, and the copy read back.
    ScratchFile scratch;
    scratch.path = output + ".rsrcXXXXXX";
    int fd = mkstemp(scratch.path.data());
    if (fd < 0) {
        fprintf(stderr, "qbapp: %s: %s\n", scratch.path.c_str(), strerror(errno));
        scratch.path.clear();
        return 1;
    }
    close(fd);
    // The file is laid out afresh by the resource compiler's writer, so that
    // the same input always gives the same bytes: the resource manager's own
    // writing leaves the words it keeps in memory in the map.
    std::vector<qbrc::Resource> resources;
    std::vector<uint8> rsrc;
    const auto *header = reinterpret_cast<const RsrcFileHeader *>(program.data() + codeSize);
    if (!WriteBytes(scratch.path, program.data() + codeSize, program.size() - codeSize - sizeof(AppTrailer),
                    &error) ||
        !AddLibrary(scratch.path, members, &resources, &error) ||
        !qbrc::BuildRsrcFile(resources, header->type, header->creator, &rsrc, &error) ||
        !WriteApplication(output, program.data(), codeSize, rsrc, trailer, &error)) {
        fprintf(stderr, "qbapp: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string output, program;
    std::vector<Member> members;
    bool top = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "-t") {
            if (program.empty()) return Usage();
            top = true;
        } else if (a.empty() || a[0] == '-') {
            return Usage();
        } else if (program.empty()) {
            program = a;
        } else {
            members.push_back({a, top});
            top = false;
        }
    }
    if (output.empty() || program.empty() || top) return Usage();
    // The resource manager takes absolute paths only: a relative one is
    // taken from the working folder here.
    for (std::string *path : {&output, &program}) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
        if (!ec) *path = absolute.string();
    }
    for (Member &m : members) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(m.file, ec);
        if (!ec) m.file = absolute.string();
    }

    // Handles, paths, files and resource files need the platform's managers
    // up to its cookie jars; the preference file is named empty, so none is
    // read.
    char name[] = "qbapp", pref[] = "-pref", none[] = "";
    char *platformArgs[] = {name, pref, none, nullptr};
    if (MgErr err = PlatformStartUp(3, platformArgs, PlatformLevel::cookies, nullptr, nullptr)) {
        fprintf(stderr, "qbapp: the platform did not start (error %d)\n", int(err));
        return 1;
    }
    int status = Build(output, program, members);
    CleanUpArchive();
    PlatformShutDown(nullptr, nullptr);
    return status;
}
