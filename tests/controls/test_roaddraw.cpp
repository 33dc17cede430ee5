// The road panel drawn and typed into: the VI that qbvi makes from
// tests/controls/vi/road.qbvi (a numeric control and indicator in housings
// with their digital displays, a Boolean with its two-coloured button and
// text, a string, their labels, all texts stored text records) loads into
// objects; its root draws on the recording drawable in order, and through a
// window's update on the 24, 16 and 8-bit screens of tests/withx.sh, pixels
// checked; values from outside show in place or, on an overlapped display,
// at the next update. A click and typed digits made with XTEST reach the
// numeric control through the test window's event procedure, which hands
// them to the panel's entries, and show its new value at each depth. (The
// road through the VI window's own event procedure, VIWinProc, is the
// shell's: tests/shell/test_viwindinput.cpp.)
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/fpimages.h"
#include "exec/dcotransfer.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/color.h"
#include "graphics/recorddraw.h"
#include "loader/heapload.h"
#include "loader/loader.h"
#include "loader/loaderstartup.h"
#include "loader/loadprogress.h"
#include "objects/dispatch.h"
#include "objects/blink.h"
#include "objects/cosmimage.h"
#include "objects/fpobject.h"
#include "objects/objservices.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "windows/winservices.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
#include "windows/wtimers.h"
#include "tests/controls/roadvi.h"
#include "tests/graphics/inkbox.h"
#include "tests/loader/enginetest.h"
#include "tests/windows/textfixture.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/appcolorsloop.h"

namespace {

// The program's registrations of the layers above the engine, once.
class RoadEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        WInstallLoaderHooks();
        ObjInstallEngineServices();
        CtlInstallServices();
    }
};
[[maybe_unused]] ::testing::Environment *const gRoadEnvironment =
    ::testing::AddGlobalTestEnvironment(new RoadEnvironment);

// The panel's colours, as road.qbvi gives them.
constexpr DColor kPanelColour = 0xCCCCCC;
constexpr DColor kHousingFrame = 0x000000, kHousingFill = 0xFFFFFF;
constexpr DColor kButtonFalse = 0x990000, kButtonTrue = 0x00FF00;
constexpr DColor kText = 0x000000;

// The test window: global rectangle, 200 x 200.
constexpr Rect kWindowRect = {100, 100, 300, 300};

// The panel the test window shows; its update draws it.
ObjHeap gShown = nullptr;
RsrcFileRefnum gRoadAppFile = kNoRsrcFile;

// The event procedure of the test window, the test's own (the VI window's
// is the shell's, above this layer): its update draws the panel's root in
// the window's port; mouse downs, moves, idles and pop-up clicks go to the
// panel's mouse entry, keys to its key entry.
int32 PanelEvent(WEvent *event, intptr_t) {
    if (!gShown) return 0;
    switch (event->what) {
        case weWindDraw: {
            WPortSave save{};
            WSetup(reinterpret_cast<WindHandle>(event->window), &save);
            oDraw(gShown, PanelRoot(gShown), nullptr, 0, 4);
            WRestore(&save);
            return 1;
        }
        case weMouseDown:
        case weMouseMove:
        case weMouseIdle:
        case wePopupClick:
            DoMouse(event, gShown);
            return 1;
        case weKey:
        case weKeyRepeat:
            return DoKey(event, gShown);
        default:
            return 0;
    }
}

struct RoadScreen {
    const char *name;
    int screen;
    XScreenSpec spec;
};
const RoadScreen kRoadScreens[] = {
    {"bits24", 0, kScreen24},
    {"bits16", 1, kScreen16},
    {"bits8", 2, kScreen8},
};
[[maybe_unused]] void PrintTo(const RoadScreen &s, std::ostream *os) { *os << s.name; }

