// Tests of the font list: reading X font name fields with bounds, building
// the sorted list from every name the server has, the best-match search and
// the family list, on the fake font server; and the list of the harness's own
// X server.
#include "windows/fontlist.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "tests/platform/platformtest.h"
#include "windows/wstartup.h"

#include "tests/graphics/xtest.h"
#include "tests/windows/fontfake.h"

namespace {

// Runs the font list against made-up font names, then against a real X server. Each test on
// made-up names makes a ListOn, which installs the fake server and builds the list from it. The
// test then looks at the entries, searches through Best, or asks for the families. Its destructor
// disposes of the list while the fake is still in place. The list and the kept family list are
// shared by the whole program, so a test must not rely on what another one built. The last test
// opens a display itself and compares the list with the server's own answer.
QB_PLATFORM_TESTS(complete);

// Returns the name found, or "" when nothing matches, so the tables below write a miss as an empty
// string. The check inside ties the two results together: the buffer must hold a name exactly when
// the call returns true, which means a failed search has to leave it empty too.
std::string Best(const char *name, int32 size, int32 style, int32 weight) {
    char out[512];
    bool found = FontListFindBest(name, size, style, weight, out, int32(sizeof out));
    EXPECT_EQ(found, out[0] != 0) << name;
    return out;
}

// Gives every font the same size and family arguments, so the tests that use it differ only in the
// X names. The order is kept, which lets a test hand the names over unsorted.
std::vector<FakeFontSpec> Named(const std::vector<std::string> &names) {
    std::vector<FakeFontSpec> fonts;
    for (const std::string &n : names) fonts.push_back(FakeProportionalFont(n, 12, "Family"));
    return fonts;
}

// A font list built from the fake server, disposed of at the end.
struct ListOn {
    // As a member it is constructed before the constructor's body builds the list, and destroyed
    // only after the destructor's body has disposed of it.
    FontFake fake;
    explicit ListOn(std::vector<FakeFontSpec> fonts, int dpi = 75) : fake(std::move(fonts), dpi) {
        EXPECT_EQ(FontListBuild(), mgNoErr);
    }
    ~ListOn() { FontListDispose(); }
};

// ---- Reading name fields ----

TEST(FontNameWords, KeywordsCompareWholeWordsIgnoringCase) {
    // A word here is the rest of the name from the start of a field, so a keyword counts only with
    // its closing "-". "bold-r" gives 1000, while "bold" ends too early and "boldface-" runs on,
    // and both give 0.
    struct Case {
        const char *word;
        int32 weight;
        bool italic;
    } cases[] = {
        {"bold-r", 1000, false},   {"Bold-", 1000, false},     {"demibold-", 1000, false},
        {"book-", 1000, false},    {"demi-", 0, false},        {"medium-", 0, false},
        {"black-", 0, false},      {"bold", 0, false},         {"boldface-", 0, false},
        {"i-normal", 0, true},     {"O-", 0, true},            {"r-", 0, false},
        {"ri-", 0, false},         {"", 0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(XFontWeightWord(c.word), c.weight) << c.word;
        EXPECT_EQ(XFontSlantIsItalic(c.word), c.italic) << c.word;
    }
    // A missing field may be passed as null and reads as no weight.
    EXPECT_EQ(XFontWeightWord(nullptr), 0);
}

// Sizes are in tenths of a point, converted to the screen's resolution: 120 made for 100 dpi
// becomes 120 * 100 / 75 = 160. Fields that cannot be read give -10, which the built list shows as
// size -1. The pinned value 327670 is ten times 32767, so the size in whole points still fits an
// int16. A name with all sizes and resolutions 0 counts as made for the screen, but one with a
// real size and resolution 0 does not.
TEST(FontNameRead, SizesAreReadWithBoundsAndScaledSafely) {
    struct Case {
        const char *name;
        int32 screen;
        bool hasFields, numbers;
        int32 tenths;
        bool atScreen;
    } cases[] = {
        {"-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1", 75, true, true, 120, true},
        // Made for 100 dpi: a 12-point font is 16 points at 75.
        {"-adobe-helvetica-medium-r-normal--17-120-100-100-p-88-iso8859-1", 75, true, true, 160, false},
        {"-bitstream-charter-medium-r-normal--0-0-0-0-p-0-iso8859-1", 75, true, true, 0, true},
        {"-misc-fixed-medium-r-normal--13-120-75-75-c-60", 75, true, true, 120, true},
        {"-a-b-c-d", 75, false, false, -10, false},
        {"fixed", 75, false, false, -10, false},
        {"-a-b-medium-r-normal--12-x-75-75-p-1-iso8859-1", 75, true, false, -10, false},
        // Ten digits could overflow an int32: not a number.
        {"-a-b-medium-r-normal--12-1200000000-75-75-p-1-c", 75, true, false, -10, false},
        // The largest numbers read: scaled in 64 bits and pinned.
        {"-a-b-medium-r-normal--12-999999999-999999999-999999999-p-1-c", 75, true, true, 327670, false},
        // A resolution of 0 in the name or on the screen is never divided by.
        {"-a-b-medium-r-normal--12-120-0-0-p-1-c", 75, true, true, 120, false},
        {"-a-b-medium-r-normal--17-120-100-100-p-1-c", 0, true, true, 120, false},
        {"-a-b-medium-r-normal--12-120-75-75", 75, true, true, 120, true},
        {"-a-b-medium-r-normal--12-120-75", 75, true, false, -10, false},
        {"-a-b-medium-r-normal--12-120-75-", 75, true, false, -10, false},
    };
    for (const Case &c : cases) {
        XFontNameFacts f;
        XFontNameRead(c.name, c.screen, &f);
        EXPECT_EQ(f.hasSizeFields, c.hasFields) << c.name;
        EXPECT_EQ(f.numbersRead, c.numbers) << c.name;
        EXPECT_EQ(f.pointTenths, c.tenths) << c.name;
        EXPECT_EQ(f.atScreenRes, c.atScreen) << c.name;
    }
    // Weight and slant come out of the same reading as the sizes.
    XFontNameFacts f;
    XFontNameRead("-adobe-times-bold-i-normal--12-120-75-75-p-1-c", 75, &f);
    EXPECT_EQ(f.weight, 1000);
    EXPECT_TRUE(f.italic);
}

// ---- Building the list ----

TEST(FontListBuild, AsksForEveryNameAndSortsWholeNamesIgnoringCase) {
    // Handed over out of order, in mixed case, and with one unreadable point size, to show that
    // sorting ignores case and that a name with bad numbers is still listed.
    ListOn list(Named({
        "-b&h-lucida-medium-r-normal-sans-12-120-75-75-p-71-iso8859-1",
        "-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1",
        "-Adobe-Helvetica-Bold-R-Normal--12-120-75-75-P-70-ISO8859-1",
        "-adobe-helvetica narrow-medium-r-normal--12-120-75-75-p-60-iso8859-1",
        "-adobe-helv-medium-r-normal--12-120-75-75-p-60-iso8859-1",
        "-adobe-helvetica-medium-o-normal--17-120-100-100-p-88-iso8859-1",
        "-bitstream-charter-bold-r-normal--0-0-0-0-p-0-iso8859-1",
        "-misc-fixed-medium-r-normal--13-x-75-75-c-60-iso8859-1",
    }));
    EXPECT_EQ(list.fake.lastListMaximum(), 65535);
    // The array of names the server returned must be freed by the time the build ends, so the
    // entries have to hold their own copies.
    EXPECT_EQ(list.fake.liveNameLists(), 0);
    ASSERT_EQ(FontListCount(), 8);
    // The flags add up: 1 for bold, 2 for slanted, 4 for made for the screen's resolution. A bold
    // font at 75 dpi is 1 + 4 = 5, and the slanted one made for 100 dpi is just 2. The order
    // follows the character codes: a space sorts before "-", and "-" before letters, so "helv-"
    // comes first, then "helvetica narrow-", then "helvetica-".
    struct Want {
        const char *name;
        const char *prefix;
        int16 size, flags;
    } want[] = {
        {"-adobe-helv-medium-r-normal--12-120-75-75-p-60-iso8859-1", "-adobe-helv-", 12, 4},
        {"-adobe-helvetica narrow-medium-r-normal--12-120-75-75-p-60-iso8859-1", "-adobe-helvetica narrow-", 12, 4},
        {"-Adobe-Helvetica-Bold-R-Normal--12-120-75-75-P-70-ISO8859-1", "-adobe-helvetica-", 12, 5},
        {"-adobe-helvetica-medium-o-normal--17-120-100-100-p-88-iso8859-1", "-adobe-helvetica-", 16, 2},
        {"-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1", "-adobe-helvetica-", 12, 4},
        {"-b&h-lucida-medium-r-normal-sans-12-120-75-75-p-71-iso8859-1", "-b&h-lucida-", 12, 4},
        {"-bitstream-charter-bold-r-normal--0-0-0-0-p-0-iso8859-1", "-bitstream-charter-", 0, 5},
        {"-misc-fixed-medium-r-normal--13-x-75-75-c-60-iso8859-1", "-misc-fixed-", -1, 0},
    };
    for (int32 i = 0; i < 8; ++i) {
        const FontListEntry *e = FontListAt(i);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(FontListEntryName(e), want[i].name) << i;
        // The prefix is in lower case even where the name keeps the server's spelling, as with
        // "-Adobe-Helvetica-".
        EXPECT_STREQ(e->prefix, want[i].prefix) << i;
        EXPECT_EQ(e->size, want[i].size) << want[i].name;
        EXPECT_EQ(e->flags, want[i].flags) << want[i].name;
        // The full name is stored straight after the prefix and its terminating zero:
        // "-adobe-helv-" has 12 characters, so its name begins at 13.
        EXPECT_EQ(e->nameOffset, int32(strlen(want[i].prefix)) + 1);
        // Prefix lengths vary, so an entry has to be padded for the next one to begin on a
        // multiple of 4.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 4, 0u);
    }
    // An index outside the list gives null at both ends.
    EXPECT_EQ(FontListAt(8), nullptr);
    EXPECT_EQ(FontListAt(-1), nullptr);
}

// A server with more fonts than the old limit of 1,000 names: the last one
// listed is found.
TEST(FontListBuild, TakesMoreThanAThousandNames) {
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i)
        names.push_back("-foundry" + std::to_string(i) + "-face-medium-r-normal--12-120-75-75-p-60-iso8859-1");
    ListOn list(Named(names));
    EXPECT_EQ(FontListCount(), 1500);
    // A name with no leading "-" is read as foundry and family. This one is in the middle of the
    // sorted list, since "foundry999" sorts after it.
    EXPECT_EQ(Best("foundry1499-face", 12, 0, 0), names[1499]);
}

TEST(FontListBuild, NoDisplayOrNoNamesGivesAnEmptyList) {
    // The first build below needs a program with no display open, or it would not test that case.
    ASSERT_EQ(gDisplay, nullptr);
    EXPECT_EQ(FontListBuild(), mgNoErr);
    EXPECT_EQ(FontListCount(), 0);
    ListOn list({});
    EXPECT_EQ(FontListCount(), 0);
    EXPECT_EQ(Best("*-helvetica", 12, 0, 0), "");
}

// ---- The best match ----

struct MatchCase {
    const char *name;
    // Style 2 asks for a slanted font. Weight 0 asks for medium, while 1 and 1000 both get bold in
    // the cases below.
    int32 size, style, weight;
    const char *want;
};

TEST(FontListMatch, HarnessFontsAt75Dpi) {
    ListOn list(FakeHarnessFonts());
    // Sizes must match exactly in whole points, with the fraction dropped: the 10-point font made
    // for 100 dpi is 133 tenths here, so it answers to 13. Nothing comes out at 11, and no nearby
    // size is offered instead.
    const MatchCase cases[] = {
        // Made for the screen first; the iso10646-1 twin sorts first.
        {"*-helvetica", 12, 0, 0, "-adobe-helvetica-medium-r-normal--12-120-75-75-p-60-iso10646-1"},
        // The 12-point font made for 100 dpi is listed as 16 points.
        {"*-helvetica", 16, 0, 0, "-adobe-helvetica-medium-r-normal--17-120-100-100-p-85-iso8859-1"},
        {"*-helvetica", 13, 0, 0, "-adobe-helvetica-medium-r-normal--14-100-100-100-p-70-iso8859-1"},
        {"*-helvetica", 11, 0, 0, ""},
        {"*-helvetica", 12, 0, 1000, "-adobe-helvetica-bold-r-normal--12-120-75-75-p-60-iso10646-1"},
        {"*-helvetica", 12, 2, 0, "-adobe-helvetica-medium-o-normal--12-120-75-75-p-60-iso10646-1"},
        {"*-helvetica", 12, 2, 1, "-adobe-helvetica-bold-o-normal--12-120-75-75-p-60-iso10646-1"},
        {"adobe-courier", 10, 0, 0, "-adobe-courier-medium-r-normal--10-100-75-75-m-50-iso10646-1"},
        {"*-Courier", 24, 0, 0, "-adobe-courier-medium-r-normal--24-240-75-75-m-120-iso10646-1"},
        // A word cut before its "-" is no keyword.
        {"-adobe-helvetica-bold", 14, 0, 0, "-adobe-helvetica-medium-r-normal--14-140-75-75-p-70-iso10646-1"},
        {"*-nosuch", 12, 0, 0, ""},
        {"nosuch-helvetica", 12, 0, 0, ""},
        // A scalable font gets the pattern's size and resolutions.
        {"*-charter", 14, 0, 0, "-bitstream-charter-medium-r-normal--*-140-75-75-p-0-iso8859-1"},
        {"*-charter", 14, 0, 1000, "-bitstream-charter-bold-r-normal--*-140-75-75-p-0-iso8859-1"},
        {"*-charter", 14, 2, 0, ""},
        // A "*" foundry and family: the whole list, first in sorted order.
        {"*-*", 12, 0, 0, "-adobe-courier-medium-r-normal--12-120-75-75-m-60-iso10646-1"},
        {"adobe-*", 18, 0, 1000, "-adobe-courier-bold-r-normal--18-180-75-75-m-90-iso10646-1"},
        // X name patterns: weight and slant from the name, size from the call.
        {"-*-courier-bold-o-*-*-*-*-*-*-*-*-*-*", 12, 0, 0,
         "-adobe-courier-bold-o-normal--12-120-75-75-m-60-iso10646-1"},
        {"-adobe-*-bold-r-normal--*-*-*-*-*-*-*-*", 10, 0, 0,
         "-adobe-courier-bold-r-normal--10-100-75-75-m-50-iso10646-1"},
        {"-ADOBE-HELVETICA-MEDIUM-R-NORMAL--*-120-75-75-P-*-ISO8859-1", 12, 0, 0,
         "-adobe-helvetica-medium-r-normal--12-120-75-75-p-60-iso10646-1"},
        {"-*-helvetica-medium-r-wide--*-120-75-75-*-*-*-*", 12, 0, 0, ""},
        {"-*-charter-medium-r-normal--*-100-75-75-*-*-*-*", 10, 0, 0,
         "-bitstream-charter-medium-r-normal--*-100-75-75-p-0-iso8859-1"},
        // Too few fields: completed with "*".
        {"-adobe-helvetica", 12, 0, 0, "-adobe-helvetica-medium-r-normal--12-120-75-75-p-60-iso10646-1"},
        {"-adobe-helvetica-bold-o-normal", 14, 0, 0, "-adobe-helvetica-bold-o-normal--14-140-75-75-p-70-iso10646-1"},
        // An empty foundry field matches no font.
        {"-", 12, 0, 0, ""},
        {"", 12, 0, 0, ""},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Best(c.name, c.size, c.style, c.weight), c.want)
            << c.name << " " << c.size << " " << c.style << " " << c.weight;
}

TEST(FontListMatch, WeightAndSlantAreNeverRelaxed) {
    ListOn list(Named({
        "-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1",
        "-adobe-helvetica-medium-o-normal--12-120-75-75-p-67-iso8859-1",
        "-adobe-times-bold-r-normal--12-120-75-75-p-67-iso8859-1",
    }));
    // Helvetica is there at this size but only in medium, and Times only upright and bold. A
    // request for another weight or slant must come back empty rather than get the nearest face.
    EXPECT_EQ(Best("*-helvetica", 12, 0, 1000), "");
    EXPECT_EQ(Best("*-times", 12, 2, 1000), "");
    EXPECT_EQ(Best("*-times", 12, 0, 0), "");
    EXPECT_EQ(Best("*-times", 12, 0, 1000), "-adobe-times-bold-r-normal--12-120-75-75-p-67-iso8859-1");
}

// The scalable name sorts first because "0" comes before "12" in the pixel size field, and it
// counts as made for the screen. It therefore wins over the exact 12-point font, and the result
// carries the size asked for, 120, and the resolution 75.
TEST(FontListMatch, AScalableNameSortingFirstIsTakenAndFilledIn) {
    ListOn list(Named({
        "-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1",
        "-adobe-helvetica-medium-r-normal--0-0-0-0-p-0-iso8859-1",
    }));
    EXPECT_EQ(Best("*-helvetica", 12, 0, 0), "-adobe-helvetica-medium-r-normal--*-120-75-75-p-0-iso8859-1");
}

// Conversion runs the other way here: 180 tenths made for 75 dpi is 180 * 75 / 100 = 135, which is
// listed as 13.
TEST(FontListMatch, ResolutionOfTheScreenComesFirst) {
    // At 100 dpi the 100-dpi fonts are the screen's.
    ListOn list(FakeHarnessFonts(), 100);
    EXPECT_EQ(Best("*-helvetica", 12, 0, 0), "-adobe-helvetica-medium-r-normal--17-120-100-100-p-85-iso8859-1");
    // 75-dpi 18 points is 13 at 100 dpi, found in the second pass.
    EXPECT_EQ(Best("*-helvetica", 13, 0, 0), "-adobe-helvetica-medium-r-normal--18-180-75-75-p-90-iso10646-1");
    // The resolutions filled into a scalable name are the screen's, 100 here.
    EXPECT_EQ(Best("*-charter", 10, 0, 0), "-bitstream-charter-medium-r-normal--*-100-100-100-p-0-iso8859-1");
}

TEST(FontListMatch, ANameThatDoesNotFitGivesNothing) {
    ListOn list(FakeHarnessFonts());
    // Starts as "x" so that the check for "" proves the call cleared it. The matching name is
    // longer than the 19 characters that fit, and it must not come back cut short.
    char small[20] = "x";
    EXPECT_FALSE(FontListFindBest("*-helvetica", 12, 0, 0, small, int32(sizeof small)));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(FontListFindBest(nullptr, 12, 0, 0, small, int32(sizeof small)));
    // Tried both as a plain name and, with "-" in front, as an X name pattern, since the two are
    // read differently.
    std::string huge(2000, 'a');
    char out[512];
    EXPECT_FALSE(FontListFindBest(huge.c_str(), 12, 0, 0, out, int32(sizeof out)));
    EXPECT_FALSE(FontListFindBest(("-" + huge).c_str(), 12, 0, 0, out, int32(sizeof out)));
}

// ---- The family list ----

std::vector<std::string> ListStrings(CPStrHandle h) {
    std::vector<std::string> out;
    for (int32 i = 0; i < (*h)->cnt; ++i) {
        PStr p = CPStrIndex(h, i);
        // The first byte is the length, so the text starts one byte on and cannot exceed 255
        // characters.
        out.emplace_back(reinterpret_cast<const char *>(p) + 1, p[0]);
    }
    return out;
}

TEST(FontFamilies, EachFoundryAndFamilyOnceAndLaterCallsWithoutTheServer) {
    // Cleared memory makes this a list with a count of 0. The same handle is filled again in the
    // second block, so a call must replace the old contents and not add to them.
    auto *h = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
    ASSERT_NE(h, nullptr);
    {
        ListOn list(FakeHarnessFonts());
        EXPECT_EQ(TGetFontList(h), 4);
        EXPECT_EQ(ListStrings(h), (std::vector<std::string>{"adobe-courier", "adobe-helvetica",
                                                            "bitstream-charter", "misc-fixed"}));
        // One request in all: the families are taken from the list already built.
        EXPECT_EQ(list.fake.listCalls(), 1);
        // The kept list answers once the font list and server are gone.
        gXDoor.XListFonts = [](Display *, const char *, int, int *) -> char ** {
            ADD_FAILURE() << "the server was asked";
            return nullptr;
        };
        // Begins at 64 bytes where the first handle began at 4, so equal sizes afterwards show
        // that the handle is fitted to the list whatever its size was.
        auto *again = reinterpret_cast<CPStrHandle>(AZNewHClr(64));
        EXPECT_EQ(TGetFontList(again), 4);
        EXPECT_EQ(ListStrings(again), ListStrings(h));
        EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(again)), AZGetHandleSize(reinterpret_cast<UHandle>(h)));
        AZDisposeHandle(reinterpret_cast<UHandle>(again));
        // A new list forgets the kept one.
        gXDoor.XListFonts = list.fake.before_.XListFonts;
    }
    {
        // One family in two spellings: the first name in sorted order gives it.
        ListOn list(Named({"-adobe-times-medium-r-normal--12-120-75-75-p-67-iso8859-1",
                           "-Adobe-Times-bold-r-normal--12-120-75-75-p-67-iso8859-1",
                           "-" + std::string(300, 'f') + "-x-medium-r-normal--12-120-75-75-p-67-iso8859-1"}));
        // Three names give two families, because the two spellings of Times differ only in case.
        // The bold one sorts before the medium one and so supplies "Adobe-Times". The long foundry
        // is cut to the 255 characters a Pascal string can hold, which loses its "-x" as well.
        EXPECT_EQ(TGetFontList(h), 2);
        std::vector<std::string> got = ListStrings(h);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], "Adobe-Times");
        EXPECT_EQ(got[1], std::string(255, 'f'));
    }
    // With no handle to fill, the count returned is 0.
    EXPECT_EQ(TGetFontList(nullptr), 0);
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
}

