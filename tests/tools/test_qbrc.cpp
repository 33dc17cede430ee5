// The resource compiler: the bytes it lays out, every body kind, ordering of
// types, ids and names, attributes, the faults it reports, the command line,
// and the application resource file the build makes from resources/.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "platform/qberrors.h"
#include "tools/rsrc/rsrccompile.h"
#include "tests/tools/tooltest.h"

using namespace tooltest;

namespace {

// Compiles one source text; "" and the file image, or the compiler's message.
std::string Compile(const std::string &text, std::vector<uint8> *image, const std::string &path = "t.r") {
    // The error comes from whichever step fails first: reading the text, or laying out the file,
    // where duplicate ids are found. The list of included files is dropped here; tests that need
    // it call the parser themselves.
    std::vector<qbrc::Resource> resources;
    std::vector<std::string> includes;
    std::string error;
    if (!qbrc::ParseRsrcText(path, text, &resources, &includes, &error)) return error;
    if (!qbrc::BuildRsrcFile(resources, FourCC("APPL"), FourCC("QRBT"), image, &error)) return error;
    return "";
}

// Compiles and parses; fails the test when either step fails.
ParsedFile CompileAndParse(const std::string &text, const std::string &path = "t.r") {
    std::vector<uint8> image;
    ParsedFile file;
    std::string error = Compile(text, &image, path);
    // EXPECT is used because the fatal ASSERT forms cannot stand in a function that returns a
    // value. After a failure the returned file may be empty, which is why many callers assert the
    // number of resources before they index or look one up.
    EXPECT_EQ(error, "");
    if (error.empty()) {
        EXPECT_EQ(ParseRsrcImage(image, &file), "");
    }
    return file;
}

// A literal passed here becomes a std::string first and so ends at its first NUL. Data with zeros
// inside needs Lit, or a string built with an explicit length.
std::vector<uint8> Bytes(const std::string &s) { return std::vector<uint8>(s.begin(), s.end()); }

// The bytes of a literal that may hold NULs, without its terminator.
template <size_t N>
std::vector<uint8> Lit(const char (&s)[N]) {
    // N counts the terminator the language adds, hence N - 1. NULs written inside the literal are
    // kept, so Lit("\0\0") gives two bytes.
    return std::vector<uint8>(s, s + N - 1);
}

// Pins the complete layout with the smallest file that has a name, so a change to a field, an
// offset or the padding shows up as a difference in bytes.
TEST(QbrcLayout, TinyFileByteForByte) {
    std::vector<uint8> image;
    ASSERT_EQ(Compile("resource 'STR ' 128 name \"hi\" string \"ab\"\n", &image), "");
    // The offsets can be added up by hand. The 32-byte header and 8 bytes of data put the map at
    // 40. Within the map, the type list starts at 52; its count word and one 12-byte type entry
    // lead to the reference entry 16 bytes on, and that entry's 20 bytes end at 88, where the
    // names begin. Both counts are stored as one less than the number, so one type with one
    // resource gives two zeros.
    const uint8 expected[] = {
        // header: magic, line end, version, type, creator
        'R', 'S', 'R', 'C', 0x0D, 0x0A, 0, 3, 'A', 'P', 'P', 'L', 'Q', 'R', 'B', 'T',
        0, 0, 0, 40,    // map offset
        0, 0, 0, 91,    // map length: 88 + the name's 3 bytes
        0, 0, 0, 32,    // data offset
        0, 0, 0, 8,     // data length
        // the one data item: length 3, "\2ab", one byte of padding
        0, 0, 0, 3, 2, 'a', 'b', 0,
        // map: header copy
        'R', 'S', 'R', 'C', 0x0D, 0x0A, 0, 3, 'A', 'P', 'P', 'L', 'Q', 'R', 'B', 'T',
        0, 0, 0, 40, 0, 0, 0, 91, 0, 0, 0, 32, 0, 0, 0, 8,
        0, 0, 0, 0,     // reserved
        0, 0, 0, 0,     // refnum word
        0, 0, 0, 0x20,  // flags: as the writer leaves them
        0, 0, 0, 52,    // type-list offset
        0, 0, 0, 88,    // name-list offset
        0, 0, 0, 0,     // one type
        'S', 'T', 'R', ' ', 0, 0, 0, 0, 0, 0, 0, 16,
        0, 0, 0, 128,   // id
        0, 0, 0, 0,     // name offset
        0, 0, 0, 0,     // attributes
        0, 0, 0, 0,     // data offset
        0, 0, 0, 0,     // handle word
        2, 'h', 'i',    // name list
    };
    EXPECT_EQ(image, std::vector<uint8>(expected, expected + sizeof expected));
}

// With no resources there is no map at all: its offset and the data offset both point at the end
// of the 32-byte header, and both lengths are 0.
TEST(QbrcLayout, NoResourcesIsTheBareHeader) {
    std::vector<uint8> image;
    ASSERT_EQ(Compile("# nothing but a comment\n", &image), "");
    const uint8 expected[] = {'R', 'S', 'R', 'C', 0x0D, 0x0A, 0, 3, 'A', 'P', 'P', 'L', 'Q', 'R', 'B', 'T',
                              0,   0,   0,   32,  0,    0,    0, 0, 0,   0,   0,   32,  0,   0,   0,   0};
    EXPECT_EQ(image, std::vector<uint8>(expected, expected + sizeof expected));
}

// A 'STR ' body is one length byte and the text; a list is a 16-bit count followed by such
// strings. Empty forms still have bytes: one zero for an empty string, two for an empty list.
TEST(QbrcBodies, StringAndStringList) {
    ParsedFile f = CompileAndParse(
        "resource 'STR ' 1 string \"one\"\n"
        "resource 'STR ' 2 string \"\"\n"
        "resource 'STR#' 1 strings { \"a\" \"\" \"tab\\there\" \"q\\\"\\\\\\x41\\n\\r\\'\" }\n"
        "resource 'STR#' 2 strings { }\n");
    ASSERT_EQ(f.resources.size(), 4u);
    EXPECT_EQ(f.Find(FourCC("STR "), 1)->data, Bytes("\3one"));
    EXPECT_EQ(f.Find(FourCC("STR "), 2)->data, Bytes(std::string(1, '\0')));
    // The lengths are octal escapes counted after the source's escapes are resolved: \10 is the 8
    // bytes of "tab", a tab and "here", and \7 covers q, the quote, the backslash, A, newline,
    // return and the apostrophe.
    EXPECT_EQ(f.Find(FourCC("STR#"), 1)->data,
              Lit("\0\4\1a\0\10tab\there\7q\"\\A\n\r'"));
    EXPECT_EQ(f.Find(FourCC("STR#"), 2)->data, Bytes(std::string(2, '\0')));

    std::string error;
    // Reads the same bytes back through the helper's list reader, so the helper that later tests
    // use is checked against the layout written by hand.
    EXPECT_EQ(StringList(f.Find(FourCC("STR#"), 1)->data, &error),
              (std::vector<std::string>{"a", "", "tab\there", "q\"\\A\n\r'"}));
    EXPECT_EQ(error, "");
}

// Tests the largest values that are still accepted. The error tests take one more of each, a text
// of 256 bytes and a list of 32768 strings, and expect a refusal.
TEST(QbrcBodies, LongestPascalStringsAndListFit) {
    std::string s255(255, 'x');
    ParsedFile f = CompileAndParse("resource 'STR ' 1 name \"" + s255 + "\" string \"" + s255 + "\"\n");
    ASSERT_EQ(f.resources.size(), 1u);
    // One length byte and 255 characters.
    EXPECT_EQ(f.resources[0].data.size(), 256u);
    EXPECT_EQ(f.resources[0].data[0], 255);
    EXPECT_EQ(f.resources[0].name, s255);

    std::string text = "resource 'STR#' 1 strings {\n";
    for (int i = 0; i < 32767; i++) text += "\"\"\n";
    ParsedFile big = CompileAndParse(text + "}\n");
    ASSERT_EQ(big.resources.size(), 1u);
    EXPECT_EQ(BE16(big.resources[0].data, 0), 32767);
}

// A field word stays in force for the values after it until the next field word. Values are stored
// big-endian with no alignment between them: the three int8 bytes are followed directly by the
// first int16, at offset 3.
TEST(QbrcBodies, RecordFields) {
    ParsedFile f = CompileAndParse(
        "resource 'REC ' 1 record {\n"
        "    int8 -128 127 -1\n"
        "    int16 -32768 0x7FFF\n"
        "    int32 -2147483648 0x7FFFFFFF\n"
        "    uint8 255 0x00\n"
        "    uint16 65535\n"
        "    uint32 4294967295 0x05018000\n"
        "    fourcc 'APPL' 'a\\x00b '\n"
        "    pstring \"ab\" \"\"\n"
        "    hex \"00 01fe FF\" \"\" \"aB\"\n"
        "}\n");
    ASSERT_EQ(f.resources.size(), 1u);
    // Each signed and unsigned width appears at or near its limits, in decimal and in hexadecimal.
    // In the hex texts the blanks between pairs vanish and the case of the digits does not matter,
    // while an empty text adds no bytes.
    const uint8 expected[] = {
        0x80, 0x7F, 0xFF,                       // int8
        0x80, 0x00, 0x7F, 0xFF,                 // int16
        0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF,
        0xFF, 0x00,                             // uint8
        0xFF, 0xFF,                             // uint16
        0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x01, 0x80, 0x00,
        'A', 'P', 'P', 'L', 'a', 0x00, 'b', ' ',
        2, 'a', 'b', 0,                         // pstrings
        0x00, 0x01, 0xFE, 0xFF, 0xAB,           // hex
    };
    EXPECT_EQ(f.resources[0].data, std::vector<uint8>(expected, expected + sizeof expected));

    ParsedFile empty = CompileAndParse("resource 'REC ' 2 record { }\n");
    ASSERT_EQ(empty.resources.size(), 1u);
    // A record without fields is still a resource; it exists in the map with no data.
    EXPECT_TRUE(empty.resources[0].data.empty());
}

// Doubles, big-endian: decimal fractions and exponents, and whole numbers a
// double holds exactly; integer fields refuse a fraction, and a number
// beyond the doubles is refused.
TEST(QbrcBodies, Float64Fields) {
    ParsedFile f = CompileAndParse("resource 'REC ' 1 record { float64 0 -2 2.5 -0.25 1e3 3.5E-1 5e-1 int16 7 }\n");
    ASSERT_EQ(f.resources.size(), 1u);
    // 0.35 has no exact binary form and is stored as the nearest double, which is allowed for a
    // fraction. The closing int16 adds two bytes and shows that a field of another width can
    // follow directly.
    EXPECT_EQ(f.resources[0].data, Lit("\0\0\0\0\0\0\0\0"                 // 0
                                       "\xC0\0\0\0\0\0\0\0"              // -2
                                       "\x40\x04\0\0\0\0\0\0"            // 2.5
                                       "\xBF\xD0\0\0\0\0\0\0"            // -0.25
                                       "\x40\x8F\x40\0\0\0\0\0"          // 1000
                                       "\x3F\xD6\x66\x66\x66\x66\x66\x66"  // 0.35
                                       "\x3F\xE0\0\0\0\0\0\0"            // 0.5
                                       "\0\x07"));
    std::vector<uint8> image;
    // Pairs the inside of a record with the complete message expected for it. 9007199254740993 is
    // 2^53 + 1, the first positive whole number a double cannot hold; it is refused rather than
    // rounded to its neighbour.
    struct Case {
        const char *body, *error;
    } cases[] = {
        {"int32 2.5", "t.r:1: 2.5 is not a whole number (int32)"},
        {"float64 1e999", "t.r:1: 1e999 does not fit in a float64"},
        {"float64 9007199254740993", "t.r:1: 9007199254740993 is not exactly a float64"},
        {"float64 1.5x", "t.r:1: malformed number \"1.5x\""},
        {"float64 1.5.2", "t.r:1: malformed number \"1.5.2\""},
        {"float64 \"1\"", "t.r:1: expected a number after \"float64\", found \"1\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Compile(std::string("resource 'REC ' 1 record { ") + c.body + " }\n", &image), c.error) << c.body;
}

// Panel scripts' records: lengths that count themselves, blocks with their
// codes, nested, and Pascal strings padded to a multiple of 4 bytes.
TEST(QbrcBodies, SizedGroupsBlocksAndPaddedStrings) {
    ParsedFile f = CompileAndParse(
        "resource 'DLG2' 1 record {\n"
        "    padded \"\" \"abc\" \"abcd\"\n"
        "    sized { padded \"Numeric\" int32 0 block 'DDOD' { uint16 7 } block 'Labl' { } }\n"
        "    sized { }\n"
        "}\n");
    ASSERT_EQ(f.resources.size(), 1u);
    // The record length adds up as 4 for itself, 8 for "Numeric" with its length byte, 4 for the
    // int32, 10 for the first block and 8 for the empty one, 34 in all. A block counts its own
    // length and code, so one without data is 8, and blocks are not padded: the 10-byte one is
    // followed at once by the next.
    const uint8 expected[] = {
        0, 0, 0, 0,                             // "" padded
        3, 'a', 'b', 'c',                       // "abc" fills 4 bytes
        4, 'a', 'b', 'c', 'd', 0, 0, 0,         // "abcd" padded to 8
        0, 0, 0, 34,                            // record length, itself included
        7, 'N', 'u', 'm', 'e', 'r', 'i', 'c',
        0, 0, 0, 0,
        0, 0, 0, 10, 'D', 'D', 'O', 'D', 0, 7,  // block: header and data
        0, 0, 0, 8, 'L', 'a', 'b', 'l',         // an empty block
        0, 0, 0, 4,                             // an empty sized group
    };
    EXPECT_EQ(f.resources[0].data, std::vector<uint8>(expected, expected + sizeof expected));
}

// Run-time menu descriptions: the version, the header words (current form
// only), the count and the entries, big-endian; the hash words are written 0.
TEST(QbrcBodies, MenuDescriptionsOfBothForms) {
    // Covers the three shapes a menu can take: current version with header words, old version
    // without them, and current version with the words left out.
    ParsedFile f = CompileAndParse(
        "resource 'RTMN' 1 menu version 0x1010000 header 1 2 3 4 {\n"
        "    0 \"Bar\" \"\" 1 \"\"\n"
        "    1 \"F\" \"T\" 0x20005 \"x\"\n"
        "}\n"
        "resource 'RTMN' 2 menu version 0x1000000 { 0 \"B\" \"\" 1 \"\" }\n"
        "resource 'RTMN' 3 menu version 0x1010000 { }\n");
    ASSERT_EQ(f.resources.size(), 3u);
    // Entry texts have 32-bit lengths and no padding, unlike Pascal strings. For the second entry
    // the order is 1, "F", "T", the zero hash word, 0x20005 and "x". The literals are split after
    // a length because \x takes every hexadecimal digit that follows: "\x03Bar" in one piece would
    // swallow the B and the a.
    EXPECT_EQ(f.Find(FourCC("RTMN"), 1)->data,
              Lit("\x01\x01\x00\x00"                                   // version
                  "\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04"        // header
                  "\0\0\0\x02"                                         // count
                  "\0\0\0\0" "\0\0\0\x03" "Bar" "\0\0\0\0" "\0\0\0\0" "\0\0\0\x01" "\0\0\0\0"
                  "\0\0\0\x01" "\0\0\0\x01" "F" "\0\0\0\x01" "T" "\0\0\0\0" "\0\x02\0\x05" "\0\0\0\x01" "x"));
    EXPECT_EQ(f.Find(FourCC("RTMN"), 2)->data,
              Lit("\x01\0\0\0" "\0\0\0\x01"
                  "\0\0\0\0" "\0\0\0\x01" "B" "\0\0\0\0" "\0\0\0\x01" "\0\0\0\0"));
    // Leaving out the header words of the current form does not shorten the file: 16 zero bytes
    // stand in their place, then a count of 0.
    EXPECT_EQ(f.Find(FourCC("RTMN"), 3)->data, Lit("\x01\x01\0\0" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0" "\0\0\0\0"));
    std::vector<uint8> image;
    // The form is chosen by the version number, and version 1 counts as old, so the four words
    // after "header" have nowhere to go and are refused instead of dropped.
    EXPECT_EQ(Compile("resource 'RTMN' 1 menu version 1 header 0 0 0 0 { }\n", &image),
              "t.r:1: the old form of a menu has no header words");
    EXPECT_EQ(Compile("resource 'RTMN' 1 menu version 1 { 0 \"a\" 1 }\n", &image),
              "t.r:1: expected the entry's tag in double quotes, found 1");
}

TEST(QbrcBodies, RowsOfPixels) {
    ParsedFile f = CompileAndParse(
        "resource 'BMAP' 1 record {\n"
        "    int16 2 16\n"
        "    bits \"#.......  ......##\" \"........########\"\n"
        "    legend \".\" 0 \"#\" 255\n"
        "    pixels \"#..#\"\n"
        "    legend \"r\" 35 \".\" 7\n"   // a later legend adds and replaces
        "    pixels \"r . #\"\n"
        "}\n");
    ASSERT_EQ(f.resources.size(), 1u);
    // The first four bytes are the two int16 values. In bits rows the leftmost character is the
    // highest bit, so "#......." is 0x80 and "......##" is 0x03. Pixels rows give one byte per
    // character through the legend: "#..#" becomes 255, 0, 0, 255, and after the second legend "r
    // . #" becomes 35, 7, 255. Blanks are skipped in both.
    const uint8 expected[] = {0, 2, 0, 16, 0x80, 0x03, 0x00, 0xFF, 255, 0, 0, 255, 35, 7, 255};
    EXPECT_EQ(f.resources[0].data, std::vector<uint8>(expected, expected + sizeof expected));

    // The legend is the record's own.
    std::vector<uint8> image;
    // The first record defines '#', yet the second one fails, so a legend must be forgotten at the
    // end of its record.
    EXPECT_EQ(Compile("resource 'icl8' 1 record { legend \"#\" 1 }\n"
                      "resource 'icl8' 2 record { pixels \"#\" }\n",
                      &image),
              "t.r:2: pixel '#' is not in the legend");
}

TEST(QbrcBodies, IncludedFilesAreRelativeToTheSource) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
    // The length of 12 takes in the literal's own terminator after the 11 bytes written, so the
    // blob begins and ends with a zero. A reader that treated the file as text would lose bytes at
    // either end.
    std::string binary("\0\1\2\3\xff\x80 tail", 12);
    WriteFile(dir / "sub/blob.bin", binary);
    WriteFile(dir / "empty.bin", "");
    std::string source = dir / "main.r";
    // The first two names are relative to the folder of main.r, not to the working folder of the
    // test. The third is given in full and must not get that folder put in front of it.
    std::string text = "resource 'BLOB' 7 file \"sub/blob.bin\"\n"
                       "resource 'BLOB' 8 file \"empty.bin\"\n"
                       "resource 'BLOB' 9 file \"" + (dir / "sub/blob.bin") + "\"\n";
    std::vector<qbrc::Resource> resources;
    std::vector<std::string> includes;
    std::string error;
    ASSERT_TRUE(qbrc::ParseRsrcText(source, text, &resources, &includes, &error)) << error;
    // The list follows the text, one item for each use, so a file named twice is listed twice.
    EXPECT_EQ(includes, (std::vector<std::string>{dir / "sub/blob.bin", dir / "empty.bin", dir / "sub/blob.bin"}));

    std::vector<uint8> image;
    ASSERT_TRUE(qbrc::BuildRsrcFile(resources, FourCC("APPL"), FourCC("QRBT"), &image, &error)) << error;
    ParsedFile f;
    ASSERT_EQ(ParseRsrcImage(image, &f), "");
    // Checks the bytes after a complete write and read, which shows that zeros and bytes above
    // 0x7F pass through unchanged.
    EXPECT_EQ(f.Find(FourCC("BLOB"), 7)->data, Bytes(binary));
    EXPECT_TRUE(f.Find(FourCC("BLOB"), 8)->data.empty());
    EXPECT_EQ(f.Find(FourCC("BLOB"), 9)->data, Bytes(binary));
}

// Templates: each use reads the body with its values in place of the
// parameters, a body may use earlier templates, and a source takes another
// file's templates with "use" (a file of templates only, tracked as an
// included file).
TEST(QbrcBodies, TemplatesExpandWithTheirValues) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The file uses another one in turn, with a name that is resolved beside items.rt. Both must
    // be reported as included, so that a change in either can trigger a rebuild.
    WriteFile(dir / "items.rt",
              "# Shared by the sources.\n"
              "template rect t l b r { int16 $t $l $b $r }\n"
              "use \"more.rt\"\n");
    WriteFile(dir / "more.rt", "template none { }\n");
    const std::string source = dir / "main.r";
    // "label" calls "rect" and "none" from the used files and passes its own parameters on. $code
    // stands where a four-character code is needed and $text appears twice, so values must be put
    // in as whole words of the source and not as finished bytes.
    const std::string text =
        "use \"items.rt\"\n"
        "template label code top left text { block $code { rect $top $left 30 40 pstring $text $text } none }\n"
        "resource 'REC ' 1 record { label 'Labl' 10 -2 \"ab\" uint8 9 label 'MLbl' 0x10 0 \"\" }\n"
        // A word stands for a field: the same rows as bits and as pixels.
        "template rows field { $field \"#.......\" }\n"
        "resource 'REC ' 2 record { rows bits legend \".\" 0 \"#\" 255 rows pixels }\n";
    std::vector<qbrc::Resource> resources;
    std::vector<std::string> includes;
    std::string error;
    ASSERT_TRUE(qbrc::ParseRsrcText(source, text, &resources, &includes, &error)) << error;
    EXPECT_EQ(includes, (std::vector<std::string>{dir / "items.rt", dir / "more.rt"}));
    ASSERT_EQ(resources.size(), 2u);
    // The same row is read twice: as bits it packs into the single byte 0x80, and as pixels it
    // becomes 255 and seven zeros. That the kind of field can itself be a parameter is the point
    // of this template.
    EXPECT_EQ(resources[1].data, (std::vector<uint8>{0x80, 255, 0, 0, 0, 0, 0, 0, 0}));
    // The first label is 8 bytes of block header, 8 of rectangle and twice 3 of text, 22 in all;
    // -2 is stored as FF FE. The second has empty texts of one byte each, so its length is 18. The
    // template "none" adds nothing to either.
    const uint8 expected[] = {
        0, 0, 0, 22, 'L', 'a', 'b', 'l', 0, 10, 0xFF, 0xFE, 0, 30, 0, 40, 2, 'a', 'b', 2, 'a', 'b',
        9,
        0, 0, 0, 18, 'M', 'L', 'b', 'l', 0, 0x10, 0, 0, 0, 30, 0, 40, 0, 0,
    };
    EXPECT_EQ(resources[0].data, std::vector<uint8>(expected, expected + sizeof expected));

    // A used file holds templates only, and files that use one another stop.
    WriteFile(dir / "bad.rt", "resource 'STR ' 1 string \"a\"\n");
    WriteFile(dir / "loop.rt", "use \"loop.rt\"\n");
    // The parser adds to the list it is given, so it is emptied before the next sources are read.
    resources.clear();
    EXPECT_FALSE(qbrc::ParseRsrcText(source, "use \"bad.rt\"", &resources, &includes, &error));
    EXPECT_EQ(error, dir / "bad.rt" + ":1: expected \"template\" or \"use\", found resource");
    // loop.rt uses itself. The parser stops at a limit on depth, so the test ends with a message
    // instead of running for ever, and the message names the used file rather than main.r.
    EXPECT_FALSE(qbrc::ParseRsrcText(source, "use \"loop.rt\"", &resources, &includes, &error));
    EXPECT_EQ(error, dir / "loop.rt" + ":1: files use one another too deeply");
}

// A compressed file is stored zero-suppressed: the length, one flag bit per
// byte (least significant first) and the non-zero bytes. Checked against the
// layout written out by hand, not against the codec.
TEST(QbrcBodies, CompressedFileIsZeroSuppressed) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // 13 bytes: flags 0b10000101 (bytes 0, 2, 7), then 0b00010 over 8..12.
    WriteFile(dir / "mixed.bin", std::string("A\0B\0\0\0\0C\0D\0\0\0", 13));
    WriteFile(dir / "zeros.bin", std::string(13, '\0'));
    WriteFile(dir / "empty.bin", "");
    WriteFile(dir / "dense.bin", "123456789");
    std::string text = "resource 'CPRF' 1 name \"m.vi\" compressed file \"mixed.bin\"\n"
                       "resource 'CPRF' 2 compressed file \"zeros.bin\"\n"
                       "resource 'CPRF' 3 compressed file \"empty.bin\"\n"
                       "resource 'CPRF' 4 compressed file \"dense.bin\"\n";
    ParsedFile f = CompileAndParse(text, dir / "lib.r");
    ASSERT_EQ(f.resources.size(), 4u);
    EXPECT_EQ(f.Find(FourCC("CPRF"), 1)->name, "m.vi");
    // Bytes 0, 2 and 7 set bits 1, 4 and 128 of the first flag byte, giving 0x85; byte 9 is bit 1
    // of the second, giving 0x02. The four letters follow. The literal is split before them
    // because A to D would otherwise be read as more digits of the \x escape.
    EXPECT_EQ(f.Find(FourCC("CPRF"), 1)->data, Lit("\0\0\0\x0d\x85\x02" "ABCD"));
    // A file of nothing but zeros keeps its length and its two flag bytes, so the reader can
    // restore all 13 bytes. An empty file has no flag byte either, just the length.
    EXPECT_EQ(f.Find(FourCC("CPRF"), 2)->data, Lit("\0\0\0\x0d\0\0"));
    EXPECT_EQ(f.Find(FourCC("CPRF"), 3)->data, Lit("\0\0\0\0"));
    // Nine non-zero bytes need a second flag byte with one bit used. The stored form is then 15
    // bytes, longer than the file, and the compiler still writes it in this layout.
    EXPECT_EQ(f.Find(FourCC("CPRF"), 4)->data, Lit("\0\0\0\x09\xff\x01" "123456789"));

    std::vector<uint8> image;
    // The source lies in the temporary folder, so the message starts with a path that changes from
    // run to run; the test looks for the fixed part of it.
    EXPECT_NE(Compile("resource 'CPRF' 1 compressed \"mixed.bin\"\n", &image, dir / "bad.r")
                  .find("bad.r:1: expected \"file\" after \"compressed\""),
              std::string::npos);
    EXPECT_NE(Compile("resource 'CPRF' 1 compressed file \"missing.bin\"\n", &image, dir / "bad.r")
                  .find("cannot read"),
              std::string::npos);
}

// Three different orders meet here: types as they first appear, ids by signed value within a type,
// and names as the text gives them. The source mixes them up so that no two orders give the same
// result by chance.
TEST(QbrcOrder, TypesByFirstUseIdsAscendingNamesBySource) {
    ParsedFile f = CompileAndParse(
        "resource 'zzzz' 5 name \"z5\" string \"e\"\n"
        "resource 'aaaa' 1 string \"a1\"\n"
        "resource 'zzzz' -3 string \"c\"\n"
        "resource 'zzzz' 2147483647 name \"zmax\" string \"f\"\n"
        "resource 'zzzz' -2147483648 string \"b\"\n"
        "resource 'aaaa' 0 name \"a0\" string \"a0\"\n"
        "resource 'zzzz' 0 string \"d\"\n"
        "resource 'mmmm' 1 string \"m\"\n");
    EXPECT_EQ(f.types, (std::vector<uint32>{FourCC("zzzz"), FourCC("aaaa"), FourCC("mmmm")}));
    std::vector<std::pair<std::string, int32>> order;
    for (const ParsedResource &r : f.resources) order.push_back({TypeText(r.type), r.id});
    // The smallest and largest ids are included because a sort that subtracts ids or compares them
    // unsigned would misplace them.
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int32>>{{"zzzz", INT32_MIN},
                                                                 {"zzzz", -3},
                                                                 {"zzzz", 0},
                                                                 {"zzzz", 5},
                                                                 {"zzzz", INT32_MAX},
                                                                 {"aaaa", 0},
                                                                 {"aaaa", 1},
                                                                 {"mmmm", 1}}));
    // The data follows the map order (the reader checks offsets); the bodies
    // stay with their resources.
    EXPECT_EQ(f.Find(FourCC("zzzz"), INT32_MIN)->data, Bytes("\1b"));
    EXPECT_EQ(f.Find(FourCC("zzzz"), 5)->data, Bytes("\1e"));
    EXPECT_EQ(f.Find(FourCC("aaaa"), 0)->data, Bytes("\2a0"));
    // Names lie in the order of the text: "z5", "zmax", "a0".
    EXPECT_EQ(f.Find(FourCC("zzzz"), 5)->nameOffset, 0);
    // A name takes its length byte and its characters: "z5" fills 0 to 2, so "zmax" starts at 3,
    // and its 5 bytes put "a0" at 8. The map order would have put the aaaa names elsewhere only if
    // names followed ids, which they do not.
    EXPECT_EQ(f.Find(FourCC("zzzz"), INT32_MAX)->nameOffset, 3);
    EXPECT_EQ(f.Find(FourCC("aaaa"), 0)->nameOffset, 8);
    EXPECT_EQ(f.Find(FourCC("aaaa"), 0)->name, "a0");
    EXPECT_FALSE(f.Find(FourCC("zzzz"), 0)->named);
}

