// The font manager: the standard fonts from their defaults and preferences,
// fonts matched, shared by reference count, measured and released, on the
// fake font server's fixed metrics; and a few checks on the real server.
#include "tests/graphics/xtest.h"

#include <memory>
#include <string>

#include "platform/mgconfig.h"
#include "platform/qbhooks.h"
#include "platform/qbstring.h"
#include "tests/platform/platformtest.h"
#include "windows/fontmgr.h"
#include "windows/wstartup.h"

#include "tests/windows/fontfake.h"

QB_PLATFORM_TESTS(support);

namespace {

std::string Str(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// A Pascal string made from text, for the calls that take one.
struct P {
    uint8 s[256];
    explicit P(const std::string &text) { CToPStr(text.c_str(), s); }
    operator ConstPStr() const { return s; }
};

FontEntry &Entry(FontId f) {
    FontEntry *e = TFontEntry(f);
    EXPECT_NE(e, nullptr) << "font " << f;
    static FontEntry none{};
    return e ? *e : none;
}

std::string NameOf(FontId f) {
    uint8 name[256];
    TGetFontInfo(f, name, nullptr, nullptr, nullptr);
    return Str(name);
}

// The font manager started on the fake server (or on a real display when one
// is open), stopped again at the end of the test with every X font freed.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gPlatformHooks;
        TInstallFontHooks();
    }
    void Start(std::vector<FakeFontSpec> fonts = FakeHarnessFonts(), int dpi = 75) {
        fake_ = std::make_unique<FontFake>(std::move(fonts), dpi);
        XForgetScreenDPI();
        ASSERT_EQ(TXInitFonts(), mgNoErr);
        ASSERT_NE(gFtab, nullptr);
    }
    void TearDown() override {
        TXFinishFonts();
        EXPECT_EQ(gFtab, nullptr);
        if (fake_) {
            EXPECT_EQ(fake_->liveFonts(), 0);
            fake_.reset();
        }
        XForgetScreenDPI();
        gUseNativeFontSizing = 0;
        PlatformRestoreHooks(saved_);
    }
    FontFake &fake() { return *fake_; }
    // The X font name the entry was loaded from, through the fake.
    std::string LastLoaded() const {
        return fake_->loadedNames().empty() ? std::string() : fake_->loadedNames().back();
    }

    std::unique_ptr<FontFake> fake_;
    PlatformHooks saved_;
};

TEST_F(Fonts, TheStandardFontsComeFromTheirDefaults) {
    Start();
    FontId app = gMGConfigSettings.appFont, sys = gMGConfigSettings.systemFont,
           dlg = gMGConfigSettings.dialogFont;
    struct Case {
        FontId font, def;
        int32 selector;
        const char *name;
        int16 weight;
        const char *loadedWeight;
    } cases[] = {
        {app, gMGConfigDefaults.appFont, 2, "0", 0, "medium"},
        {sys, gMGConfigDefaults.systemFont, 3, "1", 1, "bold"},
        {dlg, gMGConfigDefaults.dialogFont, 4, "2", 0, "bold"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font, c.def);
        intptr_t got = -1;
        EXPECT_EQ(GetManagerLong(&got, c.selector), mgNoErr);
        EXPECT_EQ(got, c.font);
        const FontEntry &e = Entry(c.font);
        EXPECT_EQ(NameOf(c.font), c.name);
        EXPECT_EQ(e.size, 10);
        EXPECT_EQ(e.style, 0);
        EXPECT_EQ(e.weight, c.weight);
        EXPECT_EQ(e.refCount, 2);  // the default and the setting
        EXPECT_EQ(e.flags & kFontWidthTable, kFontWidthTable);  // Helvetica is proportional
    }
    // The 10-point font made for the screen's 75 dpi, not the 100-dpi one.
    bool sawAppLoad = false;
    for (const std::string &n : fake().loadedNames())
        if (n.find("-helvetica-medium-r-normal--10-100-75-75-") != std::string::npos) sawAppLoad = true;
    EXPECT_TRUE(sawAppLoad);

    const FontEntry &bold = Entry(gBoldAppFont);
    EXPECT_EQ(NameOf(gBoldAppFont), "0");
    EXPECT_EQ(bold.size, 10);
    EXPECT_EQ(bold.weight, 1000);
    const FontEntry &mono = Entry(gMonoFont);
    EXPECT_EQ(NameOf(gMonoFont), "*-Courier");
    EXPECT_EQ(mono.size, 10);
    EXPECT_GT(mono.fixedWidth, 0);
    EXPECT_EQ(mono.flags & kFontWidthTable, 0);
    uint8 family[256];
    TGetRealFontName(app, family);
    EXPECT_EQ(Str(family), "Helvetica");
    // Nothing unreferenced stays loaded after the start-up.
    for (FontId i = 0; i < gFcnt; i++) {
        if (const FontEntry *e = TFontEntry(i)) {
            EXPECT_GT(e->refCount, 0) << i;
        }
    }
}

