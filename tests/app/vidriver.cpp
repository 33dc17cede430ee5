// Runs a command that opens a VI window and works that window as a user
// does, for the tests that run the documentation's examples and for
// scripts/run.sh: the steps wait for lines of the command's output, type
// into the first numeric on the panel, take a picture of the screen and
// close the window as a window manager does. The command's output
// (standard output and standard error together) is copied to standard
// output once it has ended.
//   vidriver WINDOW STEP... -- COMMAND [ARGUMENT...]
// Steps, in order:
//   --wait LINE   waits until the output holds the line LINE
//   --match PATTERN
//                 waits until a line of the output matches PATTERN, a POSIX
//                 extended regular expression (anchored by ^ and $ only
//                 where it says so)
//   --type TEXT   double-clicks the digits of the first white housing of the
//                 window (top first), which selects them, and types TEXT
//                 and Return; again (twice at most) when its effect, the
//                 next step's line if that step is a --wait or a --match,
//                 is late
//   --shot FILE   waits until the window is drawn and its first white
//                 housing (top first) shows a value, pixels of another
//                 colour inside it, then takes a picture of the whole
//                 screen, written to FILE as a binary PPM once the command
//                 has ended (so that a step after it follows at once)
//   --close       sends the window WM_DELETE_WINDOW; a command that has
//                 ended by itself before then has no window left to close,
//                 which is said on standard error and is no failure
// A --shot right after a --wait or --match shows the command as the line found
// it: the command is stopped (SIGSTOP) as soon as the line is there, goes on
// only as long as the window shows no value yet, and stays stopped through the
// picture and a --close that follows, which it meets once it goes on (SIGCONT).
// So a command that ends by itself soon after the line, as the sample does, is
// pictured and closed however slowly vidriver is served on a busy machine. Any
// other step lets a stopped command go on first.
// Each step waits at most 60 seconds for the window or the line. Status:
// the command's own once it has ended (128 + the signal when one ended it);
// 1 when a step failed (the command is then killed) or the command did not
// end within 60 seconds of the last step; 2 for a bad command line.
#include <poll.h>
#include <regex.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/app/childprogram.h"
#include "tests/app/wmclose.h"

namespace {

struct Step {
    std::string kind, text;
    std::shared_ptr<regex_t> pattern;  // --match's, compiled
};

// A picture of the screen taken by a step, and the file it goes to.
struct Shot {
    std::string path;
    XImage *image;
};

constexpr auto kStepTime = std::chrono::seconds(60);

// Polls done() every 20 ms until it holds or the time (a step's) is up.
bool WaitFor(const std::function<bool()> &done, std::chrono::seconds limit = kStepTime) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll(nullptr, 0, 20);
    }
    return true;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the text holds the line a --wait or --match step waits for.
bool HasLine(const std::string &text, const Step &step) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (step.pattern ? regexec(step.pattern.get(), l.c_str(), 0, nullptr, 0) == 0 : l == step.text) return true;
    return false;
}

// A white housing of a window's picture, its inside from left to right - 1
// and from top to bottom.
struct Housing {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The window's picture while it is viewable; null otherwise.
XImage *WindowImage(Display *display, Window window, int *width, int *height) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return nullptr;
    *width = a.width, *height = a.height;
    return XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
}

// The first run of white at least 60 pixels wide with other colours on both
// sides, scanning the picture from the top, whose middle stays white for at
// least 12 rows down: the housing it belongs to. A window not painted yet is
// white from edge to edge, which is no housing, and the gaps between the
// words of a menu bar are not as tall.
bool FindHousingIn(XImage *image, int width, int height, unsigned long white, Housing *h) {
    constexpr int kMinWidth = 60, kMinHeight = 12;
    for (int row = 0; row < height; row++) {
        int run = 0;
        for (int col = 0; col <= width; col++) {
            if (col < width && XGetPixel(image, col, row) == white) {
                run++;
                continue;
            }
            if (run >= kMinWidth && col < width && col - run > 0) {
                const int middle = col - run / 2;
                int bottom = row;
                while (bottom + 1 < height && XGetPixel(image, middle, bottom + 1) == white) bottom++;
                if (bottom + 1 < height && bottom - row + 1 >= kMinHeight) {
                    *h = {col - run, col, row, bottom};
                    return true;
                }
            }
            run = 0;
        }
    }
    return false;
}

// The middle of the window's first white housing in *x, *y.
bool FindHousing(Display *display, Window window, int *x, int *y) {
    int width = 0, height = 0;
    XImage *image = WindowImage(display, window, &width, &height);
    if (!image) return false;
    Housing h;
    const bool found = FindHousingIn(image, width, height, WhitePixel(display, DefaultScreen(display)), &h);
    XDestroyImage(image);
    if (found) *x = (h.left + h.right) / 2, *y = (h.top + h.bottom) / 2;
    return found;
}

