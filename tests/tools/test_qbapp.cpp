// The built-application tool: a small program that carries its resource
// file gets, behind its code, one resource file with its resources and a VI
// library of the sample application's VIs (top-level members flagged in the
// directory) and the trailer; damaged input is refused and writes nothing.
// The sample application made by the build is checked the same way.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tools/rsrc/rsrccompile.h"
#include "tests/tools/tooltest.h"

using namespace tooltest;

namespace {

// Selects the one bit of an entry's flags word that marks a member given after -t. The tests mask
// with it when they build their own application, and compare the whole word for the build's
// sample.
constexpr uint32 kTopLevelFlag = 0x10;

// Holds the parts of a directory entry the tests use. The id ties an entry to the rest of its
// member: the same number finds the VI's 'CPRF' and 'CPTM' resources.
struct DirEntry {
    int32 id;
    uint32 kind, flags;
    std::string name;
};

// Reads 'ADir' 0 independently of the library code: header, then entries of
// 32 bytes and a name padded to a multiple of 4.
std::vector<DirEntry> ReadDir(const ParsedFile &f, std::string *error) {
    std::vector<DirEntry> out;
    const ParsedResource *r = f.Find(FourCC("ADir"), 0);
    if (!r) {
        *error = "no directory";
        return out;
    }
    const std::vector<uint8> &d = r->data;
    // The size is tested first, so the words at 4, 8 and later 20 are read inside the 24-byte
    // header.
    if (d.size() < 24 || BE32(d, 4) != FourCC("adir") || BE32(d, 8) != 2) {
        *error = "bad directory header";
        return out;
    }
    size_t at = 24;
    for (uint32 i = 0, n = BE32(d, 20); i < n; i++) {
        // The first bound makes the name's length byte at offset 32 readable; the second uses that
        // byte. "Square.vi" has 9 characters, so its entry takes 36 + 8 = 44 bytes: 32 fixed, the
        // length byte, the name and 2 of padding.
        if (at + 33 > d.size() || at + 36 + (d[at + 32] / 4) * 4 > d.size()) {
            *error = "entry past the end";
            return out;
        }
        out.push_back({int32(BE32(d, at)), BE32(d, at + 4), BE32(d, at + 12),
                       std::string(d.begin() + long(at) + 33, d.begin() + long(at) + 33 + d[at + 32])});
        at += 36 + (d[at + 32] / 4) * 4;
    }
    // The entries are still returned here, and a good directory leaves *error untouched. Callers
    // therefore pass an empty string and look at it before using the list.
    if (at != d.size()) *error = "bytes after the entries";
    return out;
}

// Undoes the zero suppression of a 'CPRF' member.
std::vector<uint8> Inflate(const std::vector<uint8> &m) {
    uint32 n = BE32(m, 0);
    std::vector<uint8> out(n, 0);
    // The flag bytes follow the 4-byte length, one for every 8 bytes begun. With n = 13 they fill
    // offsets 4 and 5, and the data starts at 6.
    size_t flags = 4, data = 4 + (n + 7) / 8;
    // The output starts as zeros, so a clear flag needs no work and takes nothing from the data.
    // If the stored bytes run out, at() throws rather than reading on.
    for (uint32 i = 0; i < n; i++)
        if (m[flags + i / 8] & (1u << (i % 8))) out[i] = m.at(data++);
    return out;
}

// The trailer's words and the resource file it leads to.
struct Parsed {
    uint32 magic = 0, version = 0, reserved = 0, flags = 0, offset = 0;
    ParsedFile file;
};
// Returns "" or what is wrong. It finds the 20-byte trailer from the end of the file, then parses
// the bytes from the trailer's offset up to the trailer as a resource file. Magic, version and
// flags are passed on unjudged for the caller to compare.
std::string ParseApp(const std::vector<uint8> &b, Parsed *p) {
    if (b.size() < 20) return "shorter than a trailer";
    size_t t = b.size() - 20;
    p->magic = BE32(b, t);
    p->version = BE32(b, t + 4);
    p->reserved = BE32(b, t + 8);
    p->flags = BE32(b, t + 12);
    p->offset = BE32(b, t + 16);
    if (p->offset > t) return "offset past the trailer";
    return ParseRsrcImage(b, p->offset, t, &p->file);
}

std::string Sample(const char *name) { return std::string(QB_SAMPLE_VIS) + "/" + name; }

// Gives each test a fresh folder holding a program with resources and a trailer, which is the
// input the tool expects. A fatal failure in SetUp keeps the test body from running.
class QbApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(fDir.path().empty());
        // The resource compiler serves as the small program: run without
        // arguments it prints its usage and exits with 2.
        fProgram = fDir / "program";
        std::filesystem::copy_file(QB_QBRC_PATH, fProgram);
        // Read before the resources are appended, so fCode is the bare code and its size is the
        // offset where the resource file must begin.
        fCode = ReadFile(fProgram);
        std::vector<qbrc::Resource> resources;
        std::vector<std::string> includes;
        std::string error;
        ASSERT_TRUE(qbrc::ParseRsrcText("t.r",
                                        "resource 'vers' 1 record { uint32 0x05018000 int16 0 pstring \"5.0.1\" }\n"
                                        "resource 'STR#' 10000 strings { \"a\" \"b\" }\n",
                                        &resources, &includes, &error))
            << error;
        std::vector<uint8> rsrc;
        ASSERT_TRUE(qbrc::BuildRsrcFile(resources, FourCC("APPL"), FourCC("QRBT"), &rsrc, &error)) << error;
        std::ofstream(fDir / "program.rsrc", std::ios::binary)
            .write(reinterpret_cast<const char *>(rsrc.data()), std::streamsize(rsrc.size()));
        ASSERT_EQ(RunTool({QB_APPENDRSRC_PATH, fProgram, fDir / "program.rsrc"}, &error), 0) << error;
        // This is a name only; no file exists there until a run succeeds, which the refusal test
        // relies on.
        fOut = fDir / "app";
    }

    // Runs the tool with fOut as its output and returns the exit status. The arguments keep their
    // order, because -t applies to the VI after it.
    int Make(const std::vector<std::string> &args, std::string *err) {
        std::vector<std::string> all = {QB_QBAPP_PATH, "-o", fOut};
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all, err);
    }

    TempDir fDir;
    std::string fProgram, fOut;
    std::vector<uint8> fCode;
};

