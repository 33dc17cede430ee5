// The program's service tables as its registrations leave them: every member
// of every table that the layers below the shell declare for the layers
// above them is served by a routine of the layer that gives the service,
// but for the members listed in kUnserved, each waiting for a subsystem not
// built yet (its default or a stand-in answers) or with its default as the
// real answer. The tables are read while the program's main loop runs, so
// that the registrations made by start-up steps and by WMain count too; a
// stand-in is told from a real routine by what the program's stand-in
// registrations set over the defaults. A member that comes to be served, or
// whose stand-in is replaced, fails the test until its line goes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/programservices.h"
#include "controls/attr.h"
#include "controls/ctldialog.h"
#include "controls/ctldrawhooks.h"
#include "controls/ddohelp.h"
#include "controls/popup.h"
#include "controls/cosmmouse.h"
#include "controls/displayval.h"
#include "controls/numeric.h"
#include "controls/paneldraw.h"
#include "controls/pathmouse.h"
#include "controls/structmouse.h"
#include "exec/exechooks.h"
#include "exec/loaderhooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/serverhooks.h"
#include "exec/shellhooks.h"
#include "exec/transfer.h"
#include "graphics/drawrecord.h"
#include "graphics/drawtext.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphs/graphsettings.h"
#include "graphs/graphpens.h"
#include "loader/loaderuihooks.h"
#include "loader/loadhooks.h"
#include "loader/standardize.h"
#include "objects/bounds.h"
#include "objects/blink.h"
#include "objects/checkreply.h"
#include "objects/clipboard.h"
#include "objects/colorchg.h"
#include "objects/editsel.h"
#include "objects/clipboard.h"
#include "objects/init.h"
#include "objects/ddopath.h"
#include "objects/drag.h"
#include "objects/objloadhooks.h"
#include "objects/objmenu.h"
#include "objects/overlap.h"
#include "objects/resize.h"
#include "objects/scalemap.h"
#include "objects/thumbs.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbhooks.h"
#include "runtime/rtservices.h"
#include "shell/appmanagers.h"
#include "shell/helpwind.h"
#include "types/chartaccum.h"
#include "types/dataspace.h"
#include "types/typeshooks.h"
#include "windows/mainloop.h"
#include "windows/menukeys.h"
#include "windows/textrec.h"
#include "windows/whelp.h"
#include "windows/wrunapp.h"
// X last: its macros must not reach the project's headers.
#include "tests/platform/scopedhooks.h"
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"

