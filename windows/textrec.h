// Text records: the system's one kind of text object (labels, string
// controls, list items, dialog texts and menus hold them). The record, its
// creation, copying, scaling, disposal, rectangles, modes, colours, text and
// selection, the stored form read from VI resources, the layout into a line
// table and the conversion between offsets and points, with scrolling. The
// edit engine, the font runs and the clip records build on these routines.
// User-interface thread only.
#pragma once

#include <cstddef>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "platform/qbrsrc.h"
#include "windows/fontmgr.h"

// ---- The record ----

// A style: where it starts, its font (one reference held by the record) and
// its text colour. The typing style's start is 0.
struct TextRun {
    int32 start;
    FontId font;
    DColor colour;
};
static_assert(sizeof(TextRun) == 12);

// The head of a text record, in its DS handle (TH); runCount runs follow it.
struct TextRec {
    int32 state;          // kTextState* bits
    int32 mode;           // kText* mode bits
    HandleSlot text;      // AZ handle {int32 length, bytes}; no terminator
    Rect view;            // scroll bars excluded
    Rect32 dest;          // where the laid-out text lies
    HandleSlot lines;     // the line table (TextLines); null until laid out
    DColor background;    // kDColorNone: transparent
    int32 selStart;       // a scaled copy: the scaled vertical bar's width
    int32 selEnd;         // a scaled copy: the scaled horizontal bar's height
    int32 reserved;
    int32 runCount;       // 0: the whole text is in the typing style
    TextRun style;        // the typing style
    TextRun runs[];       // runCount of them
};
static_assert(offsetof(TextRec, text) == 8 && offsetof(TextRec, view) == 12);
static_assert(offsetof(TextRec, dest) == 20 && offsetof(TextRec, lines) == 36);
static_assert(offsetof(TextRec, background) == 40 && offsetof(TextRec, selStart) == 44);
static_assert(offsetof(TextRec, runCount) == 56 && offsetof(TextRec, style) == 60);
static_assert(sizeof(TextRec) == 72 && offsetof(TextRec, runs) == 72);
constexpr int32 kTextRecHead = int32(sizeof(TextRec));

// State bits.
enum : int32 {
    kTextStateHidden = 0x20,       // the view is too small: no layout, drawing or hits
    kTextStateHexPending = 0x40,   // one hexadecimal digit typed, the second awaited
    kTextStateSuspended = 0x80,    // caret hidden and blink stopped, still active
    kTextStateActive = 0x100,      // has the keyboard focus
    kTextStateAnchorNext = 0x200,  // the anchor end at a soft break shows at the next line
    kTextStateCaretNext = 0x400,   // the caret at a soft break shows at the next line's start
    kTextStateHilited = 0x800,     // the highlight or caret is on screen
    kTextStateWordDrag = 0x1000,   // a drag that began with a double click
    kTextStateScaled = 0x4000,     // a copy made by TScaleText
    kTextStateSharedText = 0x8000, // the text handle belongs to another record
};

// Mode bits (TextMode).
enum : int32 {
    kTextKindMask = 0x0f,
    kTextKindOneLine = 0,          // one line
    kTextKindCharWrap = 1,         // wrapped at the last character that fits
    kTextKindLineEnds = 2,         // broken at line ends only
    kTextKindSized = 3,            // the view sized to the text
    kTextKindWordWrap = 4,         // wrapped at word boundaries
    kTextKindBox = 8,              // a box's one line, one pixel from its left edge
    kTextJustMask = 0x30,
    kTextJustRight = 0x10,
    kTextJustCenter = 0x20,
    kTextEditMask = 0xf00,         // 0 not selectable
    kTextEditDimmed = 0x100,       // drawn grey, not selectable
    kTextEditBlink = 0x400,        // 0x400 and 0x500: editable with a blinking caret
    kTextEditBlinkToo = 0x500,
    kTextVScroll = 0x1000,
    kTextHScroll = 0x2000,
    kTextInvalOnDeactivate = 0x4000, // deactivation and scrolling redraw through update
    kTextKeepHilite = 0x8000,      // the highlight stays while inactive
    kTextNarrowBars = 0x10000,     // 8-pixel scroll bars
    kTextPassword = 0x20000,       // every character shown as "*" but line ends
    kTextHex = 0x40000,            // two hexadecimal digits per byte
    // The bits whose change sets the rectangles again (TSetMode).
    kTextRectBits = 0x30f2,
};
constexpr int32 kTextNarrowBarSize = 8;

// ---- The line table ----

// An AZ handle: the header, then count entries. Line i's top is the
// destination's top plus the heights of lines 0 ... i-1.
struct TextLinesHeader {
    int32 count;
    int32 flags;           // kTextLinesStale, kTextLinesOneWidth, kTextLinesOneFont
    int32 changeStart;     // start of the changed stretch; -1 everything
    int32 changeLength;    // its length in the new text
    int32 delta;           // new minus old length over the stretch
    int16 goalColumn;      // kTextNoGoalColumn: none
    int16 anchorSide;      // 1: the selection's start is its moving end
};
static_assert(sizeof(TextLinesHeader) == 24);