// The edge cases of the application font and the table's sharing.
TEST_F(Fonts, RequestsMatchShareAndReleaseEntries) {
    Start();
    FontId app = gMGConfigSettings.appFont;
    int32 refs = Entry(app).refCount;

    EXPECT_EQ(TNewFont("0"_ps, 10, 0, 0), app);
    EXPECT_EQ(Entry(app).refCount, refs + 1);
    TDisposeFont(app);

    // Stored sizes are never 0: size 0 loads the default pattern afresh.
    int loads = fake().loadCalls();
    FontId again = TNewFont("0"_ps, 0, 0, 0);
    EXPECT_NE(again, app);
    EXPECT_GT(fake().loadCalls(), loads);
    EXPECT_EQ(Entry(again).size, 10);
    TDisposeFont(again);

    // Another size of a standard name asks for its family.
    FontId twelve = TNewFont("0"_ps, 12, 0, 0);
    EXPECT_NE(LastLoaded().find("-helvetica-medium-r-normal--12-120-75-75-"), std::string::npos) << LastLoaded();
    EXPECT_EQ(Entry(twelve).size, 12);

    // Released to 0 it stays loaded and is found again without a load.
    TDisposeFont(twelve);
    EXPECT_EQ(Entry(twelve).refCount, 0);
    loads = fake().loadCalls();
    EXPECT_EQ(TNewFont("0"_ps, 12, 0, 0), twelve);
    EXPECT_EQ(fake().loadCalls(), loads);
    EXPECT_EQ(gTextStatus, 0);
    TDisposeFont(twelve);

    // A name compares ignoring case; style and weight must agree.
    FontId cour = TNewFont("*-courier"_ps, 12, kFontStyleItalic, 0);
    EXPECT_EQ(TNewFont("*-COURIER"_ps, 12, kFontStyleItalic, 0), cour);
    FontId courBold = TNewFont("*-courier"_ps, 12, kFontStyleItalic, 5000);
    EXPECT_NE(courBold, cour);
    EXPECT_EQ(Entry(courBold).weight, 1000);  // pinned
    EXPECT_NE(LastLoaded().find("-courier-bold-o-"), std::string::npos) << LastLoaded();
    TDisposeFont(cour);
    TDisposeFont(cour);
    TDisposeFont(courBold);
    // A size beyond 16 bits is kept as stored, and found again.
    FontId huge = TNewFont("*-courier"_ps, 70000, 0, 0);
    EXPECT_EQ(Entry(huge).size, INT16_MAX);
    EXPECT_EQ(TNewFont("*-courier"_ps, 70000, 0, 0), huge);
    TDisposeFont(huge);
    TDisposeFont(huge);

    // An X name with a size of its own, and one without.
    FontId named = TNewFont("-adobe-helvetica-bold-o-normal--*-140-75-75-*-*-iso8859-1"_ps, 0, 0, 0);
    EXPECT_EQ(Entry(named).size, 14);
    EXPECT_EQ(Entry(named).weight, 1000);
    EXPECT_EQ(Entry(named).style, kFontStyleItalic);
    FontId fixed = TNewFont("fixed"_ps, 0, 0, 0);
    EXPECT_EQ(Entry(fixed).size, 12);
    TDisposeFont(named);
    TDisposeFont(fixed);
}

