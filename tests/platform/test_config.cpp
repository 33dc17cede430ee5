// The preference store: opening and merging the preference files, reading
// every value type and its errors, writing and removing keys, the line
// format of the rewrite, the backup copy and rewrites that fail.
#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/scopedlocale.h"
#include "platform/qbconfig.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <clocale>

#include "platform/qbconfig_internal.h"
#include "platform/qbdebug.h"
#include "platform/qbfile_sys.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrect.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"

namespace fs = std::filesystem;

namespace {

QB_PLATFORM_TESTS(support);

// A Pascal string made from a C++ string, for keys.
struct PKey {
    uint8 bytes[256];
    explicit PKey(const std::string &s) {
        bytes[0] = uint8(s.size());
        memcpy(bytes + 1, s.data(), s.size());
    }
    operator ConstPStr() const { return bytes; }
};

std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path &p, const std::string &text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string PathText(FPath p) {
    LStrHandle s = nullptr;
    if (FPathToAZString(p, &s) != mgNoErr) return "<error>";
    std::string text(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    AZDisposeHandle(reinterpret_cast<UHandle>(s));
    return text;
}

// What the font services were asked for, and a small table of fonts for
// the description of a font number.
struct FontCall {
    std::string name;
    int16 size, style, weight;
};
std::vector<FontCall> gFontCalls;

int32 RecordNewFont(ConstPStr name, int16 size, int16 style, int16 weight) {
    gFontCalls.push_back({std::string(reinterpret_cast<const char *>(name + 1), name[0]), size, style,
                          weight});
    return 40 + int32(gFontCalls.size());
}

int32 FakeFontInfo(int32 font, PStr name, int16 *size, int16 *style, int16 *weight) {
    const char *n = font == 5 ? "Courier" : font == 6 ? "-misc-fixed-medium-r-normal--13-*" : "";
    name[0] = uint8(strlen(n));
    memcpy(name + 1, n, strlen(n));
    *size = font == 5 ? 14 : 0;
    *style = font == 5 ? 2 | 4 : 0;
    *weight = font == 5 ? 1000 : 0;
    return font;
}

// Each test gets a folder with a home folder (the user's file is
// home/.cfgprogrc) and a folder of the executable (bin/cfgprogrc); the
// program is called CfgProg.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cfgtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ / "home");
        fs::create_directory(dir_ / "bin");
        const char *home = getenv("HOME");
        hadHome_ = home != nullptr;
        if (home) oldHome_ = home;
        setenv("HOME", (dir_ / "home").c_str(), 1);
        memcpy(oldAppFileName_, gAppFileName, sizeof gAppFileName);
        strcpy(gAppFileName, "/usr/local/bin/CfgProg");
        PlatformHooks fonts{};
        fonts.newFont = RecordNewFont;
        fonts.getFontInfo = FakeFontInfo;
        oldHooks_ = PlatformSetHooks(fonts);
        gFontCalls.clear();
    }
    void TearDown() override {
        PlatformRestoreHooks(oldHooks_);
        memcpy(gAppFileName, oldAppFileName_, sizeof gAppFileName);
        if (hadHome_) setenv("HOME", oldHome_.c_str(), 1);
        else unsetenv("HOME");
        // Leave the store with no files, as the other tests found it.
        char arg0[] = "test", arg1[] = "-pref", arg2[] = "/nonexistent/folder/prefs";
        char *argv[] = {arg0, arg1, arg2, nullptr};
        CfgInitWithAppFile(3, argv, "/nonexistent/folder/prog");
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    fs::path UserFile() const { return dir_ / "home" / ".cfgprogrc"; }
    fs::path BesideFile() const { return dir_ / "bin" / "cfgprogrc"; }

    // Opens the store with the given arguments after the program name.
    void Open(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "CfgProg");
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        CfgInitWithAppFile(int32(args.size()), argv.data(), (dir_ / "bin" / "CfgProg").c_str());
    }
    // Writes the user's file with the lines given and opens the store.
    void OpenWith(const std::string &userText) {
        WriteFile(UserFile(), userText);
        Open();
    }

    // The files in a folder, by name.
    static std::vector<std::string> Names(const fs::path &folder) {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    bool hadHome_ = false;
    std::string oldHome_;
    char oldAppFileName_[sizeof gAppFileName];
    PlatformHooks oldHooks_;
};

// An AZ handle for string and string-list values, disposed at the end.
struct HandleGuard {
    UHandle h = AZNewHandle(0);
    ~HandleGuard() {
        if (h) AZDisposeHandle(h);
    }
    std::string PStrText() const { return std::string(reinterpret_cast<const char *>(*h + 1), (*h)[0]); }
};

// An empty path list; disposes of the list and its paths.
struct PathListGuard {
    HObjList list = reinterpret_cast<HObjList>(AZNewHClr(int32(offsetof(ObjList, items))));
    ~PathListGuard() {
        while ((*list)->count > 0) FDisposePath(static_cast<FPath>(HObjListDelete(list, 0)));
        AZDisposeHandle(reinterpret_cast<UHandle>(list));
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        void **items = (*list)->items;
        for (int32 i = 0; i < (*list)->count; i++) texts.push_back(PathText(static_cast<FPath>(items[i])));
        return texts;
    }
};

std::vector<std::string> StringList(CPStrHandle h) {
    std::vector<std::string> items;
    const uint8 *p = (*h)->str;
    for (int32 i = 0; i < (*h)->cnt; i++) {
        items.emplace_back(reinterpret_cast<const char *>(p + 1), p[0]);
        p += 1 + p[0];
    }
    return items;
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(ConfigTest, ScalarTextsAndTheirErrors) {
    struct Case {
        int32 type;
        const char *text;
        MgErr err;
        int32 value;  // int32 result (colour, boolean, integer)
    };
    const Case cases[] = {
        {cfgTypeColor, "transparent", 0, kCfgTransparent},
        {cfgTypeColor, "TRANSPARENT", 0, kCfgTransparent},
        {cfgTypeColor, "Transparent blue", 0, kCfgTransparent},
        {cfgTypeColor, "#ff8000", 0, 0xFF8000},
        {cfgTypeColor, "\"#ff8000\"", 0, 0xFF8000},
        {cfgTypeColor, "#f80", 0, 0xF08000},
        {cfgTypeColor, "#fff000800", 0, 0xFF0080},
        {cfgTypeColor, "#123456789abc", 0, 0x12569A},
        {cfgTypeColor, "rgb:f/8/0", 0, 0xFF8800},
        {cfgTypeColor, "rgb:ff/80/00", 0, 0xFF8000},
        {cfgTypeColor, "RGB:ffff/0/1", 0, 0xFF0011},
        {cfgTypeColor, "Red", 0, 0xFF0000},
        {cfgTypeColor, "light grey", 0, 0xD3D3D3},
        {cfgTypeColor, "DarkGreen", 0, 0x006400},
        {cfgTypeColor, "nosuchcolour", mgErrCfgParse, 0},
        {cfgTypeColor, "#ff80", mgErrCfgParse, 0},
        {cfgTypeColor, "#gg0000", mgErrCfgParse, 0},
        {cfgTypeColor, "#", mgErrCfgParse, 0},
        {cfgTypeColor, "rgb:1/2", mgErrCfgParse, 0},
        {cfgTypeColor, "rgb:1/2/3/4", mgErrCfgParse, 0},
        {cfgTypeColor, "rgb:12345/0/0", mgErrCfgParse, 0},
        {cfgTypeBool, "true", 0, 1},
        {cfgTypeBool, "YES", 0, 1},
        {cfgTypeBool, "On", 0, 1},
        {cfgTypeBool, "False", 0, 0},
        {cfgTypeBool, "no", 0, 0},
        {cfgTypeBool, "OFF", 0, 0},
        {cfgTypeBool, "1", mgErrCfgParse, 0},
        {cfgTypeBool, "yess", mgErrCfgParse, 0},
        {cfgTypeBool, "'yes'", 0, 1},
        {cfgTypeInt, "42", 0, 42},
        {cfgTypeInt, "-17   ", 0, -17},
        {cfgTypeInt, "+5\t", 0, 5},
        {cfgTypeInt, "2147483647", 0, 2147483647},
        {cfgTypeInt, "42x", mgErrCfgParse, 0},
        {cfgTypeInt, "4 2", mgErrCfgParse, 0},
        {cfgTypeInt, "3.5", mgErrCfgParse, 0},
        {cfgTypeInt, "abc", mgErrCfgParse, 0},
    };
    std::string text;
    for (size_t i = 0; i < std::size(cases); i++)
        text += "CfgProg.k" + std::to_string(i) + ":\t" + cases[i].text + "\n";
    OpenWith(text);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].text);
        int32 v = 12345;
        EXPECT_EQ(CfgGetDefault(cases[i].type, PKey("k" + std::to_string(i)), &v), cases[i].err);
        EXPECT_EQ(v, cases[i].err ? 12345 : cases[i].value);
    }
}

