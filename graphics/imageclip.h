// Images that leave the program through X: a pixmap image written as an X
// window dump (the page printing renders), and the pixmap image a panel's
// picture is rendered into for the clipboard, up to handing its X pixmap to
// the selection (which the window layer owns). User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbfile.h"
#include "platform/qbrect.h"

#include "graphics/drawwind.h"
#include "graphics/image.h"

// The version an X window dump is written in, and the colour-entry flags
// that say red, green and blue are present.
constexpr int32 kXWDFileVersion = 7;
constexpr int32 kXWDColourFlags = 7;

extern "C" {
// Writes the pixmap image, read back from the server whole in format (1 XY,
// 2 Z: the forms of XGetImage), as an X window dump at the file's current
// position: the 100-byte header, the colour entries (pixels 0 and 1 at
// depth 1, white being the one that white is drawn with; one per entry of the top-level window's colormap at other
// depths unless it has none or its visual is TrueColor), then the pixels.
// Returns: mgNoErr; mgErrArg for an image that is no pixmap, a bad id (an
// internal error too) or another format; mgErrGeneric when the top-level
// window or the pixmap cannot be read (internal errors, with a debug line);
// mgErrMemFull for the colour list; FMWrite's error, the dump then cut at
// the failing write.
MgErr IDumpImage(ImageID id, File file, int32 format);

// Moves *r to (0, 0), keeping its size, and makes a pixmap image of it at
// depth (0: the window's) for the clipboard (ICreatePixmap).
// Returns: ICreatePixmap's errors; mgErrArg for a null r or out.
MgErr ICreateClipPict(WindHandle window, int32 depth, Rect *r, ImageID *out);
// Prepares a clipboard image opened on the current window (IOpen) for
// drawing: the clip becomes its rectangle and it is painted white. A bad id
// is an internal error (nothing done).
void IDrawClipPictRect(ImageID id);

// Takes the X pixmap out of a pixmap image for a new owner: the image keeps
// its rectangle but no longer has (or frees) a pixmap. A 'BMAP' pixmap not
// drawn yet gets its X pixmap made first.
// Returns: the X pixmap, with its depth in *depth (may be null); 0 for an
// image of another kind or one whose pixmap cannot be made.
unsigned long ITakeXPixmap(ImageID id, int32 *depth);
}
