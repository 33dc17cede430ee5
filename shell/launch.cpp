// The launch window, its status line and the about box with its scrolling
// information line.
#include "shell/launch.h"

#include <string>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "loader/loader.h"
#include "platform/mgconfig.h"
#include "platform/occur.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/dialog.h"
#include "vilib/vilib.h"
#include "windows/eventq.h"
#include "windows/fontmgr.h"
#include "windows/keys.h"
#include "windows/textrec.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

// Draws the start-up window and the modal about box with the same routines: the picture is painted
// first, then text lines are laid over it at fixed distances from the bottom edge. Start-up comes
// in through the hooks that ShellInstallLaunch registers, and the last status text stays in
// gStatusLine for the window's draw event. The about box is a local record of ShowAboutBox, which
// gAbout points to while the window procedure and the timed scrolling steps may use it. Those
// steps must be ended before the pointer is cleared and the dialog unloaded.
WindHandle gLaunchWind = nullptr;
Rect gLaunchPictureRect = {0, 0, 0, 0};

namespace {

constexpr int32 kLaunchWindStyle = 7;
constexpr int32 kAboutWindStyle = 13;
// The about VI's open mode, and the event that closes the about box.
constexpr int32 kAboutVIOpenMode = 29;
constexpr int32 kAboutEvClose = 36;
// The information line's pauses: between steps, and at the text's start.
constexpr int32 kInfoStepMs = 20;
// One pixel every 20 ms is at most 50 pixels a second, so a text 500 pixels wide takes about 10
// seconds for a round, plus this pause.
constexpr int32 kInfoPauseMs = 3000;

constexpr DColor kBlack = 0x000000;
constexpr DColor kWhite = 0xFFFFFF;

// The last status line drawn.
uint8 gStatusLine[256] = {0};

// The pixmap, the occurrence and the handler are not released by a destructor but by EndInfoLine;
// 0 marks one that was not obtained.
struct AboutBox {
    Dlg dlg = nullptr;
    WindHandle window = nullptr;
    std::string caption, text;
    Rect captionRect{}, marqueeRect{};
    ImageID pixmap = 0;
    int32 textWidth = 0, textHeight = 0;
    // The column of the pixmap shown at the left edge of the scrolling area; it wraps to 0 on
    // reaching textWidth.
    int32 offset = 0;
    // No code here sets the occurrence; it only carries the handler, which runs by its timeouts.
    Occurrence occ = 0;
    OccurHdlr handler = 0;
};
// The built-in about box while it shows.
AboutBox *gAbout = nullptr;

// The window's rectangle moved to the origin, for drawing inside it: top 100, left 200, bottom
// 530, right 760 becomes 0, 0, 430, 560.
Rect LocalRect(WindHandle window) {
    Rect r{};
    WGetRect(window, &r);
    return Rect{0, 0, int16(RectHeight(&r)), int16(RectWidth(&r))};
}

// Draws one launch line (LaunchMessage without bringing the window up to
// date first, which the window's own draw event must not do).
void DrawLaunchLine(WindHandle window, ConstPStr text, int32 kind, int32 lift) {
    // This return comes before the copy into gStatusLine, so a text without a window is not
    // remembered either.
    if (!window || !text) return;
    // The earlier port is put back at the end, so calls can nest: DrawLaunchPicture calls this
    // while its own save is still open.
    WPortSave save;
    WSetup(window, &save);
    const Rect w = LocalRect(window);
    const int16 width = int16(RectWidth(&w) - 20);
    int32 above = 25, left = 15, flags = 0;
    DColor back = kWhite;
    switch (kind) {
        case kLaunchLine1: above = 50; break;
        case kLaunchLine2: above = 25; break;
        case kLaunchLine3: above = 75; break;
        case kLaunchLine4: above = 100; break;
        // Any kind outside 1 to 4 is treated as the status line.
        default: PStrCpy(gStatusLine, text); break;
    }
    if (kind >= kLaunchLine1 && kind <= kLaunchLine4) {
        left = 5;
        flags = kTextJustRight;
        back = kDColorNone;
    }
    // Counted up from the bottom: a height of 430 puts the status line at 430 - 25 = 405. A height
    // of 455 with a lift of 25 gives 405 again, which leaves the about box its lowest 25 pixels
    // for the information line.
    const int16 top = int16(w.bottom - above - lift);
    const Rect box{top, int16(left), int16(top + 16), int16(left + width)};
    const DColorBlock colours{kBlack, back, kBlack, back};
    TBox(&box, flags, reinterpret_cast<const char *>(text + 1), text[0], gMGConfigSettings.systemFont, &colours);
    DFlush();
    WRestore(&save);
}

// The launch window while it is still one of the program's windows: the
// shut-down destroys every window, also one nobody closed.
WindHandle LiveLaunchWind() {
    // The stored handle is only compared, not looked into, as its window may be gone already. A
    // null gLaunchWind ends the walk at once.
    for (WindHandle w = WFirstSubWindow(0); w && gLaunchWind; w = WNextSubWindow(w))
        if (w == gLaunchWind) return w;
    return nullptr;
}

// 560 by 430 pixels centred on the screen.
void ComputeLaunchPictureRect() {
    Rect screen{};
    WGetScreenRect(Point{0, 0}, &screen);
    // A screen of 1024 by 768 at the origin has its centre at v 384, h 512, which gives top 169,
    // left 232, bottom 599 and right 792.
    const int16 v = int16((screen.top + screen.bottom) / 2), h = int16((screen.left + screen.right) / 2);
    gLaunchPictureRect = Rect{int16(v - 215), int16(h - 280), int16(v + 215), int16(h + 280)};
}

int32 LaunchWindProc(WEvent *event, intptr_t) {
    if (event->what == weWindDraw) DrawLaunchPicture(reinterpret_cast<WindHandle>(event->window), 1);
    return 0;
}

// ---- The information line ----

// Draws the caption and the part of the text the offset shows, the text's
// beginning following its end without a gap.
void DrawInfoLine(AboutBox &box, bool caption) {
    const DColorBlock colours{kBlack, kWhite, kBlack, kWhite};
    // The steps pass false here, as the caption does not move and only a full redraw has to paint
    // it.
    if (caption)
        TBox(&box.captionRect, 0, box.caption.data(), int32(box.caption.size()),
             gMGConfigSettings.dialogFont, &colours);
    if (!box.pixmap) return;
    const int32 areaWidth = RectWidth(&box.marqueeRect);
    int32 drawn = 0, from = box.offset;
    // Each round copies up to the text's end or to the area's edge, then goes on from column 0.
    // With a text of 300, an area of 500 and an offset of 250, the pieces are 50, 300 and 150
    // wide. The test of textWidth is needed because an empty text would give pieces of 0 and never
    // fill the area.
    while (drawn < areaWidth && box.textWidth > 0) {
        const int32 n = std::min(box.textWidth - from, areaWidth - drawn);
        const Rect source{0, int16(from), int16(box.textHeight), int16(from + n)};
        const Rect dest{box.marqueeRect.top, int16(box.marqueeRect.left + drawn),
                        int16(box.marqueeRect.top + box.textHeight), int16(box.marqueeRect.left + drawn + n)};
        IDraw(box.pixmap, &source, &dest, &colours);
        drawn += n;
        from = 0;
    }
}

// One step of the information line: one pixel on, drawn, and the next step
// scheduled (after a pause when the text is back at its start).
void InfoLineTick(void *arg) {
    AboutBox &box = *static_cast<AboutBox *>(arg);
    // Returning before the next step is scheduled ends the chain, both for a box that no longer
    // shows and for one without a pixmap.
    if (&box != gAbout || !box.pixmap) return;
    if (++box.offset >= box.textWidth) box.offset = 0;
    WPortSave save;
    WSetup(box.window, &save);
    DrawInfoLine(box, false);
    DFlush();
    WRestore(&save);
    // The next step is scheduled only after this one is drawn, so slow drawing delays the steps
    // but cannot pile them up.
    OnOccurrenceWithTimeout(box.handler, 1, box.offset == 0 ? kInfoPauseMs : kInfoStepMs);
}

// Reads the caption and the text, draws the text once into a pixmap of its
// size and starts the steps. Either text missing: no line.
void SetUpInfoLine(AboutBox &box) {
    LStrHandle caption = nullptr, text = nullptr;
    const bool found = RGetIndLString(AppResFile(), &caption, kAboutInfoListID, 1) == mgNoErr &&
                       RGetIndLString(AppResFile(), &text, kAboutInfoListID, 2) == mgNoErr;
    if (found) {
        box.caption.assign(reinterpret_cast<const char *>((*caption)->str), size_t((*caption)->cnt));
        box.text.assign(reinterpret_cast<const char *>((*text)->str), size_t((*text)->cnt));
    }
    // Freed on both outcomes, since the caption may have been read although the text was not.
    if (caption) AZDisposeHandle(reinterpret_cast<UHandle>(caption));
    if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
    if (!found) return;
    const FontId font = gMGConfigSettings.dialogFont;
    int16 size[2] = {0, 0};
    TTextSize(box.caption.data(), int32(box.caption.size()), font, size);
    const Rect window = LocalRect(box.window);
    const int16 top = int16(window.bottom - 25);
    // TTextSize puts the height in size[0] and the width in size[1]. A caption 80 wide covers 15
    // to 95, and the scrolling area starts 5 pixels further on, at 100.
    box.captionRect = Rect{top, 15, int16(top + 16), int16(15 + size[1])};
    box.marqueeRect = Rect{top, int16(size[1] + 20), int16(top + 16), int16(window.right - 15)};
    // This overwrites size, so both rectangles above, which need the caption's width, have to be
    // computed first.
    TTextSize(box.text.data(), int32(box.text.size()), font, size);
    box.textHeight = size[0];
    box.textWidth = size[1];
    const Rect pixRect{0, 0, int16(box.textHeight), int16(box.textWidth)};
    if (MgErr err = ICreatePixmap(box.window, &pixRect, 0, &box.pixmap)) {
        DBPrintf("Error in creating %ld", long(err));
        // The box still works without the pixmap: the caption is drawn, and the first step returns
        // without scheduling another.
        box.pixmap = 0;
    } else {
        WPortSave save;
        WSetup(box.window, &save);
        // Between IOpen and IClose the drawing goes into the pixmap; the steps later only copy
        // pieces of it.
        IPortSave open;
        IOpen(box.pixmap, &open);
        const DColorBlock colours{kBlack, kWhite, kBlack, kWhite};
        DSelectNormPen(kWhite, kWhite);
        DPaintRect(&pixRect);
        TBox(&pixRect, 0, box.text.data(), int32(box.text.size()), font, &colours);
        IClose(box.pixmap, &open);
        WRestore(&save);
    }
    box.occ = AllocOccur();
    // Without an occurrence or a handler the text is still drawn with the box but stands still.
    box.handler = box.occ ? AllocOccurHdlr(box.occ, InfoLineTick, &box) : 0;
    if (box.handler) OnOccurrenceWithTimeout(box.handler, 1, kInfoPauseMs);
}

// The waiting step is cancelled before anything it uses is released. Each part is tested and then
// zeroed, so this also suits a box whose set-up stopped early, and a second call does nothing.
void EndInfoLine(AboutBox &box) {
    if (box.handler) {
        CancelOnOccur(box.handler);
        DeallocOccurHdlr(box.handler);
    }
    if (box.occ) DeallocOccur(box.occ);
    if (box.pixmap) IRelease(box.pixmap);
    box.handler = 0;
    box.occ = 0;
    box.pixmap = 0;
}

// ---- The about box ----

void DrawAboutBox(AboutBox &box) {
    WindHandle window = box.window;
    // This paints the whole window white, so it has to come before the lines. The 0 leaves out the
    // remembered status line, whose place the version takes.
    DrawLaunchPicture(window, 0);
    uint8 format[256], line[256];
    // The result is the shared format buffer and holds only until the next call. A string that
    // cannot be read gives an empty one.
    auto item = [&](int32 n) {
        if (RGetIndString(AppResFile(), format, kAboutStringsID, n) != mgNoErr) format[0] = 0;
        return format;
    };
    PPrintfp(line, item(1), gAppVersString);
    DrawLaunchLine(window, line, kLaunchLineStatus, 25);
    MemStatRec stats{};
    AZMemStats(&stats);
    // Whole kilobytes, rounded down: 2,097,000 bytes show as 2047.
    PPrintfp(line, item(5), long(stats.totAllocSize / 1024));
    DrawLaunchLine(window, line, kLaunchLine1, 25);
    if (stats.totFreeSize / 1024 != 0) {
        PPrintfp(line, item(3), long(stats.totFreeSize / 1024));
        DrawLaunchLine(window, line, kLaunchLine2, 25);
    }
    // Emptied first, so that a service that writes nothing leaves the line out.
    line[0] = 0;
    gAppManagers.tsGetServerStatus(line);
    if (line[0]) DrawLaunchLine(window, line, kLaunchLine3, 25);
    // Every engine thread of this program is a system thread of its own.
    DrawLaunchLine(window, item(8), kLaunchLine4, 25);
    // DrawInfoLine expects the window's port to be set already, unlike DrawLaunchLine, which sets
    // it itself.
    WPortSave save;
    WSetup(window, &save);
    DrawInfoLine(box, true);
    WRestore(&save);
}

// Ends the modal loop on Enter, a mouse press or the close event, and paints the box on a draw
// event. It returns 1 for what it handled and 0 for the rest.
int32 AboutBoxProc(WEvent *event, Dlg dlg, intptr_t) {
    // Turns away events that arrive before ShowAboutBox has stored the dialog or after it has
    // cleared gAbout.
    if (!gAbout || gAbout->dlg != dlg) return 0;
    switch (int32(event->what)) {
        case weKey:
            if (WEventVKey(*event) != vkEnter) return 0;
            DlgQuit(dlg, 0);
            return 1;
        case kAboutEvClose:
        case weMouseDown:
            DlgQuit(dlg, 0);
            return 1;
        case weWindDraw:
            DrawAboutBox(*gAbout);
            return 1;
        default:
            return 0;
    }
}

// A built application's about VI: the first member named "About..." that
// opens. Returns whether one opened.
bool OpenAboutVI() {
    RsrcFileRefnum ref = AppLibraryRefnum();
    if (ref == kNoRsrcFile) ref = AppResFile();
    // Four zero bytes are a list with a count of 0, which ArcRefNumDirList then fills.
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    OwnedPath base(FEmptyPath(nullptr));
    bool opened = false;
    if (names && base.p && FAppName(base.p) == mgNoErr && ArcRefNumDirList(ref, names, nullptr, 1, nullptr) == mgNoErr) {
        // The search resumes after a member that did not open: with "About A", "About B" and
        // "Main" it tries index 0, then 1, and then stops with -1.
        for (int32 i = AboutVIMember(names, 0); i >= 0 && !opened; i = AboutVIMember(names, i + 1)) {
            FPath member = FEmptyPath(nullptr);
            uint8 name[256];
            PStrCpy(name, CPStrIndex(names, i));
            if (member && FPathCpy(member, base.p) == mgNoErr && FAppendName(member, name) == mgNoErr) {
                // OpenInstrument takes the path over.
                opened = OpenInstrument(member, nullptr, kAboutVIOpenMode) == 0;
            } else if (member) {
                // Reached only when the path was not handed to OpenInstrument; after the hand-over
                // it must not be disposed of here.
                FDisposePath(member);
            }
        }
    }
    if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
    return opened;
}

}  // namespace