TEST_F(ConfigTest, FloatsAndRectangles) {
    OpenWith(
        "CfgProg.f1:\t1.5\n"
        "CfgProg.f2:\t-2.25e3  \n"
        "CfgProg.f3:\t1.5 kg\n"
        "CfgProg.r1:\t100x50+10+20\n"
        "CfgProg.r2:\t100x50\n"
        "CfgProg.r3:\t=30x40-5+7\n"
        "CfgProg.r4:\t+10+20\n"
        "CfgProg.r5:\t100+10+20\n"
        "CfgProg.r6:\t100x50+10+20junk\n");
    float32 f = 7;
    EXPECT_EQ(CfgGetDefault(cfgTypeFloat, "f1"_ps, &f), 0);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(CfgGetDefault(cfgTypeFloat, "f2"_ps, &f), 0);
    EXPECT_EQ(f, -2250.0f);
    EXPECT_EQ(CfgGetDefault(cfgTypeFloat, "f3"_ps, &f), mgErrCfgParse);
    EXPECT_EQ(f, -2250.0f);

    Rect r{1, 2, 3, 4};
    EXPECT_EQ(CfgGetDefault(cfgTypeRect, "r1"_ps, &r), 0);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 70);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(CfgGetDefault(cfgTypeRect, "r2"_ps, &r), 0);
    EXPECT_TRUE(r.top == 0 && r.left == 0 && r.bottom == 50 && r.right == 100);
    EXPECT_EQ(CfgGetDefault(cfgTypeRect, "r3"_ps, &r), 0);
    EXPECT_TRUE(r.top == 7 && r.left == -5 && r.bottom == 47 && r.right == 25);
    for (const char *bad : {"r4", "r5", "r6"}) {
        EXPECT_EQ(CfgGetDefault(cfgTypeRect, PKey(bad), &r), mgErrCfgParse) << bad;
    }
    EXPECT_TRUE(r.top == 7 && r.left == -5 && r.bottom == 47 && r.right == 25);
}

TEST_F(ConfigTest, StringsAndTheirQuotes) {
    std::string s255(255, 'x'), s256(256, 'y');
    OpenWith(
        "CfgProg.plain:\thello world\n"
        "CfgProg.quoted:\t\"He said \"hi\"\"\n"
        "CfgProg.single:\t'it''s'\n"
        "CfgProg.twoQuotes:\t\"\"\n"
        "CfgProg.oneQuote:\t\"\n"
        "CfgProg.halfQuoted:\t\"abc\n"
        "CfgProg.empty:\t\n"
        "CfgProg.max:\t" + s255 + "\n"
        "CfgProg.tooLong:\t" + s256 + "\n");
    HandleGuard g;
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "plain"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "hello world");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "quoted"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "He said \"hi\"");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "single"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "it''s");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "twoQuotes"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "oneQuote"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "\"");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "halfQuoted"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "\"abc");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "max"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), s255);
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "tooLong"_ps, &g.h), mgErrCfgParse);
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "empty"_ps, &g.h), mgErrCfgTokenNotFound);
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "missing"_ps, &g.h), mgErrCfgTokenNotFound);
    EXPECT_EQ(g.PStrText(), s255);
}

TEST_F(ConfigTest, BadTypeMissingKeyAndNoStore) {
    OpenWith("CfgProg.k:\t1\n");
    int32 v = 9;
    EXPECT_EQ(CfgGetDefault(-1, "k"_ps, &v), mgErrCfgBadType);
    EXPECT_EQ(CfgGetDefault(10, "k"_ps, &v), mgErrCfgBadType);
    EXPECT_EQ(CfgWrite(10, "k"_ps, &v), mgErrCfgBadType);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "other"_ps, &v), mgErrCfgTokenNotFound);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "k"_ps, nullptr), mgErrArg);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "k"_ps, &v), 0);
    EXPECT_EQ(v, 1);

    // With no file at all every key is missing.
    fs::remove(UserFile());
    Open();
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "k"_ps, &v), mgErrCfgTokenNotFound);
}

TEST_F(ConfigTest, KeysWithPartsAndLooseBindings) {
    OpenWith(
        "CfgProg.ESys.StdNParallel:\t4\n"
        "*loose:\t7\n"
        "OtherProg.mine:\t1\n");
    int32 v = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "ESys.StdNParallel"_ps, &v), 0);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "loose"_ps, &v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "mine"_ps, &v), mgErrCfgTokenNotFound);
    // The class names match any program and key.
    OpenWith("Program.Name:\t99\n");
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "anything"_ps, &v), 0);
    EXPECT_EQ(v, 99);
}

TEST_F(ConfigTest, KeyPartTooLongIsAnInternalError) {
    OpenWith("CfgProg.k:\t1\n");
    int32 saved = gDBContinue;
    gDBContinue = 1;
    int32 v = 5;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, PKey("a." + std::string(32, 'k')), &v), mgErrCfgTokenNotFound);
    gDBContinue = saved;
    EXPECT_EQ(v, 5);
}

TEST_F(ConfigTest, LongValuesNeedTheMemoryManager) {
    std::string list;
    for (int i = 0; i < 200; i++) list += (i ? ":" : "") + std::string("item") + std::to_string(i);
    OpenWith("CfgProg.long:\t" + list + "\n");
    HandleGuard g;
    CPStrHandle h = reinterpret_cast<CPStrHandle>(g.h);
    int32 saved = gMemoryInited;
    gMemoryInited = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeStringList, "long"_ps, &h), mgErrCfgAlloc);
    gMemoryInited = saved;
    ASSERT_EQ(CfgGetDefault(cfgTypeStringList, "long"_ps, &h), 0);
    std::vector<std::string> items = StringList(h);
    ASSERT_EQ(items.size(), 200u);
    EXPECT_EQ(items[0], "item0");
    EXPECT_EQ(items[199], "item199");
}

