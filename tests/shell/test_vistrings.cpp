// The reader of VI-strings files: one table of texts, quoted values, paths,
// versions and section lookups with their errors and the line reached; the
// warnings for unknown attributes; "FONT" tags on the fake font server.
#include "objects/vistrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"

QB_PLATFORM_TESTS(support);

namespace {

// A text handle holding exactly the bytes of s (no terminator after them).
struct Text {
    // The handle is 4 bytes for the count plus the text and no more, so a reader that relies on a
    // terminator runs past the block. The destructor disposes of the handle, so a Text must not be
    // copied.
    LStrHandle h = nullptr;
    explicit Text(const std::string &s) {
        h = reinterpret_cast<LStrHandle>(AZNewHandle(int32(4 + s.size())));
        (*h)->cnt = int32(s.size());
        // An empty string allocates the count alone, and there is nothing to copy.
        if (!s.empty()) memcpy((*h)->str, s.data(), s.size());
    }
    ~Text() { AZDisposeHandle(reinterpret_cast<UHandle>(h)); }
};

// Everything one read needs, set to the start of the text with syntax version 1. state points at
// the status beside it, so a Reader has to stay where it was made; a copy would still report into
// the first one's status.
struct Reader {
    Text text;
    VISStatus status;
    VISParseState state{};
    explicit Reader(const std::string &s) : text(s) {
        VISInitStatus(&status);
        state.text = text.h;
        state.status = &status;
        state.syntaxVersion = 1;
    }
};

// Writes the path's type in front of its components, so that an empty absolute path, "abs:",
// differs from not-a-path, "nap:", and from no path at all. The kinds are indexed by the stored
// type number, so their order matters.
std::string PathText(FPath p) {
    if (!p) return "(none)";
    static const char *const kinds[] = {"abs", "rel", "nap", "unc"};
    std::string s = std::string(kinds[(*p)->type]) + ":";
    const uint8 *c = (*p)->comps;
    // The components are Pascal strings packed one after another; each step passes a length byte
    // and that many letters. The bytes 1 'a' 1 'b' with a count of 2 come out as "a/b".
    for (int32 i = 0; i < (*p)->count; i++, c += 1 + c[0]) {
        if (i) s += "/";
        s.append(reinterpret_cast<const char *>(c + 1), c[0]);
    }
    return s;
}

enum class Op { Text, Element, Quoted, Path, Version, Section, Cell };

// out means something different for each Op. For a failed Text read it is the part expected at the
// front of what was read; for the others it must match exactly.
struct Case {
    const char *what;
    Op op;
    std::string input;
    int32 err;            // what the read answers
    std::string out;      // text read, path, version in hex or the section's offset
    int32 line;           // the line reached
};

// Runs one case; gives what was read.
std::string ReadCase(Reader &r, Op op, int32 *err) {
    // Turns the result of any of the readers into one string, so a single table can cover them
    // all. A value that was not read gets its own mark, such as "absent" or "(none)", and cannot
    // be mistaken for an empty or zero one.
    std::string out;
    switch (op) {
        case Op::Text: *err = VISReadText(&r.state, &out); break;
        case Op::Element: *err = VISReadTextElement(&r.state, kVISTokString, &out); break;
        case Op::Quoted: {
            // One slot is enough, since the one attribute asked for here is the name.
            VISAttr vals[1];
            *err = VISReadStartTag(&r.state, kVISTokNoTitle, gNoTitleAttrs, vals, 0);
            out = vals[0].present ? vals[0].text : "";
            break;
        }
        case Op::Path: {
            FPath p = nullptr;
            *err = VISReadPath(&r.state, &p, 0);
            out = PathText(p);
            // The caller owns a path that was read; after an error p is still null and there is
            // nothing to dispose of.
            if (p) FDisposePath(p);
            break;
        }
        case Op::Version: {
            VISAttr vals[kVISMaxAttrs];
            *err = VISReadStartTag(&r.state, kVISTokVI, gVIAttrs, vals, 0);
            char hex[16];
            // The digits of a version are held as hex digits, so printing in hex gives back the
            // text of the file: QBversion=5018000 comes out as "5018000". The letter in 50a8000 is
            // refused all the same.
            snprintf(hex, sizeof hex, "%x", unsigned(vals[kVISAttrVIVersion].number));
            out = vals[kVISAttrVIVersion].present ? hex : "absent";
            break;
        }
        case Op::Cell: {
            int32 row = 0, column = 0;
            *err = VISReadCellEntry(&r.state, &row, &column);
            out = *err ? "" : std::to_string(row) + "," + std::to_string(column);
            break;
        }
        case Op::Section:
            *err = VISFindSection(&r.state, "B.vi");
            // The position is left at the "<" of the section found, or at the end of the text if
            // there is none.
            out = std::to_string(r.state.position);
            break;
    }
    return out;
}

const std::string kTwoSectionsBFirst =
    "junk\n<VI syntaxVersion=1 name=\"B.vi\">\n</VI>\n<VI name=\"A.vi\"></VI>";
const std::string kTwoSectionsBSecond =
    "<VI syntaxVersion=2 name=\"A.vi\">\n<DESC>a <<VI name=\"\"B.vi\"\"></DESC>\n</VI>\n\n"
    "<VI name=\"B.vi\">";

TEST(VIStringsReader, CasesTable) {
    // Errors leave the line where the reader stopped, so each row checks the line as well. In the
    // row with an unreadable header, the header of 27 bytes, a line feed, the description of 29
    // bytes and the end tag of 5 put the next section at 62; the header inside the description is
    // passed over. In the row without a section, "b.vi" does not match and the search ends at
    // offset 38, the length of the text.
    const Case cases[] = {
        {"doubled markup", Op::Text, "a<<b>>c\"\"d</X>", kVISOK, "a<b>c\"d", 1},
        {"line-end tags", Op::Text, "x<CR>y<LF>z< CRLF>w</X>", kVISOK, "x\ry\nz\r\nw", 1},
        {"raw line breaks dropped, counted", Op::Text, "x\r\ny\nz<DESC>", kVISOK, "xyz", 3},
        {"leading blanks belong to the text", Op::Text, "  a b\t<DESC>", kVISOK, "  a b\t", 1},
        {"text ends at any other tag", Op::Text, "ab<FONT size=3>", kVISOK, "ab", 1},
        {"lone >", Op::Text, "a>b</X>", kVISErrSyntax, "a", 1},
        {"lone quote", Op::Text, "a\"b</X>", kVISErrSyntax, "a", 1},
        {"lone > as the last byte", Op::Text, "a>", kVISErrSyntax, "a", 1},
        {"line-end tag not closed", Op::Text, "a<CR x>", kVISErrSyntax, "a", 1},
        {"unknown tag in text", Op::Text, "a<BOLD>b", kVISErrUnknownTag, "a", 1},
        {"text reaching the end", Op::Text, "abc\n", kVISErrEOF, "abc", 2},
        {"tag name reaching the end", Op::Text, "a<DES", kVISErrEOF, "a", 1},
        {"a file of NUL bytes", Op::Text, std::string(16, '\0'), kVISErrEOF, std::string(16, '\0'), 1},
        {"element", Op::Element, "\n <STRING>one<LF>two</STRING>", kVISOK, "one\ntwo", 2},
        {"element with end tag of another", Op::Element, "<STRING>one</DESC>", kVISErrUnexpectedTag, "one", 1},
        {"end tag where a start is due", Op::Element, "</STRING>", kVISErrUnexpectedTag, "", 1},
        {"text where a tag is due", Op::Element, "one", kVISErrSyntax, "", 1},
        {"doubled < where a tag is due", Op::Element, "<<STRING>", kVISErrSyntax, "", 1},
        {"start tag with a blank before >", Op::Element, "<STRING >x</STRING>", kVISErrSyntax, "", 1},
        {"unterminated tag", Op::Element, "<STRING", kVISErrEOF, "", 1},
        {"quoted with escapes", Op::Quoted, "<NO_TITLE name=\"a\"\"<<b>><CRLF>\">", kVISOK, "a\"<b>\r\n", 1},
        {"FONT inside a quoted value", Op::Quoted, "<NO_TITLE name=\"a<FONT size=1>\">", kVISErrSyntax, "", 1},
        {"end tag inside a quoted value", Op::Quoted, "<NO_TITLE name=\"a</VI>\">", kVISErrUnknownTag, "", 1},
        {"lone > in a quoted value", Op::Quoted, "<NO_TITLE name=\"abc>", kVISErrSyntax, "", 1},
        {"unterminated quote", Op::Quoted, "<NO_TITLE name=\"abc", kVISErrEOF, "", 1},
        {"value without quotes", Op::Quoted, "<NO_TITLE name=abc>", kVISErrBadValue, "", 1},
        {"attribute without =", Op::Quoted, "<NO_TITLE name>", kVISErrBadValue, "", 1},
        {"1 MiB quoted value", Op::Quoted, "<NO_TITLE name=\"" + std::string(1 << 20, 'v') + "\">", kVISOK,
         std::string(1 << 20, 'v'), 1},
        {"path a/b/c", Op::Path, "<PATH type=\"absolute\">a<SEP>b<SEP>c</PATH>", kVISOK, "abs:a/b/c", 1},
        {"path with a separator after the last", Op::Path, "<PATH type=\"relative\">a<SEP>\nb<SEP></PATH>",
         kVISOK, "rel:a/b", 2},
        {"empty path without type", Op::Path, "<PATH></PATH>", kVISOK, "abs:", 1},
        {"not-a-path", Op::Path, "<PATH type=\"not-a-path\"></PATH>", kVISOK, "nap:", 1},
        {"unknown path type", Op::Path, "<PATH type=\"tilted\"></PATH>", kVISErrBadValue, "(none)", 1},
        {"empty component of an absolute path", Op::Path, "<PATH>a<SEP><SEP>b</PATH>", kVISErrPathComp,
         "(none)", 1},
        {"component of 256 bytes", Op::Path, "<PATH>" + std::string(256, 'c') + "</PATH>", kVISErrPathComp,
         "(none)", 1},
        {"other tag in a path", Op::Path, "<PATH>a<STRING>", kVISErrUnexpectedTag, "(none)", 1},
        {"version 5018000", Op::Version, "<VI QBversion=5018000 name=\"x\">", kVISOK, "5018000", 1},
        {"version with a letter", Op::Version, "<VI QBversion=50a8000>", kVISErrBadValue, "absent", 1},
        {"version of nine digits", Op::Version, "<VI QBversion=123456789>", kVISErrBadValue, "absent", 1},
        {"decimal past 31 bits", Op::Version, "<VI revision=2147483648>", kVISErrBadValue, "absent", 1},
        {"decimal with a sign", Op::Version, "<VI revision=-1>", kVISErrBadValue, "absent", 1},
        {"attributes over lines", Op::Version, "<VI\nrevision=3\nQBversion=1>", kVISOK, "1", 3},
        {"section after another", Op::Section, kTwoSectionsBSecond, kVISOK,
         std::to_string(kTwoSectionsBSecond.rfind("<VI")), 5},
        {"section before another", Op::Section, kTwoSectionsBFirst, kVISOK, "5", 2},
        {"no section", Op::Section, "<VI name=\"A.vi\"></VI>\n<VI name=\"b.vi\">", kVISErrNoSection, "38", 2},
        {"unreadable header skipped to its end tag", Op::Section,
         "<VI name=\"B.vi\" revision=x>\n<DESC><VI name=\"B.vi\"></DESC></VI><VI name=\"B.vi\">", kVISOK, "62",
         2},
        {"cell entry", Op::Cell, "[3 \t-2]<FONT>", kVISOK, "3,-2", 1},
        {"cell entry at the 32-bit ends", Op::Cell, "[-2147483648 2147483647]", kVISOK, "-2147483648,2147483647", 1},
        {"cell entry after a blank", Op::Cell, " [1 2]", kVISErrSyntax, "", 1},
        {"cell entry without a blank", Op::Cell, "[12]", kVISErrSyntax, "", 1},
        {"cell entry with a letter", Op::Cell, "[a 1]", kVISErrBadValue, "", 1},
        {"cell entry past 31 bits", Op::Cell, "[1 2147483648]", kVISErrBadValue, "", 1},
        {"cell entry not closed", Op::Cell, "[1 2", kVISErrEOF, "", 1},
        {"section in a file of NUL bytes", Op::Section, std::string(64, '\0'), kVISErrNoSection, "64", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(c.input);
        // The table expects no code of -1, so a read that gives no answer fails its row.
        int32 err = -1;
        std::string out = ReadCase(r, c.op, &err);
        EXPECT_EQ(err, c.err);
        if (c.op != Op::Text || err == kVISOK) EXPECT_EQ(out, c.out);
        else EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(r.status.curLine, c.line);
        // Holds for the failing rows too: a tag or quote cut off by the end of the text must not
        // carry the position past it.
        EXPECT_LE(r.state.position, int32(c.input.size()));
        // The readers only answer with a code. Recording it in the status is a separate step, done
        // through VISFail, so a caller can still try something else first.
        EXPECT_EQ(r.status.errType, kVISErrNone) << "reading records nothing";
        EXPECT_EQ(r.status.lastWarning, -1);
    }
}

// Moving back over line feeds takes their lines off again; an error is
// recorded with the line of the position it names.
TEST(VIStringsReader, LineFollowsThePosition) {
    Reader r("a\nb\nc\n<DESC>");
    VISSetPos(&r.state, 6);
    EXPECT_EQ(r.status.curLine, 4);
    EXPECT_EQ(VISFail(&r.state, kVISErrUnexpectedTag, 40, 2), kVISReplyError);
    EXPECT_EQ(r.status.errType, kVISErrUnexpectedTag);
    EXPECT_EQ(r.status.errObject, 40);
    EXPECT_EQ(r.status.errPosition, 2);
    EXPECT_EQ(r.status.errLine, 2);
    // A position past the end is cut to the length of the text: three letters, three line feeds
    // and the 6 bytes of the tag make 12.
    VISSetPos(&r.state, 1000);
    EXPECT_EQ(r.state.position, 12);
    EXPECT_EQ(r.status.curLine, 4);
}

// Unknown attributes are skipped as bare words and warned about with the
// object, their position and line; six are counted, five stored.
TEST(VIStringsReader, UnknownAttributesAreWarnings) {
    const std::string tag = "<CONTROL a=1 ID=80\nb=x c=\"y\" d=2 e=3 f=4 name=\"Temp\" type=\"Numeric\">";
    Reader r(tag);
    VISAttr vals[kVISMaxAttrs];
    ASSERT_EQ(VISReadStartTag(&r.state, kVISTokControl, gDDOAttrs, vals, 77), kVISOK);
    EXPECT_EQ(r.state.position, int32(tag.size()));
    EXPECT_TRUE(vals[kVISAttrDDOID].present);
    EXPECT_EQ(vals[kVISAttrDDOID].number, 80);
    EXPECT_EQ(vals[kVISAttrDDOName].text, "Temp");
    EXPECT_EQ(vals[kVISAttrDDOType].text, "Numeric");
    // This is an index, with -1 for none, so 5 means six warnings. It goes on counting past the
    // slots in the array, and the sixth, for f, is not stored.
    EXPECT_EQ(r.status.lastWarning, 5);
    EXPECT_EQ(r.status.errType, kVISErrNone);
    const int32 expected[][2] = {{9, 1}, {19, 2}, {23, 2}, {29, 2}, {33, 2}};
    for (int32 i = 0; i < kVISMaxWarnings; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.status.warnings[i].type, kVISWarnUnknownAttr);
        EXPECT_EQ(r.status.warnings[i].object, 77);
        EXPECT_EQ(r.status.warnings[i].position, expected[i][0]);
        EXPECT_EQ(r.status.warnings[i].line, expected[i][1]);
    }
}

// Optional elements are looked at without reading them.
TEST(VIStringsReader, PeekAndOptionalElements) {
    Reader r(" \n<SAME_AS_LABEL></DEFAULT>");
    VISTagPeek peek;
    // Without leave to skip blanks, the peek meets the space and answers token -1 with no error.
    // With it, the tag is found at offset 2, but the reading position stays 0 in both cases.
    ASSERT_EQ(VISPeekTag(&r.state, false, &peek), kVISOK);
    EXPECT_EQ(peek.token, -1);
    ASSERT_EQ(VISPeekTag(&r.state, true, &peek), kVISOK);
    EXPECT_EQ(peek.token, kVISTokSameAsLabel);
    EXPECT_FALSE(peek.end);
    EXPECT_EQ(peek.start, 2);
    EXPECT_EQ(r.state.position, 0);
    // Starts as a pointer that is not null, so the check below shows that the read itself cleared
    // it when it found no path.
    FPath p = reinterpret_cast<FPath>(1);
    EXPECT_EQ(VISReadOptionalPath(&r.state, &p, 0), kVISOK);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(r.state.position, 0);
    // Unlike the peek, this moves past the tag, so the next peek sees the end tag behind it.
    ASSERT_EQ(VISExpectTag(&r.state, kVISTokSameAsLabel, true), kVISOK);
    ASSERT_EQ(VISPeekTag(&r.state, true, &peek), kVISOK);
    EXPECT_EQ(peek.token, kVISTokDefault);
    EXPECT_TRUE(peek.end);
    // The name is right but it is an end tag, and a start tag is what is expected here.
    EXPECT_EQ(VISExpectTag(&r.state, kVISTokDefault, true), kVISErrUnexpectedTag);
}

class VIStringsFonts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(fonts_.Start(), mgNoErr); }
    // The fonts are finished while the fake font server is still running, and only then is it
    // stopped.
    void TearDown() override {
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    FakeFontManager fonts_;
};