// ---- The harness's server ----

TEST_F(XDisplayTest, ServerListHasEveryNameAndTheScreensHelvetica) {
    ASSERT_TRUE(OpenScreen(0, kScreen24));
    // The resolution is remembered between calls. Forgetting it here makes the next call read this
    // display, and forgetting it again at the end keeps this value from later tests.
    XForgetScreenDPI();
    EXPECT_EQ(XScreenDPI(nullptr).v, 75);
    int count = 0;
    char **names = XListFonts(display(), "-*-*-*-*-*-*-*-*-*-*-*-*-*-*", 65535, &count);
    // Just the count is needed. The server may return no array at all, so the pointer is tested
    // before it is freed.
    if (names) XFreeFontNames(names);
    ASSERT_EQ(FontListBuild(), mgNoErr);
    EXPECT_GT(count, 1000);
    // Every name the server gives for the full pattern must be in the list, with none dropped or
    // merged.
    EXPECT_EQ(FontListCount(), count);
    // Neighbours may compare equal, since names that differ only in case are both kept.
    for (int32 i = 1; i < FontListCount(); ++i)
        ASSERT_LE(strcasecmp(FontListEntryName(FontListAt(i - 1)), FontListEntryName(FontListAt(i))), 0) << i;
    std::string helvetica = Best("*-helvetica", 12, 0, 0);
    // Foundry and character set are left open, because they depend on the fonts the server has.
    // Weight, slant, size and resolution are not.
    EXPECT_NE(helvetica.find("-helvetica-medium-r-normal--12-120-75-75-"), std::string::npos) << helvetica;
    std::string courier = Best("*-courier", 10, 0, 1000);
    EXPECT_NE(courier.find("-courier-bold-r-normal--10-100-75-75-"), std::string::npos) << courier;
    // The name found must be one the server can really load, not just one that looks right.
    XFontStruct *font = XLoadQueryFont(display(), helvetica.c_str());
    EXPECT_NE(font, nullptr) << helvetica;
    if (font) XFreeFont(display(), font);
    FontListDispose();
    XForgetScreenDPI();
}

} // namespace