// The whole start-up on one screen, the program's colours, the engine with
// the loader, the built-in images, and the road VI loaded with its panel,
// shown in a window of its own.
class RoadPanel : public AppColorsLoopTest, protected TextRecords, protected RoadVI {
protected:
    void SetUp() override {
        AppColorsLoopTest::SetUp();
        if (HasFatalFailure()) return;
        gRoadAppFile = colours_.app;
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gRoadAppFile); };
        savedHooks_ = EngineSetHooks(hooks);
        char program[] = "quarbit", pref[] = "-pref", none[] = "";
        char *argv[] = {program, pref, none, nullptr};
        ASSERT_EQ(LoaderStartUp(3, argv, nullptr, nullptr), mgNoErr);
        engine_ = true;
        ASSERT_EQ(TInitText(), mgNoErr);
        text_ = true;
        ASSERT_EQ(InitFPImages(), mgNoErr);
        ASSERT_EQ(LoadVIFile(QB_ROAD_VI, "road.vi", &vi_), kLoadFoundAsRecorded);
        ASSERT_EQ(LoadFPHeap(vi_), mgNoErr) << "load error " << gQBLoadErrorCode;
        ASSERT_NO_FATAL_FAILURE(Take(vi_));
    }
    void TearDown() override {
        gShown = nullptr;
        if (heap) PanelHdrExt(reinterpret_cast<UHandle>(heap))->window = nullptr;
        if (window_) WDestroy(window_);
        window_ = nullptr;
        if (engine_) {
            LoaderStop(nullptr, nullptr);
            engine_ = false;
        }
        UnInitFPImages();
        if (text_) TFinishText();
        text_ = false;
        EngineRestoreHooks(savedHooks_);
        gRoadAppFile = kNoRsrcFile;
        AppColorsLoopTest::TearDown();
    }

    // Shows the panel in the test window and serves its first update.
    void Show() {
        window_ = WCreate(kWStyleDocWindow, "Road"_ps, PanelEvent, &kWindowRect, 0, 1, 0);
        ASSERT_NE(window_, nullptr);
        ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
        ext->window = reinterpret_cast<UHandle>(window_);
        ext->visRect = ToStoredRect(Rect{0, 0, 200, 200});
        gShown = heap;
        Settle();
    }
    // Puts the pointer at the window-local point (v, h), on whichever screen
    // the window is: XTEST's own motion stays on the first screen.
    void PointAt(int v, int h) {
        XWarpPointer(display(), None, (*window_)->xWindow, 0, 0, 0, 0, h, v);
        XSync(display(), False);
    }
    // Invalidates the whole window and serves the update.
    void Redraw() {
        WInvalRect(window_, nullptr);
        Settle();
    }

    // How a pixel drawn in the colour reads back on the program's screen.
    uint32_t Reading(DColor c) {
        const Pixmap p = XCreatePixmap(display(), DefaultRootWindow(display()), 1, 1,
                                       unsigned(StartScreen().spec.depth));
        XGCValues v{};
        v.foreground = DColorToXColor(c);
        GC gc = XCreateGC(display(), p, GCForeground, &v);
        XFillRectangle(display(), p, gc, 0, 0, 1, 1);
        const uint32_t got = PixelAt(p, 0, 0, gColormap);
        XFreeGC(display(), gc);
        XFreePixmap(display(), p);
        return got;
    }
    // The window's pixel at local (h, v), and the pixels of a local rectangle.
    uint32_t At(int h, int v) { return PixelAt((*window_)->xWindow, h, v, gColormap); }
    std::vector<uint32_t> Read(const Rect &r) {
        return Pixels((*window_)->xWindow, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top),
                      gColormap);
    }
    // The bounding box of the pixels of the rectangle that read as the colour;
    // empty when none does.
    Rect Ink(const Rect &r, DColor c) {
        const uint32_t want = Reading(c);
        return InkBox(Read(r), r, want);
    }

    EngineHooks savedHooks_{};
    bool engine_ = false, text_ = false;
    UHandle vi_ = nullptr;
    WindHandle window_ = nullptr;
};

// ---- Loading ----

