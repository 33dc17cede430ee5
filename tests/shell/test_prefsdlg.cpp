// Tests of the Preferences dialog from the program's resource file, over a
// preference file in a folder of the test's own: each run of the dialog is
// answered by a helper window inside its modal loop, and what OK saved is
// read back from the file.
#include "tests/shell/prefsdlgtest.h"

// Holds the Preferences dialog to one rule: once saved, a setting that differs from its default
// has a key in the file and one at its default has none. Two states must agree, the settings
// structs in memory and the keys in the file, so a test that starts from unusual values sets both
// by hand before it calls Run. Inside a run the lambda puts values in controls by item number,
// reports hits with Press and ends the dialog with OK, Cancel or Enter. What was stored is checked
// after Run returns. The last two tests call the entry points without Run.
QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

using namespace prefstest;

namespace {

// OK without an edit touches no key but the three of the date and time
// order, which follow their defaults: a non-default one stays, and the
// settings are as they were.
TEST_F(PrefsDialog, OkWithoutEditsSavesOnlyTheDateAndTimeOrder) {
    gMGConfigSettings.hour24 = 1;
    // dateDayFirst stands in the file at its default 0, so the OK of the first run has to remove
    // it; hour24 at 1 has to survive.
    WritePrefs("quarbit.marker: 1\nquarbit.hour24: 1\nquarbit.blinkSpeed: 700\nquarbit.dateDayFirst: 0\n");
    OpenPrefs();
    gQBConfigSettings.blinkSpeed = 700;
    const QBConfigSettings qb = gQBConfigSettings;
    const MGConfigSettings mg = gMGConfigSettings;
    // OK is tried from every page, since saving must not depend on which page is showing.
    for (int32 page = 0; page < kPrefsPageCount; page++) {
        Run(page, [](Dlg d) { Press(d, kPrefsItemOK); });
        EXPECT_EQ(Keys(), (std::map<std::string, std::string>{{"marker", "1"}, {"hour24", "1"}, {"blinkSpeed", "700"}}))
            << "page " << page;
    }
    EXPECT_EQ(memcmp(&mg, &gMGConfigSettings, sizeof mg), 0);
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, qb.blinkSpeed);
    EXPECT_EQ(gQBConfigSettings.eSysStdNParallel, qb.eSysStdNParallel);
    EXPECT_TRUE(sStatusCalls.empty());
}

