// Online help through a viewer client that records what it was given: the
// help files found at start-up, the help of panel objects (relative,
// special-folder and type-definition help paths, the keyword or the
// contents), the menu help, the run-time routine's operations, and the
// registered viewer client starting a configured viewer program whose
// arguments arrive one by one whatever the keyword holds.
#include "shell/onlinehelp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/viaccess.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "platform/qbmemory.h"
#include "platform/qbprocess.h"
#include "platform/qbrsrc.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/shellservices.h"
#include "types/storedrecords.h"
#include "windows/whelp.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(files);

namespace {

// One request as the viewer received it. The texts are copies, because the pointers a caller
// passes need not outlive the call.
struct ViewerCall {
    std::string file;
    uint32 command;
    std::string keyword;  // the data as text for a keyword jump
};
std::vector<ViewerCall> gCalls;

// Takes the place of the viewer client in the hook table. A null file is noted as an empty text,
// and success is returned so that the caller goes on as if a viewer had started.
int32 RecordViewer(_XDisplay *, const char *file, uint32 command, uintptr_t data) {
    ViewerCall call{file ? file : "", command, ""};
    // The data word is a pointer to a C string only for a keyword jump. For other commands it is
    // not read, and the keyword stays empty.
    if (command == kWHelpKey && data) call.keyword = reinterpret_cast<const char *>(data);
    gCalls.push_back(call);
    return mgNoErr;
}

// A folder of its own under /tmp, removed with everything in it.
struct Folder {
    std::string path;
    Folder() {
        // mkdtemp writes the unique name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/qbhelpXXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        path = name;
    }
    ~Folder() { EXPECT_EQ(system(("rm -rf '" + path + "'").c_str()), 0); }
    // Writes a file below the folder, making its parent folders, and returns the full path, which
    // the tests then compare with what the viewer got.
    std::string Make(const std::string &rel, const std::string &contents = "help") {
        const std::string full = path + "/" + rel;
        // The search starts behind the folder's own path, so only parts of rel are made:
        // "lib/help/qlang.hlp" makes lib, then lib/help. The result of mkdir is not looked at,
        // since an earlier call may already have made the same parent.
        for (size_t at = path.size() + 1; (at = full.find('/', at)) != std::string::npos; at++)
            mkdir(full.substr(0, at).c_str(), 0700);
        std::ofstream(full) << contents;
        return full;
    }
};

// The caller owns the path returned and hands it to a PathGuard, a record or a setting that
// disposes of it later.
FPath NewPath(const std::string &text) {
    FPath p = nullptr;
    EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr) << text;
    return p;
}

// Copies the text out before freeing the temporary handle. A null handle gives an empty text.
std::string PathText(FPath p) {
    UHandle h = PathToCString(p);
    std::string s = h ? reinterpret_cast<const char *>(*h) : "";
    if (h) AZDisposeHandle(h);
    return s;
}

// A VI record with its file's path, help path and help tag (null when the
// text is empty); its handles go with it.
struct TestVI {
    // The record is cleared when allocated, so a help path or tag that is not set below stays
    // null, and the destructor can tell which handles exist.
    UHandle vi = AZNewHClr(kVIRecordSize);
    TestVI(const std::string &file, const std::string &help, const std::string &tag) {
        VIRecord *r = VIRec(vi);
        r->path = reinterpret_cast<UHandle>(NewPath(file));
        if (!help.empty()) VIRec(vi)->helpPath = reinterpret_cast<UHandle>(NewPath(help));
        if (!tag.empty()) {
            // The tag is a big-endian four-byte length followed by the characters, with no end
            // mark: "Typed" takes 4 + 5 = 9 bytes.
            UHandle h = AZNewHandle(int32(4 + tag.size()));
            *reinterpret_cast<be32 *>(*h) = int32(tag.size());
            std::memcpy(*h + 4, tag.data(), tag.size());
            VIRec(vi)->helpTag = h;
        }
    }
    // The three handles are read out of the record and freed first, because the record that holds
    // them is gone after the last line.
    ~TestVI() {
        VIRecord *r = VIRec(vi);
        for (UHandle h : {r->path.get(), r->helpPath.get(), r->helpTag.get()})
            if (h) AZDisposeHandle(h);
        AZDisposeHandle(vi);
    }
};

