// Keys and mouse selection of text records on fixed metrics (Courier 10:
// 6 pixels a character, lines of 11 pixels): key sequences as tables of
// cases (moves with and without Shift, the goal column, deletion, typing,
// hexadecimal entry, paging), the word a double click selects, and clicks,
// drags, word drags and Shift clicks fed to the tracker as track events.
#include "tests/windows/textedittest.h"

#include "windows/keys.h"
#include "windows/textkeys.h"

#include "tests/windows/quietdoor.h"

using namespace edittest;

// Table-driven checks: a row builds a fresh record, sets its selection, feeds it input one item at
// a time, then reads the outcome back from the record itself. Keys go through Press to TKey; mouse
// input goes through TTrackSetup for the press and then TTrackOneEvent for the moves, so a drag
// needs a setup that returned kTTrackContinue. Results are compared as text, selection start and
// end, and the anchor side, which tells two equal ranges apart by the end that moves. The Track
// fixture derives from Keys and so shares its readers. Other tests count recorded draw calls or
// step the clock to check redrawing and blinking.
QB_PLATFORM_TESTS(occurrences);

namespace {

// kTextEditBlink is what makes a record selectable by mouse here: PartCodesBeforeSelecting builds
// one with kTextKindLineEnds alone and the tracker refuses it.
constexpr int32 kEditable = kTextEditBlink | kTextKindLineEnds;


// A key of a sequence: the virtual key, its character and whether Shift is
// held.
struct K {
    // Only vkey has no default, so a table can write {vkLeft} for an unshifted key whose character
    // is 0.
    int32 vkey;
    int32 ch = 0;
    bool shift = false;
};
// The cast through uint8 keeps a character above 127 from turning into a negative ch where char is
// signed.
K Ch(char c) { return K{vkAscii, uint8(c)}; }
K Sh(int32 vkey) { return K{vkey, 0, true}; }

class Keys : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
    }
    void TearDown() override {
        EditTest::TearDown();
    }
    // The keys go to one record in order, so state carried from key to key, such as the goal
    // column or a half-entered hexadecimal byte, is exercised too. The final argument 1 asks for
    // redrawing, and TKey must hand back the same record for each key.
    void Press(TH t, const std::vector<K> &keys) {
        for (const K &k : keys) EXPECT_EQ(TKey(t, k.vkey, k.ch, k.shift ? uint32(kWModShift) : 0u, 1), t);
    }
    static std::pair<int32, int32> Sel(TH t) { return {(*t)->selStart, (*t)->selEnd}; }
    // The side is kept in the header of the line table, not beside selStart and selEnd. It is 1
    // when the start is the moving end and 0 otherwise, a caret included.
    static int32 Side(TH t) { return (*TLinesOf(t))->h.anchorSide; }

    QuietXDoor quiet_;
};

