// Tests of loading code resources and library functions: nodes of every kind
// taken from the VI file being loaded or from a code-resource file found
// beside the caller, loaded and unloaded; a subroutine refused as a node; the
// platform and resource checks with their alerts; link information of code;
// library functions by their recorded path, along the VI search path, by
// their bare name and through the file dialog; malformed reference names.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "loader/linkmethods.h"
#include "loader/codeload.h"
#include "exec/linker_internal.h"
#include "exec/shellhooks.h"
#include "loader/linkinfo.h"
#include "loader/heapload.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "exec/unitaccess.h"
#include "loader/vifind.h"
#include "loader/loaderstartup.h"
#include "platform/qbsort.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadshelltest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(complete);

// What the test nodes report (tests/loader/codeload/node.c).
enum : int32 { kEventLoad = 1, kEventUnload = 2, kEventQuery = 3, kEventMain = 4 };
struct NodeEvent {
    int32 event;
    intptr_t arg;
    bool operator==(const NodeEvent &o) const { return event == o.event && arg == o.arg; }
};
static std::vector<NodeEvent> gNodeEvents;

// Called by the test nodes, which the dynamic loader binds to the program's
// exported symbols.
extern "C" __attribute__((visibility("default"), used)) void CodeLoadTestEvent(int32 event, intptr_t arg) {
    gNodeEvents.push_back({event, arg});
}

namespace {

std::string CodeFile(const std::string &name) { return std::string(QB_CODELOAD_DIR) + "/files/" + name; }
std::string LibraryFile() { return std::string(QB_CODELOAD_DIR) + "/libqbcodeload.so"; }

std::string PathText(FPath p) {
    UHandle h = PathToCString(p);
    if (!h) return "";
    std::string text(reinterpret_cast<const char *>(*h));
    AZDisposeHandle(h);
    return text;
}

// A resource file opened read-only for one scope (unless closed before).
struct OpenCodeFile {
    PathGuard path;
    RsrcFileRefnum ref = kNoRsrcFile;
    explicit OpenCodeFile(const std::string &file) : path(file) {
        EXPECT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr) << file;
    }
    ~OpenCodeFile() {
        if (ref != kNoRsrcFile) RCloseFile(ref);
    }
};

// The public of a name and class (0 when none) and its object.
int32 PublicRow(const std::string &name, uint32 cls) {
    int32 row = 0;
    PublicPresent(P(PStrOf(name)), cls, &row);
    return row;
}
ExtCodeRec *CodeOf(const std::string &name) {
    const int32 row = PublicRow(name, kRsrcKindQBSB);
    return row ? reinterpret_cast<ExtCodeRec *>(LinkRowAt(row)->object) : nullptr;
}

const LinkTableHdr *Table() { return reinterpret_cast<const LinkTableHdr *>(LinkRowAt(0)); }

// The scripted answers of one test.
struct Script {
    std::vector<std::string> alerts;
    std::vector<int32> progress;          // answers of the progress procedure, in turn (then 1)
    std::vector<std::string> searched;    // folders reported while searching
    std::vector<std::string> loading;     // names reported as loading
    std::vector<std::string> dialogFiles; // files the file dialog chooses, in turn (then cancel)
    std::vector<std::string> prompts;     // the file dialog's prompts
    std::vector<std::string> defaultNames;
    int32 dialogFlags = 0, dialogFilter = 0;
};
Script *gScript = nullptr;

int32 ScriptedProgress(int32 what, ConstPStr name, FPath path, uint32, void *) {
    if (what == kProgressSearching) gScript->searched.push_back(path ? PathText(path) : "");
    if (what == kProgressLoading) gScript->loading.push_back(name ? PStrText(name) : "");
    if (gScript->progress.empty()) return 1;
    const int32 answer = gScript->progress.front();
    gScript->progress.erase(gScript->progress.begin());
    return answer;
}

MgErr ScriptedFileDialog(int32, int32, ConstPStr prompt, FPath path, PStr name, ConstPStr, int32 flags, int32,
                         void *, void *, int32 typeFilter) {
    gScript->prompts.push_back(PStrText(prompt));
    gScript->defaultNames.push_back(name ? PStrText(name) : "");
    gScript->dialogFlags = flags;
    gScript->dialogFilter = typeFilter;
    if (gScript->dialogFiles.empty()) return kFileDialogCancelled;
    PathGuard chosen(gScript->dialogFiles.front());
    gScript->dialogFiles.erase(gScript->dialogFiles.begin());
    return FPathCpy(path, chosen);
}

class CodeLoadTest : public ::testing::Test {
protected:
    Script script;
    int32 rowsAtStart = 0;
    LoaderShellScope shell{[] {
        LoaderShellServices s{};
        s.oneButtonAlert = [](int32 valueType, const void *message, ConstPStr, int32, int32) {
            gScript->alerts.push_back(AlertText(valueType, message));
        };
        s.fileDialog = ScriptedFileDialog;
        return s;
    }()};

