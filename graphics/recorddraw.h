// The recording drawable: a drawable table whose slots append each call and
// its arguments to a list instead of drawing, so that drawing code can be
// tested without a display. Make it current for a target (DrawRecorder, or
// RecordDrawBegin and RecordDrawEnd), draw, then read the calls back as
// records or as text. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "graphics/drawport.h"

// One call of a slot. args holds the arguments in their order, as integers:
// a rectangle as top, left, bottom, right (a null one as four 0s); a point
// list as v, h of each of its n + 1 points (none for a null list); a colour
// block as its four colours; a bits record as its fields in order followed by
// the four values of each colour-table entry; a text record as its handle.
// The text of a text box is in text. The query slots and slot 31 are
// recorded too (slot 31 with its target).
struct DrawCall {
    QBDrawableSlot op;
    std::vector<int64> args;
    std::string text;
    bool operator==(const DrawCall &) const = default;
};

// The recording table. Its query slots answer what RecordDrawSetAnswers set
// (0 at first); its slot 32 answers through QBDrawable_GetRect.
extern "C" QBDrawable gQBRecordDrawable;

// Makes the recording table current with target as its image and empties the
// list. Returns the table that was current before.
QBDrawable *RecordDrawBegin(ImageID target);
// Makes previous current again; the list stays readable.
void RecordDrawEnd(QBDrawable *previous);
// The answers of slots 0, 1 and 2.
void RecordDrawSetAnswers(int32 depth, int32 bw, int32 bitmap);
// The calls so far, oldest first, and their removal.
const std::vector<DrawCall> &RecordedDrawCalls();
void RecordDrawClear();
// The calls as text, one line each: the slot's name and its arguments, the
// text of a text box last in double quotes; e.g. "FrameRect 10 20 30 40\n".
std::string RecordedDrawText();
// The name of a slot ("FrameRect"); "?" for a number that names none.
const char *QBDrawableSlotName(int32 slot);

// Records for one scope: the recording table is current for target from
// construction to destruction.
class DrawRecorder {
public:
    explicit DrawRecorder(ImageID target = 0) : previous_(RecordDrawBegin(target)) {}
    ~DrawRecorder() { RecordDrawEnd(previous_); }
    DrawRecorder(const DrawRecorder &) = delete;
    DrawRecorder &operator=(const DrawRecorder &) = delete;
    const std::vector<DrawCall> &Calls() const { return RecordedDrawCalls(); }
    std::string Text() const { return RecordedDrawText(); }

private:
    QBDrawable *previous_;
};
