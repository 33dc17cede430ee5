// Fixed font metrics for the fuzz targets that measure or draw text: a font
// table of three fonts made without a server. Used by fuzz_textrec and
// fuzz_menu.
#pragma once

#include <cstdlib>
#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "windows/fontmgr.h"

// Fixed metrics without a server: the font table is made with three fonts
// (those that fuzz_textrec's stored records name), measured from their width
// tables (or their one width), so that nothing reaches X. Their counts never
// run out.
struct FixedFont {
    const char *name;
    int16 size, ascent, descent, fixedWidth;
};
inline constexpr FixedFont kFuzzFixedFonts[] = {
    {"0", 10, 8, 3, 0},
    {"*-Courier", 10, 8, 3, 6},
    {"*-helvetica", 18, 14, 5, 0},
};

inline void FuzzMakeFixedFonts() {
    gFtab = AZNewHClr(8 * int32(sizeof(FontEntry)));
    if (!gFtab) abort();
    gFcnt = 3;
    for (int32 i = 0; i < 3; ++i) {
        const FixedFont &f = kFuzzFixedFonts[i];
        int32 n = int32(strlen(f.name));
        UHandle name = AZNewHClr(1 + n + 256);
        if (!name) abort();
        (*name)[0] = uint8(n);
        memcpy(*name + 1, f.name, size_t(n));
        uint8 *widths = *name + 1 + n;
        for (int32 c = 0; c < 256; ++c) widths[c] = uint8(f.size / 2 + (c % 7 == 0 ? f.size / 3 : 0) + (c >= 'A' && c <= 'Z'));
        widths[uint8('\t')] = widths[uint8(' ')];
        FontEntry &e = reinterpret_cast<FontEntry *>(*gFtab)[i];
        e.name = name;
        e.refCount = 1 << 30;
        e.xfont = nullptr;
        e.size = f.size;
        e.ascent = f.ascent;
        e.descent = f.descent;
        e.fixedWidth = f.fixedWidth;
        e.flags = f.fixedWidth ? kFontDigitsEven : kFontWidthTable;
    }
    gMGConfigSettings.appFont = 0;
    gMGConfigSettings.systemFont = 0;
    gMGConfigSettings.dialogFont = 0;
}

