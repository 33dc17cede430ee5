// Tests of finding VI files, in a temporary tree: the recorded folder, the
// repair of letter case, VI-library twins, the VI search path with "*" and
// "<foundvi>", the user's choice through the file dialog with its refusals
// and the question about the search path, the give-up with the progress
// dialog's decisions, checks of chosen files, the code files of panel-object
// classes, and special folders in paths.
#include "tests/exec/exectest.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/allocfail.h"
#include "tests/vilib/vilibtest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <initializer_list>

#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "loader/vifind.h"
#include "tests/loader/loadshelltest.h"
#include "vilib/vilibwrite.h"
#include "platform/qbprintf.h"
#include "platform/qbsort.h"

QB_PLATFORM_TESTS(complete);

namespace {

// A path whose first component is a pseudo folder: "<vilib>" then the rest.
FPath PseudoPath(std::initializer_list<const char *> comps) {
    FPath p = FEmptyPath(nullptr);
    for (const char *c : comps) EXPECT_EQ(FAppendName(p, P(PStrOf(c))), mgNoErr);
    return p;
}

// ---- The extension table ----

// The application's extension table for the scope of a test: VI libraries
// are ".vpk", menu files ".mnu".
struct ExtTable {
    UHandle h;
    ExtTable() {
        const std::pair<uint32, const char *> entries[] = {
            {kVILibFileType, "vpk"}, {kRsrcKindQBIN, "vi"}, {kRsrcKindQBCC, "ctl"},
            {FourCC("LMNU"), "mnu"}, {kRsrcKindQBSB, "lsb"}};
        Bytes b = {0, 0, 0, uint8(std::size(entries))};
        for (auto &e : entries) {
            for (int i = 3; i >= 0; i--) b.push_back(uint8(e.first >> (8 * i)));
            char ext[4] = {};
            memcpy(ext, e.second, strlen(e.second));
            b.insert(b.end(), ext, ext + 4);
        }
        h = AZNewHandle(int32(b.size()));
        memcpy(*h, b.data(), b.size());
        FSetResExt(h, nullptr);
    }
    ~ExtTable() {
        FSetResExt(nullptr, nullptr);
        AZDisposeHandle(h);
    }
};

// ---- The shell's answers, scripted ----

struct ProgressCall {
    int32 what;
    std::string path;
    uint32 kind;
};

struct Script {
    std::deque<std::string> choices;   // file dialog answers; "" cancels
    std::deque<bool> twoButton;        // alert answers (default: button 1)
    std::deque<int32> searchAnswers;   // progress answers to searches; then -1
    int32 laterAnswer = -1;            // the answer once searchAnswers is used up
    std::vector<std::string> prompts, alerts, preferences;
    std::vector<int32> typeFilters, dialogFlags;
    std::vector<ProgressCall> progress;
};
Script *gScript = nullptr;

MgErr ScriptedFileDialog(int32, int32, ConstPStr prompt, FPath path, PStr, ConstPStr, int32 flags, int32, void *,
                         void *, int32 typeFilter) {
    gScript->prompts.push_back(PStrText(prompt));
    gScript->typeFilters.push_back(typeFilter);
    gScript->dialogFlags.push_back(flags);
    if (gScript->choices.empty()) return kFileDialogCancelled;
    std::string choice = gScript->choices.front();
    gScript->choices.pop_front();
    if (choice.empty()) return kFileDialogCancelled;
    PathGuard chosen(choice);
    return FPathCpy(path, chosen);
}

bool ScriptedTwoButtons(int32 valueType, const void *message, ConstPStr, ConstPStr, int32 defaultButton, int32,
                        int32) {
    gScript->alerts.push_back(AlertText(valueType, message));
    if (gScript->twoButton.empty()) return defaultButton == 1;
    bool answer = gScript->twoButton.front();
    gScript->twoButton.pop_front();
    return answer;
}

void ScriptedPreferences(int32 page, FPath folder) {
    EXPECT_EQ(page, 0);
    gScript->preferences.push_back(PathText(folder));
}

int32 ScriptedProgress(int32 what, ConstPStr, FPath path, uint32 kind, void *) {
    gScript->progress.push_back({what, path ? PathText(path) : "", kind});
    if (gScript->searchAnswers.empty()) return gScript->laterAnswer;
    int32 answer = gScript->searchAnswers.front();
    gScript->searchAnswers.pop_front();
    return answer;
}

// ---- The fixture ----

class VIFind : public ::testing::Test {
protected:
    ScratchDir fDir;
    SharedScratchDir fTmp;
    TmpDirGuard fTmpGuard{fTmp.path};
    ExtTable fExt;
    Script fScript;
    SteppingClock fClock;
    LoaderShellScope fShell{[] {
        LoaderShellServices s{};
        s.fileDialog = ScriptedFileDialog;
        s.twoButtonAlert = ScriptedTwoButtons;
        s.preferencesDialog = ScriptedPreferences;
        return s;
    }()};