// Every setting of pages 1 to 7: a new value is written with its key, the
// default value removes the key again; the setting follows.
TEST_F(PrefsDialog, EachSettingIsWrittenAndRemovedAtItsDefault) {
    // One row holds a setting's page, item and key, a value unlike the default, and the default.
    // float64 carries all four types in one table: a 24-bit colour such as 0xFFFFFF fits in it
    // exactly.
    struct Case {
        int32 page, item, type;
        const char *key;
        float64 value, def;
    };
    // In each row value must differ from def, otherwise the first OK would write no key. The
    // second run of each row puts the default back, so the rows do not depend on each other.
    const Case cases[] = {
        {1, 16, cfgTypeBool, "anxiousMemoryDeallocation", 1, 0},
        {1, 26, cfgTypeBool, "checkAvailDiskSpace", 0, 1},
        {1, 27, cfgTypeInt, "abortMin", 800, 500},
        {1, 29, cfgTypeInt, "warnMin", 9000, 2000},
        {2, 38, cfgTypeBool, "offscreenUpdates", 0, 1},
        {2, 35, cfgTypeBool, "returnKeyAction", 1, 0},
        {2, 36, cfgTypeBool, "useAllFKeys", 0, 1},
        {2, 37, cfgTypeBool, "useLocaleDecimalPt", 0, 1},
        {2, 40, cfgTypeBool, "sunKeyboard", 1, 0},
        {2, 41, cfgTypeInt, "blinkSpeed", 250, 1000},
        {3, 62, cfgTypeColor, "scrollbar.background", 0x123456, 0xB3B3B3},
        {3, 64, cfgTypeColor, "menu.foreground", 0x00FF00, 0x000000},
        {3, 65, cfgTypeColor, "menu.background", 0x0000FF, 0xFFFFFF},
        {3, 66, cfgTypeColor, "blinkFG", 0x112233, 0xFFFF00},
        {3, 67, cfgTypeColor, "blinkBG", 0x332211, 0xFF0000},
        {3, 68, cfgTypeBool, "moreColors", 1, 0},
        {4, 78, cfgTypeBool, "postScriptPrinting", 0, 1},
        {4, 79, cfgTypeBool, "postScriptLevel2", 0, 1},
        {4, 81, cfgTypeBool, "colorPrinting", 0, 1},
        {4, 82, cfgTypeBool, "useMargins", 1, 0},
        {4, 83, cfgTypeBool, "marginUnitInch", 0, 1},
        {4, 85, cfgTypeFloat, "marginT", 1.5, 0},
        {4, 86, cfgTypeFloat, "marginL", 0.25, 0},
        {4, 87, cfgTypeFloat, "marginR", 2, 0},
        {4, 88, cfgTypeFloat, "marginB", 3.5, 0},
        {6, 108, cfgTypeBool, "showTipStrings", 0, 1},
        {6, 111, cfgTypeBool, "hotMenus", 1, 0},
        {6, 113, cfgTypeBool, "skipNavigatorDialog", 1, 0},
        {6, 114, cfgTypeBool, "cleanupVisa", 1, 0},
        {6, 115, cfgTypeBool, "readOnlyLock", 1, 0},
        {7, 121, cfgTypeInt, "server.tcp.port", 4000, 3363},
        {7, 123, cfgTypeBool, "server.vi.callsEnabled", 0, 1},
        {7, 124, cfgTypeBool, "server.vi.propertiesEnabled", 0, 1},
        {7, 125, cfgTypeBool, "server.app.propertiesEnabled", 0, 1},
        {8, 133, cfgTypeBool, "server.tcp.paranoid", 0, 1},
    };
    auto set = [](Dlg d, const Case &c, float64 v) {
        // Items 28, 30 and 42 are the "Use default" boxes of the numbers 27, 29 and 41. Left on,
        // the box would make OK take the default instead of the number set here.
        if (c.item == 27) SetBool(d, 28, false);
        if (c.item == 29) SetBool(d, 30, false);
        if (c.item == 41) SetBool(d, 42, false);
        // The hit on 59 makes the boxes show their opening colours again, so it has to come before
        // SetInt puts in the new one. The comma keeps both calls under the if.
        if (c.type == cfgTypeColor) SetBool(d, 59, false), Press(d, 59);
        if (c.type == cfgTypeBool) {
            SetBool(d, c.item, v != 0);
        } else if (c.type == cfgTypeFloat) {
            // The control is handed a pointer to a float32, so the value is narrowed first. 1.5,
            // 0.25, 2 and 3.5 are exact in binary, which lets the checks compare with plain
            // equality.
            const float32 f = float32(v);
            DlgSetCtrlVal(d, c.item, 9, &f);
        } else {
            SetInt(d, c.item, int32(v));
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // No hit on the item itself follows, only OK, so OK has to pick the value up from the
        // control.
        Run(c.page, [&](Dlg d) {
            set(d, c, c.value);
            Press(d, kPrefsItemOK);
        });
        // A Pascal string is a length byte and at most 255 characters, hence 256.
        uint8 key[256];
        CToPStr(c.key, key);
        if (c.type == cfgTypeFloat) {
            float32 f = -1;
            EXPECT_EQ(CfgGetDefault(c.type, key, &f), mgNoErr);
            EXPECT_EQ(f, float32(c.value));
        } else {
            // No row has the value -1, so a read that stores nothing fails the check. A boolean
            // has to fill the whole int32 too: a single byte written over -1 would not compare
            // equal to 1.
            int32 v = -1;
            EXPECT_EQ(CfgGetDefault(c.type, key, &v), mgNoErr);
            EXPECT_EQ(v, int32(c.value));
        }
        // This run opens with the changed setting. A colour is set to its default by value with
        // box 59 off, so its key must go because the values match, not because of the box.
        Run(c.page, [&](Dlg d) {
            set(d, c, c.def);
            Press(d, kPrefsItemOK);
        });
        EXPECT_EQ(Keys().count(c.key), 0u);
    }
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, 1000);
    EXPECT_EQ(gMGConfigSettings.marginB, 0.0f);
}

