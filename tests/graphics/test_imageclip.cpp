// X window dumps of pixmap images on the screens of the test server: the
// header of 1-bit, TrueColor and PseudoColor dumps in both pixel formats,
// their colour entries, and pixels read back by a small dump reader of the
// test's own that equal what XGetImage reads from the pixmap; and the
// refusals: images of other kinds, other formats, a failed write, no
// top-level window.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphics/image.h"
#include "graphics/imageclip.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "tests/platform/platformtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "graphics/colormap.h"

QB_PLATFORM_TESTS(files);

namespace {

// A new empty file in a fresh temporary folder, open for writing; its bytes
// are read back by name. Closed and removed with the scope.
class DumpFile {
public:
    DumpFile() {
        char dir[] = "/tmp/qbdumpXXXXXX";
        EXPECT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        name_ = dir_ + "/page.xwd";
        if (FILE *f = fopen(name_.c_str(), "wb")) fclose(f);
        PathGuard p(name_);
        EXPECT_EQ(FMOpen(&file_, p, openReadWrite, denyNeither), mgNoErr);
    }
    ~DumpFile() {
        if (file_) FMClose(file_);
        unlink(name_.c_str());
        rmdir(dir_.c_str());
    }
    DumpFile(const DumpFile &) = delete;
    DumpFile &operator=(const DumpFile &) = delete;
    File file() const { return file_; }
    std::vector<uint8_t> Bytes() const {
        std::ifstream in(name_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string dir_, name_;
    File file_ = nullptr;
};

// ---- A dump reader of the test's own ----

uint32_t BE32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t BE16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

struct DumpColour {
    uint32_t pixel;
    uint16_t red, green, blue;
    uint8_t flags, pad;
    bool operator==(const DumpColour &) const = default;
};

// A dump as read: its 25 header words, its colours and its pixel data.
struct ReadDump {
    std::vector<uint32_t> header;
    std::vector<DumpColour> colours;
    std::vector<uint8_t> data;

    // Fails when the bytes are too short for the header and colours.
    static ::testing::AssertionResult Parse(const std::vector<uint8_t> &bytes, ReadDump *out) {
        if (bytes.size() < 100) return ::testing::AssertionFailure() << bytes.size() << " bytes: no header";
        for (int i = 0; i < 25; i++) out->header.push_back(BE32(bytes.data() + 4 * i));
        const size_t count = out->header[19];
        if (bytes.size() < 100 + 12 * count) return ::testing::AssertionFailure() << "too short for the colours";
        for (size_t i = 0; i < count; i++) {
            const uint8_t *p = bytes.data() + 100 + 12 * i;
            out->colours.push_back(DumpColour{BE32(p), BE16(p + 4), BE16(p + 6), BE16(p + 8), p[10], p[11]});
        }
        out->data.assign(bytes.begin() + long(100 + 12 * count), bytes.end());
        return ::testing::AssertionSuccess();
    }
    // The pixel data as an X image described by the header (it points into
    // data, so it lives as long as this record).
    XImage Image() {
        XImage image{};
        image.width = int(header[4]);
        image.height = int(header[5]);
        image.xoffset = int(header[6]);
        image.format = int(header[2]);
        image.data = reinterpret_cast<char *>(data.data());
        image.byte_order = int(header[7]);
        image.bitmap_unit = int(header[8]);
        image.bitmap_bit_order = int(header[9]);
        image.bitmap_pad = int(header[10]);
        image.depth = int(header[3]);
        image.bytes_per_line = int(header[12]);
        image.bits_per_pixel = int(header[11]);
        image.red_mask = header[14];
        image.green_mask = header[15];
        image.blue_mask = header[16];
        XInitImage(&image);
        return image;
    }
};

// ---- The cases ----

struct DumpCase {
    const char *name;
    XPortScreen screen;
    int32 depth;   // of the pixmap: 1, or 0 for the screen's
    int32 format;  // 1 XY, 2 Z
};
const DumpCase kDumpCases[] = {
    {"bits1_z", kXPortScreens[0], 1, ZPixmap},   {"bits1_xy", kXPortScreens[0], 1, XYPixmap},
    {"bits1_on8_z", kXPortScreens[2], 1, ZPixmap},
    {"bits24_z", kXPortScreens[0], 0, ZPixmap},  {"bits24_xy", kXPortScreens[0], 0, XYPixmap},
    {"bits8_z", kXPortScreens[2], 0, ZPixmap},   {"bits8_xy", kXPortScreens[2], 0, XYPixmap},
};
void PrintTo(const DumpCase &c, std::ostream *os) { *os << c.name; }

// The top-level window the image manager asks for.
unsigned long gTopWindow = 0;

// A drawing port on the case's screen, with a top-level window in the
// program's colormap registered as the image manager's, and a 200 x 100
// pixmap image drawn in stripes of colours (or bits).
class Dump : public XPortTest {
protected:
    ::testing::AssertionResult StartDump(const XPortScreen &screen, int32 depth) {
        ::testing::AssertionResult started = Start(screen);
        if (!started) return started;
        const int s = DefaultScreen(display());
        XSetWindowAttributes a{};
        a.colormap = gColormap;
        gTopWindow = XCreateWindow(display(), RootWindow(display(), s), 0, 0, 20, 20, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWColormap, &a);
        ImageHooks hooks{};
        hooks.topLevel = [] { return gTopWindow; };
        savedImageHooks_ = ISetImageHooks(hooks);
        hooked_ = true;
        const Rect r = {0, 0, 100, 200};
        if (ICreatePixmap(Handle(), &r, depth, &image_) != mgNoErr)
            return ::testing::AssertionFailure() << "no pixmap image";
        pixmap_ = IEntry(image_)->word[1];
        // Stripes of every tenth pixel value (1-bit: alternate bits), so that
        // each row and plane holds something.
        const int d = depth == 1 ? 1 : depth_;
        XGCValues v{};
        GC gc = XCreateGC(display(), pixmap_, 0, &v);
        for (int i = 0; i < 20; i++) {
            const unsigned long pixel = d == 1 ? unsigned(i & 1) : PixelOf(DColor(i * 0x0C1A27));
            XSetForeground(display(), gc, pixel);
            XFillRectangle(display(), pixmap_, gc, i * 10, i % 7, 10, unsigned(100 - i % 7));
        }
        XFreeGC(display(), gc);
        XSync(display(), False);
        return ::testing::AssertionSuccess();
    }
    void TearDown() override {
        if (image_) IRelease(image_);
        if (hooked_) IRestoreImageHooks(savedImageHooks_);
        if (gTopWindow) XDestroyWindow(display(), gTopWindow);
        gTopWindow = 0;
        XPortTest::TearDown();
    }

    ImageID image_ = 0;
    unsigned long pixmap_ = 0;
    ImageHooks savedImageHooks_{};
    bool hooked_ = false;
};

class Dumps : public Dump, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(Dumps, HeaderColoursAndPixelsAreThoseOfThePixmap) {
    const DumpCase &c = GetParam();
    ASSERT_TRUE(StartDump(c.screen, c.depth));
    DumpFile file;
    ASSERT_EQ(IDumpImage(image_, file.file(), c.format), mgNoErr);
    ReadDump dump;
    ASSERT_TRUE(ReadDump::Parse(file.Bytes(), &dump));

    // What the server reads of the pixmap in the same format.
    XImage *direct = XGetImage(display(), pixmap_, 0, 0, 200, 100, AllPlanes, c.format);
    ASSERT_NE(direct, nullptr);
    const bool oneBit = c.depth == 1;
    const uint32_t depth = oneBit ? 1 : uint32_t(c.screen.spec.depth);
    const std::vector<uint32_t> common = {100, 7, uint32_t(c.format), depth, 200, 100};
    EXPECT_EQ(std::vector<uint32_t>(dump.header.begin(), dump.header.begin() + 6), common);
    const std::vector<uint32_t> layout = {uint32_t(direct->xoffset),        uint32_t(direct->byte_order),
                                          uint32_t(direct->bitmap_unit),    uint32_t(direct->bitmap_bit_order),
                                          uint32_t(direct->bitmap_pad),     uint32_t(direct->bits_per_pixel),
                                          uint32_t(direct->bytes_per_line)};
    EXPECT_EQ(std::vector<uint32_t>(dump.header.begin() + 6, dump.header.begin() + 13), layout);
    // The window: the pixmap's size at (0, 0) without border.
    EXPECT_EQ(std::vector<uint32_t>(dump.header.begin() + 20, dump.header.end()),
              (std::vector<uint32_t>{200, 100, 0, 0, 0}));

    // Visual class, masks, bits per RGB, colormap entries, colour count.
    const Visual *visual = DefaultVisual(display(), DefaultScreen(display()));
    const std::vector<uint32_t> visualWords(dump.header.begin() + 13, dump.header.begin() + 20);
    std::vector<DumpColour> colours;
    if (oneBit) {
        EXPECT_EQ(visualWords, (std::vector<uint32_t>{0, 0, 0, 0, 1, 2, 2}));
        // The entry of the pixel that white is drawn with is white: 1 on a
        // TrueColor screen (the low bit of its white pixel).
        const uint16_t w0 = (PixelOf(DColor(0xFFFFFF)) & 1) ? 0 : 0xFFFF, w1 = w0 ? 0 : 0xFFFF;
        colours = {{0, w0, w0, w0, 7, 0}, {1, w1, w1, w1, 7, 0}};
        if (c.screen.spec.visualClass == TrueColor) EXPECT_EQ(w1, 0xFFFF);
    } else if (c.screen.spec.visualClass == TrueColor) {
        EXPECT_EQ(visualWords,
                  (std::vector<uint32_t>{TrueColor, 0xff0000, 0xff00, 0xff, uint32_t(visual->bits_per_rgb), 256, 0}));
    } else {
        EXPECT_EQ(visualWords,
                  (std::vector<uint32_t>{PseudoColor, 0, 0, 0, uint32_t(visual->bits_per_rgb), 256, 256}));
        std::vector<XColor> query(256);
        for (int i = 0; i < 256; i++) query[size_t(i)].pixel = unsigned(i);
        XQueryColors(display(), gColormap, query.data(), 256);
        for (const XColor &q : query)
            colours.push_back(DumpColour{uint32_t(q.pixel), q.red, q.green, q.blue, 7, 0});
    }
    EXPECT_EQ(dump.colours, colours);

    // The pixel data: bytes per line x height, once per plane in XY.
    const size_t planes = c.format == XYPixmap ? depth : 1;
    ASSERT_EQ(dump.data.size(), size_t(direct->bytes_per_line) * 100 * planes);
    XImage read = dump.Image();
    int differing = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++) differing += XGetPixel(&read, x, y) != XGetPixel(direct, x, y);
    EXPECT_EQ(differing, 0);
    XDestroyImage(direct);
}

INSTANTIATE_TEST_SUITE_P(Screens, Dumps, ::testing::ValuesIn(kDumpCases),
                         [](const ::testing::TestParamInfo<DumpCase> &info) { return std::string(info.param.name); });

TEST_F(Dump, OnlyPixmapsInTheTwoFormatsAreDumped) {
    ASSERT_TRUE(StartDump(kXPortScreens[0], 0));
    DumpFile file;
    const Rect frame = {0, 0, 10, 10};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
    EXPECT_EQ(IDumpImage(picture, file.file(), ZPixmap), mgErrArg);
    IRelease(picture);
    EXPECT_EQ(IDumpImage(image_, file.file(), 0), mgErrArg);
    EXPECT_EQ(IDumpImage(image_, file.file(), 3), mgErrArg);
    EXPECT_TRUE(file.Bytes().empty());
}

TEST_F(Dump, AFailedWriteEndsTheDumpWithItsError) {
    ASSERT_TRUE(StartDump(kXPortScreens[2], 0));
    DumpFile file;
    // The colours' write fails: the header alone was written.
    FSysFailNth(2, ENOSPC, kSysWrite);
    EXPECT_EQ(IDumpImage(image_, file.file(), ZPixmap), mgErrFileIO);
    FSysDisarm();
    EXPECT_EQ(file.Bytes().size(), 100u);
}

TEST_F(Dump, WithoutTheTopLevelWindowNothingIsWritten) {
    ASSERT_TRUE(StartDump(kXPortScreens[0], 0));
    DumpFile file;
    // The server no longer knows the window ...
    XDestroyWindow(display(), gTopWindow);
    XSync(display(), False);
    MgErr err = mgNoErr;
    EXPECT_TRUE(AssertsIn("image2", [&] { err = IDumpImage(image_, file.file(), ZPixmap); }));
    EXPECT_EQ(err, mgErrGeneric);
    // ... nor is there one.
    gTopWindow = 0;
    EXPECT_TRUE(AssertsIn("image2", [&] { err = IDumpImage(image_, file.file(), ZPixmap); }));
    EXPECT_EQ(err, mgErrGeneric);
    EXPECT_TRUE(file.Bytes().empty());
}

}  // namespace