namespace {

// Every table checked: its struct, its member list, the table in force, its
// defaults and the routine that puts a whole table back.
#define SERVICE_TABLES(T)                                                                                  \
    T(PlatformHooks, QB_PLATFORM_HOOKS, gPlatformHooks, PlatformDefaultHooks, PlatformRestoreHooks)        \
    T(ChartAccumServices, QB_CHART_ACCUM_SERVICES, gChartAccumServices, ChartAccumDefaultHooks,            \
      ChartAccumRestoreHooks)                                                                              \
    T(TypesHooks, QB_TYPES_HOOKS, gTypesHooks, TypesDefaultHooks, TypesRestoreHooks)                       \
    T(DSHost, QB_DS_HOST, gDSHost, DSDefaultHost, DSRestoreHost)                                           \
    T(EngineHooks, QB_ENGINE_HOOKS, gEngineHooks, EngineDefaultHooks, EngineRestoreHooks)                  \
    T(TransferServices, QB_TRANSFER_SERVICES, gTransferServices, TransferDefaultHooks, TransferRestoreHooks) \
    T(ServerServices, QB_SERVER_SERVICES, gServerServices, ServerDefaultHooks, ServerRestoreHooks)         \
    T(ObjectServices, QB_OBJECT_SERVICES, gObjectServices, ObjDefaultHooks, ObjRestoreHooks)               \
    T(PanelServices, QB_PANEL_SERVICES, gPanelServices, PanelDefaultHooks, PanelRestoreHooks)              \
    T(ShellServices, QB_SHELL_SERVICES, gShellServices, ShellDefaultHooks, ShellRestoreHooks)              \
    T(LoaderServices, QB_LOADER_SERVICES, gLoaderServices, LoaderDefaultHooks, LoaderRestoreHooks)         \
    T(LoaderShellServices, QB_LOADER_SHELL_SERVICES, gLoaderShellServices, LoaderShellDefaultHooks,        \
      LoaderShellRestoreHooks)                                                                             \
    T(StandardizeHooks, QB_STANDARDIZE_HOOKS, gStandardizeHooks, TDStandardizeDefaultHooks,                \
      TDStandardizeRestoreHooks)                                                                           \
    T(LoaderUIHooks, QB_LOADER_UI_HOOKS, gLoaderUIHooks, LoaderUIDefaultHooks, LoaderUIRestoreHooks)       \
    T(RTUpperServices, QB_RT_UPPER_SERVICES, gRTUpperServices, RTUpperDefaultHooks, RTUpperRestoreHooks)   \
    T(DRecordHooks, QB_DRECORD_HOOKS, gDRecordHooks, DRecordDefaultHooks, DRecordRestoreHooks)             \
    T(DWindowHooks, QB_DWINDOW_HOOKS, gDWindowHooks, DDefaultWindowHooks, DRestoreWindowHooks)             \
    T(DTextHooks, QB_DTEXT_HOOKS, gDTextHooks, DTextDefaultHooks, DTextRestoreHooks)                       \
    T(ImageHooks, QB_IMAGE_HOOKS, gImageHooks, IDefaultImageHooks, IRestoreImageHooks)                     \
    T(WHelpHooks, QB_WHELP_HOOKS, gWHelpHooks, WHelpDefaultHooks, WHelpRestoreHooks)                       \
    T(TextEditServices, QB_TEXT_EDIT_SERVICES, gTextEditServices, TextEditDefaultHooks, TextEditRestoreHooks) \
    T(MenuKeyHooks, QB_MENU_KEY_HOOKS, gMenuKeyHooks, MKeyDefaultHooks, MKeyRestoreHooks)                  \
    T(WMainLoopHooks, QB_WMAINLOOP_HOOKS, gWMainLoopHooks, WDefaultMainLoopHooks, WRestoreMainLoopHooks)   \
    T(WAppHooks, QB_WAPP_HOOKS, gWAppHooks, WAppDefaultHooks, WAppRestoreHooks)                            \
    T(BoundsServices, QB_BOUNDS_SERVICES, gBoundsServices, BoundsDefaultHooks, BoundsRestoreHooks)         \
    T(OverlapHooks, QB_OVERLAP_HOOKS, gOverlapHooks, OverlapDefaultHooks, OverlapRestoreHooks)             \
    T(TextEntryServices, QB_TEXT_ENTRY_SERVICES, gTextEntryServices, TextEntryDefaultHooks,                \
      TextEntryRestoreHooks)                                                                               \
    T(TransactServices, QB_TRANSACT_SERVICES, gTransactServices, TransactDefaultHooks, TransactRestoreHooks) \
    T(GeomServices, QB_GEOM_SERVICES, gGeomServices, GeomDefaultHooks, GeomRestoreHooks)                   \
    T(ObjInitServices, QB_OBJ_INIT_SERVICES, gObjInitServices, ObjInitDefaultHooks, ObjInitRestoreHooks)   \
    T(DDOPathServices, QB_DDO_PATH_SERVICES, gDDOPathServices, DDOPathDefaultHooks, DDOPathRestoreHooks)   \
    T(CheckReplyHooks, QB_CHECK_REPLY_HOOKS, gCheckReplyHooks, CheckReplyDefaultHooks, CheckReplyRestoreHooks) \
    T(ObjLoadHooks, QB_OBJ_LOAD_HOOKS, gObjLoadHooks, ObjLoadDefaultHooks, ObjLoadRestoreHooks)            \
    T(PanelDrawServices, QB_PANEL_DRAW_SERVICES, gPanelDrawServices, PanelDrawDefaultHooks,                \
      PanelDrawRestoreHooks)                                                                               \
    T(DragTextServices, QB_DRAG_TEXT_SERVICES, gDragTextServices, DragTextDefaultHooks, DragTextRestoreHooks) \
    T(DragServices, QB_DRAG_SERVICES, gDragServices, DragDefaultHooks, DragRestoreHooks)                   \
    T(DisplayServices, QB_DISPLAY_SERVICES, gDisplayServices, DisplayDefaultHooks, DisplayRestoreHooks)    \
    T(CtlDrawHooks, QB_CTLDRAW_HOOKS, gCtlDrawHooks, CtlDrawDefaultHooks, CtlDrawRestoreHooks)             \
    T(StructMouseServices, QB_STRUCT_MOUSE_SERVICES, gStructMouseServices, StructMouseDefaultHooks,        \
      StructMouseRestoreHooks)                                                                             \
    T(ObjHelpServices, QB_OBJ_HELP_SERVICES, gObjHelpServices, ObjHelpDefaultHooks, ObjHelpRestoreHooks)   \
    T(NumericServices, QB_NUMERIC_SERVICES, gNumericServices, NumericDefaultHooks, NumericRestoreHooks)    \
    T(ScaleServices, QB_SCALE_SERVICES, gScaleServices, ScaleDefaultHooks, ScaleRestoreHooks)              \
    T(ThumbServices, QB_THUMB_SERVICES, gThumbServices, ThumbDefaultHooks, ThumbRestoreHooks)              \
    T(ObjMenuHooks, QB_OBJ_MENU_HOOKS, gObjMenuHooks, ObjMenuDefaultHooks, ObjMenuRestoreHooks)              \
    T(PathDropServices, QB_PATH_DROP_SERVICES, gPathDropServices, PathDropDefaultHooks, PathDropRestoreHooks) \
    T(BlinkServices, QB_BLINK_SERVICES, gBlinkServices, BlinkDefaultHooks, BlinkRestoreHooks)              \
    T(ColorChgServices, QB_COLOR_CHG_SERVICES, gColorChgServices, ColorChgDefaultHooks, ColorChgRestoreHooks) \
    T(AttrServices, QB_ATTR_SERVICES, gAttrServices, AttrDefaultHooks, AttrRestoreHooks)                   \
    T(CtlDialogServices, QB_CTL_DIALOG_SERVICES, gCtlDialogServices, CtlDialogDefaultHooks,                \
      CtlDialogRestoreHooks)                                                                               \
    T(PopUpServices, QB_POPUP_SERVICES, gPopUpServices, PopUpDefaultHooks, PopUpRestoreHooks)             \
    T(EditSelHooks, QB_EDITSEL_HOOKS, gEditSelHooks, EditSelDefaultHooks, EditSelRestoreHooks)            \
    T(ClipboardServices, QB_CLIPBOARD_SERVICES, gClipboardServices, ClipboardDefaultHooks, ClipboardRestoreHooks) \
    T(GraphPens, QB_GRAPH_PENS, gGraphPens, GraphPensDefaultHooks, GraphPensRestoreHooks)                 \
    T(GraphSettings, QB_GRAPH_SETTINGS, gGraphSettings, GraphSettingsDefaultHooks, GraphSettingsRestoreHooks)\
    T(HelpWindowLinks, QB_HELP_WINDOW_LINKS, gHelpWindowLinks, HelpLinksDefaultHooks, HelpLinksRestoreHooks)

// A copy of every table, taken from the tables in force or put back over them.
struct Tables {
#define TABLE_FIELD_(Struct, LIST, g, Default, Restore) Struct g;
    SERVICE_TABLES(TABLE_FIELD_)
#undef TABLE_FIELD_

