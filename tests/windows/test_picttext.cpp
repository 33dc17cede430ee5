// Text in recorded pictures, through the text manager's own registration
// with the image manager: fonts stored once as definitions and the standard
// fonts by id, the fonts a playback makes and releases, text records kept
// as copies the picture (and a copy of the picture) owns, and text played at
// its own size drawing what the same calls draw directly.
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/pict.h"
#include "graphics/pictplay.h"
#include "graphics/recorddraw.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/picttest.h"
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "tests/windows/textfixture.h"
#include "tests/windows/textport.h"

QB_PLATFORM_TESTS(occurrences);

namespace {

constexpr Rect kFrame = {0, 0, 64, 96};
constexpr Rect kBox = {4, 4, 24, 90};
constexpr DColorBlock kColours = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};

PictBytes P() { return PictBytes{}; }
PictBytes ColoursOf(const DColorBlock &c) { return P().I32(c.fore).I32(c.back).I32(c.bwFore).I32(c.bwBack); }

std::vector<uint8> Cat(const std::vector<std::vector<uint8>> &records) {
    std::vector<uint8> out;
    for (const auto &r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

class PictText : public WithTextPort<XPortTest>, protected TextRecords {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartTextPort(kXPortScreens[0])); }
    void TearDown() override {
        DisposeRecords();
        for (FontId f : fonts_) TDisposeFont(f);
        FinishTextPort();
    }
    FontId Helvetica12() {
        const FontId f = TNewFont(reinterpret_cast<ConstPStr>("\013*-helvetica"), 12, 0, 0);
        fonts_.push_back(f);
        return f;
    }
    std::vector<FontId> fonts_;
};

// A font is stored once, before the first text box in it; the application
// font is named by its id minus 100.
TEST_F(PictText, AFontIsDefinedOnceAndTheStandardOnesByTheirIds) {
    const FontId font = Helvetica12();
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        TBox(&kBox, 0, "ab", 2, font, &kColours);
        TBox(&kBox, 0, "cd", 2, font, &kColours);
        TBox(&kBox, 0, "ef", 2, gMGConfigSettings.appFont, &kColours);
    });
    ASSERT_NE(picture, 0);
    // The stored font: its length, version 3, size, style, weight, name.
    const PictBytes stash = P().I8(20).I8(3).I16(12).I16(0).I16(0).I8(11).Text("*-helvetica");
    auto box = [&](const char *text, int32 ref) {
        return PictRecord(18, P().I32(2).R(4, 4, 24, 90).I32(0).Text(text).I32(ref).Raw(ColoursOf(kColours).b));
    };
    EXPECT_EQ(PictBytesAfterClip(picture),
              Cat({PictRecord(kPictOpFontDef, stash), box("ab", 0), box("cd", 0),
                   box("ef", gMGConfigSettings.appFont - 100)}));
    EXPECT_EQ(PictDefsOf(picture), 1u);
}

// A playback makes the stored fonts, scales each font once and releases
// them all at its end.
TEST_F(PictText, PlaybackMakesItsFontsForItsLength) {
    const FontId font = Helvetica12();
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        TBox(&kBox, 0, "ab", 2, font, &kColours);
        TBox(&kBox, 0, "cd", 2, font, &kColours);
    });
    const int32 refs = RefCount(font);
    std::vector<DrawCall> calls;
    {
        DrawRecorder recorder(portImage_);
        const Rect twice = {0, 0, 128, 192};
        IDrawPicture(picture, 0, &twice);
        for (const DrawCall &c : recorder.Calls())
            if (c.op == kQBDDrawTextBox) calls.push_back(c);
    }
    ASSERT_EQ(calls.size(), 2u);
    // Arguments: the box, flags, length, font.
    const FontId scaled = FontId(calls[0].args[6]);
    EXPECT_EQ(calls[1].args[6], scaled);
    EXPECT_NE(scaled, font);
    int16 size = 0;
    TGetFontInfo(scaled, nullptr, &size, nullptr, nullptr);
    EXPECT_EQ(size, 24);
    EXPECT_EQ((std::vector<int64>(calls[0].args.begin(), calls[0].args.begin() + 4)),
              (std::vector<int64>{8, 8, 48, 180}));
    EXPECT_EQ(RefCount(font), refs);
    EXPECT_EQ(RefCount(scaled), 0);
}

// A text record is recorded as a copy the picture owns: the original can go,
// the picture plays a scaled copy of its own, and the copy goes with the
// picture.
TEST_F(PictText, ATextRecordIsACopyThePictureOwns) {
    TH t = TNew(&kBox, kTextKindLineEnds, "hello", 5, gMGConfigSettings.appFont, 0x000000, 0xFFFFFF);
    ASSERT_NE(t, nullptr);
    const ImageID picture = RecordPicture(kFrame, 0, [&] { TDraw(t); });
    TDispose(t);
    const std::vector<uint8> bytes = PictBytesAfterClip(picture);
    ASSERT_EQ(bytes.size(), 10u);
    const uint32 id = LoadNum<ube32>(bytes.data() + 6);
    TH copy = reinterpret_cast<TH>(IPictObjectOf(id, kPictObjectText));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy), "hello");

    std::vector<DrawCall> calls;
    {
        DrawRecorder recorder(portImage_);
        IDrawPicture(picture, 0, &kFrame);
        for (const DrawCall &c : recorder.Calls())
            if (c.op == kQBDDrawText) calls.push_back(c);
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].args[0], int64(reinterpret_cast<intptr_t>(copy)));

    // A copy of the picture owns a text record of its own.
    ImageID twin = 0;
    ASSERT_EQ(IImageToImage(picture, &twin), mgNoErr);
    const uint32 twinId = LoadNum<ube32>(PictBytesAfterClip(twin).data() + 6);
    TH twinText = reinterpret_cast<TH>(IPictObjectOf(twinId, kPictObjectText));
    ASSERT_NE(twinText, nullptr);
    EXPECT_NE(twinText, copy);
    IRelease(picture);
    EXPECT_EQ(IPictObjectOf(id, kPictObjectText), nullptr);
    EXPECT_EQ(Text(twinText), "hello");
    IRelease(twin);
    EXPECT_EQ(IPictObjectOf(twinId, kPictObjectText), nullptr);
}

// Played at its own size, text draws what the same calls draw.
TEST_F(PictText, TextPlaysAsItWasDrawn) {
    const FontId font = Helvetica12();
    TH t = MakeRecord(Rect{30, 4, 60, 90}, kTextKindWordWrap, "one two three four", font, 0x0000FF, 0xFFFFFF);
    auto draw = [&] {
        TBox(&kBox, kTextJustCenter, "Picture", 7, font, &kColours);
        TDraw(t);
    };
    FillRaw(kFrame, kWhite);
    draw();
    const std::vector<uint32_t> direct = Read(kFrame);
    const uint32_t white = Reading(kWhite);
    ASSERT_GT(std::count_if(direct.begin(), direct.end(), [&](uint32_t p) { return p != white; }), 50);
    const ImageID picture = RecordPicture(kFrame, 0, draw);
    FillRaw(kFrame, kWhite);
    IDraw(picture, nullptr, &kFrame, &kColours);
    EXPECT_EQ(Read(kFrame), direct);
}

}  // namespace
