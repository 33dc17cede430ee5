// Font runs and clip records on fixed metrics: the runs after insertion in
// the typing style, deletion across runs, style and colour changes of a
// selection, copying and pasting styled text, hexadecimal and password
// display, the run queries and font references, and plain text through the
// system's clipboard. The run invariants are checked after every step.
#include "tests/windows/textedittest.h"

#include "windows/selection.h"

#include "tests/platform/allocfail.h"
#include "tests/windows/quietdoor.h"

using namespace edittest;

QB_PLATFORM_TESTS(occurrences);

namespace {

constexpr DColor kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

// A run as the tests write it: start and colour, with the font when it
// matters (-1: the test's base font).
struct R {
    int32 start;
    DColor colour;
    FontId font = -1;
    bool operator==(const R &) const = default;
};
std::ostream &operator<<(std::ostream &os, const R &r) {
    return os << "{" << r.start << ", 0x" << std::hex << r.colour << std::dec << ", font " << r.font << "}";
}


class Runs : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        bold_ = TModifyFont(mono_, nullptr, 0, 0, kFontWeightBold, kFontModWeight);
        italic_ = TModifyFont(mono_, nullptr, 0, kFontStyleItalic, 0, kFontModStyle);
    }
    void TearDown() override {
        DisposeRecords();
        TDisposeFont(bold_);
        TDisposeFont(italic_);
        EditTest::TearDown();
    }

    // The runs, with each font given as -1 when it is the base font.
    std::vector<R> RunsOf(TH t) {
        std::vector<R> out;
        for (int32 i = 0; i < (*t)->runCount; i++) {
            const TextRun &r = (*t)->runs[i];
            out.push_back(R{r.start, r.colour, TFontCompare(r.font, mono_, kFontModAll) == 0 ? -1 : r.font});
        }
        return out;
    }

    // The run invariants that hold after every public operation.
    void ExpectInvariants(TH t) {
        const int32 len = TTextLen(t);
        const TextRec *r = *t;
        if (len == 0) {
            EXPECT_EQ(r->runCount, 0);
        }
        if (r->runCount == 0) return;
        EXPECT_EQ(r->runs[0].start, 0);
        for (int32 i = 0; i < r->runCount; i++) {
            EXPECT_LT(r->runs[i].start, len) << "run " << i;
            EXPECT_GE(RefCount(r->runs[i].font), 1);
            if (i > 0) {
                EXPECT_GT(r->runs[i].start, r->runs[i - 1].start) << "run " << i;
                EXPECT_FALSE(TXSameStyle(r->runs[i], r->runs[i - 1])) << "run " << i;
            }
        }
        if (r->runCount == 1) {
            EXPECT_FALSE(TXSameStyle(r->runs[0], r->style));
        }
        EXPECT_EQ(DSGetHandleSize(reinterpret_cast<UHandle>(t)),
                  kTextRecHead + r->runCount * int32(sizeof(TextRun)));
    }

    // "abcdef" black with 2 ... 4 red.
    TH Striped() {
        TH t = Make("abcdef", kTextEditBlink);
        TSelectText(t, 2, 4);
        DColor red = kRed;
        TSetColors(t, &red, nullptr, 0);
        EXPECT_EQ(RunsOf(t), (std::vector<R>{{0, kBlack}, {2, kRed}, {4, kBlack}}));
        return t;
    }

    QuietXDoor quiet_;
    FontId bold_ = -1, italic_ = -1;
};

TEST_F(Runs, TypingContinuesTheStyleLeftOfTheCaret) {
    TH t = Striped();
    struct Step {
        int32 caret;
        const char *typed;
        DColor typingColour;  // taken from the selection before typing
        const char *text;
        std::vector<R> runs;
    } steps[] = {
        // At the start of the black run after the red: typing is red and the
        // black run starts after the new character.
        {4, "X", kRed, "abcdXef", {{0, kBlack}, {2, kRed}, {5, kBlack}}},
        // At the start of the red run: black, the red run moves up.
        {2, "Y", kBlack, "abYcdXef", {{0, kBlack}, {3, kRed}, {6, kBlack}}},
        // Inside a run.
        {4, "Z", kRed, "abYcZdXef", {{0, kBlack}, {3, kRed}, {7, kBlack}}},
        // At the very start: the first run's style.
        {0, "<", kBlack, "<abYcZdXef", {{0, kBlack}, {4, kRed}, {8, kBlack}}},
        // At the end: the last run's style.
        {10, ">", kBlack, "<abYcZdXef>", {{0, kBlack}, {4, kRed}, {8, kBlack}}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.text);
        TSelectText(t, s.caret, s.caret);
        EXPECT_EQ((*t)->style.colour, s.typingColour);
        ASSERT_EQ(TInsert(t, s.typed, 1), mgNoErr);
        EXPECT_EQ(Text(t), s.text);
        EXPECT_EQ(RunsOf(t), s.runs);
        ExpectInvariants(t);
    }
}

