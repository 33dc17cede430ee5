// Fixed font metrics for tests that run without an X server: a fake that takes
// over the X door's font calls (XListFonts, XFreeFontNames, XLoadQueryFont,
// XFreeFont, XTextWidth, XGetFontProperty, XGetAtomName) with a given list of
// font names and their metrics. The font list, the font manager and the text
// layout built on them are tested through it; on a real display it answers
// for its own fonts and hands everything else to the calls it replaced.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graphics/xdoor.h"

// One font of the fake server.
struct FakeFontSpec {
    // The full X font name that XListFonts lists. A name whose pixel-size,
    // point-size and resolution fields are all "0" is scalable: a load of a
    // name that matches it in every other field gives it at the size asked.
    std::string name;
    int ascent = 10;
    int descent = 3;
    // Pixel width of every character not listed in widths.
    int width = 6;
    std::vector<std::pair<unsigned char, int>> widths;
    // The text of the font's FAMILY_NAME property; empty: no such property.
    std::string family;
};

// A list shaped like the harness's server at 75 dpi: Adobe Helvetica and
// Courier bitmaps made for 75 and 100 dpi at 8, 10, 12, 14, 18 and 24 points
// (medium and bold, upright and oblique, iso8859-1 and iso10646-1), a
// scalable Bitstream Charter, and the "fixed" font. Helvetica is
// proportional, Courier monospaced; sizes scale the widths.
std::vector<FakeFontSpec> FakeHarnessFonts();
// The metrics a font of the harness list has at a pixel size.
FakeFontSpec FakeProportionalFont(const std::string &name, int pixels, const std::string &family);
FakeFontSpec FakeMonospacedFont(const std::string &name, int pixels, const std::string &family);

// While an object lives, the X door's font calls answer from its fonts. One
// at a time. With no display open it also stands in a display whose screen
// has the given resolution (XScreenDPI reports it), where flushes, syncs and
// cursors do nothing, and takes it away again.
class FontFake {
public:
    explicit FontFake(std::vector<FakeFontSpec> fonts, int dpi = 75);
    ~FontFake();
    FontFake(const FontFake &) = delete;
    FontFake &operator=(const FontFake &) = delete;

    // Loads of a name equal to this one (ignoring case) fail, as on a server
    // that lists a font it cannot open.
    void FailLoad(const std::string &name) { failLoads_.push_back(name); }
    // Every load fails, "fixed" included.
    void FailAllLoads(bool on) { failAll_ = on; }

    // Counts since the fake was installed.
    int listCalls() const { return listCalls_; }
    int lastListMaximum() const { return lastListMax_; }   // maxnames of the last XListFonts
    int loadCalls() const { return loadCalls_; }
    int textWidthCalls() const { return textWidthCalls_; }
    // Fonts loaded through the fake and not yet freed; name lists not yet freed.
    int liveFonts() const { return liveFonts_; }
    int liveNameLists() const { return liveLists_; }
    // The names asked of XLoadQueryFont, oldest first, failed ones included.
    const std::vector<std::string> &loadedNames() const { return loadedNames_; }

    // The fake answering now (null when none is installed).
    static FontFake *Current();

    // For the fake's own door entries.
    const std::vector<FakeFontSpec> &fonts() const { return fonts_; }
    bool LoadFails(const std::string &name) const;
    int listCalls_ = 0, lastListMax_ = 0, loadCalls_ = 0, textWidthCalls_ = 0;
    int liveFonts_ = 0, liveLists_ = 0;
    std::vector<std::string> loadedNames_;
    XDoorTable before_;

private:
    std::vector<FakeFontSpec> fonts_;
    std::vector<std::string> failLoads_;
    bool failAll_ = false;
    bool ownsDisplay_ = false;
};