extern "C" void CreateLaunchWind(void) {
    // Done before the early return below, because the about box takes its place from this
    // rectangle.
    ComputeLaunchPictureRect();
    // A window of an earlier run that the shut-down destroyed is forgotten.
    gLaunchWind = LiveLaunchWind();
    if (IsBoundApp() || gLaunchWind) return;
    gLaunchWind = WCreate(kLaunchWindStyle, ""_ps, LaunchWindProc, &gLaunchPictureRect, 0, 1, 0);
}

extern "C" void DestroyLaunchWind(void) {
    // Looking the window up again keeps a handle that the shut-down has already destroyed from
    // being destroyed twice.
    if (WindHandle w = LiveLaunchWind()) WDestroy(w);
    gLaunchWind = nullptr;
}

extern "C" void LaunchMessage(WindHandle window, ConstPStr text, int32 kind, int32 lift) {
    if (!window || !text) return;
    // Waiting redraws have to run before the line is drawn, as they paint the window white and
    // would wipe it out.
    WUpdate(window);
    DrawLaunchLine(window, text, kind, lift);
}

extern "C" WindHandle DrawLaunchPicture(WindHandle window, int32 redrawStatus) {
    if (!window) return window;
    WPortSave save;
    WSetup(window, &save);
    const Rect w = LocalRect(window);
    ImageID picture = 0;
    const MgErr err = IGet(AppResFile(), kImagePicture, DIsBW() ? kLaunchPictureBW : kLaunchPictureColor, &picture, 0);
    // A missing picture is only reported; the window is still whitened and the status line drawn.
    if (err) DBPrintf("can't load the launch picture, err %ld", long(err));
    DSelectNormPen(kWhite, kWhite);
    DPaintRect(&w);
    if (!err && picture) {
        Rect frame{};
        IGetRect(picture, &frame);
        const int32 width = RectWidth(&frame), height = RectHeight(&frame);
        // A picture 500 wide in a window of 560 starts at 30; one wider than the window gets a
        // negative left and sticks out equally on both sides.
        const int16 left = int16((RectWidth(&w) - width) / 2);
        const Rect dest{10, left, int16(10 + height), int16(left + width)};
        const DColorBlock colours{kBlack, kWhite, kBlack, kWhite};
        IDraw(picture, nullptr, &dest, &colours);
        // Gives back the reference that IGet took for this one drawing.
        IRelease(picture);
    }
    if (redrawStatus == 1 && gStatusLine[0]) DrawLaunchLine(window, gStatusLine, kLaunchLineStatus, 0);
    WRestore(&save);
    return window;
}