TEST_F(ConfigTest, PathsAndPathLists) {
    OpenWith(
        "CfgProg.p:\t/a/b/../c\n"
        "CfgProg.home:\t~/prefs\n"
        "CfgProg.list:\t /a :: /b\n"
        "CfgProg.quotedList:\t\"/x/y:/z\"\n"
        "CfgProg.emptyList:\t: :\n");
    FPath p = FEmptyPath(nullptr);
    ASSERT_EQ(CfgGetDefault(cfgTypePath, "p"_ps, &p), 0);
    EXPECT_EQ(PathText(p), "/a/c");
    ASSERT_EQ(CfgGetDefault(cfgTypePath, "home"_ps, &p), 0);
    EXPECT_EQ(PathText(p), (dir_ / "home" / "prefs").string());
    FDisposePath(p);

    {
        PathListGuard l;
        ASSERT_EQ(CfgGetDefault(cfgTypePathList, "list"_ps, &l.list), 0);
        EXPECT_EQ(l.Texts(), (std::vector<std::string>{"/a ", "/b"}));
    }
    {
        PathListGuard l;
        ASSERT_EQ(CfgGetDefault(cfgTypePathList, "quotedList"_ps, &l.list), 0);
        EXPECT_EQ(l.Texts(), (std::vector<std::string>{"/x/y", "/z"}));
    }
    {
        PathListGuard l;
        EXPECT_EQ(CfgGetDefault(cfgTypePathList, "emptyList"_ps, &l.list), mgErrCfgParse);
        EXPECT_EQ((*l.list)->count, 0);
    }
}

TEST_F(ConfigTest, StringLists) {
    OpenWith(
        "CfgProg.three:\ta::b\n"
        "CfgProg.empty:\t\"\"\n"
        "CfgProg.edges:\t:x:\n"
        "CfgProg.tooLong:\ta:" + std::string(256, 'z') + "\n");
    HandleGuard g;
    CPStrHandle h = reinterpret_cast<CPStrHandle>(g.h);
    ASSERT_EQ(CfgGetDefault(cfgTypeStringList, "three"_ps, &h), 0);
    EXPECT_EQ(StringList(h), (std::vector<std::string>{"a", "", "b"}));
    ASSERT_EQ(CfgGetDefault(cfgTypeStringList, "edges"_ps, &h), 0);
    EXPECT_EQ(StringList(h), (std::vector<std::string>{"", "x", ""}));
    ASSERT_EQ(CfgGetDefault(cfgTypeStringList, "empty"_ps, &h), 0);
    EXPECT_EQ((*h)->cnt, 0);
    EXPECT_EQ(CfgGetDefault(cfgTypeStringList, "tooLong"_ps, &h), mgErrCfgParse);
}

TEST_F(ConfigTest, FontTexts) {
    struct Case {
        const char *text;
        MgErr err;
        const char *name;
        int16 size, style, weight;
    };
    const Case cases[] = {
        {"\"Courier\" 14 bi", 0, "Courier", 14, 2, 1000},
        {"\"New Century\"   10 SUOx", 0, "New Century", 10, 1 | 4 | 8, 0},
        {"\"Courier\" 9 ", 0, "Courier", 9, 0, 0},
        {"helvetica-bold-18", 0, "helvetica-bold", 18, 0, 0},
        {"helvetica-bold-0", 0, "helvetica-bold", 12, 0, 0},
        {"a-b-c", 0, "a-b-c", 12, 0, 0},
        {"a-b-c-9", 0, "a-b-c-9", 12, 0, 0},
        {"fixed", 0, "fixed", 12, 0, 0},
        {"-misc-fixed-medium-r-normal--13-*", 0, "-misc-fixed-medium-r-normal--13-*", 0, 0, 0},
        {"\"Courier 14 b", mgErrCfgParse, nullptr, 0, 0, 0},
        {"\"Courier\" big", mgErrCfgParse, nullptr, 0, 0, 0},
        {"\"Courier\"", 0, "Courier", 12, 0, 0},  // the quotes go first
    };
    std::string text;
    for (size_t i = 0; i < std::size(cases); i++)
        text += "CfgProg.f" + std::to_string(i) + ":\t" + cases[i].text + "\n";
    OpenWith(text);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].text);
        gFontCalls.clear();
        int32 font = -1;
        EXPECT_EQ(CfgGetDefault(cfgTypeFont, PKey("f" + std::to_string(i)), &font), cases[i].err);
        if (cases[i].err) {
            EXPECT_EQ(font, -1);
            EXPECT_TRUE(gFontCalls.empty());
            continue;
        }
        ASSERT_EQ(gFontCalls.size(), 1u);
        EXPECT_EQ(font, 41);
        EXPECT_EQ(gFontCalls[0].name, cases[i].name);
        EXPECT_EQ(gFontCalls[0].size, cases[i].size);
        EXPECT_EQ(gFontCalls[0].style, cases[i].style);
        EXPECT_EQ(gFontCalls[0].weight, cases[i].weight);
    }
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(ConfigTest, MergeOrderOfTheFiles) {
    WriteFile(UserFile(), "CfgProg.both:\tuser\nCfgProg.userOnly:\tuser\n");
    WriteFile(BesideFile(), "CfgProg.both:\tbeside\nCfgProg.besideOnly:\tbeside\nCfgProg.all:\tbeside\n");
    fs::path pref = dir_ / "my prefs";
    WriteFile(pref, "CfgProg.both:\tpref\nCfgProg.all:\tpref\n");
    HandleGuard g;

    Open();
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "both"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "user");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "userOnly"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "user");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "besideOnly"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "beside");

    // "-pref" replaces the user's file; the file beside the executable still
    // supplies what it lacks.
    Open({"-x", "-pref", "/nonexistent", "-pref", pref.string()});
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "both"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "pref");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "all"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "pref");
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "userOnly"_ps, &g.h), mgErrCfgTokenNotFound);
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "besideOnly"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "beside");

    // "-pref" as the last argument names nothing.
    Open({"-pref"});
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "both"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "user");

    // Writes go to the "-pref" file.
    Open({"-pref", pref.string()});
    int32 one = 1;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "n"_ps, &one), 0);
    EXPECT_NE(ReadFile(pref).find("CfgProg.n:\t1\n"), std::string::npos);
    EXPECT_EQ(ReadFile(UserFile()), "CfgProg.both:\tuser\nCfgProg.userOnly:\tuser\n");
}

TEST_F(ConfigTest, RelativePrefFileIsWrittenWhereItWasRead) {
    fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    WriteFile(dir_ / "rel.prefs", "CfgProg.a:\t1\n");
    Open({"-pref", "rel.prefs"});
    int32 v = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "a"_ps, &v), 0);
    EXPECT_EQ(v, 1);
    int32 two = 2;
    EXPECT_EQ(CfgWrite(cfgTypeInt, "b"_ps, &two), 0);
    fs::current_path(cwd);
    EXPECT_EQ(ReadFile(dir_ / "rel.prefs"), "CfgProg.a:\t1\nCfgProg.b:\t2\n");
}

// A preference file may include others by name; a relative name is taken
// from the including file's folder, whatever the working folder.
TEST_F(ConfigTest, IncludedFilesAreFoundBesideTheIncludingFile) {
    WriteFile(dir_ / "home" / "colors", "CfgProg.included:\tyes\n");
    OpenWith("#include \"colors\"\nCfgProg.own:\t1\n");
    HandleGuard g;
    ASSERT_EQ(CfgGetDefault(cfgTypeString, "included"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "yes");
    int32 v = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "own"_ps, &v), 0);
    EXPECT_EQ(v, 1);
}

// A line whose name is no plain word (other bytes than printable ASCII, or
// longer than 255 bytes) is left out with the lines it continues, and so is
// a line holding a NUL byte; the lines around them are read. The X resource
// manager reads such names past its own buffers, and its text ends at a NUL.
TEST_F(ConfigTest, LinesWithoutAPlainNameAreLeftOut) {
    const std::string longName = "CfgProg." + std::string(300, 'h');
    const std::string nul = std::string("CfgProg.nul:\tx") + '\0' + "y\n";
    OpenWith("CfgProg.before:\t1\n"
             "CfgProg.h\xff\xffh:\tbad\\\n"
             "CfgProg.continued:\t9\n"
             + longName + ":\t2\n" + nul +
             "CfgProg.after:\t3\n");
    int32 v = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "before"_ps, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "after"_ps, &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_NE(CfgGetDefault(cfgTypeInt, "continued"_ps, &v), 0) << "a continuation of a line left out";
    HandleGuard g;
    EXPECT_NE(CfgGetDefault(cfgTypeString, "nul"_ps, &g.h), 0);
}

