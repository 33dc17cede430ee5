// The text-edit engine on fixed metrics and the stepped clock, seen through
// the highlight rectangles the recording drawable receives: the caret blink,
// activation and deactivation, suspension, the drag caret, the highlight of
// ranges and selection changes, the part test, cutting and inserting.
#include "tests/windows/textedittest.h"

using namespace edittest;

QB_PLATFORM_TESTS(occurrences);

namespace {

constexpr int32 kLineEnds = kTextKindLineEnds;
constexpr int32 kEditable = kTextEditBlink;

// The caret of a one-line record at the fixture's view: one pixel left of
// the boundary after n characters, over the line's 11 pixels.
Hilite CaretAt(int32 n, int32 line = 0) {
    int32 x = 21 + 6 * n;
    return Hilite{10 + 11 * line, x - 1, 21 + 11 * line, x};
}

class Edit : public EditTest {};

TEST_F(Edit, TheCaretIsDrawnAtOnceOffAfterASecondThenEveryHalfSecond) {
    TH t = Make("hello", kEditable);
    TSelectText(t, 2, 2);
    TActivate(t, 0);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(2)});
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    EXPECT_EQ(TXBlinkingText(), t);

    Step(999);
    EXPECT_TRUE(Hilites().empty());
    Step(1);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(2)});
    EXPECT_FALSE((*t)->state & kTextStateHilited);
    Step(499);
    EXPECT_TRUE(Hilites().empty());
    Step(1);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(2)});
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    Step(500);
    EXPECT_EQ(Hilites().size(), 1u);

    // A key restarts the rhythm: the caret comes back at once and stays for
    // a full second.
    Step(200);
    TXRestartBlink(kTextBlinkRestart);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(2)});
    Step(500);
    EXPECT_TRUE(Hilites().empty());
    Step(500);
    EXPECT_EQ(Hilites().size(), 1u);
    EXPECT_FALSE((*t)->state & kTextStateHilited);
}

TEST_F(Edit, AFiringQueuedBeforeARestartDoesNotCutThePeriodShort) {
    TH t = Make("hello", kEditable);
    TActivate(t, 0);
    Hilites();
    // The blink is due and fired, but its handler waits for the occurrence
    // pass; a key restarts the blink meanwhile.
    ServeTimers(1000);
    TXRestartBlink(kTextBlinkRestart);
    ChkOccurrences();
    EXPECT_TRUE(Hilites().empty());
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    Step(999);
    EXPECT_TRUE(Hilites().empty());
    Step(1);
    EXPECT_EQ(Hilites().size(), 1u);
}

TEST_F(Edit, OnlyTheBlinkingEditModesBlinkAndOnlyACaret) {
    struct Case {
        int32 mode;
        int32 start, end;
        bool blinks;
    } cases[] = {
        {0x400, 1, 1, true},
        {0x500, 1, 1, true},
        {0x300, 1, 1, false},  // a steady caret
        {0x200, 1, 1, false},
        {0x400, 1, 3, false},  // a range never blinks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        TH t = Make("abcdef", c.mode);
        TSelectText(t, c.start, c.end);
        TActivate(t, 0);
        EXPECT_EQ(Hilites().size(), 1u);
        for (int i = 0; i < 6; i++) Step(500);
        EXPECT_EQ(Hilites().size(), c.blinks ? 5u : 0u);
        TDeactivate(t, 1);
        Hilites();
    }
}

TEST_F(Edit, TheBlinkRunsOnlyInTheOccurrencePass) {
    // The blink's handler runs on the occurrence pass only: without it
    // nothing is drawn, however late it is.
    TH t = Make("abc", kEditable);
    TActivate(t, 0);
    Hilites();
    gClock += 5000;
    EXPECT_TRUE(Hilites().empty());
    Step(0);
    EXPECT_EQ(Hilites().size(), 1u);
}