// Reading several sources into one list is how the command line joins its files. The types keep
// the order of first use across sources, so the second 'vers' joins the first one ahead of 'STR '.
TEST(QbrcOrder, SeveralSourcesShareOneFile) {
    std::vector<qbrc::Resource> resources;
    std::vector<std::string> includes;
    std::string error;
    ASSERT_TRUE(qbrc::ParseRsrcText("a.r", "resource 'vers' 1 record { uint32 1 }\n", &resources, &includes, &error));
    ASSERT_TRUE(qbrc::ParseRsrcText("b.r", "resource 'STR ' 1 string \"x\"\nresource 'vers' 2 record { uint32 2 }\n",
                                    &resources, &includes, &error));
    std::vector<uint8> image;
    ASSERT_TRUE(qbrc::BuildRsrcFile(resources, FourCC("QBRS"), FourCC("????"), &image, &error)) << error;
    ParsedFile f;
    ASSERT_EQ(ParseRsrcImage(image, &f), "");
    EXPECT_EQ(f.fileType, FourCC("QBRS"));
    EXPECT_EQ(f.creator, FourCC("????"));
    EXPECT_EQ(f.types, (std::vector<uint32>{FourCC("vers"), FourCC("STR ")}));
    EXPECT_EQ(f.resources.size(), 3u);

    // The same type and id in two sources names both places.
    ASSERT_TRUE(qbrc::ParseRsrcText("c.r", "\n\nresource 'vers' 1 record { }\n", &resources, &includes, &error));
    EXPECT_FALSE(qbrc::BuildRsrcFile(resources, FourCC("QBRS"), FourCC("????"), &image, &error));
    EXPECT_EQ(error, "c.r:3: resource 'vers' 1 is already defined at a.r:1");
}