// Whether the window is drawn and its first white housing shows a value:
// pixels of another colour inside it, the digits.
bool ShowsValue(Display *display, Window window) {
    int width = 0, height = 0;
    XImage *image = WindowImage(display, window, &width, &height);
    if (!image) return false;
    const unsigned long white = WhitePixel(display, DefaultScreen(display));
    Housing h;
    bool shows = false;
    if (FindHousingIn(image, width, height, white, &h))
        for (int row = h.top; row <= h.bottom && !shows; row++)
            for (int col = h.left; col < h.right && !shows; col++) shows = XGetPixel(image, col, row) != white;
    XDestroyImage(image);
    return shows;
}

// The number of bits a colour mask is shifted up by.
int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, shift++;
    return shift;
}
// The pixel's channel of the mask, scaled to 0..255.
int Channel(unsigned long pixel, unsigned long mask) {
    const unsigned long top = mask >> MaskShift(mask);
    return top ? int(((pixel & mask) >> MaskShift(mask)) * 255 / top) : 0;
}

// The whole screen's picture; null when it cannot be read.
XImage *ScreenImage(Display *display) {
    const int screen = DefaultScreen(display);
    return XGetImage(display, RootWindow(display, screen), 0, 0, unsigned(DisplayWidth(display, screen)),
                     unsigned(DisplayHeight(display, screen)), AllPlanes, ZPixmap);
}

// Writes a picture of the screen, as its true-colour visual shows it, to
// path as a binary PPM. Returns false when the file cannot be written.
bool WritePPM(Display *display, XImage *image, const std::string &path) {
    const Visual *visual = DefaultVisual(display, DefaultScreen(display));
    std::string data = "P6\n" + std::to_string(image->width) + " " + std::to_string(image->height) + "\n255\n";
    const size_t head = data.size();
    data.resize(head + size_t(image->width) * size_t(image->height) * 3);
    char *at = data.data() + head;
    for (int row = 0; row < image->height; row++)
        for (int col = 0; col < image->width; col++) {
            const unsigned long pixel = XGetPixel(image, col, row);
            *at++ = char(Channel(pixel, visual->red_mask));
            *at++ = char(Channel(pixel, visual->green_mask));
            *at++ = char(Channel(pixel, visual->blue_mask));
        }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    return bool(out.flush());
}

// A digest of what the window shows (0 while it is not viewable), to tell
// whether typing changed it.
uint64_t WindowDigest(Display *display, Window window) {
    int width = 0, height = 0;
    XImage *image = WindowImage(display, window, &width, &height);
    if (!image) return 0;
    uint64_t h = 1469598103934665603ull;
    for (int row = 0; row < height; row++)
        for (int col = 0; col < width; col++) h = (h ^ XGetPixel(image, col, row)) * 1099511628211ull;
    XDestroyImage(image);
    return h;
}

void TypeKey(Display *display, KeySym key) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Double-clicks at (x, y) of the window and types text and Return.
void TypeInto(Display *display, Window window, int x, int y, const std::string &text) {
    Window child = 0;
    int rx = 0, ry = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    for (int i = 0; i < 2; i++) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);
    for (char c : text) TypeKey(display, KeySym(static_cast<unsigned char>(c)));
    TypeKey(display, XK_Return);
}

