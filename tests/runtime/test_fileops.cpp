// The file and folder routines by path through their slots of the run-time
// routine table, in a scratch folder: move and copy targets, folders kept
// out of themselves, links in trees handled as links, deleting, listing
// folders and VI libraries, paths to and from component arrays, rights,
// information, volumes, special folders and date and time texts.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbtime.h"
#include "runtime/fileops.h"
#include "runtime/lstrstore.h"
#include "runtime/rtservices.h"
#include "tests/platform/socketfile.h"
#include "tests/runtime/rtslot.h"
#include "tests/runtime/strlist.h"
#include "tests/vilib/vilibtest.h"

// Each test fetches a routine by name with RTSlot, using a function type that spells out its
// arguments, calls it on handles the test made, and checks the error code, the outputs and, where
// files are involved, the state of the disk. FileOpsTest gives a scratch folder and helpers to
// fill it, and ListFolderTest adds a wrapper around the listing call. The helpers at the top turn
// results into plain strings and numbers. Many outputs start with stale values, so that a routine
// which leaves them unwritten fails the test.
QB_PLATFORM_TESTS(cookies);

namespace {

using NewFolderFn = MgErr(FPath, LStrHandle, const int16 *);
using AccessRightsFn = MgErr(FPath, LStrHandle, LStrHandle, const int16 *, LStrHandle, LStrHandle, int16 *);
using TypeAndCreatorFn = MgErr(FPath, LStrHandle, LStrHandle, LStrHandle, LStrHandle);
using InfoFn = MgErr(FPath, uint8 *, int32 *, uint32 *);
using VolumeInfoFn = MgErr(FPath, float64 *, float64 *, float64 *);
using MoveFn = MgErr(FPath, FPath, FPath);
using DeleteFn = MgErr(FPath);
using ListFolderFn = MgErr(FPath, LStrHandle, UHandle, int32, UHandle, UHandle);
using BuildPathFn = MgErr(FPath, UHandle, ConstTDPtr, FPath);
using StripPathFn = MgErr(FPath, FPath, LStrHandle);
using PathTypeFn = MgErr(FPath, int16 *);
using ArrToPathFn = MgErr(UHandle, uint8, FPath);
using ArrToPathWordFn = MgErr(UHandle, int32, FPath);
using PathToArrFn = MgErr(FPath, uint8 *, UHandle);
using PathToArrWordFn = MgErr(FPath, int32 *, UHandle);
using FolderFn = MgErr(FPath);
using VIPathFn = MgErr(FPath, FPath);
using TimeTextFn = LStrHandle(LStrHandle, uint32, int32);

// The text of a path, "<not a path>" for the not-a-path value.
std::string Text(FPath p) {
    // GetPath takes the address of a slot and not the handle itself, hence the local. It is called
    // only when FIsAPath accepts p, so a failed output can be compared as an ordinary string.
    HandleSlot slot = reinterpret_cast<UHandle>(p);
    return FIsAPath(p) ? GetPath(&slot) : "<not a path>";
}

// A path handle holding the not-a-path value, for outputs.
struct OutPath : PathGuard {
    // The output already reads "<not a path>" before the call. A test that must see the routine
    // itself write that value first turns the output into an empty path with FEmptyPath.
    OutPath() : PathGuard(FNotAPath(nullptr)) {}
};

// readlink returns a length and writes no terminating zero, so the string is built from n. A path
// that is missing or is no link gives an empty string, and a target longer than the buffer is cut.
std::string LinkText(const std::string &path) {
    char buf[1024];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

// lstat looks at the link itself. With stat, a link to a folder would report the folder and a
// dangling link would report nothing.
bool IsLinkAt(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Because of lstat a dangling link counts as existing, so the tests can tell a link that was
// removed from one whose target is gone.
bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// This one follows links. The mask drops the file type and keeps the permission, set-id and sticky
// bits; -1 stands for a failed stat and cannot equal a masked mode.
int32 ModeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int32(st.st_mode & 07777) : -1;
}

std::string Contents(const std::string &path) {
    Bytes b = ReadFileBytes(path);
    return std::string(b.begin(), b.end());
}

// GoogleTest builds a new fixture object for each test, so names such as "a" or "d" can be used
// again in several tests without meeting each other.
class FileOpsTest : public ::testing::Test {
protected:
    ScratchDir fDir;

    std::string At(const std::string &name) const { return fDir / name; }
    void File(const std::string &name, const std::string &text = "data") {
        // The bytes are written without a terminating zero, so the file size equals the text
        // length: "twelve bytes" gives 12, which the information test relies on.
        WriteFileBytes(At(name), Bytes(text.begin(), text.end()));
    }
    // The umask can take bits away from mode, so a test that needs exact bits sets them with
    // chmod. A failed ASSERT here leaves only this helper, and the test runs on.
    void Folder(const std::string &name, int mode = 0755) { ASSERT_EQ(mkdir(At(name).c_str(), mode), 0) << name; }
    // The target text is stored as given and need not exist. A relative target is resolved from
    // the folder holding the link, not from the scratch folder.
    void Link(const std::string &name, const std::string &target) {
        ASSERT_EQ(symlink(target.c_str(), At(name).c_str()), 0) << name;
    }
};

// ---- Move and copy ----

TEST_F(FileOpsTest, MoveAndCopyPickTheirTarget) {
    // A null result marks a target that must be refused. Otherwise result can differ from target:
    // for "f", an existing folder, the file keeps its name and ends up as f/a.
    struct Case {
        const char *target;
        MgErr err;
        const char *result;  // where the file ends up, relative to the scratch folder
    } cases[] = {
        {"f", mgNoErr, "f/a"},                // into an existing folder
        {"renamed", mgNoErr, "renamed"},      // a new name beside it
        {"b", mgErrDupPath, nullptr},         // an existing file
        {"f2", mgErrDupPath, nullptr},        // a folder that already holds an a
        {"a", mgErrDupPath, nullptr},         // itself
        {"missing/x", mgErrFileNotFound, nullptr},
        {"b/x", mgErrArg, nullptr},           // the folder to hold it is a file
        {"b/x/y", mgErrFileIO, nullptr},      // no folder to hold it, below a file: the system's answer
    };
    for (const char *name : {"FPMove", "FPCopy"}) {
        auto *f = RTSlot<MoveFn>(name);
        ASSERT_NE(f, nullptr);
        const bool copy = std::string(name) == "FPCopy";
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " to " + c.target);
            // The whole set is built anew for each case, because a successful move takes "a" away
            // and a successful call leaves a new file behind.
            File("a", "alpha");
            File("b", "beta");
            Folder("f");
            Folder("f2");
            File("f2/a", "other");
            PathGuard from(At("a")), to(At(c.target));
            OutPath final;
            EXPECT_EQ(f(from, to, final), c.err);
            if (c.result) {
                // The routine reports where the file really went, so for target "f" the output is
                // f/a and not the path passed in.
                EXPECT_EQ(Text(final), At(c.result));
                EXPECT_EQ(Contents(At(c.result)), "alpha");
                // One check serves both routines: after a copy the source must still be there,
                // after a move it must be gone.
                EXPECT_EQ(Exists(At("a")), copy);
            } else {
                EXPECT_EQ(Text(final), "<not a path>");
                // A refused call must leave the source and both files it could have overwritten
                // with their own contents. The three differ in text, so an overwrite would show.
                EXPECT_EQ(Contents(At("a")), "alpha");
                EXPECT_EQ(Contents(At("b")), "beta");
                EXPECT_EQ(Contents(At("f2/a")), "other");
            }
            // The names are removed whether or not this case left them there: "a" is gone after a
            // move, and "renamed" exists only after the second case. Leftovers would make the
            // mkdir in Folder fail in the next round.
            ScratchDir::Remove(At("a"));
            ScratchDir::Remove(At("b"));
            ScratchDir::Remove(At("f"));
            ScratchDir::Remove(At("f2"));
            ScratchDir::Remove(At("renamed"));
        }
        // A path that is none, and a source that is missing.
        PathGuard bad(FNotAPath(nullptr)), missing(At("nothing")), to(At("x"));
        OutPath final;
        EXPECT_EQ(f(bad, to, final), mgErrArg);
        // The output path is optional: with a null one the call still gets as far as finding the
        // source missing.
        EXPECT_EQ(f(missing, to, nullptr), mgErrFileNotFound);
    }
}

