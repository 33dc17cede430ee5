// Stand-in for the image table's start-up and shut-down and the shared window
// image, which the platform start-up makes through them until the image
// manager exists.
#pragma once

#include <cstdint>

#include "platform/manager.h"

// An entry of the image table: 1 and up; 0 is no image.
typedef int32 ImageID;

// Makes the image table with room for n entries, all free. A table that
// cannot be made is a broken invariant (assertion).
void IInit(int32 n);
// Releases every image and the table.
void IFinish();
// Makes an image that stands for window (0 for none yet) and puts its id in
// *out.
// Returns: mgNoErr; mgErrArg for a null out; mgErrNotEnabled before IInit;
// mgErrMemFull when the table has no free entry.
MgErr ICreateWindowImage(ImageID *out, intptr_t window);
// The window that the window image id stands for, and whether id is one.
bool IWindowImageWindow(ImageID id, intptr_t *window);
// The number of entries the table has room for; 0 while there is no table.
int32 IImageTableSize();
