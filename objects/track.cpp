// The tracking loop of a panel operation that follows the mouse (DoTrack)
// and the cursor and idle region of a hovering mouse (DoIdle), both after
// DoMouse's hit test.
#include "objects/track.h"

#include <cstdint>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/region.h"
#include "objects/bounds.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "windows/widle.h"
#include "windows/windupdate.h"
#include "windows/wtrack.h"

namespace {

constexpr const char *kDBSource = "track";
// The standard arrow of SetQBCursor.
constexpr int32 kArrowCursor = -1;

}  // namespace

extern "C" void DoTrack(ObjHeap heap, ActionRec *rec) {
    if (!rec || !rec->trackObj) {
        DBPrintf("gLastPathSeg %lx", long(reinterpret_cast<uintptr_t>(gLastPathSeg)));
        DBAssert(kDBSource, __LINE__, "DoTrack: no track object");
        return;
    }
    if (const int32 installed = InstalledTextObj(heap); installed && installed != rec->trackObj) EnterText(heap);
    PathSeg *path = gLastPathSeg;
    WStartTrack();
    int32 reply = DoTransaction(heap, path, kActTrack, rec);
    while (reply & kReplyHandled) {
        gTextEntryServices.dlgPostDoitFilter(heap, path, reply, rec, kActTrack);
        RedrawPanel(heap);
        // A step whose own loop took the end of tracking (a scroll bar's)
        // leaves nothing to wait for.
        if (rec->event.what == weTrackEnd || WTrackEndReported()) break;
        WGetTrackEvent(&rec->event, TrackTimeout());
        reply = ContinueTransaction(heap, path, kActTrack, rec);
    }
    GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
    GetSetCurrentTrackState(0, nullptr, 1);
    WEndTrack();
    gTextEntryServices.dlgPostDoitFilter(heap, path, reply, rec, kActTrack);
    RedrawPanel(heap);
}

extern "C" void DoIdle(ObjHeap heap, ActionRec *rec) {
    WindHandle window = ListedPanelWindow(heap);
    const ObjHeapHdrExtension *ext = PanelExt(heap);
    if (window && ext) {
        if (rec->cursor.region) {
            WSetIdleRgn(window, rec->cursor.region, 1);
        } else {
            const Rect vis = FromStoredRect(ext->visRect);
            Rect hot;
            if (DSectRect(&rec->cursor.rect, &vis, &hot)) {
                if (DRgn rgn = DRectRgn(&hot)) {
                    WSetIdleRgn(window, rgn, 0);
                    DDestroyRgn(rgn);
                }
            }
        }
    }
    StillBusy(0);
    if (!window) return;
    // A dialog outside edit mode shows the arrow where its part asked for no
    // cursor of its own.
    UHandle vi = HeapVI(heap);
    const bool dialog = vi && VIGetKind(vi) == kVIKindDialog;
    const bool editMode = PanelEditMode(heap);
    const int32 cursor = rec->cursor.cursorID;
    SetQBCursor(!dialog || cursor != kCursorTool || editMode ? cursor : kArrowCursor,
                reinterpret_cast<UHandle>(window));
}
