// The fake font server behind FontFake: name patterns matched as the X server
// matches them ("*" and "?", ignoring case), fonts loaded as XFontStruct
// records of the fake's own, widths summed from the given metrics.
#include "tests/windows/fontfake.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "windows/wstartup.h"

#include <X11/Xatom.h>

namespace {

// The one live fake, set by the constructor and cleared by the destructor. The replacement
// functions carry no context argument, so they reach the font list, the counters and the saved
// originals through it, and they use it without a null check: they may run only while a FontFake
// exists.
FontFake *gFake;

// A loaded font: the X record first, so that the record's address is the
// loaded font's.
struct FakeLoaded {
    XFontStruct fs;
    // Index into gFake->fonts(), from which the font's family is looked up later.
    int spec;
    // Advance of every byte value, so a uint8 index never needs a bounds check.
    int widths[256];
};
// What the fake has handed out and not yet got back. Membership decides whether a call is answered
// here or passed on to the saved original, so a real font or list can be used beside the fake
// ones.
std::set<const XFontStruct *> gLoaded;
std::set<char **> gLists;

// The atoms the fake hands out for FAMILY_NAME values: one per font of the
// list, far above any atom a server makes.
constexpr Atom kFamilyAtomBase = 0x3f000000;

// The stand-in display while no real one is open: zeroed memory of a
// display record's size, so that nothing reads beyond it.
alignas(std::max_align_t) unsigned char gFakeDisplay[sizeof(*_XPrivDisplay(nullptr))];
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
// Set only by a fake that supplies its own display; with a real display open it keeps the value it
// had.
int gFakeDpi = 75;

// Anchored at both ends: the whole name has to match, not a part of it. Each "*" recurses on every
// remaining suffix of the name, so "a*c" against "abc" tries "bc", then "c", and succeeds there.
bool MatchPattern(const char *p, const char *s) {
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            for (; *s; ++s)
                if (MatchPattern(p + 1, s)) return true;
            // The name is used up here, and what follows the "*" is a character or "?", which
            // needs something to match, so this gives false.
            return MatchPattern(p + 1, s);
        }
        // Tested before the comparison so that "?" cannot match the terminator and run past the
        // end.
        if (!*s) return false;
        if (*p != '?' && tolower(uint8(*p)) != tolower(uint8(*s))) return false;
    }
    return !*s;
}