TEST_F(Runs, ATypingStyleOfItsOwnMakesARunOfTheTypedText) {
    TH t = Striped();
    struct Step {
        int32 caret;
        DColor colour;
        const char *typed;
        std::vector<R> runs;
    } steps[] = {
        {0, kBlue, "A", {{0, kBlue}, {1, kBlack}, {3, kRed}, {5, kBlack}}},
        {3, kBlue, "B", {{0, kBlue}, {1, kBlack}, {3, kBlue}, {4, kRed}, {6, kBlack}}},
        {8, kBlue, "C", {{0, kBlue}, {1, kBlack}, {3, kBlue}, {4, kRed}, {6, kBlack}, {8, kBlue}}},
        // Black typed between black and blue joins the black run.
        {8, kBlack, "D", {{0, kBlue}, {1, kBlack}, {3, kBlue}, {4, kRed}, {6, kBlack}, {9, kBlue}}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed);
        TSelectText(t, s.caret, s.caret);
        DColor c = s.colour;
        TSetColors(t, &c, nullptr, 0);  // the typing style only
        EXPECT_EQ((*t)->style.colour, s.colour);
        ASSERT_EQ(TInsert(t, s.typed, 1), mgNoErr);
        EXPECT_EQ(RunsOf(t), s.runs);
        ExpectInvariants(t);
    }
    EXPECT_EQ(Text(t), "AabBcdefDC");

    // A single-style text typed into in another style gets its runs.
    TH plain = Make("plain", kTextEditBlink);
    TSelectText(plain, 5, 5);
    DColor red = kRed;
    TSetColors(plain, &red, nullptr, 0);
    EXPECT_EQ(RunsOf(plain), (std::vector<R>{{0, kBlack}}));  // the text keeps its colour
    ASSERT_EQ(TInsert(plain, "!", 1), mgNoErr);
    EXPECT_EQ(RunsOf(plain), (std::vector<R>{{0, kBlack}, {5, kRed}}));
    ExpectInvariants(plain);
}

