// The object pop-up menus: the operate-mode menu each class builds (items,
// enabled, checked), the level that routes a chosen item back to the class
// that added it, and each item carried out through the panel's transaction,
// with the methods the controls layer registers and the item texts of the
// application resource file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/ctldialog.h"
#include "controls/popup.h"
#include "controls/table.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/objmenu.h"
#include "objects/selection.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbpath.h"
#include "types/arrayedit.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typeheap.h"
#include "windows/menu.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

class PopUpTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        // The panel's selection list, which a data copy selects the control in.
        p.RootExt()->selection = p.List({});
        madeTables_ = gCurrNumMenus == 0;
        ASSERT_EQ(InitMenuTables(), mgNoErr);
        savedTransact_ = gTransactServices;
        ObjMenuInstallServices();
    }
    void TearDown() override {
        ClearObjMenuList();
        TransactRestoreHooks(savedTransact_);
        if (madeTables_) DisposeMenuTables();
        OperatedPanelTest::TearDown();
    }

    // Builds the operate-mode pop-up of the control as its Mouse method
    // does (hit part partID). Returns the items: their texts, "-" for a
    // separator, "(" before a disabled item and "*" before a checked one.
    std::vector<std::string> Build(const TypedPanel::Control &c, int32 partID = 0) {
        ClearObjMenuList();
        rec_ = ActionRec{};
        rec_.partID = partID;
        rec_.popUp.kind = kDPGroupDDO;
        rec_.popUp.operateMenu = FixedMenu(kMenuObjOperate);
        rec_.popUp.phase = kPopUpBuildOperate;
        oPopUp(p.heap, c.ddo, &rec_);
        oPopUp(p.heap, c.dco, &rec_);
        std::vector<std::string> items;
        MenuHandle menu = FixedMenu(kMenuObjOperate);
        for (int32 i = 1; i <= MCountItems(menu); i++) {
            uint8 name[256];
            MGetItemName(menu, i, name);
            MenuItemInfo info{};
            MGetItemInfo(menu, i, &info);
            std::string s(reinterpret_cast<const char *>(name + 1), name[0]);
            if (s.empty() || s == "-") {
                items.push_back("-");
                continue;
            }
            items.push_back(std::string(info.enabled ? "" : "(") + (info.marked ? "*" : "") + s);
        }
        return items;
    }

    // Chooses the item of the text from the menu last built and carries it
    // out as the mouse code does: the choice mapped to its level and code,
    // a transaction with action 4 down the control's path.
    // Returns: the transaction's reply; -1 when the item is not there.
    int32 Choose(const TypedPanel::Control &c, const std::string &text) {
        MenuHandle menu = FixedMenu(kMenuObjOperate);
        int32 item = 0;
        for (int32 i = 1; i <= MCountItems(menu) && !item; i++) {
            uint8 name[256];
            MGetItemName(menu, i, name);
            if (std::string(reinterpret_cast<const char *>(name + 1), name[0]) == text) item = i;
        }
        if (!item) return -1;
        rec_.popUp.menuID = kMenuObjOperate;
        rec_.popUp.item = item;
        gTransactServices.mapObjMenuIds(&rec_);
        gTransactServices.clearObjMenuList();
        rec_.popUp.operateMenu = nullptr;
        rec_.popUp.inner = 0;
        rec_.popUp.phase = kPopUpPerformOperate;
        rec_.popUp.level = -rec_.popUp.level;
        return Act(c, kActPopUp, &rec_);
    }

    ActionRec rec_{};

private:
    bool madeTables_ = false;
    TransactServices savedTransact_{};
};

const std::vector<std::string> kCommon = {"Reinitialize to Default", "(Cut Data", "Copy Data", "(Paste Data",
                                          "Description...", "(Online Help"};

