// Tests of the Preferences dialog's Paths page: the folders and the VI
// search path edited in working values, the refusals and the doubtful mark
// answered through recorded alerts, and what OK and Cancel leave in the
// settings, the loader and the preference file.
#include "tests/shell/prefsdlgtest.h"

#include "loader/searchpath.h"
#include "shell/folders.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

using namespace prefstest;

namespace {

// The alerts the page showed, and the answer of the two-button question.
std::vector<std::string> gAlerts;
bool gUseAnyway = true;

std::string Text(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

void OneButton(int32, const void *message, ConstPStr, int32, int32) {
    gAlerts.push_back(Text(static_cast<ConstPStr>(message)));
}
bool TwoButton(int32, const void *message, ConstPStr button1, ConstPStr, int32, int32, int32) {
    gAlerts.push_back(Text(static_cast<ConstPStr>(message)) + " [" + Text(button1) + "]");
    return gUseAnyway;
}

FPath PathOf(const std::string &text) {
    FPath p = nullptr;
    EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr);
    if (!text.empty() && text[0] == '<') FSetPathType(p, kPathAbs);
    return p;
}

std::string TextOfPath(FPath p) {
    UHandle h = PathToCString(p);
    std::string s = h ? reinterpret_cast<const char *>(*h) : "";
    if (h) AZDisposeHandle(h);
    return s;
}

std::vector<std::string> Texts(HObjList list) {
    std::vector<std::string> out;
    for (int32 i = 0; list && i < (*list)->count; i++) out.push_back(TextOfPath(static_cast<FPath>((*list)->items[i])));
    return out;
}

class PrefsPaths : public PrefsDialog {
protected:
    void SetUp() override {
        PrefsDialog::SetUp();
        fSavedLoader = gLoaderShellServices;
        LoaderShellServices alerts{};
        alerts.oneButtonAlert = OneButton;
        alerts.twoButtonAlert = TwoButton;
        LoaderShellSetHooks(alerts);
        gAlerts.clear();
        gUseAnyway = true;
        // The default search path as start-up makes it.
        for (QBConfigSettings *s : {&gQBConfigDefaults, &gQBConfigSettings}) {
            DisposePathList(s->viSearchPath);
            s->viSearchPath = NewPathList();
            for (const char *t : {"<topvi>/*", "<foundvi>", "<vilib>/*", "<userlib>/*", "<instrlib>/*"})
                HObjListInsert(s->viSearchPath, PathOf(t), (*s->viSearchPath)->count);
        }
    }
    void TearDown() override {
        LoaderShellRestoreHooks(fSavedLoader);
        ResetVISearchPath();
        PrefsDialog::TearDown();
    }
    LoaderShellServices fSavedLoader{};
};

// The list's row texts and whether each is marked doubtful.
std::vector<std::pair<std::string, bool>> PathRows(Dlg d) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto &[text, glyph] : Rows(d, kPathsItemList)) out.emplace_back(text, glyph == kPathsGlyphDoubtful);
    return out;
}

void ShowSearchPath(Dlg d) {
    SetInt(d, kPathsItemRing, kPathsRingSearch);
    Press(d, kPathsItemRing);
}

