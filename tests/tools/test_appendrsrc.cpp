// The append step: a copy of a small program gets a resource file and the
// 20-byte trailer behind its own bytes, keeps running, and is found the way
// the program's start-up finds its resources.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tools/rsrc/rsrccompile.h"
#include "tests/tools/tooltest.h"

using namespace tooltest;

namespace {

class AppendRsrc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(fDir.path().empty());
        fProgram = fDir / "program";
        fRsrc = fDir / "program.rsrc";
        // The compiler itself serves as the small program: run without
        // arguments it prints its usage and exits with 2.
        std::filesystem::copy_file(QB_QBRC_PATH, fProgram);
        fProgramBytes = ReadFile(fProgram);
        ASSERT_GT(fProgramBytes.size(), 20u);

        std::vector<qbrc::Resource> resources;
        std::vector<std::string> includes;
        std::string error;
        ASSERT_TRUE(qbrc::ParseRsrcText("t.r",
                                        "resource 'vers' 1 record { uint32 0x05018000 int16 0 pstring \"5.0.1\" }\n"
                                        "resource 'STR#' 10000 name \"_MemFullOperations\" strings { \"a\" \"b\" }\n",
                                        &resources, &includes, &error))
            << error;
        ASSERT_TRUE(qbrc::BuildRsrcFile(resources, FourCC("APPL"), FourCC("QRBT"), &fRsrcBytes, &error)) << error;
        std::ofstream(fRsrc, std::ios::binary).write(reinterpret_cast<const char *>(fRsrcBytes.data()),
                                                     std::streamsize(fRsrcBytes.size()));
    }

    int Append(std::string *err, const std::vector<std::string> &options = {}) {
        std::vector<std::string> args = {QB_APPENDRSRC_PATH};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(fProgram);
        args.push_back(fRsrc);
        return RunTool(args, err);
    }

    TempDir fDir;
    std::string fProgram, fRsrc;
    std::vector<uint8> fProgramBytes, fRsrcBytes;
};

// The trailer's flags: 0 for the program itself, bit 0 (a built application)
// with -b.
TEST_F(AppendRsrc, ProgramThenResourceFileThenTrailer) {
    struct Case {
        std::vector<std::string> options;
        uint8 flags;
    };
    for (const Case &c : {Case{{}, 0}, Case{{"-b"}, 1}}) {
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0]);
        std::filesystem::remove(fProgram);
        std::filesystem::copy_file(QB_QBRC_PATH, fProgram);
        struct stat before;
        ASSERT_EQ(stat(fProgram.c_str(), &before), 0);
        std::string err;
        ASSERT_EQ(Append(&err, c.options), 0) << err;
        EXPECT_EQ(err, "");

        std::vector<uint8> bytes = ReadFile(fProgram);
        size_t n = fProgramBytes.size();
        ASSERT_EQ(bytes.size(), n + fRsrcBytes.size() + 20);
        EXPECT_TRUE(std::equal(fProgramBytes.begin(), fProgramBytes.end(), bytes.begin()));
        EXPECT_TRUE(std::equal(fRsrcBytes.begin(), fRsrcBytes.end(), bytes.begin() + long(n)));
        const uint8 trailer[] = {'A', 'P', 'P', 'B', 0, 0, 0, 3, 0x00, 0x5D, 0xC0, 0x00, 0, 0, 0, c.flags,
                                 uint8(n >> 24), uint8(n >> 16), uint8(n >> 8), uint8(n)};
        EXPECT_EQ(std::vector<uint8>(bytes.end() - 20, bytes.end()), std::vector<uint8>(trailer, trailer + 20));

        // The permissions stay, and the program still runs.
        struct stat after;
        ASSERT_EQ(stat(fProgram.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(RunTool({fProgram}, &err), 2);
        EXPECT_NE(err.find("usage: qbrc"), std::string::npos) << err;
    }
}

TEST_F(AppendRsrc, FoundThroughTheLastWord) {
    std::string err;
    ASSERT_EQ(Append(&err), 0) << err;
    std::vector<uint8> bytes = ReadFile(fProgram);
    // Start-up finds no resource header at offset 0 and takes the offset
    // from the file's last four bytes; the offsets in the resource file count
    // from there.
    EXPECT_NE(BE32(bytes, 0), FourCC("RSRC"));
    uint32 base = BE32(bytes, bytes.size() - 4);
    EXPECT_EQ(base, fProgramBytes.size());
    ParsedFile f;
    ASSERT_EQ(ParseRsrcImage(bytes, base, bytes.size() - 20, &f), "");
    ASSERT_NE(f.Find(FourCC("vers"), 1), nullptr);
    EXPECT_EQ(BE32(f.Find(FourCC("vers"), 1)->data, 0), 0x05018000u);
    EXPECT_EQ(f.Find(FourCC("STR#"), 10000)->name, "_MemFullOperations");
}

TEST_F(AppendRsrc, RefusalsLeaveTheProgramAlone) {
    std::string err;
    ASSERT_EQ(Append(&err), 0) << err;
    std::vector<uint8> once = ReadFile(fProgram);

    // A program that already carries a resource file.
    EXPECT_EQ(Append(&err), 1);
    EXPECT_EQ(err, "appendrsrc: " + fProgram + ": already carries a resource file\n");
    EXPECT_EQ(ReadFile(fProgram), once);

    // Files that are not resource files.
    std::filesystem::remove(fProgram);
    std::filesystem::copy_file(QB_QBRC_PATH, fProgram);
    std::string text = "RSRC but not a header";
    WriteFile(fRsrc, text);
    EXPECT_EQ(Append(&err), 1);
    EXPECT_EQ(err, "appendrsrc: " + fRsrc + ": not a resource file (shorter than its header)\n");
    std::vector<uint8> truncated = fRsrcBytes;
    truncated.resize(truncated.size() - 1);  // the map runs past the end
    std::ofstream(fRsrc, std::ios::binary).write(reinterpret_cast<const char *>(truncated.data()),
                                                 std::streamsize(truncated.size()));
    EXPECT_EQ(Append(&err), 1);
    EXPECT_EQ(err, "appendrsrc: " + fRsrc + ": not a resource file\n");
    std::vector<uint8> wrongLineEnd = fRsrcBytes;
    wrongLineEnd[5] = 0x0B;
    std::ofstream(fRsrc, std::ios::binary).write(reinterpret_cast<const char *>(wrongLineEnd.data()),
                                                 std::streamsize(wrongLineEnd.size()));
    EXPECT_EQ(Append(&err), 1);
    EXPECT_EQ(ReadFile(fProgram), fProgramBytes);

    // Missing files and a wrong argument count.
    EXPECT_EQ(RunTool({QB_APPENDRSRC_PATH, fDir / "none", fRsrc}, &err), 1);
    EXPECT_EQ(RunTool({QB_APPENDRSRC_PATH, fProgram, fDir / "none"}, &err), 1);
    EXPECT_EQ(RunTool({QB_APPENDRSRC_PATH, fProgram}, &err), 2);
    EXPECT_EQ(RunTool({QB_APPENDRSRC_PATH, "-b", fProgram}, &err), 2);
    EXPECT_EQ(ReadFile(fProgram), fProgramBytes);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(fDir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
}

}  // namespace