TEST_F(Runs, DeletingAcrossRunsKeepsTheStyleOfWhatFollows) {
    struct Case {
        int32 start, end;
        const char *text;
        std::vector<R> runs;
        DColor typing;
    } cases[] = {
        {3, 5, "abcf", {{0, kBlack}, {2, kRed}, {3, kBlack}}, kRed},
        {1, 3, "adef", {{0, kBlack}, {1, kRed}, {2, kBlack}}, kBlack},
        {1, 5, "af", {}, kBlack},  // the red run is gone, the two blacks merge
        {2, 4, "abef", {}, kBlack},
        {0, 4, "ef", {}, kBlack},
        {0, 6, "", {}, kBlack},  // all text: no runs
        // The caret after the red run continues it.
        {4, 6, "abcd", {{0, kBlack}, {2, kRed}}, kRed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TH t = Striped();
        TSelectText(t, c.start, c.end);
        TCut(t, nullptr, 0);
        EXPECT_EQ(Text(t), c.text);
        EXPECT_EQ(RunsOf(t), c.runs);
        EXPECT_EQ((*t)->style.colour, c.typing);
        ExpectInvariants(t);
    }
}

TEST_F(Runs, ColourChangesOfASelectionSplitAndMergeRuns) {
    TH t = Make("abcdef", kTextEditBlink);
    DColor red = kRed, black = kBlack, blue = kBlue;
    TSelectText(t, 2, 4);
    TSetColors(t, &red, nullptr, 0);
    EXPECT_EQ(RunsOf(t), (std::vector<R>{{0, kBlack}, {2, kRed}, {4, kBlack}}));
    TSelectText(t, 3, 6);
    TSetColors(t, &blue, nullptr, 0);
    EXPECT_EQ(RunsOf(t), (std::vector<R>{{0, kBlack}, {2, kRed}, {3, kBlue}}));
    ExpectInvariants(t);
    TSelectText(t, 0, 6);
    TSetColors(t, &black, nullptr, 0);
    EXPECT_TRUE(RunsOf(t).empty());  // all one colour again
    EXPECT_EQ((*t)->style.colour, kBlack);
    // Back to the old colour merges the three runs into none.
    TSelectText(t, 1, 5);
    TSetColors(t, &red, nullptr, 0);
    EXPECT_EQ(RunsOf(t).size(), 3u);
    TSetColors(t, &black, nullptr, 0);
    EXPECT_TRUE(RunsOf(t).empty());
    // The whole of a single-style text changes its typing style only.
    TSelectText(t, 0, 6);
    TSetColors(t, &blue, nullptr, 0);
    EXPECT_TRUE(RunsOf(t).empty());
    EXPECT_EQ((*t)->style.colour, kBlue);
    ExpectInvariants(t);
}

TEST_F(Runs, FontChangesOfASelection) {
    TH t = Make("abcdef", kTextEditBlink);
    const int32 monoRefs = RefCount(mono_);
    TSelectText(t, 1, 3);
    TSetFont(t, bold_, kFontModWeight, 0);
    std::vector<R> runs = RunsOf(t);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (R{0, kBlack}));
    EXPECT_EQ(runs[2], (R{3, kBlack}));
    int16 weight = 0;
    TGetFontInfo(runs[1].font, nullptr, nullptr, nullptr, &weight);
    EXPECT_EQ(weight, kFontWeightBold);
    EXPECT_EQ(TFontCompare((*t)->style.font, bold_, kFontModAll), 0);  // the typing style follows
    ExpectInvariants(t);

    // Italic toggled over 2 ... 5: the runs inside get it.
    const int32 toggle = kFontModStyleAdd | kFontModToggle;
    TSelectText(t, 2, 5);
    TSetFont(t, italic_, toggle, 0);
    auto styleAt = [&](int32 offset) {
        int16 style = 0;
        FontId f;
        int32 n = TGetNumFonts(t), s, e;
        for (int32 i = 0; i < n; i++) {
            TGetIthFontRun(t, i, &f, nullptr, &s, &e);
            if (offset >= s && offset < e) TGetFontInfo(f, nullptr, nullptr, &style, nullptr);
        }
        return style & kFontStyleItalic;
    };
    EXPECT_EQ(styleAt(1), 0);
    EXPECT_EQ(styleAt(2), kFontStyleItalic);
    EXPECT_EQ(styleAt(4), kFontStyleItalic);
    EXPECT_EQ(styleAt(5), 0);
    ExpectInvariants(t);
    // Toggled again over 3 ... 5, where every run has it: it goes.
    TSelectText(t, 3, 5);
    TSetFont(t, italic_, toggle, 0);
    EXPECT_EQ(styleAt(2), kFontStyleItalic);
    EXPECT_EQ(styleAt(3), 0);
    EXPECT_EQ(styleAt(4), 0);
    // Over 1 ... 4, where only 2 has it: every run gets it.
    TSelectText(t, 1, 4);
    TSetFont(t, italic_, toggle, 0);
    for (int32 i : {1, 2, 3}) EXPECT_EQ(styleAt(i), kFontStyleItalic) << i;
    ExpectInvariants(t);

    // Everything back to the base font: one style, and every reference the
    // runs took is returned.
    TSelectText(t, 0, 6);
    TSetFont(t, mono_, kFontModAll, 0);
    EXPECT_EQ(TGetNumFonts(t), 0);
    EXPECT_EQ(RefCount(mono_), monoRefs);
    ExpectInvariants(t);
}

