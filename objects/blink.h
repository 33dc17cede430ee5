// Blinking: the blink timer record, the per-panel lists of blinking objects,
// the window timer whose ticks flip the phase and redraw the blinking
// objects of every running VI, the Blinking property's write and the
// question every Draw method asks (FindHowToDraw). Used by the property
// handlers, the controls' Draw and Blink methods, the VI loader, run control
// and the application's timer event.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"

// One blink slot of the timer record; this system has one (slot 1).
struct BlinkSlot {
    int32 count;        // blinking objects in all loaded panels of standard VIs
    int32 stopRequest;  // 1 asks the next tick to stop the timer
    int16 phase;        // kBlinkPhaseNormal or kBlinkPhaseBlink
    int16 spare;
};
constexpr int32 kBlinkSlots = 1;
constexpr int16 kBlinkPhaseNormal = 34;
constexpr int16 kBlinkPhaseBlink = 35;
// The modes of the Blink methods (slot 48): draw normal, draw in blink
// colours.
constexpr int32 kBlinkModeNormal = 44;
constexpr int32 kBlinkModeBlink = 45;
// Window timer ids 200..399 are the blink slots' (199 + slot).
constexpr int32 kBlinkTimerBase = 199;
// The blink period while no preference says otherwise, in milliseconds.
constexpr int32 kBlinkSpeedDefault = 1000;

// What blinking asks of the shell:
//   blinkSpeed(): the blink period in milliseconds (preference
//     "blinkSpeed"). Default kBlinkSpeedDefault.
#define QB_BLINK_SERVICES(X) X(int32, blinkSpeed, (void))

QB_HOOK_STRUCT(BlinkServices, QB_BLINK_SERVICES);
QB_HOOK_DECLARE(BlinkServices, Blink);

extern "C" {
extern BlinkSlot gBlTimer[kBlinkSlots];

// Puts the timer record in its start state: no blinking object, the normal
// phase, no stop asked. Called once by the application's start-up.
void InitBlinkTimeRec(void);

// The blink slot of the object (1), or 0 when it does not blink; 0 for
// every heap that is not the front panel of a standard VI.
int32 ReadBlinkTimerID(ObjHeap heap, int32 object);
int32 ObjectBlinking(ObjHeap heap, int32 object);
// 1 when the VI's panel is a front panel of a standard VI and lists a
// blinking object; 0 otherwise.
int32 IsVIBlinking(UHandle vi);

// The Blinking property's write: value non-zero adds the object to slot 1
// (starting the timer for the first blinking object), zero removes it (and
// invalidates it so that it is drawn normal); the stop is requested when the
// last one goes. An object shown inside an array is left alone.
void WriteBlinkAttribute(ObjHeap heap, int32 object, const uint8 *value);
// Adds the object to slot's list (moving it from another slot). Returns the
// slot it was in before (0 none). The heap must be a standard VI's front
// panel (broken invariant otherwise, reported; 0).
int32 AddObjToBlList(ObjHeap heap, int32 object, int32 slot);
// Removes the object from its slot's list. Returns the slot it was in, or 0.
int32 DeleteObjInBlList(ObjHeap heap, int32 object);

// Clears the stop request and starts the slot's timer with the blink
// period; the slot must count a blinking object (broken invariant
// otherwise).
void StartBlinkTimer(int32 slot);
// Asks the next tick to stop the slot's timer; its count must be 0.
void StopBlinkTimer(int32 slot);
// Adds the blinking objects a loaded panel lists to the slot's count.
void UpdateBlinkTimeRec(ObjHeap heap);
// The start of a run of the VI whose panel this is: the timer of every
// slot that counts blinking objects starts.
void PanelStartBlink(UHandle panel);

// A tick of timer id: flips the phase and redraws the blinking objects of
// every running standard VI whose window is visible; restarts the timer
// while such a VI exists. A stop asked for ends the timer in the normal
// phase.
// Returns: the new mode (kBlinkModeBlink or kBlinkModeNormal); the id when
// the tick stopped the timer.
int32 HandleBlinkEvent(int32 id);
// Redraws the slot's blinking objects of the panel with mode (Blink methods).
// Returns 1 when any object was asked.
int32 BlinkPanel(ObjHeap heap, int32 slot, int32 mode);
// Draws every blinking object of the panel in its normal colours and
// updates its window (a VI that went idle).
void ResetBlinkFp(ObjHeap heap);

// How a Draw method of a blinking object draws for mode: 1 and 2 come back
// unchanged; 4 becomes 1 (blink colours) in the blink phase and 2 in the
// normal phase for an object that blinks on the panel of a running
// standard VI, else stays 4. Any other mode is a broken invariant
// (reported; the mode comes back).
int32 FindHowToDraw(ObjHeap heap, int32 object, int32 mode);
}

// Registers the blink routines over the engine's panel and object
// services. Called by the object layer's registration.
void ObjInstallBlinkServices(void);