// Included files nest, each name taken from its own includer's folder; an
// included file's last line, even one whose line end is escaped, ends with
// it; a line that continues a value is no directive; a file that cannot be
// read adds nothing.
TEST_F(ConfigTest, IncludesNestAndEndWithTheirFiles) {
    fs::create_directory(dir_ / "home" / "sub");
    WriteFile(dir_ / "home" / "sub" / "colors", "#include \"more\"\nCfgProg.tail:\tx\\");
    WriteFile(dir_ / "home" / "sub" / "more", "CfgProg.nested:\t2");
    WriteFile(dir_ / "home" / "stray", "CfgProg.stray:\t3\n");
    OpenWith("  # include \"sub/colors\"\n"
             "CfgProg.own:\t1\n"
             "#include \"missing\"\n"
             "CfgProg.value:\ta\\\n"
             "#include \"stray\"\n");
    int32 v = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "nested"_ps, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "own"_ps, &v), 0);
    EXPECT_EQ(v, 1);
    HandleGuard g;
    ASSERT_EQ(CfgGetDefault(cfgTypeString, "tail"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "x");
    ASSERT_EQ(CfgGetDefault(cfgTypeString, "value"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "a#include \"stray\"");
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "stray"_ps, &v), mgErrCfgTokenNotFound);
}


// Opened again later in the run, when the program has taken a UTF-8
// character locale and a comma as its decimal point, the store reads its
// files and numbers as it did at start-up (with a period), writes numbers
// with a period, and leaves the program's locale as it found it. The file
// ends inside a comment with an incomplete UTF-8 character.
TEST_F(ConfigTest, OpenedAgainUnderAUtf8LocaleWithADecimalComma) {
    ScopedLocale ctype(LC_CTYPE, {"de_DE.UTF-8", "C.UTF-8", "C.utf8"});
    if (ctype.found().empty()) GTEST_SKIP() << "no UTF-8 locale";
    // The numeric locale of a comma where one exists (scripts/test.sh makes
    // de_DE.UTF-8); the system's decimal point becomes a comma either way.
    ScopedLocale numeric(LC_NUMERIC, {"de_DE.UTF-8"});
    const char savedPt = gDecimalPt;
    gDecimalPt = ',';
    const std::string text = "CfgProg.f:\t2.5\n"
                             "CfgProg.n:\t-42\n"
                             "CfgProg.s:\tGr\xc3\xbc\xc3\x9f" "e\n"
                             "CfgProg.font:\t\"Courier\" 14 B\n"
                             "! trailing comment \xc3";
    WriteFile(UserFile(), text);
    Open();
    EXPECT_EQ(setlocale(LC_CTYPE, nullptr), ctype.found());
    float32 f = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeFloat, "f"_ps, &f), 0);
    EXPECT_EQ(f, 2.5f);
    int32 n = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "n"_ps, &n), 0);
    EXPECT_EQ(n, -42);
    HandleGuard g;
    ASSERT_EQ(CfgGetDefault(cfgTypeString, "s"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "Gr\xc3\xbc\xc3\x9f" "e");
    int32 font = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeFont, "font"_ps, &font), 0);
    ASSERT_EQ(gFontCalls.size(), 1u);
    EXPECT_EQ(gFontCalls[0].size, 14);
    float32 quarter = 0.25f;
    ASSERT_EQ(CfgWrite(cfgTypeFloat, "q"_ps, &quarter), 0);
    EXPECT_EQ(ReadFile(UserFile()), text + "\nCfgProg.q:\t0.250000\n");
    gDecimalPt = savedPt;
}

