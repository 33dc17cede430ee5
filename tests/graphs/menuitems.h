// For the graphs layer's menu tests: a menu's items as text, its checked
// items, a plain menu of numbered items stored under an id as start-up
// stores the shared menus, and the pointer over a cell of the colour pop-up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/colormenu.h"
#include "objects/objmenu.h"
#include "platform/qberrors.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/eventq.h"

// Each item's name, after "(" when it is disabled and "*" when checked.
inline std::vector<std::string> MenuItemTexts(MenuHandle menu) {
    std::vector<std::string> out;
    for (int32 i = 1; menu && i <= MCountItems(menu); i++) {
        uint8 name[256] = {0};
        MGetItemName(menu, i, name);
        MenuItemInfo info{};
        MGetItemInfo(menu, i, &info);
        out.push_back(std::string(info.enabled ? "" : "(") + (info.marked ? "*" : "") +
                      std::string(reinterpret_cast<const char *>(name + 1), name[0]));
    }
    return out;
}

// The numbers of the checked items.
inline std::vector<int32> CheckedItems(MenuHandle menu) {
    std::vector<int32> out;
    for (int32 i = 1; menu && i <= MCountItems(menu); i++) {
        MenuItemInfo info{};
        MGetItemInfo(menu, i, &info);
        if (info.marked) out.push_back(i);
    }
    return out;
}

// A list menu of count items "1", "2", ... stored under id; the caller
// disposes of it and clears the id.
inline MenuHandle NumberedMenu(int32 id, int32 count) {
    MenuHandle m = nullptr;
    const uint8 title[] = {1, 'm'};
    EXPECT_EQ(MCreateLMenu(&m, title, id), mgNoErr);
    for (int32 i = 1; m && i <= count; i++) {
        const std::string name = std::to_string(i);
        uint8 text[8] = {uint8(name.size())};
        std::memcpy(text + 1, name.data(), name.size());
        MInsertLItem(m, text, nullptr, 0, nullptr, 0, -1, 0);
    }
    SetMenuByID(id, m);
    return m;
}

// The pointer over cell (0-based) of the first row of the colour pop-up,
// whose grid has columns columns, as the menu tracker reports it: the
// colour of the cell is tried. Returns the item under the pointer.
inline int32 PointAtColourCell(MenuHandle colourMenu, int32 cell, int32 columns) {
    MEnsureSize(colourMenu);
    const Rect r = (*colourMenu)->rect;
    const int32 pitch = std::max(9, (r.right - r.left) / columns);
    MenuMsg m = MMakeMsg(kMenuMsgTrack);
    m.w[2] = WEventPointWord(int16(r.top + 4), int16(r.left + cell * pitch + pitch / 2));
    m.w[7] = 1;
    TrackColorPalette(&m, colourMenu);
    return int32(m.w[4]);
}
