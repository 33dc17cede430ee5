// The drawing and display switches of the controls layer and the pens of the
// built-in graphics' renderers (drawglobals.h).
#include "controls/drawglobals.h"

#include <cstring>
#include <initializer_list>

#include "platform/qberrors.h"

#include "graphics/pens.h"

int32 gDrawingPICT = 0;
int32 gDrawTabSel = 1;
int32 gDisplayToGrayedDDO = 0;
int32 gInArray = 0;
int32 gSetFromDLG = 0;

int32 gGrayPen = 0;
int32 gPiccPens[3] = {0, 0, 0};
int32 gHiliteStipplePen = 0;

namespace {

// A pen from the normal pen with the fields of mask from st, unless *pen
// already is one.
bool MakePen(int32 *pen, uint32 mask, const PenState &st) {
    if (!*pen) *pen = DNewPen(kNormPen, mask, &st);
    return *pen != 0;
}

}  // namespace

MgErr InitPiccPens() {
    PenState st{};
    st.fore = 0x000000;
    memcpy(st.pattern, gDGrayPat2, sizeof st.pattern);
    bool ok = MakePen(&gGrayPen, kPenFore | kPenPattern, st);
    const uint8 *dithers[3] = {gDLtGrayPat, gDGrayPat, gDDkGrayPat};
    for (int32 i = 0; i < 3; i++) {
        memcpy(st.pattern, dithers[i], sizeof st.pattern);
        ok = MakePen(&gPiccPens[i], kPenPattern, st) && ok;
    }
    st.back = 0xFFFFFF;
    memcpy(st.pattern, gDGrayPat, sizeof st.pattern);
    ok = MakePen(&gHiliteStipplePen, kPenFore | kPenBack | kPenPattern, st) && ok;
    return ok ? mgNoErr : mgErrPenNotExist;
}

void DisposePiccPens() {
    for (int32 *pen : {&gGrayPen, &gPiccPens[0], &gPiccPens[1], &gPiccPens[2], &gHiliteStipplePen}) {
        if (*pen) DDestroyPen(*pen);
        *pen = 0;
    }
}
