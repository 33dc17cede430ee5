// Stand-in for the PostScript drawable table and page routines until the
// PostScript page writer exists: a PostScript page can be opened and made the
// port, and starting, drawing onto and ending it writes nothing and answers
// 0. Replaced whole by the PostScript writer.
#include "graphics/drawport.h"
#include "graphics/psdraw.h"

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

extern "C" void PSOpen(int32) {}
extern "C" void PSClose(int32) {}
