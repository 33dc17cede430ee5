// The program's VI windows used as a user uses them, watched from outside
// (tests/app/viwindowtest.h): a table stored with its view above and left of
// its cells, edited through its keys; complex numerics stored in
// relative-time formats of up to 99 digits; the quit alert, asked for while
// a VI runs, read and answered; a graph cleared from its pop-up menu, seen
// once the menu has closed and once its window has been covered and shown
// again. Each program's run ends with its exit status.
#include <X11/keysym.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/graphics/xtest.h"
#include "tests/app/viwindowtest.h"
#include "tests/app/wmclose.h"
#include "tests/shell/alertclick.h"

namespace {

using namespace viwindows;

// ---- A table stored with its view before its first cell ----

// TableView.vi: Table.vi's table of 3 x 4 cells (data rows' boxes from panel
// row 83 every 17 pixels, columns' from panel column 24 every 41) stored with
// its first row and column shown -3 and -2, and with its cell editor. The
// numeric above it comes first in the panel's key order.
class StoredTableVI : public VIWindowTest {
protected:
    // The black pixels inside the box of cell (row, column): a few for its
    // text, many while the cell editor shows the text selected over it.
    int Black(int row, int column) const {
        int n = 0;
        for (int v = 83 + 17 * row + 1; v < 83 + 17 * row + 16; v++)
            for (int h = 24 + 41 * column + 1; h < 24 + 41 * column + 40; h++)
                n += Near(picture_.At(origin_.x + h, origin_.y + v), kBlack) ? 1 : 0;
        return n;
    }
    // Whether the cell editor shows cell (row, column) selected, and no other
    // cell of the first row.
    bool Edits(int row, int column) const {
        for (int c = 0; c < 4; c++)
            if ((Black(row, c) > kSelected) != (c == column)) return false;
        return true;
    }
    bool Shows(Window w, const std::function<bool()> &done) { return Pictures(w, &picture_, done); }
    void TypeMkDown() {
        PressKey(XK_Alt_L);
        TypeKey(XK_Down);
        ReleaseKey(XK_Alt_L);
    }
    void TypeShiftTab() {
        PressKey(XK_Shift_L);
        TypeKey(XK_Tab);
        ReleaseKey(XK_Shift_L);
    }