TEST(QbrcNamesAndAttributes, StoredInTheReferenceEntries) {
    ParsedFile f = CompileAndParse(
        "resource 'ATTR' 1 attrs protected string \"p\"\n"
        "resource 'ATTR' 2 attrs 0x10 protected 0x1 name \"n\" string \"q\"\n"
        "resource 'ATTR' 3 name \"\" attrs 0xFFFFFFF0 string \"r\"\n"
        "resource 'ATTR' 4 string \"s\"\n");
    EXPECT_EQ(f.Find(FourCC("ATTR"), 1)->attributes, 0x8u);
    // Attribute values given in a row are combined by OR: 0x10, the 0x8 of "protected" and 0x1
    // make 0x19.
    EXPECT_EQ(f.Find(FourCC("ATTR"), 2)->attributes, 0x19u);
    // The whole 32-bit word is stored, high bits included. The value leaves bit 0x2 clear, because
    // the compiler refuses that one.
    EXPECT_EQ(f.Find(FourCC("ATTR"), 3)->attributes, 0xFFFFFFF0u);
    EXPECT_EQ(f.Find(FourCC("ATTR"), 4)->attributes, 0u);
    EXPECT_EQ(f.Find(FourCC("ATTR"), 2)->name, "n");
    // An empty name leaves the resource unnamed.
    EXPECT_EQ(f.Find(FourCC("ATTR"), 3)->nameOffset, -1);
    EXPECT_EQ(f.Find(FourCC("ATTR"), 1)->nameOffset, -1);

    // Without any name the name-list offset is 0 (the reader checks it).
    ParsedFile unnamed = CompileAndParse("resource 'ATTR' 1 string \"p\"\n");
    EXPECT_EQ(unnamed.resources.size(), 1u);
}