struct TextLine {
    int32 start;
    int16 ascent;
    int16 height;
    int16 width;           // pinned to kTextMaxLineWidth
    int16 trimmedWidth;    // without trailing blanks in kinds 2 and 3
};
static_assert(sizeof(TextLine) == 12);

struct TextLines {
    TextLinesHeader h;
    TextLine line[];
};
typedef TextLines **TextLinesHandle;

constexpr int32 kTextLinesStale = 1;
// The layout's own: the lines were measured in columns of one width (a
// single monospaced font, or hexadecimal digits of one width), which treats
// blanks and the last hexadecimal line apart from measured text.
constexpr int32 kTextLinesOneWidth = 0x100;
// The layout's own: the lines were measured in one font; lines of several
// fonts also count the typing font on the selection's line.
constexpr int32 kTextLinesOneFont = 0x200;
constexpr int16 kTextNoGoalColumn = 0x7fff;
constexpr int32 kTextLinesStep = 128;       // the table grows by this many lines
constexpr int32 kTextMaxLineWidth = 32767;  // wider lines are stored at this width
constexpr int32 kTextMaxBytes = 0x7ffffff0;  // the longest text a record holds

// A point of a laid-out text in 32 bits.
struct Point32 {
    int32 v;
    int32 h;
};

// Stored text records: 'TRec', the older 'TREC' with the same layout.
constexpr uint32 kTextRecType = FourCC("TRec");
constexpr uint32 kTextRecOldType = FourCC("TREC");

// ---- Services of the edit engine ----

// What the record layer asks of the edit engine (the blinking caret and
// the highlight) and of the scroll bars, registered at start-up; the
// defaults answer as an engine with no caret and a record without bars.
//   deactivate(t, redraw): takes the focus from an active record (disposal
//     of an active record). Default: the active and hilite states cleared.
//   selectionChanged(t, wasEmpty): an active record's selection changed
//     between empty and not (TSelectText): the blink restarts.
//   setTextColour(t, colour): the selection (or typing style) takes the
//     colour, as a style change does. Default: the typing colour, and the
//     colour of every run when the selection is the whole text.
//   drawScrollBars(t): draws the record's scroll bars.
#define QB_TEXT_EDIT_SERVICES(X)                           \
    X(void, deactivate, (TH t, int32 redraw))              \
    X(void, selectionChanged, (TH t, int32 wasEmpty))      \
    X(void, setTextColour, (TH t, DColor colour))          \
    X(void, drawScrollBars, (TH t))

QB_HOOK_STRUCT(TextEditServices, QB_TEXT_EDIT_SERVICES);
QB_HOOK_DECLARE(TextEditServices, TextEdit);