    static constexpr int kSelected = 80;
    Picture picture_;
    Origin origin_;
};

// Tab twice gives the table the key focus (past the numeric); Mk+Down edits
// its first shown cell, which is cell (0, 0): the stored view starts at the
// first cell. Tab edits the next cell, Shift-Tab the one before; the window
// closed, the program ends with status 0.
TEST_F(StoredTableVI, KeysMoveTheEditCellFromTheFirstCell) {
    // The file holds the view it is made for: the first row and column -3
    // and -2 (big-endian), then the visible counts 0, in its defaults.
    std::ifstream file(QB_TABLE_VIEW_VI, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string view("\xFF\xFF\xFF\xFD\xFF\xFF\xFF\xFE\0\0\0\0\0\0\0\0", 16);
    ASSERT_NE(bytes.find(view), std::string::npos) << "TableView.vi stores no view before the first cell";
    const Window w = StartVI(QB_TABLE_VIEW_VI, "TableView.vi");
    ASSERT_NE(w, 0u);
    // The table is drawn once its green row shows.
    ASSERT_TRUE(Shows(w, [&] { return picture_.Count(0x00FF00) > 100; })) << child_->Output();
    origin_ = PanelOrigin(picture_);
    int x = 0, y = 0;
    RootPosition(w, &x, &y);
    MovePointer(x + picture_.width - 40, y + picture_.height - 40);
    TypeKey(XK_Tab);
    TypeKey(XK_Tab);
    TypeMkDown();
    EXPECT_TRUE(Shows(w, [&] { return Edits(0, 0); })) << child_->Output();
    TypeKey(XK_Tab);
    EXPECT_TRUE(Shows(w, [&] { return Edits(0, 1); })) << child_->Output();
    TypeShiftTab();
    EXPECT_TRUE(Shows(w, [&] { return Edits(0, 0); })) << child_->Output();
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- Complex numerics in long relative-time formats ----

// ComplexFormats.vi's three complex numerics (single, double, extended),
// stored with relative-time formats of 64, 99 and 80 digits, open and show
// their values: each housing (panel rows 20..44, 60..84 and 100..124,
// columns 20..320) is white with the text's ink. The window closed, the
// program ends with status 0.
class ComplexFormatsVI : public VIWindowTest {};

TEST_F(ComplexFormatsVI, OpensWithItsValuesShown) {
    const Window w = StartVI(QB_COMPLEX_FORMATS_VI, "ComplexFormats.vi");
    ASSERT_NE(w, 0u);
    Picture p;
    std::vector<int> white(3), black(3);
    EXPECT_TRUE(Pictures(w, &p, [&] {
        const Origin o = PanelOrigin(p);
        for (int i = 0; i < 3; i++) {
            white[size_t(i)] = black[size_t(i)] = 0;
            for (int v = 22 + 40 * i; v < 42 + 40 * i; v++)
                for (int h = 22; h < 318 && o.x + h < p.width && o.y + v < p.height; h++) {
                    white[size_t(i)] += Near(p.At(o.x + h, o.y + v), kWhite) ? 1 : 0;
                    black[size_t(i)] += Near(p.At(o.x + h, o.y + v), kBlack) ? 1 : 0;
                }
        }
        for (int i = 0; i < 3; i++)
            if (white[size_t(i)] < 2000 || black[size_t(i)] < 200) return false;
        return true;
    })) << child_->Output() << "white " << white[0] << " " << white[1] << " " << white[2] << ", ink " << black[0]
        << " " << black[1] << " " << black[2];
    wmclose::SendDeleteWindow(display(), w);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- The quit alert ----

// The application font as the program loads it for the dialogs' texts
// (Helvetica of 10 points at the screen's 75 dots per inch).
constexpr char kAppFont[] = "-*-helvetica-medium-r-normal--*-100-75-75-*-*-iso8859-1";

// The ink of a text as rows of '#' (ink) and '.', cut to its bounding box.
using Ink = std::vector<std::string>;

// Cuts rows of ink to the box of their '#'; empty when there is none.
Ink Trimmed(const Ink &rows) {
    size_t top = rows.size(), bottom = 0, left = std::string::npos, right = 0;
    for (size_t y = 0; y < rows.size(); y++) {
        const size_t first = rows[y].find('#');
        if (first == std::string::npos) continue;
        top = std::min(top, y), bottom = y + 1;
        left = std::min(left, first), right = std::max(right, rows[y].rfind('#') + 1);
    }
    Ink out;
    for (size_t y = top; y < bottom; y++) out.push_back(rows[y].substr(left, right - left));
    return out;
}

std::string Shown(const Ink &ink) {
    std::string s;
    for (const std::string &row : ink) s += row + "\n";
    return s;
}

class QuitAlert : public VIWindowTest {
protected:
    // The text drawn in black on white in the application font, as the
    // server draws it for the test's own connection.
    Ink TextInk(const std::string &text) {
        XFontStruct *font = XLoadQueryFont(display(), kAppFont);
        if (!font) return {};
        const int width = XTextWidth(font, text.data(), int(text.size())) + 4;
        const int height = font->ascent + font->descent + 4;
        const Window root = RootWindow(display(), screen());
        const Pixmap pixmap = XCreatePixmap(display(), root, unsigned(width), unsigned(height),
                                            unsigned(DefaultDepth(display(), screen())));
        const GC gc = XCreateGC(display(), pixmap, 0, nullptr);
        XSetForeground(display(), gc, WhitePixel(display(), screen()));
        XFillRectangle(display(), pixmap, gc, 0, 0, unsigned(width), unsigned(height));
        XSetForeground(display(), gc, BlackPixel(display(), screen()));
        XSetFont(display(), gc, font->fid);
        XDrawString(display(), pixmap, gc, 2, 2 + font->ascent, text.data(), int(text.size()));
        const std::vector<uint32_t> pixels = Pixels(pixmap, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(display(), gc);
        XFreePixmap(display(), pixmap);
        XFreeFont(display(), font);
        Ink rows;
        for (int y = 0; y < height && !pixels.empty(); y++) {
            std::string row;
            for (int x = 0; x < width; x++) row += Near(pixels[size_t(y * width + x)], kBlack) ? '#' : '.';
            rows.push_back(row);
        }
        return Trimmed(rows);
    }
    // The ink inside each button's frame, left to right: the frame is the
    // black found above and below the row the buttons were read on, a few
    // columns in from their left edge.
    std::vector<Ink> ButtonInk(const alertclick::Found &f) {
        const Picture p = Take(f.window);
        std::vector<Ink> out;
        for (const auto &[left, right] : f.buttons) {
            const int x = left + 3;
            int top = f.row, bottom = f.row;
            while (top > 0 && !Near(p.At(x, top), kBlack)) top--;
            while (bottom + 1 < p.height && !Near(p.At(x, bottom), kBlack)) bottom++;
            Ink rows;
            for (int y = top + 1; y < bottom; y++) {
                std::string row;
                for (int c = left + 3; c < right - 3; c++) row += Near(p.At(c, y), kBlack) ? '#' : '.';
                rows.push_back(row);
            }
            out.push_back(Trimmed(rows));
        }
        return out;
    }
    // Mk+Q, File > Quit's key, typed over the window.
    void TypeQuit(Window w) {
        int x = 0, y = 0;
        RootPosition(w, &x, &y);
        const XWindowAttributes a = Attributes(w);
        MovePointer(x + a.width / 2, y + a.height - 40);
        PressKey(XK_Alt_L);
        TypeKey(XK_q);
        ReleaseKey(XK_Alt_L);
    }
    // Waits for the alert with two buttons.
    bool AlertShown(alertclick::Found *f) {
        return WaitFor(
            [&] {
                const Window alert = alertclick::FindAlertWindow(display());
                return alert && alertclick::ReadButtons(display(), alert, f) && f->buttons.size() == 2;
            },
            30000);
    }
};

// Charts.vi runs until it is stopped. Mk+Q asks whether to quit, in an
// alert whose buttons read "Quit" and "Cancel" in the application font.
// Cancel leaves the VI running; Quit aborts it and ends the program with
// status 0.
TEST_F(QuitAlert, ItsButtonsReadQuitAndCancel) {
    const Window w = StartVI(QB_CHARTS_VI, "Charts.vi");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(WaitShown(w, 20, 20)) << child_->Output();
    const Ink quit = TextInk("Quit"), cancel = TextInk("Cancel");
    ASSERT_FALSE(quit.empty()) << "no font " << kAppFont;
    ASSERT_FALSE(cancel.empty());

    TypeQuit(w);
    alertclick::Found f;
    ASSERT_TRUE(AlertShown(&f)) << child_->Output();
    std::vector<Ink> texts;
    EXPECT_TRUE(WaitFor([&] {
        texts = ButtonInk(f);
        return texts.size() == 2 && texts[0] == quit && texts[1] == cancel;
    })) << "button 1:\n" << (texts.size() > 0 ? Shown(texts[0]) : "") << "button 2:\n"
        << (texts.size() > 1 ? Shown(texts[1]) : "") << "\"Quit\":\n" << Shown(quit);

    ASSERT_TRUE(alertclick::AnswerAlert(display(), 2, 2, 30000, &f)) << child_->Output();
    const Picture before = Take(w);
    EXPECT_TRUE(WaitFor([&] { return DiffersIn(before, Take(w), Box{0, 0, before.width, before.height}); }))
        << "the VI runs on after Cancel";
    EXPECT_FALSE(child_->Exited());

    TypeQuit(w);
    ASSERT_TRUE(alertclick::AnswerAlert(display(), 2, 1, 30000, &f)) << child_->Output();
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

// ---- A graph cleared from its pop-up menu ----

constexpr uint32_t kLineBlue = 0x0000FF, kFillGreen = 0x00FF00, kGridGrey = 0x999999, kCover = 0xFF00FF;

// SineWave.vi: a sine as a blue line with red markers over a green fill in a
// graph whose plot area is panel rect 30..210 x 60..300 with a grey grid;
// its run ends once it has drawn it.
class ClearedGraph : public PanelPictureTest {
protected:
    // The pixels of the plot area in colour, in the last picture.
    int InPlotArea(uint32_t colour) const {
        int n = 0;
        for (int v = 31; v < 210; v++)
            for (int h = 61; h < 300; h++) n += Is(h, v, colour) ? 1 : 0;
        return n;
    }
    bool PlotShown() const { return InPlotArea(kLineBlue) + InPlotArea(kRed) + InPlotArea(kFillGreen) > 0; }
    bool Shows(Window w, const std::function<bool()> &done) { return Pictures(w, &picture_, done); }
    Window w_ = 0;
};

// The graph's pop-up menu shows its items' texts: the six every control
// has, then Show, Clear Graph, AutoScale X, AutoScale Y and Smooth Updates.
// Clear Graph chosen, the plot area shows the grid alone, also where the
// menu lay once it has closed, and still once the window has been drawn
// over and exposed.
TEST_P(ClearedGraph, StaysClearAfterTheMenuAndAnExpose) {
    w_ = StartVI(QB_SINEWAVE_VI, "SineWave.vi", GetParam().screen, GetParam().spec);
    ASSERT_NE(w_, 0u);
    ASSERT_TRUE(Shows(w_, [&] {
        origin_ = PanelOrigin(picture_);
        return InPlotArea(kFillGreen) > 1000 && InPlotArea(kRed) > 100;
    })) << child_->Output();
    int x = 0, y = 0;
    RootPosition(w_, &x, &y);
    x += origin_.x, y += origin_.y;
    MovePointer(x + 180, y + 120);
    PressButton(3);
    {
        struct Release {
            std::function<void()> release;
            ~Release() { release(); }
        } held{[this] { ReleaseButton(3); }};
        const Window menu = OpenedMenu();
        ASSERT_NE(menu, 0u) << "no pop-up menu";
        Picture m;
        EXPECT_TRUE(WaitFor([&] { return MenuLines(m = Take(menu), 1, m.width - 1).size() == 11; }))
            << MenuLines(m, 1, m.width - 1).size() << " lines with text";
        int mx = 0, my = 0;
        ASSERT_TRUE(MenuLineAt(menu, 8, &mx, &my));
        MovePointer(mx, my);
    }
    ASSERT_TRUE(WaitFor([&] { return MenuWindows(display()).empty(); })) << "the menu stays open";
    // Where the menu lay, its black texts and frame go once the graph is
    // drawn there again (the plot area holds no black inside its frame),
    // and the plot goes with the value.
    EXPECT_TRUE(Shows(w_, [&] { return InPlotArea(kBlack) == 0 && InPlotArea(kGridGrey) > 500 && !PlotShown(); }))
        << "the plot stays";

    // The graph drawn over, then exposed, as a window that covered it
    // leaves it on a server that keeps no contents of covered windows: the
    // program draws it again.
    const GC gc = XCreateGC(display(), w_, 0, nullptr);
    XSetForeground(display(), gc, kCover);
    XFillRectangle(display(), w_, gc, origin_.x + 40, origin_.y + 20, 300, 220);
    XFreeGC(display(), gc);
    XSync(display(), False);
    EXPECT_TRUE(Shows(w_, [&] { return InPlotArea(kCover) > 10000; })) << "drawn over";
    XClearArea(display(), w_, origin_.x + 40, origin_.y + 20, 300, 220, True);
    XSync(display(), False);
    EXPECT_TRUE(Shows(w_, [&] { return InPlotArea(kCover) == 0 && InPlotArea(kGridGrey) > 500 && !PlotShown(); }))
        << "the old plot came back";

    wmclose::SendDeleteWindow(display(), w_);
    EXPECT_TRUE(EndsWithStatus0()) << child_->Output();
}

INSTANTIATE_TEST_SUITE_P(Screens, ClearedGraph, ::testing::Values(ScreenCase{0, kScreen24}), ScreenName);

}  // namespace