    void SetUp() override {
        gScript = &fScript;
        ASSERT_EQ(SetVISearchPath(nullptr, 0), mgNoErr);
    }
    void TearDown() override {
        ReleaseProgressProc();
        if (gFoundVIPathIndex < 0) gFoundVIPathIndex = 0;
        EmptyFoundVIPathList();
        EXPECT_EQ(gFoundVIPathList, nullptr);
        EXPECT_EQ(ResetVISearchPath(), mgNoErr);
        for (const char *name : {"<vilib>", "<userlib>", "<lib>", "<ctrllib>", "<topvi>"})
            SetSpecialFolder(P(PStrOf(name)), nullptr);
        gScript = nullptr;
        EXPECT_EQ(VILibCachedRefnum(), kNoRsrcFile);
        CleanUpArchive();
    }

    std::string Dir(const std::string &rel) {
        std::string path = fDir.path;
        size_t at = 0;
        while (at < rel.size()) {
            size_t slash = rel.find('/', at);
            if (slash == std::string::npos) slash = rel.size();
            path += "/" + rel.substr(at, slash - at);
            mkdir(path.c_str(), 0755);
            at = slash + 1;
        }
        return path;
    }
    // A VI file (a resource file of the kind) whose 'TEST' 0 names where it
    // was made, in folder rel.
    std::string MakeVI(const std::string &rel, const std::string &name, uint32 kind = kRsrcKindQBIN) {
        std::string file = Dir(rel) + "/" + name;
        Bytes tag(file.begin(), file.end());
        EXPECT_EQ(WriteRsrcFile(file, kind, {{kRsrcKindCPTM, 0, "", {0, 0, 0, 1}}, {FourCC("TEST"), 0, "", tag}}),
                  mgNoErr);
        return file;
    }
    // A VI library at rel/lib holding one VI of the kind per name.
    std::string MakeLibrary(const std::string &rel, const std::string &lib, std::initializer_list<const char *> names,
                            uint32 kind = kRsrcKindQBIN) {
        std::string folder = Dir(rel);
        std::string library = folder + "/" + lib;
        for (const char *name : names) {
            std::string file = MakeVI("made", name, kind);
            PathGuard member(MemberPath(library, name)), source(file);
            uint8 message[256];
            EXPECT_EQ(AddVPKFile(member, source, nullptr, 0, message), mgNoErr) << PStrText(message);
            unlink(file.c_str());
        }
        return library;
    }
    void SearchPath(std::initializer_list<FPath> entries) {
        std::vector<FPath> v(entries);
        ASSERT_EQ(SetVISearchPath(v.data(), int32(v.size())), mgNoErr);
        for (FPath p : v) FDisposePath(p);
    }
    std::vector<std::string> FoundList() {
        std::vector<std::string> out;
        HObjList list = reinterpret_cast<HObjList>(gFoundVIPathList);
        for (int32 i = 0; list && i < (*list)->count; i++) out.push_back(PathText(static_cast<FPath>((*list)->items[i])));
        return out;
    }
    std::vector<std::string> SearchedFolders() {
        std::vector<std::string> out;
        for (const ProgressCall &c : fScript.progress)
            if (c.what == kProgressSearching && !c.path.empty()) out.push_back(c.path);
        return out;
    }
};

// What a search gave: its result, the path, whether from a library and the
// tag of the file opened (the file closed again).
struct Found {
    int32 result;
    std::string path;
    bool fromLibrary;
    std::string tag;
};

Found Find(const std::string &expected, const std::string &name, uint32 kind = kRsrcKindQBIN) {
    PathGuard path(expected);
    RsrcFileRefnum file = 77;
    bool fromLibrary = true;
    Found f;
    f.result = FindVIFile(path, P(PStrOf(name)), kind, kRsrcOpenReadOnly, &file, &fromLibrary);
    f.path = PathText(path);
    f.fromLibrary = fromLibrary;
    if (file != kNoRsrcFile) {
        Bytes tag = TestPayload(file);
        f.tag.assign(tag.begin(), tag.end());
        EXPECT_EQ(RCloseFile(file), mgNoErr);
    }
    return f;
}

// ---- The kind rule ----

TEST(VIKind, Rule) {
    const struct {
        uint32 kind, type;
        bool accepted;
    } cases[] = {
        {kRsrcKindQBIN, kRsrcKindQBIN, true},       {kRsrcKindQBIN, kRsrcKindQBCC, false},     {kRsrcKindQBCC, kRsrcKindQBCC, true},
        {kRsrcKindQBSB, kRsrcKindQBSB, true},       {kRsrcKindQBSB, kRsrcKindQBIN, false},     {kVIAnyKind, kRsrcKindQBIN, true},
        {kVIAnyKind, kRsrcKindQBCC, true},  {kVIAnyKind, kRsrcKindQBSB, false}, {kVIAnyKind, kVIAnyKind, false},
        {kVILibFileType, kVILibFileType, true},
    };
    for (const auto &c : cases) EXPECT_EQ(VIKindAccepts(c.kind, c.type), c.accepted) << std::hex << c.kind << " " << c.type;
}

// ---- The recorded folder, letter case and library twins ----

TEST_F(VIFind, RecordedFolderIsFoundAsRecorded) {
    std::string file = MakeVI("a/b", "X.vi");
    Found f = Find(file, "X.vi");
    EXPECT_EQ(f.result, kLoadFoundAsRecorded);
    EXPECT_EQ(f.path, file);
    EXPECT_FALSE(f.fromLibrary);
    EXPECT_EQ(f.tag, file);
    EXPECT_EQ(fScript.prompts.size(), 0u);
    // The name is looked for in the recorded folder whatever the path's own
    // last component.
    EXPECT_EQ(Find(fDir / "a/b/Old name.vi", "X.vi").path, file);
    // 'VI* ' takes a custom control as well.
    std::string ctl = MakeVI("a/b", "C.ctl", kRsrcKindQBCC);
    EXPECT_EQ(Find(ctl, "C.ctl", kVIAnyKind).result, kLoadFoundAsRecorded);
}

TEST_F(VIFind, AFileOfAnotherKindIsNotTaken) {
    std::string file = MakeVI("a", "X.vi", kRsrcKindQBCC);
    // A progress dialog that never decides.
    fScript.laterAnswer = 1;
    ASSERT_TRUE(InstallProgressProc(ScriptedProgress, nullptr));
    Found f = Find(file, "X.vi", kRsrcKindQBIN);
    EXPECT_EQ(f.result, kLoadNotFound);
    EXPECT_EQ(f.path, file);
    EXPECT_FALSE(f.fromLibrary);
    // Nothing found: the user was asked (the dialog cancelled) and the
    // search gave up when the progress dialog had no decision in 2000 ms.
    EXPECT_EQ(fScript.prompts, std::vector<std::string>{"Please find the VI named \"X.vi\""});
    int32 searches = 0;
    for (const ProgressCall &c : fScript.progress) searches += c.what == kProgressSearching;
    EXPECT_EQ(searches, 20);
}

TEST_F(VIFind, NamesThatAreNoSingleFileNameAreNotLookedFor) {
    MakeVI("a", "X.vi");
    MakeVI("", "Y.vi");
    for (const char *name : {"", ".", "..", "../Y.vi", "a/X.vi"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Find(fDir / "a/X.vi", name).result, kLoadNotFound);
    }
    EXPECT_EQ(fScript.prompts.size(), 0u);
}

TEST_F(VIFind, RecordedFolderWithOtherLetterCaseIsRepaired) {
    std::string file = MakeVI("Sub/Folder", "X.vi");
    Found f = Find(fDir / "sub/FOLDER/X.vi", "X.vi");
    EXPECT_EQ(f.result, kLoadFoundElsewhere);
    EXPECT_EQ(f.path, file);
    EXPECT_EQ(f.tag, file);
}

TEST_F(VIFind, LetterCaseRepairNeedsExactlyOneMatch) {
    MakeVI("Sub", "X.vi");
    MakeVI("SUB", "X.vi");
    MakeVI("Prefix", "Y.vi");
    // Two folders match "sub" ignoring case; "Pre" is only a prefix of
    // "Prefix".
    EXPECT_EQ(Find(fDir / "sub/X.vi", "X.vi").result, kLoadNotFound);
    EXPECT_EQ(Find(fDir / "pre/Y.vi", "Y.vi").result, kLoadNotFound);
    EXPECT_EQ(Find(fDir / "prefixx/Y.vi", "Y.vi").result, kLoadNotFound);
}

TEST_F(VIFind, CaseInsensitiveCheckPathRules) {
    Dir("a/Deep");
    Dir("A");
    MakeLibrary("a", "Tools.vpk", {"T.vi"});
    MakeVI("a", "Menu.mnu", FourCC("LMNU"));
    MakeVI("a", "Plain.vi");
    const struct {
        std::string given;
        bool repaired;
        std::string result;
    } cases[] = {
        {fDir / "a/deep", true, fDir / "a/Deep"},
        // "a" exists as given beside "A": the exact one is kept.
        {fDir / "a/DEEP", true, fDir / "a/Deep"},
        {fDir / "a/tools.VPK", true, fDir / "a/Tools.vpk"},
        {fDir / "a/MENU.mnu", true, fDir / "a/Menu.mnu"},
        // A file other than a library or a menu file cannot stand for a
        // component; a missing entry or an ambiguous one fails.
        {fDir / "a/plain.vi", false, fDir / "a/plain.vi"},
        {fDir / "a/none", false, fDir / "a/none"},
        {fDir / "b", false, fDir / "b"},
        {"/", false, "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        PathGuard p(c.given);
        EXPECT_EQ(CaseInsensitiveCheckPath(p), c.repaired);
        EXPECT_EQ(PathText(p), c.result);
    }
    // Two entries differing only in case make the second component fail
    // once the first one had to be repaired.
    Dir("q/sub");
    Dir("q/SUB");
    PathGuard p(fDir / "Q/sub");
    EXPECT_TRUE(CaseInsensitiveCheckPath(p));
    EXPECT_EQ(PathText(p), fDir / "q/sub");
    PathGuard q(fDir / "Q/Sub");
    EXPECT_FALSE(CaseInsensitiveCheckPath(q));
}

TEST_F(VIFind, AFolderIsLookedForInItsLibraryTwin) {
    std::string lib = MakeLibrary("", "tools.vpk", {"X.vi"});
    Found f = Find(fDir / "tools/X.vi", "X.vi");
    EXPECT_EQ(f.result, kLoadFoundElsewhere);
    EXPECT_EQ(f.path, lib + "/X.vi");
    EXPECT_TRUE(f.fromLibrary);
    EXPECT_NE(f.tag.find("X.vi"), std::string::npos);
    // With its letter case repaired too.
    EXPECT_EQ(Find(fDir / "TOOLS/X.vi", "X.vi").path, lib + "/X.vi");
}

TEST_F(VIFind, ALibraryIsLookedForInItsFolderTwin) {
    std::string file = MakeVI("tools", "X.vi");
    Found f = Find(fDir / "tools.vpk/X.vi", "X.vi");
    EXPECT_EQ(f.result, kLoadFoundElsewhere);
    EXPECT_EQ(f.path, file);
    EXPECT_FALSE(f.fromLibrary);
    // A library that exists but lacks the member also leads to the folder.
    MakeLibrary("", "tools.vpk", {"Other.vi"});
    EXPECT_EQ(Find(fDir / "tools.vpk/X.vi", "X.vi").path, file);
    // And a member of the recorded library is found as recorded.
    Found member = Find(fDir / "tools.vpk/Other.vi", "Other.vi");
    EXPECT_EQ(member.result, kLoadFoundAsRecorded);
    EXPECT_TRUE(member.fromLibrary);
}

// ---- The VI search path ----

TEST_F(VIFind, StarEntriesSearchTheTreeAndFoundFoldersComeFirst) {
    std::string vilib = Dir("vilib");
    std::string a = MakeVI("vilib/deep/er", "A.vi");
    std::string b = MakeVI("vilib/deep/er", "B.vi");
    MakeVI("vilib/aaa", "Other.vi");
    std::string pack = MakeLibrary("vilib/libs", "pack.vpk", {"C.vi"});
    PathGuard vilibPath(vilib);
    ASSERT_EQ(SetSpecialFolder(P(PStrOf("<vilib>")), vilibPath), mgNoErr);
    SearchPath({PseudoPath({"<foundvi>"}), PseudoPath({"<vilib>", "*"})});
    EXPECT_EQ(gFoundVIPathIndex, 0);
    EXPECT_FALSE(gFoundVIStar);
    ASSERT_TRUE(InstallProgressProc(ScriptedProgress, nullptr));

    Found fa = Find(fDir / "gone/A.vi", "A.vi");
    EXPECT_EQ(fa.result, kLoadFoundElsewhere);
    EXPECT_EQ(fa.path, a);
    EXPECT_EQ(fa.tag, a);
    EXPECT_EQ(FoundList(), std::vector<std::string>{fDir / "vilib/deep/er"});
    // The walk reported every folder it searched, in listing order: the
    // folder itself, then its subfolders and libraries depth first.
    EXPECT_EQ(SearchedFolders(), (std::vector<std::string>{vilib, vilib + "/aaa", vilib + "/deep", vilib + "/deep/er"}));
    for (const ProgressCall &c : fScript.progress) EXPECT_EQ(c.kind, kRsrcKindQBIN);

    // The next missing VI is looked for in that folder first.
    fScript.progress.clear();
    Found fb = Find(fDir / "gone/B.vi", "B.vi");
    EXPECT_EQ(fb.path, b);
    EXPECT_EQ(SearchedFolders(), std::vector<std::string>{fDir / "vilib/deep/er"});
    EXPECT_EQ(FoundList(), std::vector<std::string>{fDir / "vilib/deep/er"}) << "a known folder is not listed twice";

    // A library below a "*" entry is searched; its path goes to the front.
    Found fc = Find(fDir / "gone/C.vi", "C.vi");
    EXPECT_EQ(fc.result, kLoadFoundElsewhere);
    EXPECT_EQ(fc.path, pack + "/C.vi");
    EXPECT_TRUE(fc.fromLibrary);
    EXPECT_EQ(FoundList(), (std::vector<std::string>{pack, fDir / "vilib/deep/er"}));
    EXPECT_EQ(fScript.prompts.size(), 0u);

    EmptyFoundVIPathList();
    EXPECT_EQ(gFoundVIPathList, nullptr);
}

TEST_F(VIFind, AnEntryWithoutStarSearchesOnlyItsFolder) {
    MakeVI("top/below", "A.vi");
    std::string b = MakeVI("top", "B.vi");
    PathGuard top(fDir / "top");
    ASSERT_EQ(SetSpecialFolder(P(PStrOf("<topvi>")), top), mgNoErr);
    EXPECT_EQ(PathText(gTopLevelVIPath), fDir / "top");
    SearchPath({PseudoPath({"<topvi>"})});
    EXPECT_EQ(gFoundVIPathIndex, -1);
    EXPECT_EQ(Find(fDir / "gone/A.vi", "A.vi").result, kLoadNotFound);
    Found fb = Find(fDir / "gone/B.vi", "B.vi");
    EXPECT_EQ(fb.result, kLoadFoundElsewhere);
    EXPECT_EQ(fb.path, b);
    // Without a "<foundvi>" entry nothing is remembered.
    EXPECT_EQ(gFoundVIPathList, nullptr);
}

TEST_F(VIFind, FoundFoldersCarryAStarWhenFoundVIHasOne) {
    std::string a = MakeVI("lib/x", "A.vi");
    MakeVI("lib/x/y", "B.vi");
    SearchPath({PseudoPath({"<foundvi>", "*"}), NewPath(fDir / "lib/*")});
    EXPECT_TRUE(gFoundVIStar);
    EXPECT_EQ(Find(fDir / "gone/A.vi", "A.vi").path, a);
    EXPECT_EQ(FoundList(), std::vector<std::string>{fDir / "lib/x/*"});
    ASSERT_TRUE(InstallProgressProc(ScriptedProgress, nullptr));
    EXPECT_EQ(Find(fDir / "gone/B.vi", "B.vi").path, fDir / "lib/x/y/B.vi");
    // Found below the found folder, before the search path's own entry.
    EXPECT_EQ(SearchedFolders(), (std::vector<std::string>{fDir / "lib/x", fDir / "lib/x/y"}));
}

TEST_F(VIFind, ProgressAnswersDuringTheWalk) {
    MakeVI("lib/a", "Z.vi");
    const struct {
        int32 answer;
        int32 result;
        size_t prompts;
    } cases[] = {
        {kLoadIgnore, kLoadNotFound, 0},
        {kLoadStop, kLoadStop, 0},
        {kLoadOpenWithout, kLoadOpenWithout, 0},
        // Browse goes to the user at once (who cancels here; the dialog then
        // answers go on, which ends the search with no file open).
        {kLoadBrowse, kLoadFoundElsewhere, 1},
    };
    SearchPath({NewPath(fDir / "lib/*")});
    ASSERT_TRUE(InstallProgressProc(ScriptedProgress, nullptr));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        fScript.prompts.clear();
        fScript.progress.clear();
        fScript.searchAnswers = {-1, c.answer};
        Found f = Find(fDir / "gone/Z.vi", "Z.vi");
        EXPECT_EQ(f.result, c.result);
        EXPECT_EQ(f.path, fDir / "gone/Z.vi");
        EXPECT_EQ(f.tag, "");
        EXPECT_EQ(fScript.prompts.size(), c.prompts);
        // The walk stopped at the folder whose report got the answer.
        EXPECT_EQ(SearchedFolders(), (std::vector<std::string>{fDir / "lib", fDir / "lib/a"}));
    }
}

TEST_F(VIFind, AnEmptySearchPathGoesToTheUser) {
    std::string file = MakeVI("chosen", "X.vi");
    fScript.choices = {file};
    Found f = Find(fDir / "gone/X.vi", "X.vi");
    EXPECT_EQ(f.result, kLoadFoundElsewhere);
    EXPECT_EQ(f.path, file);
}

TEST_F(VIFind, AFailingAllocationLeavesNothingBehind) {
    std::string file = MakeVI("lib/a/b", "X.vi");
    SearchPath({PseudoPath({"<foundvi>"}), NewPath(fDir / "lib/*")});
    // Whether the program is a built application is known from start-up.
    ASSERT_FALSE(IsBoundApp());
    ExpectAllocFailuresHandled(
        "FindVIFile",
        [&](AllocFailureRun &run) {
            PathGuard path(fDir / "gone/X.vi");
            RsrcFileRefnum ref = kNoRsrcFile;
            bool fromLibrary = true;
            run.Arm();
            int32 result = FindVIFile(path, P(PStrOf("X.vi")), kRsrcKindQBIN, kRsrcOpenReadOnly, &ref, &fromLibrary);
            run.Disarm();
            EXPECT_FALSE(fromLibrary);
            EmptyFoundVIPathList();
            if (ref == kNoRsrcFile) {
                EXPECT_EQ(result, kLoadNotFound);
                EXPECT_EQ(PathText(path), fDir / "gone/X.vi");
                return mgErrMemFull;
            }
            EXPECT_EQ(result, kLoadFoundElsewhere);
            EXPECT_EQ(PathText(path), file);
            EXPECT_EQ(RCloseFile(ref), mgNoErr);
            return mgNoErr;
        },
        mgErrMemFull, OnAllocFailure::mayRecover);
}

// ---- The user ----

TEST_F(VIFind, TheUsersFolderIsOfferedForTheSearchPath) {
    std::string other = MakeVI("chosen", "Other.vi");
    std::string file = MakeVI("chosen", "X.vi");
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        fScript = {};
        fScript.choices = {other};
        fScript.twoButton = {yes};
        Found f = Find(fDir / "gone/X.vi", "X.vi");
        EXPECT_EQ(f.result, kLoadFoundElsewhere);
        // The name is looked for in the folder of the file the user chose.
        EXPECT_EQ(f.path, file);
        EXPECT_EQ(f.tag, file);
        EXPECT_EQ(fScript.typeFilters, std::vector<int32>{128});
        EXPECT_EQ(fScript.dialogFlags, std::vector<int32>{329});
        EXPECT_EQ(fScript.alerts, std::vector<std::string>{"Do you wish to add the directory \"" + fDir / "chosen" +
                                                           "\" to your search path?"});
        EXPECT_EQ(fScript.preferences, yes ? std::vector<std::string>{fDir / "chosen"} : std::vector<std::string>{});
    }
}