// Compares whole messages, so the wording, the quoting of the word found and the line are all
// fixed. A change to a message in the compiler has to be made here too.
TEST(QbrcErrors, FaultsNameTheFileAndLine) {
    // One byte more than the length byte of a Pascal string can express.
    std::string s256(256, 'x');
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"resource 'STR ' 1 string \"a\"\n# comment with \"quotes\" and 'STR#'\nbogus",
         "t.r:3: expected \"resource\", \"template\" or \"use\", found bogus"},
        {"{", "t.r:1: expected \"resource\", \"template\" or \"use\", found '{'"},
        {"resource 'STR' 1 string \"a\"", "t.r:1: a four-character code has 4 characters; 'STR' has 3"},
        {"resource 'STR#\\x00' 1 string \"a\"",
         "t.r:1: a four-character code has 4 characters; 'STR#\\x00' has 5"},
        {"resource \"STR \" 1 string \"a\"", "t.r:1: expected a resource type in single quotes, found \"STR \""},
        {"resource 'STR ' string \"a\"", "t.r:1: expected a resource id, found string"},
        {"resource 'STR '\n2147483648 string \"a\"",
         "t.r:2: 2147483648 does not fit in a resource id (-2147483648 to 2147483647)"},
        {"resource 'STR ' -2147483649 string \"a\"",
         "t.r:1: -2147483649 does not fit in a resource id (-2147483648 to 2147483647)"},
        {"resource 'STR ' 99999999999999999999999 string \"a\"",
         "t.r:1: 99999999999999999999999 does not fit in a resource id (-2147483648 to 2147483647)"},
        {"resource 'STR ' 12ab string \"a\"", "t.r:1: malformed number \"12ab\""},
        {"resource 'STR ' 0x string \"a\"", "t.r:1: malformed number \"0x\""},
        {"resource 'STR ' - string \"a\"", "t.r:1: malformed number \"-\""},
        {"resource 'STR ' 1 string \"abc\ndef\"", "t.r:1: unterminated text"},
        {"resource 'STR ' 1 string \"abc", "t.r:1: unterminated text"},
        {"resource 'STR  1 string \"a\"", "t.r:1: unterminated four-character code"},
        {"resource 'STR ' 1 string \"a\\q\"", "t.r:1: unknown escape \\q"},
        {"resource 'STR ' 1 string \"a\\x4\"", "t.r:1: \\x must be followed by two hexadecimal digits"},
        {"resource 'STR ' 1 string \"a\\", "t.r:1: unterminated text"},
        {"resource 'STR ' 1 @", "t.r:1: unexpected character '@'"},
        {"resource 'STR ' 1 \x01", "t.r:1: unexpected character 0x01"},
        {"resource 'STR ' 1 string \"" + s256 + "\"",
         "t.r:1: text of 256 bytes is too long for a Pascal string (at most 255)"},
        {"resource 'STR#' 1 strings {\n\"a\"\n\"" + s256 + "\"\n}",
         "t.r:3: text of 256 bytes is too long for a Pascal string (at most 255)"},
        {"resource 'REC ' 1 record { pstring \"" + s256 + "\" }",
         "t.r:1: text of 256 bytes is too long for a Pascal string (at most 255)"},
        {"resource 'STR ' 1 name \"" + s256 + "\" string \"a\"",
         "t.r:1: a name of 256 bytes is too long for a Pascal string (at most 255)"},
        {"resource 'STR ' 1 name \"a\" name \"b\" string \"a\"", "t.r:1: the name is given twice"},
        {"resource 'STR ' 1 attrs 1 attrs 2 string \"a\"", "t.r:1: the attributes are given twice"},
        {"resource 'STR ' 1 attrs string \"a\"",
         "t.r:1: expected attribute bits or \"protected\" after \"attrs\", found string"},
        {"resource 'STR ' 1 attrs 0x2 string \"a\"",
         "t.r:1: attribute 0x2 marks a resource not yet written and cannot be stored"},
        {"resource 'STR ' 1 attrs 0x100000000 string \"a\"",
         "t.r:1: 0x100000000 does not fit in the attributes (0 to 4294967295)"},
        {"resource 'STR ' 1 attrs -1 string \"a\"", "t.r:1: -1 does not fit in the attributes (0 to 4294967295)"},
        {"resource 'STR ' 1\n", "t.r:2: expected a body (string, strings, record, menu, file or compressed file), found the end of the file"},
        {"resource 'STR ' 1 text \"a\"", "t.r:1: expected a body (string, strings, record, menu, file or compressed file), found text"},
        {"resource 'STR ' 1 string 5", "t.r:1: expected a text in double quotes, found 5"},
        {"resource 'STR#' 1 strings \"a\"", "t.r:1: expected '{' after \"strings\", found \"a\""},
        {"resource 'STR#' 1 strings {\n\"a\"\n", "t.r:3: expected a text in double quotes or '}', found the end of the file"},
        {"resource 'STR#' 1 strings { \"a\" 5 }", "t.r:1: expected a text in double quotes or '}', found 5"},
        {"resource 'REC ' 1 record\n{ int64 5 }", "t.r:2: unknown field \"int64\""},
        {"resource 'REC ' 1 record { 5 }",
         "t.r:1: expected a field (int8, int16, int32, uint8, uint16, uint32, float64, fourcc, pstring, padded, hex, bits, "
         "legend, pixels, sized, block) or '}', found 5"},
        {"resource 'REC ' 1 record { int16 }", "t.r:1: expected a number after \"int16\", found '}'"},
        {"resource 'REC ' 1 record { int16 1\n", "t.r:2: expected a field (int8, int16, int32, uint8, uint16, uint32, "
                                                  "float64, fourcc, pstring, padded, hex, bits, legend, pixels, sized, block) "
                                                  "or '}', found the end of the file"},
        {"resource 'REC ' 1 record { block { } }",
         "t.r:1: expected a four-character code after \"block\", found '{'"},
        {"resource 'REC ' 1 record { block 'DDOD' int16 1 }",
         "t.r:1: expected '{' after the block's code, found int16"},
        {"resource 'REC ' 1 record { sized { int16 1 }", "t.r:1: expected a field (int8, int16, int32, uint8, "
                                                           "uint16, uint32, float64, fourcc, pstring, padded, hex, bits, "
                                                           "legend, pixels, sized, block) or '}', found the end "
                                                           "of the file"},
        {"resource 'REC ' 1 record { int8 128 }", "t.r:1: 128 does not fit in int8 (-128 to 127)"},
        {"resource 'REC ' 1 record { int8 -129 }", "t.r:1: -129 does not fit in int8 (-128 to 127)"},
        {"resource 'REC ' 1 record { uint8 -1 }", "t.r:1: -1 does not fit in uint8 (0 to 255)"},
        {"resource 'REC ' 1 record { int16 0x8000 }", "t.r:1: 0x8000 does not fit in int16 (-32768 to 32767)"},
        {"resource 'REC ' 1 record { uint16 65536 }", "t.r:1: 65536 does not fit in uint16 (0 to 65535)"},
        {"resource 'REC ' 1 record { int32 2147483648 }",
         "t.r:1: 2147483648 does not fit in int32 (-2147483648 to 2147483647)"},
        {"resource 'REC ' 1 record { uint32 4294967296 }", "t.r:1: 4294967296 does not fit in uint32 (0 to 4294967295)"},
        {"resource 'REC ' 1 record { fourcc \"APPL\" }",
         "t.r:1: expected a four-character code after \"fourcc\", found \"APPL\""},
        {"resource 'REC ' 1 record { fourcc 'APPLE' }",
         "t.r:1: a four-character code has 4 characters; 'APPLE' has 5"},
        {"resource 'REC ' 1 record { pstring 'APPL' }",
         "t.r:1: expected a text in double quotes after \"pstring\", found 'APPL'"},
        {"resource 'REC ' 1 record { hex \"abc\" }", "t.r:1: hex bytes are pairs of hexadecimal digits: \"abc\""},
        {"resource 'REC ' 1 record { hex \"a b\" }", "t.r:1: hex bytes are pairs of hexadecimal digits: \"a b\""},
        {"resource 'REC ' 1 record { hex \"zz\" }", "t.r:1: hex bytes are pairs of hexadecimal digits: \"zz\""},
        {"resource 'REC ' 1 record { bits \"#.x\" }", "t.r:1: bits rows hold only '#' and '.': \"#.x\""},
        {"resource 'REC ' 1 record { bits \"#......\" }", "t.r:1: a bits row of 7 pixels does not fill whole bytes"},
        {"resource 'REC ' 1 record { bits 5 }", "t.r:1: expected a text in double quotes after \"bits\", found 5"},
        {"resource 'REC ' 1 record { legend }",
         "t.r:1: expected a character in double quotes after \"legend\", found '}'"},
        {"resource 'REC ' 1 record { legend \"ab\" 1 }",
         "t.r:1: a legend names one character other than a blank, not \"ab\""},
        {"resource 'REC ' 1 record { legend \" \" 1 }",
         "t.r:1: a legend names one character other than a blank, not \" \""},
        {"resource 'REC ' 1 record { legend \"a\" \"b\" }",
         "t.r:1: expected the byte of the legend's character, found \"b\""},
        {"resource 'REC ' 1 record { legend \"a\" 256 }", "t.r:1: 256 does not fit in a pixel byte (0 to 255)"},
        {"resource 'REC ' 1 record { legend \"a\" 1 pixels \"ab\" }", "t.r:1: pixel 'b' is not in the legend"},
        {"resource 'STR ' 1 string \"a\"\nresource 'STR ' 1 string \"b\"",
         "t.r:2: resource 'STR ' 1 is already defined at t.r:1"},
        // Templates.
        {"template t a { int16 $b }", "t.r:1: \"$b\" is no parameter of the template \"t\""},
        {"template int16 { }", "t.r:1: \"int16\" is a field and cannot name a template"},
        {"template t { }\ntemplate t { }", "t.r:2: the template \"t\" is defined twice"},
        {"template t a a { }", "t.r:1: the parameter \"a\" is named twice"},
        {"template t a 5 { }", "t.r:1: expected a parameter name or '{', found 5"},
        {"template t a {\n int16 $a\n", "t.r:1: the template \"t\" has no closing '}'"},
        {"template t a b { int16 $a $b }\nresource 'REC ' 1 record { t 1 }",
         "t.r:2: expected a value for \"b\" of the template \"t\", found '}'"},
        {"template t a { int8 $a }\nresource 'REC ' 1 record {\nt 300 }", "t.r:3: 300 does not fit in int8 (-128 to 127)"},
        {"template t { t }\nresource 'REC ' 1 record { t }", "t.r:1: templates nest too deeply at \"t\""},
        {"resource 'REC ' 1 record { int16 $a }", "t.r:1: expected a number after \"int16\", found $a outside a template"},
        {"use 5", "t.r:1: expected a file name in double quotes, found 5"},
    };
    for (const Case &c : cases) {
        // A fresh image for each case, so nothing is carried over from the one before.
        std::vector<uint8> image;
        EXPECT_EQ(Compile(c.text, &image), c.message) << c.text;
    }
}