    void SetUp() override {
        LoaderRegisterWithEngine();
        InitLinker(0);
        ASSERT_NE(gPubExtHeap, nullptr);
        rowsAtStart = Table()->capacity - Table()->freeCount;
        gNodeEvents.clear();
        gQBSBMissing = false;
        gCurrentVIRf = kNoRsrcFile;
        gCurrentVIPath = nullptr;
        gScript = &script;
        ASSERT_TRUE(InstallProgressProc(ScriptedProgress, nullptr));
        ASSERT_EQ(SetVISearchPath(nullptr, 0), mgNoErr);
    }
    void TearDown() override {
        ReleaseProgressProc();
        ResetVISearchPath();
        gCurrentVIRf = kNoRsrcFile;
        gCurrentVIPath = nullptr;
        gQBSBMissing = false;
        gScript = nullptr;
        // Every test gives back the rows it took.
        EXPECT_EQ(Table()->capacity - Table()->freeCount, rowsAtStart);
    }

    // Sets the VI search path to the given texts.
    void SearchPath(const std::vector<std::string> &entries) {
        std::vector<FPath> paths;
        for (const std::string &e : entries) {
            FPath p = nullptr;
            ASSERT_EQ(FTextToPath(e.data(), int32(e.size()), &p), mgNoErr);
            paths.push_back(p);
        }
        ASSERT_EQ(SetVISearchPath(paths.data(), int32(paths.size())), mgNoErr);
        for (FPath p : paths) FDisposePath(p);
    }
};

// ---- Nodes ----

struct NodeCase {
    const char *name;
    int32 rsrcId;                     // of its code resource in the VI file
    bool unitAccess;                  // a non-reentrant node gets its entry lock
    std::vector<int32> loadEvents;    // reported while loading (the load event last)
    std::vector<NodeEvent> unload;    // reported on release
};

// Every kind of node taken from the VI file being loaded: the load routine
// runs with that file, a non-reentrant node (or one whose query fails) gets a
// unit-access record and a reentrant one none, the public keeps a copy of the
// VI's path, the VI file stays open, and releasing the public unloads the
// node and gives everything back.
TEST_F(CodeLoadTest, NodesFromTheVIFileLoadAndUnload) {
    const NodeCase cases[] = {
        {"node", 128, true, {kEventQuery, kEventLoad}, {{kEventUnload, 0}}},
        {"rnode", 129, false, {kEventQuery, kEventLoad}, {{kEventUnload, 0}}},
        {"qnode", 130, true, {kEventQuery, kEventLoad}, {{kEventUnload, 0}}},
        {"oldnode", 131, true, {kEventMain, kEventLoad}, {{kEventMain, 24}}},
    };
    for (const NodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int32 before = Allocated();
        {
            OpenCodeFile vi(CodeFile("codes.vi"));
            gCurrentVIRf = vi.ref;
            gCurrentVIPath = vi.path;
            gNodeEvents.clear();
            EXPECT_EQ(SubrLoadMethod(P(PStrOf(c.name)), vi.path, nullptr, kLinkVIDS, nullptr, 0), kLoadFoundAsRecorded);
            EXPECT_FALSE(gQBSBMissing);
            ExtCodeRec *rec = CodeOf(c.name);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->reserved5, 0u);
            EXPECT_EQ(rec->reserved0 != 0, c.unitAccess);
            if (rec->reserved0) {
                EXPECT_EQ(reinterpret_cast<UnitAccessRec *>(rec->reserved0)->magic, kMagicUACC);
            }
            ASSERT_EQ(gNodeEvents.size(), c.loadEvents.size());
            for (size_t i = 0; i < c.loadEvents.size(); i++) EXPECT_EQ(gNodeEvents[i].event, c.loadEvents[i]);
            EXPECT_EQ(gNodeEvents.back().arg, intptr_t(vi.ref));
            if (c.loadEvents[0] == kEventMain) {
                EXPECT_EQ(gNodeEvents[0].arg, 16);
            }
            EXPECT_EQ(GetRsrcCounter(), c.rsrcId + 1) << "the resource counter starts at the node's id";

            const LinkRow *pub = LinkRowAt(PublicRow(c.name, kRsrcKindQBSB));
            EXPECT_NE(pub->path, gCurrentVIPath);
            EXPECT_EQ(FPathCmp(pub->path, vi.path), 0);
            UHandle plat = nullptr;
            EXPECT_EQ(RGetNamed(vi.ref, kRsrcKindPLAT, P(PStrOf(c.name)), &plat), mgNoErr) << "the VI file was closed";

            gNodeEvents.clear();
            RemPublic(P(PStrOf(c.name)), kRsrcKindQBSB);
            EXPECT_EQ(gNodeEvents, c.unload);
            gCurrentVIRf = kNoRsrcFile;
            gCurrentVIPath = nullptr;
        }
        EXPECT_EQ(Allocated(), before);
    }
}

// A subroutine is refused where a data space needs a node, and loads for a
// code owner; either way the VI file it came from stays open.
TEST_F(CodeLoadTest, SubroutineRefusedAsNodeButLoadedForCode) {
    OpenCodeFile vi(CodeFile("codes.vi"));
    gCurrentVIRf = vi.ref;
    gCurrentVIPath = vi.path;
    const int32 before = Allocated();
    SetRsrcCounter(7);
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("subr")), vi.path, nullptr, kLinkVIDS, nullptr, 0), kLoadNotFound);
    EXPECT_EQ(script.alerts, std::vector<std::string>{"Cannot load a Subroutine as a CIN."});
    EXPECT_TRUE(gQBSBMissing);
    EXPECT_EQ(PublicRow("subr", kRsrcKindQBSB), 0);
    EXPECT_EQ(Allocated(), before);

    gQBSBMissing = false;
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("subr")), vi.path, nullptr, kLinkQBSB, nullptr, 0), kLoadFoundAsRecorded);
    EXPECT_FALSE(gQBSBMissing);
    ExtCodeRec *rec = CodeOf("subr");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->reserved0, 0u);
    EXPECT_EQ(GetRsrcCounter(), 8) << "a subroutine leaves the resource counter alone";
    UHandle plat = nullptr;
    EXPECT_EQ(RGetNamed(vi.ref, kRsrcKindPLAT, P(PStrOf("subr")), &plat), mgNoErr) << "the VI file was closed";
    RemPublic(P(PStrOf("subr")), kRsrcKindQBSB);
    EXPECT_TRUE(gNodeEvents.empty());
}