// The search path: "<foundvi>/*" inserted after the first entry sets
// gFoundVIPathIndex to its index; removing it, and the "<foundvi>" entry,
// leaves -1. The loader follows at once; the key is written only while the
// list is not the default.
TEST_F(PrefsPaths, FoundVIEntryGivesItsIndex) {
    Run(0, [](Dlg d) {
        ShowSearchPath(d);
        EXPECT_TRUE(BoolOf(d, kPathsItemUseDefault)) << "the list is the default";
        SetBool(d, kPathsItemUseDefault, false);
        Press(d, kPathsItemUseDefault);
        EXPECT_EQ(PathRows(d).size(), 5u);
        SetInt(d, kPathsItemSpecialRing, 5);
        Press(d, kPathsItemSpecialRing);
        EXPECT_EQ(TextOf(d, kPathsItemText), "<foundvi>/*");
        Press(d, kPathsItemInsertAfter);
        EXPECT_EQ(PathRows(d)[1], (std::pair<std::string, bool>{"<foundvi>/*", false}));
        DlgSetSelectedListItem(d, kPathsItemList, 2, 1);
        Press(d, kPathsItemRemove);  // "<foundvi>"
        EXPECT_EQ(TextOf(d, kPathsItemText), "<foundvi>");
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(gFoundVIPathIndex, 1);
    EXPECT_EQ(Texts(gQBConfigSettings.viSearchPath),
              (std::vector<std::string>{"/<topvi>/*", "/<foundvi>/*", "/<vilib>/*", "/<userlib>/*", "/<instrlib>/*"}));
    EXPECT_EQ(VISearchPathCount(), 5);
    EXPECT_EQ(Keys().count("viSearchPath"), 1u);
    Run(0, [](Dlg d) {
        ShowSearchPath(d);
        EXPECT_FALSE(BoolOf(d, kPathsItemUseDefault));
        DlgSetSelectedListItem(d, kPathsItemList, 1, 1);
        Press(d, kPathsItemRemove);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(gFoundVIPathIndex, -1);
    EXPECT_EQ(VISearchPathCount(), 4);
}

// A special path is refused for a folder with its message, and changes
// nothing.
TEST_F(PrefsPaths, SpecialPathRefusedAsAFolder) {
    const std::string tmp = TextOfPath(gQBConfigSettings.tmpDir);
    Run(0, [](Dlg d) {
        SetInt(d, kPathsItemRing, 1);
        Press(d, kPathsItemRing);
        EXPECT_TRUE(BoolOf(d, kPathsItemUseDefault));
        SetBool(d, kPathsItemUseDefault, false);
        Press(d, kPathsItemUseDefault);
        SetText(d, kPathsItemText, "<vilib>");
        Press(d, kPathsItemReplace);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Special paths may only be used in the VI Search Path."});
    EXPECT_EQ(TextOfPath(PrefsPathsWorkingFolder(kPathKindTmp)), tmp);
    EXPECT_EQ(Keys().count("tmpdir"), 0u);
}

// A library folder that does not exist asks first; "Use Anyway" keeps it
// marked. OK writes "libdir" while the running application keeps its
// folder; Cancel instead leaves the old folder for the next opening.
TEST_F(PrefsPaths, MissingLibraryFolderAndCancel) {
    const std::string lib = TextOfPath(gQBConfigSettings.libDir);
    const std::string missing = fDir / "nowhere";
    auto replace = [&](Dlg d) {
        SetBool(d, kPathsItemUseDefault, false);
        Press(d, kPathsItemUseDefault);
        SetText(d, kPathsItemText, missing);
        Press(d, kPathsItemReplace);
    };
    Run(0, [&](Dlg d) {
        replace(d);
        EXPECT_EQ(PathRows(d), (std::vector<std::pair<std::string, bool>>{{missing, true}}));
        Press(d, kPrefsItemCancel);
    });
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "The directory " + missing + " either does not exist or has invalid syntax. [Use Anyway]");
    Run(0, [&](Dlg d) {
        EXPECT_EQ(PathRows(d), (std::vector<std::pair<std::string, bool>>{{lib, false}})) << "the old folder";
        gUseAnyway = false;
        replace(d);
        EXPECT_EQ(PathRows(d), (std::vector<std::pair<std::string, bool>>{{lib, false}})) << "not used";
        gUseAnyway = true;
        replace(d);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(Keys().at("libdir"), missing);
    EXPECT_EQ(TextOfPath(gQBConfigSettings.libDir), lib) << "the running application keeps its folder";
    Run(0, [&](Dlg d) {
        EXPECT_EQ(PathRows(d), (std::vector<std::pair<std::string, bool>>{{missing, true}}));
        SetBool(d, kPathsItemUseDefault, true);
        Press(d, kPathsItemUseDefault);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(Keys().count("libdir"), 0u) << "back at the default";
}

// "Use default" on the search path after a change removes the key.
TEST_F(PrefsPaths, UseDefaultRemovesTheSearchPath) {
    WritePrefs("quarbit.viSearchPath: \"/<vilib>/*\"\n");
    OpenPrefs();
    EmptyPathList(gQBConfigSettings.viSearchPath);
    HObjListInsert(gQBConfigSettings.viSearchPath, PathOf("<vilib>/*"), 0);
    Run(0, [](Dlg d) {
        ShowSearchPath(d);
        EXPECT_FALSE(BoolOf(d, kPathsItemUseDefault));
        EXPECT_EQ(PathRows(d).size(), 1u);
        SetBool(d, kPathsItemUseDefault, true);
        Press(d, kPathsItemUseDefault);
        EXPECT_EQ(PathRows(d).size(), 5u);
        EXPECT_EQ(DlgGetNumListItems(d, kPathsItemList), 5);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(Keys().count("viSearchPath"), 0u);
    EXPECT_EQ(gFoundVIPathIndex, 1);
    EXPECT_EQ(Texts(gQBConfigSettings.viSearchPath).size(), 5u);
}

// The loader's request for a folder opens the search path with the folder
// ready to insert; one press inserts it.
TEST_F(PrefsPaths, LoaderFolderRequest) {
    const std::string folder = fDir / "lib";
    FPath p = PathOf(folder);
    Run(
        0,
        [&](Dlg d) {
            EXPECT_EQ(PrefsShownPage(), kPrefsPagePaths);
            EXPECT_EQ(IntOf(d, kPathsItemRing), kPathsRingSearch);
            EXPECT_FALSE(BoolOf(d, kPathsItemUseDefault));
            EXPECT_EQ(PathRows(d).size(), 5u) << "the search path, not a folder";
            EXPECT_EQ(TextOf(d, kPathsItemText), folder);
            Press(d, kPathsItemInsertBefore);
            Press(d, kPrefsItemOK);
        },
        p);
    EXPECT_EQ(Texts(gQBConfigSettings.viSearchPath)[0], folder);
    EXPECT_EQ(gFoundVIPathIndex, 2);
    FDisposePath(p);
}

// Memory running out while a typed path is read or stored, at each
// allocation in turn: the edit is refused, the list and the working value
// stay as they were; with memory enough the path is inserted.
TEST_F(PrefsPaths, NoMemoryForATypedPathRefusesTheEdit) {
    Run(0, [](Dlg d) {
        ShowSearchPath(d);
        SetBool(d, kPathsItemUseDefault, false);
        Press(d, kPathsItemUseDefault);
        const auto rows = PathRows(d);
        const auto working = Texts(PrefsPathsWorkingSearchPath());
        SetText(d, kPathsItemText, "<vilib>/extra");
        int32 n = 1;
        for (; n < 200; n++) {
            MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, n);
            Press(d, kPathsItemInsertBefore);
            const bool injected = MMInjectedAllocFailureHappened();
            MMInjectAllocFailure(0, 0);
            MMClearMemFullInfo();
            if (!injected) break;
            ASSERT_EQ(PathRows(d), rows) << "allocation " << n;
            ASSERT_EQ(Texts(PrefsPathsWorkingSearchPath()), working) << "allocation " << n;
        }
        EXPECT_GT(n, 1);
        EXPECT_EQ(PathRows(d).size(), rows.size() + 1);
        EXPECT_EQ(Texts(PrefsPathsWorkingSearchPath())[0], "/<vilib>/extra");
        Press(d, kPrefsItemCancel);
    });
}

}  // namespace
