// The colour step of the application start-up: the preference, the palette
// resources and their allocation in X, the system-palette tables. On the
// user-interface thread.
#include "shell/appcolors.h"

#include <initializer_list>

#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"

// Xlib after the project's headers.
#include "graphics/colormap.h"

namespace {

constexpr const char kDBSource[] = "appcolors";

constexpr uint32 kColorListType = FourCC("CLR#");
constexpr uint32 kPaletteType = FourCC("PALT");
constexpr int32 kAppColorsId = 1001;
constexpr int32 kAppPaletteId = 1001;
constexpr int32 kPreferredColorsId = 2000;

// A resource that must be there: its absence is a fatal manager error.
UHandle RequiredResource(RsrcFileRefnum app, uint32 type, int32 id, const char *what) {
    UHandle h = nullptr;
    MgErr err = RGet(app, type, id, &h);
    if (err) DBMgErr(kDBSource, __LINE__, err, what);
    return err ? nullptr : h;
}

}  // namespace

extern "C" void InitAppColors(RsrcFileRefnum app) {
    int32 more = 0;
    gMoreColors = CfgGetDefault(cfgTypeBool, "moreColors"_ps, &more) == mgNoErr && more ? 1 : 0;

    UHandle colors = RequiredResource(app, kColorListType, kAppColorsId, "the application's colour list");
    UHandle palette = RequiredResource(app, kPaletteType, kAppPaletteId, "the application's palette");
    UHandle preferred = nullptr;
    if (MgErr err = RGet(app, kPaletteType, kPreferredColorsId, &preferred)) {
        DBPrintf("can't get preferred colors %ld", err);
        preferred = nullptr;
    }
    // The palette is copied in; the file's copies are not needed afterwards.
    DSetAppColors(colors, palette, preferred);
    for (UHandle h : {colors, palette, preferred})
        if (h) RRelease(h);

    if (MgErr err = DLoadColorTables(app)) DBMgErr(kDBSource, __LINE__, err, "the system-palette tables");
    MapXColorsToDColorIndex();
}
