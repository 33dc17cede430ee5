// The panel objects reading their own elements of a VI-strings file: the
// import message (53) sent to the panel root with a reader's state, through
// the classes' registered edit-selection methods, over panels of one or two
// controls each; the write message (52) reading nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/table.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/tabledata.h"
#include "objects/vistrings.h"
#include "platform/qbpath.h"
#include "types/datamgr.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "tests/controls/tablepanel.h"
#include "tests/objects/vistext.h"
#include "tests/platform/platformtest.h"

// Builds a small panel in memory, writes by hand the VI-strings text that describes it, runs the
// import over the two, then compares label texts, default values, operate values and the recorded
// error with what the text called for. The objects a text describes have to be in the root's
// object list first, in the order of their elements. Import runs one text, and ExpectImport adds
// the check of the outcome kept in the VISText. Where a test runs a table of cases, it either
// empties the root's list and adds a new control for each case, or reuses one panel, so that a
// case starts from what the earlier ones left.
QB_PLATFORM_TESTS(complete);

namespace {

using tabletest::StringAt;
using tabletest::TableTest;

// The bit of a reply that says the walk stopped at an error. Replies carry other bits too, such as
// kVISReplyResized, so the tests mask with it when only failure matters.
constexpr int32 kError = kReplyWalkError;

// The fixture over the table tests' panel: helpers that fill labels and string arrays, run an
// import, and read the results back as plain strings.
class VISHandlersTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // The root starts with an empty list, which each test fills with the objects its text
        // describes. The tests that add a control per case empty it again in their loops.
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({});
    }

    void SetText(int32 label, const std::string &s) {
        ASSERT_EQ(TReplaceText(t->Record(label), s.data(), int32(s.size())), mgNoErr);
    }
    // A label part (16) with the text.
    int32 Label(int32 owner, const std::string &s) {
        const int32 label = t->TextPart(owner, kPartLabel, Rect{0, 0, 16, 60});
        SetText(label, s);
        return label;
    }
    // The controller's default value, size bytes behind its operate value.
    UPtr Default(const TypedPanel::Control &c, int32 size) { return t->Operand(c) + size; }

    // Sends the import message to the root over the panel's "CONTENT".
    int32 Import(VISText &text) { return text.Send(p.heap, p.root); }
    // Imports the text and checks the outcome: read to its end without an
    // error, or the error recorded for the object (and, at >= 0, at that
    // position) with the walk stopped.
    void ExpectImport(const std::string &content, int32 error, int32 object, int32 at = -1) {
        // The VISText is local, so each call starts with a new reader and a clean status. What
        // carries over from one call to the next is the panel itself.
        VISText text(content);
        const int32 reply = Import(text);
        EXPECT_EQ(text.status.errType, error);
        // Just the error bit is compared: a good import may also answer that something was
        // resized.
        EXPECT_EQ(reply & kError, error == kVISErrNone ? 0 : kError);
        if (error == kVISErrNone) {
            EXPECT_EQ(text.Rest(), "");
            // Without an error there is no error object or position to compare, so the object and
            // at of a good case are not looked at.
            return;
        }
        // The object is the id in the panel heap, and it may be a part rather than its control: a
        // wrong part tag is recorded for the text part, not for the Boolean.
        EXPECT_EQ(text.status.errObject, object);
        if (at >= 0) EXPECT_EQ(text.status.errPosition, at);
    }
    // The opening tag and its line break take 10 characters, so the first object's element starts
    // at position 10. The positions expected below count from there.
    static std::string Content(const std::string &objects) { return "<CONTENT>\n" + objects + "\n</CONTENT>"; }

    // Makes the array in the slot hold the texts. The block is a four-byte count followed by one
    // four-byte string handle for each element.
    static void SetStrings(void *slot, const std::vector<std::string> &texts) {
        ASSERT_EQ(NumericArrayResize(numInt32, 1, slot, int32(texts.size())), mgNoErr);
        // The handle is taken from the slot after the resize, since a slot that was null gets its
        // handle there.
        UHandle h = static_cast<HandleSlot *>(slot)->get();
        const int32 n = int32(texts.size());
        std::memcpy(*h, &n, 4);
        // The element slots are cleared before they are filled, so each one starts as a null
        // handle and not as leftover bytes.
        std::memset(*h + 4, 0, texts.size() * 4);
        // The block is reached through the handle again for each element, because making a string
        // allocates and may move the block.
        for (size_t i = 0; i < texts.size(); i++) TypedPanel::SetString(*h + 4 + 4 * i, texts[i]);
    }
    // Reads back the layout SetStrings writes. A null handle counts as an empty array.
    static std::vector<std::string> Strings(const void *slot) {
        std::vector<std::string> out;
        UHandle h = static_cast<const HandleSlot *>(slot)->get();
        int32 n = 0;
        if (h) std::memcpy(&n, *h, 4);
        for (int32 i = 0; i < n; i++) out.push_back(StringAt(*h + 4 + 4 * i));
        return out;
    }
    // The items of a multi-label as they stand in the panel heap. They are kept as Pascal strings
    // in one list: the first byte is the length, so "abc" is 3, a, b, c, and the text starts one
    // byte further on. A multi-label without a list gives no items.
    std::vector<std::string> Items(int32 multiLabel) {
        auto list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(p.heap, multiLabel, kMultiLabelListAt).get());
        std::vector<std::string> out;
        for (int32 i = 0; list && i < (*list)->cnt; i++) {
            ConstPStr s = CPStrIndex(list, i);
            out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
        }
        return out;
    }
};