// The fields of an X font name: the text before the first "-", then each
// field; a full name has 15 (the first empty).
std::vector<std::string> Fields(const std::string &name) {
    // Starts with one field, so the last element exists before the first character is read. "-a-b"
    // gives "", "a", "b", and "fixed" gives one field.
    std::vector<std::string> out(1);
    for (char c : name) {
        if (c == '-') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

bool IsScalable(const FakeFontSpec &spec) {
    std::vector<std::string> f = Fields(spec.name);
    // The size test comes first because short aliases such as "fixed" have no field 7. Fields 7 to
    // 10 are the pixel size, point size and two resolutions; all zero marks an outline that can be
    // loaded at any size.
    return f.size() == 15 && f[7] == "0" && f[8] == "0" && f[9] == "0" && f[10] == "0";
}

// A wildcard, an empty field or more than six digits gives the fallback; the length limit keeps
// atoi within an int.
int Number(const std::string &field, int otherwise) {
    if (field.empty() || field.size() > 6) return otherwise;
    for (char c : field)
        if (!isdigit(uint8(c))) return otherwise;
    return atoi(field.c_str());
}

// The pixel size a load of a scalable font asks for: its pixel-size field,
// else its point size at its vertical resolution (the screen's when it gives
// none); 12 when it names neither.
int ScalablePixels(const std::vector<std::string> &want) {
    // The fields are indexed unchecked: the caller has already had ScalableMatches confirm that
    // there are 15.
    int pixels = Number(want[7], 0);
    if (pixels > 0) return pixels;
    int points = Number(want[8], 0);
    int res = Number(want[10], gFakeDpi);
    // Point sizes are in tenths, 720 to the inch, and 360 rounds to nearest: 120 at 100 dpi gives
    // 12360 / 720 = 17 pixels.
    if (points > 0 && res > 0) return std::max(1, (points * res + 360) / 720);
    return 12;
}

// Whether a load of want may give the scalable spec: every field but the
// sizes and the average width matches.
bool ScalableMatches(const FakeFontSpec &spec, const std::string &want) {
    // The spec must already have passed IsScalable, since its fields are indexed up to 14 without
    // a check. The wanted fields are the patterns, compared one by one, so a "*" cannot stand for
    // several fields here.
    std::vector<std::string> f = Fields(spec.name), w = Fields(want);
    if (w.size() != 15) return false;
    for (int i : {1, 2, 3, 4, 5, 6, 11, 13, 14})
        if (!MatchPattern(w[i].c_str(), f[i].c_str())) return false;
    return true;
}

bool EqualNoCase(const std::string &a, const std::string &b) {
    // The length test also keeps std::equal from reading past the end of b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return tolower(uint8(x)) == tolower(uint8(y)); });
}

// Builds a record that the fake owns until FakeFreeFont or the destructor frees it. A pixels value
// of 0 leaves the metrics as given; a width of 6 loaded at 24 pixels becomes (6 * 24 + 6) / 12 =
// 12.
XFontStruct *NewLoaded(const FakeFontSpec &spec, int index, int pixels) {
    auto *font = static_cast<FakeLoaded *>(calloc(1, sizeof(FakeLoaded)));
    if (!font) return nullptr;
    // A scalable font's metrics are given at 12 pixels.
    auto scale = [&](int v) { return pixels > 0 ? (v * pixels + 6) / 12 : v; };
    font->spec = index;
    for (int &w : font->widths) w = scale(spec.width);
    // Applied after the default fill so that listed characters override it; for a repeated
    // character the last entry wins.
    for (auto [c, w] : spec.widths) font->widths[c] = scale(w);
    XFontStruct &fs = font->fs;
    // The id follows the spec, not the load: two loads of one font share it.
    fs.fid = Font(0x3e000000 + index);
    fs.min_char_or_byte2 = 0;
    fs.max_char_or_byte2 = 255;
    fs.ascent = scale(spec.ascent);
    fs.descent = scale(spec.descent);
    int lo = *std::min_element(std::begin(font->widths), std::end(font->widths));
    int hi = *std::max_element(std::begin(font->widths), std::end(font->widths));
    fs.min_bounds.width = short(lo);
    fs.max_bounds.width = short(hi);
    fs.max_bounds.ascent = short(fs.ascent);
    fs.max_bounds.descent = short(fs.descent);
    // From here on the other functions recognise the record as the fake's.
    gLoaded.insert(&fs);
    ++gFake->liveFonts_;
    return &fs;
}

char **FakeListFonts(Display *, const char *pattern, int maxnames, int *count) {
    ++gFake->listCalls_;
    gFake->lastListMax_ = maxnames;
    std::vector<const std::string *> names;
    // Names come out in list order and stop at maxnames; a null pattern matches nothing.
    for (const FakeFontSpec &spec : gFake->fonts())
        if (int(names.size()) < maxnames && pattern && MatchPattern(pattern, spec.name.c_str()))
            names.push_back(&spec.name);
    if (count) *count = int(names.size());
    if (names.empty()) return nullptr;
    // The extra zeroed slot is the null end mark that the freeing loops run to.
    auto **list = static_cast<char **>(calloc(names.size() + 1, sizeof(char *)));
    if (!list) {
        if (count) *count = 0;
        return nullptr;
    }
    for (size_t i = 0; i < names.size(); ++i) list[i] = strdup(names[i]->c_str());
    gLists.insert(list);
    ++gFake->liveLists_;
    return list;
}

int FakeFreeFontNames(char **list) {
    // The erase both tests for ownership and drops the entry, so a list is freed here once.
    if (!gLists.erase(list)) return gFake->before_.XFreeFontNames(list);
    for (char **p = list; *p; ++p) free(*p);
    free(list);
    --gFake->liveLists_;
    return 1;
}

XFontStruct *FakeLoadQueryFont(Display *, const char *name) {
    ++gFake->loadCalls_;
    std::string want = name ? name : "";
    // Recorded before any failure is decided, so refused and unmatched loads are counted and
    // listed too; a null name is kept as "".
    gFake->loadedNames_.push_back(want);
    if (!name || gFake->LoadFails(want)) return nullptr;
    const std::vector<FakeFontSpec> &fonts = gFake->fonts();
    // Names as listed come first, and the earliest match wins. A scalable font matched this way,
    // by its zeros or by wildcards, loads at 12 pixels, which leaves its metrics unchanged.
    for (size_t i = 0; i < fonts.size(); ++i)
        if (MatchPattern(name, fonts[i].name.c_str()))
            return NewLoaded(fonts[i], int(i), IsScalable(fonts[i]) ? 12 : 0);
    // Reached when a definite size keeps a scalable name from matching its zeros. Asking for
    // charter with pixel size 24 fails above, matches here and gets doubled metrics.
    for (size_t i = 0; i < fonts.size(); ++i)
        if (IsScalable(fonts[i]) && ScalableMatches(fonts[i], want))
            return NewLoaded(fonts[i], int(i), ScalablePixels(Fields(want)));
    return nullptr;
}

int FakeFreeFont(Display *display, XFontStruct *fs) {
    if (!gLoaded.erase(fs)) return gFake->before_.XFreeFont(display, fs);
    // The cast is valid because the X record is the first member of the allocation.
    free(reinterpret_cast<FakeLoaded *>(fs));
    --gFake->liveFonts_;
    return 1;
}

int FakeTextWidth(XFontStruct *fs, const char *text, int count) {
    if (!gLoaded.count(fs)) return gFake->before_.XTextWidth(fs, text, count);
    ++gFake->textWidthCalls_;
    const auto *font = reinterpret_cast<const FakeLoaded *>(fs);
    int width = 0;
    for (int i = 0; i < count; ++i) width += font->widths[uint8(text[i])];
    return width;
}

Bool FakeGetFontProperty(XFontStruct *fs, Atom atom, unsigned long *value) {
    if (!gLoaded.count(fs)) return gFake->before_.XGetFontProperty(fs, atom, value);
    const auto *font = reinterpret_cast<const FakeLoaded *>(fs);
    // FAMILY_NAME is the only property a fake font has, and one with an empty family reports none
    // at all.
    if (atom != XA_FAMILY_NAME || gFake->fonts()[size_t(font->spec)].family.empty()) return False;
    if (value) *value = kFamilyAtomBase + unsigned(font->spec);
    return True;
}

char *FakeGetAtomName(Display *display, Atom atom) {
    const std::vector<FakeFontSpec> &fonts = gFake->fonts();
    // The fake's own atoms are answered first, whichever display is given. The name is a copy
    // because the caller of XGetAtomName frees it.
    if (atom >= kFamilyAtomBase && atom < kFamilyAtomBase + fonts.size())
        return strdup(fonts[atom - kFamilyAtomBase].family.c_str());
    if (display == reinterpret_cast<Display *>(gFakeDisplay)) return nullptr;
    return gFake->before_.XGetAtomName(display, atom);
}

// The stand-in display has no server behind it: nothing to send or wait
// for, and no window to give a cursor (the busy cursor of a slow load comes
// here).
int FakeFlush(Display *display) {
    return display == reinterpret_cast<Display *>(gFakeDisplay) ? 1 : gFake->before_.XFlush(display);
}
int FakeSync(Display *display, Bool discard) {
    return display == reinterpret_cast<Display *>(gFakeDisplay) ? 1 : gFake->before_.XSync(display, discard);
}
int FakeDefineCursor(Display *display, Window window, Cursor cursor) {
    return display == reinterpret_cast<Display *>(gFakeDisplay) ? 1
                                                                  : gFake->before_.XDefineCursor(display, window, cursor);
}

int FakeDefaultScreen(Display *) { return 0; }
int FakeDisplayWidth(Display *, int) { return kScreenWidth; }
int FakeDisplayHeight(Display *, int) { return kScreenHeight; }
// Millimetres from pixels at 25.4 to the inch, kept in integers and rounded: 1280 pixels at 75 dpi
// give 325495 / 750 = 433.
int FakeDisplayWidthMM(Display *, int) { return (kScreenWidth * 254 + gFakeDpi * 5) / (gFakeDpi * 10); }
int FakeDisplayHeightMM(Display *, int) { return (kScreenHeight * 254 + gFakeDpi * 5) / (gFakeDpi * 10); }

} // namespace

FontFake::FontFake(std::vector<FakeFontSpec> fonts, int dpi) : fonts_(std::move(fonts)) {
    if (gFake) abort();   // one fake at a time
    gFake = this;
    // Saved before the first replacement, since the fakes fall back on these entries and the
    // destructor restores from them.
    before_ = gXDoor;
    gXDoor.XListFonts = FakeListFonts;
    gXDoor.XFreeFontNames = FakeFreeFontNames;
    gXDoor.XLoadQueryFont = FakeLoadQueryFont;
    gXDoor.XFreeFont = FakeFreeFont;
    gXDoor.XTextWidth = FakeTextWidth;
    gXDoor.XGetFontProperty = FakeGetFontProperty;
    gXDoor.XGetAtomName = FakeGetAtomName;
    // With a real display open only the font calls and atom names are replaced; its screen size
    // and requests stay real.
    if (!gDisplay) {
        ownsDisplay_ = true;
        gFakeDpi = dpi > 0 ? dpi : 75;
        gDisplay = reinterpret_cast<Display *>(gFakeDisplay);
        gXDoor.XDefaultScreen = FakeDefaultScreen;
        gXDoor.XDisplayWidth = FakeDisplayWidth;
        gXDoor.XDisplayHeight = FakeDisplayHeight;
        gXDoor.XDisplayWidthMM = FakeDisplayWidthMM;
        gXDoor.XDisplayHeightMM = FakeDisplayHeightMM;
        gXDoor.XFlush = FakeFlush;
        gXDoor.XSync = FakeSync;
        gXDoor.XDefineCursor = FakeDefineCursor;
        XForgetScreenDPI();
    }
}

FontFake::~FontFake() {
    // Frees whatever was not given back, so no font or list obtained from the fake may be used
    // after this.
    for (const XFontStruct *fs : gLoaded) free(const_cast<FakeLoaded *>(reinterpret_cast<const FakeLoaded *>(fs)));
    gLoaded.clear();
    for (char **list : gLists) {
        for (char **p = list; *p; ++p) free(*p);
        free(list);
    }
    gLists.clear();
    // Puts back just the entries the constructor replaced, leaving the rest of the table as it is
    // now.
    gXDoor.XListFonts = before_.XListFonts;
    gXDoor.XFreeFontNames = before_.XFreeFontNames;
    gXDoor.XLoadQueryFont = before_.XLoadQueryFont;
    gXDoor.XFreeFont = before_.XFreeFont;
    gXDoor.XTextWidth = before_.XTextWidth;
    gXDoor.XGetFontProperty = before_.XGetFontProperty;
    gXDoor.XGetAtomName = before_.XGetAtomName;
    if (ownsDisplay_) {
        gXDoor.XDefaultScreen = before_.XDefaultScreen;
        gXDoor.XDisplayWidth = before_.XDisplayWidth;
        gXDoor.XDisplayHeight = before_.XDisplayHeight;
        gXDoor.XDisplayWidthMM = before_.XDisplayWidthMM;
        gXDoor.XDisplayHeightMM = before_.XDisplayHeightMM;
        gXDoor.XFlush = before_.XFlush;
        gXDoor.XSync = before_.XSync;
        gXDoor.XDefineCursor = before_.XDefineCursor;
        // A display opened in the meantime is left alone.
        if (gDisplay == reinterpret_cast<Display *>(gFakeDisplay)) gDisplay = nullptr;
        XForgetScreenDPI();
    }
    // Cleared last; until then another FontFake would abort.
    gFake = nullptr;
}

FontFake *FontFake::Current() { return gFake; }

bool FontFake::LoadFails(const std::string &name) const {
    if (failAll_) return true;
    // Entries are compared as whole names, not patterns: "*" in the list refuses only a load of
    // "*" itself.
    for (const std::string &f : failLoads_)
        if (EqualNoCase(f, name)) return true;
    return false;
}

namespace {

// A font of the given name, family and pixel height, with its ascent and
// descent taken from that height; the caller sets its widths.
FakeFontSpec FakeFontOfHeight(const std::string &name, int pixels, const std::string &family) {
    FakeFontSpec spec;
    spec.name = name;
    // Four fifths of the height, rounded. At 12 pixels the ascent is 10 and the descent 3, so a
    // line is one pixel taller than the nominal size.
    spec.ascent = (pixels * 4 + 2) / 5;
    spec.descent = std::max(1, pixels - spec.ascent + 1);
    spec.family = family;
    return spec;
}

}  // namespace

FakeFontSpec FakeProportionalFont(const std::string &name, int pixels, const std::string &family) {
    FakeFontSpec spec = FakeFontOfHeight(name, pixels, family);
    spec.width = std::max(1, pixels / 2);
    // At 12 pixels: 3 for narrow characters, 11 for wide ones, 8 for other capitals, 4 for the
    // space and 6 for the rest.
    int narrow = std::max(1, pixels / 4), wide = std::max(2, pixels - 1);
    for (unsigned char c : std::string("ijl.,:;!'|I")) spec.widths.emplace_back(c, narrow);
    for (unsigned char c : std::string("mwMW@")) spec.widths.emplace_back(c, wide);
    // I, M and W already have entries; adding them again would override those, as the later one
    // wins.
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        if (c != 'I' && c != 'M' && c != 'W') spec.widths.emplace_back(c, std::max(2, pixels * 2 / 3));
    spec.widths.emplace_back(' ', std::max(1, pixels / 3));
    return spec;
}

FakeFontSpec FakeMonospacedFont(const std::string &name, int pixels, const std::string &family) {
    FakeFontSpec spec = FakeFontOfHeight(name, pixels, family);
    // No per-character entries, so all 256 widths are equal: 7 at 12 pixels, 8 at 13.
    spec.width = std::max(1, (pixels * 3 + 2) / 5);
    return spec;
}

namespace {
// The pixel sizes of the bitmap fonts made for 75 and 100 dpi.
int PixelsAt(int points, int res) {
    // Any resolution but 75 counts as 100, and any size not listed as 24 points.
    switch (points) {
    case 8: return res == 75 ? 8 : 11;
    case 10: return res == 75 ? 10 : 14;
    case 12: return res == 75 ? 12 : 17;
    case 14: return res == 75 ? 14 : 20;
    case 18: return res == 75 ? 18 : 25;
    default: return res == 75 ? 24 : 34;
    }
}
} // namespace

std::vector<FakeFontSpec> FakeHarnessFonts() {
    std::vector<FakeFontSpec> out;
    const int points[] = {8, 10, 12, 14, 18, 24};
    char name[160];
    // The nesting order matters, since a wildcard load takes the first match: 75 dpi comes before
    // 100, and iso8859-1 before iso10646-1.
    for (int res : {75, 100})
        for (const char *family : {"helvetica", "courier"})
            for (const char *weight : {"medium", "bold"})
                for (const char *slant : {"r", "o"})
                    for (int pt : points)
                        for (const char *charset : {"iso8859-1", "iso10646-1"}) {
                            if (res == 100 && strcmp(charset, "iso8859-1") != 0) continue;
                            int pixels = PixelsAt(pt, res);
                            bool mono = family[0] == 'c';
                            snprintf(name, sizeof name, "-adobe-%s-%s-%s-normal--%d-%d-%d-%d-%c-%d-%s", family,
                                     weight, slant, pixels, pt * 10, res, res, mono ? 'm' : 'p',
                                     pixels * 5, charset);
                            std::string fam = mono ? "Courier" : "Helvetica";
                            out.push_back(mono ? FakeMonospacedFont(name, pixels, fam)
                                               : FakeProportionalFont(name, pixels, fam));
                        }
    // The zeros make these two scalable; their metrics are made for 12 pixels because NewLoaded
    // scales from that size.
    out.push_back(FakeProportionalFont("-bitstream-charter-medium-r-normal--0-0-0-0-p-0-iso8859-1", 12,
                                       "Charter"));
    out.push_back(FakeProportionalFont("-bitstream-charter-bold-r-normal--0-0-0-0-p-0-iso8859-1", 12,
                                       "Charter"));
    out.push_back(FakeMonospacedFont("-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1", 13,
                                     "Fixed"));
    // A bare alias without fields, which a load of plain "fixed" matches exactly.
    out.push_back(FakeMonospacedFont("fixed", 13, "Fixed"));
    return out;
}