// Offsets count line ends. In the three-downs row the lines start at 0, 7, 10 and 19: from column
// 4 the caret goes to 9 (the end of "ab"), then 14, then 23, so the short line did not replace the
// goal column. With a Left in between, 9 becomes 8, which is column 1, and the next Down lands on
// 10 + 1 = 11.
TEST_F(Keys, SequencesMoveSelectDeleteAndType) {
    struct Case {
        const char *name;
        std::string text;
        int32 start, end;        // the selection before the keys
        std::vector<K> keys;
        std::string want;
        int32 wantStart, wantEnd;
        int32 wantSide;          // 1: the selection's start is its moving end
    } cases[] = {
        {"left and right move a caret", "abcdef", 3, 3, {{vkLeft}, {vkLeft}, {vkRight}}, "abcdef", 2, 2, 0},
        {"left at the start stays", "abc", 0, 0, {{vkLeft}}, "abc", 0, 0, 0},
        {"right at the end stays", "abc", 3, 3, {{vkRight}}, "abc", 3, 3, 0},
        {"left collapses a range to its start", "abcdef", 1, 4, {{vkLeft}}, "abcdef", 1, 1, 0},
        {"right collapses a range to its end", "abcdef", 1, 4, {{vkRight}}, "abcdef", 4, 4, 0},
        {"shift+left past the anchor swaps the ends", "abcdef", 3, 3,
         {Sh(vkRight), Sh(vkLeft), Sh(vkLeft), Sh(vkLeft)}, "abcdef", 1, 3, 1},
        {"shift+right from a start-moving range shrinks it", "abcdef", 3, 3,
         {Sh(vkLeft), Sh(vkLeft), Sh(vkRight)}, "abcdef", 2, 3, 1},
        {"home and end move the caret", "ab\ncd", 4, 4, {{vkHome}}, "ab\ncd", 0, 0, 0},
        {"end", "ab\ncd", 1, 1, {{vkEnd}}, "ab\ncd", 5, 5, 0},
        {"shift+home selects to the start", "abcdef", 2, 4, {Sh(vkHome)}, "abcdef", 0, 2, 1},
        {"shift+end selects to the end", "abcdef", 2, 4, {Sh(vkEnd)}, "abcdef", 2, 6, 0},
        {"typing inserts at the caret", "abc", 1, 1, {Ch('x'), Ch('y')}, "axybc", 3, 3, 0},
        {"typing replaces the selection", "abcdef", 1, 4, {Ch('Z')}, "aZef", 2, 2, 0},
        {"backspace deletes the character before", "abc", 2, 2, {Ch(8)}, "ac", 1, 1, 0},
        {"delete character likewise", "abc", 2, 2, {Ch(127)}, "ac", 1, 1, 0},
        {"backspace at the start deletes nothing", "abc", 0, 0, {Ch(8)}, "abc", 0, 0, 0},
        {"backspace deletes a selection", "abcdef", 1, 5, {Ch(8)}, "af", 1, 1, 0},
        {"delete key deletes forward", "abc", 1, 1, {{vkDelete}}, "ac", 1, 1, 0},
        {"delete key at the end deletes nothing", "abc", 3, 3, {{vkDelete}}, "abc", 3, 3, 0},
        {"delete key deletes a selection", "abcdef", 1, 3, {{vkDelete}}, "adef", 1, 1, 0},
        {"clear deletes a selection", "abcdef", 2, 4, {{vkClear}}, "abef", 2, 2, 0},
        {"clear does nothing to a caret", "abc", 1, 1, {{vkClear}}, "abc", 1, 1, 0},
        {"a two-byte key types its low byte first", "ac", 1, 1, {{vk2ByteChar, 'b' | ('B' << 8)}}, "abBc", 3, 3, 0},
        {"other keys change nothing", "abc", 1, 2, {{vkEnter}, {vkF1}, {vkHelp}}, "abc", 1, 2, 0},
        {"up from the first line goes to the start", "abc\ndef", 2, 2, {{vkUp}}, "abc\ndef", 0, 0, 0},
        {"down from the last line goes to the end", "abc\ndef", 5, 5, {{vkDown}}, "abc\ndef", 7, 7, 0},
        {"down keeps the column", "abc\ndef", 2, 2, {{vkDown}}, "abc\ndef", 6, 6, 0},
        {"up collapses a range to its start", "abc\ndefgh", 5, 8, {{vkUp}}, "abc\ndefgh", 1, 1, 0},
        {"shift+down extends the moving end", "abc\ndef", 1, 1, {Sh(vkDown)}, "abc\ndef", 1, 5, 0},
        {"shift+up past the anchor swaps the ends", "abc\ndef\nghi", 5, 6, {Sh(vkUp)}, "abc\ndef\nghi", 2, 5, 1},
        {"three downs keep the first column where lines are long enough", "abcdef\nab\nabcdefgh\nabcdef", 4, 4,
         {{vkDown}, {vkDown}, {vkDown}}, "abcdef\nab\nabcdefgh\nabcdef", 23, 23, 0},
        {"down stops at the end of a short line", "abcdef\nab\nabcdefgh\nabcdef", 4, 4,
         {{vkDown}}, "abcdef\nab\nabcdefgh\nabcdef", 9, 9, 0},
        {"a horizontal move forgets the column", "abcdef\nab\nabcdefgh", 4, 4,
         {{vkDown}, {vkLeft}, {vkDown}}, "abcdef\nab\nabcdefgh", 11, 11, 0},
        {"home forgets the column", "abcdef\nabcdef\nabcdef", 4, 4,
         {{vkDown}, {vkHome}, {vkDown}}, "abcdef\nabcdef\nabcdef", 7, 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TH t = Make(c.text, kEditable);
        TActivate(t, 0);
        // TSelectText leaves the end as the moving one, which the Shift rows rely on: Shift+Home
        // on 2..4 moves 4 to 0 and keeps 2 as the anchor.
        TSelectText(t, c.start, c.end);
        Press(t, c.keys);
        EXPECT_EQ(Text(t), c.want);
        EXPECT_EQ(Sel(t), std::make_pair(c.wantStart, c.wantEnd));
        EXPECT_EQ(Side(t), c.wantSide);
        // Keys with nothing to do, such as backspace at offset 0 or Right at the text's end, must
        // stay silent as well.
        EXPECT_EQ(gBells, 0);
        TDeactivate(t, 0);
    }
}

// The first digit is stored at once as a byte of its own and the second shifts it up: '4' gives
// 0x04, then '1' gives 0x41. Moving the caret away and back ends the pairing, so the same digits
// then give the two bytes 0x04 and 0x01.
TEST_F(Keys, HexadecimalEntryTakesTwoDigitsToAByteAndRingsForOthers) {
    Display *savedDisplay = gDisplay;
    int fakeDisplay = 0;
    // The pointer refers to a plain int, so it may be compared with null or passed on but never
    // used as a real display.
    gDisplay = reinterpret_cast<Display *>(&fakeDisplay);  // for the bell only
    struct Case {
        const char *name;
        std::vector<K> keys;
        // A hexadecimal escape in a literal runs on for as long as hexadecimal digits follow; the
        // closing 'y' is not one, so it ends the escape.
        std::string want;
        int32 bells;
    } cases[] = {
        {"4 then 1 make one byte", {Ch('4'), Ch('1')}, std::string("x\x41y"), 0},
        {"upper and lower case digits", {Ch('a'), Ch('F')}, std::string("x\xafy"), 0},
        {"a third digit starts a new byte", {Ch('4'), Ch('1'), Ch('7')}, std::string("x\x41\x07y"), 0},
        {"g rings and changes nothing", {Ch('g')}, std::string("xy"), 1},
        {"a move between digits ends the byte", {Ch('4'), {vkLeft}, {vkRight}, Ch('1')},
         std::string("x\x04\x01y"), 0},
        {"backspace after one digit removes it", {Ch('4'), Ch(8)}, std::string("xy"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The count is compared row by row, so a ring from the row before must not carry over.
        gBells = 0;
        TH t = Make("xy", kEditable | kTextHex);
        TSelectText(t, 1, 1);
        Press(t, c.keys);
        EXPECT_EQ(Text(t), c.want);
        EXPECT_EQ(gBells, c.bells);
    }
    // The checks in the loop are EXPECTs, which do not leave the function, so a failing row still
    // reaches this restore and later tests do not inherit the fake pointer.
    gDisplay = savedDisplay;
}

TEST_F(Keys, EditsRedrawAndTheMovingEndIsScrolledIntoView) {
    // Ten lines of 11 pixels in a view of 33: three show.
    std::string text;
    // Six bytes a line, line end included, so line n starts at offset 6n and five Downs from 0
    // reach 30.
    for (int i = 0; i < 10; ++i) text += "line" + std::to_string(i) + "\n";
    TH t = Make(text, kEditable, Rect{10, 20, 43, 220});
    TActivate(t, 0);
    TSelectText(t, 0, 0);
    RecordDrawClear();
    for (int i = 0; i < 5; ++i) TKey(t, vkDown, 0, 0, 1);
    EXPECT_EQ((*t)->selStart, 30);
    int32 top = 0;
    TGetTopLine(t, &top);
    EXPECT_EQ(top, 3);  // line 5 is the view's last
    EXPECT_EQ(CountOf(kQBDDrawText), 3);  // three scrolls, no edit

    RecordDrawClear();
    TKey(t, vkAscii, 'z', 0, 1);
    EXPECT_EQ(CountOf(kQBDDrawText), 1);
    RecordDrawClear();
    // With a last argument of 0 the key is handled without any text being drawn, where the same
    // key with 1 drew once.
    TKey(t, vkAscii, 'z', 0, 0);
    EXPECT_EQ(CountOf(kQBDDrawText), 0);

    // Paging scrolls a page and leaves the selection.
    TSelectText(t, 3, 3);
    TKey(t, vkPageDown, 0, 0, 1);
    EXPECT_EQ((*t)->selStart, 3);
    TGetTopLine(t, &top);
    EXPECT_GT(top, 3);
    for (int i = 0; i < 4; ++i) TKey(t, vkPageUp, 0, 0, 1);
    TGetTopLine(t, &top);
    EXPECT_EQ(top, 0);
    EXPECT_EQ((*t)->selStart, 3);
}

TEST_F(Keys, AKeyRestartsTheBlinkWithTheCaretShown) {
    TH t = Make("abc", kEditable);
    TActivate(t, 0);
    Step(1000);  // the caret blinks off
    EXPECT_FALSE((*t)->state & kTextStateHilited);
    Hilites();
    TKey(t, vkRight, 0, 0, 1);
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    // The caret shown by the key lasts a full interval: still on after 999, off at 1000.
    Step(999);
    EXPECT_TRUE((*t)->state & kTextStateHilited);
    Step(1);
    EXPECT_FALSE((*t)->state & kTextStateHilited);
}

// ---- Words ----

TEST_F(Keys, TheWordOfADoubleClick) {
    struct Case {
        const char *name;
        std::string text;
        int32 mode;
        int32 offset;
        // The end is exclusive. For "x = -12.5e+3;" the range 4..12 runs from the minus sign to
        // the 3 and leaves out the semicolon. In the hexadecimal row offset 4 lies between two
        // groups of two bytes, and the group before it, 2..4, is chosen.
        int32 start, end;
    } cases[] = {
        {"a signed number with point and exponent", "x = -12.5e+3;", 0, 7, 4, 12},
        {"the number from its sign", "x = -12.5e+3;", 0, 5, 4, 12},
        {"a name of letters, digits and underscores", "call my_var2 now", 0, 8, 5, 12},
        {"digits followed by a letter are a name", "12ab cd", 0, 1, 0, 4},
        {"a point then digits is a number", "v .5 w", 0, 3, 2, 4},
        {"a blank is the single character at the offset", "ab  cd", 0, 3, 3, 4},
        {"at the text end the last character", "ab+", 0, 3, 2, 3},
        {"at offset 0 the first character counts", "abc def", 0, 0, 0, 3},
        {"past the end the last word", "abc def", 0, 7, 4, 7},
        {"a password display selects the line", "secret\nword", kTextPassword, 3, 0, 6},
        {"a hexadecimal display selects two bytes", "abcdef", kTextHex, 4, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TH t = Make(c.text, kEditable | c.mode);
        // Neither -1 is a valid offset, so a result that TXWordAt fails to write shows up as a
        // mismatch.
        int32 s = -1, e = -1;
        TXWordAt(t, c.offset, &s, &e);
        EXPECT_EQ(std::make_pair(s, e), std::make_pair(c.start, c.end));
    }
    TH empty = Make("", kEditable);
    int32 s = -1, e = -1;
    // An empty text has no character to pick; the call returns 0 but must still set both ends to
    // 0.
    EXPECT_EQ(TXWordAt(empty, 0, &s, &e), 0);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 0));
}

// ---- Tracking, fed event by event ----

class Track : public Keys {
protected:
    // The local point of the boundary after character n of line 0 (the
    // fixture's view: left 20, destination left 21).
    static Point At(int32 n, int32 line = 0) { return Point{int16(14 + 11 * line), int16(21 + 6 * n)}; }
    // The fields not set here are zero. The position travels as one packed word, vertical part
    // first in the call.
    static WEvent Ev(int32 what, Point p) {
        WEvent ev{};
        ev.what = what;
        ev.where = WEventPointWord(p.v, p.h);
        return ev;
    }
    // Moves only, with no button release, and each must report that tracking goes on, even one
    // that leaves the selection as it was.
    void Drag(TH t, std::vector<Point> points) {
        for (Point p : points) {
            WEvent ev = Ev(weMouseMove, p);
            EXPECT_EQ(TTrackOneEvent(t, nullptr, &ev), kTTrackContinue);
        }
    }
};

TEST_F(Track, PartCodesBeforeSelecting) {
    TH t = Make("abc", kEditable);
    Point outside{5, 5};
    EXPECT_EQ(TTrackSetup(t, &outside, 0), kTTrackOutside);
    TH label = Make("abc", kTextKindLineEnds);
    Point in = At(1);
    EXPECT_EQ(TTrackSetup(label, &in, 0), kTTrackNotSelectable);
    TH dimmed = Make("abc", kTextKindLineEnds | kTextEditDimmed);
    EXPECT_EQ(TTrackSetup(dimmed, &in, 0), kTTrackNotSelectable);
    // The view is a single pixel, so the point At(1), at 14 down and 27 across, falls outside it.
    TH hidden = Make("abc", kEditable, Rect{10, 20, 11, 21});
    EXPECT_EQ(TTrackSetup(hidden, &in, 0), kTTrackOutside);
    // A refused press must not activate the record as a side effect.
    EXPECT_FALSE((*label)->state & kTextStateActive);
}

// In "one two three\nfour" the words lie at 0..3, 4..7, 8..13 and 14..18. A word drag joins the
// word pressed with the word under the pointer: a press at 5 and a move to 9 give 4..13. Moving
// back to 6 shrinks the range to 4..7, but never below the first word.
TEST_F(Track, ClicksAndDragsSelect) {
    struct Case {
        const char *name;
        int32 flags;
        Point press;
        std::vector<Point> drag;
        int32 start, end;
        int32 side;
    } cases[] = {
        {"a click places the caret", 0, At(2), {}, 2, 2, 0},
        {"a drag forward", 0, At(2), {At(3), At(5)}, 2, 5, 0},
        {"a drag backward", 0, At(5), {At(4), At(1)}, 1, 5, 1},
        {"a drag back over the anchor", 0, At(3), {At(6), At(1)}, 1, 3, 1},
        {"a drag to the next line", 0, At(2), {At(1, 1)}, 2, 15, 0},
        {"a double click selects the word", kTTrackWords, At(5), {}, 4, 7, 0},
        {"a word drag forward takes whole words", kTTrackWords, At(5), {At(9)}, 4, 13, 0},
        {"a word drag backward takes whole words", kTTrackWords, At(9), {At(5), At(1)}, 0, 13, 1},
        {"a word drag back inside the first word keeps it", kTTrackWords, At(5), {At(10), At(6)}, 4, 7, 0},
        {"everything", kTTrackAll, At(5), {}, 0, 18, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TH t = Make("one two three\nfour", kEditable);
        Point press = c.press;
        ASSERT_EQ(TTrackSetup(t, &press, c.flags), kTTrackContinue);
        // No TActivate comes before this; the accepted press itself makes the record active.
        EXPECT_TRUE((*t)->state & kTextStateActive);
        Drag(t, c.drag);
        EXPECT_EQ(std::make_pair((*t)->selStart, (*t)->selEnd), std::make_pair(c.start, c.end));
        EXPECT_EQ(Side(t), c.side);
        EXPECT_TRUE((*t)->state & kTextStateHilited);
        TDeactivate(t, 0);
    }
}

TEST_F(Track, AShiftClickExtendsFromTheAnchor) {
    TH t = Make("one two three", kEditable);
    Point p = At(4);
    ASSERT_EQ(TTrackSetup(t, &p, 0), kTTrackContinue);
    Drag(t, {At(6)});
    Point q = At(10);
    // A new setup with kTTrackExtend keeps the anchor 4 left by the first press, not the drag's
    // end at 6. The click at 10 gives 4..10; the one at 1 crosses the anchor and gives 1..4, with
    // the start as the moving end.
    ASSERT_EQ(TTrackSetup(t, &q, kTTrackExtend), kTTrackContinue);
    EXPECT_EQ(std::make_pair((*t)->selStart, (*t)->selEnd), std::make_pair(4, 10));
    Point r = At(1);
    ASSERT_EQ(TTrackSetup(t, &r, kTTrackExtend), kTTrackContinue);
    EXPECT_EQ(std::make_pair((*t)->selStart, (*t)->selEnd), std::make_pair(1, 4));
    EXPECT_EQ(Side(t), 1);

    // On an inactive record the Shift is ignored: the click places a caret.
    TDeactivate(t, 0);
    Point s = At(8);
    ASSERT_EQ(TTrackSetup(t, &s, kTTrackExtend), kTTrackContinue);
    EXPECT_EQ(std::make_pair((*t)->selStart, (*t)->selEnd), std::make_pair(8, 8));
}

TEST_F(Track, TheHighlightOnScreenFollowsTheDrag) {
    // The highlight is drawn by inversion: the columns of line 0 inverted an
    // odd number of times since activation are what the screen shows.
    TH t = Make("one two three", kEditable);
    RecordDrawClear();
    TActivate(t, 0);
    Point p = At(2);
    ASSERT_EQ(TTrackSetup(t, &p, 0), kTTrackContinue);
    Drag(t, {At(4), At(6), At(5), At(1), At(3)});
    std::vector<int> inverted(300, 0);
    for (const Hilite &h : Hilites()) {
        EXPECT_EQ(std::make_pair(h.top, h.bottom), std::make_pair(10, 21));
        // Inverting twice restores a pixel, so only the parity of each column matters. The vector
        // is indexed unchecked, so the rectangles have to lie within columns 0 to 299.
        for (int x = h.left; x < h.right; ++x) inverted[size_t(x)] ^= 1;
    }
    // The drag ends at character 3 with the anchor at 2, so the columns are 21 + 6 * 2 = 33 up to,
    // but not including, 21 + 6 * 3 = 39. A caret or an earlier stretch left inverted elsewhere
    // fails too.
    for (int x = 0; x < 300; ++x) EXPECT_EQ(inverted[size_t(x)], x >= 33 && x < 39) << "column " << x;
}

}  // namespace
