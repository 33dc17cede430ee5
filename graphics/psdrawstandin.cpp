// Stand-in for the PostScript drawable table until the PostScript page
// writer exists: a PostScript page can be made the port, and drawing onto it
// writes nothing and answers 0. Replaced whole by the PostScript writer.
#include "graphics/drawport.h"

namespace {

template <typename... Args>
void WriteNothing(Args...) {}
int32 AnswerNothing() { return 0; }

constexpr QBDrawableProcs kPSProcs = {
    AnswerNothing, AnswerNothing, AnswerNothing, WriteNothing, WriteNothing, WriteNothing, WriteNothing,
    WriteNothing,  WriteNothing,  WriteNothing,  WriteNothing, WriteNothing, WriteNothing, WriteNothing,
    WriteNothing,  WriteNothing,  WriteNothing,  WriteNothing, WriteNothing, WriteNothing, WriteNothing,
    WriteNothing,  WriteNothing,  WriteNothing,  WriteNothing, WriteNothing, WriteNothing, WriteNothing,
    WriteNothing,  WriteNothing,  WriteNothing,  QBDrawable_InitDrawable,     QBDrawable_GetRect,
};

}  // namespace

QBDrawable gQBPSDrawableFuncTab = {kPSProcs, 0, {0, 0}, {}};