TEST_F(QbApp, CodeThenResourcesAndLibraryThenTrailer) {
    std::string err;
    ASSERT_EQ(Make({fProgram, Sample("Square.vi"), "-t", Sample("Counter.vi")}, &err), 0) << err;
    EXPECT_EQ(err, "");
    std::vector<uint8> b = ReadFile(fOut);
    Parsed p;
    ASSERT_EQ(ParseApp(b, &p), "");
    EXPECT_EQ(p.magic, FourCC("APPB"));
    EXPECT_EQ(p.version, 3u);
    EXPECT_EQ(p.reserved, 0x005DC000u);
    EXPECT_EQ(p.flags, 1u) << "bit 0: a built application";
    // Fatal, because the comparison below reads fCode.size() bytes of the output. Equality also
    // shows that the new resource file starts right behind the code.
    ASSERT_EQ(p.offset, fCode.size());
    EXPECT_TRUE(std::equal(fCode.begin(), fCode.end(), b.begin())) << "the program's code is unchanged";

    // The program's resources stay beside the library.
    EXPECT_EQ(p.file.fileType, FourCC("APPL"));
    ASSERT_NE(p.file.Find(FourCC("vers"), 1), nullptr);
    EXPECT_NE(p.file.Find(FourCC("STR#"), 10000), nullptr);

    std::string error;
    std::vector<DirEntry> dir = ReadDir(p.file, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(dir[0].name, "Square.vi");
    EXPECT_EQ(dir[0].flags & kTopLevelFlag, 0u);
    EXPECT_EQ(dir[1].name, "Counter.vi");
    EXPECT_EQ(dir[1].flags & kTopLevelFlag, kTopLevelFlag);
    for (const DirEntry &e : dir) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.kind, FourCC("QBIN"));
        const ParsedResource *m = p.file.Find(FourCC("CPRF"), e.id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, e.name);
        // Inflating the member and comparing it with the VI on disk tests the content without
        // relying on the tool's own decoder.
        EXPECT_EQ(Inflate(m->data), ReadFile(Sample(e.name.c_str()))) << "the member is the VI file";
        EXPECT_NE(p.file.Find(FourCC("CPTM"), e.id), nullptr) << "the member's connector is copied";
    }

    // The application still runs as the program did.
    struct stat st;
    ASSERT_EQ(stat(fOut.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Started without arguments, the copied resource compiler exits with 2, so the same status
    // here shows that the code still loads and runs with the library behind it.
    EXPECT_EQ(RunTool({fOut}, &err), 2);
}

// Paths may be relative to the working folder, the output's, the program's
// and the members' alike.
TEST_F(QbApp, TakesRelativePathsFromTheWorkingFolder) {
    std::filesystem::create_directory(fDir / "vis");
    for (const char *vi : {"Square.vi", "Counter.vi"}) std::filesystem::copy_file(Sample(vi), fDir / "vis/" + vi);
    std::string err;
    // The last argument is the folder the tool runs in, so "app" must land at fOut, where the
    // checks below look for it.
    ASSERT_EQ(RunTool({QB_QBAPP_PATH, "-o", "app", "program", "vis/Square.vi", "-t", "vis/Counter.vi"}, &err,
                      fDir.path()),
              0)
        << err;
    EXPECT_EQ(err, "");
    Parsed p;
    ASSERT_EQ(ParseApp(ReadFile(fOut), &p), "");
    EXPECT_EQ(p.offset, fCode.size());
    std::string error;
    std::vector<DirEntry> dir = ReadDir(p.file, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(dir.size(), 2u);
    // The directory holds the bare file name, without the "vis/" of the argument.
    EXPECT_EQ(dir[0].name, "Square.vi");
    EXPECT_EQ(dir[1].name, "Counter.vi");
    EXPECT_EQ(dir[1].flags & kTopLevelFlag, kTopLevelFlag);
    for (const DirEntry &e : dir) {
        const ParsedResource *m = p.file.Find(FourCC("CPRF"), e.id);
        ASSERT_NE(m, nullptr) << e.name;
        EXPECT_EQ(Inflate(m->data), ReadFile(Sample(e.name.c_str()))) << e.name;
    }
}

TEST_F(QbApp, RefusesDamagedInputAndWritesNothing) {
    std::vector<uint8> good = ReadFile(fProgram);
    // Writes a copy of the good program with some trailer bytes replaced and returns its path. The
    // position counts from the start of the trailer: 0 is the magic, 4 the version and 16 the
    // offset, so one word is wrong per case.
    auto damaged = [&](const char *name, size_t at, std::vector<uint8> bytes) {
        std::vector<uint8> b = good;
        std::copy(bytes.begin(), bytes.end(), b.end() - 20 + long(at));
        std::string path = fDir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
        return path;
    };
    std::string notRsrc = fDir / "not.vi";
    WriteFile(notRsrc, "not a resource file at all, just text");
    // The file's full size lies beyond its trailer, so it is an offset that cannot be valid. The
    // case below stores it big-endian, highest byte first.
    uint32 past = uint32(good.size());
    const struct {
        const char *what;
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {"no trailer", {QB_QBRC_PATH, Sample("Counter.vi")}, "no application trailer"},
        {"bad magic", {damaged("magic", 0, {'A', 'P', 'P', 'X'}), Sample("Counter.vi")}, "no application trailer"},
        {"version 2", {damaged("version", 4, {0, 0, 0, 2}), Sample("Counter.vi")}, "no application trailer"},
        {"offset past the end",
         {damaged("past", 16, {uint8(past >> 24), uint8(past >> 16), uint8(past >> 8), uint8(past)}),
          Sample("Counter.vi")},
         "past the end"},
        {"offset not at a resource file", {damaged("offset", 16, {0, 0, 0, 0}), Sample("Counter.vi")},
         "does not lead to a resource file"},
        {"member not a resource file", {fProgram, notRsrc}, "not a resource file"},
        {"member given twice", {fProgram, Sample("Counter.vi"), Sample("Counter.vi")}, "given twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(Make(c.args, &err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // This holds for each case because no run has succeeded yet in this folder; the successful
        // one comes after the loop.
        EXPECT_FALSE(std::filesystem::exists(fOut));
    }
    // Nothing is left beside the output either.
    for (const auto &e : std::filesystem::directory_iterator(fDir.path()))
        EXPECT_EQ(e.path().filename().string().find("app.rsrc"), std::string::npos) << e.path();

    // A built application is no program to build from.
    std::string err;
    ASSERT_EQ(Make({fProgram, "-t", Sample("Counter.vi")}, &err), 0) << err;
    std::string again = fDir / "again";
    // Moving the application away frees fOut, so the last check can tell whether the second run
    // wrote anything.
    std::filesystem::rename(fOut, again);
    EXPECT_EQ(Make({again, Sample("Square.vi")}, &err), 1);
    EXPECT_NE(err.find("built application already"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(fOut));
}

// The sample application of the build: the program with Counter.vi, its
// top-level VI, and Square.vi in its library.
TEST(SampleApp, LibraryHoldsTheTopLevelVIAndItsSubVI) {
    std::vector<uint8> b = ReadFile(QB_SAMPLE_APP);
    Parsed p;
    ASSERT_EQ(ParseApp(b, &p), "");
    EXPECT_EQ(p.magic, FourCC("APPB"));
    EXPECT_EQ(p.version, 3u);
    EXPECT_EQ(p.flags & 1u, 1u);
    EXPECT_NE(p.file.Find(FourCC("vers"), 1), nullptr) << "the program's resources are kept";
    std::string error;
    std::vector<DirEntry> dir = ReadDir(p.file, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(dir[0].name, "Counter.vi");
    // Compares the whole flags word, so a stray bit beside the top-level one fails too.
    EXPECT_EQ(dir[0].flags, kTopLevelFlag);
    EXPECT_EQ(dir[1].name, "Square.vi");
    EXPECT_EQ(dir[1].flags, 0u);
    for (const DirEntry &e : dir) {
        const ParsedResource *m = p.file.Find(FourCC("CPRF"), e.id);
        ASSERT_NE(m, nullptr) << e.name;
        EXPECT_EQ(Inflate(m->data), ReadFile(Sample(e.name.c_str()))) << e.name;
    }
}

}  // namespace