int Usage() {
    fprintf(stderr,
            "usage: vidriver WINDOW [--wait LINE | --match PATTERN | --type TEXT | --shot FILE | --close]... -- COMMAND "
            "[ARGUMENT...]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) return Usage();
    const std::string title = argv[1];
    std::vector<Step> steps;
    int i = 2;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        const std::string a = argv[i];
        if ((a == "--wait" || a == "--type" || a == "--shot") && i + 1 < argc) {
            steps.push_back({a, argv[++i], nullptr});
        } else if (a == "--match" && i + 1 < argc) {
            auto *compiled = new regex_t;
            if (regcomp(compiled, argv[i + 1], REG_EXTENDED | REG_NOSUB) != 0) {
                delete compiled;
                fprintf(stderr, "vidriver: \"%s\" is no regular expression\n", argv[i + 1]);
                return 2;
            }
            std::shared_ptr<regex_t> pattern(compiled, [](regex_t *r) {
                regfree(r);
                delete r;
            });
            steps.push_back({a, argv[++i], pattern});
        } else if (a == "--close") {
            steps.push_back({a, "", nullptr});
        } else {
            return Usage();
        }
    }
    if (i + 1 >= argc) return Usage();

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "vidriver: no display\n");
        return 1;
    }
    // The window goes when the command ends: an error about a window
    // already gone is no failure of vidriver's (the step then finds that the
    // command ended).
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    char dir[] = "/tmp/vidriverXXXXXX";
    if (!mkdtemp(dir)) {
        perror("vidriver: mkdtemp");
        return 1;
    }
    const std::string output = std::string(dir) + "/output";
    int status = 1;
    std::vector<Shot> shots;
    {
        ChildProgram child(std::vector<std::string>(argv + i + 1, argv + argc), output);
        bool ok = child.Started();
        if (!ok) fprintf(stderr, "vidriver: %s cannot be started\n", argv[i + 1]);
        Window window = 0;
        auto findWindow = [&] {
            return WaitFor([&] { return (window = wmclose::FindNamed(display, title.c_str())) != 0 || child.Exited(); }) &&
                   window != 0;
        };
        // Whether vidriver holds the command stopped.
        bool held = false;
        auto hold = [&] { held = held || child.Stop(); };
        auto release = [&] {
            if (held) child.Continue();
            held = false;
        };
        for (size_t k = 0; k < steps.size(); k++) {
            const Step &s = steps[k];
            const Step *next = k + 1 < steps.size() ? &steps[k + 1] : nullptr;
            if (!ok) break;
            if (s.kind != "--shot" && s.kind != "--close") release();
            if (s.kind == "--wait" || s.kind == "--match") {
                ok = WaitFor([&] { return HasLine(ReadFile(output), s) || child.Exited(); }) &&
                     HasLine(ReadFile(output), s);
                if (!ok)
                    fprintf(stderr, s.pattern ? "vidriver: no line matching \"%s\"\n" : "vidriver: no line \"%s\"\n",
                            s.text.c_str());
                if (ok && next && next->kind == "--shot") hold();
            } else if (s.kind == "--type") {
                int x = 0, y = 0;
                ok = findWindow() && WaitFor([&] { return FindHousing(display, window, &x, &y) || child.Exited(); }) &&
                     !child.Exited();
                // A busy machine may show the panel before the program
                // takes input, so a typing whose effect does not come
                // within a while is made again (twice at most), at the
                // housing found anew. Its effect is the line of the next
                // step when that step waits for one, else any change on
                // the window.
                if (next && next->kind != "--wait" && next->kind != "--match") next = nullptr;
                for (int attempt = 0; ok && attempt < 3; attempt++) {
                    const uint64_t before = WindowDigest(display, window);
                    if (attempt > 0) FindHousing(display, window, &x, &y);
                    TypeInto(display, window, x, y, s.text);
                    const bool took =
                        next ? WaitFor([&] { return HasLine(ReadFile(output), *next) || child.Exited(); },
                                       std::chrono::seconds(15))
                             : WaitFor([&] { return WindowDigest(display, window) != before || child.Exited(); },
                                       std::chrono::seconds(5));
                    if (took) break;
                    if (attempt < 2) fprintf(stderr, "vidriver: typing \"%s\" again\n", s.text.c_str());
                }
                if (!ok)
                    fprintf(stderr, "vidriver: no white housing in a window %s\n", title.c_str());
            } else if (s.kind == "--shot") {
                // A command held since the line goes on until its window
                // shows a value, and is held again for the picture.
                const bool wasHeld = held;
                ok = findWindow();
                if (ok && !ShowsValue(display, window)) {
                    release();
                    ok = WaitFor([&] { return ShowsValue(display, window) || child.Exited(); }) && !child.Exited();
                    if (ok && wasHeld) hold();
                }
                XImage *image = ok ? ScreenImage(display) : nullptr;
                if (!ok)
                    fprintf(stderr, "vidriver: the window %s showed no value\n", title.c_str());
                else if (!image)
                    fprintf(stderr, "vidriver: no picture of the screen\n");
                ok = image != nullptr;
                if (image) shots.push_back({s.text, image});
            } else {
                // A command that ends by itself (the sample after its last
                // pass) may be gone by now on a slow machine: its window is
                // no longer there to close, and its status says how it
                // ended.
                ok = findWindow();
                if (ok) {
                    wmclose::SendDeleteWindow(display, window);
                } else if (child.Exited()) {
                    ok = true;
                    fprintf(stderr, "vidriver: %s ended before its window %s was closed\n", argv[i + 1], title.c_str());
                } else {
                    fprintf(stderr, "vidriver: no window %s\n", title.c_str());
                }
                release();
            }
        }
        release();
        // A step that failed leaves nothing to wait for: the command is
        // killed as the child goes.
        const bool ended = ok ? WaitFor([&] { return child.Exited(); }) : child.Exited();
        if (ok && !ended) fprintf(stderr, "vidriver: %s did not end\n", argv[i + 1]);
        if (ok && ended) status = child.ExitStatus();
    }
    for (const Shot &shot : shots) {
        if (!WritePPM(display, shot.image, shot.path)) {
            fprintf(stderr, "vidriver: the picture of the screen cannot be written to %s\n", shot.path.c_str());
            status = 1;
        }
        XDestroyImage(shot.image);
    }
    fputs(ReadFile(output).c_str(), stdout);
    unlink(output.c_str());
    rmdir(dir);
    XCloseDisplay(display);
    return status;
}