TEST_F(Runs, TheRunQueriesAndTheTypingFont) {
    TH t = Striped();
    EXPECT_EQ(TGetNumFonts(t), 3);
    struct Case {
        int32 n;
        DColor colour;
        int32 start, end;
    } cases[] = {{-5, kBlack, 0, 2}, {0, kBlack, 0, 2}, {1, kRed, 2, 4}, {2, kBlack, 4, 6}, {9, kBlack, 4, 6}};
    for (const Case &c : cases) {
        FontId f = -1;
        DColor colour = -1;
        int32 s = -1, e = -1;
        TGetIthFontRun(t, c.n, &f, &colour, &s, &e);
        EXPECT_EQ(colour, c.colour) << c.n;
        EXPECT_EQ(s, c.start) << c.n;
        EXPECT_EQ(e, c.end) << c.n;
        EXPECT_EQ(TFontCompare(f, mono_, kFontModAll), 0);
    }
    TGetIthFontRun(t, 0, nullptr, nullptr, nullptr, nullptr);
    TH plain = Make("plain", 0);
    EXPECT_EQ(TGetNumFonts(plain), 0);
    FontId f;
    DColor colour;
    int32 s, e;
    TGetIthFontRun(plain, 3, &f, &colour, &s, &e);
    EXPECT_EQ(f, mono_);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 5);
    const int32 refs = RefCount(mono_);
    FontId got = TGetFont(plain);
    EXPECT_EQ(got, mono_);
    EXPECT_EQ(RefCount(mono_), refs + 1);
    TDisposeFont(got);
}

TEST_F(Runs, CopyAndPasteCarryTheRuns) {
    TH src = Striped();
    TH clip = Make("old clip text", 0);
    // From the middle of the red run: one run at 0, which becomes the clip's
    // typing style.
    TSelectText(src, 2, 3);
    TCopy(src, clip);
    EXPECT_EQ(Text(clip), "c");
    EXPECT_TRUE(RunsOf(clip).empty());
    EXPECT_EQ((*clip)->style.colour, kRed);
    EXPECT_EQ((*clip)->selStart, 1);

    // Across runs: the starts move down by the selection's start.
    TSelectText(src, 1, 5);
    TCopy(src, clip);
    EXPECT_EQ(Text(clip), "bcde");
    EXPECT_EQ(RunsOf(clip), (std::vector<R>{{0, kBlack}, {1, kRed}, {3, kBlack}}));
    ExpectInvariants(clip);

    // Pasted into a single-style text, replacing its selection.
    struct Case {
        int32 start, end;
        const char *text;
        std::vector<R> runs;
    } cases[] = {
        {2, 2, "xybcdezz", {{0, kBlack}, {3, kRed}, {5, kBlack}}},
        {0, 4, "bcde", {{0, kBlack}, {1, kRed}, {3, kBlack}}},
        {4, 4, "xyzzbcde", {{0, kBlack}, {5, kRed}, {7, kBlack}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TH dest = Make("xyzz", kTextEditBlink);
        TSelectText(dest, c.start, c.end);
        TPaste(clip, dest, 0);
        EXPECT_EQ(Text(dest), c.text);
        EXPECT_EQ(RunsOf(dest), c.runs);
        EXPECT_EQ((*dest)->selStart, c.start + 4);
        EXPECT_EQ((*dest)->selEnd, c.start + 4);
        ExpectInvariants(dest);
    }

    // Into a blue text: the clip's black stays black.
    TH blue = Make("1234", kTextEditBlink);
    TSelectText(blue, 0, 4);
    DColor b = kBlue;
    TSetColors(blue, &b, nullptr, 0);
    TSelectText(blue, 2, 2);
    TPaste(clip, blue, 0);
    EXPECT_EQ(Text(blue), "12bcde34");
    EXPECT_EQ(RunsOf(blue),
              (std::vector<R>{{0, kBlue}, {2, kBlack}, {3, kRed}, {5, kBlack}, {6, kBlue}}));
    EXPECT_EQ((*blue)->style.colour, kBlack);  // the caret continues the pasted text
    ExpectInvariants(blue);

    // A single-style clip equal to the destination's style adds no runs.
    TSelectText(src, 0, 1);
    TCopy(src, clip);
    TH same = Make("xyz", kTextEditBlink);
    TSelectText(same, 1, 1);
    TPaste(clip, same, 0);
    EXPECT_EQ(Text(same), "xayz");
    EXPECT_TRUE(RunsOf(same).empty());
    // One in a red style makes a run of its own.
    TSelectText(src, 2, 4);
    TCopy(src, clip);
    TSelectText(same, 4, 4);
    TPaste(clip, same, 0);
    EXPECT_EQ(Text(same), "xayzcd");
    EXPECT_EQ(RunsOf(same), (std::vector<R>{{0, kBlack}, {4, kRed}}));
    ExpectInvariants(same);
    // No clip record: the selection is deleted.
    TSelectText(same, 0, 2);
    TPaste(nullptr, same, 0);
    EXPECT_EQ(Text(same), "yzcd");
    ExpectInvariants(same);
}

TEST_F(Runs, PastingRedrawsAndRestartsTheBlinkOfAnActiveRecord) {
    TH clip = Make("", 0);
    TH src = Make("!", 0);
    TSelectText(src, 0, 1);
    TCopy(src, clip);
    TH t = Make("hello", kTextEditBlink);
    TSelectText(t, 5, 5);
    TActivate(t, 0);
    Step(1000);  // the caret is off
    Hilites();
    TPaste(clip, t, 1);
    EXPECT_EQ(Text(t), "hello!");
    EXPECT_EQ(CountOf(kQBDDrawText), 1);
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{{10, 56, 21, 57}}));  // shown again at once, after the "!"
    Step(999);
    EXPECT_TRUE(Hilites().empty());
    Step(1);
    EXPECT_EQ(Hilites().size(), 1u);
}

