// Stand-ins of the panel drawing for routines of neighbouring subsystems:
// the range check and the backslash-code expansion of labels
// (paneldrawint.h).
#include "controls/paneldrawint.h"

#include "windows/textrec.h"

int32 PDRngCheck(ObjHeap, int32, const void *) { return 0; }

MgErr PDExpandSlashCodes(const LStr *text, TH record) {
    return TReplaceText(record, reinterpret_cast<const char *>(text->str), text->cnt < 0 ? 0 : text->cnt);
}
