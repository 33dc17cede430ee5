# The application's menus: the menu bars and pull-down menus (string 1 the
# title, every further string one item: text, tag and shortcut separated by
# colons; an item's command is its place in the list), the help folder's
# skip list, the About item's text, the graph pop-ups' list menus and the
# names of the picture menus' items (item 1 of one list per picture).

# Menu bars.
resource 'STR#' 2 name "Dialog Menu" strings {
    "Dialog Menu"
    "_File:APP_FILE"
    "_Edit:APP_EDIT"
    "_Help:APP_HELP"
}

resource 'STR#' 4 name "Panel Menu" strings {
    "Panel Menu"
    "_File:APP_FILE"
    "_Edit:APP_EDIT"
    "_Operate:APP_OPERATE"
    "_Project:APP_PROJECT"
    "_Windows:APP_WINDOWS"
    "_Help:APP_HELP"
}

resource 'STR#' 5 name "Dialog Menu" strings {
    "Dialog Menu"
    "_File:APP_FILE"
    "_Edit:APP_EDIT"
    "_Operate:APP_OPERATE"
    "_Help:APP_HELP"
}

resource 'STR#' 6 name "History Menu" strings {
    "History Menu"
    "_File:APP_FILE"
    "_Edit:APP_EDIT"
}

resource 'STR#' 8 name "Menu Editor Menu" strings {
    "Menu Editor Menu"
    "_File:APP_FILE"
    "_Edit:APP_EDIT"
}

# Pull-down menus.
resource 'STR#' 10 name "File" strings {
    "_File"
    "_New:APP_NEW:N"
    "_Open...:APP_OPEN:O"
    "_Close:APP_CLOSE:W"
    "-"
    "_Save:APP_SAVE:S"
    "Save _As...:APP_SAVEAS"
    "Save a Copy As...:APP_SAVE_A_COPY_AS"
    "Save with Options...:APP_SAVE_WITH_OPTIONS"
    "Revert...:APP_REVERT"
    "-"
    "Printer Se_tup...:APP_PRINTER_SETUP"
    "Page Se_tup...:APP_PRINTER_SETUP"
    "Print Documentation...:APP_PRINT_DOCUMENTATION"
    "_Print Window...:APP_PRINT_WINDOW:P"
    "-"
    "Edit VI Library...:APP_EDIT_VI_LIBRARY"
    "Edit Template...:APP_EDIT_TEMPLATE"
    "Mass Compile...:APP_MASS_COMPILE"
    "Convert Toolkit...:APP_CONVERT_TPK"
    "Export VI Strings...:APP_EXPORT_VI_STRINGS"
    "-"
    "Recent Files:APP_RECENT_FILES"
    "-"
    "_Quit:APP_EXIT:Q"
    "E_xit Without Closing:APP_EXIT_NOW"
    "-"
    "VI Properties...:APP_VI_PROPERTIES"
    "Print Preview...:APP_PRINT_PREVIEW"
    "Save All:APP_SAVE_ALL"
}

resource 'STR#' 11 name "Edit" strings {
    "_Edit"
    "_Undo:APP_UNDO:Z"
    "_Redo:APP_REDO:Shift+Z"
    "-"
    "Cu_t:APP_CUT:X"
    "_Copy:APP_COPY:C"
    "_Paste:APP_PASTE:V"
    "C_lear:APP_CLEAR"
    "-"
    "Select All:APP_SELECT_ALL:A"
    "Import Clipboard::Shift+C"
    "Export Clipboard::Shift+V"
    "-"
    "Remove Bad Wires:APP_REMOVE_BAD_WIRES:B"
    "Panel Order...:APP_PANEL_ORDER"
    "Edit Control...:APP_EDIT_CONTROL"
    "Import Picture...:APP_IMPORT_PICTURE"
    "Create SubVI:APP_CREATE_SUBVI"
    "-"
    "Preferences...:APP_PREFERENCES"
    "User Name...:APP_USER_NAME"
    "Clear Password Cache:APP_CLEAR_PASSWORD_CACHE"
    "-"
    "Select Palette Set:APP_SELECT_PALETTE_SET"
    "Edit Control & Function Palettes...:APP_EDIT_PALETTES"
}

resource 'STR#' 12 name "Operate" strings {
    "_Operate"
    "_Run::R"
    "_Stop:APP_STOP:."
    "-"
    "_Print at Completion:APP_PRINT_AT_COMPLETION"
    "_Log at Completion:APP_LOG_AT_COMPLETION"
    "Data Loggin_g:APP_DATA_LOGGING"
    "Make Current Values Default:APP_MAKE_CUR_VALUES_DEFAULT"
    "-"
    "Suspend when Called:APP_SUSPEND_WHEN_CALLED"
    "Reinitialize All To _Default:APP_REINIT_ALL_TO_DEFAULT"
    "-"
    "Change to Edit Mode:APP_CHANGE_TO_EDIT_MODE:M"
}

resource 'STR#' 13 name "Windows" strings {
    "_Windows"
    "Show Diagram:APP_SHOW_PANEL_DIAGRAM:E"
    "Show VI _Info...:APP_SHOW_VI_INFO:I"
    "Show History:APP_SHOW_HISTORY"
    "-"
    "Show Controls Palette:APP_SHOW_CTRLS_FCTNS"
    "Show Tools Palette:APP_SHOW_TOOLS"
    "Show Clipboard:APP_SHOW_CLIPBOARD"
    "Show Error List:APP_SHOW_ERRORS:L"
    "-"
    "Tile Left and Right:APP_TILE_LEFT_RIGHT:T"
    "Tile Up and Down:APP_TILE_UP_DOWN"
    "-"
    "_Full Size:APP_FULL_SIZE:/"
    "-"
}