// Sizes read from X font names: scaled to the screen with 64-bit arithmetic,
// never divided by a resolution that is not positive, 12 when none results.
TEST_F(Fonts, SizesFromXNamesAreReadWithinBounds) {
    Start();
    struct Case {
        const char *name;
        int16 size;
    } cases[] = {
        {"-adobe-helvetica-medium-r-normal--17-120-100-100-p-88-iso8859-1", 16},
        {"-adobe-helvetica-medium-r-normal--*-120-0-0-p-0-iso8859-1", 12},
        {"-adobe-helvetica-medium-r-normal--*-180-75-*-p-0-iso8859-1", 12},
        {"-adobe-helvetica-medium-r-normal--*-99999999999999-75-75-p-0-iso8859-1", 12},
        {"-adobe-helvetica-medium-r-normal--*-999999999-999999999-999999999-p-0-iso8859-1", INT16_MAX},
        {"-adobe-helvetica-medium-r-normal--*-240-75-999999999-p-0-iso8859-1", INT16_MAX},
        {"-adobe-helvetica-medium-r-normal--*-240-75-99999999999-p-0-iso8859-1", 12},
        {"-adobe-helvetica-medium-r-normal--*-5-75-75-p-0-iso8859-1", 12},
        {"-adobe-helvetica-medium-r", 12},
        {"-adobe-helvetica-medium-r-normal--*-*-*-*-p-0-iso8859-1", 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FontId f = TNewFont(P(c.name), 0, 0, 0);
        EXPECT_EQ(Entry(f).size, c.size);
        TDisposeFont(f);
    }
}

TEST_F(Fonts, TheStandardFontsKeepTheirLastReference) {
    Start();
    FontId app = gMGConfigSettings.appFont;
    TDisposeFont(app);  // the setting's reference: the default's stays
    EXPECT_EQ(Entry(app).refCount, 1);
    EXPECT_EQ(gTextStatus, 0);
    TDisposeFont(app);
    EXPECT_EQ(Entry(app).refCount, 1);
    EXPECT_EQ(gTextStatus, kTextStatusStdKept);
    Entry(app).refCount = 2;  // put the setting's reference back

    TDisposeFont(gFcnt + 5);
    EXPECT_EQ(gTextStatus, kTextStatusBadFont);
    TDisposeFont(-1);
    EXPECT_EQ(gTextStatus, kTextStatusBadFont);
}

TEST_F(Fonts, AFontTheServerCannotGiveFallsBackToFixedEveryTime) {
    Start();
    FontId f = TNewFont("*-nosuchfamily"_ps, 12, 0, 0);
    EXPECT_EQ(gTextStatus, kTextStatusFallback);
    EXPECT_EQ(Entry(f).style & kFontStyleFallback, kFontStyleFallback);
    EXPECT_EQ(LastLoaded(), "fixed");
    int loads = fake().loadCalls();
    EXPECT_EQ(TNewFont("*-nosuchfamily"_ps, 12, 0, 0), f);
    EXPECT_EQ(gTextStatus, kTextStatusFallback);
    EXPECT_EQ(fake().loadCalls(), loads);
    // A listed font that cannot be opened falls back the same way.
    fake().FailLoad("-adobe-courier-medium-r-normal--25-180-100-100-m-150-iso8859-1");
    FontId g = TNewFont("-adobe-courier-medium-r-normal--25-180-100-100-m-150-iso8859-1"_ps, 0, 0, 0);
    EXPECT_EQ(gTextStatus, kTextStatusFallback);
    EXPECT_EQ(Entry(g).size, 24);
    TDisposeFont(f);
    TDisposeFont(f);
    TDisposeFont(g);
}

TEST_F(Fonts, TheTableGrowsAndShrinksByEight) {
    Start();
    int32 start = gFcnt;
    ASSERT_LE(start, 8);
    EXPECT_EQ(AZGetHandleSize(gFtab), 8 * int32(sizeof(FontEntry)));
    std::vector<FontId> made;
    for (int32 size = 30; gFcnt < 17; size++) made.push_back(TNewFont("*-helvetica"_ps, size, 0, 0));
    EXPECT_EQ(gFcnt, 17);
    EXPECT_EQ(AZGetHandleSize(gFtab), 24 * int32(sizeof(FontEntry)));
    // Releasing the last ones first: the table shrinks once a block of 8 is
    // free at its end, and frees those entries.
    TDisposeFont(made.back());
    made.pop_back();
    EXPECT_EQ(gFcnt, 16);
    EXPECT_EQ(AZGetHandleSize(gFtab), 16 * int32(sizeof(FontEntry)));
    TDisposeFont(made.back());  // nothing after it to free
    made.pop_back();
    EXPECT_EQ(gFcnt, 16);
    EXPECT_EQ(TFontEntry(15)->refCount, 0);
    for (FontId f : made) TDisposeFont(f);
    EXPECT_EQ(gFcnt, 8);
    EXPECT_EQ(AZGetHandleSize(gFtab), 8 * int32(sizeof(FontEntry)));
    // The slots freed are reused.
    FontId f = TNewFont("*-helvetica"_ps, 40, 0, 0);
    EXPECT_LT(f, 8);
    TDisposeFont(f);
}

TEST_F(Fonts, ModifyMergeAndScale) {
    Start();
    FontId app = gMGConfigSettings.appFont;
    struct Case {
        const char *what;
        ConstPStr name;
        int32 size, style, weight, flags;
        const char *wantName;
        int16 wantSize, wantStyle, wantWeight;
    } cases[] = {
        {"nothing", nullptr, 0, 0, 0, 0, "0", 10, 0, 0},
        {"size at least 2", nullptr, -20, 0, 0, kFontModSizeAdd, "0", 2, 0, 0},
        {"size added", nullptr, 4, 0, 0, kFontModSizeAdd | kFontModSize, "0", 14, 0, 0},
        {"size set", nullptr, 18, 0, 0, kFontModSize, "0", 18, 0, 0},
        {"style added", nullptr, 0, 0x2 | 0x40, 0, kFontModStyleAdd, "0", 10, 2, 0},
        {"style set", nullptr, 0, 0x4, 0, kFontModStyle, "0", 10, 4, 0},
        {"weight set", nullptr, 0, 0, 1000, kFontModWeight, "0", 10, 0, 1000},
        {"name", "*-courier"_ps, 12, 0, 0, kFontModName | kFontModSize, "*-courier", 12, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontId f = TModifyFont(app, c.name, c.size, c.style, c.weight, c.flags);
        uint8 name[256];
        int16 size, style, weight;
        TGetFontInfo(f, name, &size, &style, &weight);
        EXPECT_EQ(Str(name), c.wantName);
        EXPECT_EQ(size, c.wantSize);
        EXPECT_EQ(style, c.wantStyle);
        EXPECT_EQ(weight, c.wantWeight);
        TDisposeFont(f);
    }
    // An X name is cut to its foundry and family; toggling takes bits away.
    FontId x = TNewFont("-adobe-courier-medium-o-normal--12-120-75-75-m-70-iso8859-1"_ps, 0, 0, 0);
    FontId upright = TModifyFont(x, nullptr, 0, kFontStyleItalic, 0, kFontModStyleAdd | kFontModToggle);
    EXPECT_EQ(NameOf(upright), "adobe-courier");
    EXPECT_EQ(Entry(upright).style, 0);
    EXPECT_EQ(Entry(upright).size, 12);

    // MergeFont releases old; all aspects give the model itself.
    int32 refs = Entry(upright).refCount;
    FontId held = TNewFont("adobe-courier"_ps, 12, 0, 0);
    EXPECT_EQ(held, upright);
    FontId merged = MergeFont(held, app, kFontModAll, 0);
    EXPECT_EQ(merged, app);
    EXPECT_EQ(Entry(upright).refCount, refs);
    TDisposeFont(merged);
    FontId sized = MergeFont(TNewFont("adobe-courier"_ps, 12, 0, 0), app, kFontModSize, 0);
    EXPECT_EQ(NameOf(sized), "adobe-courier");
    EXPECT_EQ(Entry(sized).size, 10);
    EXPECT_EQ(Entry(upright).refCount, refs);
    EXPECT_EQ(MergeFont(sized, sized, kFontModAll, 0), sized);
    TDisposeFont(sized);
    TDisposeFont(upright);
    TDisposeFont(x);

    // Scaling by the ratio of heights; equal heights and an empty source
    // give the same font.
    Rect r10{0, 0, 10, 50}, r24{5, 0, 29, 50}, r0{7, 0, 7, 50}, r3{0, 0, 3, 0};
    EXPECT_EQ(TScaleFont(app, &r10, &r10), app);
    EXPECT_EQ(TScaleFont(app, &r0, &r24), app);
    FontId big = TScaleFont(app, &r10, &r24);
    EXPECT_EQ(NameOf(big), "0");
    EXPECT_EQ(Entry(big).size, 24);
    EXPECT_EQ(Entry(big).style, kFontStyleScaled);
    FontId tiny = TScaleFont(app, &r24, &r3);
    EXPECT_EQ(Entry(tiny).size, 1);
    FontId bogus = TScaleFont(-3, &r10, &r24);
    EXPECT_EQ(bogus, app);
    EXPECT_EQ(gTextStatus, kTextStatusBadFont);
    for (FontId f : {app, app, big, tiny, bogus}) TDisposeFont(f);
}

TEST_F(Fonts, CompareAndDescribe) {
    Start();
    FontId app = gMGConfigSettings.appFont, mono = gMonoFont, bold = gBoldAppFont;
    EXPECT_EQ(TFontCompare(app, app, kFontModAll), 0);
    EXPECT_EQ(TFontCompare(app, mono, 0), 0);
    EXPECT_EQ(TFontCompare(app, mono, kFontModAll), int32(kFontCmpName));
    EXPECT_EQ(TFontCompare(app, bold, kFontModAll), int32(kFontCmpWeight));
    FontId big = TNewFont("0"_ps, 14, kFontStyleUnderline, 0);
    EXPECT_EQ(TFontCompare(app, big, 0xffffffff), int32(kFontCmpSize | kFontCmpStyle));
    EXPECT_EQ(TFontCompare(app, -1, kFontModAll), -1);
    EXPECT_EQ(gTextStatus, kTextStatusBadFont);
    TDisposeFont(big);

    uint8 name[256] = {3, 'x', 'y', 'z'};
    int16 size = 1, ascent = 0, descent = 0, leading = -1;
    EXPECT_EQ(TGetFontInfo(99, name, &size, nullptr, nullptr), 99);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(gTextStatus, kTextStatusBadFont);
    EXPECT_EQ(TGetFontSizes(99, &ascent, &descent, &leading), 1);
    EXPECT_EQ(TGetFontSizes(app, &ascent, &descent, &leading), 0);
    EXPECT_EQ(ascent + descent, 8 + 3);  // the fake's 10-pixel Helvetica
    EXPECT_EQ(leading, 0);
    TGetRealFontName(99, name);
    EXPECT_EQ(Str(name), "*");
    TGetXFontName(app, name);
    EXPECT_EQ(Str(name).rfind("-adobe-helvetica-medium-r-normal--10-100-75-75-", 0), 0u) << Str(name);

    int32 kind = 0, single = 0;
    TGetCharSetInfo(-5, &kind, &single);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(TNextChar(nullptr, 4, app), 5);
    EXPECT_EQ(TPrevChar(nullptr, 4, app), 3);
    EXPECT_EQ(TPrevChar(nullptr, 0, app), 0);
}

TEST_F(Fonts, TextIsMeasuredByFixedWidthTableOrServer) {
    std::vector<FakeFontSpec> fonts = FakeHarnessFonts();
    Start(fonts);
    FontId mono = gMonoFont, app = gMGConfigSettings.appFont;
    int16 out[2];
    const char text[] = "Wide\tmix i";
    int32 len = int32(sizeof text - 1);
    TTextSize(text, len, mono, out);
    EXPECT_EQ(out[1], len * Entry(mono).fixedWidth);
    EXPECT_EQ(out[0], Entry(mono).ascent + Entry(mono).descent);

    // The fake's 10-pixel Helvetica: space 3, narrow 2, wide 9, capitals 6,
    // the rest 5; the tab measures as a space.
    int calls = fake().textWidthCalls();
    TTextSize(text, len, app, out);
    EXPECT_EQ(out[1], 9 + 2 + 5 + 5 + 3 + 9 + 2 + 5 + 3 + 2);
    EXPECT_EQ(fake().textWidthCalls(), calls);  // from the table
    TTextSize(text, 0, app, out);
    EXPECT_EQ(out[1], 0);
    TTextSize(text, len, 1234, out);
    EXPECT_EQ(gTextStatus, kTextStatusBadFont);
    EXPECT_EQ(out[1], 45);

    // Native sizing asks the server, with the same result.
    gUseNativeFontSizing = 1;
    TTextSize(text, len, app, out);
    EXPECT_EQ(out[1], 45);
    EXPECT_GT(fake().textWidthCalls(), calls);
    std::string longText(3000, '\t');
    TTextSize(longText.data(), int32(longText.size()), app, out);
    EXPECT_EQ(out[1], 9000);
    FontId fresh = TNewFont("*-helvetica"_ps, 14, 0, 0);
    EXPECT_EQ(Entry(fresh).flags, 0);  // no width table was made
    TDisposeFont(fresh);
    gUseNativeFontSizing = 0;

    // A very long text pins its width.
    std::string wide(20000, 'W');
    TTextSize(wide.data(), int32(wide.size()), app, out);
    EXPECT_EQ(out[1], INT16_MAX);

    UPtr clean = CleanStrPrepare("a\tb\0c", 5);
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(clean), 5), "a b c");
    AZDisposePtr(clean);
    EXPECT_EQ(CleanStrPrepare(nullptr, 3), nullptr);
    EXPECT_EQ(CleanStrPrepare("x", -1), nullptr);
}

