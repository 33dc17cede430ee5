// The Container, the panel control that holds an embedded foreign object,
// and the drawing of a VI window's connector-pane area. The embedding
// manager (windows/embmgr.h) loads no object on this platform, so a
// container shows the picture stored with it and keeps the object's stored
// data for the next save. Used by the class tables (objects/objmethods.h),
// the container's controls-layer methods and the VI window.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrect.h"
#include "windows/embmgr.h"
#include "windows/textrec.h"

// The words a container keeps after those of a data display object.
constexpr int32 kContTokenAt = 40;    // handle slot: the embedding token, 0 without an object
constexpr int32 kContDataAt = 44;     // handle slot: the object's stored data
constexpr int32 kContPictureAt = 48;  // image reference word of the picture shown in its place
constexpr int32 kContSpareAt = 52;

// Container flag: the object chooses its own size.
constexpr uint32 kContSizesItself = 0x10000;
// The embedding manager's object flag: the object draws itself and takes
// its own bounds.
constexpr int32 kEMObjDrawsItself = 0x1;

// The ambient properties a container hands its object.
struct ContAmbProps {
    int32 background;
    int32 foreground;
    UHandle captionText;   // the caption's text handle, null without a caption
    TH captionRec;         // its text record (its font), null without a caption
    int32 reserved;
};

extern "C" {
// Fills *block with the container's ambient properties: the colours of its
// content area (the panel's background for a colour that is none, or
// without a content area), the caption's text and record (its caption part,
// else its label), and 0.
void SetAmbProps(ObjHeap heap, int32 container, ContAmbProps *block);

// Draws a VI window's connector-pane area at once: a black line down its
// left edge and along its bottom, the rest painted white, and the VI's icon
// drawn into image. area is left as given; notRead is not read.
void ImmedDrawConPane(ObjHeap heap, int32 notRead, const Rect *area, const Rect *image);
}

// The container's embedding token (null without an object).
EMToken ContToken(ObjHeap heap, int32 container);
// 1 when the container draws its own parts rather than its object: it has
// no object, the panel is in edit mode, or the object does not draw itself.
int32 ContDrawsItself(ObjHeap heap, int32 container);
// Asks the object to draw unless the container is hidden or has none.
void ContDrawObject(ObjHeap heap, int32 container);
// Tells the object what a Doit or edit operation changed: new bounds
// (reply 0x80) and a new caption (reply 0x40 on part 82 or 16 with the
// part index). Returns the reply, with 0x10 when the object refused its
// bounds.
int32 ContSyncObject(ObjHeap heap, int32 container, int32 reply, int32 partID, int32 partIndex);