TEST_F(VIFind, WithFoundVITheUsersFolderJoinsTheFoundList) {
    std::string file = MakeVI("chosen", "X.vi");
    SearchPath({PseudoPath({"<foundvi>"})});
    fScript.choices = {file};
    EXPECT_EQ(Find(fDir / "gone/X.vi", "X.vi").path, file);
    EXPECT_TRUE(fScript.alerts.empty());
    EXPECT_TRUE(fScript.preferences.empty());
    EXPECT_EQ(FoundList(), std::vector<std::string>{fDir / "chosen"});
}

TEST_F(VIFind, TheUserIsAskedAgainUntilTheNameIsFound) {
    std::string wrongKind = MakeVI("one", "Ctl.ctl", kRsrcKindQBCC);
    std::string noName = MakeVI("two", "Other.vi");
    std::string file = MakeVI("three", "X.vi");
    fScript.choices = {wrongKind, noName, file};
    fScript.twoButton = {true, false};
    Found f = Find(fDir / "gone/X.vi", "X.vi");
    EXPECT_EQ(f.result, kLoadFoundElsewhere);
    EXPECT_EQ(f.path, file);
    // The control was refused (and the user chose to select another); the
    // folder of Other.vi held no X.vi; the third folder was declined for the
    // search path.
    ASSERT_EQ(fScript.alerts.size(), 2u);
    EXPECT_EQ(fScript.alerts[0], "The file X.vi is not a VI.\nSelect another?");
    EXPECT_EQ(fScript.prompts.size(), 3u);
    EXPECT_TRUE(fScript.preferences.empty());
}

