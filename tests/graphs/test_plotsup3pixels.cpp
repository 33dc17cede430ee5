// Pixels of an intensity picture on the test server's screens at 24, 16 and
// 8 bits: a 3 × 5 bitmap of an odd width, framed away from the origin and
// drawn four times its size, shows each cell in its colour-table colour,
// exactly as painting the cells directly does.
#include <functional>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphs/plotsup3.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(cookies);

namespace {

constexpr Rect kPort = {0, 0, 64, 96};
// The cells' colours by table index (index k + 1 shows kCellColours[k]).
constexpr DColor kCellColours[] = {kRed,     kGreen,   kBlue,    kBlack,   kWhite,
                                   0xFF00FF, 0x00FFFF, 0xFFFF00, 0x000080, 0x808080};

class IntensityPixels : public XPortScreens {
protected:
    std::vector<uint32_t> Drawn(const std::function<void()> &draw) {
        FillRaw(kPort, kWhite);
        draw();
        XSync(display(), False);
        return Read(kPort);
    }
};

TEST_P(IntensityPixels, CellsShowTheirTableColours) {
    ASSERT_TRUE(Start(GetParam()));
    UHandle table = DSNewHClr(4 + 4 * 256);
    const int32 count = 256;
    std::memcpy(*table, &count, 4);
    for (int32 k = 0; k < 10; k++) std::memcpy(*table + 4 + 4 * (k + 1), &kCellColours[k], 4);
    // Three rows of five cells, each row padded to six bytes.
    UHandle bitmap = DSNewHClr(8 + 3 * 6);
    const int32 header[] = {3, 6};
    std::memcpy(*bitmap, header, 8);
    const uint8 cells[3][5] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {10, 8, 6, 4, 2}};
    for (int32 r = 0; r < 3; r++) std::memcpy(*bitmap + 8 + 6 * r, cells[r], 5);

    const Rect bounds = {10, 20, 13, 25};
    UHandle pict = MakeIntensityPict(table, 8, &bounds, bitmap);
    ASSERT_NE(pict, nullptr);
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(Handle(), &bounds, 0, pict, kImagePictCallerData, &picture), mgNoErr);

    const Rect dest = {4, 8, 16, 28};
    const std::vector<uint32_t> want = Drawn([&] {
        for (int32 r = 0; r < 3; r++)
            for (int32 c = 0; c < 5; c++) {
                DSelectNormPen(kCellColours[cells[r][c] - 1], gBlackHint);
                const Rect cell = {int16(4 + 4 * r), int16(8 + 4 * c), int16(8 + 4 * r), int16(12 + 4 * c)};
                DPaintRect(&cell);
            }
    });
    const DColorBlock colours = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    EXPECT_EQ(Drawn([&] { IDraw(picture, &bounds, &dest, &colours); }), want);

    IRelease(picture);
    DSDisposeHandle(pict);
    DSDisposeHandle(bitmap);
    DSDisposeHandle(table);
}

INSTANTIATE_TEST_SUITE_P(Screens, IntensityPixels, ::testing::ValuesIn(kXPortScreens, kXPortScreens + 3),
                         ScreenParamName);

}  // namespace