TEST_F(RoadPanel, PanelHeapBecomesObjectsWithImagesAndTexts) {
    EXPECT_EQ(ObjAt<FrontPanelObj>(heap, root)->panelColor, kPanelColour);
    const int32 housing = FindPart(heap, ctl[1], kPartHousing, 0);
    ASSERT_NE(housing, 0);
    EXPECT_LT(ImageRefHigh(ObjAt(heap, housing)->parts), 0) << "a built-in graphic";
    EXPECT_NE(ImageRefID(ObjAt(heap, housing)->parts), 0);
    const int32 button = FindPart(heap, ctl[2], kPartBoolImage, 0);
    ASSERT_NE(button, 0);
    EXPECT_EQ(int32(ObjAt<MultiCosmRec>(heap, button)->count), 2);
    // The Boolean's item list is a native counted list.
    const int32 boolText = FindPart(heap, ctl[2], kPartBoolText, 0);
    ASSERT_NE(boolText, 0);
    CPStrHandle items = reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(heap, boolText + kMultiLabelListAt)->get());
    ASSERT_NE(items, nullptr);
    EXPECT_EQ((*items)->cnt, 2);
    EXPECT_EQ(PStrText(CPStrIndex(items, 0)), "OFF");
    EXPECT_EQ(PStrText(CPStrIndex(items, 1)), "ON");
    // Every label and text part has its stored text.
    struct TextCase {
        int32 control, part;
        const char *text;
    };
    const TextCase texts[] = {{0, kPartLabel, "Level"}, {1, kPartLabel, "Reading"}, {2, kPartLabel, "On"},
                              {3, kPartLabel, "Note"},  {0, kPartNumText, ""},      {3, 11, ""},
                              {2, kPartBoolText, "ON"}};
    for (const TextCase &c : texts) {
        SCOPED_TRACE(c.text);
        const int32 part = FindPart(heap, ctl[c.control], c.part, 0);
        ASSERT_NE(part, 0);
        TH t = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, part)->text.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Text(t), c.text);
    }
}


// The part of the panel a recorded call draws: an image by its rectangle, a
// text by its record; "" for calls that draw nothing of a part.
std::string Drawn(ObjHeap heap, const std::vector<std::pair<std::string, int32>> &parts, const DrawCall &c) {
    for (const auto &[name, part] : parts) {
        const FPObject *o = ObjAt(heap, part);
        if (c.op == kQBDDrawImage && c.args.size() >= 9 && c.args[5] == o->bounds.top && c.args[6] == o->bounds.left &&
            c.args[7] == o->bounds.bottom && c.args[8] == o->bounds.right)
            return name;
        if (c.op == kQBDDrawText && !c.args.empty() &&
            c.args[0] == int64(reinterpret_cast<intptr_t>(ObjAt<LabelRec>(heap, part)->text.get())))
            return name;
    }
    return "";
}

// The root paints the panel colour over the visible rectangle, then draws
// the controls from the back of the panel's object list to its front, each
// control its parts from the back of its list to its front; the control
// holding the keyboard focus gets its frame after its parts.
TEST_F(RoadPanel, RootDrawsBackgroundThenBackToFrontOnTheRecordingDrawable) {
    ASSERT_NO_FATAL_FAILURE(Show());
    const std::vector<std::pair<std::string, int32>> parts = {
        {"levelhousing", FindPart(heap, ctl[0], kPartHousing, 0)},
        {"leveltext", FindPart(heap, ctl[0], kPartNumText, 0)},
        {"levellabel", FindPart(heap, ctl[0], kPartLabel, 0)},
        {"readinghousing", FindPart(heap, ctl[1], kPartHousing, 0)},
        {"readingtext", FindPart(heap, ctl[1], kPartNumText, 0)},
        {"readinglabel", FindPart(heap, ctl[1], kPartLabel, 0)},
        {"onbutton", FindPart(heap, ctl[2], kPartBoolImage, 0)},
        {"ontext", FindPart(heap, ctl[2], kPartBoolText, 0)},
        {"onlabel", FindPart(heap, ctl[2], kPartLabel, 0)},
        {"notetext", FindPart(heap, ctl[3], 11, 0)},
        {"notelabel", FindPart(heap, ctl[3], kPartLabel, 0)},
    };
    // The numeric control holds the keyboard focus with its highlight shown.
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->installedTextObj = ctl[0];
    ObjAt(heap, ctl[0])->flags = ObjAt(heap, ctl[0])->flags | kFPObjFocusShown;
    std::vector<DrawCall> calls;
    {
        WPortSave save{};
        WSetup(window_, &save);
        DrawRecorder rec;
        oDraw(heap, root, nullptr, 0, 4);
        calls = rec.Calls();
        WRestore(&save);
    }
    // The focus was set for the draw alone: no text edit was installed
    // through the keyboard code, whose end would need its path.
    PanelHdrExt(reinterpret_cast<UHandle>(heap))->installedTextObj = 0;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, kQBDSelectNormPen);
    EXPECT_EQ(calls[0].args.at(0), int64(kPanelColour));
    EXPECT_EQ(calls[1].op, kQBDPaintRect);
    EXPECT_EQ(calls[1].args, (std::vector<int64>{0, 0, 200, 200}));
    std::vector<std::string> order;
    size_t lastPart = 0;
    for (size_t i = 2; i < calls.size(); i++) {
        const std::string name = Drawn(heap, parts, calls[i]);
        if (name.empty()) continue;
        order.push_back(name);
        lastPart = i;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"notetext", "notelabel", "onbutton", "ontext", "onlabel",
                                               "readinghousing", "readingtext", "readinglabel", "levelhousing",
                                               "leveltext", "levellabel"}));
    // The focus frame follows the last part.
    bool framed = false;
    for (size_t i = lastPart + 1; i < calls.size(); i++)
        framed = framed || calls[i].op == kQBDFrameRect || calls[i].op == kQBDPaintRect ||
                 calls[i].op == kQBDPolyLine || calls[i].op == kQBDLine || calls[i].op == kQBDLineTo;
    EXPECT_TRUE(framed) << "no focus frame after the parts";
}