TEST(QbrcErrors, StringListLimitAndUnreadableFiles) {
    std::string text = "resource 'STR#' 1 strings {\n";
    for (int i = 0; i < 32768; i++) text += "\"\"\n";
    std::vector<uint8> image;
    EXPECT_EQ(Compile(text + "}\n", &image), "t.r:32769: a string list holds at most 32767 strings");

    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    std::string source = dir / "x.r";
    EXPECT_EQ(Compile("\nresource 'BLOB' 1 file \"missing.bin\"", &image, source),
              source + ":2: cannot read \"" + (dir / "missing.bin") + "\": " + strerror(ENOENT));
    // A folder exists but cannot be read as a file, so the fault has to be caught when reading and
    // reported with its own reason.
    EXPECT_EQ(Compile("resource 'BLOB' 1 file \"folder\"", &image, source),
              source + ":1: cannot read \"" + (dir / "folder") + "\": " + strerror(EISDIR));
}

TEST(QbrcCommand, WritesTheFileAndItsDependencies) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    WriteFile(dir / "data.bin", "DATA");
    WriteFile(dir / "a.r", "resource 'BLOB' 1 file \"data.bin\"\n");
    // The blank in the name is there for the dependency file, where an unescaped one would split
    // the name into two.
    WriteFile(dir / "b r.r", "resource 'STR ' 1 string \"b\"\n");
    std::string out = dir / "out.rsrc", dep = dir / "out.rsrc.d", err;
    ASSERT_EQ(RunTool({QB_QBRC_PATH, "-o", out, "-d", dep, "-t", "QBRS", "-c", "????", dir / "a.r", dir / "b r.r"},
                      &err),
              0)
        << err;
    EXPECT_EQ(err, "");
    ParsedFile f;
    ASSERT_EQ(ParseRsrcImage(ReadFile(out), &f), "");
    EXPECT_EQ(f.fileType, FourCC("QBRS"));
    EXPECT_EQ(f.creator, FourCC("????"));
    EXPECT_EQ(f.types, (std::vector<uint32>{FourCC("BLOB"), FourCC("STR ")}));
    EXPECT_EQ(f.Find(FourCC("BLOB"), 1)->data, Bytes("DATA"));
    std::vector<uint8> rule = ReadFile(dep);
    EXPECT_EQ(std::string(rule.begin(), rule.end()),
              out + ": " + (dir / "a.r") + " " + dir.path() + "/b\\ r.r " + (dir / "data.bin") + "\n");

    // Without -t and -c the file is the application's.
    ASSERT_EQ(RunTool({QB_QBRC_PATH, "-o", out, dir / "a.r"}, &err), 0) << err;
    ParsedFile g;
    ASSERT_EQ(ParseRsrcImage(ReadFile(out), &g), "");
    EXPECT_EQ(g.fileType, FourCC("APPL"));
    EXPECT_EQ(g.creator, FourCC("QRBT"));
}