// The library folder (and so the help folder below it) for one scope.
struct LibDirGuard {
    // Initialised before the constructor body runs, so it holds the setting from before the
    // replacement. The destructor disposes only of the path made here and then puts this one back.
    FPath saved = gQBConfigSettings.libDir;
    explicit LibDirGuard(const std::string &dir) { gQBConfigSettings.libDir = NewPath(dir); }
    ~LibDirGuard() {
        FDisposePath(gQBConfigSettings.libDir);
        gQBConfigSettings.libDir = saved;
    }
};

class OnlineHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        WHelpHooks viewer{};
        viewer.winHelp = RecordViewer;
        // Setting the hooks returns the ones in force until then, which TearDown restores. Tests
        // that install the program's own viewer client over these are undone by the same restore.
        saved_ = WHelpSetHooks(viewer);
        gCalls.clear();
    }
    void TearDown() override { WHelpRestoreHooks(saved_); }
    WHelpHooks saved_{};
};

// A numeric on the panel of a VI, and a numeric inside a type definition
// that refers to a VI of its own; each case gives the help of the two VIs.
TEST_F(OnlineHelpTest, TheHelpOfAPanelObjectComesFromItsVI) {
    Folder f;
    const std::string relHelp = f.Make("vis/docs/panel.hlp");
    const std::string libHelp = f.Make("lib/help/qlang.hlp");
    const std::string typeHelp = f.Make("types/type.hlp");
    LibDirGuard lib(f.path + "/lib");
    // A shell that parsed this text would run the touch and leave a file named owned in the
    // folder. The end of the test looks for that file, and the row using the text expects it to
    // arrive unchanged.
    const std::string hostile = "Intro\") ; $(touch " + f.path + "/owned) ; echo \"'";
    // 300 characters do not fit a Pascal string, whose length byte ends at 255, so this row shows
    // that the keyword keeps its full length on the way.
    const std::string longTag(300, 'w');
    // A relative help path starts at the folder of the VI's file: docs/panel.hlp beside
    // vis/panel.vi is vis/docs/panel.hlp, and the row with parent components ends at the same
    // file. <helpdir> is lib/help through the library folder set above. In the last row the
    // panel's VI has help of its own, yet the type definition's file and tag are expected.
    struct Case {
        const char *what;
        std::string help, tag;         // of the panel's VI
        bool inTypeDef;                // the numeric lies inside the type definition
        bool found;
        std::string file;              // the path the viewer gets
        uint32 command;
        std::string keyword;
    } cases[] = {
        {"relative to the VI's folder", "docs/panel.hlp", "Controls", false, true, relHelp, kWHelpKey,
         "Controls"},
        {"parent components", "../vis/docs/../docs/panel.hlp", "Controls", false, true, relHelp, kWHelpKey,
         "Controls"},
        {"the help folder by name", "/<helpdir>/qlang.hlp", "Ring", false, true, libHelp, kWHelpKey, "Ring"},
        {"an empty tag opens the contents", "docs/panel.hlp", "", false, true, relHelp, kWHelpContents, ""},
        {"a keyword holding shell text", "docs/panel.hlp", hostile, false, true, relHelp, kWHelpKey, hostile},
        {"a long keyword", "docs/panel.hlp", longTag, false, true, relHelp, kWHelpKey, longTag},
        {"a missing file", "docs/none.hlp", "Controls", false, false, "", 0, ""},
        {"no help path", "", "Controls", false, false, "", 0, ""},
        {"the type definition's VI", "docs/panel.hlp", "Controls", true, true, typeHelp, kWHelpKey, "Typed"},
    };
    // Made once, outside the loop, as its record does not change between cases. Its help path is
    // relative to types, where type.hlp lies.
    TestVI typeVI(f.path + "/types/type.vi", "type.hlp", "Typed");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gCalls.clear();
        TestVI vi(f.path + "/vis/panel.vi", c.help, c.tag);
        PanelBuild p;
        // The panel only borrows the handle; the TestVI declared before it keeps ownership and,
        // being destroyed later, outlives the panel.
        p.RootExt()->vi = vi.vi;
        int32 owner = p.root;
        // Puts the type definition between the numeric and the root. The numeric is then owned by
        // an object that refers to another VI, which has to be preferred to the panel's.
        if (c.inTypeDef) {
            owner = p.New(kClassTypeDef);
            p.SetOwner(owner, p.root);
            SetReferencedVI(p.heap, owner, typeVI.vi);
        }
        const int32 numeric = p.New(kClassNumeric);
        p.SetOwner(numeric, owner);
        // A controller tied to the numeric through its ddo field. It has no owner set here, so its
        // help can only be reached by way of its display.
        const int32 dco = p.New(kClassFPDCO);
        ObjAt<FPDCORec>(p.heap, dco)->ddo = numeric;

        // The call writes its result into an existing path, so an empty one is made for it and the
        // guard disposes of it. Where only the answer matters, null is passed for both results.
        PathGuard resolved(FEmptyPath(nullptr));
        std::string keyword;
        EXPECT_EQ(GetObjectOnlineHelp(p.heap, numeric, resolved.p, &keyword), c.found);
        if (c.found) EXPECT_EQ(PathText(resolved.p), c.file);
        // A help path whose file is missing leaves the result marked as not a path. The row
        // without any help path is left out, since nothing was resolved there.
        if (!c.found && !c.help.empty()) EXPECT_FALSE(FIsAPath(resolved.p)) << "not a path";
        // The controller answers for its display.
        EXPECT_EQ(GetObjectOnlineHelp(p.heap, dco, nullptr, nullptr), c.found);

        // The same object again, now all the way to the viewer, which must get the file and
        // keyword found above, or no call at all when no help was found.
        JumpToHelpFile(p.heap, numeric);
        if (!c.found) {
            EXPECT_TRUE(gCalls.empty());
            continue;
        }
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].file, c.file);
        EXPECT_EQ(gCalls[0].command, c.command);
        EXPECT_EQ(gCalls[0].keyword, c.keyword);
        // typeVI serves the whole loop and owns its handle, so the reference to it is taken out
        // before this pass's panel goes.
        if (c.inTypeDef) SetReferencedVI(p.heap, owner, nullptr);
        p.RootExt()->vi = nullptr;
    }
    // Objects without a VI of their help, and no object at all.
    PanelBuild p;
    const int32 label = p.New(kClassLabel);
    // This panel was given no VI, so there is nowhere to take help from. An object number below
    // zero and a null heap must also answer false instead of being followed.
    EXPECT_FALSE(GetObjectOnlineHelp(p.heap, label, nullptr, nullptr));
    EXPECT_FALSE(GetObjectOnlineHelp(p.heap, -4, nullptr, nullptr));
    EXPECT_FALSE(GetObjectOnlineHelp(nullptr, 40, nullptr, nullptr));
    EXPECT_EQ(access((f.path + "/owned").c_str(), F_OK), -1) << "nothing ran the keyword";
}