// The preference files are read through the file door: a file that cannot
// be opened or read adds nothing, and the other files still count.
TEST_F(ConfigTest, PreferenceFilesAreReadThroughTheFileDoor) {
    WriteFile(dir_ / "home" / "inc", "CfgProg.inc:\t4\n");
    WriteFile(UserFile(), "#include \"inc\"\nCfgProg.a:\t1\nCfgProg.u:\t2\n");
    WriteFile(BesideFile(), "CfgProg.a:\t10\nCfgProg.b:\t3\n");
    struct Case {
        const char *what;
        int32 kind, nth;
        int32 a, u, inc, b;  // 0: missing
    };
    const Case cases[] = {
        {"user's file not opened", kSysOpen, 1, 10, 0, 0, 3},
        {"user's file not read", kSysRead, 1, 10, 0, 0, 3},
        {"included file not opened", kSysOpen, 2, 1, 2, 0, 3},
        {"file beside not opened", kSysOpen, 3, 1, 2, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FSysFailNth(c.nth, EIO, c.kind);
        Open();
        EXPECT_TRUE(FSysFaultHappened(nullptr));
        FSysDisarm();
        std::pair<const char *, int32> expect[] = {{"a", c.a}, {"u", c.u}, {"inc", c.inc}, {"b", c.b}};
        for (auto [key, value] : expect) {
            int32 v = 0;
            EXPECT_EQ(CfgGetDefault(cfgTypeInt, PKey(key), &v), value ? mgNoErr : mgErrCfgTokenNotFound) << key;
            EXPECT_EQ(v, value) << key;
        }
    }
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(ConfigTest, EveryTypeRoundTrips) {
    Open();
    int32 colour = 0xFF8000, transparent = kCfgTransparent, yes = 1, no = 0, n = -123456;
    Rect rect{20, 10, 70, 110}, negRect{-5, -7, 10, 3};
    float32 f = 2.5f;
    HandleGuard str;
    const char quoted[] = "say \"hi\": 'now' \\ done";
    ASSERT_EQ(AZSetHandleSize(str.h, int32(strlen(quoted)) + 1), 0);
    (*str.h)[0] = uint8(strlen(quoted));
    memcpy(*str.h + 1, quoted, strlen(quoted));
    FPath path = nullptr;
    ASSERT_EQ(FTextToPath("/a b/c", 6, &path), 0);
    PathListGuard paths;
    for (const char *t : {"/x/y", "/z w"}) {
        FPath p = nullptr;
        ASSERT_EQ(FTextToPath(t, int32(strlen(t)), &p), 0);
        ASSERT_EQ(HObjListInsert(paths.list, p, 100), 0);
    }
    HandleGuard list;
    CPStrHandle listH = reinterpret_cast<CPStrHandle>(list.h);
    ASSERT_EQ(AZSetHandleSize(list.h, 4 + 2 + 1 + 3), 0);
    (*listH)->cnt = 3;
    memcpy((*listH)->str, "\1a\0\2bc", 6);
    int32 font = 5, xfont = 6;

    ASSERT_EQ(CfgWrite(cfgTypeColor, "colour"_ps, &colour), 0);
    ASSERT_EQ(CfgWrite(cfgTypeColor, "transparent"_ps, &transparent), 0);
    ASSERT_EQ(CfgWrite(cfgTypeRect, "rect"_ps, &rect), 0);
    ASSERT_EQ(CfgWrite(cfgTypeRect, "negRect"_ps, &negRect), 0);
    ASSERT_EQ(CfgWrite(cfgTypeString, "string"_ps, &str.h), 0);
    ASSERT_EQ(CfgWrite(cfgTypeBool, "yes"_ps, &yes), 0);
    ASSERT_EQ(CfgWrite(cfgTypeBool, "no"_ps, &no), 0);
    ASSERT_EQ(CfgWrite(cfgTypeInt, "int"_ps, &n), 0);
    ASSERT_EQ(CfgWrite(cfgTypePath, "path"_ps, &path), 0);
    ASSERT_EQ(CfgWrite(cfgTypePathList, "paths"_ps, &paths.list), 0);
    ASSERT_EQ(CfgWrite(cfgTypeFont, "font"_ps, &font), 0);
    ASSERT_EQ(CfgWrite(cfgTypeFont, "xfont"_ps, &xfont), 0);
    ASSERT_EQ(CfgWrite(cfgTypeStringList, "list"_ps, &listH), 0);
    ASSERT_EQ(CfgWrite(cfgTypeFloat, "float"_ps, &f), 0);

    EXPECT_EQ(ReadFile(UserFile()),
              "CfgProg.colour:\t#FF8000\n"
              "CfgProg.transparent:\ttransparent\n"
              "CfgProg.rect:\t100x50+10+20\n"
              "CfgProg.negRect:\t10x15+-7+-5\n"
              "CfgProg.string:\t\"say \"hi\": 'now' \\\\ done\"\n"
              "CfgProg.yes:\tTrue\n"
              "CfgProg.no:\tFalse\n"
              "CfgProg.int:\t-123456\n"
              "CfgProg.path:\t/a b/c\n"
              "CfgProg.paths:\t\"/x/y:/z w\"\n"
              "CfgProg.font:\t\"Courier\" 14 BIU\n"
              "CfgProg.xfont:\t-misc-fixed-medium-r-normal--13-*\n"
              "CfgProg.list:\t\"a::bc\"\n"
              "CfgProg.float:\t2.500000\n");

    Open();
    int32 v = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeColor, "colour"_ps, &v), 0);
    EXPECT_EQ(v, colour);
    EXPECT_EQ(CfgGetDefault(cfgTypeColor, "transparent"_ps, &v), 0);
    EXPECT_EQ(v, kCfgTransparent);
    Rect r{};
    EXPECT_EQ(CfgGetDefault(cfgTypeRect, "rect"_ps, &r), 0);
    EXPECT_TRUE(DEqualRect(&r, &rect));
    EXPECT_EQ(CfgGetDefault(cfgTypeRect, "negRect"_ps, &r), 0);
    EXPECT_TRUE(DEqualRect(&r, &negRect));
    HandleGuard s;
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "string"_ps, &s.h), 0);
    EXPECT_EQ(s.PStrText(), quoted);
    EXPECT_EQ(CfgGetDefault(cfgTypeBool, "yes"_ps, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(CfgGetDefault(cfgTypeBool, "no"_ps, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "int"_ps, &v), 0);
    EXPECT_EQ(v, n);
    FPath p = nullptr;
    EXPECT_EQ(CfgGetDefault(cfgTypePath, "path"_ps, &p), 0);
    EXPECT_EQ(FPathCmp(p, path), 0);
    FDisposePath(p);
    FDisposePath(path);
    PathListGuard l;
    EXPECT_EQ(CfgGetDefault(cfgTypePathList, "paths"_ps, &l.list), 0);
    EXPECT_EQ(l.Texts(), paths.Texts());
    gFontCalls.clear();
    EXPECT_EQ(CfgGetDefault(cfgTypeFont, "font"_ps, &v), 0);
    EXPECT_EQ(CfgGetDefault(cfgTypeFont, "xfont"_ps, &v), 0);
    ASSERT_EQ(gFontCalls.size(), 2u);
    EXPECT_EQ(gFontCalls[0].name, "Courier");
    EXPECT_EQ(gFontCalls[0].size, 14);
    EXPECT_EQ(gFontCalls[0].style, 2 | 4);
    EXPECT_EQ(gFontCalls[0].weight, 1000);
    EXPECT_EQ(gFontCalls[1].name, "-misc-fixed-medium-r-normal--13-*");
    EXPECT_EQ(gFontCalls[1].size, 0);
    HandleGuard sl;
    CPStrHandle slH = reinterpret_cast<CPStrHandle>(sl.h);
    EXPECT_EQ(CfgGetDefault(cfgTypeStringList, "list"_ps, &slH), 0);
    EXPECT_EQ(StringList(slH), (std::vector<std::string>{"a", "", "bc"}));
    float32 g = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeFloat, "float"_ps, &g), 0);
    EXPECT_EQ(g, f);
}

TEST_F(ConfigTest, RewriteReplacesEveryLineOfTheKeyAndKeepsTheRest) {
    OpenWith(
        "! a comment\n"
        "CfgProg.k:\told1\n"
        "CfgProg.kk:\tother\n"
        "*k:\tloose\n"
        "CfgProg.k:\told2 \\\n"
        "continued\n"
        "CfgProg.j:\tlast line without its end");
    int32 v = 7;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "k"_ps, &v), 0);
    EXPECT_EQ(ReadFile(UserFile()),
              "! a comment\n"
              "CfgProg.k:\t7\n"
              "CfgProg.kk:\tother\n"
              "*k:\tloose\n"
              "CfgProg.k:\t7\n"
              "CfgProg.j:\tlast line without its end\n");
    // A value written in this run is not read in this run.
    HandleGuard g;
    EXPECT_EQ(CfgGetDefault(cfgTypeString, "k"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), "old2 continued");

    // A new key goes to the end; writing it again leaves one line.
    ASSERT_EQ(CfgWrite(cfgTypeInt, "new"_ps, &v), 0);
    v = 8;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "new"_ps, &v), 0);
    std::string text = ReadFile(UserFile());
    EXPECT_EQ(text.substr(text.size() - 16), "\nCfgProg.new:\t8\n");
    EXPECT_EQ(text.find("CfgProg.new:\t7"), std::string::npos);

    // The line begins with the program's name exactly as invoked.
    strcpy(gAppFileName, "./CfgProg");
    ASSERT_EQ(CfgWrite(cfgTypeInt, "new"_ps, &v), 0);
    EXPECT_EQ(ReadFile(UserFile()), text);
}

TEST_F(ConfigTest, LineEndsInValuesCannotAddKeys) {
    Open();
    const std::string value = "one\nCfgProg.injected:\tTrue\\\ntwo\\";
    HandleGuard str;
    ASSERT_EQ(AZSetHandleSize(str.h, int32(value.size()) + 1), 0);
    (*str.h)[0] = uint8(value.size());
    memcpy(*str.h + 1, value.data(), value.size());
    ASSERT_EQ(CfgWrite(cfgTypeString, "s"_ps, &str.h), 0);
    int32 v = 1;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "after"_ps, &v), 0);
    std::string text = ReadFile(UserFile());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    Open();
    HandleGuard g;
    ASSERT_EQ(CfgGetDefault(cfgTypeString, "s"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), value);
    int32 b = 5;
    EXPECT_EQ(CfgGetDefault(cfgTypeBool, "injected"_ps, &b), mgErrCfgTokenNotFound);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "after"_ps, &b), 0);
    EXPECT_EQ(b, 1);

    // Rewriting keeps the escaped line whole.
    v = 2;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "after"_ps, &v), 0);
    Open();
    ASSERT_EQ(CfgGetDefault(cfgTypeString, "s"_ps, &g.h), 0);
    EXPECT_EQ(g.PStrText(), value);
}

