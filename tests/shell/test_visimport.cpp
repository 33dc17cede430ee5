// The import of VI strings in the whole program, through its registrations:
// the VI-level elements (title or none, help path and tag, run-time menu,
// description) by syntax version and VI kind, errors located in the report
// with their line and context, warnings counted, a running VI left alone,
// no report over the strings file, and the import as a VI transaction. The
// VIs have empty panels (tests/shell/vis/plain.qbvi as a standard, a
// global and a control VI).
#include "tests/graphics/xtest.h"
#include "tests/shell/alertanswer.h"
#include "tests/shell/apptest.h"
#include "tests/platform/scopedhooks.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "exec/virecbits.h"
#include "loader/loader.h"
#include "objects/transact.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "shell/appmanagers.h"
#include "shell/rtmenu.h"
#include "shell/visimport.h"
#include "types/storedrecords.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a report that was never written shows
// up as a failed comparison. Binary mode keeps the bytes exactly as they are on disk.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns a path into text that a table row can hold. A null path gives "(none)" and a failed
// conversion "?", so neither passes for an ordinary path. The conversion hands over a string
// handle, which is disposed of here once its bytes are copied.
std::string PathText(FPath p) {
    if (!p) return "(none)";
    LStrHandle s = nullptr;
    if (FPathToAZString(p, &s) != mgNoErr) return "?";
    std::string text(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    AZDisposeHandle(reinterpret_cast<UHandle>(s));
    return text;
}

// A counted text of the VI record: big-endian length, then the bytes.
std::string Counted(UHandle h) {
    // A null handle gives "(none)" while a count of zero gives "", so a row can tell a missing
    // text from an empty one.
    if (!h) return "(none)";
    const int32 n = int32(*reinterpret_cast<const ube32 *>(*h));
    return std::string(reinterpret_cast<const char *>(*h) + 4, size_t(n));
}

// The title is a Pascal string: one length byte, then the bytes, so it holds at most 255. That is
// why the row with a 1 MiB title expects exactly 255 letters. A null handle, which an import of
// "NO_TITLE" leaves behind, reads as "(none)" and so differs from an empty title.
std::string Title(UHandle vi) {
    UHandle h = VIRec(vi)->customTitle.get();
    if (!h) return "(none)";
    return std::string(reinterpret_cast<const char *>(*h) + 1, size_t(**h));
}

// What the VI level shows after an import.
struct VILevel {
    std::string title, description, helpPath, helpTag, menuPath;
    // Holds just the bits under kRTMKindMask, so the other bits of the menu flags cannot fail a
    // row.
    uint32 menuKind;
};

// Copies the texts out of the record, so the result does not depend on the VI's handles
// afterwards. The values stand in the order of VILevel's fields; a field added there needs its
// value at the same place here.
VILevel LevelOf(UHandle vi) {
    VIRecord *rec = VIRec(vi);
    return {Title(vi),
            Counted(rec->description.get()),
            PathText(reinterpret_cast<FPath>(rec->helpPath.get())),
            Counted(rec->helpTag.get()),
            PathText(reinterpret_cast<FPath>(rec->rtMenuPath.get())),
            uint32(rec->rtMenuFlags) & kRTMKindMask};
}

// A test calls InProgram and does its work in the body it passes: Open a VI, Write a strings file,
// Import it, look at the record and the report, then Close. The VI handle and dir_ are meant for
// use inside that body.
class VIStringsImport : public XDisplayTest {
protected:
    // Runs body in the program, with a folder for the strings files and
    // the reports.
    void InProgram(const std::function<void()> &body) {
        // The folder object has to outlive the program run, so it is made first and kept in this
        // frame. dir_ is set from it before the program starts, because Write and the report names
        // in the bodies are built on dir_.
        apptest::AppFolder folder;
        dir_ = folder.dir + "/strings";
        fs::create_directory(dir_);
        const MgErr err = apptest::RunApp(folder, {}, [&] {
            apptest::ServeLaunchEnd();
            body();
        });
        // The program's own result counts too: a body whose checks all hold still fails the test
        // if the run ends in an error.
        EXPECT_EQ(err, mgNoErr);
    }

    // Opens a VI of the tests' folder (without a window); closed at the
    // end of the program's body by Close. A control VI is no top-level VI,
    // so it loads by name as a panel's control would.
    UHandle Open(const char *name) {
        const std::string file = std::string(QB_VIS_FOLDER) + "/" + name;
        FPath path = nullptr;
        EXPECT_EQ(FTextToPath(file.data(), int32(file.size()), &path), mgNoErr);
        UHandle vi = nullptr;
        if (std::string(name) == kControlVI) {
            // Builds the Pascal name the loader call takes: the length goes into byte 0, 10 for
            // "Control.vi", and the letters follow from byte 1. The name must stay within 255
            // bytes for the length byte to hold it.
            uint8 pname[256] = {uint8(strlen(name))};
            memcpy(pname + 1, name, pname[0]);
            EXPECT_TRUE(GetInstHandle(pname, path, &vi, 0));
            FDisposePath(path);
            // Makes sure the rows for a control VI cannot pass on a VI of some other kind.
            EXPECT_EQ(VIGetKind(vi), kVIKindCustomControl);
        } else {
            EXPECT_EQ(OpenInstrument(path, &vi, 0), 0);
        }
        return vi;
    }
    static constexpr const char *kControlVI = "Control.vi";
    static void Close(UHandle vi) {
        // The table opens the same few VIs again and again and expects "Old title" or "Old
        // description" on rows that fail early. An earlier row's import must therefore not survive
        // into the next Open, so the VI is closed and the purge follows.
        CloseInstrument(vi, 0, 0, 0);
        PurgeTestSet(0);
    }

    std::string Write(const std::string &name, const std::string &text) {
        const std::string file = dir_ + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the import finds the complete text. Truncation lets the rows of a table reuse one file
        // name.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }

    // Imports the file through the program's registration (the VI server's
    // route), with the report at report (empty: none).
    int32 Import(UHandle vi, const std::string &file, const std::string &report, bool alerts = false) {
        OwnedPath strings, reportPath;
        EXPECT_EQ(FTextToPath(file.data(), int32(file.size()), &strings.p), mgNoErr);
        if (!report.empty()) EXPECT_EQ(FTextToPath(report.data(), int32(report.size()), &reportPath.p), mgNoErr);
        // Calling through the registered pointer means that a wrong registration fails these
        // tests, not just a wrong import. The result is handed back unchecked, since many tests
        // expect an error.
        return gAppManagers.importVIStrings(vi, strings.p, alerts ? 1 : 0, reportPath.p);
    }

    std::string dir_;
};

// The report's fixed lines around its heading, with the time stamp taken
// out.
std::string WithoutTime(const std::string &report) {
    // Matches a whole line of the shape "Mon, Jan 05, 2004 ..." together with the line feeds
    // around it. A stamp in another format is left in place and then fails the comparison, so the
    // replacement also checks the form of the date.
    return std::regex_replace(report, std::regex("\n[A-Z][a-z][a-z], [A-Z][a-z][a-z] [0-9]{2}, [0-9]{4} [^\n]*\n"),
                              "\n<time>\n");
}

// n must not be negative: converted to size_t it would ask reserve for an enormous size. Zero
// gives an empty string. The deep nesting row repeats a 24-byte tag 100,000 times, about 2.4 MB,
// which the reservation puts in place without regrowing.
std::string Repeat(const std::string &s, int n) {
    std::string out;
    out.reserve(s.size() * size_t(n));
    while (n-- > 0) out += s;
    return out;
}

const std::string kRule = "############################################\n";

TEST_F(VIStringsImport, VILevelElementsBySyntaxVersionAndKind) {
    // One row is one import into a freshly opened VI. In the rows a result of 42 goes with an
    // error line and 0 with an empty one; the heading expected in the report is chosen by whether
    // error is empty.
    struct Case {
        const char *what;
        const char *vi;
        std::string text;  // the section, after its header
        int32 syntax;      // 0: no "syntaxVersion"
        int32 result;
        VILevel level;     // menuPath "old": the VI's own menu file
        std::string error; // the report's error line; empty: a clean import
    };
    // A placeholder for the menu path the VI was loaded with, which the table cannot know in
    // advance. The loop puts the real path in its place before comparing, so these rows check that
    // the import left the path alone.
    const std::string kOldMenu = "old";
    const Case cases[] = {
        {"version 1: title and description", "Plain.vi",
         "<TITLE>New <<title>></TITLE>\n<DESC>Line one<CR>line two</DESC>\n<CONTENT></CONTENT>", 0, 0,
         {"New <title>", "Line one\rline two", "(none)", "(none)", kOldMenu, kRTMenuCustom}, ""},
        {"no title", "Plain.vi", "<TITLE><NO_TITLE name=\"x\"></TITLE><DESC>Old description</DESC><CONTENT></CONTENT>",
         1, 0, {"(none)", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom}, ""},
        {"an empty title", "Plain.vi", "<TITLE></TITLE><DESC></DESC><CONTENT></CONTENT>", 1, 0,
         {"", "", "(none)", "(none)", kOldMenu, kRTMenuCustom}, ""},
        {"version 2: help and a custom menu", "Plain.vi",
         "<TITLE>T</TITLE>\n<HELP_PATH><PATH type=\"absolute\">usr<SEP>share<SEP>help.txt</PATH></HELP_PATH>\n"
         "<HELP_TAG>topic</HELP_TAG>\n<RTM_PATH type=\"custom\"><PATH>menus<SEP>run.rtm</PATH></RTM_PATH>\n"
         "<DESC>D</DESC><CONTENT></CONTENT>",
         2, 0, {"T", "D", "/usr/share/help.txt", "topic", "/menus/run.rtm", kRTMenuCustom}, ""},
        {"version 3: no help, the minimal menu", "Plain.vi",
         "<TITLE>T</TITLE><HELP_PATH></HELP_PATH><HELP_TAG></HELP_TAG><RTM_PATH type=\"minimal\"></RTM_PATH>"
         "<DESC>D</DESC><CONTENT></CONTENT>",
         3, 0, {"T", "D", "(none)", "(none)", "(none)", kRTMenuMinimal}, ""},
        {"a menu path without a type is custom", "Plain.vi",
         "<TITLE>T</TITLE><HELP_PATH></HELP_PATH><HELP_TAG></HELP_TAG><RTM_PATH><PATH>m.rtm</PATH></RTM_PATH>"
         "<DESC>D</DESC><CONTENT></CONTENT>",
         2, 0, {"T", "D", "(none)", "(none)", "/m.rtm", kRTMenuCustom}, ""},
        {"a global VI has no menu", "Global.vi",
         "<TITLE>G</TITLE><HELP_PATH></HELP_PATH><HELP_TAG>g</HELP_TAG><DESC>D</DESC><CONTENT></CONTENT>", 2, 0,
         {"G", "D", "(none)", "g", kOldMenu, kRTMenuCustom}, ""},
        {"a menu in a global VI's section", "Global.vi",
         "<TITLE>G</TITLE><HELP_PATH></HELP_PATH><HELP_TAG></HELP_TAG><RTM_PATH type=\"default\"></RTM_PATH>"
         "<DESC>D</DESC>",
         2, 42, {"G", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Unexpected tag at line 1, near \"<RTM_PATH type=\"default\"></RTM_PATH><DESC>D</DESC>\n</VI>\n\"\n"},
        {"a control VI has no menu", "Control.vi",
         "<TITLE>C</TITLE>\n<HELP_PATH><PATH>c.txt</PATH></HELP_PATH><HELP_TAG>c</HELP_TAG>\n<DESC>Its<CR>use</DESC>"
         "<CONTENT></CONTENT>",
         2, 0, {"C", "Its\ruse", "/c.txt", "c", kOldMenu, kRTMenuCustom}, ""},
        {"a control VI without a title", "Control.vi",
         "<TITLE><NO_TITLE name=\"Control.vi\"></TITLE><DESC></DESC><CONTENT></CONTENT>", 1, 0,
         {"(none)", "", "(none)", "(none)", kOldMenu, kRTMenuCustom}, ""},
        {"a menu in a control VI's section", "Control.vi",
         "<TITLE>C</TITLE><HELP_PATH></HELP_PATH><HELP_TAG></HELP_TAG><RTM_PATH type=\"minimal\"></RTM_PATH>"
         "<DESC>D</DESC>",
         2, 42, {"C", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Unexpected tag at line 1, near \"<RTM_PATH type=\"minimal\"></RTM_PATH><DESC>D</DESC>\n</VI>\n\"\n"},
        {"help in a version 1 section", "Plain.vi",
         "<TITLE>T</TITLE>\n<HELP_PATH></HELP_PATH>\n<DESC>D</DESC>", 1, 42,
         {"T", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Unexpected tag at line 2, near \"<HELP_PATH></HELP_PATH>\n<DESC>D</DESC>\n</VI>\n\"\n"},
        {"a lone > in the description", "Plain.vi", "<TITLE>T</TITLE>\n\n<DESC>a > b</DESC>", 1, 42,
         {"T", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Syntax error at line 3, near \"> b</DESC>\n</VI>\n\"\n"},
        {"a title without its end tag", "Plain.vi", "<TITLE>T<DESC>D</DESC>", 1, 42,
         {"T", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Unexpected tag at line 1, near \"<DESC>D</DESC>\n</VI>\n\"\n"},
        // Files that are anyone's text: each stops at its line with what
        // came before it applied.
        {"controls nested 100,000 deep", "Plain.vi",
         "<TITLE>Deep</TITLE>\n<DESC>D</DESC>\n<CONTENT>" + Repeat("<CONTROL ID=80 name=\"x\">", 100000), 1, 42,
         {"Deep", "D", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Front Panel: Unexpected tag at line 3, near \"<CONTROL ID=80 name=\"x\"><CONTROL ID=80 name=\"x\"><CONTROL "
         "ID=\"\n"},
        {"a title of 1 MiB", "Plain.vi", "<TITLE>" + std::string(1 << 20, 't') + "</TITLE><DESC>D</DESC><CONTENT></CONTENT>",
         1, 0, {std::string(255, 't'), "D", "(none)", "(none)", kOldMenu, kRTMenuCustom}, ""},
        {"a description of 1 MiB without its end tag", "Plain.vi", "<TITLE>T</TITLE>\n<DESC>" + std::string(1 << 20, 'd'),
         1, 42, {"T", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Unexpected tag at line 3, near \"</VI>\n\"\n"},
        {"a quote that the tag's end cuts short", "Plain.vi", "<TITLE><NO_TITLE name=\"x></TITLE><DESC>D</DESC>", 1, 42,
         {"Old title", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Syntax error at line 1, near \"></TITLE><DESC>D</DESC>\n</VI>\n\"\n"},
        {"a bad menu type", "Plain.vi",
         "<TITLE>T</TITLE><HELP_PATH></HELP_PATH><HELP_TAG></HELP_TAG><RTM_PATH type=\"big\"></RTM_PATH>", 2, 42,
         {"T", "Old description", "(none)", "(none)", kOldMenu, kRTMenuCustom},
         "Bad attribute value at line 1, near \"</RTM_PATH>\n</VI>\n\"\n"},
    };
    InProgram([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            UHandle vi = Open(c.vi);
            ASSERT_NE(vi, nullptr);
            // Has to be read before the import, which may replace the path.
            const std::string oldMenu = PathText(reinterpret_cast<FPath>(VIRec(vi)->rtMenuPath.get()));
            // The version is the one the test VIs carry. Any other would add a version warning,
            // and the reports of the clean rows would no longer match.
            std::string header = std::string("<VI name=\"") + c.vi + "\" QBversion=5018000";
            // Syntax 0 leaves the attribute out; the row that does so holds a section in the
            // version 1 form, without help or menu elements.
            if (c.syntax) header += " syntaxVersion=" + std::to_string(c.syntax);
            const std::string file = Write("strings.txt", header + ">" + c.text + "\n</VI>\n");
            const std::string report = dir_ + "/report.txt";
            // Reports are appended to an existing file, so one left by the row before would stand
            // in front of this row's text.
            unlink(report.c_str());
            // Only this bit is compared, before and after, and on failing rows as well: an import
            // that stops early must restore it too.
            const uint32 mark = VIGetFlags(vi) & kVIFlagStringsUpdate;
            EXPECT_EQ(Import(vi, file, report), c.result);
            EXPECT_EQ(VIGetFlags(vi) & kVIFlagStringsUpdate, mark) << "the update mark is put back";
            VILevel want = c.level;
            if (want.menuPath == kOldMenu) want.menuPath = oldMenu;
            const VILevel got = LevelOf(vi);
            EXPECT_EQ(got.title, want.title);
            EXPECT_EQ(got.description, want.description);
            EXPECT_EQ(got.helpPath, want.helpPath);
            EXPECT_EQ(got.helpTag, want.helpTag);
            EXPECT_EQ(got.menuPath, want.menuPath);
            EXPECT_EQ(got.menuKind, want.menuKind);
            const std::string heading =
                c.error.empty() ? "VI strings imported into \"" + std::string(c.vi) + "\" from \"" + file + "\".\n"
                                : "Errors importing VI strings into \"" + std::string(c.vi) + "\" from \"" + file +
                                      "\":\n";
            // Compares the whole report, so an extra line, such as an unexpected warning, fails
            // the row just as a missing one does.
            EXPECT_EQ(WithoutTime(ReadFile(report)), kRule + heading + "<time>\n" + kRule + c.error);
            Close(vi);
        }
    });
}

// A file without the VI's section: error 12 located at the file's start;
// the report appends to what the file held.
TEST_F(VIStringsImport, NoSectionIsAnErrorAtTheStartAndTheReportAppends) {
    InProgram([&] {
        UHandle vi = Open("Plain.vi");
        ASSERT_NE(vi, nullptr);
        // Neither section fits: one has another name and the other differs in case alone, which
        // shows that names are compared case-sensitively. The expected context is the first 60
        // bytes of the file, ending inside the second header at "plain.".
        const std::string text = "<VI name=\"Other.vi\">\n<TITLE>x</TITLE>\n</VI>\n<VI name=\"plain.vi\"></VI>\n";
        const std::string file = Write("strings.txt", text);
        const std::string report = Write("report.txt", "before\n");
        EXPECT_EQ(Import(vi, file, report), 42);
        EXPECT_EQ(Title(vi), "Old title");
        EXPECT_EQ(WithoutTime(ReadFile(report)),
                  "before\n" + kRule + "Errors importing VI strings into \"Plain.vi\" from \"" + file + "\":\n" +
                      "<time>\n" + kRule + "No section for this VI at line 1, near \"" + text.substr(0, 60) + "\"\n");
        Close(vi);
    });
}

// A version other than the VI's, or none, is one warning; six unknown
// attributes are counted six and shown five; each with its line and
// context. The import goes on.
TEST_F(VIStringsImport, WarningsAreCountedAndTheFirstFiveShown) {
    InProgram([&] {
        UHandle vi = Open("Plain.vi");
        ASSERT_NE(vi, nullptr);
        // The section is complete and differs just in its version, 5008000 against the VI's
        // 5018000, shown as 5.0 and 5.0.1. The result stays 0 and the title changes, so a warning
        // does not hold up the import.
        const std::string file = Write("strings.txt",
                                       "<VI name=\"Plain.vi\" QBversion=5008000>\n<TITLE>One</TITLE><DESC></DESC>"
                                       "<CONTENT></CONTENT></VI>\n");
        const std::string report = dir_ + "/report.txt";
        EXPECT_EQ(Import(vi, file, report), 0);
        EXPECT_EQ(Title(vi), "One");
        EXPECT_EQ(WithoutTime(ReadFile(report)),
                  kRule + "1 warning(s) importing VI strings into \"Plain.vi\" from \"" + file + "\":\n<time>\n" +
                      kRule + "The VI was saved by version 5.0.1, the strings file by version 5.0.\n");

        // A section that names no version is warned of as well.
        unlink(report.c_str());
        const std::string bare =
            Write("bare.txt", "<VI name=\"Plain.vi\">\n<TITLE>Bare</TITLE><DESC></DESC><CONTENT></CONTENT></VI>\n");
        EXPECT_EQ(Import(vi, bare, report), 0);
        EXPECT_EQ(Title(vi), "Bare");
        EXPECT_EQ(WithoutTime(ReadFile(report)),
                  kRule + "1 warning(s) importing VI strings into \"Plain.vi\" from \"" + bare + "\":\n<time>\n" +
                      kRule + "The VI was saved by version 5.0.1; the strings file names no version.\n");

        unlink(report.c_str());
        const std::string sixText = "<VI name=\"Plain.vi\" a=1 b=2\nQBversion=5018000 c=3 d=4 e=5 f=6>"
                                    "<TITLE>Two</TITLE><DESC></DESC><CONTENT></CONTENT></VI>";
        const std::string six = Write("six.txt", sixText);
        EXPECT_EQ(Import(vi, six, report), 0);
        EXPECT_EQ(Title(vi), "Two");
        std::string lines;
        const struct {
            int line;
            // f=6 is missing here on purpose: it is in the count of six but gets no line of its
            // own in the report.
            const char *attribute;
        } warned[] = {{1, "a=1"}, {1, "b=2"}, {2, "c=3"}, {2, "d=4"}, {2, "e=5"}};
        for (const auto &w : warned)
            lines += ": unknown attribute at line " + std::to_string(w.line) + ", near \"" +
                     sixText.substr(sixText.find(w.attribute), 60) + "\"\n";
        EXPECT_EQ(WithoutTime(ReadFile(report)), kRule + "6 warning(s) importing VI strings into \"Plain.vi\" from \"" +
                                                     six + "\":\n<time>\n" + kRule + lines);
        Close(vi);
    });
}

// Nothing is imported into a running VI (result 0, no report); a report
// path equal to the strings file writes nothing to either; a file that
// cannot be read is its error and no report.
TEST_F(VIStringsImport, RunningVIsReportOverTheFileAndUnreadableFiles) {
    InProgram([&] {
        UHandle vi = Open("Plain.vi");
        ASSERT_NE(vi, nullptr);
        const std::string text = "<VI name=\"Plain.vi\" QBversion=5018000><TITLE>New</TITLE><DESC></DESC>"
                                 "<CONTENT></CONTENT></VI>";
        const std::string file = Write("strings.txt", text);
        const std::string report = dir_ + "/report.txt";
        {
            const uint32 word = VIGetStateWord(vi);
            // Puts the state back at the end of this block, also if the block is left early. The
            // imports below need the VI idle again, or they would be ignored and the title would
            // stay old.
            AtScopeEnd restore([&] { VISetStateWord(vi, word); });
            for (uint32 state : {uint32(kVIStateActive), uint32(kVIStateIdleReservedSub)}) {
                SCOPED_TRACE(state);
                // Replaces just the state bits and keeps the rest of the word, so the VI differs
                // from an idle one in nothing else.
                VISetStateWord(vi, (word & ~kVIStateMask) | state);
                EXPECT_EQ(Import(vi, file, report), 0);
                EXPECT_EQ(Title(vi), "Old title");
                EXPECT_NE(access(report.c_str(), F_OK), 0);
            }
        }
        // The result and the new title show that the import itself went through; only the report
        // is dropped. The byte comparison below would catch a report appended to the strings file.
        EXPECT_EQ(Import(vi, file, file), 0);
        EXPECT_EQ(Title(vi), "New");
        EXPECT_EQ(ReadFile(file), text);
        EXPECT_EQ(Import(vi, dir_ + "/missing.txt", report), mgErrFileNotFound);
        EXPECT_NE(access(report.c_str(), F_OK), 0);
        // A folder in place of the file exists but cannot be read as one, so its error differs
        // from that of a missing file.
        EXPECT_EQ(Import(vi, dir_, report), mgErrFileIO);
        const std::string unwritable = dir_ + "/nofolder/report.txt";
        EXPECT_NE(Import(vi, file, unwritable), 0) << "the report's error";
        Close(vi);
    });
}

// Through the VI transaction: the VI is inside it while the import runs
// (seen from the alert of its error, which shows the error message), and
// the result comes back.
TEST_F(VIStringsImport, TheTransactionMarksTheVIBusyAndAlertsShowTheError) {
    InProgram([&] {
        UHandle vi = Open("Plain.vi");
        ASSERT_NE(vi, nullptr);
        const std::string file = Write("strings.txt", "<VI name=\"Plain.vi\">\n<TITLE>x<BOLD></TITLE></VI>");
        OwnedPath strings;
        ASSERT_EQ(FTextToPath(file.data(), int32(file.size()), &strings.p), mgNoErr);
        // The callback captures nothing, so the VI and what it sees pass through statics. sInside
        // starts at -1, which neither answer of the check below can be mistaken for: it would
        // remain if no alert came up.
        static UHandle sVI;
        static int32 sInside;
        sVI = vi;
        sInside = -1;
        alertanswer::AlertAnswers answers;
        // Must be set before the import, since the alert comes up while DoImportVIStrings is still
        // running.
        answers.WhileShowing([] { sInside = VIInTransaction(sVI); });
        EXPECT_EQ(DoImportVIStrings(vi, strings.p, 1, nullptr), 42);
        // Stops the test before shown()[0] is read if there was no alert. The section names no
        // version either, yet one alert with the error alone is expected.
        ASSERT_EQ(answers.count(), 1);
        EXPECT_EQ(answers.shown()[0].message, "Unknown tag at line 2, near \"<BOLD></TITLE></VI>\"\n");
        EXPECT_EQ(sInside, 1);
        // The VI has to leave the transaction after a failed import too.
        EXPECT_EQ(VIInTransaction(vi), 0);
        Close(vi);
    });
}

}  // namespace
