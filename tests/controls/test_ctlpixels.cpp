// Controls drawn on the 24, 16 and 8-bit screens of tests/withx.sh: a
// picture control's recorded picture played into its display part (its red
// rectangle at its place in the part, the rest of the port as it was,
// damaged records skipped by the checked player).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/pictdraw.h"
#include "graphics/hostshape.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// Picture data: a be32 byte count, then records of a be16 opcode, a be32
// payload length and the payload.
class PictData {
public:
    void Pen(DColor c) {
        Op(1, 8);
        Be32(int32(c));
        Be32(0);
    }
    void PaintRect(int16 top, int16 left, int16 bottom, int16 right) {
        Op(kDOpPaintRect, 8);
        for (int16 v : {top, left, bottom, right}) Be16(v);
    }
    void Raw(std::initializer_list<uint8> bytes) { bytes_.insert(bytes_.end(), bytes); }
    UHandle Handle() const {
        UHandle h = DSNewHandle(int32(4 + bytes_.size()));
        const uint32 n = uint32(bytes_.size());
        const uint8 count[4] = {uint8(n >> 24), uint8(n >> 16), uint8(n >> 8), uint8(n)};
        std::memcpy(*h, count, 4);
        if (!bytes_.empty()) std::memcpy(*h + 4, bytes_.data(), bytes_.size());
        return h;
    }

private:
    void Op(int16 op, int32 length) {
        Be16(op);
        Be32(length);
    }
    void Be16(int16 v) {
        bytes_.push_back(uint8(uint16(v) >> 8));
        bytes_.push_back(uint8(v));
    }
    void Be32(int32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8(uint32(v) >> shift));
    }
    std::vector<uint8> bytes_;
};

class PictPixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        CtlInstallServices();
    }
    void TearDown() override {
        DPForgetRegisteredMethods();
        XPortScreens::TearDown();
    }
};

TEST_P(PictPixels, APicturePlaysIntoItsDisplayPart) {
    ASSERT_TRUE(Start(GetParam()));
    PanelBuild b;
    const int32 pict = b.New(kClassPicture);
    b.SetOwner(pict, b.root);
    b.SetBounds(pict, 10, 10, 40, 60);
    const int32 part = b.Part(pict, kClassCosmetic, kPartContent);
    b.SetBounds(part, 10, 10, 40, 60);
    b.SetFlags(part, kFPObjSolid);
    const uint32 white = Reading(kWhite), red = Reading(kRed);
    struct Case {
        const char *what;
        bool damaged;
    } cases[] = {{"whole", false}, {"a record past the data after the rectangle", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FillRaw(Rect{0, 0, kHeight, kWidth}, kWhite);
        PictData data;
        data.Pen(kRed);
        data.PaintRect(5, 10, 15, 30);
        // A paint record that claims more payload than there is.
        if (c.damaged) data.Raw({0, 10, 0, 0, 1, 0});
        UHandle h = data.Handle();
        const HandleSlot slot(h);
        EXPECT_EQ(StdPictDrawData(b.heap, pict, &slot, 0, kPictDrawOnPort), 0);
        // The picture's frame is the part: (5, 10) of the picture is (15, 20).
        EXPECT_EQ(At(25, 17), red);
        EXPECT_EQ(At(20, 15), red) << "the rectangle's top-left pixel";
        EXPECT_EQ(At(39, 24), red) << "its bottom-right pixel";
        EXPECT_EQ(At(40, 25), white) << "outside, right below";
        EXPECT_EQ(At(19, 14), white);
        EXPECT_EQ(At(5, 5), white) << "outside the part";
        DSDisposeHandle(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PictPixels, ::testing::Values(kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]),
                         ScreenParamName);

}  // namespace