// A last line whose line end is escaped continues into whatever follows it.
// A rewrite ends it where it ended before, so a key written behind it reads
// back and the old value keeps its text.
TEST_F(ConfigTest, ALastLineThatContinuesDoesNotSwallowTheNextOne) {
    const struct {
        const char *what;
        std::string last;   // the file's last line
        std::string value;  // what CfgProg.old reads as
    } cases[] = {
        {"escaped line end", "CfgProg.old:\tx\\\n", "x"},
        {"escaped end of the text", "CfgProg.old:\tx\\", "x"},
        {"three backslashes", "CfgProg.old:\tx\\\\\\\n", "x\\"},
        {"blanks before the key", "  CfgProg.old:\tx\\\n", "x"},
    };
    for (const auto &c : cases) {
        for (bool remove : {false, true}) {
            OpenWith("CfgProg.other:\t2\n" + c.last);
            int32 v = 7;
            if (remove) {
                ASSERT_EQ(CfgRemove(cfgTypeInt, "other"_ps), 0) << c.what;
            }
            ASSERT_EQ(CfgWrite(cfgTypeInt, "written"_ps, &v), 0) << c.what;
            Open();
            int32 got = 0;
            EXPECT_EQ(CfgGetDefault(cfgTypeInt, "written"_ps, &got), 0) << c.what << " " << ReadFile(UserFile());
            EXPECT_EQ(got, 7) << c.what;
            HandleGuard g;
            ASSERT_EQ(CfgGetDefault(cfgTypeString, "old"_ps, &g.h), 0) << c.what;
            EXPECT_EQ(g.PStrText(), c.value) << c.what;
            EXPECT_EQ(CfgGetDefault(cfgTypeInt, "other"_ps, &got), remove ? mgErrCfgTokenNotFound : mgNoErr)
                << c.what;
            fs::remove(UserFile().string() + ".bak");
        }
    }
    // Comment lines end at their line end: nothing is added behind them.
    OpenWith("! a comment\\\n");
    int32 v = 1;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "a"_ps, &v), 0);
    EXPECT_EQ(ReadFile(UserFile()), "! a comment\\\nCfgProg.a:\t1\n");
}

TEST_F(ConfigTest, RemoveDropsTheKeyOnly) {
    OpenWith("CfgProg.a:\t1\nCfgProg.b:\t2\nCfgProg.a:\t3\n");
    EXPECT_EQ(CfgRemove(cfgTypeInt, "a"_ps), 0);
    EXPECT_EQ(ReadFile(UserFile()), "CfgProg.b:\t2\n");
    EXPECT_EQ(CfgRemove(99, "missing"_ps), 0);
    EXPECT_EQ(ReadFile(UserFile()), "CfgProg.b:\t2\n");
    Open();
    int32 v = 0;
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "a"_ps, &v), mgErrCfgTokenNotFound);
    EXPECT_EQ(CfgGetDefault(cfgTypeInt, "b"_ps, &v), 0);
}

TEST_F(ConfigTest, BackupOnTheFirstWriteOnlyAndPermissionsKept) {
    const std::string original = "CfgProg.a:\t1\n";
    OpenWith(original);
    fs::permissions(UserFile(), fs::perms(0640));
    WriteFile(UserFile().string() + ".bak", "an old backup\n");
    int32 v = 2;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "a"_ps, &v), 0);
    ASSERT_EQ(CfgWrite(cfgTypeInt, "b"_ps, &v), 0);
    EXPECT_EQ(ReadFile(UserFile()), "CfgProg.a:\t2\nCfgProg.b:\t2\n");
    EXPECT_EQ(ReadFile(UserFile().string() + ".bak"), original);
    EXPECT_EQ(fs::status(UserFile()).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(Names(dir_ / "home"), (std::vector<std::string>{".cfgprogrc", ".cfgprogrc.bak"}));

    // A new start makes a new backup on its first write.
    Open();
    ASSERT_EQ(CfgRemove(0, "b"_ps), 0);
    EXPECT_EQ(ReadFile(UserFile().string() + ".bak"), "CfgProg.a:\t2\nCfgProg.b:\t2\n");
}