// A node whose link information names a subroutine of the same VI file: the
// subroutine is loaded from it without closing it, and the node's load
// routine still gets the open file. A node whose link information names code
// that cannot be found is neither given its entry lock nor told it is loaded
// or unloaded.
TEST_F(CodeLoadTest, NodeLinkInformationNamesMoreCode) {
    OpenCodeFile vi(CodeFile("codes.vi"));
    gCurrentVIRf = vi.ref;
    gCurrentVIPath = vi.path;
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("lnode")), vi.path, nullptr, kLinkVIDS, nullptr, 0), kLoadFoundAsRecorded);
    EXPECT_FALSE(gQBSBMissing);
    ExtCodeRec *node = CodeOf("lnode");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(CodeOf("subr"), nullptr);
    EXPECT_NE(node->reserved0, 0u);
    ASSERT_FALSE(gNodeEvents.empty());
    EXPECT_EQ(gNodeEvents.back(), (NodeEvent{kEventLoad, intptr_t(vi.ref)}));
    UHandle plat = nullptr;
    EXPECT_EQ(RGetNamed(vi.ref, kRsrcKindPLAT, P(PStrOf("lnode")), &plat), mgNoErr) << "the VI file was closed";
    gNodeEvents.clear();
    // The subroutine goes with the node's reference to it.
    RemPublic(P(PStrOf("lnode")), kRsrcKindQBSB);
    EXPECT_EQ(PublicRow("subr", kRsrcKindQBSB), 0);
    EXPECT_EQ(gNodeEvents, (std::vector<NodeEvent>{{kEventUnload, 0}}));

    // "gone" is nowhere: its search is given up.
    gNodeEvents.clear();
    script.progress = {1, kLoadIgnore};
    SubrLoadMethod(P(PStrOf("gnode")), vi.path, nullptr, kLinkVIDS, nullptr, 0);
    ExtCodeRec *lonely = CodeOf("gnode");
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(lonely->reserved0, 0u);
    EXPECT_TRUE(gQBSBMissing);
    RemPublic(P(PStrOf("gnode")), kRsrcKindQBSB);
    EXPECT_TRUE(gNodeEvents.empty());
}

// ---- Call sites in code ----

// How each caller of the VI file calls into its code, and what the call
// gives while the subroutine "subr" (its argument + 1) is bound to its first
// link word: a node's run routine calls it with 41; a subroutine's main
// routine gives ten times what it gives for 5. -1 while none is bound.
struct CallerCase {
    const char *name;
    int32 ownerClass;  // whose reference loads it: a data space's, or other code's
    intptr_t bound;
    intptr_t (*call)(const ExtCodeRec *rec);
};
const CallerCase kCallers[] = {
    {"lnode", kLinkVIDS, 42,
     [](const ExtCodeRec *rec) { return intptr_t(static_cast<int32 (*const *)(void)>(rec->entry)[0]()); }},
    {"csubr", kLinkQBSB, 60,
     [](const ExtCodeRec *rec) { return (*static_cast<intptr_t (*const *)(intptr_t)>(rec->entry))(5); }},
};

// Code whose own code calls a subroutine through its link area, a node as a
// shared object and a subroutine as a relocatable object: the load binds the
// call site's word to the subroutine's entry, so the call lands; when the
// subroutine goes the word is cleared and the reference waits; when it is
// loaded again the word is written again and the call lands again; and the
// subroutine goes with the last reference to it.
TEST_F(CodeLoadTest, CodeCallsAPublicThroughItsLinkAreaBeforeAndAfterARelink) {
    for (const CallerCase &c : kCallers) {
        SCOPED_TRACE(c.name);
        const int32 before = Allocated();
        {
            OpenCodeFile vi(CodeFile("codes.vi"));
            gCurrentVIRf = vi.ref;
            gCurrentVIPath = vi.path;
            ASSERT_EQ(SubrLoadMethod(P(PStrOf(c.name)), vi.path, nullptr, c.ownerClass, nullptr, 0),
                      kLoadFoundAsRecorded);
            const ExtCodeRec *caller = CodeOf(c.name);
            ASSERT_NE(caller, nullptr);
            const ExtCodeRec *subr = CodeOf("subr");
            ASSERT_NE(subr, nullptr);
            void **word = ExtCodeLinkWord(caller, QB_EXTCODE_FIRST_LINK_SITE);
            ASSERT_NE(word, nullptr);
            EXPECT_EQ(*word, *static_cast<void *const *>(subr->entry)) << "the subroutine's main routine";
            EXPECT_EQ(c.call(caller), c.bound);

            RemPublic(P(PStrOf("subr")), kRsrcKindQBSB);
            EXPECT_EQ(*word, nullptr);
            EXPECT_EQ(c.call(caller), -1);
            EXPECT_TRUE(CheckLinkErrs(PublicRow(c.name, kRsrcKindQBSB))) << "the reference waits";

            EXPECT_EQ(SubrLoadMethod(P(PStrOf("subr")), vi.path, nullptr, kLinkQBSB, nullptr, 0),
                      kLoadFoundAsRecorded);
            subr = CodeOf("subr");
            ASSERT_NE(subr, nullptr);
            EXPECT_EQ(*word, *static_cast<void *const *>(subr->entry));
            EXPECT_EQ(c.call(caller), c.bound);
            EXPECT_FALSE(CheckLinkErrs(PublicRow(c.name, kRsrcKindQBSB)));

            RemPublic(P(PStrOf(c.name)), kRsrcKindQBSB);
            EXPECT_EQ(PublicRow("subr", kRsrcKindQBSB), 0) << "released with the last reference to it";
        }
        EXPECT_EQ(Allocated(), before);
    }
}