// The preferences "appFont", "systemFont" and "dialogFont" take over the
// standard names; the built-in fonts stay as the defaults under their
// family names.
TEST_F(Fonts, PreferencesTakeOverTheStandardNames) {
    ScopedPreferences prefs(
        "*appFont: \"*-courier\" 12\n"
        "*systemFont: -adobe-helvetica-bold-r-normal--18-180-75-75-p-98-iso8859-1\n"
        "*dialogFont: \"2\" 10\n");
    Start();
    struct Case {
        int32 MGConfigSettings::*field;
        const char *name;
        int16 size;
        const char *defaultName;
    } cases[] = {
        {&MGConfigSettings::appFont, "0", 12, "Helvetica"},
        {&MGConfigSettings::systemFont, "1", 18, "Helvetica"},
        {&MGConfigSettings::dialogFont, "2", 10, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FontId set = gMGConfigSettings.*c.field, def = gMGConfigDefaults.*c.field;
        EXPECT_EQ(NameOf(set), c.name);
        EXPECT_EQ(Entry(set).size, c.size);
        EXPECT_EQ(NameOf(def), c.defaultName);
    }
    FontId app = gMGConfigSettings.appFont;
    EXPECT_NE(app, gMGConfigDefaults.appFont);
    EXPECT_GT(Entry(app).fixedWidth, 0);  // the width information follows the font
    EXPECT_EQ(Entry(app).refCount, 1);
    EXPECT_EQ(Entry(gMGConfigDefaults.appFont).flags & kFontWidthTable, kFontWidthTable);
    // "0" now finds the configured font; the dialog font's own default was
    // named, so it has one entry with both references.
    EXPECT_EQ(TNewFont("0"_ps, 12, 0, 0), app);
    TDisposeFont(app);
    EXPECT_EQ(gMGConfigSettings.dialogFont, gMGConfigDefaults.dialogFont);
    EXPECT_EQ(Entry(gMGConfigSettings.dialogFont).refCount, 2);
    EXPECT_EQ(Entry(gBoldAppFont).weight, 1000);
    EXPECT_EQ(Entry(gMonoFont).size, 12);
}

// The platform reads font preferences and describes fonts through the font
// manager while it runs, and through its own defaults otherwise.
TEST_F(Fonts, ThePlatformsFontServicesGoThroughTheManager) {
    EXPECT_EQ(gPlatformHooks.newFont("x"_ps, 12, 0, 0), 0);  // no table yet
    Start();
    FontId f = gPlatformHooks.newFont("*-courier"_ps, 14, 0, 0);
    EXPECT_EQ(NameOf(f), "*-courier");
    uint8 name[256];
    int16 size = 0, style = 0, weight = 0;
    EXPECT_EQ(gPlatformHooks.getFontInfo(f, name, &size, &style, &weight), f);
    EXPECT_EQ(size, 14);
    TDisposeFont(f);
    EXPECT_EQ(gPlatformHooks.nextChar(reinterpret_cast<const uint8 *>("ab"), 0, 0), 1);
}

// On the harness's server: bitmap Helvetica at 75 dpi for the standard
// fonts, measured as the server measures them.
class ServerFonts : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        saved_ = gPlatformHooks;
        TInstallFontHooks();
        XForgetScreenDPI();
    }
    void TearDown() override {
        TXFinishFonts();
        XForgetScreenDPI();
        PlatformRestoreHooks(saved_);
        XDisplayTest::TearDown();
    }
    PlatformHooks saved_;
};

