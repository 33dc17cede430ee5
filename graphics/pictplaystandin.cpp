// Stand-in for picture playback until the player exists: a recorded picture
// drawn as an image plays nothing. Replaced whole by the player.
#include "graphics/pictplay.h"

extern "C" void IDrawPicture(ImageID, int32, const Rect *, const DColorBlock *) {}