// Link information of code that names a call site past its link area, or
// between two of its words, is refused before anything is published: the
// code is not loaded and nothing of it stays.
TEST_F(CodeLoadTest, CallSitesOutsideTheLinkAreaAreRefused) {
    for (const char *name : {"pastnode", "midnode"}) {
        SCOPED_TRACE(name);
        OpenCodeFile vi(CodeFile("codes.vi"));
        gCurrentVIRf = vi.ref;
        gCurrentVIPath = vi.path;
        const int32 before = Allocated();
        gQBSBMissing = false;
        gNodeEvents.clear();
        EXPECT_EQ(SubrLoadMethod(P(PStrOf(name)), vi.path, nullptr, kLinkVIDS, nullptr, 0), kLoadNotFound);
        EXPECT_TRUE(gQBSBMissing);
        EXPECT_EQ(PublicRow(name, kRsrcKindQBSB), 0);
        EXPECT_EQ(PublicRow("subr", kRsrcKindQBSB), 0);
        EXPECT_TRUE(gNodeEvents.empty()) << "the node's load routine never ran";
        EXPECT_EQ(Allocated(), before);
    }
}

// The application's temporary code-resource file: a node's release removes
// the code and platform resources of its word 5 there (0: the loader clears
// the word), other resources stay, and a subroutine's release takes none.
RsrcFileRefnum gTmpSubrFile = kNoRsrcFile;

TEST_F(CodeLoadTest, ReleasingANodeRemovesItsResourcesFromTheTemporaryCodeFile) {
    ScratchDir dir;
    const std::string file = dir / "tmpqbsb.rsc";
    ASSERT_EQ(WriteRsrcFile(file, FourCC("QBRS"),
                            {{kRsrcKindQBSB, 0, "", {1, 2, 3}},
                             {kRsrcKindPLAT, 0, "", {'x', '6', '4', 'c'}},
                             {kRsrcKindQBSB, 5, "", {4}}}),
              mgNoErr);
    PathGuard path(file);
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &gTmpSubrFile, nullptr, nullptr), mgNoErr);
    AtScopeEnd closeFile([] {
        RCloseFile(gTmpSubrFile);
        gTmpSubrFile = kNoRsrcFile;
    });
    ShellServices tmpFile{};
    tmpFile.tmpSubrRsrcFile = [] { return gTmpSubrFile; };
    ScopedHooks<ShellServices> shell(ShellSetHooks, ShellRestoreHooks, tmpFile);
    auto Has = [](uint32 type, int32 id) {
        UHandle h = nullptr;
        return RGet(gTmpSubrFile, type, id, &h) == mgNoErr;
    };

    OpenCodeFile vi(CodeFile("codes.vi"));
    gCurrentVIRf = vi.ref;
    gCurrentVIPath = vi.path;
    ASSERT_EQ(SubrLoadMethod(P(PStrOf("subr")), vi.path, nullptr, kLinkQBSB, nullptr, 0), kLoadFoundAsRecorded);
    RemPublic(P(PStrOf("subr")), kRsrcKindQBSB);
    EXPECT_TRUE(Has(kRsrcKindQBSB, 0) && Has(kRsrcKindPLAT, 0)) << "a subroutine leaves them";

    ASSERT_EQ(SubrLoadMethod(P(PStrOf("node")), vi.path, nullptr, kLinkVIDS, nullptr, 0), kLoadFoundAsRecorded);
    EXPECT_EQ(CodeOf("node")->reserved5, 0u);
    RemPublic(P(PStrOf("node")), kRsrcKindQBSB);
    EXPECT_FALSE(Has(kRsrcKindQBSB, 0));
    EXPECT_FALSE(Has(kRsrcKindPLAT, 0));
    EXPECT_TRUE(Has(kRsrcKindQBSB, 5));
}