TEST_F(ServerFonts, StandardFontsAreLoadedAndMeasuredLikeTheServer) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    ASSERT_EQ(TXInitFonts(), mgNoErr);
    FontId app = gMGConfigSettings.appFont;
    uint8 family[256];
    TGetRealFontName(app, family);
    EXPECT_EQ(Str(family), "Helvetica");
    uint8 xname[256];
    TGetXFontName(app, xname);
    EXPECT_NE(Str(xname).find("helvetica-medium-r-normal--10-100-75-75"), std::string::npos) << Str(xname);

    const char text[] = "The quick brown fox\tjumps over 0123456789";
    int32 len = int32(sizeof text - 1);
    std::string spaced(text);
    spaced[19] = ' ';
    for (FontId f : {app, gMGConfigSettings.systemFont, gBoldAppFont, gMonoFont}) {
        SCOPED_TRACE(f);
        const FontEntry &e = Entry(f);
        auto *xf = static_cast<XFontStruct *>(e.xfont);
        int16 out[2];
        TTextSize(text, len, f, out);
        EXPECT_EQ(out[1], XTextWidth(xf, spaced.c_str(), len));
        EXPECT_EQ(out[0], xf->ascent + xf->descent);
        gUseNativeFontSizing = 1;
        TTextSize(text, len, f, out);
        gUseNativeFontSizing = 0;
        EXPECT_EQ(out[1], XTextWidth(xf, spaced.c_str(), len));
    }
    EXPECT_GT(Entry(gMonoFont).fixedWidth, 0);
    FontId big = TNewFont("*-helvetica"_ps, 24, kFontStyleItalic, 1000);
    EXPECT_EQ(Entry(big).style & kFontStyleFallback, 0);
    int16 ascent = 0, descent = 0;
    TGetFontSizes(big, &ascent, &descent, nullptr);
    EXPECT_GT(ascent + descent, 20);
    TDisposeFont(big);
}

}  // namespace