TEST_F(ConfigTest, FirstWriteWithoutAFileCreatesItPrivate) {
    Open();
    int32 v = 3;
    ASSERT_EQ(CfgWrite(cfgTypeInt, "a"_ps, &v), 0);
    EXPECT_EQ(ReadFile(UserFile()), "CfgProg.a:\t3\n");
    EXPECT_EQ(fs::status(UserFile()).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(Names(dir_ / "home"), (std::vector<std::string>{".cfgprogrc"}));
}

// ---------------------------------------------------------------------------
// Rewrites that fail leave the file as it was

TEST_F(ConfigTest, WriteThatFailsHalfWayKeepsTheOldFile) {
    std::string original;
    for (int i = 0; i < 400; i++) original += "CfgProg.key" + std::to_string(i) + ":\t" + std::string(40, 'v') + "\n";
    OpenWith(original);
    // A file-size limit makes the write of the new file stop part of the way.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int32 v = 1;
    MgErr err = CfgWrite(cfgTypeInt, "new"_ps, &v);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_NE(err, mgNoErr);
    EXPECT_EQ(ReadFile(UserFile()), original);
    EXPECT_EQ(Names(dir_ / "home"), (std::vector<std::string>{".cfgprogrc"}));

    // The backup is still made by the first write that succeeds.
    ASSERT_EQ(CfgWrite(cfgTypeInt, "new"_ps, &v), 0);
    EXPECT_EQ(ReadFile(UserFile().string() + ".bak"), original);
}

TEST_F(ConfigTest, FailedBackupKeepsTheOldFile) {
    const std::string original = "CfgProg.a:\t1\n";
    OpenWith(original);
    // A folder in the backup's place cannot be replaced by the copy.
    fs::create_directories(UserFile().string() + ".bak/inside");
    int32 v = 2;
    EXPECT_NE(CfgWrite(cfgTypeInt, "a"_ps, &v), mgNoErr);
    EXPECT_EQ(ReadFile(UserFile()), original);
    EXPECT_EQ(Names(dir_ / "home"), (std::vector<std::string>{".cfgprogrc", ".cfgprogrc.bak"}));
}

TEST_F(ConfigTest, UnreadableOldFileIsNotReplaced) {
    // The preference file's name names a folder: it cannot be read, so it is
    // not replaced by a file holding only the new key.
    fs::create_directories(UserFile() / "x");
    Open();
    int32 v = 2;
    EXPECT_NE(CfgWrite(cfgTypeInt, "a"_ps, &v), mgNoErr);
    EXPECT_TRUE(fs::is_directory(UserFile() / "x"));
    EXPECT_EQ(Names(dir_ / "home"), (std::vector<std::string>{".cfgprogrc"}));
}

// Every file-system call of a rewrite is made to fail in turn: each failure
// returns an error and leaves the preference file as it was (its backup too,
// unless the backup was already replaced by a whole copy of it), nothing
// beside them and no descriptor open; the store still reads what it read. A run that succeeds although a call failed (a refused change
// of owner, a failed sync of the folder after the rename) has done the whole
// job.
TEST_F(ConfigTest, RewritesFailingAtAnyCallKeepTheOldFiles) {
    const std::string original = "! kept\nCfgProg.a:\t1\nCfgProg.b:\t2\n";
    const std::string oldBackup = "CfgProg.a:\t0\n";
    const struct {
        const char *what;
        bool firstWrite;   // the run's first rewrite also makes the backup
        bool remove;
        std::string after;
    } cases[] = {
        {"first write", true, false, "! kept\nCfgProg.a:\t5\nCfgProg.b:\t2\n"},
        {"later write", false, false, "! kept\nCfgProg.a:\t5\nCfgProg.b:\t2\n"},
        {"first removal", true, true, "! kept\nCfgProg.b:\t2\n"},
    };
    for (const auto &c : cases) {
        int32 fds = OpenDescriptorCount();
        int32 errors = 0;
        // Set up afresh for every run: the files, the store, and for a later
        // write the run's first one, which is not counted.
        auto prepare = [&] {
            WriteFile(UserFile(), original);
            WriteFile(UserFile().string() + ".bak", oldBackup);
            Open();
            if (!c.firstWrite) {
                int32 one = 1;
                EXPECT_EQ(CfgWrite(cfgTypeInt, "a"_ps, &one), mgNoErr);
                WriteFile(UserFile(), original);
                WriteFile(UserFile().string() + ".bak", oldBackup);
            }
        };
        int32 five = 5;
        ForEachInjectedFailure(
            EIO, prepare,
            [&] { return c.remove ? CfgRemove(cfgTypeInt, "a"_ps) : CfgWrite(cfgTypeInt, "a"_ps, &five); },
            [&](int32 n, MgErr err, int32 kind) {
                EXPECT_EQ(OpenDescriptorCount(), fds) << c.what << " " << n;
                EXPECT_EQ(Names(dir_ / "home"), (std::vector<std::string>{".cfgprogrc", ".cfgprogrc.bak"}))
                    << c.what << " " << n;
                int32 a = 0;
                EXPECT_EQ(CfgGetDefault(cfgTypeInt, "a"_ps, &a), mgNoErr);
                EXPECT_EQ(a, 1) << "the store reads what it read, " << c.what << " " << n;
                std::string backup = ReadFile(UserFile().string() + ".bak");
                if (err) {
                    errors++;
                    EXPECT_EQ(ReadFile(UserFile()), original) << c.what << " " << n << " kind " << kind;
                    // The backup is the old one or, once its replacement is
                    // done, a whole copy of the preference file.
                    EXPECT_TRUE(backup == oldBackup || (c.firstWrite && backup == original))
                        << c.what << " " << n << ": " << backup;
                } else {
                    EXPECT_EQ(ReadFile(UserFile()), c.after) << c.what << " " << n << " kind " << kind;
                    EXPECT_EQ(backup, c.firstWrite ? original : oldBackup) << c.what << " " << n;
                }
            });
        // Without a failure the rewrite does its job.
        prepare();
        ASSERT_EQ(c.remove ? CfgRemove(cfgTypeInt, "a"_ps) : CfgWrite(cfgTypeInt, "a"_ps, &five), mgNoErr);
        EXPECT_EQ(ReadFile(UserFile()), c.after) << c.what;
        EXPECT_GE(errors, 4) << c.what;
    }
}

// A file named after "-pref" that cannot be used is named with the reason
// (the program writes it on standard error) and the store opens without
// it: the file beside the executable still counts. A missing file is named
// too, with a word that the first write makes it. A file read whole, even
// an empty one or one of comments only, is used; so is an empty "-pref"
// name, which names nothing, and the user's file in the home folder, which
// the user did not name. A FIFO named is not waited on.
TEST_F(ConfigTest, ANamedFileThatCannotBeUsedIsNamedWithTheReason) {
    WriteFile(BesideFile(), "CfgProg.beside: kept\n");
    const fs::path missing = dir_ / "missing", folder = dir_ / "folder", fifo = dir_ / "fifo";
    fs::create_directory(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string random;
    uint32 seed = 67;
    for (int i = 0; i < 3000; i++) {
        seed = seed * 1103515245u + 12345u;
        random += char(seed >> 16);
    }
    WriteFile(dir_ / "random", random);
    WriteFile(dir_ / "plain", "CfgProg.own: mine\n");
    WriteFile(dir_ / "comments", "! nothing set yet\n\n# include nothing\n");
    WriteFile(dir_ / "empty", "");
    auto problem = [](const fs::path &file, const std::string &why) {
        return "Preference file '" + file.string() + "': " + why + "; starting with the defaults.";
    };
    const struct {
        const char *what;
        fs::path file;
        int32 failOpen;  // an error the file door gives the first open, or 0
        std::string line;
    } cases[] = {
        {"missing", missing, 0,
         "Preference file '" + missing.string() +
             "': No such file or directory; starting with the defaults (the file is made when a preference is saved)."},
        {"unreadable", dir_ / "plain", EACCES, problem(dir_ / "plain", "Permission denied")},
        {"a folder", folder, 0, problem(folder, "Is a directory")},
        {"a FIFO", fifo, 0, problem(fifo, "Not a regular file")},
        {"random bytes", dir_ / "random", 0, problem(dir_ / "random", "No preferences in it")},
        {"a preference file", dir_ / "plain", 0, ""},
        {"comments only", dir_ / "comments", 0, ""},
        {"empty", dir_ / "empty", 0, ""},
        {"an empty name", "", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.failOpen) FSysFailNth(1, c.failOpen, kSysOpen);
        AtScopeEnd disarm(FSysDisarm);
        EndsWithinTenSeconds(fifo.string(), "the opening of the store", [&] {
            Open({"-pref", c.file.string()});
            return 0;
        });
        EXPECT_EQ(CfgPrefFileProblem(), c.line);
        HandleGuard value;
        EXPECT_EQ(CfgGetDefault(cfgTypeString, "beside"_ps, &value.h), mgNoErr);
        EXPECT_EQ(value.PStrText(), "kept");
    }
    WriteFile(UserFile(), random);
    Open();
    EXPECT_STREQ(CfgPrefFileProblem(), "") << "a file the user did not name";

    // A write to a FIFO named as the file is refused, not waited on.
    Open({"-pref", fifo.string()});
    int32 v = 1;
    EXPECT_EQ(EndsWithinTenSeconds(fifo.string(), "the write", [&] { return CfgWrite(cfgTypeInt, "a"_ps, &v); }),
              mgErrFileIO);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";

    // The program's own opening writes the line on standard error.
    char arg0[] = "CfgProg", arg1[] = "-pref";
    std::string named = missing.string();
    char *argv[] = {arg0, arg1, named.data(), nullptr};
    ::testing::internal::CaptureStderr();
    CfgInit(3, argv);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), cases[0].line + "\n");
}

TEST_F(ConfigTest, NoPreferenceFileName) {
    // A "-pref" name longer than a path text is not cut to another name.
    std::string longName = "/tmp/" + std::string(2000, 'n');
    Open({"-pref", longName});
    int32 v = 1;
    EXPECT_EQ(CfgWrite(cfgTypeInt, "a"_ps, &v), mgErrArg);
}

// ---------------------------------------------------------------------------
// Memory failures

// Opening the store takes nothing from the memory manager, which does not
// exist yet when it runs.
TEST_F(ConfigTest, AllocationFailuresOpeningTheStore) {
    WriteFile(UserFile(), "CfgProg.a:\t7\n");
    ExpectAllocFailuresHandled("CfgInit", [&](AllocFailureRun &run) {
        run.Arm();
        Open();
        run.Disarm();
        int32 a = 0;
        EXPECT_EQ(CfgGetDefault(cfgTypeInt, "a"_ps, &a), mgNoErr);
        EXPECT_EQ(a, 7);
        return MgErr(mgNoErr);
    });
}

