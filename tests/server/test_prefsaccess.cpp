// Tests of the Preferences dialog's access-list pages with the VI server's
// own registrations: entries judged by its parsers, the lists saved with
// their signs and their effect on the server's checks.
#include "tests/shell/prefsdlgtest.h"

#include "server/access.h"
#include "server/serverservices.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

using namespace prefstest;

namespace {

// The dialog with the VI server's services registered as the program
// registers them (the server's status recorded over them).
class PrefsAccess : public PrefsDialog {
protected:
    void SetUp() override {
        PrefsDialog::SetUp();
        ServerInstallServices();
    }
};

// The TCP list: add, a deny entry that does not parse, swap by double
// click, the only entry removed; the lists saved in order with their signs,
// judged by the VI server's own parser.
TEST_F(PrefsAccess, AccessListsEditedAndSaved) {
    Run(8, [](Dlg d) {
        EXPECT_EQ(Rows(d, 127), (std::vector<std::pair<std::string, int32>>{{"", kAccessGlyphBadAllow}}))
            << "an empty list gets one empty allow row";
        EXPECT_EQ(DlgGetKbdFocus(d), 128);
        EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 131);
        SetText(d, 128, "10.0.0.*");
        Press(d, 128);
        Press(d, 131);  // Add
        SetText(d, 128, "bad host!");
        Press(d, 128);
        Press(d, 130);  // Deny Access
        Press(d, 131);
        SetText(d, 128, "*.example.com");
        Press(d, 128);
        EXPECT_EQ(Rows(d, 127), (std::vector<std::pair<std::string, int32>>{{"10.0.0.*", kAccessGlyphAllow},
                                                                           {"bad host!", kAccessGlyphBadDeny},
                                                                           {"*.example.com", kAccessGlyphDeny}}));
        DlgSetSelectedListItem(d, 127, 0, 1);
        Press(d, 127, kDlgReplyDoubleClick);
        EXPECT_EQ(Rows(d, 127)[0].second, kAccessGlyphDeny) << "a double click swaps the sign";
        Page(d, 9);
        EXPECT_EQ(Rows(d, 135), (std::vector<std::pair<std::string, int32>>{{"*", kAccessGlyphAllow}}));
        EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 139);
        Press(d, 140);  // Remove the only entry
        EXPECT_EQ(Rows(d, 135), (std::vector<std::pair<std::string, int32>>{{"", kAccessGlyphBadAllow}}));
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(ListOf(gQBConfigSettings.tcpAccess),
              (std::vector<std::string>{"-10.0.0.*", "-bad host!", "-*.example.com"}));
    EXPECT_TRUE(ListOf(gQBConfigSettings.viAccess).empty());
    const auto keys = Keys();
    EXPECT_NE(keys.at("server.tcp.access").find("-bad host!"), std::string::npos);
    ASSERT_EQ(keys.count("server.vi.access"), 1u) << "an empty list differs from the default";
    // With strict checking a deny entry that does not parse refuses a
    // client no later entry allows.
    ASSERT_EQ(QBSSpecifyTcpAccess(gQBConfigSettings.tcpAccess), mgNoErr);
    gQBConfigSettings.tcpEnabled = 1;
    EXPECT_FALSE(QBSTcpAccessAllowed(0x7F000001, true));
    gQBConfigSettings.tcpEnabled = 0;
    QBSSpecifyTcpAccess(nullptr);
}

// A stored pattern of the longest length keeps its whole text; the text
// field takes no more than fits one entry with its sign.
TEST_F(PrefsAccess, LongAccessPatternsAreNeverCut) {
    const std::string longest(254, 'a');
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    uint8 entry[256];
    CToPStr(("-" + longest).c_str(), entry);
    ASSERT_EQ(CPStrInsert(list, entry, 0), mgNoErr);
    AZDisposeHandle(reinterpret_cast<UHandle>(gQBConfigSettings.tcpAccess));
    gQBConfigSettings.tcpAccess = list;
    Run(8, [&](Dlg d) {
        ASSERT_EQ(Rows(d, 127).size(), 1u);
        EXPECT_EQ(Rows(d, 127)[0].first, longest);
        Press(d, 131);
        SetText(d, 128, std::string(255, 'b'));
        Press(d, 128);
        EXPECT_EQ(TextOf(d, 128).size(), 254u);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(ListOf(gQBConfigSettings.tcpAccess),
              (std::vector<std::string>{"-" + longest, "-" + std::string(254, 'b')}));
}

}  // namespace