std::string Name(const VISFont &f) { return std::string(reinterpret_cast<const char *>(f.name + 1), f.name[0]); }

// Each "FONT" tag changes only what it names, starting from the application
// font in black; a family the display lacks is the application font's.
TEST_F(VIStringsFonts, TagsChangeWhatTheyName) {
    VISFont app;
    VISFontInitApp(&app);
    int16 size = 0, style = 0, weight = 0;
    uint8 appName[256];
    // Takes the application font's values from the font manager directly, so the comparison does
    // not rest on the reader's own idea of them.
    TGetFontInfo(gMGConfigSettings.appFont, appName, &size, &style, &weight);
    EXPECT_EQ(Name(app), std::string(reinterpret_cast<const char *>(appName + 1), appName[0]));
    EXPECT_EQ(app.size, size);
    EXPECT_EQ(app.color, 0);

    struct FontCase {
        const char *tag;
        int32 err;
        std::string name;
        // Stored as plain numbers; a size of -1 marks a row whose size, style and weight are not
        // compared, as for the predefined font.
        int32 size, style, weight, color;
    };
    const std::string a = Name(app);
    // Colors are hex with or without "0x", and seven digits are too many. Style letters work in
    // either case and replace the style as a whole: 'bIu' gives italic and underline with bold as
    // the weight, 'SOH' sets the weight to 0, and '' clears both. A missing family falls back to
    // the application font, but the size=9 beside it still applies. A row with an error expects
    // the font unchanged.
    const FontCase cases[] = {
        {"<FONT color=FF00>", kVISOK, a, app.size, app.style, app.weight, 0xFF00},
        {"<FONT color=0x00ff00 size=14>", kVISOK, a, 14, app.style, app.weight, 0xFF00},
        {"<FONT color=1234567>", kVISErrBadValue, a, app.size, app.style, app.weight, 0},
        {"<FONT style='bIu'>", kVISOK, a, app.size, kFontStyleItalic | kFontStyleUnderline, kFontWeightBold, 0},
        {"<FONT style='SOH'>", kVISOK, a, app.size, kFontStyleStrike | kFontStyleOutline | kFontStyleFifth, 0, 0},
        {"<FONT style=''>", kVISOK, a, app.size, 0, 0, 0},
        {"<FONT style='BX'>", kVISErrBadValue, a, app.size, app.style, app.weight, 0},
        {"<FONT name=\"adobe-courier\">", kVISOK, "adobe-courier", app.size, app.style, app.weight, 0},
        {"<FONT name=\"nobody-gothic\" size=9>", kVISOK, a, 9, app.style, app.weight, 0},
        {"<FONT predef=SYSFONT>", kVISOK, "1", -1, -1, -1, 0},
        {"<FONT predef=BIGFONT>", kVISErrBadValue, a, app.size, app.style, app.weight, 0},
    };
    for (const FontCase &c : cases) {
        SCOPED_TRACE(c.tag);
        Reader r(c.tag);
        // Starts again from the application font, so no row builds on the one before.
        VISFont f = app;
        EXPECT_EQ(VISReadFontTag(&r.state, &f, 0), c.err);
        EXPECT_EQ(Name(f), c.name);
        if (c.size >= 0) {
            EXPECT_EQ(f.size, c.size);
            EXPECT_EQ(f.style, c.style);
            EXPECT_EQ(f.weight, c.weight);
        }
        EXPECT_EQ(f.color, c.color);
    }

    // A run of tags carries over; the font number is one of the family.
    Reader r("<FONT name=\"adobe-courier\"> x <FONT size=12 color=ff>");
    // Here the same font goes through both tags. The second names a size and a color alone, so the
    // family must still be the one from the first.
    VISFont f = app;
    bool read = false;
    ASSERT_EQ(VISReadOptionalFontTag(&r.state, &f, 0, &read), kVISOK);
    EXPECT_TRUE(read);
    std::string text;
    ASSERT_EQ(VISReadText(&r.state, &text), kVISOK);
    // The blanks around the x belong to the text; neither the tag before it nor the one after it
    // takes them.
    EXPECT_EQ(text, " x ");
    ASSERT_EQ(VISReadOptionalFontTag(&r.state, &f, 0, &read), kVISOK);
    EXPECT_EQ(Name(f), "adobe-courier");
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.color, 0xFF);
    // The new font is looked up again by its number, which shows that family and size reached the
    // font manager. It belongs to the test and is disposed of below.
    FontId id = VISNewFont(&f);
    uint8 got[256];
    int16 gotSize = 0;
    TGetFontInfo(id, got, &gotSize, nullptr, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(got + 1), got[0]), "adobe-courier");
    EXPECT_EQ(gotSize, 12);
    TDisposeFont(id);
    // At the end of the text the optional read answers with the end-of-file error, not with an
    // absent tag.
    ASSERT_EQ(VISReadOptionalFontTag(&r.state, &f, 0, &read), kVISErrEOF);
}

}  // namespace
