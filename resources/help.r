# The Help window and the descriptions it shows: the default description,
# the names of the key-navigation keys, the words before them, the tip strip
# of the window's online-help button and its default pictures; the online
# help's file list.

# The description of an object that has none of its own.
resource 'STR ' 2025 name "_No Description" string "No description available."

# Item n names the key bound to hot-key slot n of a panel.
resource 'STR#' 11110 name "_Key Names" strings {
    "<Return>"
    "<Escape>"
    "<Home>"
    "<End>"
    "<PageUp>"
    "<PageDown>"
    "<Clear>"
    "F1"
    "F2"
    "F3"
    "F4"
    "F5"
    "F6"
    "F7"
    "F8"
    "F9"
    "F10"
    "F11"
    "F12"
    "<Shift>F1"
    "<Shift>F2"
    "<Shift>F3"
    "<Shift>F4"
    "<Shift>F5"
    "<Shift>F6"
    "<Shift>F7"
    "<Shift>F8"
    "<Shift>F9"
    "<Shift>F10"
    "<Shift>F11"
    "<Shift>F12"
    "<Menu>F1"
    "<Menu>F2"
    "<Menu>F3"
    "<Menu>F4"
    "<Menu>F5"
    "<Menu>F6"
    "<Menu>F7"
    "<Menu>F8"
    "<Menu>F9"
    "<Menu>F10"
    "<Menu>F11"
    "<Menu>F12"
    "<Shift><Menu>F1"
    "<Shift><Menu>F2"
    "<Shift><Menu>F3"
    "<Shift><Menu>F4"
    "<Shift><Menu>F5"
    "<Shift><Menu>F6"
    "<Shift><Menu>F7"
    "<Shift><Menu>F8"
    "<Shift><Menu>F9"
    "<Shift><Menu>F10"
    "<Shift><Menu>F11"
    "<Shift><Menu>F12"
}

# The words before the key name in a description.
resource 'STR#' 12001 name "_Key Navigation" strings {
    "Key Navigation"
}

# The Help window's tip strips; item 5 is its online-help button's.
resource 'STR#' 11116 name "_Help Tips" strings {
    ""
    ""
    ""
    ""
    "Online Help"
}

# The pictures the Help window shows when it describes nothing: an empty
# picture 200 by 40 (30021 for a window of depth 1).
resource 'DSIM' 30020 record {
    int16 0 0 40 200   # frame: top, left, bottom, right
    int16 0           # depth: the window's
    int16 0           # pen and font records
    int32 16          # length
}
resource 'DSIM' 30021 record {
    int16 0 0 40 200   # frame: top, left, bottom, right
    int16 0           # depth: the window's
    int16 0           # pen and font records
    int32 16          # length
}

# Online help: the names of the help files looked up in the help folder.
resource 'STR#' 30001 name "Help file list" strings {
    "qbhelp.hlp"     # 1 the main reference
    "qlang.hlp"      # 2 the default file of the run-time routine
    "qbinstio.hlp"   # 3 instrument I/O
    "qbcomm.hlp"     # 4 communication
    "qlang.hlp"      # 5
}