TEST_F(Edit, DeactivationRemovesOrKeepsTheHighlight) {
    struct Case {
        const char *name;
        int32 mode;
        int32 start, end;
        int32 redraw;
        size_t drawn;      // rectangles inverted by the deactivation
        bool hilitedAfter;
    } cases[] = {
        {"range removed", kEditable, 1, 4, 1, 1, false},
        {"caret removed", kEditable, 2, 2, 1, 1, false},
        {"range kept", kEditable | kTextKeepHilite, 1, 4, 1, 0, true},
        {"caret kept", kEditable | kTextKeepHilite, 2, 2, 1, 0, true},
        {"no redraw leaves it", kEditable, 1, 4, 0, 0, true},
        {"no redraw caret", kEditable, 2, 2, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TH t = Make("abcdef", c.mode);
        TSelectText(t, c.start, c.end);
        if (c.mode & kTextKeepHilite) {  // drawn with the text
            EXPECT_TRUE((*t)->state & kTextStateHilited);
        }
        TActivate(t, 0);
        EXPECT_TRUE((*t)->state & kTextStateHilited);
        Hilites();
        TDeactivate(t, c.redraw);
        EXPECT_EQ(Hilites().size(), c.drawn);
        EXPECT_FALSE((*t)->state & kTextStateActive);
        EXPECT_EQ(((*t)->state & kTextStateHilited) != 0, c.hilitedAfter);
        EXPECT_EQ(TXBlinkingText(), nullptr);
        // The blink is over.
        Step(1000);
        Step(500);
        EXPECT_TRUE(Hilites().empty());
        // A second deactivation does nothing.
        TDeactivate(t, 1);
        EXPECT_TRUE(Hilites().empty());
    }
}

TEST_F(Edit, ActivationAndDisposalManageTheBlinkingRecord) {
    TH a = Make("first", kEditable);
    TH b = Make("second", kEditable);
    TActivate(a, 1);
    EXPECT_EQ(CountOf(kQBDDrawText), 1);  // drawn when asked
    TActivate(a, 1);                        // already active: nothing
    EXPECT_EQ(Hilites().size(), 1u);
    // A second active record takes the blink over.
    TActivate(b, 0);
    EXPECT_EQ(TXBlinkingText(), b);
    Hilites();
    Step(1000);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(0)});
    // Disposing of the active record deactivates it first.
    made_.pop_back();
    TDispose(b);
    EXPECT_EQ(TXBlinkingText(), nullptr);
    Step(500);
    Step(500);
    EXPECT_TRUE(Hilites().empty());
}

TEST_F(Edit, SuspensionHidesTheCaretAndResumptionBringsItBack) {
    TH t = Make("hello", kEditable);
    TSelectText(t, 3, 3);
    TActivate(t, 0);
    Hilites();
    TSuspend(t);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(3)});
    EXPECT_TRUE((*t)->state & kTextStateActive);
    EXPECT_TRUE((*t)->state & kTextStateSuspended);
    EXPECT_FALSE((*t)->state & kTextStateHilited);
    Step(1000);
    Step(500);
    EXPECT_TRUE(Hilites().empty());

    TResume(t);
    EXPECT_FALSE((*t)->state & kTextStateSuspended);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(3)});
    Step(999);
    EXPECT_TRUE(Hilites().empty());
    Step(1);
    EXPECT_EQ(Hilites().size(), 1u);

    // An inactive record is not made to blink by a resumption.
    TH other = Make("x", kEditable);
    TSuspend(other);
    TResume(other);
    EXPECT_EQ(TXBlinkingText(), t);
}