// ---- The control tags ----

// A numeric labelled Temp and a Boolean whose text part (22) reads On: the
// tags of each must name its class, its label and its part, and the first
// mismatch stops the import at that object, where its element was due.
TEST_F(VISHandlersTest, ControlTagsMustMatchTheirObjects) {
    // The numeric is listed before the Boolean, and the texts below name them in that order.
    const TypedPanel::Control numeric = Listed(t->Numeric("dbl", Rect{10, 10, 30, 80}));
    Label(numeric.ddo, "Temp");
    const TypedPanel::Control boolean = Listed(t->Boolean(Rect{40, 10, 60, 80}));
    const int32 boolText = t->TextPart(boolean.ddo, kPartBoolText, Rect{40, 90, 56, 150});
    SetText(boolText, "On");
    auto numericText = [](const std::string &tag) { return tag + "<DESC></DESC><PARTS></PARTS></CONTROL>\n"; };
    // These control tags carry no type or name, so the case where all match also shows that both
    // may be left out.
    auto booleanText = [](const std::string &part) {
        return "<CONTROL ID=79><DESC></DESC><PARTS>" + part + "<LABEL><STEXT>On</STEXT></LABEL></PART></PARTS></CONTROL>";
    };
    const std::string goodNumeric = numericText(R"(<CONTROL ID=80 type="Numeric" name="Temp">)");
    const std::string goodPart = "<PART ID=22 order=0 type=\"Text\">";
    struct Case {
        const char *what;
        std::string text;
        int32 error;
        int32 object;
        int32 at;  // where the failing element was due, from the text's start
    } cases[] = {
        {"all match", Content(goodNumeric + booleanText(goodPart)), kVISErrNone, 0, 0},
        {"the label reads Temp, not Pressure", Content(numericText(R"(<CONTROL ID=80 name="Pressure">)")),
         kVISErrLabelName, numeric.ddo, 10},
        {"a string's class index", Content(numericText(R"(<CONTROL ID=81 name="Temp">)")), kVISErrClassID,
         numeric.ddo, 10},
        {"the part's order", Content(goodNumeric + booleanText("<PART ID=22 order=1>")), kVISErrPartOrder, boolText,
         10 + int32(goodNumeric.size()) + 35},
        {"the part's id", Content(goodNumeric + booleanText("<PART ID=21 order=0>")), kVISErrPartID, boolText,
         10 + int32(goodNumeric.size()) + 35},
        {"a label where the control is due", Content("<LABEL>"), kVISErrUnexpectedTag, numeric.ddo, 10},
        {"an end of the file inside the panel", Content(goodNumeric).substr(0, 30), kVISErrEOF, numeric.ddo, 10},
    };
    // All cases run over the same two controls. This works because the good text gives the part
    // the text it already has, On, so no case changes what the next one compares. A part's
    // position is 10 for the opening tag, the whole numeric element, and 35 for the Boolean's tags
    // before its first part: 15 for CONTROL, 13 for the empty DESC and 7 for PARTS. The
    // end-of-file case keeps 30 characters, which cuts the numeric's own tag after 20, yet the
    // position is still 10, where that element began.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectImport(c.text, c.error, c.object, c.at);
    }
    // Writing strings reads nothing and answers 0.
    VISText write(cases[0].text);
    // The text is one that imports without an error, so the untouched position shows that the
    // message, not the text, kept the reader from moving.
    EXPECT_EQ(write.Send(p.heap, p.root, kEditWriteStrings), 0);
    EXPECT_EQ(write.state.position, 0);
    EXPECT_EQ(write.status.errType, kVISErrNone);
}