TEST_F(Runs, HexadecimalAndPasswordDisplaysThroughClipRecords) {
    TH clip = Make("", 0);
    // A password display gives nothing away.
    TH secret = Make("secret", kTextPassword | kTextEditBlink);
    TSelectText(secret, 0, 6);
    TCopy(secret, clip);
    EXPECT_EQ(Text(clip), "");

    // A hexadecimal display gives its digits, which paste back as the
    // same bytes.
    const char bytes[] = {'A', 'B', 'C', '\x0f', '\xff'};
    Rect view = {10, 20, 60, 220};
    TH hex = Keep(TNew(&view, kTextHex | kTextKindWordWrap | kTextEditBlink, bytes, 5, mono_, kBlack, 0xFFFFFF));
    TSelectText(hex, 0, 5);
    TCopy(hex, clip);
    EXPECT_EQ(Text(clip), "4142 430F FF");
    TH back = Keep(TNew(&view, kTextHex | kTextKindWordWrap | kTextEditBlink, "", 0, mono_, kBlack, 0xFFFFFF));
    TPaste(clip, back, 0);
    EXPECT_EQ(Text(back), std::string(bytes, 5));
    EXPECT_FALSE((*back)->state & kTextStateHexPending);
    EXPECT_EQ(gBells, 0);

    // Run by run when the digits come from styled bytes.
    TSelectText(hex, 1, 2);
    DColor red = kRed;
    TSetColors(hex, &red, nullptr, 0);
    TSelectText(hex, 0, 5);
    TCopy(hex, clip);
    EXPECT_EQ(Text(clip), "41" "42" "430F FF");
    EXPECT_EQ(RunsOf(clip), (std::vector<R>{{0, kBlack}, {2, kRed}, {4, kBlack}}));
    ExpectInvariants(clip);

    struct Case {
        const char *clip;
        std::string inserted;
        bool pending;
        int bells;
    } cases[] = {
        {"4 1 a", std::string("\x41\x0a", 2), true, 0},
        {"41\t42\r\n43", "ABC", false, 0},
        {"4g", "", false, 1},
        {"-1", "", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        gBells = 0;
        TH plain = Make(c.clip, 0);
        TH dest = Keep(TNew(&view, kTextHex | kTextKindWordWrap | kTextEditBlink, "", 0, mono_, kBlack, 0xFFFFFF));
        TPaste(plain, dest, 0);
        EXPECT_EQ(Text(dest), c.inserted);
        EXPECT_EQ(((*dest)->state & kTextStateHexPending) != 0, c.pending);
        EXPECT_EQ(gBells, c.bells);
        EXPECT_EQ((*dest)->selStart, int32(c.inserted.size()));
        ExpectInvariants(dest);
    }
}

// A paste that cannot be completed leaves the destination as it was: under
// every failing allocation the paste either happens (its text at least, the
// runs may stay plain) or changes nothing, whether it grows, keeps or shrinks
// the text. A hexadecimal display offered other characters keeps its
// selection too.
TEST_F(Runs, ARefusedPasteLeavesTheTextItsRunsAndItsSelection) {
    TH src = Striped();
    TSelectText(src, 1, 5);
    TH clip = Make("", 0);
    TCopy(src, clip);  // "bcde", black, red, black
    Rect view = {10, 20, 60, 220};
    struct Case {
        int32 start, end;
        const char *text;
    } cases[] = {{3, 3, "abcbcdedef"}, {1, 2, "abcdecdef"}, {1, 5, "abcdef"}, {0, 6, "bcde"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ExpectAllocFailuresHandled(
            "TPaste",
            [&](AllocFailureRun &step) {
                TH dest = TNew(&view, kTextEditBlink, "abcdef", 6, mono_, kBlack, 0xFFFFFF);
                TSelectText(dest, 2, 4);
                DColor blue = kBlue;
                TSetColors(dest, &blue, nullptr, 0);
                TSelectText(dest, c.start, c.end);
                const std::vector<R> runs = RunsOf(dest);
                step.Arm();
                const MgErr err = TPaste(clip, dest, 0);
                step.Disarm();
                if (err == mgNoErr) {
                    EXPECT_EQ(Text(dest), c.text);
                    EXPECT_EQ((*dest)->selStart, c.start + 4);
                } else {
                    EXPECT_EQ(Text(dest), "abcdef");
                    EXPECT_EQ(RunsOf(dest), runs);
                    EXPECT_EQ((*dest)->selStart, c.start);
                    EXPECT_EQ((*dest)->selEnd, c.end);
                }
                EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(TGetText(dest))),
                          int32(sizeof(int32)) + TTextLen(dest));
                ExpectInvariants(dest);
                TDispose(dest);
                return err;
            },
            mgErrMemFull, OnAllocFailure::mayRecover);
    }

    TH hex = Keep(TNew(&view, kTextHex | kTextKindWordWrap | kTextEditBlink, "AB", 2, mono_, kBlack, 0xFFFFFF));
    TSelectText(hex, 0, 2);
    gBells = 0;
    EXPECT_EQ(TPaste(Make("4g", 0), hex, 0), mgErrArg);
    EXPECT_EQ(gBells, 1);
    EXPECT_EQ(Text(hex), "AB");
    EXPECT_EQ((*hex)->selStart, 0);
    EXPECT_EQ((*hex)->selEnd, 2);
    EXPECT_EQ(TPaste(clip, nullptr, 0), mgErrArg);
}

