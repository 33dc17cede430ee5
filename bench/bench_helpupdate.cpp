// Needs an X server.
// The Help window describing an object of 200 words: the pointer's object
// changes between two controls of a dialog, each with a description of 200
// words, and UpdateHelp lays the description out and draws it in the Help
// window on the screen; beside laying out the same words with XTextWidth to
// the same width and drawing them with XDrawString into a window of the
// same size. XSync ends each. The program runs as its main starts it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchlaunch.h"
#include "graphics/image.h"
#include "objects/fpobject.h"
#include "platform/qbmemory.h"
#include "shell/appinit.h"
#include "shell/dialog.h"
#include "shell/filedialog.h"
#include "shell/helpwind.h"
#include "windows/windgeom.h"

#include "graphics/xdoor.h"

#include <X11/Xlib.h>

namespace {

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "bench_helpupdate: %s\n", what);
    abort();
}

// Two hundred words of description, as a control's help often runs.
std::string Words(const char *first) {
    static const char *const kWords[] = {"sets", "the", "number", "of", "samples", "that", "each", "channel",
                                         "reads", "before", "the", "acquisition", "returns", "its", "data", "to",
                                         "caller", "and", "waits", "again"};
    std::string s = first;
    for (int32 i = 1; i < 200; i++) {
        s += ' ';
        s += kWords[i % 20];
    }
    return s;
}

UHandle LStrOf(const std::string &s) {
    UHandle h = AZNewHandle(int32(sizeof(int32) + s.size()));
    if (!h) Fail("no memory");
    reinterpret_cast<LStr *>(*h)->cnt = int32(s.size());
    memcpy(reinterpret_cast<LStr *>(*h)->str, s.data(), s.size());
    return h;
}

// A dialog of the program's (the file dialog's items, loaded, not run)
// whose list and name field carry the descriptions.
Dlg gDialog = nullptr;
int32 gObjects[2] = {0, 0};

int32 DDOOf(Dlg d, int32 item) { return ObjAt<FPDCORec>(d, DItemToDCOId(d, item))->ddo; }

void Describe() {
    if (gDialog) return;
    gDialog = DlgLoad(AppResFile(), kFileDialogID, 0, kDlgWindowStyle, nullptr, 0);
    if (!gDialog) Fail("the dialog did not load");
    gObjects[0] = DDOOf(gDialog, kFDItemList);
    gObjects[1] = DDOOf(gDialog, kFDItemName);
    ObjAt<DDORec>(gDialog, gObjects[0])->description = LStrOf(Words("List"));
    ObjAt<DDORec>(gDialog, gObjects[1])->description = LStrOf(Words("Name"));
    ShowHelp(1);
    if (!gHelp.window) Fail("no Help window");
}

void BM_UpdateHelp(benchmark::State &state) {
    Describe();
    Display *display = gDisplay;
    int32 n = 0;
    for (auto _ : state) {
        NewIdleHelpObj(gDialog, gObjects[n++ & 1], Point{5, 5});
        UpdateHelp();
        XSync(display, False);
        if (HelpState().shownObject != gObjects[(n - 1) & 1]) Fail("the object was not described");
    }
}
BENCHMARK(BM_UpdateHelp)->Name("helpupdate/200_words/project")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same words wrapped greedily to the width of the Help window's text
// and drawn line by line into a window of the Help window's size.
void BM_XDrawWords(benchmark::State &state) {
    Describe();
    Display *d = gDisplay;
    Rect r{};
    WGetRect(gHelp.window, &r);
    const int width = std::max(1, r.right - r.left), height = std::max(1, r.bottom - r.top);
    Rect pict{};
    if (HelpState().picture) IGetRect(HelpState().picture, &pict);
    const int textWidth = std::max(40, pict.right - pict.left - 16);
    const unsigned long black = BlackPixel(d, DefaultScreen(d)), white = WhitePixel(d, DefaultScreen(d));
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(width), unsigned(height), 0, black,
                                         white);
    XMapWindow(d, w);
    XFontStruct *font = XLoadQueryFont(d, "fixed");
    if (!font) Fail("no font");
    XGCValues v{};
    v.font = font->fid;
    v.foreground = black;
    const GC gc = XCreateGC(d, w, GCFont | GCForeground, &v);
    const std::string texts[2] = {Words("List"), Words("Name")};
    const int lineHeight = font->ascent + font->descent;
    int32 n = 0;
    for (auto _ : state) {
        const std::string &text = texts[n++ & 1];
        XClearWindow(d, w);
        size_t start = 0;
        int y = 8 + font->ascent;
        while (start < text.size()) {
            // The longest run of whole words that fits.
            size_t end = start, next = start;
            while (next < text.size()) {
                size_t word = text.find(' ', next);
                if (word == std::string::npos) word = text.size();
                if (end > start && XTextWidth(font, text.data() + start, int(word - start)) > textWidth) break;
                end = word;
                next = word + 1;
            }
            XDrawString(d, w, gc, 8, y, text.data() + start, int(end - start));
            y += lineHeight;
            start = next;
        }
        XSync(d, False);
    }
    XFreeGC(d, gc);
    XFreeFont(d, font);
    XDestroyWindow(d, w);
}
BENCHMARK(BM_XDrawWords)->Name("helpupdate/200_words/reference")->Unit(benchmark::kMicrosecond)->UseRealTime();

// Hides the Help window and unloads the dialog before the shut-down.
void Tidy() {
    HideHelp();
    if (gDialog) DlgUnload(gDialog);
}

}  // namespace

int main(int argc, char **argv) { return benchlaunch::RunInProgram(argc, argv, nullptr, Tidy); }
