# The texts of menu shortcuts, shown beside the menu items that have one.

# Key names by virtual key: item vkey + 1 (vkey 0 has no name).
resource 'STR#' 503 name "_Virtual Keys" strings {
    ""
    "Clear"
    "Enter"
    "Break"
    "Up"
    "Down"
    "Left"
    "Right"
    "Ins"
    "Del"
    "Home"
    "End"
    "PgUp"
    "PgDown"
    "Help"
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
}

# Modifier prefixes: item 2 the menu-command key, 4 Ctrl, 5 Shift, 6 Caps;
# items 1 and 3 are not used.
resource 'STR#' 504 name "_Menu Modifiers" strings {
    ""
    "M+"
    ""
    "Ctrl+"
    "Shift+"
    "Caps+"
}