TEST_F(Edit, TheDragCaretHidesTheFocusedCaretAndRestoresIt) {
    TH focus = Make("hello", kEditable);
    TSelectText(focus, 1, 1);
    TActivate(focus, 0);
    Hilites();
    Rect view2 = {100, 20, 150, 220};
    TH target = Make("some text", kEditable, view2);
    Point p = {105, int16(21 + 6 * 4 + 1)};  // just after the fourth character
    TInstallDragCaret(target, &p, nullptr);
    Hilite drag4 = {100, 21 + 24 - 1, 111, 21 + 24};
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{CaretAt(1), drag4}));
    EXPECT_EQ(TGetDragCaretOffset(), 4);
    EXPECT_FALSE((*focus)->state & kTextStateHilited);
    // The target's own selection and state are untouched.
    EXPECT_EQ((*target)->selStart, 0);
    EXPECT_FALSE((*target)->state & kTextStateHilited);
    Step(1000);
    Step(500);
    EXPECT_TRUE(Hilites().empty());

    TRecalcDragCaret(target, &p);  // the same offset: nothing
    EXPECT_TRUE(Hilites().empty());
    Point q = {105, int16(21 + 6 * 6 - 2)};  // nearer the boundary after six
    TRecalcDragCaret(target, &q);
    Hilite drag6 = {100, 21 + 36 - 1, 111, 21 + 36};
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{drag4, drag6}));
    EXPECT_EQ(TGetDragCaretOffset(), 6);

    TRemoveDragCaret();
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{drag6, CaretAt(1)}));
    EXPECT_EQ(TGetDragCaretOffset(), -1);
    EXPECT_TRUE((*focus)->state & kTextStateHilited);
    Step(999);
    EXPECT_TRUE(Hilites().empty());
    Step(1);
    EXPECT_EQ(Hilites().size(), 1u);
}

TEST_F(Edit, ADragOverTheFocusedRangeLeavesItsHighlight) {
    TH t = Make("hello world", kEditable);
    TSelectText(t, 0, 5);
    TActivate(t, 0);
    Hilites();
    Point p = {12, int16(21 + 6 * 8)};
    TInstallDragCaret(t, &p, nullptr);
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(8)});  // the range stays drawn
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    TRemoveDragCaret();
    EXPECT_EQ(Hilites(), std::vector<Hilite>{CaretAt(8)});
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    EXPECT_EQ((*t)->selEnd, 5);
}

// Lines of 11 pixels from the view top at 10; "hello\n" "world\n" "again".
TEST_F(Edit, RangesAreInvertedLineByLineInsideTheView) {
    struct Case {
        int32 start, end;
        std::vector<Hilite> rects;
    } cases[] = {
        {1, 4, {{10, 27, 21, 45}}},
        // The first line to the view's right edge, whole lines between, the
        // last from the view's left edge.
        {2, 14, {{10, 33, 21, 220}, {21, 20, 32, 220}, {32, 20, 43, 33}}},
        {2, 8, {{10, 33, 21, 220}, {21, 20, 32, 33}}},
        // A start at the destination's left edge starts at the view's.
        {0, 8, {{10, 20, 21, 220}, {21, 20, 32, 33}}},
        // A range to the start of a line ends with its one-pixel margin.
        {1, 6, {{10, 27, 21, 220}, {21, 20, 32, 21}}},
    };
    TH t = Make("hello\nworld\nagain", kLineEnds | kEditable);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " ... " << c.end);
        Hilites();
        TXHiliteRange(t, c.start, c.end);
        EXPECT_EQ(Hilites(), c.rects);
    }
    // Clipped to the view: a view three lines high shows none of a fourth.
    TH tall = Make("a\nb\nc\nd\ne", kLineEnds | kEditable, Rect{10, 20, 43, 220});
    TXHiliteRange(tall, 0, 9);
    std::vector<Hilite> rects = Hilites();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1], (Hilite{21, 20, 43, 220}));
}