extern "C" {
// ---- Records ----

// A new record with the text (len bytes), one style (font, textColour) and
// the background. Kinds 0 and 3 lose the scroll-bar bits. An invalid font
// becomes the application font (kTextStatusBadFont).
// Returns: the record; null when memory is short (nothing left behind).
TH TNew(const Rect *view, int32 mode, const char *text, int32 len, FontId font, DColor textColour,
        DColor background);
// Frees the line table, the text (unless shared), the font references and
// the record; an active record is deactivated first (with a debug line).
void TDispose(TH t);
// An inactive copy without line table, sharing t's text when share is not
// null (kTextStateSharedText), else with a copy of it. Font references are
// added. Returns: the copy; null when memory is short.
TH TDuplicate(TH t, void *share);
// A copy for printing mapped from the frame from to the frame to, with its
// fonts scaled (kTextStateScaled; selStart and selEnd hold the scaled
// scroll-bar sizes). Returns: the copy; null when the copy fails.
TH TScaleText(TH t, const Rect *from, const Rect *to);

// The outer rectangle (view and scroll bars) and the destination; either
// output may be null. Asking for the destination, or any call on a kind-3
// record, brings the layout up to date first.
void TGetRect32(TH t, Rect *outer, Rect32 *dest);
void TGetRect(TH t, Rect *outer, Rect *dest);
// Sets view and destination from an outer rectangle; a view too small for
// the bars and 2 pixels makes the record hidden.
void TSetRect(TH t, const Rect *outer);
void TOffsetRect(TH t, Point delta);
int32 TGetMode(TH t);
void TSetMode(TH t, int32 mode, int32 redraw);
void TGetColors(TH t, DColor *text, DColor *background);
// Either pointer may be null; the text colour applies like a style change.
void TSetColors(TH t, const DColor *text, const DColor *background, int32 redraw);
// The text handle, owned by the record.
LStrHandle TGetText(TH t);
// True when every byte is a space, backspace, form feed, line feed, return
// or tab (an empty text included).
int32 TIsBlank(TH t);
// The same test on length bytes at text (null with length 0: blank).
int32 TIsBlankText(const uint8 *text, int32 length);
// Marks the whole layout out of date.
void TRecalc(TH t);
// Replaces the whole text: one style left (the first run's), the selection
// pinned, the layout marked. Nothing when the bytes are equal.
// Returns: mgNoErr; mgErrMemFull (the record unchanged).
MgErr TReplaceText(TH t, const char *text, int32 len);
// Replaces the bytes only; the caller marks the layout.
// Returns: mgNoErr; mgErrMemFull (the text unchanged).
MgErr TReplaceTextOnly(TH t, const char *text, int32 len);
// Returns: true when the selection is not empty.
int32 TGetSelection(TH t, int32 *start, int32 *end);
// Selects start ... end pinned to the text; takes the typing style.
void TSelectText(TH t, int32 start, int32 end);
// Returns: the number of layout lines; -1 without a line table.
int32 TNLines(TH t);
// Selects layout line n and redraws; -1 for both and no selection shown
// when n names no line.
void TSelectLine(TH t, int32 n, int32 *start, int32 *end);
// Loads stored text record id ('TRec', else 'TREC') of the file, its fonts
// through the file's font map; shared, when not null, is an AZ text handle
// used instead of the stored text. With checkConversion a font whose stored
// runs need conversion adds kTextStatusConvert.
// Returns: mgNoErr and *out; mgErrRsrcNotFound (kTextStatusNoResource) when
// neither exists; mgErrArg for a malformed record, a missing or malformed
// font table; mgErrMemFull; *out is null after any error and nothing is left.
MgErr TLoad(RsrcFileRefnum file, void *shared, int32 id, TH *out, int32 checkConversion);

// The typing style taken from the run that holds the selection start (a
// caret at a run's start takes the run before); a single run becomes the
// typing style.
void TXTakeTypingStyle(TH t);
// Records a change of the text for the layout: the stretch at start that
// had oldLen bytes now has newLen; start -1 means the whole text.
void TXMarkChange(TH t, int32 start, int32 oldLen, int32 newLen);
// Forgets the remembered caret column (kTextNoGoalColumn).
void TXForgetGoal(TH t);
// The vertical bar's width and the horizontal bar's height of a record.
int32 TXVBarWidth(TH t);
int32 TXHBarHeight(TH t);
// The outer rectangle: the view and the bars the mode asks for.
void TXOuterRect(TH t, Rect *outer);

// ---- Layout ----

// Brings the layout up to date when it is out of date or there is no line
// table (only the lines about a change are measured in the wrapping kinds).
// Returns: t.
TH Recalc(TH t);
// The display form of len bytes for the mode (password, hexadecimal) as a
// new AZ pointer; its length back through len. Null for a mode without
// special display, or when memory is short. The caller frees it.
UPtr TXSpecialString(int32 mode, const char *text, int32 *len, FontId font);
// The pixel width of bytes [start, start + len) pinned to the text, summed
// over runs, through the display form.
int32 TXRangeWidth(TH t, int32 start, int32 len);
// Measures the stretch of a line: fills ascent and height as a line's
// (either may be null) and returns its width.
int32 TXMeasureLine(TH t, int32 start, int32 len, int16 *ascent, int16 *height);
// The top of line n (destination top plus the heights above it).
int32 TXLineTop(TH t, int32 n);
// The index of the last line whose start is <= offset.
int32 TXLineOf(TH t, int32 offset);

// ---- Offsets, points and scrolling ----

// The caret's baseline point for an offset; *line (when not null) the
// index of the line used. A soft line break shows at the end of the line it
// ends unless atLineStart.
Point32 TXGetPoint(TextRec **t, int32 offset, int32 atLineStart, int32 *line);
// The offset of the character boundary nearest the point; flags 2 drags to
// line starts and ends above and below the view, flags 1 sets the state
// bits flags & 0x600 when the caret belongs to the start of its line.
int32 TXGetOffset(TextRec **t, const Point *pt, uint32 flags);
// The offset one character before (direction < 0) or after, pinned.
int32 TXPrevNextChar(TextRec **t, int32 offset, int32 direction);
// Returns: 1 when it scrolled to show the offset, else 0.
int32 TScrollToOffset(TH t, int32 offset, int32 redraw);
// Returns: 1 when the point lay outside the view, else 0.
int32 ScrollToPoint(TH t, const Point *pt);
// Scroll-bar parts 2 ... 9, or 0x80000000 + position (vertical) and
// 0x80000000 + 0x40000000 + position (horizontal).
void DoTScroll(TH t, int32 part, int32 redraw);
void TScroll(TH t, int32 part);
// how 1 brings line n to the top, 2 to the bottom, 3 into view.
// Returns: the vertical distance scrolled.
int32 TScrollLineTo(TH t, int32 n, int32 how, int32 redraw);
// Returns: (view top) - (bottom of the first visible line), <= 0; its index
// through line.
int32 TGetTopLine(TH t, int32 *line);
// Moves the destination by delta {dv, dh} and redraws.
void TXScroll(TH t, const int32 delta[2], int32 drawScrollBars);
}