// ---- On the screens ----

class RoadScreens : public RoadPanel, public ::testing::WithParamInterface<RoadScreen> {
protected:
    StartOn StartScreen() const override { return {GetParam().screen, GetParam().spec}; }
};

// Through the window's update: the panel colour, the housings bevelled and
// filled, the digits of the numerics right-justified in their housings, the
// string on white, and the Boolean's button in the colour of its value.
TEST_P(RoadScreens, WindowUpdateShowsThePanel) {
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_NE(Reading(kButtonTrue), Reading(kButtonFalse));
    EXPECT_EQ(At(190, 5), Reading(kPanelColour));
    EXPECT_EQ(At(150, 100), Reading(kPanelColour));
    for (const Rect &housing : {kLevelHousing, kReadingHousing}) {
        // Raised: the frame's light shade (black halved, plus 0x80) on the
        // top and left edges, its dark shade (black) on the bottom and
        // right edges.
        EXPECT_EQ(At(housing.left, housing.top), Reading(0x808080));
        EXPECT_EQ(At(housing.left, housing.top + 10), Reading(0x808080));
        EXPECT_EQ(At(housing.right - 1, housing.bottom - 1), Reading(kHousingFrame));
        EXPECT_EQ(At(housing.left + 10, housing.bottom - 1), Reading(kHousingFrame));
        EXPECT_EQ(At(housing.left + 8, housing.top + 12), Reading(kHousingFill));
    }
    // "3.25" and "12.50": black digits at the right of the displays, the
    // longer text reaching further left.
    const Rect level = Ink(kLevelDigits, kText), reading = Ink(kReadingDigits, kText);
    ASSERT_FALSE(DEmptyRect(&level));
    ASSERT_FALSE(DEmptyRect(&reading));
    EXPECT_GE(level.right, kLevelDigits.right - 6);
    EXPECT_GE(reading.right, kReadingDigits.right - 6);
    EXPECT_GT(level.left, kLevelDigits.left + 20);
    EXPECT_LT(reading.left, level.left);
    // The string's text on white.
    EXPECT_EQ(At(kNoteText.right - 3, kNoteText.bottom - 3), Reading(0xFFFFFF));
    const Rect note = Ink(kNoteText, kText);
    EXPECT_FALSE(DEmptyRect(&note));
    // The Boolean is true: its button green, its white text on it.
    EXPECT_EQ(At(kButton.left + 2, kButton.top + 2), Reading(kButtonTrue));
    const Rect onText = Ink(kButtonText, 0xFFFFFF);
    EXPECT_FALSE(DEmptyRect(&onText));
    // False shows the other frame.
    Value<uint8>(2) = 0;
    Redraw();
    EXPECT_EQ(At(kButton.left + 2, kButton.top + 2), Reading(kButtonFalse));
    EXPECT_EQ(At(kButton.left, kButton.top), Reading(0x000000));
    // A new value redraws the digits.
    Value<double>(1) = 8888.88;
    Redraw();
    const Rect wider = Ink(kReadingDigits, kText);
    EXPECT_LT(wider.left, reading.left);
}

