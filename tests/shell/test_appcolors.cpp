// Tests of the colour step of the application start-up on the 8-bit screen of
// tests/withx.sh: the "moreColors" preference choosing the palette and its
// tables, the preferred colours being optional and the palette required, and
// which application resource file the step reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "exec/exechooks.h"
#include "shell/appcolors.h"
#include "tests/platform/platformtest.h"
#include "tests/graphics/xtest.h"

// Xlib after the project's headers.
#include "tests/graphics/colormaptest.h"

QB_PLATFORM_TESTS(files);

namespace {

RsrcFileRefnum sApp = kNoRsrcFile;

// A resource file in the temporary folder holding copies of the application
// resource file's resources less those left out; removed at the end.
struct PartialResourceFile {
    std::string name;
    RsrcFileRefnum ref = kNoRsrcFile;
    PartialResourceFile(RsrcFileRefnum app, const std::vector<std::pair<uint32, int32>> &leftOut) {
        char text[] = "/tmp/qbcolorsXXXXXX";
        int fd = mkstemp(text);
        EXPECT_GE(fd, 0);
        if (fd < 0) return;
        close(fd);
        name = text;
        PathGuard path(name);
        EXPECT_EQ(RCreateFile(path, 1, FourCC("QRBT"), FourCC("APPL"), 0600), mgNoErr);
        RsrcFileRefnum out = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &out, nullptr, nullptr), mgNoErr);
        if (!out) return;
        const std::pair<uint32, int32> all[] = {
            {FourCC("CLR#"), 1001}, {FourCC("PALT"), 1001}, {FourCC("PALT"), 2000}, {FourCC("4BCT"), 400},
            {FourCC("8BCT"), 800},  {FourCC("4BIT"), 400},  {FourCC("4BIT"), 410},  {FourCC("8BIT"), 800},
            {FourCC("8BIT"), 805},  {FourCC("8BIT"), 810},  {FourCC("8BIT"), 820}};
        for (const auto &r : all) {
            bool skip = false;
            for (const auto &l : leftOut) skip = skip || l == r;
            UHandle h = nullptr;
            if (skip || RGet(app, r.first, r.second, &h) != mgNoErr) continue;
            UHandle copy = AZNewHandle(AZGetHandleSize(h));
            EXPECT_NE(copy, nullptr);
            if (!copy) continue;
            memcpy(*copy, *h, size_t(AZGetHandleSize(h)));
            EXPECT_EQ(RAdd(copy, out, r.first, r.second, nullptr), mgNoErr);
        }
        EXPECT_EQ(RCloseFile(out), mgNoErr);
        EXPECT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    }
    ~PartialResourceFile() {
        if (ref) RCloseFile(ref);
        if (!name.empty()) unlink(name.c_str());
    }
};

class AppColors : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        fSaved = SavedColorState();
        PathGuard p(std::string(QB_APP_RESOURCE_FILE));
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &sApp, nullptr, nullptr), mgNoErr);
        fHooks = gEngineHooks;
        // The 8-bit screen set up as the platform start-up leaves it.
        ASSERT_TRUE(OpenScreen(2, kScreen8));
        ASSERT_TRUE(KeepDefaultVisual());
        gMoreColors = 1;
        DSetUpColormap(0);
    }
    void TearDown() override {
        EngineRestoreHooks(fHooks);
        fSaved.Restore();
        EXPECT_EQ(RCloseFile(sApp), mgNoErr);
        sApp = kNoRsrcFile;
        XDisplayTest::TearDown();
    }
    static int32 PixelsSet() {
        int32 n = 0;
        for (unsigned long p : gXColorTable) n += p != kNoXPixel;
        return n;
    }
    // The colour of a pixel of the program's colormap.
    DColor CellColour(unsigned long pixel) {
        XColor x{};
        x.pixel = pixel;
        XQueryColor(display(), gColormap, &x);
        return ((x.red >> 8) << 16) | ((x.green >> 8) << 8) | (x.blue >> 8);
    }

    SavedColorState fSaved;
    EngineHooks fHooks;
};

// The preference chooses the palette: its indexes all get cells of their
// colours (of near ones where the default colormap has no room for the
// larger palette), the system-palette tables are those of its size, and the
// pixel table gives white system index 0 and black 255.
struct MoreColorsCase {
    const char *prefs;
    int32 more, size;
};

class MoreColors : public AppColors, public ::testing::WithParamInterface<MoreColorsCase> {};

TEST_P(MoreColors, ChoosesThePaletteAndItsTables) {
    const MoreColorsCase &c = GetParam();
    ScopedPreferences prefs(c.prefs);
    InitAppColors(sApp);
    EXPECT_EQ(gMoreColors, c.more);
    EXPECT_EQ(DColorTableCount(kColorTable8BIT), c.size);
    EXPECT_EQ(PixelsSet(), c.size);
    for (DColorIndex i = 0; i < c.size; i++) {
        ASSERT_LT(gXColorTable[i], 256u) << i;
        const DColor shown = CellColour(gXColorTable[i]), c = DIndexToColor(i, 8);
        const int32 dist = std::abs(((shown >> 16) & 0xFF) - ((c >> 16) & 0xFF)) +
                           std::abs(((shown >> 8) & 0xFF) - ((c >> 8) & 0xFF)) +
                           std::abs((shown & 0xFF) - (c & 0xFF));
        // The larger palette may share cells of near colours of the default
        // colormap, or take its own colormap of near ones.
        EXPECT_LE(dist, GetParam().more || gColormapOwned ? 35 : 0) << i;
    }
    EXPECT_EQ(gXToDIdx[gXColorTable[DColorToIndex(0xFFFFFF, 8, nullptr)]], 0);
    EXPECT_EQ(gXToDIdx[gXColorTable[0]], 255);
}

INSTANTIATE_TEST_SUITE_P(WithX, MoreColors,
                         ::testing::Values(MoreColorsCase{"", 0, kPaletteSize129},
                                           MoreColorsCase{"*moreColors: true\n", 1, kPaletteSize221}));

// Without the preferred colours the palette is allocated all the same.
TEST_F(AppColors, PreferredColoursAreOptional) {
    PartialResourceFile file(sApp, {{FourCC("PALT"), 2000}});
    ASSERT_NE(file.ref, kNoRsrcFile);
    const int32 saved = gDebugging;
    gDebugging = 1;
    ::testing::internal::CaptureStderr();
    InitAppColors(file.ref);
    const std::string text = ::testing::internal::GetCapturedStderr();
    gDebugging = saved;
    EXPECT_NE(text.find("can't get preferred colors"), std::string::npos) << text;
    EXPECT_EQ(PixelsSet(), kPaletteSize129);
}

// Without the colour list or a system-palette table the start-up cannot go
// on: a fatal manager error.
TEST_F(AppColors, AMissingPaletteResourceIsFatal) {
    for (auto leftOut : {std::pair{FourCC("CLR#"), 1001}, std::pair{FourCC("8BIT"), 820}}) {
        SCOPED_TRACE(leftOut.second);
        PartialResourceFile file(sApp, {leftOut});
        ASSERT_NE(file.ref, kNoRsrcFile);
        ContinueAfterAssert keepGoing;
        ::testing::internal::CaptureStderr();
        InitAppColors(file.ref);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("appcolors"), std::string::npos);
    }
}

}  // namespace