TEST_F(VIFind, GivingUpAsksTheProgressDialog) {
    const struct {
        std::deque<int32> answers;
        int32 later;
        int32 result;
        size_t dialogs;
    } cases[] = {
        {{kLoadIgnore}, -1, kLoadNotFound, 1},
        {{kLoadStop}, -1, kLoadStop, 1},
        {{kLoadOpenWithout}, -1, kLoadOpenWithout, 1},
        // No decision yet, then one.
        {{1, 1, kLoadStop}, -1, kLoadStop, 1},
        // 0 and browse ask the user again.
        {{kLoadNotFound, kLoadBrowse, kLoadIgnore}, -1, kLoadNotFound, 3},
        // Go on: the search ends without a file.
        {{}, -1, kLoadFoundElsewhere, 1},
        // No decision within 2000 ms.
        {{}, 1, kLoadNotFound, 1},
    };
    ASSERT_TRUE(InstallProgressProc(ScriptedProgress, nullptr));
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case with result " << c.result << " dialogs " << c.dialogs);
        fScript.prompts.clear();
        fScript.progress.clear();
        fScript.searchAnswers = c.answers;
        fScript.laterAnswer = c.later;
        Found f = Find(fDir / "gone/X.vi", "X.vi", kRsrcKindQBSB);
        EXPECT_EQ(f.result, c.result);
        EXPECT_EQ(f.tag, "");
        EXPECT_FALSE(f.fromLibrary);
        EXPECT_EQ(fScript.prompts.size(), c.dialogs);
        for (const ProgressCall &call : fScript.progress) {
            EXPECT_EQ(call.what, kProgressSearching);
            EXPECT_EQ(call.path, "");
            EXPECT_EQ(call.kind, kRsrcKindQBSB);
        }
    }
    // Without a decision the dialog was asked for 2000 ms of the clock.
    EXPECT_EQ(fScript.progress.size(), 20u);
}