// A value written from outside and announced with UpdateDCODisplay. The
// digits' text has no background of its own: the panel's first draw marks
// them overlapped, so nothing is drawn over the old digits until the
// window's update, which then shows the new ones.
TEST_P(RoadScreens, ValuesFromOutsideShowAtTheUpdate) {
    ASSERT_NO_FATAL_FAILURE(Show());
    Rect pending{};
    const Rect shown = Ink(kReadingDigits, kText);
    ASSERT_FALSE(DEmptyRect(&shown));
    const int32 digits = FindPart(heap, ctl[1], kPartNumText, 0);
    ASSERT_NE(digits, 0);
    EXPECT_NE(ObjAt(heap, digits)->flags & kFPObjOverlapped, 0u);

    // "8888.88" reaches further left than "12.50" did; "1.50" less far.
    Rect last = shown;
    for (const double v : {8888.88, 1.5}) {
        SCOPED_TRACE(v);
        const std::vector<uint32_t> before = Read(kReadingDigits);
        double old = Value<double>(1);
        Value<double>(1) = v;
        EXPECT_EQ(UpdateDCODisplay(heap, dco[1], &old, &Value<double>(1)), 0);
        XSync(gDisplay, False);  // what the program drew reaches the server
        EXPECT_EQ(Read(kReadingDigits), before) << "drawn before the update";
        ASSERT_TRUE(WGetInvalBounds(window_, &pending));
        Rect covered{};
        EXPECT_TRUE(DSectRect(&pending, &kReadingDigits, &covered));
        Settle();
        const Rect now = Ink(kReadingDigits, kText);
        ASSERT_FALSE(DEmptyRect(&now));
        if (v > 100)
            EXPECT_LT(now.left, last.left);
        else
            EXPECT_GT(now.left, last.left);
        EXPECT_GE(now.right, kReadingDigits.right - 6);
        last = now;
    }

    // The Boolean turned false and true again: the button in the value's
    // colour with its white text on it.
    struct BoolCase {
        uint8 value;
        DColor button;
    };
    for (const BoolCase c : {BoolCase{0, kButtonFalse}, BoolCase{1, kButtonTrue}}) {
        SCOPED_TRACE(int(c.value));
        const uint8 was = Value<uint8>(2);
        Value<uint8>(2) = c.value;
        EXPECT_EQ(UpdateDCODisplay(heap, dco[2], &was, &Value<uint8>(2)), 0);
        Settle();
        EXPECT_EQ(At(kButton.left + 2, kButton.top + 2), Reading(c.button));
        const Rect text = Ink(kButtonText, 0xFFFFFF);
        EXPECT_FALSE(DEmptyRect(&text));
    }
}

// Through the test window's event procedure: an XTEST click (the pointer put
// there first) into the numeric control's digits installs its text edit; with the old digits selected,
// 4, 2 and Return typed with XTEST make 42 its value, and after a click on
// the bare panel commits the entry the window shows "42.00", reaching
// further left than "3.25" did, at the right of the display.
TEST_P(RoadScreens, ClickAndDigitsThroughTheWindowShowTheNewValue) {
    ASSERT_NO_FATAL_FAILURE(Show());
    XSetInputFocus(display(), (*window_)->xWindow, RevertToPointerRoot, CurrentTime);
    Settle();
    const Rect before = Ink(kLevelDigits, kText);
    ASSERT_FALSE(DEmptyRect(&before));

    PointAt((kLevelDigits.top + kLevelDigits.bottom) / 2, (kLevelDigits.left + kLevelDigits.right) / 2);
    Click(1);
    ASSERT_TRUE(Serve([&] { return int32(Ext()->installedTextObj) == ctl[kRoadLevel]; })) << "no text edit";
    Settle();
    TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, 0x7fffffff);
    TypeKey(XK_4);
    TypeKey(XK_2);
    TypeKey(XK_Return);
    ASSERT_TRUE(Serve([&] { return Value<double>(kRoadLevel) == 42.0; })) << "value " << Value<double>(kRoadLevel);

    PointAt(190, 190);
    Click(1);
    ASSERT_TRUE(Serve([&] { return Ext()->installedTextObj == 0; })) << "the entry was not committed";
    Settle();
    const int32 digits = FindPart(heap, ctl[kRoadLevel], kPartNumText, 0);
    EXPECT_EQ(Text(reinterpret_cast<TH>(ObjAt<LabelRec>(heap, digits)->text.get())), "42.00");
    const Rect after = Ink(kLevelDigits, kText);
    ASSERT_FALSE(DEmptyRect(&after));
    EXPECT_LT(after.left, before.left);
    EXPECT_GE(after.right, kLevelDigits.right - 6);
    EXPECT_EQ(At(kLevelHousing.left + 8, kLevelHousing.top + 12), Reading(kHousingFill)) << "the housing stays";
}