TEST_F(Edit, TheHighlightUsesTheRecordsColours) {
    struct Case {
        DColor text, background;
        DColor fore, back;
    } cases[] = {
        {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF},
        {0x204080, kDColorNone, 0x204080, 0xFFFFFF},  // dark text: white behind it
        {0xF0F0F0, kDColorNone, 0xF0F0F0, 0x000000},  // light text: black
        {kDColorNone, 0x00FF00, 0xFFFFFF, 0x00FF00},
    };
    for (const Case &c : cases) {
        Rect view = {10, 20, 60, 220};
        TH t = Keep(TNew(&view, kEditable, "abc", 3, mono_, c.text, c.background));
        TSelectText(t, 0, 2);
        RecordDrawClear();
        TXToggleHilite(t);
        ASSERT_EQ(RecordedDrawCalls().size(), 1u);
        const std::vector<int64> &a = RecordedDrawCalls()[0].args;
        EXPECT_EQ(a[4], c.fore);
        EXPECT_EQ(a[5], c.back);
        EXPECT_EQ(a[6], gBlackHint);
        EXPECT_EQ(a[7], gWhiteHint);
    }
}

TEST_F(Edit, SelectionChangesInvertOnlyWhatDiffers) {
    TH t = Make("abcdefghij", kEditable);
    TSelectText(t, 2, 4);
    TActivate(t, 0);
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{{10, 33, 21, 45}}));
    // The anchor stays at 2: only 4 ... 7 is inverted.
    TXChangeSelection(t, 2, 7);
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{{10, 45, 21, 63}}));
    EXPECT_EQ((*t)->selEnd, 7);
    EXPECT_EQ((*TLinesOf(t))->h.anchorSide, 0);
    // Moving before the anchor: the shared end is 2 ... the old 7 is not.
    TXChangeSelection(t, 7, 5);
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{{10, 33, 21, 51}}));
    EXPECT_EQ((*t)->selStart, 5);
    EXPECT_EQ((*TLinesOf(t))->h.anchorSide, 1);
    EXPECT_TRUE((*t)->state & kTextStateCaretNext);
    // No shared end: the old range away, the new one in.
    TXChangeSelection(t, 1, 2);
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{{10, 51, 21, 63}, {10, 27, 21, 33}}));
    // Unchanged: nothing drawn.
    TXChangeSelection(t, 1, 2);
    EXPECT_TRUE(Hilites().empty());
    // To a caret: the range away, the caret in.
    TXChangeSelection(t, 3, 3);
    EXPECT_EQ(Hilites(), (std::vector<Hilite>{{10, 27, 21, 33}, CaretAt(3)}));
    EXPECT_TRUE((*t)->state & kTextStateHilited);
}

TEST_F(Edit, TheSelectionChangingBetweenEmptyAndNotRestartsTheBlink) {
    TH t = Make("abcdef", kEditable);
    TActivate(t, 0);
    Step(1000);  // the caret is off
    Hilites();
    TSelectText(t, 1, 3);  // a range: the blink stops, the highlight is drawn
    EXPECT_EQ(Hilites().size(), 1u);
    Step(2000);
    EXPECT_TRUE(Hilites().empty());
    TSelectText(t, 2, 2);
    Step(999);
    Step(1);
    EXPECT_EQ(Hilites().size(), 1u);
}

TEST_F(Edit, IdleReportsThePartUnderThePoint) {
    const int32 bars = kTextVScroll | kTextHScroll;
    TH edit = Make("text", kLineEnds | kEditable | bars, Rect{10, 20, 60, 220});
    TH label = Make("text", kLineEnds | bars, Rect{10, 20, 60, 220});
    TH dimmed = Make("text", kLineEnds | kTextEditDimmed, Rect{10, 20, 60, 220});
    // The view lost the bars: 10, 20, 45, 204.
    struct Case {
        TH t;
        Point p;
        int32 part;
    } cases[] = {
        {edit, {20, 100}, kTIdleEditText},
        {label, {20, 100}, kTIdleOtherText},
        {dimmed, {20, 100}, kTIdleOtherText},
        {edit, {20, 204}, kTIdleVScroll},
        {edit, {44, 219}, kTIdleVScroll},
        {edit, {45, 20}, kTIdleHScroll},
        {edit, {59, 203}, kTIdleHScroll},
        {edit, {50, 210}, kTIdleOutside},  // the corner between the bars
        {edit, {9, 100}, kTIdleOutside},
        {edit, {20, 19}, kTIdleOutside},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.v << ", " << c.p.h);
        EXPECT_EQ(TIdle(c.t, &c.p), c.part);
    }
    // A hidden record reports nothing.
    TH hidden = Make("text", kEditable | kTextVScroll | kLineEnds, Rect{10, 20, 60, 30});
    ASSERT_TRUE((*hidden)->state & kTextStateHidden);
    Point in = {20, 25};
    EXPECT_EQ(TIdle(hidden, &in), kTIdleOutside);
}

