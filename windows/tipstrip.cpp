// Tip strips: the state of the one tip shown, its placement beside the
// object, its floating window and that window's event procedure, which draws
// the text and passes keys on to the active document window.
#include "windows/tipstrip.h"

#include <cstring>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "windows/eventq.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

namespace {

// How far a tip stays from its object, and from the desktop's edges.
constexpr int32 kTipGap = 10;
constexpr int32 kTipMargin = 3;
// Room around the text: 4 pixels across, 2 down.
constexpr int32 kTipExtraWidth = 4, kTipExtraHeight = 2;

struct TipState {
    int32 shown;
    WindHandle window;
    uint8 text[256];  // Pascal string
    int16 height, width;  // the window's content size
};
TipState gTip;

// The size the present text needs: {height, width}.
void MeasureText(int16 size[2]) {
    TTextSize(reinterpret_cast<const char *>(gTip.text + 1), gTip.text[0], gMGConfigSettings.appFont, size);
    size[0] = int16(size[0] + kTipExtraHeight);
    size[1] = int16(size[1] + kTipExtraWidth);
}

// Draws the text on the tip colour into the window's whole content.
void DrawTip(WindHandle window) {
    WPortSave port;
    WSetup(window, &port);
    Rect box;
    WGetRect(window, &box);
    const DColorBlock colours = {0x000000, gMGConfigSettings.tipStripColor, gBlackHint, gWhiteHint};
    TBox(&box, kTextJustCenter, reinterpret_cast<const char *>(gTip.text + 1), gTip.text[0],
         gMGConfigSettings.appFont, &colours);
    DSelectNormPen(0x000000, gBlackHint);
    WRestore(&port);
}

// The tip window's event procedure: keys go to the active document window,
// draw events draw the tip while it is shown; every event answers 0.
int32 TipEventProc(WEvent *event, intptr_t) {
    // The sender resolved the window word: it names this window.
    const WindHandle self = reinterpret_cast<WindHandle>(event->window);
    if (event->what == weKey) {
        WindHandle doc = WActiveDocWind();
        if (doc && doc != self) {
            event->window = reinterpret_cast<intptr_t>(doc);
            WSendEvent(event);
        }
    } else if (event->what == weWindDraw && gTip.shown) {
        DrawTip(self);
    }
    return 0;
}

}  // namespace

extern "C" void PlaceTipStrip(int32 height, int32 width, const Rect *objectRect, const Rect *bounds, Rect *out) {
    const Rect &obj = *objectRect;
    Rect centred;
    DSetRect(&centred, 0, 0, width, height);
    DOffsetRect(&centred, (int32(obj.left) + obj.right - width) / 2, (int32(obj.top) + obj.bottom - height) / 2);

    // Below, above, to the right, to the left: the shift that puts the
    // centred tip there.
    const int32 shifts[4][2] = {
        {0, obj.bottom + kTipGap - centred.top},
        {0, obj.top - kTipGap - centred.bottom},
        {obj.right + kTipGap - centred.left, 0},
        {obj.left - kTipGap - centred.right, 0},
    };
    for (const auto &shift : shifts) {
        Rect candidate = centred;
        DOffsetRect(&candidate, shift[0], shift[1]);
        PinRectInRect(bounds, &candidate);
        if (!DSectRect(&candidate, &obj, nullptr)) {
            *out = candidate;
            return;
        }
    }
    *out = centred;
    PinRectInRect(bounds, out);
}

extern "C" WindHandle TipStripWindow(void) { return gTip.window; }

extern "C" int32 ShowTipStrip(ConstPStr text, const Rect *objectRect) {
    HideTipStrip();
    gTip.shown = 1;
    PStrCpy(gTip.text, text);
    int16 size[2];
    MeasureText(size);
    gTip.height = size[0];
    gTip.width = size[1];

    Rect bounds;
    WGetDesktopRect(Point{0, 0}, &bounds);
    DInsetRect(&bounds, kTipMargin, kTipMargin);
    Rect place;
    PlaceTipStrip(gTip.height, gTip.width, objectRect, &bounds, &place);

    gTip.window = WCreate(kWStyleTipStrip, ""_ps, TipEventProc, &place, 0, 1, 0);
    if (!gTip.window) return 2;
    WUpdate(gTip.window);
    return 0;
}

extern "C" int32 ChangeTipText(ConstPStr text) {
    if (!gTip.shown || PStrEqual(gTip.text, text)) return 0;
    PStrCpy(gTip.text, text);
    // A tip whose window could not be made keeps only its text.
    if (!gTip.window) return 0;
    int16 size[2];
    MeasureText(size);
    if (size[0] > gTip.height || size[1] > gTip.width) {
        if (size[0] > gTip.height) gTip.height = size[0];
        if (size[1] > gTip.width) gTip.width = size[1];
        Rect bounds;
        WGetBounds(gTip.window, &bounds);
        Point centre;
        RectCentroid(&bounds, &centre);
        Rect grown;
        DSetRectCtr(&grown, centre.h, centre.v, gTip.width, gTip.height);
        WSize(gTip.window, &grown);
    }
    Rect all;
    WGetRect(gTip.window, &all);
    WInvalRect(gTip.window, &all);
    return 0;
}

extern "C" int32 HideTipStrip(void) {
    const int32 wasShown = gTip.shown;
    if (gTip.window) WDestroy(gTip.window);
    gTip.window = nullptr;
    gTip.shown = 0;
    return wasShown;
}
