// The state panel: the tool bar along the top of a VI window whose buttons
// show the VI's execution state and run, run continuously, abort and pause
// it; in datalog retrieval it holds the record-number box with its arrows,
// the buttons that show, mark and leave, and the shown record's date and
// time. The VI window draws it and sends it clicks, idle moves and its tip
// timers; the engine redraws its buttons through the panel services.
// User-interface thread only.
#pragma once

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/wind.h"

// The looks of a button.
enum : int32 { kStateLookNormal = 0, kStateLookPressed = 1, kStateLookDimmed = 2 };
// The frame of a button row: flat, raised (drawn sunk while pressed), sunk
// (drawn raised while pressed).
enum : int8 { kStateFrameFlat = 0, kStateFrameRaised = 1, kStateFrameSunk = 2 };

// Button places, rows and the rows the panel's rules name.
constexpr int32 kStatePositions = 9;
constexpr int32 kStateButtonRows = 61;
enum : int32 {
    kRowRun = 0,
    kRowRunning = 1,
    kRowSubVIWaiting = 2,
    kRowSubVIRunning = 3,
    kRowBroken = 4,
    kRowRangeError = 5,
    kRowRunContinuously = 6,
    kRowRunningContinuously = 7,
    kRowCancelChanged = 9,
    kRowConfirm = 10,
    kRowPause = 15,
    kRowDoNotPause = 16,
    kRowCancel = 17,
    kRowRunReserved = 18,
    kRowRunWithoutPausing = 19,
    kRowDeleteRecord = 20,
    kRowRestoreRecord = 21,
    kRowEditMode = 22,
    kRowCustomizeMode = 23,
    kRowRetrieveArrows = 24,
    kRowAbort = 37,
    kRowShowRecord = 38,
    kRowEnterText = 39,
    kRowRedoLayout = 40,
    kRowControlIdle = 43,
    kRowInvalidControl = 44,
    kRowCommitAndExit = 45,
    kRowPauseSubVI = 46,
    kRowContinue = 47,
    kRowSkipToBeginning = 48,
    kRowReturnToCaller = 49,
    kRowRunWithoutPausingSubVI = 50,
    kRowEraseRun = 51,
    kRowEraseContinuous = 52,
    kRowEraseHighlight = 53,
    kRowEraseAbort = 54,
    kRowErasePause = 55,
    kRowEraseStepInto = 56,
    kRowEraseStepOver = 57,
    kRowEraseStepOut = 58,
    kRowEraseEnterText = 59,
};

// One row of the button table: its picture (-1: the place is erased), its
// place and its frame; its tip is item row + 1 of the tips list (the text
// here stands in when the program's resources lack it).
struct StateButtonRow {
    int8 picture;
    int8 position;
    int8 frame;
    const char *tip;
};
extern const StateButtonRow kStateButtonTable[kStateButtonRows];
// The tips list and the button pictures (colour, black and white) of the
// application resource file.
constexpr int32 kStateTipsID = 11114;
constexpr int32 kStatePictureColor = 6000, kStatePictureBW = 6001;
// Tip timers of the VI window and their delays.
constexpr int32 kStateTipShowTimer = 8, kStateTipHideTimer = 9;
constexpr int32 kStateTipShowMs = 800, kStateTipHideMs = 200;
// The repeat of a held retrieval arrow and of an arrow key.
constexpr int32 kRetrieveRepeatMs = 320;

// The rectangle of a place (0..8) relative to the state panel's top-left.
Rect StatePositionRect(int32 position);
// The record-number box of a state panel (local rectangle sp).
Rect RetrieveBoxRect(const Rect &sp);
// The arrow box of retrieval and its two arrows, relative to the state
// panel's top-left.
Rect RetrieveArrowsRect(void);
Rect RetrieveArrowRect(int32 up);