// "Use default" beside a number shows the default and takes it on OK; a
// negative number becomes 0.
TEST_F(PrefsDialog, UseDefaultPairsAndNegativeNumbers) {
    gQBConfigSettings.abortMin = 800;
    gQBConfigSettings.warnMin = 3000;
    gQBConfigSettings.blinkSpeed = 300;
    WritePrefs("quarbit.abortMin: 800\nquarbit.warnMin: 3000\nquarbit.blinkSpeed: 300\n");
    OpenPrefs();
    Run(1, [](Dlg d) {
        EXPECT_FALSE(BoolOf(d, 28));
        EXPECT_EQ(IntOf(d, 27), 800);
        // The state of a check box is set first and the hit reported after, because the handler
        // goes by the new state.
        SetBool(d, 28, true);
        Press(d, 28);
        EXPECT_EQ(IntOf(d, 27), 500);
        SetBool(d, 28, false);
        Press(d, 28);
        EXPECT_EQ(IntOf(d, 27), 800) << "the value at opening comes back";
        SetBool(d, 28, true);
        Press(d, 28);
        // Box 30 is off from the opening, as 3000 is not the default 2000. The hit turns -5 into 0
        // at once, and since 0 is not the default either, the key is written as "0".
        SetInt(d, 29, -5);
        Press(d, 29);
        EXPECT_EQ(IntOf(d, 29), 0);
        // The edits of page 1 must outlast the change of page, as one OK at the end saves both
        // pages.
        Page(d, 2);
        SetInt(d, 41, -1);
        Press(d, 41);
        EXPECT_EQ(IntOf(d, 41), 0);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(gQBConfigSettings.abortMin, 500);
    EXPECT_EQ(gQBConfigSettings.warnMin, 0);
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, 0);
    const auto keys = Keys();
    EXPECT_EQ(keys.count("abortMin"), 0u);
    EXPECT_EQ(keys.at("warnMin"), "0");
    EXPECT_EQ(keys.at("blinkSpeed"), "0");
}

// "Use default colors" on removes every colour key; off, each box shows the
// colour of the opening again.
TEST_F(PrefsDialog, DefaultColorsOnAndOff) {
    gMGConfigSettings.menuForeground = 0x102030;
    gQBConfigSettings.blinkBG = 0x00FF00;
    WritePrefs("quarbit.menu.foreground: #102030\nquarbit.blinkBG: #00FF00\n");
    OpenPrefs();
    Run(3, [](Dlg d) {
        EXPECT_FALSE(BoolOf(d, 59));
        EXPECT_EQ(IntOf(d, 64), 0x102030);
        SetBool(d, 59, true);
        Press(d, 59);
        EXPECT_EQ(IntOf(d, 64), 0x000000);
        EXPECT_EQ(IntOf(d, 67), 0xFF0000);
        // The opening colour has to be remembered while the box is on: item 64 goes from 0x102030
        // to 0x000000 and back.
        SetBool(d, 59, false);
        Press(d, 59);
        EXPECT_EQ(IntOf(d, 64), 0x102030);
        SetBool(d, 59, true);
        Press(d, 59);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(gMGConfigSettings.menuForeground, 0x000000);
    EXPECT_EQ(gQBConfigSettings.blinkBG, 0xFF0000);
    EXPECT_EQ(Keys().count("menu.foreground"), 0u);
    EXPECT_EQ(Keys().count("blinkBG"), 0u);
    Run(3, [](Dlg d) {
        EXPECT_TRUE(BoolOf(d, 59)) << "all colours at their defaults";
        Press(d, kPrefsItemCancel);
    });
}

// The printing radios and the margins' enabling follow the hits.
TEST_F(PrefsDialog, PrintingRadiosAndMargins) {
    Run(4, [](Dlg d) {
        EXPECT_TRUE(BoolOf(d, 78));
        EXPECT_FALSE(BoolOf(d, 76));
        EXPECT_TRUE(BoolOf(d, 83)) << "inches";
        EXPECT_FALSE(BoolOf(d, 84));
        // A radio needs no SetBool before the hit: the press itself turns it on and its partner
        // off.
        Press(d, 76);
        EXPECT_TRUE(BoolOf(d, 76));
        EXPECT_FALSE(BoolOf(d, 78));
        EXPECT_FALSE(BoolOf(d, 79)) << "level 2 goes off with PostScript";
        Press(d, 84);
        EXPECT_FALSE(BoolOf(d, 83));
        EXPECT_TRUE(BoolOf(d, 84));
        SetBool(d, 82, true);
        Press(d, 82);
        // Set after the change of unit, 0.5 is stored as it stands and is not converted from
        // inches.
        const float32 top = 0.5f;
        DlgSetCtrlVal(d, 85, 9, &top);
        Press(d, kPrefsItemOK);
    });
    const MGConfigSettings &m = gMGConfigSettings;
    EXPECT_EQ(m.postScriptPrinting, 0);
    EXPECT_EQ(m.postScriptLevel2, 0);
    EXPECT_EQ(m.marginUnitInch, 0);
    EXPECT_EQ(m.useMargins, 1);
    EXPECT_EQ(m.marginT, 0.5f);
}

// The separators take punctuation only; Enter in a separator is OK; the
// radios give the three booleans.
TEST_F(PrefsDialog, TimeAndDateSeparatorsAndOrder) {
    Run(5, [](Dlg d) {
        EXPECT_EQ(TextOf(d, 102), "/");
        EXPECT_EQ(TextOf(d, 105), ":");
        EXPECT_TRUE(BoolOf(d, 99));
        EXPECT_TRUE(BoolOf(d, 103));
        // Key gives 1 when the dialog deals with the key itself and 0 when it leaves it to the
        // text. An accepted character also gives 1 and replaces the old one: "/" becomes ";", not
        // "/;".
        EXPECT_EQ(Key(d, 102, vkAscii, 'x'), 1) << "a letter is swallowed";
        EXPECT_EQ(TextOf(d, 102), "/");
        EXPECT_EQ(Key(d, 102, vkAscii, ';'), 1);
        EXPECT_EQ(TextOf(d, 102), ";");
        EXPECT_EQ(Key(d, 102, 40, 0), 0) << "the editing keys pass to the text";
        EXPECT_EQ(Key(d, 105, vkAscii, '.'), 1);
        Press(d, 101);
        EXPECT_FALSE(BoolOf(d, 99));
        EXPECT_TRUE(BoolOf(d, 101));
        Press(d, 104);
        EXPECT_FALSE(BoolOf(d, 103));
        // Enter closes the dialog as OK does, so it has to be the last step and no Press follows.
        EXPECT_EQ(Key(d, 105, vkEnter, 0), 1) << "Enter is OK";
    });
    const MGConfigSettings &m = gMGConfigSettings;
    EXPECT_EQ(m.dateSeparator, ';');
    EXPECT_EQ(m.timeSeparator, '.');
    EXPECT_EQ(m.yearFirst, 1);
    EXPECT_EQ(m.dateDayFirst, 0);
    EXPECT_EQ(m.hour24, 1);
    const auto keys = Keys();
    // The file holds a separator as its character code in decimal: ';' is 59 and '.' is 46.
    EXPECT_EQ(keys.at("dateSeparator"), "59");
    EXPECT_EQ(keys.at("timeSeparator"), "46");
    EXPECT_EQ(keys.at("yearFirst"), "1");
    EXPECT_EQ(keys.at("hour24"), "1");
    EXPECT_EQ(keys.count("dateDayFirst"), 0u);
}

// Reopening with -1 shows the page left last; Cancel changes nothing.
TEST_F(PrefsDialog, ReopenOnLastPageAndCancel) {
    Run(8, [](Dlg d) {
        // Item 121 belongs to page 7 but is set while page 8 shows; Cancel has to drop that edit
        // as well.
        SetInt(d, 121, 1);
        Press(d, kPrefsItemCancel);
    });
    Run(-1, [](Dlg d) {
        EXPECT_EQ(PrefsShownPage(), 8);
        EXPECT_EQ(IntOf(d, kPrefsItemPageRing), 8);
        // Focus and hot key must be set up when the dialog opens directly on a page, not just when
        // the page is changed.
        EXPECT_EQ(DlgGetKbdFocus(d), 128);
        EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 131);
        Page(d, 7);
        SetBool(d, 120, true);
        SetInt(d, 121, 9999);
        Page(d, 2);
        SetInt(d, 41, 5);
        Press(d, kPrefsItemCancel);
    });
    EXPECT_EQ(gQBConfigSettings.tcpPort, 3363);
    EXPECT_EQ(gQBConfigSettings.blinkSpeed, 1000);
    EXPECT_EQ(Keys(), (std::map<std::string, std::string>{{"marker", "1"}}));
    // Cancel drops the edits but not the page: the run before ended on page 2, so -1 opens there.
    Run(-1, [](Dlg d) {
        EXPECT_EQ(PrefsShownPage(), 2);
        Press(d, kPrefsItemCancel);
    });
    EXPECT_TRUE(sStatusCalls.empty());
}

// Turning "TCP/IP" on or off calls the server's status member; each page
// shows its own items only.
TEST_F(PrefsDialog, ServerToggleAndPagesShowOnlyTheirItems) {
    Run(7, [](Dlg d) {
        for (int32 page = 0; page < kPrefsPageCount; page++) {
            Page(d, page);
            int32 shown = 0;
            // Items 1 to 3 show on every page and are checked apart, so the count starts at 4.
            for (int32 item = 4; item <= kPrefsItemCount; item++) shown += Shown(d, item);
            // One count for each page, in page order; a page added to the dialog needs its number
            // here, as the index is not checked.
            const std::vector<int32> perPage = {11, 8, 8, 8, 12, 8, 6, 8, 8, 7};
            EXPECT_EQ(shown, perPage[size_t(page)]) << "page " << page;
            EXPECT_TRUE(Shown(d, 1) && Shown(d, 2) && Shown(d, 3));
        }
        EXPECT_FALSE(Shown(d, 32)) << "hidden whenever its page shows";
        Page(d, 7);
        SetBool(d, 120, true);
        Press(d, kPrefsItemOK);
    });
    // One call for one change, made at OK with the new state; switching off in the next run adds
    // the 0.
    EXPECT_EQ(sStatusCalls, std::vector<int32>{1});
    EXPECT_EQ(Keys().at("server.tcp.enabled"), "1");
    Run(7, [](Dlg d) {
        SetBool(d, 120, false);
        Press(d, kPrefsItemOK);
    });
    EXPECT_EQ(sStatusCalls, (std::vector<int32>{1, 0}));
    EXPECT_EQ(Keys().count("server.tcp.enabled"), 0u);
}

// Memory running out for the working values: no dialog, settings and file
// untouched.
TEST_F(PrefsDialog, NoMemoryForTheWorkingValuesOpensNothing) {
    MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1);
    // Called directly, as no dialog comes up for a helper to answer.
    PreferencesDialog(1, nullptr);
    // Read before the injection is switched off, and checked below: without a failed allocation
    // the test would prove nothing.
    const bool injected = MMInjectedAllocFailureHappened();
    MMInjectAllocFailure(0, 0);
    EXPECT_TRUE(injected);
    EXPECT_EQ(PrefsDialogRunning(), nullptr);
    EXPECT_EQ(Keys(), (std::map<std::string, std::string>{{"marker", "1"}}));
    EXPECT_EQ(ListOf(gQBConfigSettings.viAccess), std::vector<std::string>{"+*"});
    // Clears the record of the memory shortage so that it does not reach the next test.
    MMClearMemFullInfo();
}

// The registrations: the Preferences command and the loader reach the
// dialog through the loader's shell service.
TEST_F(PrefsDialog, RegisteredAsTheLoadersService) {
    // Installing changes the loader's global table, so a copy is put back at the end. EXPECT
    // rather than ASSERT lets the restore run even when the check fails.
    const LoaderShellServices saved = gLoaderShellServices;
    ShellInstallPreferences();
    EXPECT_EQ(gLoaderShellServices.preferencesDialog, &PreferencesDialog);
    LoaderShellRestoreHooks(saved);
}

}  // namespace