// The reading made to blink through its Blinking property while the VI
// runs: on the ticks of the blink timer its digits alternate between the
// blink foreground and their own black, drawn at once without an update;
// hidden, it costs no drawing.
TEST_P(RoadScreens, ABlinkingNumericsDisplayAlternatesColoursOnTheTicks) {
    ASSERT_NO_FATAL_FAILURE(Show());
    // The blink timer belongs to the application window; the test window
    // stands in for it.
    struct AppWindScope {
        WindHandle saved = gAppWind;
        explicit AppWindScope(WindHandle w) { gAppWind = w; }
        ~AppWindScope() {
            WKillTimer(gAppWind, 200);
            gAppWind = saved;
            InitBlinkTimeRec();
        }
    } appWind{window_};
    InitBlinkTimeRec();
    static const uint8 kBool[] = {0, 4, 0, tdBoolean};
    UHandle map = DSNewHandle(4);
    std::memcpy(*map, kBool, 4);
    uint8 value = 1;
    MgErr err = mgErrArg;
    DoDDOAttrCall(heap, ctl[kRoadReading], map, 0, 0, 1, 3, &value, &err);
    DSDisposeHandle(map);
    ASSERT_EQ(err, mgNoErr);
    ASSERT_EQ(ReadBlinkTimerID(heap, ctl[kRoadReading]), 1);
    const uint32 word = VIGetStateWord(vi_);
    VISetStateWord(vi_, (word & ~kVIStateMask) | kVIStateBitActive);

    const uint32 yellow = Reading(0xFFFF00), black = Reading(kText), white = Reading(kHousingFill);
    ASSERT_NE(yellow, white);
    auto count = [&](uint32 pixel) {
        int32 n = 0;
        for (uint32_t p : Read(kReadingDigits)) n += p == pixel;
        return n;
    };
    const int32 digits = count(black);
    ASSERT_GT(digits, 0);
    EXPECT_EQ(count(yellow), 0);
    // The display's background is transparent: the blink phase shows the
    // digits in the blink foreground on the housing's white.
    for (int32 tick = 0; tick < 4; tick++) {
        SCOPED_TRACE(tick);
        const bool blink = tick % 2 == 0;
        EXPECT_EQ(HandleBlinkEvent(200), blink ? kBlinkModeBlink : kBlinkModeNormal);
        XSync(gDisplay, False);  // what the program drew reaches the server
        EXPECT_EQ(count(yellow), blink ? digits : 0);
        EXPECT_EQ(count(black), blink ? 0 : digits);
        EXPECT_GT(count(white), 0);
    }
    // Hidden: a tick draws nothing where it was.
    ObjAt(heap, ctl[kRoadReading])->flags = ObjAt(heap, ctl[kRoadReading])->flags | kFPObjHidden;
    const std::vector<uint32_t> before = Read(kReadingHousing);
    EXPECT_EQ(HandleBlinkEvent(200), kBlinkModeBlink);
    XSync(gDisplay, False);  // what the program drew reaches the server
    EXPECT_EQ(Read(kReadingHousing), before);
    ObjAt(heap, ctl[kRoadReading])->flags = ObjAt(heap, ctl[kRoadReading])->flags & ~kFPObjHidden;
    VISetStateWord(vi_, word);
}

INSTANTIATE_TEST_SUITE_P(Depths, RoadScreens, ::testing::ValuesIn(kRoadScreens),
                         [](const ::testing::TestParamInfo<RoadScreen> &info) { return std::string(info.param.name); });

}  // namespace