extern "C" {
// Draws the whole state panel into rect (local, separator row included)
// for the panel heap: nothing when rect needs no drawing.
void DrawStatePanel(const Rect *rect, ObjHeap heap);
// The row to show at a place (0..8) for the heap's VI and its state. A
// missing heap or an unknown place is an internal error (the place's erase
// row then).
int32 GetStateButton(ObjHeap heap, int32 position);
// Draws a row (0..60) at its place moved by origin (the state panel's
// top-left) with the look (kStateLook*); heap may be null (no neighbour
// narrowing). A row out of range is an internal error (nothing drawn).
void DrawVIStateButton(Point origin, int32 row, int32 look, ObjHeap heap);
// Invalidates the VI window's state panel less its separator row; nothing
// without a window.
void InvalStatePanel(UHandle vi);
// Follows a mouse-down (local point in event->where) in the state panel
// rect and runs what the button under it does.
// Returns: 1 when the point lies in the panel less its separator row, else 0.
// Side effects: the tip strip is hidden and its show timer stopped.
int32 TrackStatePanel(const Rect *rect, const WEvent *event, ObjHeap heap);
// Tip strips: a move or idle over the panel (re)starts the show timer for
// the button under it; the show timer shows the tip, the hide timer keeps
// or hides it (only with "showTipStrings" on).
void StatePanelIdle(const Rect *rect, const WEvent *event, ObjHeap heap);
void ShowStateTipStrip(ObjHeap heap);
void HideStateTipStrip(ObjHeap heap);
// Sets (on) or clears the heap's text-editing flag and redraws place 0.
void SetTextObjMode(ObjHeap heap, int32 on);
// The current tool: always 0, the operate tool.
int32 GetTool(void);
// Non-zero when the VI's panel has a control (an indicator) in range error.
int32 HasCtrlErr(UHandle vi);
int32 HasIndErr(UHandle vi);
// The first place 0..8 of the state panel rect holding pt whose row has a
// picture. Returns: that row + 1; -1 when there is none.
int32 FindStateButton(const Rect *rect, Point pt, ObjHeap heap);

// ---- Retrieval ----

// Makes the VI's record-number box when it has none (text "0") and selects
// and activates it. window: the panel's window (the box's place comes from
// its state panel). Nothing without a retrieve record.
void SetupRetrieveText(WindHandle window, UHandle vi);
// Deactivates and frees the VI's record-number box.
void RemoveRetrieveText(UHandle vi);
// The VI's record-number box; null when it has none.
TH RetrieveText(UHandle vi);
// Deactivates the box, puts "0" into a blank box, selects all and
// activates it again, without drawing.
void ResetRetrieveText(ObjHeap heap);
// Copies the box's text, cut at 255 bytes, into text (a Pascal string).
// Returns 1; 0 when the VI has no box (text is left alone).
int32 GetRetrieveText(UHandle vi, PStr text);
// Invalidates the shown record's date and time beside the box; nothing
// when the panel has no window.
void InvalRetrieveTime(UHandle vi);
// Shows record n, pinned to 0 .. count - 1, in the box (selected, active,
// drawn) and redraws place 0.
void SetRunNum(UHandle vi, int32 n);
// Reads the box as a record number: decimal digits with an optional minus
// sign that fit an int32. Returns: 1 and *n; 0 for anything else.
int32 RetrieveTextNumber(UHandle vi, int32 *n);
// Steps the typed number once (up or down) within the records; a shown
// record's time stamp is forgotten first. Nothing is written when the box
// holds no number or the step would leave the records.
void StepRetrieveNumber(ObjHeap heap, int32 up);
// An arrow key of the box: one step, a pause of kRetrieveRepeatMs and
// place 2 redrawn by the new record's deletion mark.
void UpDownRetrieveKey(ObjHeap heap, int32 up);
// Follows a click at pt (local) on the retrieval arrows of the state panel
// rect: steps at once and every kRetrieveRepeatMs the pointer stays on the
// arrow. Returns: 1 when an arrow was hit, else 0.
int32 TrackRetrieveArrows(const Rect *rect, Point pt, ObjHeap heap);
// The area of the shown record's date and time for the state panel sp.
void CalcRetDateTimeBounds(UHandle vi, const Rect *sp, Rect *out);
// A key for the record-number box of a panel in retrieval (no text edit
// installed, not Tab). Returns: 1 when the box took it (or refused it with
// a beep), 0 when it is not the box's.
int32 RetrieveBoxKey(WEvent *event, ObjHeap heap);

// A text ring's box: the frame in rect (moved by pt and one pixel down when
// offset is set), the text (or, without text, the 32 x 32 picture) inside,
// greyed when dim is set.
void DrawTextRing(int32 offset, const Rect *rect, const char *text, int32 len, ImageID picture, Point pt,
                  int32 dim);

// Registers the state panel with the engine's panel services, the text
// entry's mode switch and the datalog's calls on the record-number box.
void ShellInstallStatePanel(void);
}