// A folder moved or copied into itself or below itself, also by way of a
// link to it, gives 1 and nothing is made or moved.
TEST_F(FileOpsTest, FolderNeverGoesIntoItself) {
    Folder("d");
    Folder("d/sub");
    File("d/sub/f", "x");
    // The alias lies beside d, so "alias/new" does not look like a path below d when the texts are
    // compared. Only a check that resolves the link finds that it leads back into d.
    Link("alias", At("d"));
    // This records the names in the scratch folder itself, so entries deeper in the tree are
    // looked for separately below.
    const std::vector<std::string> before = fDir.Names();
    for (const char *name : {"FPMove", "FPCopy"}) {
        auto *f = RTSlot<MoveFn>(name);
        ASSERT_NE(f, nullptr);
        for (const char *target : {"d/sub/new", "d/sub", "d", "alias/new", "alias/sub"}) {
            SCOPED_TRACE(std::string(name) + " to " + target);
            PathGuard from(At("d")), to(At(target));
            OutPath final;
            EXPECT_EQ(f(from, to, final), mgErrArg);
            EXPECT_EQ(Text(final), "<not a path>");
            EXPECT_EQ(fDir.Names(), before);
            EXPECT_FALSE(Exists(At("d/sub/new")));
            // "d/sub" and "d" exist as folders, so a call that went ahead would put the source
            // inside them under its own name, as d/sub/d or d/d.
            EXPECT_FALSE(Exists(At("d/sub/d")));
            EXPECT_FALSE(Exists(At("d/d")));
            EXPECT_EQ(Contents(At("d/sub/f")), "x");
        }
    }
}