TEST_F(PopUpTest, EachClassBuildsItsItems) {
    const Rect r{10, 10, 30, 80};
    const TypedPanel::Control numeric = t->Numeric("i32", r);
    const TypedPanel::Control string = t->String(Rect{40, 10, 60, 80});
    const TypedPanel::Control boolean = t->Boolean(Rect{70, 10, 90, 80});
    const TypedPanel::Control ring = t->Ring("u16", {"a", "b"}, Rect{100, 10, 120, 80});
    const TypedPanel::Control box = t->ColorBox(Rect{130, 10, 150, 80});
    const TypedPanel::ArrayControl array = t->Array("[]dbl", "dbl", Rect{160, 10, 180, 80}, 1, 3, 20, 20, 0xFFFFFF);
    const TypedPanel::ClusterControl cluster = t->Cluster({"i32", "i32"}, Rect{200, 10, 240, 80}, 20);
    std::vector<std::string> arrayItems = kCommon;
    arrayItems[1] = "Cut Data";
    for (const char *s : {"-", "Empty Array", "Show Last Element", "Show Selection", "Start Selection",
                          "End Selection", "Select All"})
        arrayItems.push_back(s);
    std::vector<std::string> shownSelection = arrayItems;
    shownSelection[9] = "*Show Selection";
    struct Case {
        const char *what;
        TypedPanel::Control control;
        int32 partID;
        uint32 flags;          // or-ed into the control's flags
        std::vector<std::string> items;
    } cases[] = {
        {"numeric", numeric, 0, 0, kCommon},
        {"string", string, 0, 0, kCommon},
        {"Boolean", boolean, 0, 0, kCommon},
        {"ring", ring, 0, 0, kCommon},
        {"colour box", box, 0, 0, kCommon},
        {"array", array, 0, 0, arrayItems},
        {"array showing its selection", array, 0, kArrayShowsSelection, shownSelection},
        {"array's cell area", array, kPartContent, 0, {}},
        {"cluster", cluster, 0, 0, kCommon},
        {"cluster's cell area", cluster, kPartContent, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const uint32 flags = ObjAt(p.heap, c.control.ddo)->flags;
        ObjAt(p.heap, c.control.ddo)->flags = flags | c.flags;
        EXPECT_EQ(Build(c.control, c.partID), c.items);
        ObjAt(p.heap, c.control.ddo)->flags = flags;
    }
}

// Items that cannot apply are disabled: in datalog retrieval, on a control
// standing for an array's elements, inside a refnum (no items at all), with
// data to paste, and in a probe's panel (no description).
TEST_F(PopUpTest, ItemsFollowTheVIsModeAndTheControlsPlace) {
    const TypedPanel::Control numeric = t->Numeric("i32", Rect{10, 10, 30, 80});
    const UHandle vi = HeapVI(p.heap);
    {
        VISetExecFlags(vi, kVIExecRetrieveMode);
        EXPECT_EQ(Build(numeric), (std::vector<std::string>{"(Reinitialize to Default", "(Cut Data", "Copy Data",
                                                            "(Paste Data", "Description...", "(Online Help"}));
        VISetExecFlags(vi, 0);
    }
    {
        ObjAt(p.heap, numeric.ddo)->partID = 8014;
        EXPECT_EQ(Build(numeric)[0], "(Reinitialize to Default");
        ObjAt(p.heap, numeric.ddo)->partID = 0;
    }
    {
        UISwitchGuard<int32> inRefNum(gInRefNum, 1);
        EXPECT_TRUE(Build(numeric).empty());
    }
    {
        PopUpServices paste{};
        paste.isDataPasteOK = [](ObjHeap, int32) { return int32(1); };
        ScopedHooks<PopUpServices> guard{PopUpSetHooks, PopUpRestoreHooks, paste};
        EXPECT_EQ(Build(numeric)[3], "Paste Data");
    }
    {
        VIRec(vi)->kind = kVIKindProbe;
        EXPECT_EQ(Build(numeric), (std::vector<std::string>{"Reinitialize to Default", "(Cut Data", "Copy Data",
                                                            "(Paste Data"}));
        VIRec(vi)->kind = kVIKindStandard;
    }
}

// The chosen item reaches only the class that added it: the ring's chain
// counts three levels, the common items are level 1's.
TEST_F(PopUpTest, AnItemIsCarriedOutOnlyAtItsOwnLevel) {
    const TypedPanel::Control ring = t->Ring("u16", {"a", "b", "c"}, Rect{10, 10, 30, 80});
    ASSERT_FALSE(Build(ring).empty());
    rec_.popUp.menuID = kMenuObjOperate;
    rec_.popUp.item = 1;
    gTransactServices.mapObjMenuIds(&rec_);
    EXPECT_EQ(rec_.popUp.level, 1) << "the level the item was recorded under";
    EXPECT_EQ(rec_.popUp.item, kPopUpReinitialize);

    for (const int32 level : {2, 3}) {
        SCOPED_TRACE(level);
        t->Set<uint16>(ring, 2);
        ActionRec rec{};
        rec.popUp.phase = kPopUpPerformOperate;
        rec.popUp.menuID = kMenuObjOperate;
        rec.popUp.item = kPopUpReinitialize;
        rec.popUp.level = -level;
        Act(ring, kActPopUp, &rec);
        EXPECT_EQ(Get<uint16>(ring), 2) << "no class of another level resets it";
    }
    t->Set<uint16>(ring, 2);
    ASSERT_FALSE(Build(ring).empty());
    EXPECT_NE(Choose(ring, "Reinitialize to Default") & kReplyValueChanged, 0);
    EXPECT_EQ(Get<uint16>(ring), 0) << "the default";
}

// Cut Data and Copy Data copy the control as the only selected object;
// Paste Data pastes into it; Description... opens the dialog.
TEST_F(PopUpTest, TheDataItemsGoThroughTheClipboardWithTheControlSelected) {
    const TypedPanel::ArrayControl array = t->Array("[]dbl", "dbl", Rect{10, 10, 30, 80}, 1, 3, 20, 20, 0xFFFFFF);
    struct Seen {
        ObjHeap heap = nullptr;
        int32 item = 0, selected = 0, pasted = 0, dialogs = 0;
    };
    static Seen seen;
    seen = Seen{};
    static int32 sArray;
    sArray = array.ddo;
    PopUpServices clip{};
    clip.isDataPasteOK = [](ObjHeap, int32) { return int32(1); };
    clip.copySelection = [](ObjHeap heap, int32 item) {
        seen.heap = heap;
        seen.item = item;
        seen.selected = IsSelected(heap, sArray);
        return int32(0x80 | 0x8);
    };
    clip.pasteData = [](ObjHeap, int32 control) {
        seen.pasted = control;
        return int32(0x8);
    };
    ScopedHooks<PopUpServices> guard{PopUpSetHooks, PopUpRestoreHooks, clip};
    CtlDialogServices dialogs{};
    dialogs.load = [](int32 id, CtlDlgItemProc, intptr_t) -> ObjHeap {
        if (id == 1300) seen.dialogs++;
        return nullptr;
    };
    ScopedHooks<CtlDialogServices> dialogGuard{CtlDialogSetHooks, CtlDialogRestoreHooks, dialogs};

    for (const char *item : {"Cut Data", "Copy Data"}) {
        SCOPED_TRACE(item);
        seen.item = 0;
        Build(array);
        EXPECT_EQ(Choose(array, item), 0x8) << "the copy's reply without 0x80";
        EXPECT_EQ(seen.heap, p.heap);
        EXPECT_EQ(seen.item, std::string(item) == "Cut Data" ? kPopUpCutData : kPopUpCopyData);
        EXPECT_EQ(seen.selected, 1);
        EXPECT_EQ(IsSelected(p.heap, array.ddo), 0) << "the selection is emptied again";
    }
    Build(array);
    EXPECT_NE(Choose(array, "Paste Data") & 0x8, 0);
    EXPECT_EQ(seen.pasted, array.ddo);
    Build(array);
    Choose(array, "Description...");
    EXPECT_EQ(seen.dialogs, 1);
}

// The array's view and selection items, on a one-dimensional array of five
// whose cells show three, with its selection records in its private data.
TEST_F(PopUpTest, TheArrayItemsSetTheViewAndTheSelection) {
    const TypedPanel::ArrayControl array = t->Array("[]dbl", "dbl", Rect{10, 10, 30, 80}, 1, 3, 20, 20, 0xFFFFFF);
    TypedPanel::SetDoubles(t->Operand(array), {1, 2, 3, 4, 5});
    const int32 priv = ObjAt<ArrayRec>(p.heap, array.ddo)->privateData;
    UHandle start = DSNewHClr(8), end = DSNewHClr(8);
    for (const auto &[h, at] : {std::pair{start, 4}, std::pair{end, 8}}) {
        const int32 one = 1;
        std::memcpy(*h, &one, 4);
        const HandleSlot slot(h);
        std::memcpy(t->At(priv + at), &slot, 4);
    }
    auto word = [&](int32 at) {
        uint32 slot = 0;
        std::memcpy(&slot, t->At(priv + at), 4);
        int32 v = 0;
        std::memcpy(&v, *HandleSlot::SlotValueToHandle(slot) + 4, 4);
        return v;
    };
    auto setFirstShown = [&](int32 v) {
        uint32 slot = 0;
        std::memcpy(&slot, t->At(priv), 4);
        std::memcpy(*HandleSlot::SlotValueToHandle(slot) + 4, &v, 4);
    };
    auto size = [&] {
        int32 n = 0;
        std::memcpy(&n, *static_cast<HandleSlot *>(static_cast<void *>(t->Operand(array)))->get(), 4);
        return n;
    };

    Build(array);
    Choose(array, "Show Last Element");
    EXPECT_EQ(word(0), 2) << "the last element in the last of three cells";
    Build(array);
    Choose(array, "Start Selection");
    EXPECT_EQ(word(4), 2);
    setFirstShown(1);
    Build(array);
    Choose(array, "End Selection");
    EXPECT_EQ(word(8), 1);
    Build(array);
    Choose(array, "Select All");
    EXPECT_EQ(word(4), 0);
    EXPECT_EQ(word(8), 5);
    Build(array);
    Choose(array, "Show Selection");
    EXPECT_NE(ObjAt(p.heap, array.ddo)->flags & kArrayShowsSelection, 0u);
    EXPECT_EQ(Build(array)[9], "*Show Selection");
    Choose(array, "Show Selection");
    EXPECT_EQ(ObjAt(p.heap, array.ddo)->flags & kArrayShowsSelection, 0u);
    Build(array);
    EXPECT_NE(Choose(array, "Empty Array") & kReplyValueChanged, 0);
    EXPECT_EQ(size(), 0);
    EXPECT_EQ(word(0), 0);

    for (int32 at : {4, 8}) std::memset(t->At(priv + at), 0, 4);
    DSDisposeHandle(start);
    DSDisposeHandle(end);
}

// Reinitialize to Default puts back the array's whole default value (here
// empty), not the element its cells show.
// A table offers "Empty Table" and "Show Selection" (checked while shown):
// showing the selection redraws the table, emptying leaves an empty array
// and scrolls back to the first cell.
TEST_F(PopUpTest, TheTableItemsShowTheSelectionAndEmptyTheTable) {
    const TypedPanel::Control table = t->Add(kClassTable, "[,]string", Rect{10, 10, 100, 200}, kTableObjectBytes);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({table.dco});
    const int32 priv = t->Private(int32(sizeof(TablePrivate)) + 4, 4);
    ObjField<be32>(p.heap, table.ddo, kTableValueAt) = priv;
    TablePrivateOf(p.heap, table.ddo)->topRow = 3;
    TablePrivateOf(p.heap, table.ddo)->leftColumn = 2;
    void *slot = t->Operand(table);
    ASSERT_EQ(NumericArrayResize(numInt32, 2, slot, 0), mgNoErr);
    Bytes td = TD("[,]string");
    int32 start[2] = {0, 0}, count[2] = {4, 3};
    ASSERT_EQ(AdjustArray(td.data(), static_cast<HandleSlot *>(slot)->get(), start, count, nullptr), 0);
    auto dims = [&] {
        int32 d[2] = {-1, -1};
        std::memcpy(d, *static_cast<HandleSlot *>(static_cast<void *>(t->Operand(table)))->get(), 8);
        return std::vector<int32>{d[0], d[1]};
    };

    std::vector<std::string> items = Build(table);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(items.end() - 3, items.end()),
              (std::vector<std::string>{"-", "Empty Table", "Show Selection"}));
    EXPECT_NE(Choose(table, "Show Selection") & kReplyRedrawObject, 0);
    EXPECT_NE(ObjAt(p.heap, table.ddo)->flags & kTableShowSelection, 0u);
    EXPECT_EQ(Build(table).back(), "*Show Selection");
    EXPECT_NE(Choose(table, "Empty Table") & kReplyValueChanged, 0);
    EXPECT_EQ(dims(), (std::vector<int32>{0, 0}));
    EXPECT_EQ(TablePrivateOf(p.heap, table.ddo)->topRow, 0);
    EXPECT_EQ(TablePrivateOf(p.heap, table.ddo)->leftColumn, 0);
}

