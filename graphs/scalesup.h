// The layout of a scale: the walk over its tick positions that places the
// one tick, minor-tick and label part at each position in turn and hands it
// to a callback, and the measures and drawings made with that walk (the
// scale's bounds, its tick rectangle, a graph's grid lines). Used by the
// scale's own methods, the graphs and, through the hook tables, the
// controls' clipping and the data manager.
#pragma once

#include "graphs/linmap.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"

// The scale object's words beyond its label bounds (kScaleLabelBoundsAt):
// the value type its labels serve, the number of labels ScaleCalcBBox
// counted, and the label under edit (-1 none; also the path index of its
// label part). The label format (kScaleFormatAt) lies between the two.
constexpr int32 kScaleValueTypeAt = 44;
constexpr int32 kScaleLabelCountAt = 46;
constexpr int32 kScaleEditLabelAt = 50;

// The scale's sub-parts besides its label (kPartScaleMarkers): the major
// and minor tick images.
constexpr int32 kPartScaleTicks = 40;
constexpr int32 kPartScaleMinorTicks = 45;

// Style flags of the scale object: what the walk generates.
constexpr uint32 kScaleLimitLabels = 0x1000000;
constexpr uint32 kScaleLimitTicks = 0x2000000;
constexpr uint32 kScaleInnerLabels = 0x4000000;
constexpr uint32 kScaleInnerTicks = 0x8000000;
constexpr uint32 kScaleMinorTicks = 0x10000000;
constexpr uint32 kScaleStyleBits = 0x1F000000;
constexpr uint32 kScaleAnyLabels = kScaleLimitLabels | kScaleInnerLabels;
constexpr uint32 kScaleAnyTicks = kScaleLimitTicks | kScaleInnerTicks | kScaleMinorTicks;
constexpr uint32 kScaleInnerPositions = kScaleInnerLabels | kScaleInnerTicks | kScaleMinorTicks;

// Mode bits of ScaleLoop: count or measure only (no part moved, no text
// set); drawing (the label under edit keeps its text for the edit); the
// style overrides, each with labels off: limit ticks, inner major ticks,
// minor ticks.
constexpr int32 kScaleLoopNoPlace = 1;
constexpr int32 kScaleLoopDrawing = 2;
constexpr int32 kScaleLoopLimitTicks = 4;
constexpr int32 kScaleLoopInnerTicks = 8;
constexpr int32 kScaleLoopMinorTicks = 16;

// What a position shows (ScaleLoopRec.what): a minor tick; a label and/or a
// major tick.
constexpr int16 kScaleWhatMinor = 1;
constexpr int16 kScaleWhatLabel = 2;
constexpr int16 kScaleWhatTick = 4;

// One position of the walk as the callback sees it. index: 0 the larger
// limit, 1 the smaller, 2 and up the inner positions (minor ticks carry the
// index of the position before them). pixel: straight scales' pixel of the
// position; sin and cos: round scales' direction. origin and rect are the
// caller's. disabled: on a scale labelled with ring texts, the item of this
// label is disabled.
struct ScaleLoopRec {
    int32 index;
    int32 arg;
    int16 pixel;
    int16 what;
    int32 tickPart;
    int32 minorPart;
    int32 labelPart;
    Point origin;
    const Rect *rect;
    float64 sin;
    float64 cos;
    int32 disabled;
};

// A callback of the walk; a non-zero answer ends it.
using ScaleLoopProc = int32 (*)(ObjHeap heap, int32 scale, ScaleLoopRec *rec);

extern "C" {
// Walks the scale's positions: the larger limit, the smaller, then the
// inner positions from start by inc (multiplied on logarithmic scales) or
// the marker list's values on a scale with arbitrary markers, each followed
// by its minor ticks. Unless mode has kScaleLoopNoPlace, each position moves
// the tick and minor-tick parts and sizes, labels and moves the label part;
// a label that would overlap the first or the last shown label is not
// shown. rings (null: numbers) is the list of item texts that label a
// scale of a ring-text slide or knob.
// Returns: the first non-zero answer of proc; 0 after the whole walk, or
// for a scale without its record.
// Side effects: the parts stay at the last position; a label held for an
// edit (kScaleEditLabelAt not -1) gets its rect back. A walk passing 1000
// positions (bad limits or increment) writes two debug lines and ends at the
// larger limit.
int32 ScaleLoop(ObjHeap heap, int32 scale, ScaleLoopProc proc, const Point *origin, const Rect *rect, int32 mode,
                int32 arg, CPStrHandle rings);
// The union of the placed tick parts (withTicks) and/or of the shown labels
// (withLabels) into *out; an empty rect when the scale shows none.
void ScaleTickRect(ObjHeap heap, int32 scale, Rect *out, int32 withLabels, int32 withTicks);
// A callback of the walk that draws one grid line across rec->rect in the
// major or minor grid pen; none at either limit's pixel. Returns 0.
int32 ScaleDrawGridLines(ObjHeap heap, int32 scale, ScaleLoopRec *rec);
// The quadrant of p around c: 1 upper right, 2 upper left, 3 lower left,
// 4 lower right.
int16 Quadrant(const Point *p, const Point *c);
// Moves a tick or minor-tick part to the walk's current position.
// Returns: its extent away from the axis (negative inside a round scale).
float64 PlaceScalePart(ObjHeap heap, int32 part, ScaleLoopRec *rec, const ScaleData *s, uint32 style);
}

// The ring-text list that labels the scale (its owner's), null when it is
// labelled with numbers.
CPStrHandle ScaleRingTexts(ObjHeap heap, int32 scale);
