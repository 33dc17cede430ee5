// Playing recorded pictures into the current port. Used by the image slot of
// the host table. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/drawport.h"
#include "graphics/image.h"

extern "C" {
// Plays the recorded picture id into the current port so that its frame
// fills dest: every record is drawn through the public drawing calls with
// its coordinates mapped from the frame onto dest, under the port's clip
// limited to dest (restored afterwards). The pens and fonts the picture
// defines exist for the playback only. Nothing for an id that is no
// picture, a picture without data or with a frame of zero width or height,
// or a picture that is being played already or records into the port.
// The second argument is not used.
// Side effects: the pen selection and position are the picture's last;
// malformed records stop the playback with a debug line, records that name
// what does not exist are skipped.
void IDrawPicture(ImageID id, int32 unused, const Rect *dest);
}