// ---- Labels ----

TEST_F(VISHandlersTest, AFreeLabelTakesNewTextAndRunsOnly) {
    // The label belongs to the root itself and has part id 0, so its element stands in the content
    // directly, with no CONTROL or PART around it.
    const int32 label = t->TextPart(p.root, 0, Rect{10, 10, 26, 70});
    OnRoot(label);
    SetText(label, "Hello");
    auto stext = [](const std::string &runs) { return Content("<LABEL><STEXT>" + runs + "</STEXT></LABEL>"); };
    {
        SCOPED_TRACE("the same text in the application font and black");
        VISText text(stext("Hello"));
        // A reply of 0 means nothing changed: the same text in the same font and colour must not
        // report a resize.
        EXPECT_EQ(Import(text), 0);
        EXPECT_EQ(text.Rest(), "");
        EXPECT_EQ(t->TextOf(label), "Hello");
    }
    {
        SCOPED_TRACE("a new text in red");
        // In a VI-strings text a doubled angle bracket stands for one, so this reads as the seven
        // characters Hal<lo>.
        VISText text(stext("<FONT color=FF0000>Hal<<lo>>"));
        // Both bits are kept by the mask, so the comparison demands a resize and the absence of an
        // error at once.
        EXPECT_EQ(Import(text) & (kVISReplyResized | kError), kVISReplyResized);
        EXPECT_EQ(text.state.partID, 0);
        DColor colour = 0;
        TGetColors(t->Record(label), &colour, nullptr);
        EXPECT_EQ(colour, 0xFF0000);
        EXPECT_EQ(t->TextOf(label), "Hal<lo>");
    }
    {
        SCOPED_TRACE("the same red text again");
        VISText text(stext("<FONT color=FF0000>Hal<<lo>>"));
        // The blocks share the label, so this one finds the text and colour the block before it
        // set. Comparing equal, they answer 0.
        EXPECT_EQ(Import(text), 0);
    }
    {
        SCOPED_TRACE("a second run where the text should end");
        VISText text(stext("Hal<<lo>><STRING>"));
        // The label's own end tag is due after the text, so the STRING stops the import.
        EXPECT_EQ(Import(text), kError);
        EXPECT_EQ(text.status.errType, kVISErrUnexpectedTag);
        EXPECT_EQ(t->TextOf(label), "Hal<lo>");
    }
}

// A label inside a strict type definition's control is read and keeps its
// text; the same label under a type definition that is not strict changes.
TEST_F(VISHandlersTest, ALabelInsideAStrictTypeDefinitionKeepsItsText) {
    // The type definition needs the larger record size, since the strict flag set below is a field
    // of TypeDefRec.
    const TypedPanel::Control typeDef = Listed(t->Add(kClassTypeDef, "dbl", Rect{10, 10, 40, 80}, int32(sizeof(TypeDefRec))));
    const int32 inner = p.Part(typeDef.ddo, kClassNumeric, kPartTypeDefInner, 0, 0, int32(sizeof(DDORec)) + 12);
    // The caption is a part of the inner numeric, two levels below the listed control. The content
    // nests the same way: the type definition's part holds a whole CONTROL, whose part holds the
    // label.
    const int32 caption = t->TextPart(inner, kPartFrame, Rect{10, 10, 26, 70});
    SetText(caption, "Old");
    const std::string content =
        Content("<CONTROL ID=100><DESC></DESC><PARTS><PART ID=8010 order=0><CONTROL ID=80><DESC></DESC><PARTS>"
                "<PART ID=9 order=0><LABEL><STEXT>New</STEXT></LABEL></PART></PARTS></CONTROL></PART></PARTS>"
                "</CONTROL>");
    // The strict pass has to come first: it expects Old to survive, and the second pass replaces
    // that text for good.
    for (int32 strict : {1, 0}) {
        SCOPED_TRACE(strict);
        ObjAt<TypeDefRec>(p.heap, typeDef.ddo)->strict = strict;
        VISText text(content);
        // Strict or not, the label's element is read to its end. The strict flag decides whether
        // the text is taken, not whether it is parsed, so the reader stays in step with the tags
        // that follow.
        EXPECT_EQ(Import(text) & kError, 0);
        EXPECT_EQ(text.Rest(), "");
        EXPECT_EQ(t->TextOf(caption), strict ? "Old" : "New");
    }
}