// With -m the one resource's bytes follow the signature of a run-time menu
// file; more than one resource is refused.
TEST(QbrcCommand, RunTimeMenuFiles) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The body is written as raw hex, so the test depends on how -m writes its output and not on
    // the menu compiler.
    WriteFile(dir / "m.r", "resource 'RTMN' 1 record { hex \"010100\" }\n");
    WriteFile(dir / "two.r", "resource 'RTMN' 1 record { }\nresource 'RTMN' 2 record { }\n");
    std::string out = dir / "m.rtm", err;
    ASSERT_EQ(RunTool({QB_QBRC_PATH, "-m", "-o", out, dir / "m.r"}, &err), 0) << err;
    // The signature is itself a Pascal string: 0x0D is 13, the length of "Run-Time Menu". The
    // three bytes of the resource follow directly, with no resource file header or map.
    EXPECT_EQ(ReadFile(out), Lit("\x0dRun-Time Menu\x01\x01\x00"));
    EXPECT_EQ(RunTool({QB_QBRC_PATH, "-m", "-o", dir / "two.rtm", dir / "two.r"}, &err), 1);
    EXPECT_EQ(err, "qbrc: -m takes exactly one resource, not 2\n");
    // The number of resources must be checked before the output is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "two.rtm"));
}

TEST(QbrcCommand, FaultsExitNonZeroAndWriteNothing) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    WriteFile(dir / "good.r", "resource 'STR ' 1 string \"a\"\n");
    WriteFile(dir / "bad.r", "resource 'STR ' 2 string \"a\"\nresource 'STR ' 3 string 4\n");
    std::string out = dir / "out.rsrc", err;
    EXPECT_EQ(RunTool({QB_QBRC_PATH, "-o", out, dir / "good.r", dir / "bad.r"}, &err), 1);
    EXPECT_EQ(err, (dir / "bad.r") + ":2: expected a text in double quotes, found 4\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(RunTool({QB_QBRC_PATH, "-o", out, dir / "missing.r"}, &err), 1);
    // A source that cannot be opened has no line, so the message has just the path and the reason.
    EXPECT_EQ(err, (dir / "missing.r") + ": " + strerror(ENOENT) + "\n");

    // A failed run leaves an earlier output as it was, and no stray files.
    ASSERT_EQ(RunTool({QB_QBRC_PATH, "-o", out, dir / "good.r"}, &err), 0) << err;
    // Now there is an earlier output to protect. Writing straight into it would destroy it when a
    // later run fails, so its bytes are compared before and after.
    std::vector<uint8> before = ReadFile(out);
    EXPECT_EQ(RunTool({QB_QBRC_PATH, "-o", out, dir / "bad.r"}, &err), 1);
    EXPECT_EQ(ReadFile(out), before);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    // The two sources and the output. A temporary file left by the failed runs would raise the
    // count.
    EXPECT_EQ(files, 3);

    // Faults in the command line itself exit with 2, apart from the 1 for faults in a source: no
    // arguments, no output, no sources, -o without a value, an unknown option, and a file type of
    // three characters.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {QB_QBRC_PATH},
             {QB_QBRC_PATH, dir / "good.r"},
             {QB_QBRC_PATH, "-o", out},
             {QB_QBRC_PATH, "-o"},
             {QB_QBRC_PATH, "-x", "-o", out, dir / "good.r"},
             {QB_QBRC_PATH, "-t", "APP", "-o", out, dir / "good.r"},
         }) {
        EXPECT_EQ(RunTool(args, &err), 2) << args.size();
        EXPECT_NE(err, "");
    }
}

