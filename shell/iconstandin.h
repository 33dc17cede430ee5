// The image services that VI libraries need, until images exist: an icon
// family is loaded from a resource file as copies of its resources' bytes and
// stored again as resources of another file, unchanged. Image ids are shared
// and counted by reference.
#pragma once

#include "platform/manager.h"
#include "platform/qbrsrc.h"

// Image kinds.
constexpr int32 kImageKindIconFamily = 5;
// The most images held at once.
constexpr int32 kImageTableSlots = 64;

extern "C" {
// Loads the image of the kind and id of a resource file into the image
// table; an icon family is the 'ICON', 'icl4' and 'icl8' images of that id
// and the 'ICN#' mask, each taken where present. The same file, kind and id
// give the same image, with one more reference. flags is not used.
// Returns: mgNoErr and *image (from 1); mgErrArg for another kind or a null
// output; mgErrImageNotFound when the file holds none of the family's
// resources; mgErrMemFull (also when no table slot is free); the resource
// manager's errors.
MgErr IGet(RsrcFileRefnum ref, int32 kind, int32 id, int32 *image, int32 flags);
// Stores a copy of each of the image's resources in the file under id and
// name.
// Returns: mgNoErr; mgErrArg for an image id that is not held (an internal
// error); RAdd's error, printed in debug output (the resources added before
// it stay).
MgErr IAdd(int32 image, RsrcFileRefnum ref, ConstPStr name, int32 id);
// Releases one reference; the last frees the image and its slot. An image
// id that is not held is an internal error.
void IRelease(int32 image);
// The references held on an image; 0 when it is not held.
int32 IRefCount(int32 image);
}