// The checks of LoadQBSB on code-resource files: the platform resource, the
// code resource, code built for a newer system and a subroutine where a node
// is needed, each with its error and alert; the caller's file stays open and
// nothing is left behind.
TEST_F(CodeLoadTest, CodeFileChecksAndTheirAlerts) {
    struct Case {
        const char *file, *name;
        MgErr err;
        const char *alert;  // "" for none
    } cases[] = {
        {"noplat.lsb", "noplat", mgErrRsrcNotFound, "Could not get resource named \"noplat\" from \"noplat.lsb\"."},
        {"sprc.lsb", "sprc", mgErrRsrcNotFound, ""},
        {"noqbsb.lsb", "noqbsb", mgErrRsrcNotFound, "Could not get resource named \"noqbsb\" from \"noqbsb.lsb\"."},
        {"newnode.lsb", "newnode", mgErrCINNewer,
         "The \"newnode\" CIN was built with a newer version of the external-code tools and could not be loaded."},
        {"subr.lsb", "subr", mgErrRsrcNotFound, "Cannot load a Subroutine as a CIN."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        script.alerts.clear();
        const int32 before = Allocated();
        {
            OpenCodeFile file(CodeFile(c.file));
            ExtCodeRec *rec = reinterpret_cast<ExtCodeRec *>(1);
            int32 id = -1, linked = -1;
            RsrcFileRefnum ref = file.ref;
            EXPECT_EQ(LoadQBSB(&ref, file.path, P(PStrOf(c.name)), &rec, &id, &linked, 1), c.err);
            EXPECT_EQ(rec, nullptr);
            EXPECT_EQ(id, 0);
            EXPECT_EQ(linked, 0);
            EXPECT_EQ(ref, file.ref);
            EXPECT_EQ(PublicRow(c.name, kRsrcKindQBSB), 0);
            EXPECT_EQ(script.alerts, *c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
        }
        EXPECT_EQ(Allocated(), before);
    }
    script.alerts.clear();
    AlertMissingNamedResource(nullptr, P(PStrOf("gone")));
    EXPECT_EQ(script.alerts, std::vector<std::string>{"Could not get resource named \"gone\"."});
}

// A subroutine loaded from a code-resource file closes that file at once and
// publishes the code with the file's path.
TEST_F(CodeLoadTest, SubroutineFileClosedOncePrepared) {
    OpenCodeFile file(CodeFile("subr.lsb"));
    RsrcFileRefnum ref = file.ref;
    FPath path = file.path;
    ASSERT_EQ(FPathToPath(&path), mgNoErr);
    ExtCodeRec *rec = nullptr;
    int32 id = 0, linked = 0;
    ASSERT_EQ(LoadQBSB(&ref, path, P(PStrOf("subr")), &rec, &id, &linked, 0), mgNoErr);
    EXPECT_EQ(ref, kNoRsrcFile);
    file.ref = kNoRsrcFile;
    EXPECT_EQ(id, 128);
    EXPECT_EQ(linked, kLoadFoundAsRecorded);
    EXPECT_EQ(CodeOf("subr"), rec);
    EXPECT_EQ(LinkRowAt(PublicRow("subr", kRsrcKindQBSB))->path, path);
    RemPublic(P(PStrOf("subr")), kRsrcKindQBSB);
}

// Code with link information is published through it under the code's own
// name; link information that is refused leaves the code unloaded.
TEST_F(CodeLoadTest, CodeWithLinkInformation) {
    {
        OpenCodeFile file(CodeFile("linked.lsb"));
        RsrcFileRefnum ref = file.ref;
        FPath path = file.path;
        ASSERT_EQ(FPathToPath(&path), mgNoErr);
        ExtCodeRec *rec = nullptr;
        int32 id = 0, linked = -1;
        ASSERT_EQ(LoadQBSB(&ref, path, P(PStrOf("linked")), &rec, &id, &linked, 1), mgNoErr);
        EXPECT_EQ(CodeOf("linked"), rec);
        EXPECT_EQ(PublicRow("oldname", kRsrcKindQBSB), 0);
        EXPECT_EQ(linked, 1);  // no reference was loaded
        EXPECT_EQ(ref, file.ref);
        RemPublic(P(PStrOf("linked")), kRsrcKindQBSB);
    }
    const int32 before = Allocated();
    {
        OpenCodeFile file(CodeFile("badlink.lsb"));
        RsrcFileRefnum ref = file.ref;
        ExtCodeRec *rec = nullptr;
        int32 id = 0, linked = 0;
        EXPECT_NE(LoadQBSB(&ref, file.path, P(PStrOf("badlink")), &rec, &id, &linked, 1), mgNoErr);
        EXPECT_EQ(rec, nullptr);
        EXPECT_EQ(PublicRow("badlink", kRsrcKindQBSB), 0);
        EXPECT_EQ(PublicRow("oldname", kRsrcKindQBSB), 0);
    }
    EXPECT_EQ(Allocated(), before);
}

// Link information of code whose owner block names a VI, a data space or a
// panel heap would have the code record taken for one: it is refused before
// anything is published, under the code's name or the owner's, and the code
// is given back.
TEST_F(CodeLoadTest, CodeLinkInformationOfAnotherOwnerClassIsRefused) {
    const uint32 classes[] = {kRsrcKindQBSB, kRsrcKindQBIN, kRsrcKindQBCC, kRsrcKindVIDS, kPanelHeapKind};
    for (const char *name : {"qbinowner", "qbccowner", "vidsowner", "fphpowner"}) {
        SCOPED_TRACE(name);
        const int32 before = Allocated();
        {
            OpenCodeFile file(CodeFile(std::string(name) + ".lsb"));
            RsrcFileRefnum ref = file.ref;
            ExtCodeRec *rec = reinterpret_cast<ExtCodeRec *>(1);
            int32 id = -1, linked = -1;
            EXPECT_EQ(LoadQBSB(&ref, file.path, P(PStrOf(name)), &rec, &id, &linked, 1), mgErrArg);
            EXPECT_EQ(rec, nullptr);
            EXPECT_EQ(ref, file.ref);
            for (uint32 cls : classes) {
                EXPECT_EQ(PublicRow(name, cls), 0) << std::hex << cls;
                EXPECT_EQ(PublicRow("oldname", cls), 0) << std::hex << cls;
            }
            EXPECT_EQ(Table()->capacity - Table()->freeCount, rowsAtStart);
        }
        EXPECT_EQ(Allocated(), before);
    }
}

// A node's code file is looked for beside the caller as "<name>.lsb" and
// closed when the method ends; code that the VI file being loaded holds is
// taken from there first.
TEST_F(CodeLoadTest, CodeFileFoundBesideTheCallerUnlessTheVIFileHasIt) {
    ScratchDir dir;
    WriteFileBytes(dir / "node.lsb", ReadFileBytes(CodeFile("node.lsb")));
    PathGuard caller(dir / "caller.vi");
    const int32 fds = OpenDescriptorCount();
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("node")), caller, nullptr, kLinkVIDS, nullptr, 0), kLoadFoundAsRecorded);
    EXPECT_EQ(script.loading, std::vector<std::string>{"node.lsb"});
    ExtCodeRec *rec = CodeOf("node");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(PathText(LinkRowAt(PublicRow("node", kRsrcKindQBSB))->path), dir / "node.lsb");
    ASSERT_FALSE(gNodeEvents.empty());
    EXPECT_EQ(gNodeEvents.back().event, kEventLoad);
    RemPublic(P(PStrOf("node")), kRsrcKindQBSB);
    EXPECT_EQ(OpenDescriptorCount(), fds) << "the code file was left open";

    OpenCodeFile vi(CodeFile("codes.vi"));
    gCurrentVIRf = vi.ref;
    gCurrentVIPath = vi.path;
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("node")), caller, nullptr, kLinkVIDS, nullptr, 0), kLoadFoundAsRecorded);
    EXPECT_EQ(FPathCmp(LinkRowAt(PublicRow("node", kRsrcKindQBSB))->path, vi.path), 0);
    RemPublic(P(PStrOf("node")), kRsrcKindQBSB);
}