TEST_F(Runs, FontReferencesAreReturnedWhenRecordsGo) {
    const int32 monoRefs = RefCount(mono_), boldRefs = RefCount(bold_);
    {
        TH t = Make("styled text here", kTextEditBlink);
        TH clip = Make("", 0);
        TSelectText(t, 2, 6);
        TSetFont(t, bold_, kFontModWeight, 0);
        TSelectText(t, 4, 9);
        DColor red = kRed;
        TSetColors(t, &red, nullptr, 0);
        TSelectText(t, 1, 8);
        TCopy(t, clip);
        TSelectText(t, 12, 12);
        TPaste(clip, t, 0);
        TSelectText(t, 3, 5);
        TCut(t, clip, 0);
        ExpectInvariants(t);
        ExpectInvariants(clip);
        DisposeRecords();
    }
    EXPECT_EQ(RefCount(mono_), monoRefs);
    EXPECT_EQ(RefCount(bold_), boldRefs);
}

// Without the top-level window PRIMARY cannot be had: the system's clipboard
// refuses the copy, holds nothing, and a paste from it leaves the clip alone.
// The round trip through PRIMARY runs on a server with the selection's tests.
TEST_F(Runs, WithoutTheTopLevelWindowTheSystemsClipboardRefusesPlainText) {
    TH src = Striped();
    TH clip = Make("", 0);
    TH other = Make("kept", 0);
    TSelectText(src, 1, 5);
    TCopy(src, clip);
    EXPECT_EQ(TXClipToSystem(clip), mgErrGeneric);
    EXPECT_EQ(HaveExternalClipControl(), 0);
    EXPECT_EQ(HaveExternalClipData(), 0);
    EXPECT_EQ(TXClipFromSystem(other), mgErrGeneric);
    EXPECT_EQ(Text(other), "kept");
    EXPECT_EQ(TXClipToSystem(nullptr), mgErrArg);
    EXPECT_EQ(TXClipFromSystem(nullptr), mgErrArg);
}

}  // namespace
