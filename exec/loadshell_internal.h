// Inside the exec layer: the folder a special-folder name stands for, as the
// load stand-ins keep it. Used by PseudoPathToPath and the VI search.
#pragma once

#include "platform/qbpath.h"

// The folder set for pseudoName ("<vilib>" ..., "<topvi>" giving
// gTopLevelVIPath); null when none is known. The path stays owned.
FPath SpecialFolderPath(ConstPStr pseudoName);
