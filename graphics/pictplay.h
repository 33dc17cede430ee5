// Playing recorded pictures into the current port. Used by the image slot of
// the host table. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

#include "graphics/drawport.h"
#include "graphics/image.h"

extern "C" {
// Plays the recorded picture id so that its frame fills dest, in the
// colours of the block (null: the picture's own). The second argument is not
// used.
void IDrawPicture(ImageID id, int32 unused, const Rect *dest, const DColorBlock *colours);
}
