// The program's menus in a test: the menu manager on the fake fonts, the
// program's resources open as the application resource file, the folder
// settings saved and emptied; the menus the test builds are disposed of and
// everything is put back at its end. Shared by the tests of the menus built
// at start-up and of the VI window's menu commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "objects/objmenu.h"
#include "platform/mgconfig.h"
#include "platform/qbfile.h"
#include "platform/qbrsrc.h"
#include "shell/appmenus.h"
#include "shell/appsettings.h"
#include "windows/listmenu.h"
#include "tests/platform/platformtest.h"
#include "tests/vilib/vilibtest.h"
#include "tests/windows/fakefontmanager.h"

class ProgramMenusTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        savedConfig_ = gMGConfigSettings;
        InitMenuManager();
        ASSERT_EQ(InitMenuTables(), mgNoErr);
        PathGuard file{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(file, kRsrcOpenReadOnly, &sAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(sAppFile); };
        savedEngine_ = EngineSetHooks(hooks);
        savedSettings_ = gQBConfigSettings;
        gQBConfigSettings.libDir = gQBConfigSettings.helpDir = gQBConfigSettings.projectDir = nullptr;
        gQBConfigSettings.simplePopups = 0;
    }
    void TearDown() override {
        DisposeAppMenus();
        for (FPath *p : {&gQBConfigSettings.libDir, &gQBConfigSettings.helpDir, &gQBConfigSettings.projectDir})
            if (*p) FDisposePath(*p);
        gQBConfigSettings = savedSettings_;
        EngineRestoreHooks(savedEngine_);
        RCloseFile(sAppFile);
        sAppFile = kNoRsrcFile;
        gMGConfigSettings = savedConfig_;
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    static RsrcFileRefnum AppFile() { return sAppFile; }
    // The names of the menu's items as shown.
    static std::vector<std::string> Names(MenuHandle m) {
        std::vector<std::string> out;
        for (int32 i = 1; m && i <= MCountItems(m); i++) {
            uint8 name[256];
            MGetItemName(m, i, name);
            out.push_back(PStrText(name));
        }
        return out;
    }
    static MenuItemInfo Info(MenuHandle m, int32 item) {
        MenuItemInfo info{};
        if (m && item > 0) MGetItemInfo(m, item, &info);
        return info;
    }

private:
    static inline RsrcFileRefnum sAppFile = kNoRsrcFile;
    FakeFontManager fonts_;
    MGConfigSettings savedConfig_{};
    QBConfigSettings savedSettings_{};
    EngineHooks savedEngine_{};
};
