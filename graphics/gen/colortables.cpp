// Build-time tool: writes, as resource text, the colour tables that follow
// from the palette and the system palettes by rule:
//   '8BIT' 800 and 805  the 8-bit system index of each entry of the 221- and
//                       129-entry palettes (the nearest system colour);
//   '4BIT' 410          the palette index of each 4-bit system index;
//   '8BIT' 810 and 820  the palette index of each 8-bit system index, for
//                       the 221- and 129-entry palettes.
// Usage: qbcolortables <resource file with 'PALT' 1001, '4BCT' 400,
// '8BCT' 800> <output .r file>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup.h"

namespace {

// Passed to both the start-up and the shut-down, which hand it a routine name and its result; a
// zero result prints nothing.
void Report(const char *routine, MgErr err, void *) {
    if (err) fprintf(stderr, "qbcolortables: %s failed with error %d\n", routine, int(err));
}

// Breaks the bytes into rows of 16, the last one shorter: 221 entries give 13 full rows and one of
// 13, 129 give 8 full rows and one of 1. Values are printed as they come, so the caller must
// supply numbers that fit a uint8.
void WriteTable(FILE *f, const char *comment, const char *type, int32 id, const std::vector<int32> &bytes) {
    fprintf(f, "# %s\nresource '%s' %d record {\n", comment, type, int(id));
    for (size_t i = 0; i < bytes.size(); i += 16) {
        fprintf(f, "    uint8");
        for (size_t k = i; k < i + 16 && k < bytes.size(); k++) fprintf(f, " %d", int(bytes[k]));
        fprintf(f, "\n");
    }
    fprintf(f, "}\n\n");
}

// Installs the three source tables that the lookups in main work from, so it has to succeed before
// any of them runs. Returns the first error met.
MgErr LoadPalettes(const char *file) {
    FPath path = nullptr;
    MgErr err = FTextToPath(file, int32(std::string(file).size()), &path);
    if (err) return err;
    RsrcFileRefnum ref = kNoRsrcFile;
    err = ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr);
    // Released before the error is tested, so a failed open does not leak the path.
    FDisposePath(path);
    if (err) return err;
    const struct {
        ColorTableKind kind;
        uint32 type;
        int32 id;
    } wanted[] = {{kColorTablePalette, FourCC("PALT"), 1001},
                  {kColorTable4BCT, FourCC("4BCT"), 400},
                  {kColorTable8BCT, FourCC("8BCT"), 800}};
    for (const auto &w : wanted) {
        UHandle h = nullptr;
        err = RGet(ref, w.type, w.id, &h);
        if (!err) err = DSetColorTable(w.kind, h);
        // Leaves the loop rather than the function, so the resource file is closed on failure too.
        if (err) break;
    }
    RCloseFile(ref);
    return err;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: qbcolortables <palette resource file> <output .r>\n");
        return 2;
    }
    // The platform gets a command line made up here, not the tool's own arguments. Writable arrays
    // are used because the entries of args are plain char pointers.
    char program[] = "qbcolortables", pref[] = "-pref", none[] = "";
    char *args[] = {program, pref, none, nullptr};
    if (PlatformStartUp(3, args, PlatformLevel::files, Report, nullptr) != mgNoErr) return 1;
    MgErr err = LoadPalettes(argv[1]);
    if (err) {
        fprintf(stderr, "qbcolortables: cannot read the palettes of %s (error %d)\n", argv[1], int(err));
        PlatformShutDown(Report, nullptr);
        return 1;
    }
    const int32 saved = gMoreColors;
    std::vector<int32> mIndex221, mIndex129, toIndex4, toIndex221, toIndex129;
    // The lookups take no palette argument: this flag chooses between the 221 entries (1) and the
    // 129 (0), so each loop must run under its own setting.
    gMoreColors = 1;
    for (DColorIndex i = 0; i < kPaletteSize221; i++) mIndex221.push_back(DNearestMIndex8(DIndexToColor(i, 8)));
    for (int32 m = 0; m < 256; m++) toIndex221.push_back(DColorToIndex(MIndexToDColor(m, 8), 8, nullptr));
    for (int32 m = 0; m < 16; m++) toIndex4.push_back(DRuleMtoDIndex4(m));
    gMoreColors = 0;
    for (DColorIndex i = 0; i < kPaletteSize129; i++) mIndex129.push_back(DNearestMIndex8(DIndexToColor(i, 8)));
    for (int32 m = 0; m < 256; m++) toIndex129.push_back(DColorToIndex(MIndexToDColor(m, 8), 8, nullptr));
    gMoreColors = saved;

    // Opened only once every table is computed, since "w" empties an existing file: a failed
    // palette load leaves the earlier output as it was.
    FILE *f = fopen(argv[2], "w");
    if (!f) {
        perror(argv[2]);
        PlatformShutDown(Report, nullptr);
        return 1;
    }
    fprintf(f, "# Made at build time by qbcolortables from the palettes of colors.r.\n\n");
    WriteTable(f, "8-bit system index of each entry of the 221-entry palette", "8BIT", 800, mIndex221);
    WriteTable(f, "8-bit system index of each entry of the 129-entry palette", "8BIT", 805, mIndex129);
    WriteTable(f, "Palette index of each 4-bit system index", "4BIT", 410, toIndex4);
    WriteTable(f, "Palette index (221 entries) of each 8-bit system index", "8BIT", 810, toIndex221);
    WriteTable(f, "Palette index (129 entries) of each 8-bit system index", "8BIT", 820, toIndex129);
    // Buffered text may not be written until the close, so a full disk can show up only here.
    const bool written = fclose(f) == 0;
    // Kept apart from the test below, where && would skip the shut-down after a failed close.
    const MgErr down = PlatformShutDown(Report, nullptr);
    return written && down == mgNoErr ? 0 : 1;
}