// The links inside a tree stay links with their text in the copy and after
// the move, and what they point to is neither copied nor touched.
TEST_F(FileOpsTest, TreesCarryTheirLinksAsLinks) {
    Folder("outside");
    File("outside/keep", "kept");
    Folder("d");
    File("d/f", "file");
    Folder("d/s");
    File("d/s/g", "deep");
    // The mode is set only after g is written, since an ordinary user cannot add entries to a 0555
    // folder. A copy meets the same limit: it has to fill the new folder before giving it this
    // mode.
    ASSERT_EQ(chmod(At("d/s").c_str(), 0555), 0);  // a read-only folder is copied all the same
    Link("d/ld", At("outside"));
    // This relative link leads to outside/keep from c and m as well as from d, because all three
    // lie directly in the scratch folder. The text is compared all the same, so that a rewritten
    // link would be noticed.
    Link("d/lf", "../outside/keep");
    Link("d/dangling", At("nowhere"));

    auto *copy = RTSlot<MoveFn>("FPCopy");
    auto *move = RTSlot<MoveFn>("FPMove");
    ASSERT_TRUE(copy && move);
    // Run on the copy, on the source after the copy, and on the moved tree, so all three must hold
    // the same contents, modes and link texts.
    auto checkTree = [&](const std::string &root) {
        SCOPED_TRACE(root);
        EXPECT_EQ(Contents(At(root + "/f")), "file");
        EXPECT_EQ(Contents(At(root + "/s/g")), "deep");
        EXPECT_EQ(ModeOf(At(root + "/s")), 0555);
        for (const char *link : {"ld", "lf", "dangling"}) EXPECT_TRUE(IsLinkAt(At(root + "/" + link))) << link;
        EXPECT_EQ(LinkText(At(root + "/ld")), At("outside"));
        EXPECT_EQ(LinkText(At(root + "/lf")), "../outside/keep");
    };
    {
        // The copy comes first because the move below takes d away. Checking d afterwards shows
        // that copying left the source as it was.
        PathGuard from(At("d")), to(At("c"));
        OutPath final;
        ASSERT_EQ(copy(from, to, final), mgNoErr);
        EXPECT_EQ(Text(final), At("c"));
        checkTree("c");
        checkTree("d");
    }
    {
        PathGuard from(At("d")), to(At("m"));
        ASSERT_EQ(move(from, to, nullptr), mgNoErr);
        EXPECT_FALSE(Exists(At("d")));
        checkTree("m");
    }
    EXPECT_EQ(Contents(At("outside/keep")), "kept");
    // The exact list also shows that neither call left a temporary entry beside its target.
    EXPECT_EQ(fDir.Names(), (std::vector<std::string>{"c", "m", "outside"}));

    // A link to a folder given itself goes as the link.
    Link("top", At("outside"));
    PathGuard from(At("top")), to(At("moved")), copied(At("copied"));
    // The copy again has to come before the move, which removes "top". Had either call followed
    // the link, "moved" or "copied" would be a real folder and IsLinkAt would fail.
    ASSERT_EQ(copy(from, copied, nullptr), mgNoErr);
    ASSERT_EQ(move(from, to, nullptr), mgNoErr);
    EXPECT_FALSE(Exists(At("top")));
    EXPECT_TRUE(IsLinkAt(At("moved")));
    EXPECT_TRUE(IsLinkAt(At("copied")));
    EXPECT_EQ(LinkText(At("moved")), At("outside"));
    EXPECT_EQ(Contents(At("outside/keep")), "kept");
}