// The code of an external panel-object class (its expected type says so) is
// found like a panel object's, by its bare name and without a progress
// report.
TEST_F(CodeLoadTest, PanelClassCodeFoundByItsName) {
    ScratchDir dir;
    WriteFileBytes(dir / "node", ReadFileBytes(CodeFile("node.lsb")));
    PathGuard caller(dir / "caller.vi");
    const uint8 panelClass[] = {0, 4, 0x44, 0x50};
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("node")), caller, nullptr, kLinkQBSB, panelClass, 0), kLoadFoundAsRecorded);
    EXPECT_TRUE(script.loading.empty());
    EXPECT_EQ(PathText(LinkRowAt(PublicRow("node", kRsrcKindQBSB))->path), dir / "node");
    RemPublic(P(PStrOf("node")), kRsrcKindQBSB);
}

// A code file that cannot be found, or a stop while it is reported, leaves
// the code missing.
TEST_F(CodeLoadTest, MissingCodeFile) {
    ScratchDir dir;
    PathGuard caller(dir / "caller.vi");
    const int32 before = Allocated();
    // The user gives up the search at once.
    script.progress = {1, kLoadIgnore};
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("nowhere")), caller, nullptr, kLinkVIDS, nullptr, 0), kLoadNotFound);
    EXPECT_TRUE(gQBSBMissing);
    gQBSBMissing = false;
    script.progress = {kLoadStop};
    EXPECT_EQ(SubrLoadMethod(P(PStrOf("nowhere")), caller, nullptr, kLinkVIDS, nullptr, 0), kLoadStop);
    EXPECT_TRUE(gQBSBMissing);
    EXPECT_EQ(PublicRow("nowhere", kRsrcKindQBSB), 0);
    EXPECT_EQ(Allocated(), before);
}

// ---- Library functions ----

typedef int32 (*TwiceProc)(int32);

// The function record of an 'XFun' public; the public's path as text.
ExtFuncRec *FunctionOf(const std::string &name) {
    const int32 row = PublicRow(name, kRsrcKindXFun);
    return row ? reinterpret_cast<ExtFuncRec *>(*reinterpret_cast<UHandle>(LinkRowAt(row)->object)) : nullptr;
}
std::string FunctionPath(const std::string &name) {
    const int32 row = PublicRow(name, kRsrcKindXFun);
    return row ? PathText(LinkRowAt(row)->path) : "";
}

const char kTwice[] = "libqbcodeload.so:CodeLoadTwice#0";