resource 'STR#' 14 name "Dialog Edit" strings {
    "_Edit"
    "_Undo:APP_UNDO:Z"
    "_Redo:APP_REDO:Shift+Z"
    "-"
    "Cu_t:APP_CUT:X"
    "_Copy:APP_COPY:C"
    "_Paste:APP_PASTE:V"
    "C_lear:APP_CLEAR"
    "-"
    "Select All:APP_SELECT_ALL:A"
    "-"
    "Import Clipboard::Shift+C"
    "Export Clipboard::Shift+V"
    "-"
    "Find Next:APP_FIND_NEXT:G"
    "Find Previous:APP_FIND_PREV:Shift+G"
}

resource 'STR#' 15 name "Dialog File" strings {
    "_File"
    "_Close::W"
}

resource 'STR#' 18 name "Help" strings {
    "_Help"
    "Show _Help:APP_SHOW_HELP:H"
    "Lock Help:APP_LOCK_HELP:Shift+L"
    "Simple Help:APP_SIMPLE_HELP"
    "-"
    "Online Reference...:APP_ONLINE_REF"
    "Online Reference...:APP_ONLINE_REF_TOO"
    "Online Help for %p:APP_ONLINE_HELP_FOR_VI"
    "-"
    "-"
    "_About Quarbit...:APP_ABOUT"
}

resource 'STR#' 21 name "Project" strings {
    "_Project"
    "Show VI Hierarchy:APP_SHOW_VI_HIER"
    "-"
    "This VI's Callers:APP_THIS_VIS_CALLERS"
    "This VI's SubVIs:APP_THIS_VIS_SUBVIS"
    "Unopened SubVIs:APP_UNOPENED_SUBVIS"
    "Unopened Type Defs:APP_UNOPENED_TYPEDEFS"
    "-"
    "Find...:APP_FIND:F"
    "Show Search Results:APP_SHOW_SRCH_RSLTS"
    "Find Next:APP_FIND_NEXT:G"
    "Find Previous:APP_FIND_PREV:Shift+G"
    "-"
    "Show Profile Window:APP_SHOW_PROFILE_WINDOW"
    "Compare VIs...:APP_COMPARE_VIS"
    "Show Differences:APP_SHOW_DIFFERENCES"
    "-"
    "Compare VI Hierarchies...:APP_COMPARE_VI_HIERARCHIES"
    "Show VI Tree:APP_SHOW_VI_TREE"
    "-"
    "Edit Project Folder...:APP_EDIT_PROJECT_FOLDER"
    "Refresh Project Menu:APP_REFRESH_PROJECT_MENU"
    "-"
}

resource 'STR#' 22 name "Menu Editor File" strings {
    "_File"
    "Save Menu:APP_MENU_SAVE:S"
    "_Close:APP_MENU_CLOSE:W"
}

resource 'STR#' 23 name "Menu Editor Edit" strings {
    "_Edit"
    "Insert Item:APP_MENU_INSERT"
    "Delete Item:APP_MENU_DELETE"
}

resource 'STR#' 25 name "Data Logging Base" strings {
    "Data Logging"
    "Log...:APP_LOG"
    "Retrieve...:APP_RETRIEVE"
    "Purge Data...:APP_PURGE_DATA"
    "Change Log File Binding...:APP_CHANGE_LOG_BINDING"
    "Clear Log File Binding:APP_CLEAR_LOG_BINDING"
}

# The About item's text.
resource 'STR#' 12050 name "About item" strings {
    "About..."
}

# Names and patterns the Help menu never lists: text files, the viewer's index files, program folders and the program's own help files.
resource 'STR#' 30000 name "Help menu skip list" strings {
    "*.txt"
    "*.gid"
    "*.cnt"
    "bin"
    "lib"
    "qbhelp.hlp"
    "qlang.hlp"
    "qbinstio.hlp"
    "qbcomm.hlp"
}

# The graph pop-ups' list menus: the plot and cursor attribute menus, the scale format menu and its submenus.
resource 'STR#' 71 name "Plot Attributes Menu" strings {
    "Plot Attributes Menu"
    "Common Plots"
    "Point Style"
    "Line Style"
    "Line Width"
    "Bar Plots"
    "Fill BaseLine"
    "Interpolation"
    "Color"
    "X Scale"
    "Y Scale"
}

# The legend's fill baselines; the graph adds its plots after them.
resource 'STR#' 96 name "Fill BaseLine Menu" strings {
    "Fill BaseLine Menu"
    "None"
    "Zero"
    "-Infinity"
    "Infinity"
}

resource 'STR#' 80 name "Cursor Attributes Menu" strings {
    "Cursor Attributes Menu"
    "Cursor Style"
    "Point Style"
    "Color"
    "Show Name"
    "Bring to Center"
    "Go to Cursor"
}

# The cursor palette's lock button: free, snapped to a point, locked to a plot.
resource 'STR#' 81 name "_Locked Style Menu" strings {
    "Locked Style Menu"
    "Free"
    "Snap to point"
    "Lock to plot"
}

resource 'STR#' 70 name "Format Menu" strings {
    "Format Menu"
    "Format"
    "Precision"
    "Mapping Mode"
}

resource 'STR#' 76 name "Format List" strings {
    "Format"
    "Decimal"
    "Scientific"
    "Engineering"
    "Relative Time"
    "Absolute Time"
}

resource 'STR#' 75 name "Precision List" strings {
    "Precision"
    "0"
    "1"
    "2"
    "3"
    "4"
    "5"
    "6"
}

resource 'STR#' 59 name "Mapping List" strings {
    "Mapping Mode"
    "Linear"
    "Logarithmic"
}