// The application resource file built from resources/.
class AppResources : public ::testing::Test {
protected:
    // Parses the built file again for each test. If it is missing or damaged the fatal check stops
    // the test here, before a lookup can go wrong.
    void SetUp() override { ASSERT_EQ(ParseRsrcImage(ReadFile(QB_APP_RESOURCE_FILE), &fFile), ""); }

    // Returns a string list after checking its name. A missing resource is recorded as a failure
    // and gives an empty list, so the caller's own comparison ends the test instead of a null
    // pointer being followed.
    std::vector<std::string> Strings(int32 id, const char *name) {
        const ParsedResource *r = fFile.Find(FourCC("STR#"), id);
        if (!r) {
            ADD_FAILURE() << "no STR# " << id;
            return {};
        }
        EXPECT_EQ(r->name, name);
        std::string error;
        std::vector<std::string> list = StringList(r->data, &error);
        EXPECT_EQ(error, "");
        return list;
    }

    ParsedFile fFile;
};

TEST_F(AppResources, IsTheApplicationsFile) {
    EXPECT_EQ(fFile.fileType, FourCC("APPL"));
    EXPECT_EQ(fFile.creator, FourCC("QRBT"));
}

TEST_F(AppResources, ErrorDescriptionsMatchTheErrorTable) {
    std::vector<std::string> list = Strings(10001, "_mgerr descriptions");
    // Must be fatal, because the loop below indexes the list up to 89.
    ASSERT_EQ(list.size(), 90u);
    // Codes start at 1 and the list at 0, so code 1 is compared with the first string and code 90
    // with the last. The texts live in two places, and this keeps them the same.
    for (MgErr code = 1; code <= 90; code++) EXPECT_EQ(list[size_t(code - 1)], MgErrDescription(code)) << code;
}