// A function of the library at its recorded path: loaded as recorded, with a
// unit-access record and the expected type, and callable.
TEST_F(CodeLoadTest, FunctionByRecordedPath) {
    PathGuard link(LibraryFile());
    const uint8 type[] = {0, 6, 0, 0x03, 0, 0};
    EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(kTwice)), nullptr, link, kLinkVIDS, type, 0), kLoadFoundAsRecorded);
    EXPECT_FALSE(gQBSBMissing);
    ExtFuncRec *rec = FunctionOf(kTwice);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->function, nullptr);
    EXPECT_EQ(reinterpret_cast<TwiceProc>(rec->function)(21), 42);
    ASSERT_NE(rec->unitAccess, nullptr);
    EXPECT_EQ(rec->unitAccess->magic, kMagicUACC);
    EXPECT_NE(rec->library, nullptr);
    EXPECT_EQ(FunctionPath(kTwice), LibraryFile());
    const int32 row = PublicRow(kTwice, kRsrcKindXFun);
    ASSERT_NE(LinkRowAt(row)->type, 0);
    EXPECT_EQ(memcmp(reinterpret_cast<uint8 *>(*gNameHeap) + LinkRowAt(row)->type, type, sizeof type), 0);
    EXPECT_EQ(script.loading, std::vector<std::string>{"libqbcodeload.so"});
    EXPECT_TRUE(script.prompts.empty());
    RemPublic(P(PStrOf(kTwice)), kRsrcKindXFun);
}

// A library missing where it was recorded is looked for along the VI search
// path: an entry ending in "*" searches its subfolders and makes every later
// entry do so too; the found-VI list stands in for "<foundvi>"; an entry that
// names a file stands for its folder.
TEST_F(CodeLoadTest, FunctionAlongTheSearchPath) {
    ScratchDir dir;
    for (const char *sub : {"a", "b", "b/deep", "c", "d"}) ASSERT_EQ(mkdir((dir / sub).c_str(), 0700), 0);
    WriteFileBytes(dir / "b/deep/libqbcodeload.so", ReadFileBytes(LibraryFile()));
    WriteFileBytes(dir / "d/libqbcodeload.so", ReadFileBytes(LibraryFile()));
    WriteFileBytes(dir / "c/other.txt", {'x'});
    PathGuard link(dir / "gone/libqbcodeload.so");

    struct Case {
        std::vector<std::string> entries;
        std::string found;
    } cases[] = {
        // "a/*" makes the later "b" search below itself.
        {{dir / "a/*", dir / "b"}, dir / "b/deep/libqbcodeload.so"},
        // An entry that names a file stands for its folder.
        {{dir / "c/other.txt", dir / "d"}, dir / "d/libqbcodeload.so"},
        // Missing entries are skipped.
        {{dir / "missing", dir / "d/*"}, dir / "d/libqbcodeload.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entries.front());
        SearchPath(c.entries);
        script.searched.clear();
        EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(kTwice)), nullptr, link, kLinkVIDS, nullptr, 0), kLoadFoundElsewhere);
        EXPECT_EQ(FunctionPath(kTwice), c.found);
        ExtFuncRec *rec = FunctionOf(kTwice);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(reinterpret_cast<TwiceProc>(rec->function)(4), 8);
        RemPublic(P(PStrOf(kTwice)), kRsrcKindXFun);
    }
    EXPECT_FALSE(gQBSBMissing);

    // The found-VI list, in place of "<foundvi>".
    SearchPath({"/<foundvi>"});
    ASSERT_EQ(gFoundVIPathIndex, 0);
    HObjList saved = reinterpret_cast<HObjList>(gFoundVIPathList);
    HObjList found = reinterpret_cast<HObjList>(AZNewHClr(int32(sizeof(ObjList))));
    PathGuard folder(dir / "d");
    ASSERT_EQ(HObjListInsert(found, folder.p, 0), mgNoErr);
    gFoundVIPathList = reinterpret_cast<UHandle>(found);
    EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(kTwice)), nullptr, link, kLinkVIDS, nullptr, 0), kLoadFoundElsewhere);
    EXPECT_EQ(FunctionPath(kTwice), dir / "d/libqbcodeload.so");
    RemPublic(P(PStrOf(kTwice)), kRsrcKindXFun);
    gFoundVIPathList = reinterpret_cast<UHandle>(saved);
    AZDisposeHandle(reinterpret_cast<UHandle>(found));
}

// Without a find along the search path a library recorded with a folder is
// tried by its bare name, which the dynamic loader looks up by its own rules;
// one recorded by a bare name goes to the file dialog instead.
TEST_F(CodeLoadTest, FunctionByBareName) {
    ScratchDir dir;
    SearchPath({dir.path});
    PathGuard link(dir / "gone/libm.so.6");
    const char kCos[] = "libm.so.6:cos#0";
    EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(kCos)), nullptr, link, kLinkVIDS, nullptr, 0), kLoadFoundElsewhere);
    EXPECT_EQ(FunctionPath(kCos), "libm.so.6");
    ExtFuncRec *rec = FunctionOf(kCos);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(rec->function)(0.0), 1.0);
    EXPECT_EQ(script.searched, std::vector<std::string>{dir.path});
    EXPECT_TRUE(script.prompts.empty());
    RemPublic(P(PStrOf(kCos)), kRsrcKindXFun);

    // Recorded by a bare name the loader cannot find: the dialog follows.
    const int32 before = Allocated();
    EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf("libqbnotthere.so:fn#0")), nullptr, nullptr, kLinkVIDS, nullptr, 0),
              kLoadNotFound);
    EXPECT_EQ(script.prompts.size(), 1u);
    EXPECT_TRUE(gQBSBMissing);
    EXPECT_EQ(Allocated(), before);
}

