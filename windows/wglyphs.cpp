// The scroll-bar arrows and the menu check mark that the application hands
// to the window layer's controls.
#include "windows/wglyphs.h"

ImageID gScrollArrows[4];
ImageID gMenuCheckMark;
Rect gMenuCheckRect;

void MSetMenuCheck(ImageID image) {
    Rect r{};
    if (image) IGetRect(image, &r);
    gMenuCheckMark = image;
    gMenuCheckRect = Rect{0, 0, int16(r.bottom - r.top), int16(r.right - r.left)};
}