// The application resource file and the help folder of the help-file list.
class HelpFilesTest : public OnlineHelpTest {
protected:
    void SetUp() override {
        OnlineHelpTest::SetUp();
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &file_, nullptr, nullptr), mgNoErr);
        savedState_ = gState[kAppStateResFile];
        gState[kAppStateResFile] = int32(file_);
    }
    void TearDown() override {
        // Closing the help files sends quit commands to the viewer, so it is done while the
        // recording viewer is still registered. OnlineHelpTest::TearDown, which takes that viewer
        // away, runs last.
        CloseHelpFilesQuietly();
        gState[kAppStateResFile] = savedState_;
        RCloseFile(file_);
        OnlineHelpTest::TearDown();
    }
    static void CloseHelpFilesQuietly() {
        // The quit commands this sends are dropped from the record afterwards, as they belong to
        // no test.
        CloseHelpFiles();
        gCalls.clear();
    }
    RsrcFileRefnum file_ = kNoRsrcFile;
    int32 savedState_ = 0;
};

TEST_F(HelpFilesTest, StartUpFindsTheHelpFilesAndShutDownClosesThem) {
    Folder f;
    LibDirGuard lib(f.path + "/lib");
    const std::string reference = f.Make("lib/help/qbhelp.hlp");
    const std::string lang = f.Make("lib/help/qlang.hlp");
    // Only two of the files looked for exist here. Numbers whose file is missing give null, as do
    // 0 and 6, while qlang.hlp answers both as the default file and as number 5.
    EXPECT_EQ(InitHelp(), mgNoErr);
    EXPECT_EQ(PathText(HelpFilePath(kHelpFileReference)), reference);
    EXPECT_EQ(PathText(HelpFilePath(kHelpFileDefault)), lang);
    EXPECT_EQ(HelpFilePath(3), nullptr) << "missing";
    EXPECT_EQ(HelpFilePath(4), nullptr) << "missing";
    EXPECT_EQ(PathText(HelpFilePath(5)), lang);
    EXPECT_EQ(HelpFilePath(0), nullptr);
    EXPECT_EQ(HelpFilePath(6), nullptr);

    // Help > Online Reference, through the program's registration.
    ShellInstallOnlineHelp();
    {
        // ShellInstallOnlineHelp has just registered the program's viewer client, so the recording
        // one is set again over it. The hooks returned are not kept, because the fixture already
        // holds those from before the test.
        WHelpHooks viewer{};
        viewer.winHelp = RecordViewer;
        WHelpSetHooks(viewer);
    }
    EXPECT_EQ(gAppMenuServices.openHelpContents(), mgNoErr);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].file, reference);
    EXPECT_EQ(gCalls[0].command, uint32(kWHelpContents));

    gCalls.clear();
    gAppManagers.closeHelpFiles();
    // Three quits for two files: the command goes out for each number that holds a path, and
    // qlang.hlp is held twice.
    ASSERT_EQ(gCalls.size(), 3u);
    for (const ViewerCall &call : gCalls) EXPECT_EQ(call.command, uint32(kWHelpQuit));
    EXPECT_EQ(HelpFilePath(kHelpFileReference), nullptr);
    EXPECT_EQ(gAppMenuServices.openHelpContents(), mgErrFileNotFound) << "no file: the menu beeps";
}