TEST_F(AppResources, MemoryFullAndAssertionTexts) {
    EXPECT_EQ(Strings(10000, "_MemFullOperations"),
              (std::vector<std::string>{"Not enough memory to complete this operation.",
                                        "Not enough memory to open control editor.",
                                        "Not enough memory to change to customize mode.",
                                        "Not enough memory to update probe.",
                                        "Not enough memory to create this object."}));
    // The backslash sequences stay in the stored text for the formatter.
    EXPECT_EQ(Strings(11502, "_ErrStrings for Assert"),
              (std::vector<std::string>{
                  "Error #%ld %s: \\\"%s\\\", line %ld\\nQuarbit version %p\\nPlease record the preceding "
                  "information and contact Kovrasta for technical support",
                  "Failure %s: \\\"%s\\\", line %ld\\nQuarbit version %p\\nPlease record the preceding information "
                  "and contact Kovrasta for technical support"}));
}

TEST_F(AppResources, VersionRecord) {
    const ParsedResource *vers = fFile.Find(FourCC("vers"), 1);
    ASSERT_NE(vers, nullptr);
    // The record is 18 bytes: the four version bytes, a zero 16-bit word, and the text "5.0.1"
    // twice, each time behind its length byte of 5.
    const uint8 expected[] = {0x05, 0x01, 0x80, 0x00, 0, 0, 5, '5', '.', '0', '.', '1', 5, '5', '.', '0', '.', '1'};
    EXPECT_EQ(vers->data, std::vector<uint8>(expected, expected + sizeof expected));
}

}  // namespace