TEST_F(Edit, CutCopiesDeletesRedrawsAndRestartsTheBlink) {
    TH t = Make("hello world", kEditable);
    TH clip = Make("", 0);
    TSelectText(t, 5, 11);
    TActivate(t, 0);
    Recalc(t);
    Step(300);
    RecordDrawClear();
    (*t)->state |= kTextStateHexPending | kTextStateWordDrag;
    TCut(t, clip, 1);
    EXPECT_EQ(Text(t), "hello");
    EXPECT_EQ(Text(clip), " world");
    EXPECT_EQ((*t)->selStart, 5);
    EXPECT_EQ((*t)->selEnd, 5);
    EXPECT_FALSE((*t)->state & (kTextStateHexPending | kTextStateWordDrag));
    EXPECT_EQ(CountOf(kQBDDrawText), 1);
    // The range was drawn, so the restart draws nothing now; the caret
    // toggles a second later.
    EXPECT_EQ(Hilites().size(), 0u);
    Step(999);
    EXPECT_TRUE(Hilites().empty());
    Step(1);
    EXPECT_EQ(Hilites().size(), 1u);
    // Without a clip record the selection is only deleted.
    TSelectText(t, 0, 1);
    TCut(t, nullptr, 0);
    EXPECT_EQ(Text(t), "ello");
}

TEST_F(Edit, InsertReplacesTheSelectionWithoutDrawing) {
    TH t = Make("hello world", kEditable);
    Recalc(t);
    (*TLinesOf(t))->h.goalColumn = 40;
    (*t)->state |= kTextStateHexPending | kTextStateWordDrag;
    TSelectText(t, 6, 11);
    RecordDrawClear();
    EXPECT_EQ(TInsert(t, "there", 5), mgNoErr);
    EXPECT_EQ(Text(t), "hello there");
    EXPECT_EQ((*t)->selStart, 11);
    EXPECT_EQ((*t)->selEnd, 11);
    EXPECT_EQ((*TLinesOf(t))->h.goalColumn, kTextNoGoalColumn);
    EXPECT_FALSE((*t)->state & (kTextStateHexPending | kTextStateWordDrag));
    EXPECT_TRUE(RecordedDrawCalls().empty());
    TSelectText(t, 0, 0);
    EXPECT_EQ(TInsert(t, ">", 1), mgNoErr);
    EXPECT_EQ(Text(t), ">hello there");
    EXPECT_EQ(TInsert(t, nullptr, 3), mgErrArg);
    EXPECT_EQ(Text(t), ">hello there");
}

}  // namespace

// A record left active while no window is the port (one disposed after its
// window went) has nothing on show to invalidate: its disposal is quiet.
TEST_F(Edit, AnActiveRecordDisposedWithNoWindowCurrentInvalidatesNothing) {
    WindHandle saved = gCurWind;
    gCurWind = nullptr;
    Rect view = {10, 20, 60, 220};
    TH t = TNew(&view, kEditable, "abc", 3, mono_, 0x000000, kDColorNone);
    ASSERT_NE(t, nullptr);
    TActivate(t, 0);
    EXPECT_EQ(AssertionsOf([t] { TDispose(t); }), "");
    gCurWind = saved;
}
