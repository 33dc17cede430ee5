// Inside the state panel: what its button part (statepnl.cpp) and its
// retrieval part (statepnlret.cpp) share. Used by those files only.
#pragma once

#include "exec/virecord.h"
#include "shell/statepnl.h"
#include "windows/windupdate.h"

namespace statepnl {

UHandle VIOf(ObjHeap heap);
bool Retrieving(UHandle vi);
// Whether the heap is a front panel (retrieval shows only there).
bool FrontPanelHeap(ObjHeap heap);
// The font of retrieval's texts.
FontId RetrieveFont();
WindHandle PanelWind(ObjHeap heap);
// The heap's state panel rectangle (local); false when it has none.
bool PanelRect(ObjHeap heap, Rect *sp);
Point Origin(const Rect &sp);
DColor Background();
void PaintRect(const Rect &r, DColor colour);
// The local point of a tracking event of the window.
Point TrackPoint(WindHandle window, const WEvent &e);
bool RowHasPicture(int32 row);
// Draws the picture's cell part source at dest (black on white, or white
// on black when inverted); without the pictures dest is erased.
void DrawCell(int32 picture, const Rect &source, const Rect &dest, bool inverted);
int32 TrackStateButton(Point origin, int32 row, bool pressedLook, int32 *longPress, ObjHeap heap);

// The VI's retrieve and datalog records; null when it has none.
VIRetrieveRecord *RetrieveRec(UHandle vi);
VIDatalogRecord *DatalogRec(UHandle vi);
int32 RecordCount(UHandle vi);
// Whether the record number typed in the box is a record marked for
// deletion (*n gets it); false also when the box holds no record number.
bool TypedRecordMarked(UHandle vi, int32 *n);
// Draws the box, the range and the shown record's date and time into the
// state panel sp.
void DrawRetrieveInfo(ObjHeap heap, const Rect &sp);
// A click at pt in the state panel sp (less its separator row) of a panel
// in retrieval.
void RetrievalClick(ObjHeap heap, UHandle vi, const Rect &sp, Point pt, int32 modifiers);

// The panel's window set up as the port with the clip on its state panel,
// for drawing outside an update; false (nothing set up) without a window
// or state panel.
class DrawPort {
public:
    explicit DrawPort(ObjHeap heap);
    ~DrawPort();
    DrawPort(const DrawPort &) = delete;
    DrawPort &operator=(const DrawPort &) = delete;
    explicit operator bool() const { return window_ != nullptr; }
    const Rect &panel() const { return sp_; }
    WindHandle window() const { return window_; }

private:
    WindHandle window_;
    Rect sp_{};
    WPortSave save_{};
    WClipSave clip_{};
};

}  // namespace statepnl