// ---- Checking a chosen file ----

TEST_F(VIFind, CheckPathInFoldersAndLibraries) {
    std::string vi = MakeVI("f", "A.vi");
    std::string ctl = MakeVI("f", "C.ctl", kRsrcKindQBCC);
    std::string lib = MakeLibrary("f", "l.vpk", {"M.vi"});
    const struct {
        std::string path;
        uint32 kind;
        bool ok;
    } cases[] = {
        {vi, kRsrcKindQBIN, true},
        {vi, kVIAnyKind, true},
        {vi, kRsrcKindQBCC, false},
        {ctl, kVIAnyKind, true},
        {lib + "/M.vi", kRsrcKindQBIN, true},
        {lib + "/M.vi", kRsrcKindQBSB, false},
        {lib + "/N.vi", kRsrcKindQBIN, false},
        {fDir / "f/none.vi", kRsrcKindQBIN, false},
        {fDir / "g/A.vi", kRsrcKindQBIN, false},
        {fDir / "f", kRsrcKindQBIN, false},
        {"/", kRsrcKindQBIN, false},
    };
    for (const auto &c : cases) {
        PathGuard p(c.path);
        EXPECT_EQ(CheckPath(p, c.kind), c.ok) << c.path << " " << std::hex << c.kind;
    }
    PathGuard notAPath(FNotAPath(nullptr));
    EXPECT_FALSE(CheckPath(notAPath, kRsrcKindQBIN));
}