extern "C" void LaunchVersionMessage(const char *format) {
    uint8 text[256];
    PPrintf(text, format, gAppVersString);
    gAppManagers.launchMessage(text);
}

extern "C" int32 AboutVIMember(CPStrHandle names, int32 from) {
    if (!names) return -1;
    for (int32 i = from < 0 ? 0 : from; i < (*names)->cnt; i++) {
        ConstPStr name = CPStrIndex(names, i);
        // The length is tested first, as a shorter name has no five letters to compare.
        if (name[0] >= 5 && std::memcmp(name + 1, "About", 5) == 0) return i;
    }
    return -1;
}

extern "C" void ShowAboutBox(void) {
    if (IsBoundApp() && OpenAboutVI()) return;
    // The dialog's loop goes on handling events, so a second request can arrive while the box
    // shows.
    if (gAbout) {
        WBeep();
        return;
    }
    // A built application has no launch window to have placed the picture.
    if (RectWidth(&gLaunchPictureRect) <= 0) ComputeLaunchPictureRect();
    Rect rect = gLaunchPictureRect;
    // Room for the information line: the launch window's height of 430 becomes 455.
    rect.bottom = int16(rect.bottom + 25);
    AboutBox box;
    gAbout = &box;
    box.dlg = DlgCreate(&rect, 0, kAboutWindStyle, AboutBoxProc, 0);
    if (!box.dlg) {
        gAbout = nullptr;
        return;
    }
    box.window = DlgWindow(box.dlg);
    SetUpInfoLine(box);
    DlgBoxLoop(box.dlg);
    // The order matters: a step draws into the dialog's window, so the steps end before the dialog
    // is unloaded.
    EndInfoLine(box);
    gAbout = nullptr;
    DlgUnload(box.dlg);
}

void ShellInstallLaunch() {
    AppManagers managers{};
    managers.createLaunchWindow = CreateLaunchWind;
    // The window is looked up for each message, so a message that comes after it is gone is
    // dropped.
    managers.launchMessage = [](ConstPStr text) { LaunchMessage(LiveLaunchWind(), text, kLaunchLineStatus, 0); };
    managers.closeLaunchWindow = DestroyLaunchWind;
    AppManagersSetHooks(managers);
}
