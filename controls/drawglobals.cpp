// The drawing and display switches of the controls layer (drawglobals.h).
#include "controls/drawglobals.h"

int32 gDrawingPICT = 0;
int32 gDrawTabSel = 1;
int32 gDisplayToGrayedDDO = 0;
int32 gInArray = 0;
int32 gSetFromDLG = 0;