TEST_F(PopUpTest, ReinitializingAnArrayResetsTheWholeArray) {
    const TypedPanel::ArrayControl array = t->Array("[]dbl", "dbl", Rect{10, 10, 30, 80}, 1, 3, 20, 20, 0xFFFFFF);
    TypedPanel::SetDoubles(t->Operand(array), {1, 2, 3});
    Build(array);
    EXPECT_NE(Choose(array, "Reinitialize to Default") & kReplyValueChanged, 0);
    const UHandle h = static_cast<HandleSlot *>(static_cast<void *>(t->Operand(array)))->get();
    int32 n = -1;
    if (h && *h) std::memcpy(&n, *h, 4);
    EXPECT_EQ(h && *h ? n : 0, 0);
}

// A folder of the test's own standing for the help folder, with or without
// a file explerr.vi in it; removed with everything in it.
struct HelpFolder {
    static inline std::string path;
    explicit HelpFolder(bool withVI) {
        char name[] = "/tmp/qbpopupXXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        path = name;
        if (withVI) std::ofstream(path + "/explerr.vi") << "VI";
    }
    ~HelpFolder() { std::filesystem::remove_all(path); }
    static MgErr Dir(FPath out) {
        FPath p = nullptr;
        if (MgErr err = FTextToPath(path.data(), int32(path.size()), &p)) return err;
        const MgErr err = FPathCpy(out, p);
        FDisposePath(p);
        return err;
    }
};