// ---- Multi-labels ----

TEST_F(VISHandlersTest, ARingTakesAsManyItemsAsItHasAndAnEnumerationIgnoresThem) {
    const std::vector<std::string> items{"a", "b", "c", "d"};
    struct Case {
        const char *what;
        const char *type;
        std::vector<std::string> read;
        int32 error;
        std::vector<std::string> after;
        std::string shown;
    } cases[] = {
        {"three items for four", "u16", {"w", "x", "y"}, kVISErrItemCount, items, ""},
        {"four new items", "u16", {"w", "x", "y", "z"}, kVISErrNone, {"w", "x", "y", "z"}, "x"},
        {"the same items", "u16", items, kVISErrNone, items, ""},
        {"three items for an enumeration", R"(enum16("a", "b", "c", "d"))", {"w", "x", "y"}, kVISErrNone, items, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the ring of the case before, since the text describes a single control and the
        // import would look for an element for each listed one.
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({});
        const TypedPanel::Control ring = Listed(t->Ring(c.type, items, Rect{10, 10, 30, 80}));
        const int32 texts = FindPart(p.heap, ring.ddo, kPartRingTexts, 0);
        // The current item is put at 1 so that the shown text tells whether it was set again:
        // after the four new items the ring must show x, item 0, where a ring left at item 1 would
        // show y.
        p.SetWord(texts, kMultiLabelCurrentAt, 1);
        std::string strings;
        for (const std::string &s : c.read) strings += "<STRING>" + s + "</STRING>";
        // The error is recorded for the multi-label part. With three strings for four items the
        // ring keeps all four old ones, and none is replaced halfway. The enumeration takes the
        // same three strings without an error, because its items belong to its type.
        ExpectImport(Content("<CONTROL ID=87><DESC></DESC><PARTS><PART ID=12 order=0><MLABEL><STRINGS>\n" + strings +
                             "\n</STRINGS></MLABEL></PART></PARTS></CONTROL>"),
                     c.error, texts);
        EXPECT_EQ(Items(texts), c.after);
        if (!c.shown.empty()) EXPECT_EQ(t->TextOf(texts), c.shown);
    }
}

// ---- Defaults ----

// A string's "SAME_AS_LABEL" takes the text its text part shows (read just
// before it) as the default, and the value follows the new default.
TEST_F(VISHandlersTest, AStringDefaultIsTheReadStringOrTheShownText) {
    struct Case {
        const char *what;
        std::string value;
        std::string after;
    } cases[] = {
        {"the shown text", "<SAME_AS_LABEL>", "shown"},
        {"a string", "<STRING>typed <<here>></STRING>", "typed <here>"},
        {"the default as it is", "<STRING>old</STRING>", "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({});
        const TypedPanel::Control string = Listed(t->String(Rect{10, 10, 30, 80}));
        // The operate value is a four-byte handle, so the default lies 4 bytes behind it. The two
        // get different texts, which lets the checks tell them apart.
        TypedPanel::SetString(Default(string, 4), "old");
        TypedPanel::SetString(t->Operand(string), "value");
        VISText text(Content("<CONTROL ID=81><DESC></DESC><PARTS><PART ID=11 order=0><LABEL><STEXT>shown</STEXT>"
                             "</LABEL></PART></PARTS><DEFAULT>" +
                             c.value + "</DEFAULT></CONTROL>"));
        EXPECT_EQ(Import(text) & kError, 0);
        EXPECT_EQ(text.Rest(), "");
        EXPECT_EQ(StringAt(Default(string, 4)), c.after);
        // The value follows only a default that changed: reading old over old leaves the value as
        // it was, while typed <here> replaces both.
        EXPECT_EQ(StringAt(t->Operand(string)), c.after == "old" ? "value" : c.after);
    }
}

// The text has no PARTS element, so the import also shows that a control's parts may be left out.
TEST_F(VISHandlersTest, APathDefaultIsThePathElement) {
    const TypedPanel::Control path = Listed(t->Add(kClassPath, "path", Rect{10, 10, 30, 80}));
    VISText text(Content("<CONTROL ID=91><DESC></DESC><DEFAULT><PATH type=\"absolute\">a<SEP>b</PATH></DEFAULT></CONTROL>"));
    EXPECT_EQ(Import(text) & kError, 0);
    EXPECT_EQ(text.Rest(), "");
    // The names are Pascal strings. An octal escape takes only the digits 0 to 7, so it ends
    // before the letter, and each literal is a length of 1 and one character.
    FPath expected = FMakePath(nullptr, kPathAbs, "\1a", "\1b", nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(FPathCmp(reinterpret_cast<FPath>(LoadHandleSlot(Default(path, 4))), expected), 0);
    EXPECT_EQ(FPathCmp(reinterpret_cast<FPath>(LoadHandleSlot(t->Operand(path))), expected), 0);
    // The expected path belongs to the test, which disposes it. The checks above are EXPECTs so
    // that a mismatch still gets here.
    FDisposePath(expected);
}

// An array's default is read element by element by its type; its element
// count must be the default's.
TEST_F(VISHandlersTest, AnArrayDefaultIsReadByItsType) {
    // The element's description follows the array's default, and the last end tag here closes the
    // array control itself, which is why the lambda below adds none.
    const std::string element = "<CONTENT><CONTROL ID=80><DESC></DESC><PARTS></PARTS></CONTROL></CONTENT></CONTROL>";
    auto array = [&](const std::string &data) {
        return Content("<CONTROL ID=82><DESC></DESC><PARTS></PARTS><DEFAULT>" + data + "</DEFAULT>" + element);
    };
    struct Case {
        const char *what;
        const char *type;
        std::string data;
        int32 error;
        std::vector<std::string> after;
    } cases[] = {
        {"a new first string", "[]string", "<ARRAY nElems=2><STRING>x</STRING><STRING>b</STRING></ARRAY>",
         kVISErrNone, {"x", "b"}},
        {"three elements for two", "[]string",
         "<ARRAY nElems=3><STRING>x</STRING><STRING>b</STRING><STRING>c</STRING></ARRAY>", kVISErrDefData, {"a", "b"}},
        {"a count far above the data", "[]string", "<ARRAY nElems=2147483647><STRING>x</STRING></ARRAY>",
         kVISErrDefData, {"a", "b"}},
        {"a negative count", "[]string", "<ARRAY nElems=-2><STRING>x</STRING></ARRAY>", kVISErrBadValue, {"a", "b"}},
        {"a string where the array is due", "[]string", "<STRING>x</STRING>", kVISErrDefData, {"a", "b"}},
        {"numbers", "[]dbl", "<ARRAY nElems=2><NON_STRING><NON_STRING></ARRAY>", kVISErrNone, {}},
        {"a string where a number is due", "[]dbl", "<ARRAY nElems=2><STRING>x</STRING>", kVISErrUnexpectedTag, {}},
    };
    // The failing cases expect a and b unchanged: a wrong element count is refused before the x of
    // the text is stored. A negative count is a bad value in itself, while one that is merely too
    // large or small does not fit the default data.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({});
        const bool strings = std::string(c.type) == "[]string";
        const TypedPanel::ArrayControl a =
            Listed(t->Array(c.type, strings ? "string" : "dbl", Rect{10, 10, 30, 80}, 1, 2, 20, 30, 0xFFFFFF));
        if (strings) {
            SetStrings(Default(a, 4), {"a", "b"});
        } else {
            TypedPanel::SetDoubles(Default(a, 4), {1, 2});
        }
        // For the array of numbers the NON_STRING tags only hold the places of the elements. No
        // numbers are read from them, so that default is not compared.
        ExpectImport(array(c.data), c.error, a.ddo);
        if (strings) EXPECT_EQ(Strings(Default(a, 4)), c.after);
        if (strings && c.error == kVISErrNone) EXPECT_EQ(Strings(t->Operand(a)), c.after);
    }
}

// ---- Tables ----

// A table reads its column headers and its cell-font entries in "PRIV",
// then one string for each non-empty default cell, row by row.
TEST_F(VISHandlersTest, ATableReadsHeadersCellFontsAndItsNonEmptyCells) {
    // One row of three cells. The middle one is left empty below, so the row takes two strings
    // from the text and not three.
    const Table tb = Make(1, 3, kTableShowColumnHeaders);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({tb.c.dco});
    UHandle headers = nullptr;
    SetStrings(&headers, {"A", "B", "C"});
    Private(tb)->columnHeaders = headers;
    // One cell-font entry, for the cell 0, 1. The text must name the same cell, so [1 1] is
    // refused.
    SetList(tb, {TableCellData{0, 1, 0, 0, 0, kDColorNone, 0, 0, 0, kCellFont}});
    // The font list: the application font.
    UHandle fonts = AZNewHClr(8);
    ASSERT_NE(fonts, nullptr);
    *reinterpret_cast<be32 *>(*fonts) = 1;
    // The list is a count of 1 and then this font, which is why the block has 8 bytes. Adding a
    // reference gives the list one of its own to hold.
    reinterpret_cast<be32 *>(*fonts + 4)[0] = TFontAddRef(app_);
    ObjField<beHandleSlot>(p.heap, tb.c.ddo, kTableFontsAt) = fonts;
    SetCells(Default(tb.c, 4), 1, 3, {"a", "", "c"});
    const std::string head = "<CONTROL ID=92><DESC></DESC><PARTS></PARTS><PRIV><COL_HEADER>";
    const std::string headersRead = "<STRING>A</STRING><STRING>Beta</STRING><STRING>C</STRING></COL_HEADER>";
    const std::string cells = "<DEFAULT><STRINGS><STRING>x</STRING><STRING>c</STRING></STRINGS></DEFAULT></CONTROL>";
    struct Case {
        const char *what;
        std::string fonts;
        int32 error;
    } cases[] = {
        {"another cell's entry", "<CELL_FONTS>[1 1]</CELL_FONTS>", kVISErrCellFont},
        {"a blank before the entry", "<CELL_FONTS> [0 1]</CELL_FONTS>", kVISErrSyntax},
        {"the entry in green", "<CELL_FONTS>[0 1]<FONT color=00FF00></CELL_FONTS>", kVISErrNone},
        {"the same again", "<CELL_FONTS>[0 1]<FONT color=00FF00></CELL_FONTS>", kVISErrNone},
    };
    // The font list's one reference to the application font is all the
    // reads leave of theirs, whether the entry's font was replaced or kept.
    const int32 references = TFontEntry(app_)->refCount;
    // The cases share one table, so their order counts. The two failing ones leave the entry as it
    // was, the third makes it green, and the fourth finds it green already, which covers a font
    // that is kept rather than replaced.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectImport(Content(head + headersRead + c.fonts + "</PRIV>" + cells), c.error, tb.c.ddo);
        EXPECT_EQ(TFontEntry(app_)->refCount, references);
    }
    EXPECT_EQ(Strings(&Private(tb)->columnHeaders), (std::vector<std::string>{"A", "Beta", "C"}));
    // Row -1 is the column headers, so this is the header of column 1, the one whose text the
    // import changed from B to Beta.
    EXPECT_EQ(EditCell(tb), (std::pair<int32, int32>{-1, 1}));
    EXPECT_EQ(List(tb)[0].textColor, 0x00FF00u);
    // The empty cell read nothing and stays empty; the value follows the default.
    EXPECT_EQ(StringAt(*LoadHandleSlot(Default(tb.c, 4)) + 8), "x");
    // The cells are a two-dimensional array: two four-byte sizes come first, so the handles of
    // cells 0, 1 and 2 lie at 8, 12 and 16.
    EXPECT_EQ(StringAt(*LoadHandleSlot(Default(tb.c, 4)) + 12), "");
    EXPECT_EQ(StringAt(*LoadHandleSlot(Default(tb.c, 4)) + 16), "c");
    EXPECT_EQ(Cell(tb, 0, 0), "x");
}

}  // namespace