    static Tables InForce() {
        Tables t;
#define TABLE_TAKE_(Struct, LIST, g, Default, Restore) t.g = ::g;
        SERVICE_TABLES(TABLE_TAKE_)
#undef TABLE_TAKE_
        return t;
    }
    static Tables Defaults() {
        Tables t;
#define TABLE_DEFAULT_(Struct, LIST, g, Default, Restore) t.g = Default();
        SERVICE_TABLES(TABLE_DEFAULT_)
#undef TABLE_DEFAULT_
        return t;
    }
    void PutBack() const {
#define TABLE_RESTORE_(Struct, LIST, g, Default, Restore) Restore(g);
        SERVICE_TABLES(TABLE_RESTORE_)
#undef TABLE_RESTORE_
    }
    // "Table.member" -> the member's routine as a number.
    std::map<std::string, uintptr_t> Members() const {
        std::map<std::string, uintptr_t> members;
#define MEMBER_(ret, name, params) members[table + "." #name] = reinterpret_cast<uintptr_t>(t.name);
#define TABLE_MEMBERS_(Struct, LIST, g, Default, Restore) \
    {                                                     \
        const std::string table = #Struct;                \
        const Struct &t = g;                              \
        LIST(MEMBER_)                                     \
    }
        SERVICE_TABLES(TABLE_MEMBERS_)
#undef TABLE_MEMBERS_
#undef MEMBER_
        return members;
    }
};

// Puts every table back as it found them.
class TablesGuard {
public:
    TablesGuard() : saved_(Tables::InForce()) {}
    ~TablesGuard() { saved_.PutBack(); }
    TablesGuard(const TablesGuard &) = delete;
    TablesGuard &operator=(const TablesGuard &) = delete;

private:
    Tables saved_;
};

// What the program registers for members whose subsystem is not built yet:
// every member that one of the program's stand-in registrations (the
// shell's) sets over the defaults, with the routine it sets.
std::map<std::string, uintptr_t> StandInMembers() {
    TablesGuard guard;
    const std::map<std::string, uintptr_t> defaults = Tables::Defaults().Members();
    std::map<std::string, uintptr_t> standIns;
    // None at present: every subsystem registers its own services.
    const std::vector<void (*)()> installers;
    for (auto install : installers) {
        Tables::Defaults().PutBack();
        install();
        for (const auto &[member, routine] : Tables::InForce().Members())
            if (routine != defaults.at(member)) standIns[member] = routine;
    }
    return standIns;
}

// How a member that no routine of a higher layer serves is answered.
enum class Unserved {
    kWaiting,  // its default, until the subsystem named is built
    kStandIn,  // a stand-in registered for the subsystem named
    kDefault,  // its default is the real answer, for the reason given
};

struct UnservedMember {
    const char *member;
    Unserved how;
    const char *why;  // the subsystem waited for, or why the default is right
};

// Each later piece of work shortens this list; a member listed here that
// becomes served fails the test until it is taken off.
const UnservedMember kUnserved[] = {
    {"PlatformHooks.resDir", Unserved::kDefault,
     "the resource folder is the executable's folder, as the shell's FResDir answers too"},
    {"TypesHooks.objListInsert", Unserved::kDefault,
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListDelete", Unserved::kDefault,
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListSearch", Unserved::kDefault,
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListSearchDelete", Unserved::kDefault,
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.objListReplace", Unserved::kDefault,
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TypesHooks.compactObjList", Unserved::kDefault,
     "the type layer's own list routines; the member stays replaceable for tests"},
    {"TransferServices.onUIThread", Unserved::kDefault,
     "the engine's context 0 is the user-interface thread's"},
    {"ObjectServices.oReserve", Unserved::kWaiting, "the classes' Reserve methods"},
    {"ObjectServices.broadcastReserve", Unserved::kDefault,
     "the broadcast itself: oReserve to every object of the heap"},
    {"PanelServices.fpHeapOpValueUpdate", Unserved::kDefault,
     "the engine's own transfers (FPHeapOpValueUpdate)"},
    {"PanelServices.fpDCOFixDSDisplayFlags", Unserved::kDefault,
     "the engine's own transfers (FPDSFixDisplayFlags)"},
    {"PanelServices.recoverExtraData", Unserved::kDefault,
     "the engine's own transfers (RecoverExtraData)"},
    {"PanelServices.processUpdateQueue", Unserved::kDefault,
     "the engine's own transfers (ProcessUpdateQueue)"},
    {"PanelServices.fixVIModeOnOpen", Unserved::kDefault,
     "the open-mode step before a panel opens has nothing to do in this program"},
    {"EditSelHooks.resizeNumToText", Unserved::kWaiting, "graphs: a numeric re-sized to its text"},
    {"ShellServices.unbindLogFile", Unserved::kDefault,
     "the engine's own UnbindLogFile is the whole service"},
    {"LoaderShellServices.installLoadProgress", Unserved::kDefault,
     "the loader's own progress procedure, whose dialog comes through the dlg members"},
    {"LoaderShellServices.uninstallLoadProgress", Unserved::kDefault,
     "the loader's own progress procedure, whose dialog comes through the dlg members"},
    {"OverlapHooks.invalRect", Unserved::kDefault,
     "the window layer's own invalidation, for windows of the window list"},
    {"OverlapHooks.setIdleRgn", Unserved::kDefault,
     "the window layer's own idle region, for windows of the window list"},
    {"OverlapHooks.clipToHousing", Unserved::kDefault,
     "the panel-object layer's own rule, through the scale's tick rectangle that graphs/ registers"},
    {"TransactServices.toolColors", Unserved::kWaiting, "the tools palette"},
    {"ObjInitServices.transparentLabels", Unserved::kDefault,
     "no setting makes new labels transparent"},
    {"PanelDrawServices.moveWithoutBackup", Unserved::kDefault,
     "oMove, which is what MoveWithoutBackup does: there is no undo to skip"},
    {"CtlDrawHooks.isValidTag", Unserved::kDefault,
     "TagNameIsValid: the tag list lies below the controls"},
    {"ObjMenuHooks.trackPopUp", Unserved::kDefault,
     "the menu manager's own tracking; the member stays replaceable for tests"},
};

// The tables as they stand while the program's main loop runs, taken when
// the launch ends (the launch window closes; the shut-down closes it again).
Tables gRunning;
bool gTaken = false;
void TakeTablesAtLaunchEnd() {
    if (!gTaken) gRunning = Tables::InForce();
    gTaken = true;
    AppManagersDefaultHooks().closeLaunchWindow();
}

class ServiceTablesTest : public XDisplayTest {};

TEST_F(ServiceTablesTest, EveryMemberIsServedButThoseListedAsWaiting) {
    TablesGuard guard;
    const std::map<std::string, uintptr_t> standIns = StandInMembers();
    ProgramInstallServices("quarbit");
    AppManagers launch{};
    launch.closeLaunchWindow = TakeTablesAtLaunchEnd;
    ScopedHooks<AppManagers> launchEnd{AppManagersSetHooks, AppManagersRestoreHooks, launch};

    apptest::AppFolder folder;
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    display = display.substr(0, display.rfind('.')) + ".0";
    std::vector<std::string> args = {folder.exe, "-pref", folder.prefs, "-display", display};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    // The launch without documents asks for a VI: cancelled from the screen.
    apptest::FileDialogCanceller canceller(display);
    const MgErr err = WRunApp(int32(args.size()), argv.data(), nullptr, nullptr);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(err, mgNoErr);
    ASSERT_TRUE(gTaken) << "the launch never ended";

    const std::map<std::string, uintptr_t> defaults = Tables::Defaults().Members();
    const std::map<std::string, uintptr_t> running = gRunning.Members();
    std::map<std::string, const UnservedMember *> listed;
    for (const UnservedMember &u : kUnserved) {
        EXPECT_TRUE(defaults.count(u.member)) << u.member << " is no member of a table checked";
        EXPECT_TRUE(listed.emplace(u.member, &u).second) << u.member << " is listed twice";
    }
    for (const auto &[member, routine] : running) {
        const bool byDefault = routine == defaults.at(member);
        const auto standIn = standIns.find(member);
        const bool byStandIn = standIn != standIns.end() && routine == standIn->second;
        const auto entry = listed.find(member);
        if (entry == listed.end()) {
            EXPECT_FALSE(byDefault) << member << ": its default answers; register its service or list it";
            EXPECT_FALSE(byStandIn) << member << ": a stand-in answers; list it";
            continue;
        }
        const UnservedMember &u = *entry->second;
        switch (u.how) {
            case Unserved::kWaiting:
            case Unserved::kDefault:
                EXPECT_TRUE(byDefault) << member << " is served now: take it off the list";
                break;
            case Unserved::kStandIn:
                EXPECT_TRUE(byStandIn) << member << " is no longer a stand-in's: take it off the list";
                break;
        }
    }
}

}  // namespace