TEST_F(HelpFilesTest, AnUnknownHelpFolderLeavesEmptyPaths) {
    FPath saved = gQBConfigSettings.libDir;
    // Null stands for a library folder that is not known. The setting is needed only while
    // InitHelp runs and is put back before the checks, which read the paths InitHelp stored.
    gQBConfigSettings.libDir = nullptr;
    EXPECT_EQ(InitHelp(), mgNoErr);
    gQBConfigSettings.libDir = saved;
    // The paths are empty rather than null, unlike a missing file in a known help folder, for
    // which HelpFilePath gives null.
    for (int32 n = 1; n <= kHelpFileCount; n++) EXPECT_TRUE(FIsEmptyPath(HelpFilePath(n))) << n;
}

TEST_F(HelpFilesTest, TheRunTimeRoutinesOperations) {
    Folder f;
    LibDirGuard lib(f.path + "/lib");
    const std::string lang = f.Make("lib/help/qlang.hlp");
    const std::string own = f.Make("lib/help/own.hlp");
    const std::string beside = f.Make("vis/beside.hlp");
    ASSERT_EQ(InitHelp(), mgNoErr);
    // Operation 0 opens the contents, 1 jumps to the keyword and 2 closes the viewer; 5 and -1 are
    // refused before the viewer is called. Without a path the default file is used. A missing file
    // is no error here: the viewer is still called, with the text that stands for not a path.
    struct Case {
        const char *what;
        std::string path;  // empty: none given
        const char *keyword;
        int32 operation;
        MgErr result;
        bool called;
        std::string file;
        uint32 command;
        std::string keywordSeen;
    } cases[] = {
        {"contents of the default file", "", nullptr, 0, mgNoErr, true, lang, kWHelpContents, ""},
        {"a keyword in the default file", "", "Loops", 1, mgNoErr, true, lang, kWHelpKey, "Loops"},
        {"closing the viewer", "", nullptr, 2, mgNoErr, true, lang, kWHelpQuit, ""},
        {"another operation", "", "Loops", 5, mgErrArg, false, "", 0, ""},
        {"a negative operation", "", nullptr, -1, mgErrArg, false, "", 0, ""},
        {"a special folder written relative", "<helpdir>/own.hlp", "K", 1, mgNoErr, true, own, kWHelpKey, "K"},
        {"relative to the VI", "beside.hlp", nullptr, 0, mgNoErr, true, beside, kWHelpContents, ""},
        {"an absolute path", own, "a b", 1, mgNoErr, true, own, kWHelpKey, "a b"},
        {"a missing file is passed as not a path", "missing.hlp", nullptr, 0, mgNoErr, true, "", kWHelpContents,
         ""},
    };
    // No caller.vi is made on disk, since only its folder matters: beside.hlp becomes
    // vis/beside.hlp.
    PathGuard viPath(NewPath(f.path + "/vis/caller.vi"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gCalls.clear();
        PathGuard path(c.path.empty() ? nullptr : NewPath(c.path));
        UHandle keyword = nullptr;
        if (c.keyword) {
            // The routine takes a counted string without an end mark, so "Loops" is 4 + 5 = 9
            // bytes. The recording viewer reads a C string, so these rows also show that the end
            // mark is added on the way.
            const int32 n = int32(strlen(c.keyword));
            keyword = AZNewHandle(4 + n);
            (*reinterpret_cast<LStrHandle>(keyword))->cnt = n;
            std::memcpy((*reinterpret_cast<LStrHandle>(keyword))->str, c.keyword, size_t(n));
        }
        EXPECT_EQ(ControlOnlineHelp(path.p, reinterpret_cast<LStrHandle>(keyword), c.operation, viPath.p),
                  c.result);
        // The keyword still belongs to the caller after the call. It can go before the checks
        // because the recorded call holds its own copy.
        if (keyword) AZDisposeHandle(keyword);
        ASSERT_EQ(gCalls.size(), c.called ? 1u : 0u);
        if (!c.called) continue;
        // gNotAPathStr is a Pascal string, so its first byte gives the length and the text starts
        // at the second.
        if (c.file.empty())
            EXPECT_EQ(gCalls[0].file, std::string(reinterpret_cast<const char *>(gNotAPathStr + 1), gNotAPathStr[0]));
        else
            EXPECT_EQ(gCalls[0].file, c.file);
        EXPECT_EQ(gCalls[0].command, c.command);
        EXPECT_EQ(gCalls[0].keyword, c.keywordSeen);
    }
}

TEST_F(OnlineHelpTest, TheMenuHelpOfTheFrontVI) {
    struct Case {
        const char *what;
        const char *keyword;
        uint32 command;
    } cases[] = {
        {"a keyword", "Menu topic", kWHelpKey},
        {"no keyword", "", kWHelpContents},
    };
    // No file is made at this path. The menu help hands the registered path on as it stands.
    PathGuard path(NewPath("/opt/help/vi.hlp"));
    for (const Case &c : cases) {
        gCalls.clear();
        // Each registration replaces the one before. In the second pass the empty keyword must
        // give the contents, with nothing left of "Menu topic".
        RegisterVIMenuHelp(path.p, c.keyword);
        CallVIMenuHelp();
        ASSERT_EQ(gCalls.size(), 1u) << c.what;
        EXPECT_EQ(gCalls[0].file, "/opt/help/vi.hlp") << c.what;
        EXPECT_EQ(gCalls[0].command, c.command) << c.what;
        EXPECT_EQ(gCalls[0].keyword, c.keyword) << c.what;
    }
}

// ---- The viewer client that the program registers ----

// The children started while one lives, each waited for on request.
struct ChildRecorder {
    ProcessSysTable saved = gProcessSys;
    // Static, because the spawn replacement is a lambda without captures stored as a plain
    // function pointer, and so has no object to reach. They outlive the recorder, which is why the
    // constructor resets both.
    static inline std::vector<pid_t> started;
    static inline int failWith = 0;
    ChildRecorder() {
        started.clear();
        failWith = 0;
        gProcessSys.spawn = [](pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                               const posix_spawnattr_t *attributes, char *const argv[], char *const envp[]) {
            // posix_spawn returns its error number instead of setting errno, so a made-up failure
            // is returned the same way, and no child is started.
            if (failWith) return failWith;
            const int err = posix_spawn(pid, path, actions, attributes, argv, envp);
            // The process id means something only after a successful start, so a failed one leaves
            // nothing to wait for.
            if (err == 0) started.push_back(*pid);
            return err;
        };
    }
    ~ChildRecorder() { gProcessSys = saved; }
    // Waits for every child recorded and counts those that ended normally with status 0. Once it
    // returns, the script's output file is complete and can be read. The list is emptied so that
    // no process is waited for twice.
    static int WaitAll() {
        int exits = 0;
        for (pid_t pid : started) {
            int status = 0;
            if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) exits++;
        }
        started.clear();
        return exits;
    }
};