// A tree holding a FIFO or a socket is copied up to that entry, which ends
// the copy with 6 without being waited on; so does a device given itself.
// What came before it stays copied.
TEST_F(FileOpsTest, ATreeCopyStopsAtWhatIsNoFileWithoutWaiting) {
    auto *copy = RTSlot<MoveFn>("FPCopy");
    ASSERT_NE(copy, nullptr);
    Folder("withfifo");
    File("withfifo/a");
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does.
    ASSERT_EQ(mkfifo(At("withfifo/pipe").c_str(), 0600), 0);
    Folder("withsocket");
    File("withsocket/a");
    SocketFile sock;
    ASSERT_TRUE(sock.Bind(At("withsocket/sock")));
    const struct {
        std::string source, target, refused;  // refused: the entry the copy stops at
    } cases[] = {
        {At("withfifo"), At("fifocopy"), "pipe"},
        {At("withsocket"), At("socketcopy"), "sock"},
        {"/dev/null", At("devcopy"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        PathGuard from(c.source), to(c.target);
        OutPath final;
        // The copy runs inside a helper that is given the FIFO's path and the source as a label,
        // so that a copy stuck on opening the pipe need not hang the test. The copy's own error
        // code comes back through it.
        EXPECT_EQ(EndsWithinTenSeconds(At("withfifo/pipe"), c.source, [&] { return copy(from, to, final); }),
                  mgErrFileIO);
        EXPECT_EQ(Text(final), "<not a path>");
        // An empty name marks the source that is no tree. There is nothing to copy before the
        // refusal, so the target must not exist at all.
        if (c.refused.empty()) {
            EXPECT_FALSE(Exists(c.target));
            continue;
        }
        // This relies on "a" being handled before "pipe" or "sock", which it precedes by name.
        EXPECT_EQ(Contents(c.target + "/a"), "data");
        EXPECT_FALSE(Exists(c.target + "/" + c.refused));
    }
}

// ---- Delete ----

TEST_F(FileOpsTest, DeleteTakesFilesLinksAndEmptyFoldersOnly) {
    auto *del = RTSlot<DeleteFn>("FPDelete");
    ASSERT_NE(del, nullptr);
    Folder("full");
    File("full/f");
    Folder("empty");
    File("file");
    Folder("target");
    File("target/keep", "kept");
    // The link leads to a folder that is not empty. Deleting it must succeed, which shows that the
    // link is removed and its target is neither judged nor emptied.
    Link("link", At("target"));
    struct Case {
        const char *name;
        MgErr err;
        bool gone;
    } cases[] = {
        {"full", mgErrFileIO, false}, {"empty", mgNoErr, true}, {"file", mgNoErr, true},
        {"link", mgNoErr, true},      {"missing", mgErrFileNotFound, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PathGuard p(At(c.name));
        EXPECT_EQ(del(p), c.err);
        // "missing" is marked as gone although its deletion fails, since it never existed. Exists
        // uses lstat, so for "link" the link itself is looked up.
        EXPECT_EQ(Exists(At(c.name)), !c.gone);
    }
    EXPECT_EQ(Contents(At("full/f")), "data");
    EXPECT_EQ(Contents(At("target/keep")), "kept");
    PathGuard bad(FNotAPath(nullptr));
    EXPECT_EQ(del(bad), mgErrArg);
}

// ---- Listing ----

class ListFolderTest : public FileOpsTest {
protected:
    // Fetched while the fixture is built, where no ASSERT can stop the test, so each test checks
    // it for null before calling List.
    ListFolderFn *fList = RTSlot<ListFolderFn>("FPListFolder");

    // Lists path into fresh arrays (or none) holding stale strings first.
    MgErr List(const std::string &path, const char *pattern, std::vector<std::string> *files,
               std::vector<std::string> *folders, UHandle tdBase = nullptr) {
        // Five stale strings are more than any listing here returns, so an array that is filled
        // but not shortened would show leftovers.
        StrList fileList({"stale one", "stale two", "stale three", "four", "five"});
        StrList folderList({"stale"});
        PathGuard p(path);
        // Kept in a pointer so that "no pattern" can be passed as a null handle, while a real
        // pattern string lives until the call has returned.
        std::unique_ptr<Str> pat(pattern ? new Str(pattern) : nullptr);
        MgErr err = fList(p, pat ? pat->h : nullptr, tdBase, 0, files ? fileList.h : nullptr,
                          folders ? folderList.h : nullptr);
        // The arrays are read back whatever the error was, which lets callers check that a failed
        // listing emptied them.
        if (files) *files = fileList.Texts();
        if (folders) *folders = folderList.Texts();
        return err;
    }
};

TEST_F(ListFolderTest, SplitsFilesAndFoldersByPattern) {
    ASSERT_NE(fList, nullptr);
    File("b.txt");
    File("a.txt");
    File("c.vi");
    File(".hidden.txt");
    Folder("sub.txt");
    Folder("other");
    Link("linked", At("other"));
    typedef std::vector<std::string> Names;
    // The pattern filters folders as well as files, "*" also matches a leading dot, and a link to
    // a folder is listed among the folders. The names are expected sorted, with "." before the
    // letters.
    struct Case {
        const char *pattern;
        Names files, folders;
    } cases[] = {
        {nullptr, {".hidden.txt", "a.txt", "b.txt", "c.vi"}, {"linked", "other", "sub.txt"}},
        {"*.txt", {".hidden.txt", "a.txt", "b.txt"}, {"sub.txt"}},
        {"?.vi", {"c.vi"}, {}},
        {"nothing*", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern ? c.pattern : "<none>");
        Names files, folders;
        ASSERT_EQ(List(fDir.path, c.pattern, &files, &folders), mgNoErr);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(folders, c.folders);
    }
    // Either list may be left out.
    Names folders;
    ASSERT_EQ(List(fDir.path, nullptr, nullptr, &folders), mgNoErr);
    EXPECT_EQ(folders, (Names{"linked", "other", "sub.txt"}));
    // Failures leave both lists empty.
    Names files;
    EXPECT_EQ(List(At("missing"), nullptr, &files, &folders), mgErrFileNotFound);
    EXPECT_TRUE(files.empty() && folders.empty());
    files = folders = {"x"};
    // The file exists but its contents are just "data", so it cannot be read as a library. Only
    // failure is required here, not a particular code.
    EXPECT_NE(List(At("c.vi"), nullptr, &files, &folders), mgNoErr);  // a file but no library
    EXPECT_TRUE(files.empty() && folders.empty());
}

TEST_F(ListFolderTest, ListsTheMembersOfAVILibraryAsFiles) {
    ASSERT_NE(fList, nullptr);
    Bytes member = MakeMemberFile(At("member.tmp"), kRsrcKindQBIN);
    ASSERT_EQ(WriteLibrary(At("tools.vpk"), {{"Zeta.vi", kRsrcKindQBIN, kVILibTopLevel, member},
                                             {"alpha.vi", kRsrcKindQBIN, 0, member},
                                             {"Beta.ctl", kRsrcKindQBIN, 0, member}}),
              mgNoErr);
    std::vector<std::string> files, folders;
    ASSERT_EQ(List(At("tools.vpk"), nullptr, &files, &folders), mgNoErr);
    // The order is by character code and not by the order of writing: "B" and "Z" come before the
    // lowercase "a", so alpha.vi is last.
    EXPECT_EQ(files, (std::vector<std::string>{"Beta.ctl", "Zeta.vi", "alpha.vi"}));
    EXPECT_TRUE(folders.empty());
    ASSERT_EQ(List(At("tools.vpk"), "*.vi", &files, nullptr), mgNoErr);
    EXPECT_EQ(files, (std::vector<std::string>{"Zeta.vi", "alpha.vi"}));
    CleanUpArchive();
}

// The datalog filter keeps files that are datalogs of the type only, never
// opens a FIFO (which would block the listing), and leaves folders listed.
TEST_F(ListFolderTest, DatalogFilterPassesOverFIFOs) {
    ASSERT_NE(fList, nullptr);
    File("plain.log", "not a datalog");
    Folder("logs");
    ASSERT_EQ(mkfifo(At("pipe.log").c_str(), 0600), 0);
    Bytes refTD = TD("refnum(1, {i32, dbl})");
    // The filter type is passed as a handle, so the descriptor bytes are copied into one of
    // exactly their size. The test owns it and disposes of it after the call.
    UHandle tdBase = DSNewHandle(int32(refTD.size()));
    ASSERT_NE(tdBase, nullptr);
    memcpy(*tdBase, refTD.data(), refTD.size());
    std::vector<std::string> files, folders;
    ASSERT_EQ(List(fDir.path, nullptr, &files, &folders, tdBase), mgNoErr);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(folders, (std::vector<std::string>{"logs"}));
    DSDisposeHandle(tdBase);
}

// ---- Paths ----

TEST(FilePaths, ArrayToPath) {
    auto *toPath = RTSlot<ArrToPathFn>("FPArrToPath");
    auto *toPathWord = RTSlot<ArrToPathWordFn>("FArrToPath");
    ASSERT_TRUE(toPath && toPathWord);
    // An empty string cancels the component before it: {"a", "", "b"} gives b. With nothing left
    // to cancel, a relative path keeps it as a step up, so {"a", "", "", "c"} gives {"", "c"}. An
    // absolute path has nowhere to go up to, so {"vol", "", ""} is refused. No items at all give a
    // valid absolute path without components.
    struct Case {
        std::vector<std::string> items;
        uint8 relative;
        MgErr err;
        int32 type;  // of the result
        std::vector<std::string> comps;
    } cases[] = {
        {{"a", "", "b"}, 1, mgNoErr, kPathRel, {"b"}},
        {{"", ""}, 1, mgNoErr, kPathRel, {"", ""}},
        {{"a", "", "", "c"}, 1, mgNoErr, kPathRel, {"", "c"}},
        {{"vol", "x", "y", ""}, 0, mgNoErr, kPathAbs, {"vol", "x"}},
        {{}, 0, mgNoErr, kPathAbs, {}},
        {{"vol", "", ""}, 0, mgErrArg, kPathNotAPath, {}},
        {{"", "a"}, 0, mgErrArg, kPathNotAPath, {}},
    };
    for (const Case &c : cases) {
        for (bool word : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.items.size() << " items, word " << word);
            StrList list(c.items);
            OutPath out;
            // Starting from a valid path makes the type check meaningful in the failing cases: the
            // routine itself has to write not-a-path.
            ASSERT_EQ(FEmptyPath(out), out.p);
            // The word form gets 0x100 for "relative". Its low byte is zero, so a routine that
            // looked at only one byte of the flag would take the path as absolute.
            EXPECT_EQ(word ? toPathWord(list.h, c.relative ? 0x100 : 0, out) : toPath(list.h, c.relative, out), c.err);
            int32 type = -1;
            FGetPathType(out, &type);
            EXPECT_EQ(type, c.type);
            if (c.err) continue;
            std::vector<std::string> comps;
            // A component comes as a length byte followed by up to 255 characters, which 256 bytes
            // just hold.
            uint8 name[256];
            for (int32 i = 0; i < FDepth(out); i++) {
                ASSERT_EQ(FPathComponent(out, i, name), mgNoErr);
                comps.push_back(PStrText(name));
            }
            EXPECT_EQ(comps, c.comps);
        }
    }
    // A string of negative length is refused.
    StrList list({"a", "b"});
    StoreI32(*StrArrayElement(list.h, 1), -1);
    OutPath out;
    EXPECT_EQ(toPath(list.h, 1, out), mgErrArg);
    EXPECT_EQ(Text(out), "<not a path>");
    // The true length of "b" is put back before the list goes out of scope, so nothing later meets
    // the negative one.
    StoreI32(*StrArrayElement(list.h, 1), 1);
}

// Paths taken apart and built again, component by component and by name.
TEST(FilePaths, SplitAndBuildRoundTrips) {
    auto *toArr = RTSlot<PathToArrFn>("FPPathToArr");
    auto *toArrWord = RTSlot<PathToArrWordFn>("FPathToArr");
    auto *toPath = RTSlot<ArrToPathFn>("FPArrToPath");
    auto *strip = RTSlot<StripPathFn>("FPStripPath");
    auto *build = RTSlot<BuildPathFn>("FPBuildPath");
    ASSERT_TRUE(toArr && toArrWord && toPath && strip && build);
    const Bytes stringTD = TD("string"), pathTD = TD("path");
    for (const char *text : {"/a/b/c", "/vol", "rel/x", "..", "../../up/x"}) {
        SCOPED_TRACE(text);
        PathGuard p{std::string(text)};
        // Into an array holding more, longer strings than needed, and back.
        StrList list({"a long stale string", "b", "c", "d", "e", "f"});
        // 9 is neither of the two expected values, so a flag that was not written cannot pass.
        uint8 relative = 9;
        ASSERT_EQ(toArr(p, &relative, list.h), mgNoErr);
        EXPECT_EQ(relative, text[0] == '/' ? 0 : 1);
        EXPECT_EQ(int32(list.Texts().size()), FDepth(p));
        int32 relWord = 9;
        // The same array is filled a second time, so the path built back below comes from what the
        // word form wrote.
        ASSERT_EQ(toArrWord(p, &relWord, list.h), mgNoErr);
        EXPECT_EQ(relWord, relative);
        OutPath back;
        ASSERT_EQ(toPath(list.h, relative, back), mgNoErr);
        EXPECT_EQ(FPathCmp(back, p), 0) << Text(back);
        // Less its name and with the name again.
        if (FDepth(p) == 0 || text[0] != '/') continue;
        OutPath folder;
        Str name("stale");
        ASSERT_EQ(strip(p, folder, name.h), mgNoErr);
        HandleSlot nameSlot = reinterpret_cast<UHandle>(name.h);
        OutPath rebuilt;
        // The name is passed as an untyped handle, and the descriptor tells the routine how to
        // read it. For "/vol" the stripped folder has no components, and the build must still give
        // /vol.
        ASSERT_EQ(build(folder, nameSlot, stringTD.data(), rebuilt), mgNoErr);
        EXPECT_EQ(FPathCmp(rebuilt, p), 0) << Text(rebuilt);
    }
    // Building from nothing, from a relative path and with names that fail.
    Str a("a"), abs("/abs"), empty(""), sub("p/q");
    PathGuard base{std::string("/x/y")}, relName{std::string("r/s")};
    // A null base stands for the root, so "a" gives /a. A name may bring several components, as
    // p/q does, and an empty one gives the base unchanged, but an absolute name is refused. The
    // last case passes the handle of the first with another descriptor and fails, so the
    // descriptor decides and not the handle.
    struct Case {
        FPath base;
        UHandle name;
        ConstTDPtr td;
        MgErr err;
        std::string result;
    } cases[] = {
        {nullptr, reinterpret_cast<UHandle>(a.h), stringTD.data(), mgNoErr, "/a"},
        {base, reinterpret_cast<UHandle>(sub.h), stringTD.data(), mgNoErr, "/x/y/p/q"},
        {base, reinterpret_cast<UHandle>(relName.p), pathTD.data(), mgNoErr, "/x/y/r/s"},
        {base, reinterpret_cast<UHandle>(empty.h), stringTD.data(), mgNoErr, "/x/y"},
        {base, reinterpret_cast<UHandle>(abs.h), stringTD.data(), mgErrArg, "<not a path>"},
        {base, reinterpret_cast<UHandle>(a.h), gTDTable[3], mgErrArg, "<not a path>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        OutPath out;
        ASSERT_EQ(FEmptyPath(out), out.p);
        EXPECT_EQ(build(c.base, c.name, c.td, out), c.err);
        EXPECT_EQ(Text(out), c.result);
    }
    // A path without components, or a missing output, cannot be stripped.
    PathGuard root(FEmptyPath(nullptr));
    OutPath folder;
    ASSERT_EQ(FEmptyPath(folder), folder.p);
    Str name("stale");
    EXPECT_EQ(strip(root, folder, name.h), mgErrArg);
    EXPECT_EQ(Text(folder), "<not a path>");
    EXPECT_EQ(name.text(), "");
    // The name output is required, unlike the optional outputs of move and copy.
    EXPECT_EQ(strip(base, folder, nullptr), mgErrArg);
    // An invalid path gives no components and no relative flag.
    PathGuard bad(FNotAPath(nullptr));
    StrList list({"x"});
    // Set to 1 so that the 0 expected after the failure must have been written by the call.
    uint8 relative = 1;
    EXPECT_EQ(toArr(bad, &relative, list.h), mgErrArg);
    EXPECT_EQ(relative, 0);
    EXPECT_TRUE(list.Texts().empty());
}

TEST(FilePaths, PathType) {
    auto *type = RTSlot<PathTypeFn>("FPPathType");
    ASSERT_NE(type, nullptr);
    PathGuard abs{std::string("/a")}, rel{std::string("a")}, none(FNotAPath(nullptr));
    // Not-a-path is a valid question with the answer 2. A null handle is an error, yet the type is
    // still stored as 2, so a caller that ignores the error reads "not a path".
    struct Case {
        FPath p;
        MgErr err;
        int16 type;
    } cases[] = {{abs, mgNoErr, 0}, {rel, mgNoErr, 1}, {none, mgNoErr, 2}, {nullptr, mgErrArg, 2}};
    for (const Case &c : cases) {
        int16 t = -1;
        EXPECT_EQ(type(c.p, &t), c.err);
        EXPECT_EQ(t, c.type);
    }
}

// ---- Rights and information ----

std::string MyUser() {
    // New files belong to the effective user, so that id is looked up. An id without an entry in
    // the user database is compared as its number.
    struct passwd *pw = getpwuid(geteuid());
    return pw ? pw->pw_name : std::to_string(geteuid());
}
std::string MyGroup() {
    struct group *gr = getgrgid(getegid());
    return gr ? gr->gr_name : std::to_string(getegid());
}

TEST_F(FileOpsTest, NewFolderAndAccessRights) {
    auto *newFolder = RTSlot<NewFolderFn>("FPNewFolder");
    auto *rights = RTSlot<AccessRightsFn>("FPAccessRights");
    ASSERT_TRUE(newFolder && rights);
    const int16 bits = 0750;
    // The process's own group is used because an ordinary user may give files only to groups they
    // belong to.
    Str group(MyGroup());
    PathGuard given(At("given")), plain(At("plain"));
    ASSERT_EQ(newFolder(given, group.h, &bits), mgNoErr);
    EXPECT_EQ(ModeOf(At("given")), 0750);
    ASSERT_EQ(newFolder(plain, nullptr, nullptr), mgNoErr);
    // Without given bits the mode must be what FGetDefPerm makes of 0777, not plain 0777.
    EXPECT_EQ(ModeOf(At("plain")), FGetDefPerm(0777));
    EXPECT_EQ(newFolder(plain, nullptr, nullptr), mgErrDupPath);
    // A group of negative length makes nothing.
    Str bad("x");
    (*bad.h)->cnt = -1;
    PathGuard never(At("never"));
    EXPECT_EQ(newFolder(never, bad.h, nullptr), mgErrArg);
    EXPECT_FALSE(Exists(At("never")));
    (*bad.h)->cnt = 1;

    // Rights read back, after setting the bits; failures empty the outputs.
    File("f");
    PathGuard f(At("f"));
    Str owner("stale"), grp("stale");
    int16 out = -1;
    const int16 set = 0640;
    // Null inputs leave the owner and group as they are. The outputs are read after the change, so
    // out must show the new 0640 and not the mode the file was made with.
    ASSERT_EQ(rights(f, nullptr, nullptr, &set, owner.h, grp.h, &out), mgNoErr);
    EXPECT_EQ(out, 0640);
    EXPECT_EQ(ModeOf(At("f")), 0640);
    EXPECT_EQ(owner.text(), MyUser());
    EXPECT_EQ(grp.text(), MyGroup());
    // Now only the group is set. The bits are left out, so the 0640 from the call before must
    // survive, and the owner and group outputs may be null.
    ASSERT_EQ(rights(f, nullptr, group.h, nullptr, nullptr, nullptr, &out), mgNoErr);
    EXPECT_EQ(out, 0640);
    PathGuard missing(At("missing"));
    EXPECT_EQ(rights(missing, nullptr, nullptr, nullptr, owner.h, grp.h, &out), mgErrFileNotFound);
    EXPECT_EQ(owner.text(), "");
    EXPECT_EQ(grp.text(), "");
    EXPECT_EQ(out, 0);
}

TEST_F(FileOpsTest, TypeCreatorAndInfo) {
    auto *tc = RTSlot<TypeAndCreatorFn>("FPTypeAndCreator");
    auto *info = RTSlot<InfoFn>("FPFileOrFolderInfo");
    ASSERT_TRUE(tc && info);
    File("f", "twelve bytes");
    Folder("d");
    File("d/1");
    File("d/2");
    PathGuard f(At("f")), d(At("d")), missing(At("missing"));
    // The two codes tell the checks apart: a four-character type is well formed but cannot be set
    // here, giving mgErrNotEnabled, while a three-character one is refused as an argument.
    Str type("stale"), creator("stale"), four("TEXT"), three("TXT");
    ASSERT_EQ(tc(f, nullptr, nullptr, type.h, creator.h), mgNoErr);
    EXPECT_EQ(type.text(), "????");
    EXPECT_EQ(creator.text(), "????");
    EXPECT_EQ(tc(f, four.h, nullptr, type.h, creator.h), mgErrNotEnabled);
    EXPECT_EQ(type.text(), "");
    EXPECT_EQ(tc(f, nullptr, three.h, type.h, nullptr), mgErrArg);

    struct stat st;
    ASSERT_EQ(stat(At("f").c_str(), &st), 0);
    uint8 isFolder = 9;
    int32 size = -1;
    uint32 date = 0;
    ASSERT_EQ(info(f, &isFolder, &size, &date), mgNoErr);
    EXPECT_EQ(isFolder, 0);
    EXPECT_EQ(size, 12);
    // The sum is formed in 64 bits and then kept as unsigned 32 bits: a file time of 1700000000
    // gives 3782844800, too large for int32 but within uint32.
    EXPECT_EQ(date, uint32(int64(st.st_mtime) + 2082844800));
    ASSERT_EQ(info(d, &isFolder, &size, nullptr), mgNoErr);
    EXPECT_EQ(isFolder, 1);
    // For a folder the size is the number of its entries, here 1 and 2, and not a count of bytes.
    EXPECT_EQ(size, 2);
    EXPECT_EQ(info(missing, &isFolder, &size, &date), mgErrFileNotFound);
    EXPECT_EQ(isFolder, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(date, 0u);
}

TEST_F(FileOpsTest, VolumeInfo) {
    auto *vol = RTSlot<VolumeInfoFn>("FPVolumeInfo");
    ASSERT_NE(vol, nullptr);
    // The path is both input and output: the routine overwrites it with the mount point, so the
    // comparison below needs a second, untouched path.
    PathGuard p(fDir.path);
    float64 total = 0, used = 0, freeBytes = 0;
    ASSERT_EQ(vol(p, &total, &used, &freeBytes), mgNoErr);
    EXPECT_GT(total, 0.0);
    // Exact equality of floating-point values holds because the used space is expected to be this
    // very difference, not a separately measured figure.
    EXPECT_EQ(used, total - freeBytes);
    // The path became the mount point: an ancestor of the folder, or it.
    PathGuard folder(fDir.path);
    EXPECT_TRUE(FIsAbsPath(p));
    const int32 cmp = FPathCmp(p, folder);
    // The comparison gives the position of the first difference, counted from 1. If p is an
    // ancestor, that is just past its last component: a mount point of depth 1 gives 2.
    EXPECT_TRUE(cmp == 0 || cmp == FDepth(p) + 1) << Text(p);
    // An invalid path gives zeros and not-a-path, also for a relative one.
    PathGuard none(FNotAPath(nullptr)), rel{std::string("a/b")};
    for (FPath bad : {none.p, rel.p}) {
        total = used = freeBytes = 1.0;
        EXPECT_NE(vol(bad, &total, &used, &freeBytes), mgNoErr);
        EXPECT_EQ(total, 0.0);
        EXPECT_EQ(used, 0.0);
        EXPECT_EQ(freeBytes, 0.0);
        EXPECT_EQ(Text(bad), "<not a path>");
    }
    total = 1.0;
    EXPECT_EQ(vol(none, &total, nullptr, nullptr), mgErrArg);
}

// ---- Special folders, dates and times ----

TEST(SpecialFolders, ComeFromTheServicesAbove) {
    auto *tmp = RTSlot<FolderFn>("FPTmpDir");
    auto *def = RTSlot<FolderFn>("FPDefaultFolder");
    auto *vilib = RTSlot<FolderFn>("FPVILib");
    auto *viPath = RTSlot<VIPathFn>("FPVIPath");
    ASSERT_TRUE(tmp && def && vilib && viPath);
    OutPath out;
    ASSERT_EQ(tmp(out), mgNoErr);
    EXPECT_TRUE(FIsAbsPath(out));
    // No default folder service is set yet. The output still holds the temporary folder from the
    // call before, so not-a-path must come from this call.
    EXPECT_EQ(def(out), mgErrFileNotFound);
    EXPECT_EQ(Text(out), "<not a path>");

    RTUpperServices hooks{};
    hooks.defaultDir = [](FPath p) -> MgErr {
        // FTextToPath takes the address of a path variable, so p is copied into a local one that
        // holds the same handle. 15 is the length of "/default/folder".
        FPath parsed = p;
        return FTextToPath("/default/folder", 15, &parsed);
    };
    hooks.vilibDir = [](FPath) -> MgErr { return mgErrFileNotFound; };
    // The hooks are shared by the whole process, so the earlier ones are kept and put back below.
    // The checks in between are EXPECTs, which do not return early and skip that step.
    RTUpperServices saved = RTUpperSetHooks(hooks);
    EXPECT_EQ(def(out), mgNoErr);
    EXPECT_EQ(Text(out), "/default/folder");
    // This hook fails without touching its path, while the output still holds /default/folder. The
    // routine itself has to replace it with not-a-path.
    EXPECT_EQ(vilib(out), mgErrFileNotFound);
    EXPECT_EQ(Text(out), "<not a path>");
    RTUpperRestoreHooks(saved);

    PathGuard vi{std::string("/lib/caller.vi")};
    EXPECT_EQ(viPath(vi, out), mgNoErr);
    EXPECT_EQ(Text(out), "/lib/caller.vi");
    EXPECT_NE(viPath(nullptr, out), mgNoErr);
    EXPECT_EQ(Text(out), "<not a path>");
}

TEST(DateAndTimeText, StylesAndHandles) {
    auto *date = RTSlot<TimeTextFn>("DateLStr");
    auto *time = RTSlot<TimeTextFn>("TimeLStr");
    ASSERT_TRUE(date && time);
    const uint32 secs = 3869574307u;  // a weekday afternoon in 2026, with seconds
    char buf[kTimeTextSize];
    // Styles out of range fall to the nearest one: date style 7 gives the text of 2, and -5 that
    // of 0, while time style 3 gives that of 1. Each expected text is copied into a string at
    // once, so the calls can share one buffer.
    struct Case {
        TimeTextFn *f;
        int32 style;
        std::string expected;
    } cases[] = {
        {date, 0, DateCStringBuf(secs, 0, buf)},  {date, 2, DateCStringBuf(secs, 2, buf)},
        {date, 7, DateCStringBuf(secs, 2, buf)},  {date, -5, DateCStringBuf(secs, 0, buf)},
        {time, 0, TimeCStringBuf(secs, 0, buf)},  {time, 3, TimeCStringBuf(secs, 1, buf)},
    };
    // If the two time texts were equal, a routine that ignored the style would pass the loop.
    EXPECT_NE(cases[4].expected, cases[5].expected);  // the seconds differ
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        Str h("a stale text longer than any date");
        // A given handle is filled and returned itself. Its stale text is longer than the result,
        // so the old length must not survive.
        EXPECT_EQ(c.f(h.h, secs, c.style), h.h);
        EXPECT_EQ(h.text(), c.expected);
        Str made;
        // With a null handle the routine makes a new one, which the test takes over in a Str.
        made.h = c.f(nullptr, secs, c.style);
        ASSERT_NE(made.h, nullptr);
        EXPECT_EQ(made.text(), c.expected);
    }
}

}  // namespace