// Every type whose read allocates, with a short value and with one long
// enough for the store's own value handle (more than 2000 characters, so
// that the handle is shrunk back after every read and must grow again): a
// failure leaves the caller's variable as it was, a success gives what a
// read gives when nothing fails.
TEST_F(ConfigTest, AllocationFailuresReadingLeaveTheVariableAsItWas) {
    std::string longList, longPaths;
    for (int i = 0; i < 400; i++) longList += (i ? ":" : "") + std::string("item") + std::to_string(i);
    for (int i = 0; i < 200; i++) longPaths += (i ? ":" : "") + std::string("/p/") + std::to_string(i);
    OpenWith("CfgProg.str:\t\"hello\"\n"
             "CfgProg.list:\ta:bb::c\n"
             "CfgProg.longList:\t" + longList + "\n"
             "CfgProg.path:\t/a/b/../c\n"
             "CfgProg.paths:\t/a:/b/c: /d\n"
             "CfgProg.longPaths:\t" + longPaths + "\n"
             "CfgProg.font:\t\"Courier\" 14 bi\n"
             "CfgProg.longFont:\t\"Courier\" 14 " + std::string(2500, 'x') + "b\n");
    // The store's value handle is made once and kept; make it before counting.
    {
        HandleGuard g;
        CPStrHandle h = reinterpret_cast<CPStrHandle>(g.h);
        ASSERT_EQ(CfgGetDefault(cfgTypeStringList, "longList"_ps, &h), mgNoErr);
    }
    // A variable of any of the forms, its contents as text for comparing.
    struct Var {
        int32 type;
        UHandle h = nullptr;
        int32 font = -1;
        explicit Var(int32 t) : type(t) {
            if (t == cfgTypePath) h = reinterpret_cast<UHandle>(FEmptyPath(nullptr));
            else if (t == cfgTypePathList) h = AZNewHClr(int32(offsetof(ObjList, items)));
            else if (t != cfgTypeFont) h = AZNewHandle(0);
        }
        ~Var() {
            if (type == cfgTypePathList) {
                auto list = reinterpret_cast<HObjList>(h);
                while ((*list)->count > 0) FDisposePath(static_cast<FPath>(HObjListDelete(list, 0)));
            }
            if (h) AZDisposeHandle(h);
        }
        void *Out() { return type == cfgTypeFont ? static_cast<void *>(&font) : static_cast<void *>(&h); }
        std::string Text() const {
            switch (type) {
                case cfgTypeFont: {
                    // The font the services were asked for (their numbers count up).
                    if (font == -1 || gFontCalls.empty()) return "none";
                    const FontCall &f = gFontCalls.back();
                    return f.name + " " + std::to_string(f.size) + " " + std::to_string(f.style) + " " +
                           std::to_string(f.weight);
                }
                case cfgTypePath: return PathText(reinterpret_cast<FPath>(h));
                case cfgTypePathList: {
                    auto list = reinterpret_cast<HObjList>(h);
                    std::string t = std::to_string((*list)->count);
                    void **items = (*list)->items;
                    for (int32 i = 0; i < (*list)->count; i++) t += "|" + PathText(static_cast<FPath>(items[i]));
                    return t;
                }
                default:  // a string or a string list: the handle's bytes
                    return std::string(reinterpret_cast<const char *>(*h), size_t(AZGetHandleSize(h)));
            }
        }
    };
    const struct {
        int32 type;
        const char *key;
        bool longValue;
    } cases[] = {
        {cfgTypeString, "str", false},      {cfgTypeStringList, "list", false},
        {cfgTypeStringList, "longList", true}, {cfgTypePath, "path", false},
        {cfgTypePathList, "paths", false},  {cfgTypePathList, "longPaths", true},
        {cfgTypeFont, "font", false},       {cfgTypeFont, "longFont", true},
    };
    for (const auto &c : cases) {
        PKey key(c.key);
        std::string want;
        {
            Var v(c.type);
            ASSERT_EQ(CfgGetDefault(c.type, key, v.Out()), mgNoErr) << c.key;
            want = v.Text();
        }
        ExpectAllocFailuresHandled(c.key, [&](AllocFailureRun &run) {
            Var v(c.type);
            std::string before = v.Text();
            size_t fonts = gFontCalls.size();
            run.Arm();
            MgErr err = CfgGetDefault(c.type, key, v.Out());
            run.Disarm();
            if (err) {
                EXPECT_EQ(v.Text(), before);
                EXPECT_EQ(gFontCalls.size(), fonts);
                // The store's own value handle that cannot grow is reported
                // with the memory manager's code.
                if (c.longValue && err == mgErrMemFull) err = mgErrCfgAlloc;
            } else {
                EXPECT_EQ(v.Text(), want);
            }
            return err;
        }, mgErrCfgAlloc);
    }
}

// A write or removal that cannot get memory at any step reports
// mgErrCfgAlloc and leaves the preference file, its backup, the folder and
// the store as they were.
TEST_F(ConfigTest, AllocationFailuresWritingKeepTheFileAndTheStore) {
    const std::string original = "! kept\nCfgProg.a:\t1\nCfgProg.b:\t2\n";
    const std::string oldBackup = "CfgProg.a:\t0\n";
    PathGuard path(std::string("/x/y/z"));
    HObjList paths = reinterpret_cast<HObjList>(AZNewHClr(int32(offsetof(ObjList, items))));
    for (const char *t : {"/p/q", "/r"}) {
        FPath p = nullptr;
        ASSERT_EQ(FTextToPath(t, int32(strlen(t)), &p), mgNoErr);
        ASSERT_EQ(HObjListInsert(paths, p, (*paths)->count), mgNoErr);
    }
    CPStrHandle strings = reinterpret_cast<CPStrHandle>(AZNewHandle(4));
    (*strings)->cnt = 0;
    ASSERT_EQ(CPStrInsert(strings, "one"_ps, 0), mgNoErr);
    ASSERT_EQ(CPStrInsert(strings, "two"_ps, 1), mgNoErr);
    const struct {
        const char *what;
        int32 type;
        const void *value;  // null: CfgRemove
        const char *line;   // the key's line after a success, "" none
    } cases[] = {
        {"CfgWrite of an integer", cfgTypeInt, nullptr, "CfgProg.a:\t5\n"},
        {"CfgWrite of a path", cfgTypePath, &path.p, "CfgProg.a:\t/x/y/z\n"},
        {"CfgWrite of a path list", cfgTypePathList, &paths, "CfgProg.a:\t\"/p/q:/r\"\n"},
        {"CfgWrite of a string list", cfgTypeStringList, &strings, "CfgProg.a:\t\"one:two\"\n"},
        {"CfgRemove", cfgTypeInt, nullptr, ""},
    };
    int32 five = 5;
    for (const auto &c : cases) {
        bool remove = strcmp(c.what, "CfgRemove") == 0;
        const void *value = c.value ? c.value : &five;
        ExpectAllocFailuresHandled(c.what, [&](AllocFailureRun &run) {
            WriteFile(UserFile(), original);
            WriteFile(UserFile().string() + ".bak", oldBackup);
            Open();
            int32 fds = OpenDescriptorCount();
            run.Arm();
            MgErr err = remove ? CfgRemove(c.type, "a"_ps) : CfgWrite(c.type, "a"_ps, value);
            run.Disarm();
            EXPECT_EQ(OpenDescriptorCount(), fds);
            EXPECT_EQ(Names(dir_ / "home"), (std::vector<std::string>{".cfgprogrc", ".cfgprogrc.bak"}));
            int32 a = 0;
            EXPECT_EQ(CfgGetDefault(cfgTypeInt, "a"_ps, &a), mgNoErr);
            EXPECT_EQ(a, 1) << "the store reads what it read";
            if (err) {
                EXPECT_EQ(ReadFile(UserFile()), original);
                EXPECT_EQ(ReadFile(UserFile().string() + ".bak"), oldBackup);
            } else {
                EXPECT_EQ(ReadFile(UserFile()), "! kept\n" + std::string(c.line) + "CfgProg.b:\t2\n");
                EXPECT_EQ(ReadFile(UserFile().string() + ".bak"), original);
            }
            return err;
        }, mgErrCfgAlloc);
    }
    while ((*paths)->count > 0) FDisposePath(static_cast<FPath>(HObjListDelete(paths, 0)));
    AZDisposeHandle(reinterpret_cast<UHandle>(paths));
    AZDisposeHandle(reinterpret_cast<UHandle>(strings));
}

}  // namespace