// A front-panel controller of an error cluster (a Boolean status, an int32
// code, a string source) puts "Explain Error" (status true) or "Explain
// Warning" above a separator at the top of the menu when the help folder
// holds explerr.vi; a warning of code 0 is disabled. Other clusters, or no
// explain-error VI, add nothing. FindExplainErrorVI tells the three cases
// apart.
TEST_F(PopUpTest, AnErrorClusterOffersToExplainItsCode) {
    std::vector<std::string> explainError = kCommon, explainWarning = kCommon, disabledWarning = kCommon;
    explainError.insert(explainError.begin(), {"Explain Error", "-"});
    explainWarning.insert(explainWarning.begin(), {"Explain Warning", "-"});
    disabledWarning.insert(disabledWarning.begin(), {"(Explain Warning", "-"});
    struct Case {
        const char *what;
        std::vector<std::string> types;
        bool status;
        int32 code;
        bool withVI;
        std::vector<std::string> items;
    } cases[] = {
        {"an error", {"bool", "i32", "string"}, true, 7, true, explainError},
        {"a warning", {"bool", "i32", "string"}, false, 8, true, explainWarning},
        {"a warning of code 0", {"bool", "i32", "string"}, false, 0, true, disabledWarning},
        {"an error of code 0", {"bool", "i32", "string"}, true, 0, true, explainError},
        {"no explain-error VI", {"bool", "i32", "string"}, true, 7, false, kCommon},
        {"a code of another type", {"bool", "i16", "string"}, true, 7, true, kCommon},
        {"a fourth element", {"bool", "i32", "string", "i32"}, true, 7, true, kCommon},
        {"no source", {"bool", "i32"}, true, 7, true, kCommon},
    };
    int16 top = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HelpFolder folder(c.withVI);
        PopUpServices help{};
        help.helpDir = HelpFolder::Dir;
        ScopedHooks<PopUpServices> guard{PopUpSetHooks, PopUpRestoreHooks, help};
        const TypedPanel::ClusterControl cluster = t->Cluster(c.types, Rect{top, 10, int16(top + 60), 80}, 20);
        top = int16(top + 70);
        const ConstTDPtr td = TDPtrFromID(p.heap, ObjAt<DDORec>(p.heap, cluster.ddo)->typeID);
        ConstTDPtr statusTD = td, codeTD = td;
        *IndexClustPtr(&statusTD, t->Operand(cluster), 0) = c.status ? 1 : 0;
        // The code's low bytes, as many as its element holds (native order).
        const UPtr code = IndexClustPtr(&codeTD, t->Operand(cluster), 1);
        std::memcpy(code, &c.code, size_t(DataSize(codeTD)));
        EXPECT_EQ(Build(cluster), c.items);
    }

    FPath path = FEmptyPath(nullptr);
    ASSERT_NE(path, nullptr);
    for (const bool withVI : {true, false}) {
        HelpFolder folder(withVI);
        PopUpServices help{};
        help.helpDir = HelpFolder::Dir;
        ScopedHooks<PopUpServices> guard{PopUpSetHooks, PopUpRestoreHooks, help};
        EXPECT_EQ(FindExplainErrorVI(path), withVI ? 0 : 1);
        UHandle text = PathToCString(path);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(*text)), HelpFolder::path + "/explerr.vi");
        AZDisposeHandle(text);
    }
    EXPECT_EQ(FindExplainErrorVI(path), mgErrArg) << "no help folder";
    FDisposePath(path);
}

TEST_F(PopUpTest, TheItemTextsComeFromTheApplicationsList) {
    struct Case {
        int32 index;
        const char *text;
    } cases[] = {{kPopUpDescription, "Description..."}, {kPopUpShowSelection, "Show Selection"},
                 {kPopUpCopyTag, "Copy Tag..."},        {2, ""},
                 {321, ""}};
    for (const Case &c : cases) {
        uint8 text[256];
        GetPopUpString(c.index, text);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(text + 1), text[0]), c.text) << c.index;
    }
}

}  // namespace