TEST_F(VIFind, GetVerifiedVIFilePromptsAndFilters) {
    const struct {
        uint32 kind;
        const char *name;
        std::string prompt;
        int32 filter;
    } cases[] = {
        {kRsrcKindQBCC, "T.ctl", "Please find the Type Definition named \"T.ctl\"", 129},
        {kRsrcKindQBCC, "", "Choose a custom control to open:", 129},
        {kRsrcKindQBIN, "V.vi", "Please find the VI named \"V.vi\"", 128},
        {kVIAnyKind, "", "Choose the VI to open:", 131},
        {kRsrcKindQBSB, "c.lsb", "Please find the file of type QBSB named \"c.lsb\"", 130},
        {kRsrcKindQBSB, "", "Choose a code resource file:", 130},
        {FourCC("ABCD"), "f", "Please find the file of type ABCD named \"f\"", -1},
        {FourCC("ABCD"), "", "Choose a file of type ABCD to open:", -1},
    };
    for (const auto &c : cases) {
        fScript = {};
        PathGuard path(FNotAPath(nullptr));
        EXPECT_EQ(GetVerifiedVIFile(path, c.kind, P(PStrOf(c.name))), kLoadIgnore);
        ASSERT_EQ(fScript.prompts.size(), 1u);
        EXPECT_EQ(fScript.prompts[0], c.prompt);
        EXPECT_EQ(fScript.typeFilters[0], c.filter);
    }
}

