// The listbox's custom symbols until the listbox control is built.
#include "controls/listboxstandin.h"

#include "platform/qberrors.h"

MgErr ListboxInitIcons(int32) { return mgNoErr; }