// The file dialog: after an empty search path at once, with the prompt, the
// library's name, flags 328 and no type filter; a chosen file that is not
// there asks again; cancelling leaves the function missing.
TEST_F(CodeLoadTest, FunctionThroughTheFileDialog) {
    const char kGone[] = "libqbgone.so:CodeLoadTwice#0";
    script.dialogFiles = {"/nonexistent/libqbgone.so", LibraryFile()};
    EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(kGone)), nullptr, nullptr, kLinkVIDS, nullptr, 0), kLoadFoundElsewhere);
    EXPECT_EQ(script.prompts, (std::vector<std::string>{"Select a library:", "Select a library:"}));
    EXPECT_EQ(script.defaultNames, (std::vector<std::string>{"libqbgone.so", "libqbgone.so"}));
    EXPECT_EQ(script.dialogFlags, 328);
    EXPECT_EQ(script.dialogFilter, -1);
    EXPECT_EQ(FunctionPath(kGone), LibraryFile());
    EXPECT_FALSE(gQBSBMissing);
    RemPublic(P(PStrOf(kGone)), kRsrcKindXFun);

    script.prompts.clear();
    const int32 before = Allocated();
    EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(kGone)), nullptr, nullptr, kLinkVIDS, nullptr, 0), kLoadNotFound);
    EXPECT_EQ(script.prompts.size(), 1u);
    EXPECT_TRUE(gQBSBMissing);
    EXPECT_EQ(PublicRow(kGone, kRsrcKindXFun), 0);
    EXPECT_EQ(Allocated(), before);
}

// The progress procedure's answers: a stop while the library is reported is
// the result; while folders are searched an ignore ends the method, a stop
// is returned and a browse opens the file dialog.
TEST_F(CodeLoadTest, ProgressAnswersDuringTheLibrarySearch) {
    ScratchDir dir;
    PathGuard link(dir / "gone/libqbcodeload.so");
    SearchPath({dir.path});
    struct Case {
        std::vector<int32> answers;
        int32 result;
        size_t dialogs;
    } cases[] = {
        {{kLoadStop}, kLoadStop, 0},
        {{kLoadOpenWithout}, kLoadOpenWithout, 0},
        {{1, kLoadIgnore}, kLoadIgnore, 0},
        {{1, kLoadStop}, kLoadStop, 0},
        {{1, kLoadBrowse}, kLoadNotFound, 1},
    };
    const int32 before = Allocated();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers.back());
        script.progress = c.answers;
        script.prompts.clear();
        gQBSBMissing = false;
        EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(kTwice)), nullptr, link, kLinkVIDS, nullptr, 0), c.result);
        EXPECT_EQ(script.prompts.size(), c.dialogs);
        EXPECT_TRUE(gQBSBMissing);
        EXPECT_EQ(PublicRow(kTwice, kRsrcKindXFun), 0);
    }
    EXPECT_EQ(Allocated(), before);
}

// Reference names that name no library function, a function the library
// lacks and a file that is no library leave the reference missing; only the
// loader's message of the last is shown.
TEST_F(CodeLoadTest, FunctionsThatCannotBeHad) {
    ScratchDir dir;
    WriteFileBytes(dir / "notalib.so", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    PathGuard lib(LibraryFile());
    PathGuard notALib(dir / "notalib.so");
    struct Case {
        std::string name;
        FPath link;
        bool alert;
    } cases[] = {
        {"nocolon", lib, false},
        {"libqbcodeload.so:C", lib, false},
        {"libqbcodeload.so:", lib, false},
        {":CodeLoadTwice#0", lib, false},
        {"libqbcodeload.so:#0", lib, false},
        {"libqbcodeload.so:NoSuchFunction#0", lib, false},
        {"notalib.so:CodeLoadTwice#0", notALib, true},
    };
    const int32 before = Allocated();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script.alerts.clear();
        gQBSBMissing = false;
        EXPECT_EQ(ExtFuncLoadMethod(P(PStrOf(c.name)), nullptr, c.link, kLinkVIDS, nullptr, 0), kLoadNotFound);
        EXPECT_TRUE(gQBSBMissing);
        EXPECT_EQ(PublicRow(c.name, kRsrcKindXFun), 0);
        EXPECT_EQ(script.alerts.size(), c.alert ? 1u : 0u);
        EXPECT_TRUE(script.prompts.empty());
    }
    EXPECT_EQ(Allocated(), before);
}

// FindLibraryInTree on its own: a folder that is no directory, a find at the
// top and below, the folder path left unchanged without a find.
TEST_F(CodeLoadTest, FindLibraryInTree) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "x").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "x/y").c_str(), 0700), 0);
    WriteFileBytes(dir / "x/y/lib.so", {'l'});
    PathGuard folder(dir.path);
    EXPECT_EQ(FindLibraryInTree(folder, P(PStrOf("lib.so")), 0), 0);
    EXPECT_EQ(PathText(folder), dir.path);
    EXPECT_EQ(FindLibraryInTree(folder, P(PStrOf("other.so")), 1), 0);
    EXPECT_EQ(PathText(folder), dir.path);
    EXPECT_EQ(FindLibraryInTree(folder, P(PStrOf("lib.so")), 1), 1);
    EXPECT_EQ(PathText(folder), dir / "x/y/lib.so");
    PathGuard file(dir / "x/y/lib.so");
    EXPECT_EQ(FindLibraryInTree(file, P(PStrOf("lib.so")), 1), 0);
}

}  // namespace