TEST_F(VIFind, GetVerifiedVIFileRefusesAWrongKind) {
    std::string text = MakeVI("f", "notes.txt", FourCC("TEXT"));
    std::string vi = MakeVI("f", "A.vi");
    const struct {
        uint32 kind;
        const char *name;
        std::string message;
    } cases[] = {
        {kRsrcKindQBIN, "Wanted.vi", "The file Wanted.vi is not a VI.\nSelect another?"},
        {kVIAnyKind, "", "The file notes.txt is not a VI.\nSelect another?"},
        {kRsrcKindQBSB, "", "The file notes.txt is not a subroutine.\nSelect another?"},
        {kRsrcKindQBCC, "T.ctl", "The file T.ctl is not a custom control.\nSelect another?"},
        {FourCC("ABCD"), "x", "The selected file was not of type ABCD.\nSelect another?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Declined: the user gave up.
        fScript = {};
        fScript.choices = {text};
        fScript.twoButton = {false};
        PathGuard path(FNotAPath(nullptr));
        EXPECT_EQ(GetVerifiedVIFile(path, c.kind, P(PStrOf(c.name))), kLoadIgnore);
        EXPECT_EQ(fScript.alerts, std::vector<std::string>{c.message});
    }
    // Accepted: the dialog opens again and the VI is taken.
    fScript = {};
    fScript.choices = {text, vi};
    PathGuard path(FNotAPath(nullptr));
    EXPECT_EQ(GetVerifiedVIFile(path, kRsrcKindQBIN, P(PStrOf(""))), kLoadFoundElsewhere);
    EXPECT_EQ(PathText(path), vi);
    EXPECT_EQ(fScript.prompts.size(), 2u);
}

// ---- Code files of panel-object classes ----

TEST_F(VIFind, FindDPFileLooksBesideTheExpectedFileThenBelowControlLib) {
    std::string beside = MakeVI("vis", "knob.lsb", kRsrcKindQBSB);
    std::string below = MakeVI("lib/control.lib/dp/knobs", "dial.lsb", kRsrcKindQBSB);
    const struct {
        std::string expected;
        const char *name;
        int32 result;
        std::string path;
    } cases[] = {
        {fDir / "vis/knob.lsb", "knob.lsb", kLoadFoundAsRecorded, beside},
        {fDir / "vis/dial.lsb", "dial.lsb", kLoadFoundElsewhere, below},
        {fDir / "vis/none.lsb", "none.lsb", kLoadNotFound, fDir / "vis/none.lsb"},
    };
    auto run = [](const std::string &expected, const char *name, std::string *out) {
        PathGuard path(expected);
        RsrcFileRefnum file = kNoRsrcFile;
        int32 r = FindDPFile(path, P(PStrOf(name)), kRsrcKindQBSB, kRsrcOpenReadOnly, &file);
        if (file != kNoRsrcFile) {
            EXPECT_EQ(RCloseFile(file), mgNoErr);
        }
        *out = PathText(path);
        return r;
    };
    std::string out;
    // No library folder known: only the first step.
    EXPECT_EQ(run(fDir / "vis/dial.lsb", "dial.lsb", &out), kLoadNotFound);
    EXPECT_EQ(run(beside, "knob.lsb", &out), kLoadFoundAsRecorded);

    PathGuard lib(fDir / "lib");
    ASSERT_EQ(SetSpecialFolder(P(PStrOf("<lib>")), lib), mgNoErr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(run(c.expected, c.name, &out), c.result);
        EXPECT_EQ(out, c.path);
    }
    // A configured control.lib wins over the library folder's.
    std::string other = MakeVI("ctl2", "dial.lsb", kRsrcKindQBSB);
    PathGuard ctl2(fDir / "ctl2");
    ASSERT_EQ(SetSpecialFolder(P(PStrOf("<ctrllib>")), ctl2), mgNoErr);
    EXPECT_EQ(run(fDir / "vis/dial.lsb", "dial.lsb", &out), kLoadFoundElsewhere);
    EXPECT_EQ(out, other);
    EXPECT_EQ(fScript.prompts.size(), 0u);
}

// ---- Opening in folders and trees ----

TEST_F(VIFind, OpenVIFileInLeavesTheFolderUnchangedWhenNothingIsFound) {
    MakeVI("f", "A.vi");
    std::string lib = MakeLibrary("f", "l.vpk", {"M.vi"});
    const struct {
        std::string container;
        const char *name;
        int32 result;
        bool fromLibrary;
    } cases[] = {
        {fDir / "f", "A.vi", kLoadFoundAsRecorded, false},
        {lib, "M.vi", kLoadFoundAsRecorded, true},
        {fDir / "f", "M.vi", kLoadNotFound, false},
        {lib, "A.vi", kLoadNotFound, false},
        {fDir / "f/A.vi", "x", kLoadNotFound, false},
        {fDir / "missing", "A.vi", kLoadNotFound, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.container + " " + c.name);
        PathGuard folder(c.container);
        RsrcFileRefnum file = kNoRsrcFile;
        bool fromLibrary = false;
        EXPECT_EQ(OpenVIFileIn(folder, P(PStrOf(c.name)), kRsrcKindQBIN, kRsrcOpenReadOnly, &file, false, &fromLibrary),
                  c.result);
        EXPECT_EQ(fromLibrary, c.fromLibrary);
        EXPECT_EQ(PathText(folder), c.result ? c.container + "/" + c.name : c.container);
        if (file != kNoRsrcFile) {
            EXPECT_EQ(RCloseFile(file), mgNoErr);
        }
        EXPECT_EQ(file != kNoRsrcFile, c.result == kLoadFoundAsRecorded);
    }
}

TEST_F(VIFind, TreeWalksDoNotFollowLinkedFolders) {
    std::string root = Dir("tree/sub");
    ASSERT_EQ(symlink(fDir.path.c_str(), (root + "/up").c_str()), 0);
    ASSERT_EQ(symlink((fDir / "elsewhere").c_str(), (root + "/there").c_str()), 0);
    MakeVI("elsewhere", "A.vi");
    PathGuard folder(fDir / "tree");
    RsrcFileRefnum file = kNoRsrcFile;
    EXPECT_EQ(FindVIFileInTree(folder, P(PStrOf("A.vi")), kRsrcKindQBIN, kRsrcOpenReadOnly, &file, false, nullptr),
              kLoadNotFound);
    EXPECT_EQ(file, kNoRsrcFile);
    // The walk's own start may be a link.
    PathGuard linked(root + "/there");
    EXPECT_EQ(FindVIFileInTree(linked, P(PStrOf("A.vi")), kRsrcKindQBIN, kRsrcOpenReadOnly, &file, false, nullptr),
              kLoadFoundAsRecorded);
    EXPECT_EQ(RCloseFile(file), mgNoErr);
}

// ---- Special folders in paths ----

TEST_F(VIFind, PseudoPathsResolveSpecialFolders) {
    PathGuard vilib(fDir / "lib/vi.lib"), top(fDir / "top");
    ASSERT_EQ(SetSpecialFolder(P(PStrOf("<vilib>")), vilib), mgNoErr);
    ASSERT_EQ(SetSpecialFolder(P(PStrOf("<topvi>")), top), mgNoErr);
    const struct {
        FPath given;
        bool converted;
        std::string result;
    } cases[] = {
        {PseudoPath({"<VILIB>", "a", "b.vi"}), true, fDir / "lib/vi.lib/a/b.vi"},
        {PseudoPath({"<vilib>"}), true, fDir / "lib/vi.lib"},
        {PseudoPath({"<topvi>", "*"}), true, fDir / "top/*"},
        {PseudoPath({"<userlib>", "x"}), false, "/<userlib>/x"},
        {PseudoPath({"<vilib>x"}), false, "/<vilib>x"},
        {NewPath("<vilib>/a"), false, "<vilib>/a"},
        {NewPath("/plain/path"), false, "/plain/path"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PseudoPathFromSetFolders(c.given), c.converted) << c.result;
        EXPECT_EQ(PathText(c.given), c.result);
        FDisposePath(c.given);
    }
    // Forgotten folders no longer resolve.
    ASSERT_EQ(SetSpecialFolder(P(PStrOf("<vilib>")), nullptr), mgNoErr);
    PathGuard p(PseudoPath({"<vilib>", "a"}));
    EXPECT_FALSE(PseudoPathFromSetFolders(p));
}

}  // namespace