// The program's registration of the viewer client, restored afterwards.
struct ProgramViewer {
    // Copied from the global table before the constructor body registers the program's client, so
    // it holds the earlier hooks.
    WHelpHooks saved = gWHelpHooks;
    ProgramViewer() { ShellInstallOnlineHelp(); }
    ~ProgramViewer() { WHelpRestoreHooks(saved); }
};

// Splits at zero bytes, which no argument can contain, so spaces, quotes and line ends stay inside
// their argument. An empty argument is kept, and the zero byte after the last one adds no extra
// entry.
std::vector<std::string> ReadArguments(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

TEST(HelpViewerClient, AConfiguredViewerGetsEachArgumentWhole) {
    Folder f;
    const std::string out = f.path + "/argv";
    // The script writes its own name and each argument, every one followed by a zero byte. The
    // redirection empties the file first, so a second start replaces the arguments of the first.
    const std::string script = f.Make("viewer.sh", "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                                       out + "'\n");
    // The file was written as an ordinary one and needs the execute permission before it can be
    // started.
    chmod(script.c_str(), 0700);
    ScopedPreferences prefs("*help.viewer: " + script + "\n");
    ProgramViewer program;
    ChildRecorder children;
    const std::string keyword = "Intro\") ; $(touch " + f.path + "/owned) ; echo \"it's `id`";
    PathGuard help(NewPath(f.path + "/my help.hlp"));

    EXPECT_EQ(WHelp(0, help.p, kWHelpKey, reinterpret_cast<uintptr_t>(keyword.c_str())), mgNoErr);
    ASSERT_EQ(ChildRecorder::WaitAll(), 1);
    // Four arguments exactly: the program, the command as a decimal number, the path and the
    // keyword. The space in "my help.hlp" and the quotes, backquotes and $( ) of the keyword must
    // neither split nor change them.
    EXPECT_EQ(ReadArguments(out), (std::vector<std::string>{script, "257", f.path + "/my help.hlp", keyword}));
    EXPECT_EQ(access((f.path + "/owned").c_str(), F_OK), -1) << "nothing ran the keyword";

    // A command without a keyword passes an empty one.
    EXPECT_EQ(WHelp(0, help.p, kWHelpContents, 0), mgNoErr);
    ASSERT_EQ(ChildRecorder::WaitAll(), 1);
    EXPECT_EQ(ReadArguments(out), (std::vector<std::string>{script, "3", f.path + "/my help.hlp", ""}));

    // A start that fails is reported.
    ChildRecorder::failWith = EAGAIN;
    // The start is refused before any child exists, so there is nothing to wait for. The caller
    // sees the same error as for a viewer program that does not exist.
    EXPECT_EQ(WHelp(0, help.p, kWHelpContents, 0), mgErrMemFull);
}

TEST(HelpViewerClient, AMissingViewerIsAnError) {
    ScopedPreferences prefs("*help.viewer: /nonexistent/viewer\n");
    ProgramViewer program;
    PathGuard help(NewPath("/h.hlp"));
    // No ChildRecorder here: the start goes through the program's own process table and fails
    // because there is no such file.
    EXPECT_EQ(WHelp(0, help.p, kWHelpContents, 0), mgErrMemFull);
}

TEST(HelpViewerClient, WithoutAViewerADebugLine) {
    ProgramViewer program;
    PathGuard help(NewPath("/docs/h.hlp"));
    const std::string keyword = "Key word";
    // With no viewer configured the request still succeeds and is written as a debug line instead.
    // The call has to run inside the lambda, as DebugLinesOf returns the lines written during it.
    const std::string lines = DebugLinesOf(
        [&] { EXPECT_EQ(WHelp(0, help.p, kWHelpKey, reinterpret_cast<uintptr_t>(keyword.c_str())), mgNoErr); });
    // The line carries the same command number, path and keyword that a viewer would get as
    // arguments. Searching for it allows for other debug lines around it.
    EXPECT_NE(lines.find("help: 257 /docs/h.hlp Key word"), std::string::npos) << lines;
}

}  // namespace
